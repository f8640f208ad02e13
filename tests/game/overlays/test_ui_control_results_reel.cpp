// The prize reel control on its own: a strip of eight perks stepped frame by frame until the reel
// is idle again. Where the prize comes in and where it rests, large frames, the bounce, a second
// spin, the layers, and motion values that would leave the prize out of the middle row.
#include "camera_audio/audio/audio_event_player.h"
#include "overlays/ui_control_results_reel.h"
#include "progression/perks/perk_catalogues.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/kt_test_ui_services.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_hash.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {
// A child that keeps its layer and the perk it shows.
class ReelPart : public UiControl {
public:
  ReelPart() : UiControl(nullptr) {}
  void setDrawLayer(int32_t value) override { layer = value; }
  void setPerkById(uint32_t id, bool) override { perk = id; }
  void setOverrideName(const char* name) override { overrideName = name != nullptr ? name : ""; }
  int32_t layer = -1;
  uint32_t perk = 0;
  std::string overrideName;
};

class ResultsReelTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (uint32_t i = 0; i < 9; ++i) {
      perks[i].AddrId = 100 + i;
      if (i < 8) strip[i] = &perks[i];
    }
    prize.AddrId = 999;
    for (int32_t c = 0; c < UiControlResultsReel::kChildren; ++c) reel.registerChild(KtHash::djb2(kNames[c]), &parts[c]);
    cues.attach(&sound);
  }
  void resetReel() { reel.setStrip(strip, 2, 100, 101, 102); }
  // Steps of dt until idle; false when the reel is still turning after limit frames.
  bool spinToRest(const ReelMotion& motion, float dt = 1.0f / 60.0f, int limit = 20000) {
    reel.startSpin(&prize, motion);
    for (int i = 0; i < limit; ++i) {
      reel.step(dt);
      if (reel.isIdle()) return true;
    }
    return false;
  }
  uint32_t cuePosts(int32_t cue) const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < sound.getCallCount(); ++i)
      if (sound.getCall(i)->call == AudioEventPlayer::Call::Post && sound.getCall(i)->events[0] == cue) ++n;
    return n;
  }

  static constexpr const char* kNames[16] = {"panel_frame", "panel_shade", "panel_highlight", "panel_overlay", "button",
                                             "node_top_off", "node_top", "node_mid", "node_bottom", "node_bottom_off",
                                             "reel_top", "reel_mid", "reel_bottom", "perk_top", "perk_mid", "perk_bottom"};
  PerkDescription perks[9];
  PerkDescription prize;
  PerkDescription* strip[8] = {};
  ReelPart parts[16];
  UiControlResultsReel reel{nullptr};
  AudioEventPlayer sound;
  UiAudioCues cues;
};

ReelMotion motion(float speed, float dampening, float delay, float minimum, float snap, float bounce = 0.2f) {
  ReelMotion m;
  m.speedSpin = speed, m.speedDampening = dampening, m.delayDampening = delay, m.speedMin = minimum;
  m.snapTolerance = snap, m.bounceTime = bounce, m.bounceScale = 0.25f;
  return m;
}

