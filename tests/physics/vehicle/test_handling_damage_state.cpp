// The handling damage state on a small car record: impacts and landings against the
// component boxes, running wear, gear changes, outputs, events, and the per-car generator.
#include "physics/vehicle/kt_handling_damage_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {
// Sets up a car of mass 100 with round thresholds: collisions count above an impulse of 1000 and
// are full at 5000, landings above 2000 and full at 8000. The constructor only gathers the boxes
// as text, so tests go through makeFixture, which loads them.
struct DamageFixture {
  DamageFixture() {
    car.mass = 100.0f;
    car.turboFitted = 1;
    KtHandlingDamageModel& m = state->model();
    m.general.minCollisionAccToCauseDamage = 10.0f;
    m.general.maxCollisionAccToCauseDamage = 50.0f;
    m.general.minLandAccToCauseDamage = 20.0f;
    m.general.maxLandAccToCauseDamage = 80.0f;
    m.general.impactSphereRadius = 0.5f;
    m.general.majorDamageScale = 2.0f;
    m.general.minorDamageScale = 0.5f;
    // A scale of 0.5 and no chance of a minor or major hit keep the random draws out of the
    // amounts, so tests can expect exact values.
    for (KtDamageStrength* s : {&m.radiator.strength, &m.turbo.strength, &m.gearbox.strength, &m.exhaust.strength,
                                &m.driveShaft.strength, &m.suspension.strength})
      *s = KtDamageStrength{0.5f, 0.0f, 0.0f};
    m.gearbox.timeVulnerableAfterGearChange = 0.3f;
    m.gearbox.damagePerGearChange = 0.01f;
    m.wheel.damageToHaveFullEffect = 0.95f;
    m.wheel.damageMinEffect = 0.1f;
    // The state keeps the car's address and sees later changes to it, so the fixture must stay
    // where it is; makeFixture holds it on the heap.
    state->attach(&car);
    place(KtHandlingDamageState::kRadiatorBox, 0.0f, 0.0f, 2.0f);
    place(KtHandlingDamageState::kTurboBox, 2.0f, 0.0f, 0.0f);
    place(KtHandlingDamageState::kGearboxBox, 0.0f, 0.0f, -2.0f);
    state->reset();
  }
  // Adds one element to the text and places nothing yet. The box number must be 4 to 8, because
  // box - 4 indexes the five names.
  void place(uint32_t box, float x, float y, float z) {
    // placed through the damage document as the car does
    (void)box;
    static const char* kNames[] = {"GEARBOX", "DRIVESHAFT", "TURBO", "RADIATOR", "EXHAUST"};
    boxes += std::string("<") + kNames[box - 4] + " m_centre_x=\"" + std::to_string(x) + "\" m_centre_y=\"" +
             std::to_string(y) + "\" m_centre_z=\"" + std::to_string(z) +
             "\" m_size_x=\"0.2\" m_size_y=\"0.2\" m_size_z=\"0.2\"/>";
  }
  // Declared before the state and so destroyed after it, since the state points at this car.
  KtHandlingDamageCar car;
  std::unique_ptr<KtHandlingDamageState> state = std::make_unique<KtHandlingDamageState>();
  std::string boxes;
};
} // namespace

#include "support/kt_load_xml.h"

