// op_perk_info: opening, the pop-up it interrupts and hands back, a pop-up taking the screen, and
// the race's tap mode that closes by itself.
#include "overlays/op_perk_info.h"

#include "popup_test_world.h"

#include <string>
#include <vector>

namespace {
const ScreenRect kButton{0.4f, 0.8f, 0.6f, 0.95f};

class PerkInfoTest : public PopupTestWorld {
protected:
  void SetUp() override {
    PopupTestWorld::SetUp();
    startWithInput();
    acknowledge = &bindButton("main_button", kButton, OverlayPageManager::kPerkInfo);
    popupButton = &bindButton("button_long_bottom", kButton);
  }
  void TearDown() override {
    // The flow phase lives in a singleton that the race test changes. Putting it back here keeps
    // that phase from leaking into the next test.
    UiFlow::instance().phase = UiFlow::kBoot;
    PopupTestWorld::TearDown();
  }
  OP_PerkInfo& card() { return *overlay<OP_PerkInfo>(OverlayPageManager::kPerkInfo); }
  // A pop-up whose one button opens the perk card on perk 42 and hands the pop-up over.
  void postPerkPopup() {
    const UiPopupButtonCallback open = UiPopupButtonCallback::fromMember(this, &PerkInfoTest::openCard);
    const UiPopupShowCallback shown = UiPopupShowCallback::fromMember(this, &PerkInfoTest::onShow);
    const UiPopupButtonCallback closed = UiPopupButtonCallback::fromMember(this, &PerkInfoTest::onClose);
    UiPopupRequest request(1, "lng_new_perk", nullptr, 0, 0, 1, 0);  // one long button
    request.addButton(0, 5, "lng_info", &open, 0, 0);
    request.showCallback = shown;
    request.secondCallback = closed;
    post(request);
  }
  void openCard(UiPopupButtonAnswer* answer) {
    // The card is given the slot of the pop-up whose button is being answered, taken while that
    // pop-up is still at the front. The tests without a hand-over pass nullptr instead.
    card().showPerk(42, &popup().getFrontSlot(), 11);
    answer->close = 1, answer->flag = 1;  // handed on: no close callback
  }
  void onShow(int32_t) { story.push_back("show"); }
  void onClose(UiPopupButtonAnswer*) { story.push_back("close"); }
  void waitFor(int frames) {
    for (int i = 0; i < frames; ++i) step();
  }

  RecordingButton* acknowledge = nullptr;
  RecordingButton* popupButton = nullptr;
  std::vector<std::string> story;
};

TEST_F(PerkInfoTest, PerkZeroOpensNothing) {
  card().showPerk(0, nullptr, 32);
  waitFor(5);
  EXPECT_EQ(card().getState(), UiPage::kIdle);
}

TEST_F(PerkInfoTest, APopupHandedToTheCardComesBackAfterIt) {
  postPerkPopup();
  settle();
  tap(0.5f, 0.9f);
  EXPECT_EQ(card().getState(), UiPage::kOn);
  EXPECT_EQ(popup().getState(), UiPage::kOff);
  // Three frames are too few for the pop-up to finish leaving: the card is already kOn, yet its
  // alpha must still be zero.
  waitFor(3);
  EXPECT_FLOAT_EQ(card().getFadeAlpha(), 0.0f) << "the card waits while the pop-up leaves";
  settle();
  EXPECT_EQ(card().getState(), UiPage::kActive);
  EXPECT_EQ(popup().getState(), UiPage::kIdle);
  EXPECT_TRUE(MenuPageHistory::instance().isInputBlocked());
  tap(0.5f, 0.9f);  // acknowledged
  settle();
  EXPECT_EQ(card().getState(), UiPage::kIdle);
  EXPECT_EQ(popup().getState(), UiPage::kActive);
  EXPECT_STREQ(popup().getFrontRequest().textKey, "lng_new_perk");
  EXPECT_EQ(story, (std::vector<std::string>{"show", "show"})) << "shown twice, never closed";
}

TEST_F(PerkInfoTest, APopupArrivingClosesTheCardForGood) {
  card().showPerk(42, nullptr, 32);
  settle();
  ASSERT_EQ(card().getState(), UiPage::kActive);
  UiPopupRequest request(1, "lng_other", nullptr, 0, 0, 0, 0);
  post(request);
  settle();
  EXPECT_EQ(card().getState(), UiPage::kIdle);
  // The card is already idle here, so emptying the pop-up must not reopen it or leave the menu
  // input blocked.
  popup().cancelAll();
  settle();
  EXPECT_EQ(card().getState(), UiPage::kIdle);
  EXPECT_FALSE(MenuPageHistory::instance().isInputBlocked());
}

TEST_F(PerkInfoTest, InTheRaceTheCardClosesAfterFiveSeconds) {
  UiFlow::instance().phase = UiFlow::kRace;
  card().showPerk(42, nullptr, 32);
  EXPECT_TRUE(card().isTapMode());
  // 15 + 150 - 3 = 162 frames, at which the card must still be active. The five frames below bring
  // the total to 167, past the 165 where it starts to leave.
  waitFor(15 + 5 * 30 - 3);  // the fade in, then almost five seconds
  EXPECT_EQ(card().getState(), UiPage::kActive);
  waitFor(5);
  EXPECT_EQ(card().getState(), UiPage::kOff);
  // The phase has to change before the second showPerk(), because isTapMode() is read straight
  // after that call with no frame in between.
  UiFlow::instance().phase = UiFlow::kFrontEnd;
  card().showPerk(42, nullptr, 32);
  EXPECT_FALSE(card().isTapMode()) << "elsewhere the card waits for its button";
}

} // namespace
