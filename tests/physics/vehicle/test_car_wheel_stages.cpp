// The wheel stages: the contact patch, grip factors and starting wheelspin, tyre temperatures
// and landings, surface drag, the drawn body's tilt and lift, and the wheel profiles that
// follow a dented body.
#include "physics/vehicle/kt_car_wheel_stages.h"
#include "physics/vehicle/kt_car_body_damage.h"
#include "physics/vehicle/kt_car_ground_contact.h"
#include "physics/vehicle/kt_handling_parameter_set.h"
#include "physics/vehicle/kt_surface_mechanics.h"
#include "support/kt_test_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {
using kt_test::kDt;

// Each call returns a fresh set owned by the caller, so a test can change fields, as the
// acceleration test does, without touching the others.
std::unique_ptr<KtHandlingParameterSet> parameters() {
  auto p = std::make_unique<KtHandlingParameterSet>();
  p->ambient_temperature = 293.0f;
  p->tyre_patch_temp_roll_rate = 0.01f;
  p->tyre_patch_temp_work_rate = 0.02f;
  p->tyre_patch_temp_road_rate = 0.5f;
  p->tyre_patch_temp_spread_rate = 0.3f;
  p->tyre_patch_shape_front = 0.2f;
  p->tyre_patch_shape_rear = 0.1f;
  p->speed_for_full_starting_wheelspin = 2.0f;
  p->speed_for_no_starting_wheelspin = 6.0f;
  p->stating_wheelspin_grip_loss = -0.4f;  // taken as a magnitude
  p->front_burst_tyre_grip_multiple = 0.7f;
  p->rear_burst_tyre_grip_multiple = 0.6f;
  p->visual_amplification_roll = 1.0f;  // kept plus 1: no lean
  p->visual_amplification_pitch = 1.0f;
  p->visual_front_max_height = 0.1f;
  p->visual_rear_max_height = 0.1f;
  return p;
}

// The patch is a point that lags behind the wheel. Each call carries it forward by the rolling
// distance and then keeps it within reach of the wheel, so the state must be kept from one step to
// the next.
TEST(CarWheelStages, TheContactPatchTrailsTheWheelByAtMost2Centimetres) {
  KtCarTyreState tyre;
  tyre.contactPoint = {0.0f, 0.0f, -1.0f, 1.0f};  // a metre behind
  const KtVector4 side = {1.0f, 0.0f, 0.0f, 0.0f}, forward = {0.0f, 0.0f, 1.0f, 0.0f};
  KtCarWheelStages::stickContactPatch(tyre, {0.0f, 0.0f, 0.0f, 1.0f}, side, forward, 0.0f, 0.3f, kDt);
  // The wheel stands at the origin and does not roll here, so the change from -1 to -0.02 comes
  // from the limit alone.
  EXPECT_FLOAT_EQ(tyre.contactPoint.z, -0.02f);
  EXPECT_FLOAT_EQ(tyre.patchOffset[1], -0.02f);
  // rolling 0.006 m forward brings it nearer
  KtCarWheelStages::stickContactPatch(tyre, {0.0f, 0.0f, 0.0f, 1.0f}, side, forward, 1.2f, 0.3f, kDt);
  // A spin of 1.2 on a radius of 0.3 is 0.36 m/s, which over a sixtieth of a second gives the
  // 0.006 m. The patch is then inside the limit, so -0.02 + 0.006 stands.
  EXPECT_NEAR(tyre.contactPoint.z, -0.014f, 1e-6f);
}