namespace {
// Builds the fixture in the order the state needs: load the boxes, put the model back, then reset
// so that the outputs start from the restored model.
std::unique_ptr<DamageFixture> makeFixture() {
  auto f = std::make_unique<DamageFixture>();
  // A copy and not a reference: loading without a file loader clears the state's model, and the
  // fixture's numbers would be lost with it.
  const KtHandlingDamageModel model = f->state->getModel();
  auto doc = ktLoadXml("<DAMAGE><HANDLINGDAMAGE>" + f->boxes + "</HANDLINGDAMAGE></DAMAGE>");
  f->state->loadModel(KtHandlingDamageFileLoader{}, nullptr, doc->getRootElement(), KtVector4{});
  f->state->model() = model;
  f->state->reset();
  return f;
}

// The centre of the radiator's box, where closeness is 1 and the damage depends on severity alone.
const KtVector4 kAtRadiator = {0.0f, 0.0f, 2.0f, 1.0f};
const KtVector4 kUp = {0.0f, 1.0f, 0.0f, 0.0f};

// Severity is the impulse over mass x maximum, held to 1, and the minimum is only a gate. An
// impulse of 2500 gives 2500 / 5000 = 0.5, and times the strength scale of 0.5 that is 0.25.
TEST(HandlingDamageState, ImpactsAreGradedAgainstMassAndAcceleration) {
  struct Case {
    const char* what;
    float impulse;
    int32_t kind;
    int32_t answer;
    float radiator;
  };
  // The last row's 1500 would pass as a collision, whose minimum is 1000, but lies below the 2000
  // for landings, so the kind must choose the thresholds.
  const Case cases[] = {
      {"exactly mass x minimum does nothing", 100.0f * 10.0f, KtHandlingDamageState::kCollision, 0, 0.0f},
      {"twice mass x maximum has severity 1", 2.0f * 100.0f * 50.0f, KtHandlingDamageState::kCollision, 1, 0.5f},
      {"half the maximum has severity 0.5", 0.5f * 100.0f * 50.0f, KtHandlingDamageState::kCollision, 1, 0.25f},
      {"a landing leaves the radiator alone", 2.0f * 100.0f * 80.0f, KtHandlingDamageState::kLanding, 1, 0.0f},
      {"a landing below its own minimum", 100.0f * 15.0f, KtHandlingDamageState::kLanding, 0, 0.0f},
  };
  for (const Case& c : cases) {
    // Damage adds up over impacts, so each row needs an undamaged car.
    auto f = makeFixture();
    EXPECT_EQ(f->state->applyImpact(kAtRadiator, kUp, c.impulse, c.kind), c.answer) << c.what;
    EXPECT_FLOAT_EQ(f->state->getComponentDamage(KtHandlingDamageState::kRadiator), c.radiator) << c.what;
  }
}

TEST(HandlingDamageState, ClosenessFallsOffOverTheImpactSphereAndChancesScale) {
  auto f = makeFixture();
  // 0.25 beyond the box face: closeness 1 - 0.25 / 0.5
  EXPECT_EQ(f->state->applyImpact({0.0f, 0.0f, 2.45f, 1.0f}, kUp, 10000.0f, 0), 1);
  // The size is a half extent, so the box ends at 2.0 + 0.2 = 2.2 and the point is 0.25 outside.
  // Severity 1 x scale 0.5 x closeness 0.5 gives 0.25.
  EXPECT_FLOAT_EQ(f->state->getComponentDamage(KtHandlingDamageState::kRadiator), 0.25f);
  // a certain major hit doubles the amount
  f->state->model().radiator.strength.chanceOfMajorDamage = 2.0f;  // every draw lies below it
  (void)f->state->applyImpact(kAtRadiator, kUp, 10000.0f, 0);
  // The hit adds 0.5 x 2 = 1 to the 0.25 already there; the sum of 1.25 is held to 1.
  EXPECT_FLOAT_EQ(f->state->getComponentDamage(KtHandlingDamageState::kRadiator), 1.0f);  // capped
  // far away nothing is hit, though the impulse counted
  auto far = makeFixture();
  // The answer tells whether the impulse passed the minimum, not whether it reached a component.
  EXPECT_EQ(far->state->applyImpact({9.0f, 9.0f, 9.0f, 1.0f}, kUp, 10000.0f, 0), 1);
  EXPECT_EQ(far->state->getComponentDamage(KtHandlingDamageState::kRadiator), 0.0f);
  // the point is taken into the car's frame
  auto moved = makeFixture();
  moved->car.bodyTransform.col[3] = {10.0f, 0.0f, 0.0f, 1.0f};
  (void)moved->state->applyImpact({10.0f, 0.0f, 2.0f, 1.0f}, kUp, 10000.0f, 0);
  // The car stands at x 10, so the world point (10, 0, 2) becomes (0, 0, 2), the middle of the
  // radiator.
  EXPECT_FLOAT_EQ(moved->state->getComponentDamage(KtHandlingDamageState::kRadiator), 0.5f);
}

TEST(HandlingDamageState, ACarWithoutTurboNeverDamagesIt) {
  auto f = makeFixture();
  f->car.turboFitted = 0;
  (void)f->state->applyImpact({2.0f, 0.0f, 0.0f, 1.0f}, kUp, 10000.0f, 0);
  f->state->setComponentDamage(KtHandlingDamageState::kTurbo, 0.7f);
  // Neither the impact on the turbo's box nor the direct setter may leave damage on a car without
  // one. The same setter call works once the turbo is fitted.
  EXPECT_EQ(f->state->getComponentDamage(KtHandlingDamageState::kTurbo), 0.0f);
  f->car.turboFitted = 1;
  f->state->setComponentDamage(KtHandlingDamageState::kTurbo, 0.7f);
  EXPECT_FLOAT_EQ(f->state->getComponentDamage(KtHandlingDamageState::kTurbo), 0.7f);
}

TEST(HandlingDamageState, TheGearboxIsOpenOnlyAfterAGearChange) {
  auto f = makeFixture();
  f->car.gear = -1;  // as after set-up: no change seen
  f->state->step(0.1f);
  (void)f->state->applyImpact({0.0f, 0.0f, -2.0f, 1.0f}, kUp, 10000.0f, 0);
  // The impact is at the centre of the gearbox's box and at full severity, so only the closed
  // window can explain the 0.
  EXPECT_EQ(f->state->getComponentDamage(KtHandlingDamageState::kGearbox), 0.0f);
  f->car.gear = 2;
  f->state->step(0.1f);
  EXPECT_FLOAT_EQ(f->state->getComponentDamage(KtHandlingDamageState::kGearbox), 0.01f);
  // The step that sees the change adds the wear and opens the window at its full length; none of
  // its own 0.1 s is taken off.
  EXPECT_FLOAT_EQ(f->state->getGearChangeWindow(), 0.3f);
  (void)f->state->applyImpact({0.0f, 0.0f, -2.0f, 1.0f}, kUp, 10000.0f, 0);
  // 0.01 from the gear change plus 0.5 from the full impact.
  EXPECT_FLOAT_EQ(f->state->getComponentDamage(KtHandlingDamageState::kGearbox), 0.51f);
  // Four steps take 0.4 s, more than the window of 0.3, so rounding cannot leave a sliver open;
  // the time left stops at exactly 0.
  for (int i = 0; i < 4; ++i) f->state->step(0.1f);
  EXPECT_EQ(f->state->getGearChangeWindow(), 0.0f);
  (void)f->state->applyImpact({0.0f, 0.0f, -2.0f, 1.0f}, kUp, 10000.0f, 0);
  EXPECT_FLOAT_EQ(f->state->getComponentDamage(KtHandlingDamageState::kGearbox), 0.51f);
}

TEST(HandlingDamageState, WheelDamageNeverFallsInAStepAndResetRestoresThePersistentLevels) {
  auto f = makeFixture();
  float persistent[KtHandlingDamageState::kPersistentCount] = {};
  // The levels for the wheels start at index 6, after six other entries.
  persistent[6 + 1] = 0.2f;  // wheel 1
  f->state->setPersistentDamage(persistent);
  // The stored levels reach the wheels through a reset, so setting them must come first.
  f->state->reset();
  f->state->model().wheel.damageScaleFromVisual = 27.0f;
  f->state->model().wheel.damageScaleFromVisualDisplacement = 0.45f;
  // The scale is in degrees and the wheel's angle in radians. This is 13.5 degrees, half of the 27
  // that mean full damage.
  f->car.wheels[0].deformationAngle = 27.0f * 0.0174533f * 0.5f;
  f->state->step(0.02f);
  EXPECT_NEAR(f->state->getWheelDamage(0), 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(f->state->getWheelDamage(1), 0.2f);
  f->car.wheels[0].deformationAngle = 0.0f;
  // A displacement of 0.045 against the scale of 0.45 gives 0.1, less than the 0.2 already there,
  // so the wheel keeps 0.2.
  f->car.wheels[1].displacement = {0.45f * 0.1f, 0.0f, 0.0f, 0.0f};
  f->state->step(0.02f);
  EXPECT_NEAR(f->state->getWheelDamage(0), 0.5f, 1e-5f);  // never falls
  EXPECT_FLOAT_EQ(f->state->getWheelDamage(1), 0.2f);
  f->state->reset();
  // Wheel 0 had no stored level and goes back to 0, so a reset is the one way here for wheel
  // damage to fall.
  EXPECT_EQ(f->state->getWheelDamage(0), 0.0f);
  EXPECT_FLOAT_EQ(f->state->getWheelDamage(1), 0.2f);
}

TEST(HandlingDamageState, BrakesHeatAndOverRevsWearPerStep) {
  auto f = makeFixture();
  f->state->model().brake.minForceToCauseDamage = 100.0f;
  f->state->model().brake.maxForceToCauseDamage = 400.0f;
  f->state->model().gearbox.overrevvingDamageRate = 2.0f;
  f->car.wheels[2].brakeForce = 200.0f;
  f->car.wheels[3].brakeForce = 100.0f;  // not above the minimum
  f->car.overRev = 0.5f;
  // A gear of -1 counts as no change; otherwise the wear of 0.01 for a gear change would be added
  // to the over-rev wear checked below.
  f->car.gear = -1;
  f->state->step(0.1f);
  // The rate is the force over the maximum, 200 / 400 = 0.5, times the step. As with impacts, the
  // minimum is only a gate: measured from it, the rate would be a third.
  EXPECT_FLOAT_EQ(f->state->getBrakeDamage(2), 0.5f * 0.1f);
  EXPECT_EQ(f->state->getBrakeDamage(3), 0.0f);
  EXPECT_FLOAT_EQ(f->state->getComponentDamage(KtHandlingDamageState::kGearbox), 0.5f * 2.0f * 0.1f);
  // not ready: nothing moves
  f->car.readyFlags[1] = 0;
  f->state->step(0.1f);
  // Another step that ran would have brought this to 0.1.
  EXPECT_FLOAT_EQ(f->state->getBrakeDamage(2), 0.05f);
}

TEST(HandlingDamageState, TheEngineHeatsUpButKeepsDamageItAlreadyHas) {
  auto f = makeFixture();
  KtHandlingDamageModel& m = f->state->model();
  m.radiator.maxEngineTemperatureIncrease = 0.5f;
  m.engine.engineTemperatureIncreaseRate = 1.0f;
  f->state->setComponentDamage(KtHandlingDamageState::kRadiator, 1.0f);  // temperature factor 0.5
  f->car.gear = -1;
  f->state->step(0.1f);
  // The rise is rate x step = 1 x 0.1; the temperature factor of 0.5 sets the ceiling and does not
  // slow the rise.
  EXPECT_FLOAT_EQ(f->state->getComponentDamage(KtHandlingDamageState::kEngine), 0.1f);
  for (int i = 0; i < 10; ++i) f->state->step(0.1f);
  // Ten more steps would reach 1.1 without the ceiling.
  EXPECT_FLOAT_EQ(f->state->getComponentDamage(KtHandlingDamageState::kEngine), 0.5f);  // capped at the factor
  f->state->setComponentDamage(KtHandlingDamageState::kEngine, 1.0f);  // as a wrecked body sets it
  f->state->step(0.1f);
  // Engine damage above the ceiling is left alone. Holding it to 0.5 in each step would repair a
  // wrecked engine.
  EXPECT_EQ(f->state->getComponentDamage(KtHandlingDamageState::kEngine), 1.0f);
}

// Each effect ramps from its start up to damage 1 as (damage - start) / (1 - start), times its
// maximum. The odd starts of 1 and above are here because the divisor becomes zero or negative.
TEST(HandlingDamageState, OutputsFollowTheRamps) {
  auto f = makeFixture();
  KtHandlingDamageModel& m = f->state->model();
  m.engine.maxEngineCutoutScale = 0.8f;
  m.engine.damageToStartCuttingOut = 1.0f;  // a start of exactly 1 gives 0
  m.gearbox.maxGearboxEffect = 0.5f;
  m.gearbox.damageToStartEffect = 1.5f;  // above 1: full once reached
  m.wheel.maxSteerWobbleScale = 10.0f;
  m.radiator.maxEngineTemperatureIncrease = 3.0f;
  m.radiator.damageToStartEffect = 0.5f;
  f->state->setComponentDamage(KtHandlingDamageState::kEngine, 1.0f);
  EXPECT_EQ(f->state->getOutputs().engineCutoutScale, 0.0f);
  f->state->setComponentDamage(KtHandlingDamageState::kGearbox, 1.0f);
  EXPECT_EQ(f->state->getOutputs().gearboxEffect, 0.0f);  // 1 is below the start of 1.5
  f->state->setComponentDamage(KtHandlingDamageState::kRadiator, 0.75f);
  // (0.75 - 0.5) / (1 - 0.5) = 0.5, and times 3 that is 1.5, which is held to 1.
  EXPECT_FLOAT_EQ(f->state->getOutputs().temperatureFactor, 1.0f);  // 3 x 0.5, clamped
  m.gearbox.damageToStartEffect = 0.9f;
  // The outputs are worked out when damage is set, without a step, so the damage is set again
  // after the model has changed.
  f->state->setComponentDamage(KtHandlingDamageState::kGearbox, 1.0f);
  EXPECT_FLOAT_EQ(f->state->getOutputs().gearboxEffect, 0.5f);
  f->car.wheels[2].deformationAngle = 1.0f;
  m.wheel.damageScaleFromVisual = 1.0f;
  m.wheel.damageScaleFromVisualDisplacement = 1.0f;
  f->car.gear = -1;
  f->state->step(0.01f);
  // The maximum of 10 in the model would allow more; the output is held to 2.
  EXPECT_EQ(f->state->getOutputs().steeringWobbleScale, 2.0f);  // never above 2
  EXPECT_EQ(f->state->getOutputs().wheels[2].fullyDamaged, 1);
  EXPECT_FLOAT_EQ(f->state->getWheelEffect(2), 1.0f);
  // A wheel number past the last wheel gives 0 and no read outside the array.
  EXPECT_EQ(f->state->getWheelEffect(7), 0.0f);
}

// The order of draws is part of the behaviour: four misalignment angles, then two lock scales, six
// draws per reset. A draw added or moved would change every value after it. No car is attached,
// and the reset still works.
TEST(HandlingDamageState, ResetDrawsInTheGivenOrderFromSeed200679) {
  KtHandlingDamageState state;  // its construction took the first six draws
  state.model().wheel.maxMisalignAngle = 0.1f;
  state.model().suspension.maxWheelLockScale = 1.5f;
  // The limits are set first, because the draws are scaled during the reset.
  state.reset();
  // draws 7 to 12 of the generator from 200679, each (r & 255) / 255
  const float golden[6] = {34, 207, 73, 154, 148, 63};
  // A draw is spread over -1 to 1 before scaling: 34 / 255 is 0.133, giving -0.733 and an angle of
  // -0.0733.
  for (uint32_t i = 0; i < 4; ++i)
    EXPECT_FLOAT_EQ(state.getMisalignAngle(i), 0.1f * (2.0f * golden[i] / 255.0f - 1.0f)) << i;
  // The lock scale runs from 1 up to the maximum of 1.5: 148 / 255 x 0.5 + 1 is about 1.29.
  EXPECT_FLOAT_EQ(state.getLockScale(0), 1.0f + golden[4] / 255.0f * 0.5f);
  EXPECT_FLOAT_EQ(state.getLockScale(1), 1.0f + golden[5] / 255.0f * 0.5f);
}

// Each state has its own generator. If cars shared one, the draws taken by one thread would shift
// the other's results, and they would depend on timing.
TEST(HandlingDamageState, TwoCarsSteppedInParallelDrawWhatEachDrawsAlone) {
  auto run = [](KtHandlingDamageState& state, KtHandlingDamageCar& car, std::vector<float>& out) {
    // With chances of 0.3 each, the draws decide how much damage an impact does, so the recorded
    // values reveal the sequence.
    state.model().radiator.strength = KtDamageStrength{0.1f, 0.3f, 0.3f};
    for (int i = 0; i < 2000; ++i) {
      (void)state.applyImpact(kAtRadiator, kUp, 6000.0f, 0);
      out.push_back(state.getComponentDamage(KtHandlingDamageState::kRadiator));
      // Cleared after each impact, or the damage would soon sit at its cap of 1 and hide the later
      // draws.
      state.setComponentDamage(KtHandlingDamageState::kRadiator, 0.0f);
      // The resets mix their own six draws in with those of the impacts, so both uses of the
      // generator are covered.
      if (i % 100 == 0) state.reset();
      out.push_back(state.getMisalignAngle(0));
    }
    (void)car;
  };
  auto alone = makeFixture();
  std::vector<float> expected;
  run(*alone->state, alone->car, expected);
  auto a = makeFixture();
  auto b = makeFixture();
  std::vector<float> outA, outB;
  std::thread ta([&] { run(*a->state, a->car, outA); });
  std::thread tb([&] { run(*b->state, b->car, outB); });
  // Both threads write to vectors of this function, so they must be joined before the comparison
  // reads them.
  ta.join();
  tb.join();
  EXPECT_EQ(outA, expected);
  EXPECT_EQ(outB, expected);
}

// The context is the test's vector. Each event adds three numbers, type, argument and count, so
// the expected lists read in threes.
void recordEvent(void* context, int32_t type, int32_t argument, int32_t count) {
  static_cast<std::vector<int32_t>*>(context)->insert(static_cast<std::vector<int32_t>*>(context)->end(), {type, argument, count});
}

TEST(HandlingDamageState, EventsReachTheOwnerOnceUntilCleared) {
  auto f = makeFixture();
  std::vector<int32_t> events;
  f->state->setEventCallback(recordEvent, &events);
  f->state->raiseEvent(2, 0);  // not a type that may be raised
  f->state->raiseEvent(5, 9);
  f->state->raiseEvent(5, 9);  // already pending
  // One triple from three calls: type 2 is refused and the repeat of 5 is held back while the
  // first is pending.
  EXPECT_EQ(events, (std::vector<int32_t>{5, 9, 3}));
  // The pending event has to be cleared before the step, which is to report the lost wheel as a
  // new one.
  f->state->clearPendingEvent();
  f->car.wheels[3].detached = 1;
  f->car.gear = -1;
  f->state->step(0.01f);
  // The detached wheel raises type 4 with the wheel's number 3 as its argument and a count of 1.
  EXPECT_EQ(events, (std::vector<int32_t>{5, 9, 3, 4, 3, 1}));
  EXPECT_EQ(f->state->getPendingEvent(), 4);
}
} // namespace
