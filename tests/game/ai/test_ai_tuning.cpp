// The AI's tuning: the constant set's one load, abilities and difficulty sampled from game-value
// curves, and the input controllers.
#include "ai/ai_abilities.h"
#include "ai/ai_constants_set.h"
#include "ai/ai_dynamic_difficulty.h"
#include "ai/ai_input_controllers.h"
#include "ai_test_values.h"
#include "framework/database/race_mode_table.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
TEST(AiConstantsSet, CompiledDefaultsUntilTheFirstRaceThenLoadedOnce) {
  // The constants are shared by the whole process, so the test sets them to their defaults before
  // it reads them and again when it is done. Otherwise the result would depend on which tests ran
  // before.
  AiConstantsSet::restoreDefaults();
  EXPECT_FLOAT_EQ(AiConstantsSet::get(AiConstantsSet::kFollowActionMinSpeed), 5.0f);
  EXPECT_STREQ(AiConstantsSet::getKeyName(AiConstantsSet::kFollowActionMinSpeed), "FOLLOW_ACTION_MIN_SPEED");

  AiTestValues first;
  first.setInstances("ai_constants", "AiConstantsSet", {"default"});
  // The path names the instance by its position, so the first "AiConstantsSet" is read as
  // AiConstantsSet_0 and not by its name "default".
  first.setFloat("ai_constants.AiConstantsSet_0.FOLLOW_ACTION_MIN_SPEED", 7.5f);
  first.setFloat("ai_constants.AiConstantsSet_0.HANDLING_MIN_SPEED", 20.0f);
  KtCaptureLog log;
  AiConstantsSet::load(first.publish());
  EXPECT_TRUE(AiConstantsSet::isLoaded());
  EXPECT_FLOAT_EQ(AiConstantsSet::get(AiConstantsSet::kFollowActionMinSpeed), 7.5f);
  EXPECT_FLOAT_EQ(AiConstantsSet::get(AiConstantsSet::kHandlingMinSpeed), 20.0f);
  // A missing key keeps its default (0 would clamp every AI speed to nothing) and says so.
  EXPECT_FLOAT_EQ(AiConstantsSet::get(AiConstantsSet::kHandlingMaxSpeed), 65.0f);
  EXPECT_TRUE(log.contains("AiConstantsSet: no HANDLING_MAX_SPEED, 65 kept"));

  // A second race does not reload, even with other values.
  AiTestValues second;
  second.setInstances("ai_constants", "AiConstantsSet", {"default"});
  second.setFloat("ai_constants.AiConstantsSet_0.FOLLOW_ACTION_MIN_SPEED", 9.0f);
  // The set is already loaded, so this call changes nothing: the 9 is ignored and the 7.5 of the
  // first load stays.
  AiConstantsSet::load(second.publish());
  EXPECT_FLOAT_EQ(AiConstantsSet::get(AiConstantsSet::kFollowActionMinSpeed), 7.5f);
  AiConstantsSet::restoreDefaults();
  EXPECT_EQ(AiConstantsSet::kStuckSuspicionTime, 2.0);
}