TEST(CarWheelStages, GripFactorsAndStartingWheelspin) {
  auto p = parameters();
  KtCarTyreState tyre;
  EXPECT_FLOAT_EQ(KtCarWheelStages::gripFactor(tyre, 0, *p), 1.0f);
  tyre.wear = 1.0f;
  EXPECT_FLOAT_EQ(KtCarWheelStages::gripFactor(tyre, 0, *p), 0.375f);
  tyre.wear = 0.0f;
  tyre.burst = 1;
  // Wheels 2 and 3 are the front pair, as in the body tests below. The multiple is taken off 1:
  // the front gives 1 - 0.7 = 0.3, and wheel 1 at the rear gives 1 - 0.6 = 0.4.
  EXPECT_FLOAT_EQ(KtCarWheelStages::gripFactor(tyre, 2, *p), 0.3f);
  EXPECT_FLOAT_EQ(KtCarWheelStages::gripFactor(tyre, 1, *p), 0.4f);

  // The speed and the signed forward speed are separate inputs, so a row can describe a car that
  // moves against its gear.
  struct Case {
    const char* what;
    int32_t gear;
    float throttle, speed, forward;
    float factor;
    uint8_t spins;
  };
  // The loss is full up to speed 2 and gone at 6. At 4 half of it is left: 1 - 0.4 x 0.5 = 0.8.
  // Rolling back at 8 is past the fade, so grip stays whole, yet the wheel is still marked as
  // spinning.
  const Case cases[] = {
      {"standing in first at full throttle", 1, 1.0f, 0.0f, 0.0f, 0.6f, 1},
      {"halfway to the no-wheelspin speed", 1, 1.0f, 4.0f, 4.0f, 0.8f, 1},
      {"at the no-wheelspin speed", 1, 1.0f, 6.0f, 6.0f, 1.0f, 0},
      {"rolling back in first", 1, 1.0f, 8.0f, -8.0f, 1.0f, 1},
      {"second gear", 2, 1.0f, 0.0f, 0.0f, 1.0f, 0},
      {"throttle 0.9", 1, 0.9f, 0.0f, 0.0f, 1.0f, 0},
      {"reverse without the sign flag", 10, 1.0f, 0.0f, 0.0f, 1.0f, 0},
  };
  for (const Case& c : cases) {
    KtCarTyreState t;
    // The flag starts at 1, so a row that expects 0 proves that the call clears it and does not
    // merely leave it alone.
    t.wheelspin = 1;
    KtCarLaunchState car{c.gear, c.throttle, c.speed, c.forward};
    EXPECT_FLOAT_EQ(KtCarWheelStages::startingWheelspin(t, car, *p), c.factor) << c.what;
    EXPECT_EQ(t.wheelspin, c.spins) << c.what;
  }
}

// Carries one tyre and its three temperature zones from step to step. The parameters are held by
// reference, so the set must outlive the run.
struct TemperatureRun {
  explicit TemperatureRun(const KtHandlingParameterSet& p) : p(p) {
    // Starting every zone at ambient means that a later difference can only come from the steps
    // themselves.
    for (float& z : t) z = p.ambient_temperature;
  }
  // The defaults describe an idle wheel with no spin, load or side force, so a test names just the
  // inputs it is about.
  void step(bool onGround, float spin = 0.0f, float load = 0.0f, float lateral = 0.0f) {
    KtCarWheelStages::tyreTemperature(tyre, t, onGround, spin, load, lateral, 0.0f, 0.0f, 1, true, KtMatrix4{},
                                      {0.0f, 0.0f, 0.0f, 0.0f}, p, kDt);
  }
  const KtHandlingParameterSet& p;
  KtCarTyreState tyre;
  float t[3];
};

TEST(CarWheelStages, TyresStayAmbientAtRestAndWarmWhenWorked) {
  auto p = parameters();
  TemperatureRun rest(*p);
  // The wheel carries load for 600 steps but neither spins nor slides. Load alone must not warm
  // it, and no drift may build up.
  for (int i = 0; i < 600; ++i) rest.step(true, 0.0f, 3000.0f);
  for (float z : rest.t) EXPECT_FLOAT_EQ(z, p->ambient_temperature);
  TemperatureRun worked(*p);
  for (int i = 0; i < 60; ++i) worked.step(true, 30.0f, 3000.0f, 1000.0f);
  for (float z : worked.t) EXPECT_GT(z, p->ambient_temperature);
  // Zone 1 is the middle of the tread, and both patch shapes in the parameters are above 0.
  EXPECT_LT(worked.t[1], worked.t[0]);  // a patch shape above 0 spares the middle
}

