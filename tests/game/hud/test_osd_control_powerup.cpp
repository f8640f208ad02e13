// The power-up button over a race: the horn, counts, the roulette, the greyed icon, the upgrade
// arrows and the readiness the fire button asks for.
#include "kart_test_access.h"
#include "osd_race_test_world.h"

#include "framework/input/device_input_context.h"
#include "hud/controls/osd_control_powerup.h"
#include "kart/kart.h"
#include "framework/gamevalues/game_value.h"
#include "hud/controls/osd_control_powerup_warning.h"
#include "progression/powerups/powerup_kind.h"
#include "weapons/weapons/weapon_powerup_component.h"

#include <gtest/gtest.h>

namespace {

// Puts a kart's power-up state in place by hand, runs HUD frames and reads what the button and its
// parts show. Most tests write the racer's display record through hold, where state 0 is nothing
// held, 1 the roulette and 2 a held power-up; one goes through the real queue instead. The warning
// tests further down have a fixture of their own, which fills the kart's list of threats and
// follows which row each one gets.
class OsdPowerupTest : public OsdRaceTestWorld {
protected:
  void SetUp() override {
    setValue("osd.powerup.pulse", "0.25");
    setValue("osd.powerup.disabledAlpha", "128");
    setValue("osd.powerup.disabledTextAlpha", "64");
    OsdRaceTestWorld::SetUp();
    spawnRace(3);
    powerups->weightingTable.setAll(1.0f);
    // Equal weights and every kind enabled let the roulette draw any of them; a test narrows this
    // later.
    for (uint8_t& enabled : settings.rules.enabledPowerups) enabled = 1;
    bind("powerup", button);
    parts = bindTestParts(button, {"anim", "icon_anim", "icon", "text", "forward_blue", "back_yellow", "back_red"});
    // The racer points at a member of this fixture, so TearDown takes the pointer back before the
    // world is taken down.
    raceEntrants[0].inputContext = &context;
    runRace();
  }
  void TearDown() override {
    raceEntrants[0].inputContext = nullptr;
    OsdRaceTestWorld::TearDown();
  }
  void hold(int32_t state, int32_t kind, int32_t count) {
    EntrantPowerupDisplay& display = raceEntrants[0].powerupDisplay;
    display.state = state, display.kind = kind, display.count = count;
  }

  OsdControlPowerupBase button{nullptr};
  UiTestParts parts;
  DeviceInputContext context;
};

}  // namespace

TEST_F(OsdPowerupTest, NothingHeldShowsTheHornPressedWhileItSounds) {
  // Set to false first, so that reading true later can only come from the button.
  context.setPowerupControlShown(false);
  hold(0, kPowerupNone, 0);
  hudFrames(30);  // slid in
  EXPECT_TRUE(button.isReady());
  EXPECT_TRUE(context.isPowerupControlShown()) << "the fire button follows the ready button";
  EXPECT_TRUE(button.isHorn());
  EXPECT_EQ(parts["icon"].overrideName, "PowerUpIcons.Horn");
  EXPECT_FLOAT_EQ(parts["icon"].alpha, 1.0f);
  EXPECT_FALSE(parts["text"].shown());
  EXPECT_NEAR(parts["icon_anim"].frame, 1.0f / 3.0f, 1e-6f);
  // The button takes a running horn cooldown as the horn sounding, so setting it is enough and no
  // input is needed.
  KartTestAccess::hornCooldown(*raceKarts[0]) = 0.5f;
  hudFrame();
  EXPECT_NEAR(parts["icon_anim"].frame, OsdControlPowerupBase::kIconPressed, 1e-6f) << "pressed while the horn runs";
}

TEST_F(OsdPowerupTest, ATripleCountsDownAndHidesItsCountAtOne) {
  const struct Step {
    int32_t count;
    bool shown;
    const char* text;
  } steps[] = {{3, true, "3"}, {2, true, "2"}, {1, false, ""}};
  hudFrames(30);
  for (const Step& s : steps) {
    hold(2, kTripleHomingProjectile, s.count);
    // The wait matters for the first step, where the icon changes; after that only the count does.
    hudFrames(4);  // the horn's icon goes out before the held one comes in
    EXPECT_EQ(button.getShownCount(), s.count);
    EXPECT_EQ(parts["text"].shown(), s.shown) << s.count;
    if (s.shown) {
      EXPECT_EQ(parts["text"].text, s.text);
    }
  }
  EXPECT_FALSE(button.isHorn());
  EXPECT_FALSE(parts["back_red"].shown()) << "no upgrade arrow without the perk";
}

