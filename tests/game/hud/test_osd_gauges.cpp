// The fuel, health and boost gauges: stepped fuel and its flash and pulse, the health bands and
// the pill's flashes, the boost button's stages, pressed frames and readiness.
#include "hud/osd_control_boost.h"
#include "hud/osd_control_fuel.h"
#include "hud/osd_control_health.h"

#include "osd_control_fixture.h"

#include "framework/message_system.h"

namespace {

// The lists name the child parts that attach() binds to each gauge. A test then reads by the same
// name what the gauge wrote to that part: visibility, image, frame or matrix.
const std::vector<std::string> kFuelNames = {"fuel_right", "fuel_left", "fuel_root", "fuel_anim",
                                             "weight_anim", "fuel_black", "fuel_red", "fuel_white"};
const std::vector<std::string> kHealthNames = {"pill", "heart", "block_anim", "block_main",
                                               "block_main_node", "block_end_pos", "block_end"};
const std::vector<std::string> kBoostNames = {"anim", "nto_background", "background", "button_anim",
                                              "button", "boost_gauge", "left_node", "right_node"};

// A position node of the package: its node matrix is a translation.
class NodePart : public UiTestPart {
public:
  // Only x is set, so a test can tell from one number which node's matrix a part was given.
  explicit NodePart(float x) { node.col[3].x = x; }
  const KtMatrix4* getNodeWorldMatrix(int32_t) override { return &node; }
  KtMatrix4 node;
};

// The shared setup is a running race in fuel mode, where the fuel gauge shows. Tests that need a
// hidden gauge or another race state change these fields before the reset or update that reads
// them.
class OsdGaugesTest : public OsdControlTest {
protected:
  OsdGaugesTest() {
    race.raceFlowState = OsdRaceState::kRaceRunning;
    race.fuelMode = true;
    // The numbers expected below rest on these values: a low fuel pulse of 2 per second, a white
    // flash of 0.5 s and a level blend of 1 per second.
    fuel.tweaks = {0.25f, 4.0f, 2.0f, 0.5f, 1.0f};
  }
  // A "FUELCHANGE" as the fuel race system posts it.
  void postFuelChange(const void* forKart, uint8_t increased) {
    // The header must stay the first member, because onFuelChange receives only its address and
    // finds the other fields behind it. Their order and types are therefore part of the message
    // layout.
    struct {
      MessageRecord header;
      const void* kart;
      float before;
      uint8_t increased;
    } message{{0, sizeof(message)}, forKart, 0.3f, increased};
    fuel.onFuelChange(&message.header);
  }
  OsdControlFuelBase fuel{&services};
};

}  // namespace

