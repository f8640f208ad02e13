// The award effects: each mode's road through the sub-states, the draw layers, the tap that ends
// a presentation (and the flag that forbids it), the level award's badge, pausing, a second
// trigger, and the request's texts kept after the poster lets them go.
#include "overlay_composite_world.h"

#include "overlays/op_effects.h"
#include "ui/controls/ui_badge_controls.h"
#include "ui/framework/ui_requests.h"

#include <string>
#include <vector>

namespace {
constexpr int32_t kEffects = OverlayPageManager::kEffects;

// Binds the effects page to recording controls and drives it through posted requests. The
// durations are set in SetUp, so the step lengths in the tests are chosen to land on them.
class OpEffects : public OverlayCompositeWorld {
protected:
  void SetUp() override {
    OverlayCompositeWorld::SetUp();
    setNumber("ui.base.ui_vfx.starBurstDuration", "0.5");
    setNumber("ui.op_effects.statePrizeTransitionOn", "0.5");
    setNumber("ui.op_effects.statePrizeDelay", "2");
    setNumber("ui.op_effects.statePrizeTextOn", "0.25");
    setNumber("ui.op_effects.statePrizeTransitionOff", "0.5");
    // The cc number takes 1 s to count up, so in the level test a step of 0.25 s is a quarter of
    // the difference.
    setNumber("ui.op_results_level.ccTransitionLength", "1");
    setNumber("ui.op_results.tapToContinueAlpha", "0.6");
    set("player.displayCc", GameValueCode::kIntList,
        "0,100,200,300,400,500,600,700,800,900,1000,1100,1200,1300,1400,1500,1600,1700,1800,1900,2000,2100,2200,2300,"
        "2400,2500,2600,2700,2800,2900");
  }
  // Call before posting anything: until then the control pointers and the badge are null.
  void startEffects() {
    start();
    attachTouches();
    // The order must match the control indices of OP_Effects, because entry i is bound as control
    // i and the tests look controls up by those indices.
    static const char* const kNames[OP_Effects::kControls] = {
        "screen_fade",  "burst_root",     "burst_icon_anim", "burst_icon",       "burst_perk",
        "burst_level",  "burst_stars",    "burst_stars_small", "burst_radial",   "burst_sparkles",
        "continue_text", "award_title_anim", "award_title_text", "award_item_anim", "award_item_text"};
    for (int32_t i = 0; i < OP_Effects::kControls; ++i) {
      // The level control is bound as a real UiControlPlayerLevel, with its parts as recording
      // children. Its slot in controls_ therefore stays null: loops over the array check for that,
      // and child() must not be called with kBurstLevel.
      if (i == OP_Effects::kBurstLevel) {
        badge = &bindAs<UiControlPlayerLevel>(kEffects, kNames[i]);
        for (const char* name : {"background", "background_dlc", "gloss", "text_level", "text_level_dlc", "text_cc"})
          badgeParts.push_back(&bindChild(*badge, name));
        continue;
      }
      controls_[i] = &bindChild(screenOf(kEffects), kNames[i]);
    }
  }
  ChildControl& child(int32_t i) { return *controls_[i]; }
  OP_Effects& effects() { return *overlay<OP_Effects>(kEffects); }
  void post(UiEffectRequest& request) { uiPostRequest(bus, request); }
  // A cancel is a bare record with no fields of its own; the message name alone carries the
  // meaning.
  void cancel() {
    MessageRecord record;
    bus.post(&record, kUiMessageCancelEffect, sizeof(record));
  }
  // The request holds plain text pointers, so whatever they point to has to live until the post.
  // The literals here do.
  UiEffectRequest prize(uint32_t flags = 0) {
    UiEffectRequest request;
    request.mode = UiEffectRequest::kPrize, request.flags = flags, request.drawLayer = 10;
    request.titleText = "Title", request.itemText = "Item";
    return request;
  }
  // (sub-state, page state) after each step of dt.
  std::vector<std::pair<int32_t, int32_t>> run(const std::vector<float>& steps) {
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (float dt : steps) frame(dt), seen.push_back({effects().getSubState(), effects().getState()});
    return seen;
  }