TEST_F(ResultsReelTest, ThePrizeEntersOneStepBeforeTheLowestSpeedAndRestsInTheMiddleRow) {
  struct Case {
    const char* name;
    ReelMotion m;
    float insertion;  // the whole distance to the lowest speed, less one turn
  } const cases[] = {
      // 8 turns/s for 1 s, then -4 turns/s^2 down to 1: T = 2.75 s, D = 8 x 2.75 - 2 x 1.75^2 = 15.875
      {"slow down after a delay", motion(8.0f, 4.0f, 1.0f, 1.0f, 0.2f), 14.0f},
      {"no delay", motion(6.0f, 6.0f, 0.0f, 2.0f, 0.3f), 1.0f},  // T = 2/3, D = 4 - 3 x 4/9 = 2.67
      {"long spin", motion(12.0f, 2.0f, 0.5f, 1.5f, 0.25f), 40.0f},  // T = 5.75, D = 69 - 27.5625 = 41.4375
      {"a wide snap", motion(8.0f, 4.0f, 1.0f, 1.0f, 0.95f), 14.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetReel();
    EXPECT_FLOAT_EQ(UiControlResultsReel::insertionDistance(c.m), c.insertion);
    reel.startSpin(&prize, c.m);
    uint32_t stepsAfterTop = 0, stepsAtInsert = 0;
    for (int i = 0; i < 20000 && !reel.isIdle(); ++i) {
      const bool before = reel.isPrizeInserted();
      reel.step(1.0f / 60.0f);
      if (!before && reel.isPrizeInserted()) stepsAtInsert = reel.getSteps();
      if (reel.isPrizeInserted()) stepsAfterTop = reel.getSteps() - stepsAtInsert;
    }
    ASSERT_TRUE(reel.isIdle());
    EXPECT_EQ(reel.getMiddlePerk(), 999u) << "the prize rests in the middle row";
    EXPECT_EQ(parts[UiControlResultsReel::kPerkMid].perk, 999u) << "and the middle perk shows it";
    EXPECT_EQ(reel.getTopPerk(), strip[reel.getStripIndex()]->AddrId);
    EXPECT_EQ(stepsAfterTop, 1u) << "one step from the top row to the middle, then the stop";
  }
}

TEST_F(ResultsReelTest, ALargeFrameWrapsWholeTurnsAndStepsTheStripAtMostOnce) {
  resetReel();
  // 3.7 turns in one frame, and no slowing until long after
  reel.startSpin(&prize, motion(37.0f, 1.0f, 100.0f, 1.0f, 0.1f));
  for (int i = 0; i < 5; ++i) {
    const uint32_t steps = reel.getSteps();
    reel.step(0.1f);
    EXPECT_LE(reel.getSteps() - steps, 1u);
    EXPECT_GE(reel.getPosition(), 0.0f);
    EXPECT_LT(reel.getPosition(), 1.0f);
  }
  EXPECT_NEAR(reel.getPosition(), 0.5f, 1e-3f) << "18.5 turns, the whole ones dropped";
  EXPECT_NEAR(reel.getDistance(), 18.5f, 1e-3f);
}

TEST_F(ResultsReelTest, WithNoBounceTheReelIsIdleOnTheSecondUpdateAfterItStops) {
  resetReel();
  reel.startSpin(&prize, motion(8.0f, 4.0f, 1.0f, 1.0f, 0.2f, 0.0f));
  int i = 0;
  for (; i < 20000 && reel.getState() == UiControlResultsReel::kSpinning; ++i) reel.step(1.0f / 60.0f);
  ASSERT_EQ(reel.getState(), UiControlResultsReel::kStopping);
  reel.step(1.0f / 60.0f);
  EXPECT_EQ(reel.getState(), UiControlResultsReel::kBouncing);
  EXPECT_EQ(cuePosts(315), 1u);
  EXPECT_EQ(cuePosts(316), 1u);
  reel.step(1.0f / 60.0f);
  EXPECT_TRUE(reel.isIdle());
}

TEST_F(ResultsReelTest, TheBounceScalesTheMiddleRowAndTheRowsGoBackToTheirPlaces) {
  resetReel();
  reel.startSpin(&prize, motion(8.0f, 4.0f, 1.0f, 1.0f, 0.2f, 0.5f));
  while (reel.getState() != UiControlResultsReel::kBouncing) reel.step(1.0f / 60.0f);
  reel.step(0.25f);  // half way: 1 + 0.25 sin(pi / 2)
  EXPECT_EQ(parts[UiControlResultsReel::kReelMid].overrideName, "DefaultPosition");
  EXPECT_EQ(parts[UiControlResultsReel::kReelTop].overrideName, "");
  reel.step(0.25f);
  EXPECT_TRUE(reel.isIdle());
  reel.step(0.0f);
  for (int32_t row : {UiControlResultsReel::kReelTop, UiControlResultsReel::kReelMid, UiControlResultsReel::kReelBottom})
    EXPECT_EQ(parts[row].overrideName, "") << row;
}

TEST_F(ResultsReelTest, ASecondSpinGoesOnFromWhereTheFirstStopped) {
  resetReel();
  const ReelMotion m = motion(8.0f, 4.0f, 1.0f, 1.0f, 0.2f);
  ASSERT_TRUE(spinToRest(m));
  const int32_t index = reel.getStripIndex();
  const uint32_t top = reel.getTopPerk(), bottom = reel.getBottomPerk();
  const float position = reel.getPosition();
  prize.AddrId = 777;
  reel.startSpin(&prize, m);
  EXPECT_EQ(reel.getStripIndex(), index);
  EXPECT_EQ(reel.getTopPerk(), top);
  EXPECT_EQ(reel.getMiddlePerk(), 999u) << "the last prize is still in the middle";
  EXPECT_EQ(reel.getBottomPerk(), bottom);
  EXPECT_FLOAT_EQ(reel.getPosition(), position);
  EXPECT_FLOAT_EQ(reel.getDistance(), 0.0f);
  for (int i = 0; i < 20000 && !reel.isIdle(); ++i) reel.step(1.0f / 60.0f);
  EXPECT_EQ(reel.getMiddlePerk(), 777u);
}

TEST_F(ResultsReelTest, MotionValuesThatWouldMissThePrizeStillStopWithItInTheMiddle) {
  struct Case {
    const char* name;
    ReelMotion m;
    float insertion;
  } const cases[] = {
      // less than a turn before the lowest speed: the whole part less one would be negative
      {"under a turn", motion(0.5f, 1.0f, 0.0f, 0.25f, 0.2f), 0.0f},
      // no deceleration would never slow the reel: the lowest speed comes when the delay ends
      {"no deceleration", motion(8.0f, 0.0f, 1.0f, 1.0f, 0.2f), 7.0f},
      {"negative deceleration", motion(8.0f, -3.0f, 0.5f, 2.0f, 0.3f), 3.0f},
      // already at the lowest speed, and a tolerance the reel meets with the prize in the top row
      {"starts slow, wide snap", motion(1.0f, 4.0f, 0.0f, 1.0f, 0.99f), 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetReel();
    EXPECT_FLOAT_EQ(UiControlResultsReel::insertionDistance(c.m), c.insertion);
    ASSERT_TRUE(spinToRest(c.m)) << "the reel comes to rest";
    EXPECT_EQ(reel.getMiddlePerk(), 999u);
  }
}

TEST_F(ResultsReelTest, LayersAreSetRelativeToTheReelsAndWrapAt256) {
  struct Case {
    int32_t layer;
    int32_t overlay, frame, perks, shade, highlight;
  } const cases[] = {{1, 1, 2, 4, 7, 8}, {19, 19, 20, 22, 25, 26}, {250, 250, 251, 253, 0, 1}};
  for (const Case& c : cases) {
    reel.setDrawLayer(c.layer);
    EXPECT_EQ(parts[UiControlResultsReel::kPanelOverlay].layer, c.overlay);
    EXPECT_EQ(parts[UiControlResultsReel::kPanelFrame].layer, c.frame);
    for (int32_t child : {UiControlResultsReel::kButton, UiControlResultsReel::kPerkTop, UiControlResultsReel::kPerkMid,
                          UiControlResultsReel::kPerkBottom})
      EXPECT_EQ(parts[child].layer, c.perks) << child;
    EXPECT_EQ(parts[UiControlResultsReel::kPanelShade].layer, c.shade);
    EXPECT_EQ(parts[UiControlResultsReel::kPanelHighlight].layer, c.highlight);
  }
  reel.setOverrideName("ReelsFrame.Gold");
  EXPECT_EQ(parts[UiControlResultsReel::kPanelFrame].overrideName, "ReelsFrame.Gold");
}
} // namespace