TEST(AiAbilities, SampledOverTheLevelClampedToItsRange) {
  AiTestValues values;
  // The second and third numbers are the values at the ends of the level range: level 0 gives 3
  // and level 100 gives 7. Levels -10 and 150 are clamped to these ends, so the curve is not
  // continued beyond them.
  values.setCurve("ai.abilities.handling", "2,3,7,9");
  // This pair is given without its curve, so the low value of 0.2 plays no part and the result is
  // 0.9 whatever the position.
  values.setFloat("ai.position.shortcut_probabilities_low", 0.2f);
  values.setFloat("ai.position.shortcut_probabilities_high", 0.9f);
  values.setCurve("ai.position.purchase_probabilities", "0,0,1,1");
  values.setFloat("ai.position.purchase_probabilities_low", 0.5f);
  values.setFloat("ai.position.purchase_probabilities_high", 1.0f);
  // A range without a curve. It has to give 0 here, unlike a probability, which falls back to its
  // high value.
  values.setFloat("ai.spread.target_min_curve_min", 4.0f);
  values.setFloat("ai.spread.target_min_curve_max", 8.0f);
  values.setCurve("ai.spread.max_speed_dec", "0,0,1,1");
  // The "_dec" suffix stands at the very end of these keys, after "_min" and "_max", so the name
  // cannot be built by adding "_curve_min" to the curve's own name.
  values.setFloat("ai.spread.max_speed_curve_min_dec", 10.0f);
  values.setFloat("ai.spread.max_speed_curve_max_dec", 20.0f);
  values.setFloat("ai.dds.needfuel_offset", 0.25f);
  AIAbilities abilities;
  // Asking before load() is allowed and gives 0, the same as for a key that is missing after it.
  EXPECT_EQ(abilities.getAbility(AIAbility::kHandling, 50.0f), 0.0f);  // never loaded
  abilities.load(values.publish());

  EXPECT_FLOAT_EQ(abilities.getAbility(AIAbility::kHandling, 150.0f), abilities.getAbility(AIAbility::kHandling, 100.0f));
  EXPECT_FLOAT_EQ(abilities.getAbility(AIAbility::kHandling, 150.0f), 7.0f);
  EXPECT_FLOAT_EQ(abilities.getAbility(AIAbility::kHandling, -10.0f), 3.0f);
  EXPECT_EQ(abilities.getAbility(AIAbility::kPitting, 50.0f), 0.0f);  // no key
  // Without its curve a probability is its "_high" value; with one, low + c (high - low).
  EXPECT_FLOAT_EQ(abilities.getPositionProbability(AIPositionProbability::kShortcut, 0.3f), 0.9f);
  // With low 0.5 and high 1, a curve value of 0 gives 0.5 + 0 x 0.5 = 0.5 and a value of 1 gives
  // 0.5 + 1 x 0.5 = 1.
  EXPECT_FLOAT_EQ(abilities.getPositionProbability(AIPositionProbability::kPurchase, 0.0f), 0.5f);
  EXPECT_FLOAT_EQ(abilities.getPositionProbability(AIPositionProbability::kPurchase, 1.0f), 1.0f);
  // Without its curve a spread is 0 whatever its range; the "_dec" pair has its own key names.
  EXPECT_EQ(abilities.getSpread(AISpread::kTargetMin, 0.5f), 0.0f);
  EXPECT_FLOAT_EQ(abilities.getSpread(AISpread::kMaxSpeedDec, 1.0f), 20.0f);
  EXPECT_FLOAT_EQ(abilities.getNeedFuelOffset(), 0.25f);
  EXPECT_EQ(abilities.getNeedFuelSpread(), 0.0f);
}

TEST(AiDynamicDifficulty, QueriesOverTheHandles) {
  AiTestValues values;
  // The numbers are x, y pairs. The factor stretches y from 0..1 to -1..1, so the y of 0.1 at x 0
  // becomes 2 x 0.1 - 1 = -0.8. Inputs below 0 or above 1 are clamped first.
  values.set("ai.dds.spread_curve", GameValueCode::kXYCurve, "0,0.1,0.5,0.5,0.9,0.8");
  values.setCurve("ai.dds.star_start_curve", "0,0,1,1");
  values.setInt("ai.dds.star_start_min", 2);
  values.setInt("ai.dds.star_start_max", 10);
  values.setFloat("ai.dds.multi_hard_cc", 1.5f);
  values.set("ai.dds.adapted_index", GameValueCode::kIntList, "4,5,6");
  // The two lists are matched by name and not by position: "Elimination" is mode 1 in the race
  // table but instance 0 under "ai.dds", so getModeDifficulty(1) has to find the 0.75 of
  // GameMode_0.
  values.setInstances("racemodes", "RaceMode", {"Race", "Elimination"});
  values.setInstances("ai.dds", "GameMode", {"Elimination"});
  values.setFloat("ai.dds.GameMode_0.difficulty", 0.75f);
  const GameValueDatabase* database = values.publish();
  RaceModeTable::load(database);
  AIDynamicDifficulty dds;
  dds.load(database);

  EXPECT_FLOAT_EQ(dds.getSpreadFactor(-1.0f), dds.getSpreadFactor(0.0f));
  EXPECT_FLOAT_EQ(dds.getSpreadFactor(2.0f), dds.getSpreadFactor(1.0f));
  EXPECT_FLOAT_EQ(dds.getSpreadFactor(0.0f), 2.0f * 0.1f - 1.0f);
  // The level is clamped to 100 before the curve is sampled, so 200 gives the maximum of 10 and
  // does not run past it.
  EXPECT_EQ(dds.getStarStart(200.0f), 10);
  EXPECT_EQ(dds.getStarStart(0.0f), 2);
  EXPECT_FLOAT_EQ(dds.getModeDifficulty(1), 0.75f);
  EXPECT_EQ(dds.getModeDifficulty(0), 0.0f);  // "Race" has no "GameMode" instance
  EXPECT_EQ(dds.getModeDifficulty(13), 0.0f);
  EXPECT_FLOAT_EQ(dds.getMultiplier(2), 1.5f);
  EXPECT_EQ(dds.getMultiplier(0), 0.0f);
  // Index 3 lies past the last multiplier and gives 0, the same answer as index 0, whose key is
  // missing. The caller cannot tell the two apart.
  EXPECT_EQ(dds.getMultiplier(3), 0.0f);
  EXPECT_EQ(dds.getAdaptedIndex(2), 6);
  EXPECT_EQ(dds.getAdaptedIndex(3), 0);  // past the list
  EXPECT_EQ(dds.getLevelDifference(false), nullptr);
  // The mode table is shared by the whole process, so it is emptied for the tests that follow.
  RaceModeTable::reset();
}