  ChildControl* controls_[OP_Effects::kControls] = {};
  UiControlPlayerLevel* badge = nullptr;
  std::vector<ChildControl*> badgeParts;  // background, background_dlc, gloss, text_level, text_level_dlc, text_cc
};

using Seen = std::vector<std::pair<int32_t, int32_t>>;

// Mode 1 traced: 0.5 s brings the prize on and leads to sub-state 3, two steps of 1 s use up the 2
// s delay and lead to 4, and 0.5 s of going off returns the sub-state to 0. The page state is
// still 3 then and needs one more update, even of 0 s, to reach 0.
TEST_F(OpEffects, EachModeTakesItsRoad) {
  startEffects();
  const struct Case {
    int32_t mode;
    std::vector<float> steps;
    Seen seen;
  } cases[] = {
      {0, {0.25f, 0.25f, 0.0f}, {{1, 2}, {0, 3}, {0, 0}}},  // a burst over the burst duration, then off
      {1, {0.5f, 1.0f, 1.0f, 0.5f, 0.0f}, {{3, 2}, {3, 2}, {4, 2}, {0, 3}, {0, 0}}},  // on, shown, off
      {2, {5.0f}, {{5, 2}}},  // holds until cancelled
      {7, {0.0f}, {{0, 0}}},  // nothing to show
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    UiEffectRequest request;
    request.mode = c.mode;
    post(request);
    EXPECT_EQ(run(c.steps), c.seen);
    // Mode 2 never ends by itself, so the cancel is what brings it to idle before the next case.
    // For the other modes the page is idle already and must stay so.
    cancel();
    frame(0.0f);
    EXPECT_EQ(effects().getState(), UiPage::kIdle);
  }
}

TEST_F(OpEffects, LayersMoveOnlyWhenARequestNamesOne) {
  startEffects();
  for (uint32_t layer : {255u, 10u, 254u}) {
    SCOPED_TRACE(layer);
    // Cleared before each request, so a layer left by the previous case cannot pass for one set by
    // this case.
    for (ChildControl* control : controls_)
      if (control != nullptr) control->layer = -1;
    UiEffectRequest request = prize();
    request.drawLayer = layer;
    post(request);
    // 255 names no layer, and the controls must keep their -1. Other layers are a base plus a
    // fixed offset, kept to one byte: from 254 the fade gets 255, the radial 256 & 0xFF = 0, the
    // stars 1 and the title 3.
    const int32_t base = layer == 255 ? -1 : int32_t(layer);
    auto expected = [&](int32_t offset) { return base < 0 ? -1 : (base + offset) & 0xFF; };
    EXPECT_EQ(child(OP_Effects::kScreenFade).layer, expected(1));
    EXPECT_EQ(child(OP_Effects::kBurstRadial).layer, expected(2));
    EXPECT_EQ(child(OP_Effects::kBurstStars).layer, expected(3));
    EXPECT_EQ(child(OP_Effects::kAwardTitleText).layer, expected(5));
    cancel();
    frame(0.0f);
  }
}

TEST_F(OpEffects, OnlyAShownPrizeTakesATapUnlessTheFlagForbidsIt) {
  startEffects();
  UiEffectRequest request = prize();
  post(request);
  tap(0.1f);
  EXPECT_EQ(effects().getSubState(), OP_Effects::kPrizeOn) << "a tap while it comes on does nothing";
  frame(0.5f);
  ASSERT_EQ(effects().getSubState(), OP_Effects::kPrizeShown);
  EXPECT_EQ(child(OP_Effects::kContinueText).getShown(), 1) << "the prompt while a tap is awaited";
  EXPECT_EQ(child(OP_Effects::kContinueText).text, "lng_tap_to_continue_short");
  EXPECT_FLOAT_EQ(child(OP_Effects::kContinueText).alpha, 0.6f);
  tap(0.1f);
  EXPECT_EQ(effects().getSubState(), OP_Effects::kPrizeOff);
  EXPECT_EQ(child(OP_Effects::kContinueText).getShown(), 0);
  // The first 0.5 s ends the going off and the second lets the page become idle. Without both, the
  // next post would only replace fields of the running effect.
  frames(2, 0.5f);

  request = prize(UiEffectRequest::kNoTapToContinue);
  post(request);
  frame(0.5f);
  ASSERT_EQ(effects().getSubState(), OP_Effects::kPrizeShown);
  EXPECT_EQ(child(OP_Effects::kContinueText).getShown(), 0);
  tap(0.1f);
  EXPECT_EQ(effects().getSubState(), OP_Effects::kPrizeShown) << "cannot be tapped away";
  // The frames run inside the tap count towards the 2 s delay as well, which is why 1.8 s is
  // enough here.
  frame(1.8f);
  EXPECT_EQ(effects().getSubState(), OP_Effects::kPrizeOff) << "ends after the delay";
}

// Levels count from 0 in the request and from 1 on the badge, so 4 to 5 reads as 5, then 6. The cc
// comes from player.displayCc at the same index: entry 4 is 400 and entry 5 is 500.
TEST_F(OpEffects, ALevelAwardShowsTheNewLevelAndCountsTheCc) {
  startEffects();
  UiEffectRequest request = prize(UiEffectRequest::kDriverLevel);
  request.levelFrom = 4, request.levelTo = 5;
  post(request);
  // Indices follow the order in which startEffects binds the badge's parts: 3 is text_level and 5
  // is text_cc.
  ChildControl& levelText = *badgeParts[3];
  ChildControl& ccText = *badgeParts[5];
  EXPECT_EQ(levelText.text, "lng_driver_level 5");
  EXPECT_EQ(ccText.text, "400 lng_cc");
  frame(0.5f);
  ASSERT_EQ(effects().getSubState(), OP_Effects::kPrizeShown);
  EXPECT_EQ(levelText.text, "lng_driver_level 6") << "the new level at once";
  EXPECT_EQ(cuesPlayed(405), 1u);
  // The count runs from 400 to 500 over 1 s: a quarter gives 425, a half 450, the whole 500. The
  // last step goes past the end and must stay at 500.
  const struct {
    float dt;
    const char* cc;
  } steps[] = {{0.25f, "425 lng_cc"}, {0.25f, "450 lng_cc"}, {0.5f, "500 lng_cc"}, {0.5f, "500 lng_cc"}};
  for (const auto& s : steps) {
    frame(s.dt);
    EXPECT_EQ(ccText.text, s.cc);
  }
}

TEST_F(OpEffects, PausingFreezesTimersAndTaps) {
  startEffects();
  UiEffectRequest request = prize();
  post(request);
  // This frame ends the coming on; the next one puts 0.5 s of the 2 s delay on the timer, a
  // progress of 0.25.
  frame(0.5f);
  frame(0.5f);
  const float progress = effects().getProgress();
  effects().setPaused(true);
  EXPECT_EQ(child(OP_Effects::kContinueText).getShown(), 0);
  // Longer than the whole delay, so a timer that still ran would end the presentation here.
  frame(5.0f);
  tap(0.1f);
  EXPECT_EQ(effects().getSubState(), OP_Effects::kPrizeShown);
  EXPECT_FLOAT_EQ(effects().getProgress(), progress);
  effects().setPaused(false);
  EXPECT_EQ(child(OP_Effects::kContinueText).getShown(), 1) << "shown again as it was";
  frame(0.5f);
  // 0.5 s before the pause and 0.5 s after it make 1 s of 2 s; none of the 5 s paused is counted.
  EXPECT_FLOAT_EQ(effects().getProgress(), 0.5f) << "continues where it stopped";
}

TEST_F(OpEffects, ASecondTriggerReplacesFieldsWithoutRestarting) {
  startEffects();
  UiEffectRequest request = prize();
  post(request);
  frame(0.5f);
  frame(0.5f);
  request.titleText = "Second";
  post(request);
  EXPECT_EQ(effects().getSubState(), OP_Effects::kPrizeShown);
  EXPECT_STREQ(effects().getTitleText(), "Second");
  frame(0.5f);
  // 1 s of the 2 s delay has passed since the prize was shown. A restart at the second post would
  // give 0.25 instead.
  EXPECT_FLOAT_EQ(effects().getProgress(), 0.5f) << "the timer ran on";
}

TEST_F(OpEffects, TheTextsOutliveThePostersBuffers) {
  startEffects();
  std::string title = "Gold cup", item = "Kart", icon = "Prize.Icon";
  UiEffectRequest request = prize();
  request.titleText = title.c_str(), request.itemText = item.c_str(), request.iconOverrideName = icon.c_str();
  post(request);
  // Overwrites the characters in place, at the same length, so a pointer kept from the request
  // would now read a row of x. The checks below pass only if the page took copies.
  title.assign(title.size(), 'x'), item.assign(item.size(), 'x'), icon.assign(icon.size(), 'x');
  EXPECT_STREQ(effects().getTitleText(), "Gold cup");
  EXPECT_STREQ(effects().getItemText(), "Kart");
  EXPECT_EQ(child(OP_Effects::kBurstIcon).overrideName, "Prize.Icon");
  EXPECT_EQ(child(OP_Effects::kAwardTitleText).text, "Gold cup");
}
} // namespace

namespace {
TEST_F(OpEffects, AShortRecordIsRefusedWithALine) {
  startEffects();
  KtCaptureLog log;
  // Only the common header, posted under the effect's message name. The receiver has to go by the
  // size given with the post, since reading the request's fields would run past the end of this
  // record.
  MessageRecord bare;
  bus.post(&bare, UiEffectRequest::kMessage, sizeof(bare));
  EXPECT_EQ(effects().getState(), UiPage::kIdle);
  EXPECT_TRUE(log.contains("effect record of 8 bytes refused")) << log.text();
}
} // namespace