// A power-up given while the holder is busy waits in the queue; the button shows it with the
// shots it will bring, a triple's three, not one.
TEST_F(OsdPowerupTest, AQueuedTripleShowsItsThreeShots) {
  hold(2, kBubbleTrap, 1);
  raceKarts[0]->getPowerupModule().state = KartPowerupModule::kReady;
  // The display record still says one bubble trap, so showing the triple proves that the queued
  // power-up goes before the held one.
  ASSERT_EQ(powerups->givePowerup(*raceKarts[0], kTripleHomingProjectile, 1, 1), 1);
  hudFrames(30);
  EXPECT_EQ(button.getShownKind(), kTripleHomingProjectile);
  EXPECT_EQ(button.getShownCount(), 3);
  EXPECT_TRUE(parts["text"].shown());
  EXPECT_EQ(parts["text"].text, "3");
}

TEST_F(OsdPowerupTest, TheRouletteTurnsEveryPulseNeverRepeatingAKind) {
  hold(1, kPowerupNone, 0);
  std::vector<int> changes;
  int32_t last = button.getShownKind();
  // Only changes of kind are noted, with their frame. A pulse is 0.25 s, 15 frames, so 70 frames
  // hold at least four; a pulse that drew the same kind again would leave a gap of 30 and fail the
  // check below.
  for (int frame = 0; frame < 70; ++frame) {
    hudFrame();
    if (button.getShownKind() == last) continue;
    changes.push_back(frame);
    last = button.getShownKind();
  }
  ASSERT_GE(changes.size(), 4u);
  for (size_t i = 1; i < changes.size(); ++i) EXPECT_NEAR(changes[i] - changes[i - 1], 15, 1) << "a change each 0.25 s";
  // Only one kind in the race: once it is up it stays.
  for (uint8_t& enabled : settings.rules.enabledPowerups) enabled = 0;
  settings.rules.enabledPowerups[kOverdrive] = 1;
  // Longer than one pulse, so the roulette has had to draw from the single kind left; 40 more
  // frames give it further pulses with nothing else to turn to.
  hudFrames(20);
  EXPECT_EQ(button.getShownKind(), kOverdrive);
  hudFrames(40);
  EXPECT_EQ(button.getShownKind(), kOverdrive);
}