class FixedKart : public AIDriverKart {
public:
  float getAccelerateInput() const override { return accelerate; }
  float getBrakeInput() const override { return brake; }
  // The two brake thresholds are negative because they are compared with target minus speed. Below
  // -10 the brakes go on fully, between -10 and -2 they grow, and above -2 the kart coasts.
  float getClassValue(AITuning key) const override {
    return key == AITuning::kRaceSpeedTarget ? 30.0f : (key == AITuning::kThresholdFullBrakes ? -10.0f : -2.0f);
  }
  // What the kart is doing now. The speed controller reads these and ramps from them, so each case
  // has to set them before its update.
  float accelerate = 0.0f, brake = 0.0f;
};

TEST(AiInputControllers, SteerControllerClampsAndHasADeadZone) {
  AIDriverInputs inputs;
  AISteerController steer;
  // An error of 0.0005 falls in the dead zone. Without the zone it would steer by 0.0005 x 40 =
  // 0.02 and keep the wheel twitching around the centre.
  EXPECT_EQ(steer.update(inputs, 0.0005f), 0.0f);
  EXPECT_EQ(steer.getValue(), 0.0f);
  EXPECT_EQ(steer.getInput(), 0.0f);
  EXPECT_EQ(steer.update(inputs, 0.1f), -1.0f);  // 0.1 x 40 is clamped to 1
  EXPECT_EQ(inputs.steer, -1.0f);
  // The output has the opposite sign to the error: -0.01 x 40 = -0.4 becomes a steer of 0.4.
  EXPECT_FLOAT_EQ(steer.update(inputs, -0.01f), 0.4f);
}

TEST(AiInputControllers, PidTakesShortStepsAsASixtiethAndSurvivesNoIntegralTime) {
  AIDriverInputs a, b;
  AISteerPid fast, sixtieth;
  fast.setParameters(0.5f, 0.01f, 0.3f);
  sixtieth.setParameters(0.5f, 0.01f, 0.3f);
  // Exact equality is meant here: a step of 0.001 s is replaced by a sixtieth before it is used,
  // so both controllers do the same arithmetic. Three errors in a row also compare what they carry
  // from one step to the next.
  for (float error : {0.2f, 0.1f, -0.3f}) EXPECT_EQ(fast.update(0.001f, error, a), sixtieth.update(1.0f / 60.0f, error, b));
  EXPECT_EQ(a.steer, b.steer);

  AISteerPid noIntegral;
  // The third parameter is the proportional gain, 0.5 x 0.2 = 0.1. With the other two at zero, a
  // plain division by the integral time would give an infinity or a NaN and pass it on to the
  // steering.
  noIntegral.setParameters(0.0f, 0.0f, 0.5f);
  const float steer = noIntegral.update(1.0f / 60.0f, 0.2f, a);
  EXPECT_TRUE(std::isfinite(steer));
  EXPECT_FLOAT_EQ(steer, 0.1f);  // the proportional part alone
}

