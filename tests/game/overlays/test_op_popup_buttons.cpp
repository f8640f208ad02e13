// op_popup's buttons: which press reaches which callback, what the answer does (close, cue,
// menu page), shop cards tapped through, the square pair, the perk carousel and its layout.
#include "popup_test_world.h"

#include <cmath>
#include <string>
#include <vector>

namespace {
constexpr int32_t kOpenCue = 269;
constexpr int32_t kCloseCue = 268;
// The tests aim at these rectangles by x at y 0.5: 0.1 is on the left card, 0.5 on the middle one,
// and 0.8 to 0.9 on the right one. The gaps between the cards belong to none of them.
const ScreenRect kMiddle{0.4f, 0.4f, 0.6f, 0.6f};
const ScreenRect kLeftCard{0.0f, 0.2f, 0.3f, 0.8f};
const ScreenRect kMiddleCard{0.35f, 0.2f, 0.65f, 0.8f};
const ScreenRect kRightCard{0.7f, 0.2f, 1.0f, 0.8f};

// The callbacks of one request's buttons: each records "name valid" and answers as told.
struct ButtonProbe {
  void onPress(UiPopupButtonAnswer* answer) {
    // An entry reads "style valid value2", with -1 as the style when the answer carries no record.
    // "12 1 1" is thus style 12, valid 1, value2 1.
    presses.push_back(std::to_string(answer->record != nullptr ? answer->record->style : -1) + " " +
                      std::to_string(answer->valid) + " " + std::to_string(answer->value2));
    carousel = answer->carouselIndex;
    // The answer is filled from the probe's settings, so a test picks the outcome before it taps.
    // A non-zero flag suppresses the close callback, option1 asks for the close cue, and option2
    // together with value0 asks the menu to go back to a page.
    answer->close = close, answer->result = result, answer->flag = cancelled, answer->option1 = cue;
    answer->option2 = back, answer->value0 = backPage;
    // a square owner: the pressed one is chosen, the partner told is not
    for (int n = 0; radio != nullptr && n < 2; ++n)
      if (answer->record == &radio->flagButtons[n]) radio->flagButtons[n].flag = answer->valid;
  }
  void onClose(UiPopupButtonAnswer* answer) { closes.push_back(answer->result); }
  UiPopupButtonCallback callback() { return UiPopupButtonCallback::fromMember(this, &ButtonProbe::onPress); }
  std::vector<std::string> presses;
  std::vector<int32_t> closes;
  int32_t carousel = -1;
  // By default a press closes the pop-up with its cue and its close callback. Tests that need it
  // to stay set close to 0 first.
  uint8_t close = 1, cancelled = 0, cue = 1, back = 0;
  int32_t result = 0, backPage = -1;
  UiPopupRequest* radio = nullptr;
};

class PopupButtonsTest : public PopupTestWorld {
protected:
  // A request with stacked plain buttons whose styles are their slots (the probe reports the style).
  UiPopupRequest request(uint32_t flags = 0, uint8_t openCue = 1) {
    UiPopupRequest made(1, "lng_title", nullptr, 0, 0, 1, openCue);
    made.flags = flags;
    // The close callback goes to the same probe as the presses, so one object shows both what was
    // pressed and what result the close reported.
    made.secondCallback = UiPopupButtonCallback::fromMember(&probe, &ButtonProbe::onClose);
    return made;
  }
  void addPlain(UiPopupRequest& made, uint32_t slot) {
    const UiPopupButtonCallback callback = probe.callback();
    // The slot is passed as the style as well, which is how a recorded "0 ..." or "1 ..." tells
    // which button ran.
    made.addButton(slot, int32_t(slot), "lng_button", &callback, 0, 0);
  }
  ButtonProbe probe;
};

TEST_F(PopupButtonsTest, TwoPlainButtonsPressedTogetherRunOnlyTheFirst) {
  startWithInput();
  bindButton("button_long_middle", kMiddle);
  bindButton("button_long_bottom", kMiddle);  // both under the finger
  UiPopupRequest made = request();
  addPlain(made, 0), addPlain(made, 1);
  probe.result = 7;
  post(made);
  settle();
  tap(0.5f, 0.5f);
  settle();
  // Slot 0 wins although both buttons lie under the finger. A second entry, or a second close,
  // would mean the answered request had gone on taking presses.
  EXPECT_EQ(probe.presses, std::vector<std::string>{"0 1 0"});
  EXPECT_EQ(probe.closes, std::vector<int32_t>{7}) << "the close callback gets the pressed button's result";
  EXPECT_EQ(popup().getState(), UiPage::kIdle);
}

TEST_F(PopupButtonsTest, WhatTheAnswerAsksIsDone) {
  struct Case {
    const char* what;
    uint8_t close, cancelled, cue, back;
    int32_t state;       // the pop-up's after the answer
    uint32_t closeCues;  // played
    size_t closes;       // close callbacks
    int32_t page;        // the menu's page after
  };
  const Case cases[] = {
      {"close", 1, 0, 1, 0, UiPage::kIdle, 1, 1, 7},
      {"close silently", 1, 0, 0, 0, UiPage::kIdle, 0, 1, 7},
      {"close cancelled", 1, 1, 1, 0, UiPage::kIdle, 1, 0, 7},
      {"back to a page, staying", 0, 0, 1, 1, UiPage::kActive, 0, 0, 3},
  };
  startWithInput();
  bindButton("button_long_bottom", kMiddle);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Page 7 is on top, so the cases that only close must leave 7, while going back to page 3 pops
    // one entry.
    const int32_t stack[] = {2, 3, 7};  // boot and the page below stay
    MenuPageHistory::instance().replaceStack(stack, 3);
    settlePages();
    // The probe is reset by assignment and keeps its address, so callbacks bound to it remain
    // usable. It also clears the presses and closes of the previous case.
    probe = ButtonProbe();
    probe.close = c.close, probe.cancelled = c.cancelled, probe.cue = c.cue, probe.back = c.back, probe.backPage = 3;
    UiPopupRequest made = request();
    addPlain(made, 0);
    post(made);
    settle();
    // Counted once the pop-up has settled, so the difference covers only what the tap caused.
    const uint32_t cuesBefore = cuesPlayed(kCloseCue);
    tap(0.5f, 0.5f);
    settle();
    EXPECT_EQ(popup().getState(), c.state);
    EXPECT_EQ(cuesPlayed(kCloseCue) - cuesBefore, c.closeCues);
    EXPECT_EQ(probe.closes.size(), c.closes);
    // The page change needs its own frames; reading the index earlier could still give the old
    // page.
    settlePages();
    EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), c.page);
    // The staying case leaves the pop-up active, so it is emptied here before the fixture ends.
    // For the others this has nothing left to close.
    popup().cancelAll();
    settle();
  }
}