TEST_F(OsdPowerupTest, AGhostedKartGreysTheIconAndItsCount) {
  hold(2, kTripleBubbleTrap, 3);
  hudFrames(30);
  EXPECT_FLOAT_EQ(parts["text"].alpha, 1.0f);
  // Exactly 1 greys the button. The icon drops to 128/255, about 0.50, and the count to its own
  // 64/255, about 0.25.
  raceKarts[0]->getGhostFlags().flags = 1;
  hudFrame();
  EXPECT_TRUE(button.isDisabled());
  EXPECT_FLOAT_EQ(parts["icon"].alpha, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(parts["text"].alpha, 64.0f / 255.0f);
  raceKarts[0]->getGhostFlags().flags = 3;  // ghosted with another bit: not ghosted only
  hudFrame();
  EXPECT_FLOAT_EQ(parts["icon"].alpha, 1.0f);
  raceKarts[0]->getGhostFlags().flags = 0;
}

namespace {

// Warnings with three rows bound: three homing projectiles take them, a fourth waits for a row.
class OsdPowerupWarningTest : public OsdRaceTestWorld {
protected:
  void SetUp() override {
    setValue("osd.powerupwarning.displayBounds", "100.0");
    setValue("osd.powerupwarning.positionY", "50.0");
    // Works as a rate and not a length: alpha changes by 2 per second, so a full fade takes 0.5 s,
    // 30 frames.
    setValue("osd.powerupwarning.fadeTime", "2.0");
    setValue("osd.powerupwarning.proximity.minFlashTime", "0.1");
    setValue("osd.powerupwarning.proximity.maxFlashTime", "0.5");
    setMask("osd.powerupwarning._ObjectLimits_instancebitmask0_", 1);
    setTyped("osd.powerupwarning.ObjectLimits_0._metadata_", GameValueCode::kString, "SingleObjectLimits");
    // Eight is more than the four projectiles used here, so it is the three bound rows that run
    // out first.
    setValue("osd.powerupwarning.ObjectLimits_0.targetObjectCount", "8");
    OsdRaceTestWorld::SetUp();
    spawnRace(9);
    bind("powerup_warning", warnings);
    for (int i = 0; i < 3; ++i) {
      rows[i].registerChild(KtHash::djb2("bubble"), &bubbles[i]);
      warnings.registerChild(KtHash::djb2(("warning0" + std::to_string(i)).c_str()), &rows[i]);
    }
    for (WeaponPowerupComponent& w : weapons) w.weaponType = kWeaponHomingProjectile;
    runRace();
  }
  // The kart's threats now: these projectiles, in this order.
  void threats(const std::vector<int>& which) {
    KartPowerupWarningModule& module = raceKarts[0]->getPowerupWarningModule();
    module.warningCount = static_cast<uint32_t>(which.size());
    for (size_t i = 0; i < which.size(); ++i) {
      module.warnings[i] = KartPowerupWarningModule::Warning{&weapons[which[i]], {}, 0.0f, 0.1f * static_cast<float>(i), 0.5f, 0.0f};
      module.order[i] = &module.warnings[i];
    }
  }
  // Finds a projectile by the id made from its weapon, not by its index in the list, so it still
  // works after the list has been shortened. Gives -1 when no row has it.
  int rowOf(int weapon) const {
    for (int i = 0; i < 3; ++i)
      if (rows[i].id == OsdControlPowerupWarningBase::threatId(&weapons[weapon])) return i;
    return -1;
  }

  OsdControlPowerupWarningBase warnings{nullptr};
  OsdControlPowerupWarningNode rows[3] = {OsdControlPowerupWarningNode{nullptr}, OsdControlPowerupWarningNode{nullptr},
                                          OsdControlPowerupWarningNode{nullptr}};
  UiTestPart bubbles[3];
  WeaponPowerupComponent weapons[4];
};

}  // namespace

TEST_F(OsdPowerupWarningTest, AThreatWithoutAFreeRowWaitsUntilARowHasFaded) {
  threats({0, 1, 2, 3});
  hudFrames(30);
  EXPECT_EQ(rowOf(0), 2) << "the highest free row first";
  EXPECT_EQ(rowOf(1), 1);
  EXPECT_EQ(rowOf(2), 0);
  EXPECT_EQ(rowOf(3), -1) << "no row left";
  for (const OsdControlPowerupWarningNode& row : rows) {
    EXPECT_FLOAT_EQ(row.alpha, 1.0f);
    EXPECT_EQ(row.getShown(), 1);
  }
  // Row 1 holds projectile 1, whose place is 0.1; times the displayBounds of 100 that is 10.
  EXPECT_FLOAT_EQ(rows[1].x, 0.1f * 100.0f);
  EXPECT_FLOAT_EQ(rows[1].y, 50.0f);
  threats({1, 2, 3});  // projectile 0 is gone
  hudFrames(15);
  EXPECT_FALSE(rows[2].active);
  EXPECT_NEAR(rows[2].alpha, 0.5f, 1e-4f) << "fading at 2 per second";
  EXPECT_EQ(rowOf(3), -1) << "its row is not free while it fades";
  // 35 frames have now passed since projectile 0 left: 30 to fade its row out, and the rest for
  // the waiting one to take it.
  hudFrames(20);
  EXPECT_EQ(rowOf(3), 2) << "taken once faded";
  EXPECT_EQ(rows[2].phase, 0);
}

TEST_F(OsdPowerupWarningTest, WithoutAProximityCurveBothFlashPhasesAreTheShortest) {
  threats({0});
  std::vector<int> switches;
  int32_t phase = 0;
  for (int frame = 0; frame < 40; ++frame) {
    hudFrame();
    // The comma keeps both steps under the if: the frame is noted and the new phase remembered
    // only when it has changed.
    if (rows[2].phase != phase) switches.push_back(frame), phase = rows[2].phase;
  }
  ASSERT_GE(switches.size(), 5u);
  // 0.1 s is 6 frames. The longest flash time of 0.5 s would give gaps of 30, so neither phase may
  // be using it.
  for (size_t i = 1; i < switches.size(); ++i) EXPECT_NEAR(switches[i] - switches[i - 1], 6, 1) << "0.1 s a phase";
  EXPECT_EQ(bubbles[2].shown(), rows[2].phase == 1) << "the bubble lights on the lit phase";
}