TEST(OsdFuelSteps, LevelsShowInWholeTwelfthsRoundedUp) {
  // 0.51 is 6.12 twelfths and shows as 7, while 0.5 is exactly 6 and stays. 0.01 still shows one
  // twelfth, so the gauge reads empty at a level of zero and not just before it.
  const struct {
    float level, shown;
  } cases[] = {{0.5f, 0.5f}, {0.51f, 7.0f / 12.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.01f, 1.0f / 12.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(OsdControlFuelBase::steppedLevel(c.level), c.shown) << c.level;
}

TEST_F(OsdGaugesTest, FuelFollowsItsStepAtTheBlendRateRisingAndTwiceThatFalling) {
  UiTestParts parts = attach(fuel, kFuelNames);
  entrant.fuelDisplay = 0.5f;
  fuel.onPageReset();
  EXPECT_FLOAT_EQ(fuel.getDisplayedLevel(), 0.5f) << "a reset starts at the entrant's level";
  fuel.onPageUpdate(0.1f);  // appears
  EXPECT_TRUE(parts["fuel_root"].shown());
  EXPECT_FALSE(parts["fuel_left"].shown()) << "the position nodes are never shown";
  // The target is 0.5833, and 0.1 s at rate 1 covers a tenth of the gap: 0.5 + 0.0833 * 0.1 =
  // 0.5083. Each frame takes a share of what is left, so the level nears its step ever more
  // slowly.
  entrant.fuelDisplay = 0.51f;  // steps up to 7/12
  fuel.onPageUpdate(0.1f);
  EXPECT_NEAR(fuel.getDisplayedLevel(), 0.5f + (7.0f / 12.0f - 0.5f) * 0.1f, 1e-6f);
  // Both animations are given the blended level and not the step it is heading for, so they move
  // smoothly between twelfths.
  EXPECT_FLOAT_EQ(parts["fuel_anim"].frame, fuel.getDisplayedLevel());
  EXPECT_FLOAT_EQ(parts["weight_anim"].frame, fuel.getDisplayedLevel());
  const float before = fuel.getDisplayedLevel();
  // 0.4 is 4.8 twelfths and rounds up to 5, or 0.4167. From 0.5083 the gap is 0.0917, and a fifth
  // of it brings the level to 0.49.
  entrant.fuelDisplay = 0.4f;  // steps down to 5/12: twice the rate
  fuel.onPageUpdate(0.1f);
  EXPECT_NEAR(fuel.getDisplayedLevel(), before + (5.0f / 12.0f - before) * 2.0f * 0.1f, 1e-6f);
}

TEST_F(OsdGaugesTest, OnlyAGainForTheViewedKartFlashesWhiteAndTheFlashSilencesTheRedLayer) {
  UiTestParts parts = attach(fuel, kFuelNames);
  entrant.fuelDisplay = 0.1f;  // low: the red layer pulses
  fuel.onPageReset();
  run(fuel, 3, 0.1f);
  EXPECT_GT(fuel.getPulse(), 0.0f);
  EXPECT_TRUE(parts["fuel_red"].shown());
  Kart other(nullptr);
  // Each of these messages misses one condition: the first has the wrong kart, the second is no
  // increase. Only the third, which meets both, may start the timer.
  postFuelChange(&other, 1);
  postFuelChange(&kart, 0);
  EXPECT_EQ(fuel.getFlashTimer(), 0.0f) << "another kart's gain, or a loss, starts no flash";
  postFuelChange(&kart, 1);
  EXPECT_EQ(fuel.getFlashTimer(), 0.5f);
  // One frame leaves 0.4 s of the flash. In that same frame the pulse drops to zero although the
  // fuel is still low, so the white and red layers are not shown together.
  fuel.onPageUpdate(0.1f);
  EXPECT_TRUE(parts["fuel_white"].shown());
  EXPECT_EQ(fuel.getPulse(), 0.0f) << "no red while the white flash shows";
  EXPECT_FALSE(parts["fuel_red"].shown());
  // Five more frames add 0.5 s to the 0.1 s already run, which outlasts the flash with a frame to
  // spare.
  run(fuel, 5, 0.1f);
  EXPECT_FALSE(parts["fuel_white"].shown());
}

TEST_F(OsdGaugesTest, AHiddenGaugeTakesNoFlash) {
  UiTestParts parts = attach(fuel, kFuelNames);
  // The mode is switched off before the reset, so the gauge never gets as far as appearing.
  race.fuelMode = false;
  fuel.onPageReset();
  run(fuel, 2, 0.1f);
  EXPECT_EQ(fuel.getState(), 0) << "outside the fuel mode the gauge stays hidden";
  // This is the message that starts a 0.5 s flash on a visible gauge; here it has to be dropped,
  // not kept for later.
  postFuelChange(&kart, 1);
  EXPECT_EQ(fuel.getFlashTimer(), 0.0f);
}

TEST_F(OsdGaugesTest, LowFuelPulsesUpAndDownButAnEmptyTankStaysRed) {
  UiTestParts parts = attach(fuel, kFuelNames);
  entrant.fuelDisplay = 0.2f;
  fuel.onPageReset();
  // A frame of zero length lets the gauge appear without advancing the pulse, so the loop sees the
  // pulse from its beginning.
  fuel.onPageUpdate(0.0f);
  // at or below the critical level the ratio is 1: the rate is speedmin (2 per second)
  float peak = 0.0f, low = 1.0f;
  bool fell = false;
  // At 2 per second each frame moves the pulse by 0.2: five frames up to 1 and five down again.
  // Twelve frames are therefore enough to see the peak and the trough.
  for (int i = 0; i < 12; ++i) {
    const float before = fuel.getPulse();
    fuel.onPageUpdate(0.1f);
    peak = std::max(peak, fuel.getPulse());
    // The low value is taken only from falling frames. Otherwise the small values on the way up
    // would satisfy the check without the pulse ever coming down.
    if (fuel.getPulse() < before) fell = true, low = std::min(low, fuel.getPulse());
  }
  EXPECT_FLOAT_EQ(peak, 1.0f);
  EXPECT_TRUE(fell);
  EXPECT_LT(low, 0.2f);

  entrant.fuelDisplay = 0.0f;
  fuel.onPageReset();
  // Three seconds is several times the length of a low fuel pulse, so the layer has had time to
  // fall if it were going to.
  run(fuel, 30, 0.1f);
  EXPECT_FLOAT_EQ(fuel.getPulse(), 1.0f) << "an empty tank keeps the red layer fully on";
}

TEST_F(OsdGaugesTest, FuelSitsOnTheFlipSideOnlyForFlippedTouchSchemes) {
  UiTestParts parts = attach(fuel, kFuelNames);
  // These nodes are registered under the names attach() has already used, so the gauge finds real
  // positions there: 100 for the left side and 1100 for the right.
  NodePart left(100.0f), right(1100.0f);
  fuel.registerChild(KtHash::djb2("fuel_left"), &left);
  fuel.registerChild(KtHash::djb2("fuel_right"), &right);
  const struct {
    int32_t scheme;
    bool flipped;
    // Schemes 0, 2 and 3 move the gauge to the right when flipped. Schemes 1 and 4 ignore the
    // flip, and scheme 2 without it stays on the left.
    float x;
  } cases[] = {{2, true, 1100.0f}, {2, false, 100.0f}, {0, true, 1100.0f},
               {3, true, 1100.0f}, {1, true, 100.0f},  {4, true, 100.0f}};
  for (const auto& c : cases) {
    race.leadControlScheme = c.scheme;
    race.leadControlsFlipped = c.flipped;
    // Unpausing alone has to place the gauge again; no update runs between the change of scheme
    // and the check.
    fuel.onRaceUnpause();
    EXPECT_EQ(parts["fuel_root"].overrideName, "Fuel.Position");
    EXPECT_EQ(parts["fuel_root"].matrix.col[3].x, c.x) << "scheme " << c.scheme << (c.flipped ? " flipped" : "");
  }
}

TEST(OsdHealthBands, HealthColoursByBand) {
  // The lower edge belongs to each band: 0.66 is still green and 0.33 still yellow, and the values
  // just below them fall into the next colour. Heart and bar change at the same edges.
  const struct {
    float health;
    const char* heart;
    const char* bar;
  } cases[] = {{1.0f, "HealthIcons.HealthGreen", "HealthMidBars.GreenMidBar"},
               {0.66f, "HealthIcons.HealthGreen", "HealthMidBars.GreenMidBar"},
               {0.6599f, "HealthIcons.HealthYellow", "HealthMidBars.YellowMidBar"},
               {0.33f, "HealthIcons.HealthYellow", "HealthMidBars.YellowMidBar"},
               {0.3299f, "HealthIcons.HealthRed", "HealthMidBars.RedMidBar"},
               {0.0f, "HealthIcons.HealthRed", "HealthMidBars.RedMidBar"}};
  for (const auto& c : cases) {
    EXPECT_STREQ(OsdControlHealthBase::heartName(c.health), c.heart) << c.health;
    EXPECT_STREQ(OsdControlHealthBase::barName(c.health), c.bar) << c.health;
  }
}

TEST_F(OsdGaugesTest, HealthBarShowsItsBandAndFlashesRedOnALoss) {
  OsdControlHealthBase health(&services);
  OsdControlPill pill(&services);
  UiTestParts parts = attach(health, kHealthNames);
  health.registerChild(KtHash::djb2("pill"), &pill);
  NodePart barEnd(640.0f);
  health.registerChild(KtHash::djb2("block_main_node"), &barEnd);
  // The bar shows only for a kart with damage enabled. The amount counts damage taken, so 0 of 100
  // is full health.
  kart.getDamage().enabled = true;
  kart.getDamage().capacity = 100.0f;
  kart.getDamage().amount = 0.0f;
  health.onPageReset();
  health.onPageUpdate(0.1f);
  EXPECT_EQ(parts["heart"].overrideName, "HealthIcons.HealthGreen");
  EXPECT_EQ(parts["block_end_pos"].overrideName, "DefaultPosition");
  EXPECT_EQ(parts["block_end_pos"].matrix.col[3].x, 640.0f) << "the end cap follows the animated bar's end";
  EXPECT_FLOAT_EQ(parts["block_anim"].frame, 1.0f / 6.0f);
  EXPECT_EQ(health.getPillStyle(), 0) << "no change, no flash";
  // Half the capacity is gone, so health is 0.5 and lies in the yellow band. The drop since the
  // last frame is what starts the red flash.
  kart.getDamage().amount = 50.0f;
  health.onPageUpdate(0.1f);
  EXPECT_EQ(parts["block_main"].overrideName, "HealthMidBars.YellowMidBar");
  EXPECT_EQ(parts["block_end"].overrideName, "HealthMidBars.YellowMidBar");
  EXPECT_EQ(health.getPillStyle(), OsdControlPill::kRed);
  run(health, 9, 0.1f);
  EXPECT_EQ(health.getPillStyle(), 0) << "the flash ends one cycle after the last change";
  // Damage falls from 50 to 20, so health rises from 0.5 to 0.8. A rise flashes green where a loss
  // flashes red.
  kart.getDamage().amount = 20.0f;  // repaired
  health.onPageUpdate(0.1f);
  EXPECT_EQ(health.getPillStyle(), OsdControlPill::kGreen);
}

TEST_F(OsdGaugesTest, AtHealthZeroThePillFlashesRedWithoutEnd) {
  OsdControlHealthBase health(&services);
  OsdControlPill pill(&services);
  UiTestParts parts = attach(health, kHealthNames);
  health.registerChild(KtHash::djb2("pill"), &pill);
  kart.getDamage().enabled = true;
  // Damage equal to capacity is health zero. It is set before the reset and does not change
  // afterwards, so the flash comes from the empty state and not from a fresh loss.
  kart.getDamage().amount = kart.getDamage().capacity;
  health.onPageReset();
  // Six seconds cover many flash cycles. The assertion runs on every frame, so even a one-frame
  // gap between two cycles would fail.
  for (int i = 0; i < 60; ++i) {
    health.onPageUpdate(0.1f);
    ASSERT_EQ(health.getPillStyle(), OsdControlPill::kRed) << "frame " << i;
  }
  // The timer has to start over within each cycle; if it kept growing, it would be well past the
  // cycle length by now.
  EXPECT_LT(health.getPillTimer(), OsdControlHealthBase::kPillCycle);
}

TEST_F(OsdGaugesTest, HealthBarHidesInChallengeWithoutDamageAndUnderPerkFlag30) {
  OsdControlHealthBase health(&services);
  UiTestParts parts = attach(health, kHealthNames);
  // The first row meets every condition and shows the bar. Each later row changes one of them, so
  // a failure names the condition at fault.
  const struct {
    const char* what;
    bool challenge, damage, flag30;
    bool shown;
  } cases[] = {{"plain race", false, true, false, true},
               {"Challenge", true, true, false, false},
               {"no damage", false, false, false, false},
               {"perk flag 30", false, true, true, false}};
  for (const auto& c : cases) {
    // A fresh entrant for each row keeps a raised perk flag from carrying over into the next one.
    Entrant viewed;
    viewed.kart = &kart;
    if (c.flag30) viewed.perkMachine.flags.writable.raise(30);
    hud.setTargetEntrant(&viewed);
    race.challengeMode = c.challenge;
    kart.getDamage().enabled = c.damage;
    health.onPageReset();
    run(health, 2, 0.1f);
    EXPECT_EQ(health.getShown() != 0, c.shown) << c.what;
    EXPECT_EQ(parts["heart"].shown(), c.shown) << c.what;
  }
  // The HUD was last pointed at an entrant local to the loop, which no longer exists, so the
  // fixture's own is put back.
  hud.setTargetEntrant(&entrant);
}

TEST(OsdBoostImages, StagesPickButtonGaugeAndPressedFrame) {
  // The pressed frame is the stage divided by six. The gauge has one image in stage 1, two in
  // stage 2 and three in stage 3, chosen by level, and where there are fewer images than levels
  // the last one repeats. Stage 0 has none and returns null.
  const struct {
    int32_t stage;
    const char* button;
    float pressed;
    const char* gauge[3];
  } cases[] = {{0, "BoostStates.DisabledState", 0.0f, {nullptr, nullptr, nullptr}},
               {1, "BoostStates.BlueState", 0.16666667f, {"BoostGauge.Blue", "BoostGauge.Blue", "BoostGauge.Blue"}},
               {2, "BoostStates.YellowState", 0.33333334f, {"BoostGauge.YellowA", "BoostGauge.YellowB", "BoostGauge.YellowB"}},
               {3, "BoostStates.RedState", 0.5f, {"BoostGauge.RedA", "BoostGauge.RedB", "BoostGauge.RedC"}}};
  for (const auto& c : cases) {
    EXPECT_STREQ(OsdControlBoostBase::buttonName(c.stage), c.button);
    EXPECT_EQ(OsdControlBoostBase::pressedFrame(c.stage), c.pressed);
    for (int32_t level = 0; level < 3; ++level) {
      if (c.gauge[level] == nullptr) EXPECT_EQ(OsdControlBoostBase::gaugeName(c.stage, level), nullptr);
      else EXPECT_STREQ(OsdControlBoostBase::gaugeName(c.stage, level), c.gauge[level]);
    }
  }
}

TEST_F(OsdGaugesTest, BoostFadesInWithTheGridAndIsReadyOnlyWhenFullyIn) {
  OsdControlBoostBase boost(&services);
  UiTestParts parts = attach(boost, kBoostNames);
  race.raceFlowState = OsdRaceState::kRaceLoaded;
  boost.onPageUpdate(0.1f);
  EXPECT_EQ(boost.getState(), OsdControlBoostBase::kHidden);
  race.raceFlowState = OsdRaceState::kRaceStarting;
  boost.onPageUpdate(0.1f);
  EXPECT_EQ(boost.getState(), OsdControlBoostBase::kFadingIn);
  EXPECT_FALSE(boost.isReady()) << "not ready while fading in";
  EXPECT_TRUE(parts["anim"].shown());
  // Three frames after the one that started the fade it is still short of its end; the fourth
  // completes it and only then is the button ready.
  run(boost, 3, 0.1f);
  EXPECT_FALSE(boost.isReady());
  boost.onPageUpdate(0.1f);
  EXPECT_TRUE(boost.isReady());
  EXPECT_FLOAT_EQ(parts["anim"].frame, OsdControlBoostBase::kFadeTime);
  // The viewed racer finishing is enough to start the fade-out, although the race itself is still
  // in its starting state.
  entrant.score.finished = 1;
  boost.onPageUpdate(0.1f);
  EXPECT_EQ(boost.getState(), OsdControlBoostBase::kFadingOut);
  EXPECT_FALSE(boost.isReady()) << "not ready while fading out";
  run(boost, 4, 0.1f);
  EXPECT_EQ(boost.getState(), OsdControlBoostBase::kHidden);
  EXPECT_FALSE(parts["button"].shown());
}

TEST_F(OsdGaugesTest, BoostButtonHeldAtStageThreeShowsTheRedPressedFrames) {
  OsdControlBoostBase boost(&services);
  UiTestParts parts = attach(boost, kBoostNames);
  // The first two values place the button as fractions of the screen, with y measured from the
  // bottom: 0.9 * 1280 = 1152 and (1 - 0.2) * 720 = 576. The last one is the pressed flag.
  race.boost = {0.9f, 0.2f, 1};
  kart.getBatteryPoint().battery.level = 3;
  // Five frames get past the fade-in, so the checks see the button in its settled state.
  run(boost, 5, 0.1f);
  EXPECT_EQ(parts["button"].overrideName, "BoostStates.RedState");
  EXPECT_FLOAT_EQ(parts["button"].frame, 0.5f);
  EXPECT_FLOAT_EQ(parts["button_anim"].frame, 1.8333334f);
  EXPECT_TRUE(parts["boost_gauge"].shown());
  EXPECT_STREQ(boost.getOverrideName(), "Boost.Position");
  EXPECT_FLOAT_EQ(boost.getMatrix()->col[3].x, 1152.0f);
  EXPECT_FLOAT_EQ(boost.getMatrix()->col[3].y, 576.0f);
  // Releasing changes only the frames, not the stage: the button goes from 0.5 back to 0, and its
  // animation drops by a sixth, from 11/6 to 10/6.
  race.boost.pressed = 0;
  boost.onPageUpdate(0.1f);
  EXPECT_FLOAT_EQ(parts["button"].frame, 0.0f);
  EXPECT_FLOAT_EQ(parts["button_anim"].frame, 1.6666667f);
  kart.getBatteryPoint().battery.level = 0;
  boost.onPageUpdate(0.1f);
  EXPECT_EQ(parts["button"].overrideName, "BoostStates.DisabledState");
  EXPECT_FALSE(parts["boost_gauge"].shown()) << "stage 0 hides the gauge";
  EXPECT_FALSE(parts["nto_background"].shown()) << "no second display";
}

TEST_F(OsdGaugesTest, OpHudAnswersTheBoostReadinessOfItsBoostElement) {
  OsdControlBoostBase boost(&services);
  EXPECT_FALSE(hud.isBoostReady()) << "no element, not ready";
  // The HUD looks the element up by the hash of its name, so the gauge must be registered under
  // that hash before the HUD can answer for it.
  hud.registerControl(OP_Hud::kElementNames[OP_Hud::kBoost].hash, &boost);
  race.raceFlowState = OsdRaceState::kRaceRunning;
  run(boost, 5, 0.1f);
  EXPECT_TRUE(hud.isBoostReady());
  hud.setBoostTutorialFocus(true);
  // No frame runs after the reset, so readiness must be withdrawn by the reset itself.
  hud.reset();
  EXPECT_FALSE(hud.isBoostReady()) << "a reset hides the gauge";
}