TEST_F(PopupButtonsTest, TheOpenCuePlaysOnlyForARequestThatAsks) {
  startWithInput();
  for (uint8_t cue : {uint8_t(1), uint8_t(0)}) {
    SCOPED_TRACE(int(cue));
    const uint32_t before = cuesPlayed(kOpenCue);
    UiPopupRequest made = request(0, cue);
    post(made);
    settle();
    // The difference is 1 or 0, the same number as the request's own cue setting, so that setting
    // serves as the expected value.
    EXPECT_EQ(cuesPlayed(kOpenCue) - before, cue);
    popup().cancelAll();
    settle();
  }
}

// The shop cards' backgrounds hit under the finger; card 2 is the right one.
class ShopCardsTest : public PopupButtonsTest {
protected:
  void SetUp() override {
    PopupButtonsTest::SetUp();
    startWithInput();
    const char* cards[3] = {"shop_item_left", "shop_item_middle", "shop_item_right"};
    const ScreenRect areas[3] = {kLeftCard, kMiddleCard, kRightCard};
    for (int i = 0; i < 3; ++i) {
      UiControlPopupShopItem& card = bindAs<UiControlPopupShopItem>(cards[i]);
      // The marker is kept in owned because the card is only given a raw pointer to it; it has to
      // outlive the registration.
      owned.push_back(std::make_unique<MarkerControl>(&services));
      auto& panel = static_cast<MarkerControl&>(*owned.back());
      panel.area = areas[i];
      // The background is registered under the hash of its name, and its area is what the finger
      // is tested against.
      card.registerChild(KtHash::djb2("panel_background"), &panel);
    }
  }
  void postShop(uint32_t flags) {
    UiPopupRequest made = request(flags);
    for (uint32_t i = 0; i < 3; ++i) {
      UiPopupOfferButton offer;
      // The cast assigns only the base part of the offer, leaving the fields of the derived type
      // to be set afterwards. Style 10 + i makes card 2 report 12.
      static_cast<UiPopupButton&>(offer) = UiPopupButton(int32_t(10 + i), "lng_buy", nullptr, 1, 0, 0, 0);
      offer.callback = probe.callback();
      offer.offerFlags[0] = 1, offer.offerFlags[1] = 1, offer.offerValues[4] = 5;
      made.setOfferButton(i, offer);
    }
    post(made);
    settle();
  }
};