TEST(AiInputControllers, SpeedControllerFromRestToTheTarget) {
  FixedKart kart;
  AIDriverInputs inputs;
  AISpeedController speed;
  speed.setDriver(&kart);
  speed.update(inputs, 2.0f, 0.0f, 0.01f);
  // Copied because the next update overwrites the same inputs.
  const float slow = inputs.accelerate;
  speed.update(inputs, 10.0f, 8.0f, 0.01f);
  EXPECT_FLOAT_EQ(inputs.accelerate, 5.0f * slow);  // the same shortfall of 2: targets up to 3.5 at a fifth

  struct Case {
    float target, speed, accelerate, brake, wantThrottle, wantBrake;
  };
  // Traced with the kart's thresholds: 5 - 20 = -15 is below -10, so full brakes; 5 - 10 = -5 lies
  // between them, so the brake rises from 0.2 to 0.45; 5 - 6 = -1 is above -2, so the throttle
  // drops from 1 to 0.75 and the brake is let go.
  const Case cases[] = {
      {30.0f, 10.0f, 0.0f, 0.0f, 1.0f, 0.0f},  // the race speed: full throttle
      {-1.0f, 10.0f, 1.0f, 0.0f, 0.0f, 0.5f},  // reverse
      {0.0f, 5.0f, 1.0f, 0.0f, 0.0f, 1.0f},    // stop
      {5.0f, 20.0f, 1.0f, 0.0f, 0.0f, 1.0f},   // 15 too fast: full brakes
      {5.0f, 10.0f, 1.0f, 0.2f, 0.0f, 0.2f + 0.01f * 5.0f * 5.0f},  // 5 too fast: braking grows
      {5.0f, 6.0f, 1.0f, 0.3f, 0.8f - 0.05f, 0.0f},                 // 1 too fast: coasting down
  };
  for (const Case& c : cases) {
    kart.accelerate = c.accelerate;
    kart.brake = c.brake;
    speed.update(inputs, c.target, c.speed, 0.01f);
    EXPECT_FLOAT_EQ(inputs.accelerate, c.wantThrottle) << "target " << c.target << " speed " << c.speed;
    EXPECT_FLOAT_EQ(inputs.brake, c.wantBrake) << "target " << c.target << " speed " << c.speed;
  }
}

TEST(AiInputControllers, WeightedChoiceByWeight) {
  AIWeightedChoice choice;
  // With a single weighted option, every random draw has to land on it, so fifty picks can be
  // checked without fixing the random sequence. The weights are set before update(), which works
  // out the total.
  choice.setWeight(2, 1.0f);
  choice.update(0.0f);
  for (int i = 0; i < 50; ++i) {
    choice.pick();
    EXPECT_EQ(choice.getChosen(), 2);
  }
  choice.setOption(0, 0.5f, 0.25f);
  choice.update(0.5f);
  // Option 0 has grown to a weight of 1 beside the 1 of option 2. A draw walks the options in
  // order, so 0.5 falls in the first stretch, 0 to 1, and 1.5 in the second, 1 to 2.
  EXPECT_FLOAT_EQ(choice.getTotal(), 2.0f);
  choice.pickWith(0.5f);
  EXPECT_EQ(choice.getChosen(), 0);
  choice.pickWith(1.5f);
  EXPECT_EQ(choice.getChosen(), 2);
  choice.pickWith(0.0f);  // nothing drawn: the choice stays
  EXPECT_EQ(choice.getChosen(), 2);
  // A draw of the whole total may outlast the weights by a rounding sliver: never a weightless option.
  AIWeightedChoice thin;
  thin.setWeight(0, 0.1f);
  thin.setWeight(1, 0.7f);
  thin.update(0.0f);
  // The draw lies just past the total, so no stretch contains it. It has to settle on the last
  // option with a weight, 1, and not run on to the empty ones behind it.
  thin.pickWith(thin.getTotal() + 1e-6f);
  EXPECT_EQ(thin.getChosen(), 1);

  AIDriverInputs inputs;
  inputs.steer = 1.0f, inputs.use = 1, inputs.aimForward = 0, inputs.drop = 1;
  inputs.reset();
  EXPECT_EQ(inputs.steer, 0.0f);
  EXPECT_EQ(inputs.use, 0);
  // Aiming forward is the neutral state, so the reset sets this to 1 where the other inputs it
  // clears go to 0.
  EXPECT_EQ(inputs.aimForward, 1);
  EXPECT_EQ(inputs.drop, 1);  // cleared by the executor, not the reset
}
} // namespace