TEST(CarWheelStages, ARigidAxleLeansWithItsWheelsTravel) {
  EXPECT_EQ(KtCarWheelStages::rigidAxleCamber(0.05f, 0.05f, 0.6f, -0.6f), 0.0f);
  // The travel differs by 0.12 over a track of 0.6 - (-0.6) = 1.2, a slope of 0.1.
  EXPECT_FLOAT_EQ(KtCarWheelStages::rigidAxleCamber(0.0f, 0.12f, 0.6f, -0.6f), std::atan(0.1f));
  // With both wheels at the same x the track is 0. The slope would divide by it, so the answer is
  // a level axle.
  EXPECT_EQ(KtCarWheelStages::rigidAxleCamber(0.0f, 0.12f, 0.6f, 0.6f), 0.0f);  // no track
}

TEST(CarWheelStages, OnlyALongFlightLandsWithAnEvent) {
  auto p = parameters();
  // At sixty steps a second these flights last 0.4 s and 0.6 s, so the limit for a landing event
  // lies between them.
  for (const auto& [frames, lands] : {std::pair{24, false}, std::pair{36, true}}) {
    TemperatureRun run(*p);
    for (int i = 0; i < frames; ++i) run.step(false);
    run.step(true);
    EXPECT_EQ(run.tyre.landed, lands ? 1 : 0) << frames;
    // The air time is cleared on touching down after the short flight as well; otherwise short
    // hops would add up to a false landing.
    EXPECT_EQ(run.tyre.timeInAir, 0.0f);
  }
}