TEST_F(ShopCardsTest, ATapThatStartsAndEndsOnACardPressesItsButton) {
  struct Case {
    const char* what;
    uint32_t flags;
    float fromX, toX;
    std::vector<std::string> presses;
  };
  const Case cases[] = {
      {"on card 2", 0, 0.8f, 0.85f, {"12 1 1"}},
      {"from card 2 to outside", 0, 0.8f, 0.5f, {}},
      {"on card 2, no tap-through", 0x80000, 0.8f, 0.85f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    probe = ButtonProbe();
    // The pop-up stays open after a press, so the cancelAll() below is what ends the case in all
    // three rows.
    probe.close = 0;
    postShop(c.flags);
    tap(c.fromX, 0.5f, c.toX, 0.5f);
    EXPECT_EQ(probe.presses, c.presses);
    popup().cancelAll();
    settle();
  }
}

TEST_F(PopupButtonsTest, SquareButtonsBehaveAsARadioPair) {
  startWithInput();
  RecordingButton& left = bindButton("button_square_left", kLeftCard);
  RecordingButton& right = bindButton("button_square_right", kRightCard);
  UiPopupRequest made = request();
  // The two square buttons get styles 20 and 21, so the recorded presses tell left from right.
  for (uint32_t n = 0; n < 2; ++n) {
    made.flagButtons[n].used = 1, made.flagButtons[n].style = int32_t(20 + n);
    made.flagButtons[n].callback = probe.callback();
  }
  made.flagButtons[0].flag = 1;
  probe.close = 0;
  post(made);
  settle();
  // Set only after the pop-up has settled, when the front request exists and holds the records the
  // answers will point to.
  probe.radio = &popup().getFrontRequest();
  // The state word belongs to the derived button type, so the cast is checked before either
  // pointer is used.
  auto* leftLogic = dynamic_cast<UiButtonOverride*>(left.getButton());
  auto* rightLogic = dynamic_cast<UiButtonOverride*>(right.getButton());
  ASSERT_NE(leftLogic, nullptr);
  ASSERT_NE(rightLogic, nullptr);
  EXPECT_EQ(leftLogic->getStateWord(), 1);
  tap(0.9f, 0.5f);
  EXPECT_EQ(probe.presses, (std::vector<std::string>{"21 1 0", "20 0 0"})) << "the pressed one, then its partner told";
  // The probe wrote each answer's valid into the matching flag, 1 for record 21 and 0 for record
  // 20, and the buttons now show those flags.
  EXPECT_EQ(leftLogic->getStateWord(), 0);
  EXPECT_EQ(rightLogic->getStateWord(), 1);
}

TEST_F(PopupButtonsTest, ALargeButtonAnswersForItsRecord) {
  startWithInput();
  bindButton("button_large_right", kRightCard);
  UiPopupRequest made = request();
  UiPopupChoiceButton large;
  large.used = 1, large.style = 31, large.callback = probe.callback();
  large.titleKey = "lng_title", large.subtitleKey = "lng_sub", large.recommendationKey = "lng_note";
  // Index 1 is the right-hand large button. The recorded "31 1 1" shows that the press carried
  // this record's style and not that of a plain button.
  made.setChoiceButton(1, large);
  post(made);
  settle();
  tap(0.9f, 0.5f);
  EXPECT_EQ(probe.presses, std::vector<std::string>{"31 1 1"});
}

TEST_F(PopupButtonsTest, AnUpdateCanHideAndShowThePlainButtons) {
  startWithInput();
  RecordingButton& bottom = bindButton("button_long_bottom", kMiddle);
  struct Hider {
    void onUpdate(float, UiPopupUpdateAnswer* answer) {
      // The answer has to say that it sets visibility at all; buttonShown[0] then decides for slot
      // 0. It is given again on each update, so changing shown takes effect without a new post.
      answer->applyButtonShown = 1;
      answer->buttonShown[0] = shown;
    }
    uint8_t shown = 0;
  } hider;
  const UiPopupUpdateCallback update = UiPopupUpdateCallback::fromMember(&hider, &Hider::onUpdate);
  // Built directly because request() passes no update callback. No close callback is set either,
  // as the test never closes the pop-up.
  UiPopupRequest made(1, "lng_title", &update, 0, 0, 1, 0);
  addPlain(made, 0);
  post(made);
  settle();
  EXPECT_EQ(bottom.getShown(), 0);
  tap(0.5f, 0.5f);
  EXPECT_TRUE(probe.presses.empty()) << "a hidden button takes no press";
  hider.shown = 1;
  settle();
  EXPECT_EQ(bottom.getShown(), 1);
}

// A stepping carousel over perks; the arrows sit left and right.
class PerkCarouselTest : public PopupButtonsTest {
protected:
  void SetUp() override {
    PopupButtonsTest::SetUp();
    startWithInput();
    leftArrow = &bindButton("single_perk_arrow_left", kLeftCard);
    rightArrow = &bindButton("single_perk_arrow_right", kRightCard);
  }
  void postPerks(int32_t count, int32_t selected, uint32_t flags) {
    UiPopupRequest made = request(flags);
    // Perk ids are 100 plus their index, so a selected index of 2 must come out as perk 102.
    // tail[0] carries the index selected at the start.
    for (int32_t i = 0; i < count; ++i) made.perkIds[i] = 100 + i;
    made.tail[0] = selected;
    // The plain button is bound to no control here, but its callback is what a tap on the single
    // perk runs.
    addPlain(made, 0);
    post(made);
    settle();
  }
  RecordingButton* leftArrow = nullptr;
  RecordingButton* rightArrow = nullptr;
};

TEST_F(PerkCarouselTest, ArrowsStepThroughThePerksAndStopAtTheEnds) {
  struct Case {
    int32_t selected;
    float x;  // the arrow tapped
    int32_t after;
  };
  // The first two rows push against the ends of four perks: left from 0 stays at 0 and right from
  // 3 stays at 3. The other two step from 1 to 2 and from 1 to 0, so there is no wrapping.
  for (const Case& c : {Case{0, 0.1f, 0}, Case{3, 0.9f, 3}, Case{1, 0.9f, 2}, Case{1, 0.1f, 0}}) {
    SCOPED_TRACE(std::to_string(c.selected) + " " + std::to_string(c.x));
    postPerks(4, c.selected, OP_Popup::kFlagPerkSteps);
    tap(c.x, 0.5f);
    EXPECT_EQ(popup().getSelectedIndex(), c.after);
    EXPECT_EQ(popup().getFrontRequest().tail[0], c.after) << "the request keeps the selection";
    EXPECT_EQ(popup().getSelectedPerk(), 100 + c.after);
    popup().cancelAll();
    settle();
  }
}

TEST_F(PerkCarouselTest, TheSinglePerkViewCountsOnlyWithTwoOrMorePerks) {
  RecordingControl& number = bindChild("single_perk_text_num");
  RecordingControl& total = bindChild("single_perk_text_total");
  struct Case {
    int32_t perks, selected;
    bool counters, left, right;
  };
  // An arrow shows only while there is a perk on its side. With three perks, index 1 has both and
  // index 2 only the left one; a single perk has neither, nor the counters.
  for (const Case& c : {Case{1, 0, false, false, false}, Case{3, 1, true, true, true}, Case{3, 2, true, true, false}}) {
    SCOPED_TRACE(std::to_string(c.perks) + " " + std::to_string(c.selected));
    postPerks(c.perks, c.selected, OP_Popup::kFlagPerkSteps);
    EXPECT_EQ(number.getShown() != 0, c.counters);
    EXPECT_EQ(total.getShown() != 0, c.counters);
    EXPECT_EQ(leftArrow->getShown() != 0, c.left);
    EXPECT_EQ(rightArrow->getShown() != 0, c.right);
    EXPECT_EQ(leftArrow->layer, 13) << "the arrows' layer is absolute";
    if (c.counters) {
      // The number is counted from one: index 1 reads "2" and index 2 reads "3", out of a total of
      // "3".
      EXPECT_EQ(number.text, std::to_string(c.selected + 1));
      EXPECT_EQ(total.text, "3");
    }
    popup().cancelAll();
    settle();
  }
}

TEST_F(PerkCarouselTest, ATapOnTheSinglePerkActsAsTheFirstButton) {
  MarkerControl& icon = bindAs<MarkerControl>("single_perk_icon");
  icon.area = kMiddle;
  postPerks(3, 2, OP_Popup::kFlagPerkSteps);
  EXPECT_EQ(icon.perk, 102u) << "the selected perk";
  // The finger goes down at y 0.9, below the icon's lower edge at 0.6, and lifts at 0.5 inside it.
  tap(0.5f, 0.9f, 0.5f, 0.5f);  // slid onto the perk: not a tap on it
  EXPECT_TRUE(probe.presses.empty());
  tap(0.5f, 0.5f);
  // This is the entry a press on slot 0 would leave. No on-screen button was bound for that slot,
  // so it can only have come from the icon.
  EXPECT_EQ(probe.presses, std::vector<std::string>{"0 1 0"});
  EXPECT_EQ(probe.carousel, 2) << "the answer names the selected perk";
}

TEST_F(PopupButtonsTest, AListCarouselMakesARowPerPerkAndGivesThemBack) {
  startWithInput();
  RecordingControl& root = bindChild("carousel_root");
  RecordingButton& arrow = bindButton("carousel_arrow_right", kRightCard);
  RecordingControl& staticPerk = bindChild("perk_01");
  UiPopupRequest made = request(OP_Popup::kFlagPerkList);
  for (int32_t i = 0; i < 3; ++i) made.perkIds[i] = 100 + i;
  post(made);
  settle();
  EXPECT_EQ(root.getShown(), 1);
  EXPECT_EQ(arrow.getShown(), 1);
  EXPECT_EQ(staticPerk.getShown(), 0) << "the static row stays hidden";
  EXPECT_EQ(popup().getPerkCount(), 3);
  tap(0.9f, 0.5f);  // a list without rows on screen ignores the arrows
  popup().cancelAll();
  settle();
  EXPECT_EQ(root.getShown(), 0);
  // Closing also detaches the button logic from the arrow's control, so a later pop-up finds it
  // free.
  EXPECT_EQ(arrow.getButton(), nullptr);
  // the rows went back to the UI's pool: the fixture checks it is empty at the end
}

TEST_F(PerkCarouselTest, WithoutPerksTheArrowsDoNothing) {
  // With no perks the selection falls back to index 0 and perk 0. Both arrow areas are tapped
  // although the arrows are hidden, to show that the index cannot leave 0.
  postPerks(0, 0, OP_Popup::kFlagPerkSteps);
  EXPECT_EQ(rightArrow->getShown(), 0);
  for (float x : {0.1f, 0.9f}) tap(x, 0.5f);
  EXPECT_EQ(popup().getSelectedIndex(), 0);
  EXPECT_EQ(popup().getSelectedPerk(), 0);
  EXPECT_TRUE(probe.presses.empty());
}

TEST_F(PopupButtonsTest, FivePerksLieThreeOverTwoAndTheSelectedOnePulses) {
  setNumber("ui.op_popups.perkSelectedScale", "2");
  setNumber("ui.op_popups.perkSelectedSpeed", "1");
  // The column markers are listed in perk order: three for the upper row, then the two for the
  // lower row. Perk 3 therefore takes perk_pos_x_2_1 and sits at x 150, y 80.
  const char* columns[5] = {"perk_pos_x_3_1", "perk_pos_x_3_2", "perk_pos_x_3_3", "perk_pos_x_2_1", "perk_pos_x_2_2"};
  const float xs[5] = {100, 200, 300, 150, 250};
  startWithInput();
  // These markers supply only x and the two row markers only y, which is why the other coordinate
  // is zero.
  for (int i = 0; i < 5; ++i) bindMarker(columns[i], xs[i], 0);
  bindMarker("perk_pos_y_1", 0, 40);
  bindMarker("perk_pos_y_2", 0, 80);
  RecordingButton* buttons[5];
  const char* places[5] = {"perk_01_pos", "perk_02_pos", "perk_03_pos", "perk_04_pos", "perk_05_pos"};
  for (int i = 0; i < 5; ++i) buttons[i] = &bindButton(places[i]);
  UiPopupRequest made = request();
  for (int i = 0; i < 5; ++i) made.perkIds[i] = 100 + i;
  // The fourth perk is selected, so the pulse is checked on a button of the lower row while the
  // other four must keep a scale of 1.
  made.tail[0] = 3;
  post(made);
  settle();
  const struct {
    float x, y;
  } expected[5] = {{100, 40}, {200, 40}, {300, 40}, {150, 80}, {250, 80}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(buttons[i]->placed);
    EXPECT_EQ(buttons[i]->overrideName, "DefaultPosition");
    EXPECT_FLOAT_EQ(buttons[i]->matrix.col[3].x, expected[i].x);
    EXPECT_FLOAT_EQ(buttons[i]->matrix.col[3].y, expected[i].y);
    if (i != 3) {
      EXPECT_FLOAT_EQ(buttons[i]->matrix.col[0].x, 1.0f);
    }
  }
  // the pulse: 1 + (2 - 1) |cos(angle)|, the angle growing by a radian a second from activation
  const float angle = 39.0f / 30.0f;
  EXPECT_GT(buttons[3]->matrix.col[0].x, 1.0f);
  EXPECT_NEAR(buttons[3]->matrix.col[0].x, 1.0f + std::fabs(std::cos(angle)), 0.05f);
}

} // namespace