// Each wheel gets 95% of the average drag of the four wheels plus 5% of its own, so one wheel on
// soft ground slows the whole car and pulls only slightly to its side.
TEST(CarWheelStages, SurfaceDragIsSharedAndNeedsSlowdownOrDamage) {
  KtSurfaceMechanics soft{}, hard{};
  soft.slowdown = 4.0f;
  soft.minimumSpeedForSlowdown = 2.0f;
  soft.speedForMaximumSlowdown = 10.0f;
  hard.minimumSpeedForSlowdown = 2.0f;
  hard.speedForMaximumSlowdown = 10.0f;
  const float none[4] = {};
  float decel[4];
  const KtSurfaceMechanics* allHard[4] = {&hard, &hard, &hard, &hard};
  KtCarWheelStages::surfaceDrag(decel, allHard, none, 30.0f);
  // The hard surface has speeds set but a slowdown of 0, so even 30 m/s gives no drag.
  for (float d : decel) EXPECT_EQ(d, 0.0f);
  const KtSurfaceMechanics* allSoft[4] = {&soft, &soft, &soft, &soft};
  KtCarWheelStages::surfaceDrag(decel, allSoft, none, 1.5f);
  for (float d : decel) EXPECT_EQ(d, 0.0f);  // below the minimum speed
  const KtSurfaceMechanics* oneSoft[4] = {&soft, &hard, &hard, nullptr};
  KtCarWheelStages::surfaceDrag(decel, oneSoft, none, 6.0f);
  // At 6 m/s the ramp from 2 to 10 is half way, so the soft wheel's own drag is 4 x 0.5 = 2 and
  // the average is 2 / 4 = 0.5. The result is 0.475 + 0.1 = 0.575.
  EXPECT_FLOAT_EQ(decel[0], 0.95f * 0.5f + 0.05f * 2.0f);
  // A null surface counts as no drag of its own, but the wheel still takes its share of the
  // average.
  EXPECT_FLOAT_EQ(decel[3], 0.95f * 0.5f);
  const float damaged[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  KtCarWheelStages::surfaceDrag(decel, allHard, damaged, 0.0f);
  // Damage of 1 counts as a drag of 1 on that wheel even at standstill, where the surface part is
  // out: 0.2375 + 0.05 = 0.2875.
  EXPECT_FLOAT_EQ(decel[1], 0.95f * 0.25f + 0.05f);
}

// A car with a track of 1.2 and a wheelbase of 2, centred on the origin. Wheels 0 and 1 are the
// rear pair at z -1, wheels 2 and 3 the front pair at z +1.
struct VisualRun {
  VisualRun() {
    const float x = 0.6f;
    in.wheelPosition[0] = {x, 0.0f, -1.0f, 1.0f};
    in.wheelPosition[1] = {-x, 0.0f, -1.0f, 1.0f};
    in.wheelPosition[2] = {x, 0.0f, 1.0f, 1.0f};
    in.wheelPosition[3] = {-x, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < 60; ++i) noise[i] = 0.5f;
    // Both pointers lead into this object's own array, so a copied run would go on reading the
    // noise of the one it was copied from.
    in.noise[0] = in.noise[1] = noise;
  }
  void step() { KtCarWheelStages::visualBody(body, in, *p, kDt); }
  std::unique_ptr<KtHandlingParameterSet> p = parameters();
  KtCarVisualBody body;
  KtCarVisualInput in;
  float noise[60];
};

// Compares column by column, so a failure message ends with the number of the column that differs.
void expectMatrix(const KtMatrix4& m, const KtMatrix4& e, const char* what) {
  for (int c = 0; c < 4; ++c) {
    EXPECT_NEAR(m.col[c].x, e.col[c].x, 1e-6f) << what << c;
    EXPECT_NEAR(m.col[c].y, e.col[c].y, 1e-6f) << what << c;
    EXPECT_NEAR(m.col[c].z, e.col[c].z, 1e-6f) << what << c;
    EXPECT_NEAR(m.col[c].w, e.col[c].w, 1e-6f) << what << c;
  }
}

TEST(CarWheelStages, AtRestTheBodyIsDrawnAsItIs) {
  VisualRun run;
  // Travel of 0.05 stays under the visual height of 0.1 on both axles, so there is nothing to
  // lift; the default matrix is the identity.
  for (float& t : run.in.travel) t = 0.05f;
  run.step();
  expectMatrix(run.body.tilt, KtMatrix4{}, "rest");
}

TEST(CarWheelStages, BothAxlesOverTheirHeightOnlyLiftTheBody) {
  VisualRun run;
  for (float& t : run.in.travel) t = 0.25f;  // 0.15 over on both axles
  run.step();
  KtMatrix4 lifted;
  lifted.col[3] = {0.0f, 0.15f, 0.0f, 1.0f};
  expectMatrix(run.body.tilt, lifted, "both axles");
  // the front axle alone over its height tips the body back about the rear axle
  VisualRun front;
  // The front is 0.3 - 0.1 = 0.2 too high and the rear not at all, so the centre, midway between
  // the axles, rises by 0.1.
  front.in.travel[2] = front.in.travel[3] = 0.3f;
  front.step();
  const KtVector4& offset = front.body.tilt.col[3];  // half the lift at the centre, along the up row
  // The offset follows the tilted up row, so its length is checked and not its y alone.
  EXPECT_NEAR(std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z), 0.1f, 1e-6f);
  EXPECT_LT(front.body.tilt.col[1].z, 0.0f);           // the up row leans back
}

TEST(CarWheelStages, AccelerationAndLeanTiltTheBody) {
  VisualRun run;
  run.p->visual_acc_new_rate = 60.0f;  // take the new acceleration at once
  run.p->visual_acc_cap_pitch = 5.0f;
  run.p->visual_acc_scale_pitch = -0.1f;
  // The previous velocity is zero, so one step's change divided by the step gives 10, twice the
  // cap of 5.
  run.in.linearVelocity = {0.0f, 0.0f, 10.0f * kDt, 0.0f};  // 10 m/s^2 ahead
  run.step();
  EXPECT_NEAR(run.body.filtered.z, 5.0f, 1e-5f);  // capped
  EXPECT_LT(run.body.tilt.col[1].z, 0.0f);        // nose up under acceleration
  EXPECT_NEAR(run.body.tilt.col[3].y, 0.0f, 1e-7f);
  // The up row must keep length 1, or the tilt would also stretch the drawn body.
  EXPECT_NEAR(run.body.tilt.col[1].x * run.body.tilt.col[1].x + run.body.tilt.col[1].y * run.body.tilt.col[1].y +
                  run.body.tilt.col[1].z * run.body.tilt.col[1].z, 1.0f, 1e-6f);
}
} // namespace

namespace {
// A wheel of radius 0.3 at (0.4, 0.3, 0.5) in a lattice whose nodes are moved by a linear field
// (which the trilinear blend reproduces exactly): the profile reads the rim in that field.
TEST(CarWheelStages, WheelProfilesFollowTheBodyLattice) {
  // The rim spans y 0 to 0.6 and z 0.2 to 0.8, and the width x 0.3 to 0.5, all inside the lattice
  // from -1 to 1. A wheel reaching outside it would not test the plain blend.
  constexpr float kRadius = 0.3f, kWidth = 0.2f;
  const KtVector4 hub = {0.4f, 0.3f, 0.5f, 1.0f};
  const struct Case {
    const char* name;
    bool lattice;
    KtVector4 shift;   // every node moved by it
    float shearXY;     // y grows by this times x
    float squashY;     // y relative to the hub's height scaled by this
    float angle;       // of the axle
  } cases[] = {
      {"no lattice", false, {}, 0.0f, 1.0f, 0.0f},
      {"an undented lattice", true, {}, 0.0f, 1.0f, 0.0f},
      {"the whole body moved", true, {0.0f, 0.05f, -0.02f, 0.0f}, 0.0f, 1.0f, 0.0f},
      {"the body sheared", true, {}, 0.1f, 1.0f, std::atan(0.1f)},
      {"the body squashed", true, {}, 0.0f, 0.5f, 0.0f},
  };
  for (const Case& c : cases) {
    auto body = std::make_unique<KtCarBodyDamage>();
    if (c.lattice) {
      ASSERT_EQ(body->configure(nullptr, {-1.0f, -1.0f, -1.0f, 1.0f}, 0.5f, 5, 5, 5), KtErr::kOk);
      // The lattice must be filled before the loop, which reads each node's rest position to work
      // out its moved one.
      body->fillLattice();
      for (uint32_t n = 0; n < body->getNodeCount(); ++n) {
        KtCarBodyNode& node = body->node(n);
        const KtVector4& r = node.rest;
        node.current = {r.x + c.shift.x, hub.y + (r.y - hub.y) * c.squashY + c.shearXY * r.x + c.shift.y, r.z + c.shift.z, 1.0f};
      }
    }
    KtGroundSample sample;
    // Without a lattice the body is still passed in, unconfigured, and must give the same round
    // profile as an undented one.
    const KtCarWheelStages::KtWheelDeformation d = KtCarWheelStages::wheelProfile(body.get(), hub, kRadius, kWidth, sample);
    // The base stays the undamaged radius in every case; the dent shows in the samples alone.
    EXPECT_EQ(sample.angularBase, kRadius) << c.name;
    for (uint32_t k = 0; k < 5; ++k) {
      const float a = sample.angular[k].angle;
      EXPECT_NEAR(a, 6.2831853f * static_cast<float>(k) / 5.0f, 1e-6f) << c.name;
      // the rim along (0, cos a, sin a): y scaled by the squash (a shear along x does not reach it)
      const float expected = kRadius * (c.squashY * std::cos(a) * std::cos(a) + std::sin(a) * std::sin(a));
      // Each rim point's moved offset is measured along its old direction. With the squash of 0.5,
      // sample 0 (straight up) reads 0.3 x 0.5 = 0.15, while sample 1 at 72 degrees reads about
      // 0.286.
      EXPECT_NEAR(sample.angular[k].value, expected, 1e-5f) << c.name << " sample " << k;
    }
    EXPECT_NEAR(d.displacement.x, c.shift.x, 1e-5f) << c.name;
    // The shear lifts the hub by 0.1 x 0.4 = 0.04. The squash is taken about the hub's own height,
    // so it moves the hub by nothing.
    EXPECT_NEAR(d.displacement.y, c.shift.y + c.shearXY * hub.x, 1e-5f) << c.name;
    EXPECT_NEAR(d.displacement.z, c.shift.z, 1e-5f) << c.name;
    // Along the axle y grows by 0.1 per unit of x, hence atan(0.1); the other fields keep the axle
    // level.
    EXPECT_NEAR(d.angle, c.angle, 1e-4f) << c.name;
  }
}
} // namespace
