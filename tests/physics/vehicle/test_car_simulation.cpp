// The car record and the car list: the block, the control slots, events, a zero step, frozen
// cars, listing and unlisting, the 33rd car, the cars beyond the 24 jobs, and one golden hash
// of eight scripted cars stepped with no and with three "handling" workers.
#include "physics/vehicle/kt_car_damage_description.h"
#include "physics/vehicle/kt_car_simulation.h"
#include "physics/vehicle/kt_handling_parameter_set.h"
#include "support/kt_capture_log.h"

#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/kt_physics_contact.h"
#include "physics/kt_physics_material_library.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_test_shapes.h"
#include "physics/kt_test_world.h"
#include "physics/vehicle/kt_surface_mechanics.h"
#include "support/kt_load_xml.h"

#include "kt_physics_cook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
// Raw storage in which create builds a car. The size of a type is a multiple of its alignment, so
// the block has no padding beyond the car, and one byte less is already too small.
struct alignas(128) CarBlock {
  unsigned char bytes[sizeof(KtCarSimulation)];
};

class CarSimulation : public KtTestWorld {
protected:
  void SetUp() override {
    KtTestWorld::SetUp();
    // The cars use the handling data from the source tree, so editing that file can change the
    // golden hashes and limits below. Tests that need other values write to parameters before they
    // create their car.
    std::ifstream in(std::string(KOVA_SOURCE_DIR) + "/data/cars/default_handling.ctf", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    KtHandlingParameterReader reader(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_EQ(parameters->read(reader), KtErr::kOk);
    // a tyre that gives a little: without it every touch is a hard contact
    parameters->front_peak_tyre_depth = parameters->rear_peak_tyre_depth = 0.03f;
    library = std::make_unique<KtPhysicsMaterialLibrary>(&heap, world.get(), 1);
    // The extension is registered before the load for its reader to be used. Its offset is kept
    // because each car description needs it to find the surface block of a material.
    const int32_t slot = library->registerExtension(KtSurfaceMechanics::kBlockSize, KtSurfaceMechanics::read, 0);
    ASSERT_EQ(slot, 0);
    auto materials = ktLoadXml("<MATERIALS><MATERIAL name=\"TARM\"><MECHANICS name=\"tarmac\"/></MATERIAL></MATERIALS>");
    ASSERT_EQ(library->load(materials->getRootElement()), 0);
    surfaceOffset = library->getExtension(slot)->offset;
    // Half a metre thick on each side of -0.5, which puts the top at height 0.
    floor = ktMakeFixedBox(*world, {50.0f, 0.5f, 50.0f, 1.0f}, ktPose(0.0f, -0.5f, 0.0f));
  }
  void TearDown() override {
    while (list.count() > 0) list.get(0)->destroy(list);
    // The cars are gone by now, since they refer to the world and its objects. The floor may be
    // null already: the cooked-track test destroys it and clears the pointer.
    if (floor != nullptr) world->destroyObject(floor);
    library.reset();
    KtTestWorld::TearDown();
  }
  // index picks the storage block, the place along z (4 m apart) and the seed, so equal calls give
  // equal cars. An index must not be reused while its car is alive, as the new car would be built
  // over it.
  KtCarSimulation* make(uint32_t index, float x = 0.0f) {
    KtCarCreateDesc desc;
    desc.parameters = parameters.get();
    desc.world = world.get();
    desc.transform = ktPose(x, 0.45f, static_cast<float>(index) * 4.0f);
    desc.seed = static_cast<int32_t>(index + 1);
    desc.surfaceOffset = surfaceOffset;
    return KtCarSimulation::create(&blocks[index], sizeof(CarBlock), desc, list);
  }

  std::unique_ptr<KtHandlingParameterSet> parameters = std::make_unique<KtHandlingParameterSet>();
  // More blocks than the list takes, so that a refused 33rd car is refused by the list and not for
  // want of storage.
  std::unique_ptr<CarBlock[]> blocks = std::make_unique<CarBlock[]>(34);
  KtCarList list;
  KtPhysicsFixedObject* floor = nullptr;
  std::unique_ptr<KtPhysicsMaterialLibrary> library;
  uint32_t surfaceOffset = 0;
};

TEST_F(CarSimulation, TheBlockIsTheCarsOwnSizeAnd128Aligned) {
  static_assert(alignof(KtCarSimulation) == 128);
  KtCaptureLog log;
  KtCarCreateDesc desc;
  desc.parameters = parameters.get();
  desc.world = world.get();
  EXPECT_EQ(KtCarSimulation::create(&blocks[0], sizeof(CarBlock) - 1, desc, list), nullptr);
  // Large enough in size but only 64 bytes past a 128 boundary, so this call tests the alignment
  // alone.
  EXPECT_EQ(KtCarSimulation::create(blocks[0].bytes + 64, sizeof(CarBlock), desc, list), nullptr);
  EXPECT_TRUE(log.contains("cannot hold a car"));
  // A refused create must leave nothing in the list, or a later step would run a car that was
  // never built.
  EXPECT_EQ(list.count(), 0u);
  KtCarSimulation* car = make(0);
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(static_cast<void*>(car), static_cast<void*>(&blocks[0]));
  EXPECT_NE(car->getBody(), nullptr);
  EXPECT_EQ(car->getDamageData(), nullptr) << "made without a damage description";
}

TEST_F(CarSimulation, ControlSlotsKeepTheirRules) {
  KtCarSimulation* car = make(0);
  ASSERT_NE(car, nullptr);
  car->setControl(6, 0.3f);
  EXPECT_FLOAT_EQ(car->getControl(6), 0.3f);
  // Slot 6 reads back as it was written; the sign changes only when a step hands the value to the
  // transmission.
  car->run(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(car->getTransmission().steering, -0.3f);  // stored negated
  car->setControl(7, 0.7f);  // the automatic clutch owns the slot
  EXPECT_NE(car->getControl(7), 0.7f);
  // Mode 1 switches the automatic clutch off, after which the same write to slot 7 is accepted.
  car->selectAssistMode(1);
  car->setControl(7, 0.7f);
  EXPECT_FLOAT_EQ(car->getControl(7), 0.7f);
  // The event queue has four places and no step runs in between to empty it.
  for (int32_t i = 0; i < 5; ++i) (void)car->pushEvent(kCarEventLanded);
  EXPECT_EQ(car->getEvents().count, 4u);  // the fifth is dropped
}

TEST_F(CarSimulation, AZeroStepRunsOnlyThePreAndPostSteps) {
  KtCarSimulation* car = make(0);
  ASSERT_NE(car, nullptr);
  car->setControl(1, 1.0f);
  const float engine = car->getEngine().speed;
  car->run(0.0f);
  // A step of zero length still counts, but the engine and the wheels must not move, even with the
  // throttle fully open.
  EXPECT_EQ(car->getStepCount(), 1u);
  EXPECT_EQ(car->getEngine().speed, engine);
  EXPECT_EQ(car->getWheel(0).spinAngle, 0.0f);
  car->run(1.0f / 60.0f);
  EXPECT_NE(car->getEngine().speed, engine);
}

TEST_F(CarSimulation, AFrozenCarKeepsItsBodyState) {
  KtCarSimulation* car = make(0);
  ASSERT_NE(car, nullptr);
  car->setFrozen(true);
  // Only the physics body is moved. While the car is frozen the sync must leave the visible pose
  // at x = 0, and once it is released the next sync catches up with the body at 7.
  car->getBody()->setTransform(ktPose(7.0f, 1.0f, 0.0f), 0);
  list.syncFromBodies();
  EXPECT_EQ(car->getVisibleTransform().col[3].x, 0.0f);
  car->setFrozen(false);
  list.syncFromBodies();
  EXPECT_EQ(car->getVisibleTransform().col[3].x, 7.0f);
}

TEST_F(CarSimulation, ANewCarGoesFirstAndADestroyedOneIsReplacedByTheLast) {
  KtCarSimulation* a = make(0);
  KtCarSimulation* b = make(1);
  KtCarSimulation* c = make(2);
  ASSERT_EQ(list.count(), 3u);
  // A new car takes place 0 and the car that stood there goes to the end: a, then b a, then c a b.
  // Destroying c moves the last one, b, into the gap, which leaves b a. Code that walks the list
  // can't assume creation order.
  EXPECT_EQ(list.get(0), c);
  EXPECT_EQ(list.get(1), a);
  EXPECT_EQ(list.get(2), b);
  c->destroy(list);
  ASSERT_EQ(list.count(), 2u);
  EXPECT_EQ(list.get(0), b);
  EXPECT_EQ(list.get(1), a);
}

TEST_F(CarSimulation, A33rdCarIsRefusedAndCarsBeyond24AreStepped) {
  // Fills every place, so that the next create is the first to fail.
  for (uint32_t i = 0; i < KtCarList::kMaxCars; ++i) ASSERT_NE(make(i, static_cast<float>(i) * 0.1f), nullptr) << i;
  KtCaptureLog log;
  KtErrorScope scope;
  EXPECT_EQ(make(32), nullptr);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  EXPECT_TRUE(log.contains("a further one would never be stepped"));
  KtTestWorkers workers(3);
  list.stepAll(1.0f / 60.0f, workers.set());
  // Exactly one step each: a car left over after the jobs must be neither forgotten nor run twice.
  for (uint32_t i = 0; i < list.count(); ++i) EXPECT_EQ(list.get(i)->getStepCount(), 1u) << i;
}

TEST_F(CarSimulation, TeleportAndReset) {
  KtCarSimulation* car = make(0);
  ASSERT_NE(car, nullptr);
  car->setControl(1, 1.0f);
  for (int i = 0; i < 10; ++i) car->run(1.0f / 60.0f);
  car->setTransform(ktPose(3.0f, 1.0f, 0.0f));
  KtMatrix4 pose;
  // The body has the new pose at once, without a step in between.
  car->getBody()->getTransform(pose);
  EXPECT_EQ(pose.col[3].x, 3.0f);
  // Both kinds of reset have to clear the throttle left by the loop above. Slot 11 is the
  // exception to clearing, as it goes back to 11.
  car->reset(true);
  EXPECT_EQ(car->getControl(1), 0.0f);
  EXPECT_EQ(car->getControl(11), 11.0f);
  EXPECT_EQ(car->getEngine().speed, 0.0f);  // a partial reset leaves the engine stopped
  // The full reset differs in that the engine turns at its idle rate afterwards.
  car->reset(false);
  EXPECT_EQ(car->getEngine().speed, car->getEngine().idleRate);
}

TEST_F(CarSimulation, TheHandbrakeLightensTheRearGrip) {
  // Both values are set before the car is created, so that it starts with them. Full handbrake
  // then leaves 1 - 0.4 x 1 = 0.6 of the rear grip.
  parameters->handbrake_grip_loss = 0.4f;
  parameters->handbrake_strength_multiple = 1.0f;
  KtCarSimulation* car = make(0);
  ASSERT_NE(car, nullptr);
  // One step without the handbrake gives the rear grip to compare with. It must be above 0, or 0.6
  // of it would prove nothing.
  car->run(1.0f / 60.0f);
  const float rear = car->getDrivetrain().wheels[0].grip;
  ASSERT_GT(rear, 0.0f);
  car->setControl(8, 1.0f);
  car->run(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(car->getDrivetrain().wheels[0].grip, rear * 0.6f);
  // Wheels 0 and 1 are the rear pair. Wheel 2 at the front must still pass its grip to the
  // drivetrain unreduced.
  EXPECT_FLOAT_EQ(car->getDrivetrain().wheels[2].grip, car->getWheel(2).grip);
  EXPECT_GT(car->getDrivetrain().wheels[0].brakeStep, 0.0f);  // the handbrake's torque on the rear
}

TEST_F(CarSimulation, TheBodyLatticeComesFromTheDamageDescription) {
  auto doc = ktLoadXml([] {
    std::ifstream in(std::string(KOVA_SOURCE_DIR) + "/data/cars/default_damage.xml");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }());
  auto description = std::make_unique<KtCarDamageDescription>();
  description->read(doc->getRootElement());
  KtCarCreateDesc desc;
  desc.parameters = parameters.get();
  desc.world = world.get();
  desc.damage = description.get();
  desc.surfaceOffset = surfaceOffset;
  desc.transform = ktPose(0.0f, 0.45f, 0.0f);
  KtCarSimulation* car = KtCarSimulation::create(&blocks[0], sizeof(CarBlock), desc, list);
  ASSERT_NE(car, nullptr);
  // The very same address comes back, so the car refers to the description it was given and not to
  // a copy.
  EXPECT_EQ(car->getDamageData(), description.get());
  EXPECT_EQ(car->getMaxSteeringLock(), parameters->max_steering_lock);
  KtCarBodyDamage& body = car->bodyDamage();
  ASSERT_TRUE(body.isPresent());
  EXPECT_LE(body.getNodeCount(), KtCarBodyDamage::kMaxNodes);
  EXPECT_EQ(body.getState(), 0);  // built and settled
  float strongest = 0.0f;
  for (uint32_t n = 0; n < body.getNodeCount(); ++n) strongest = std::fmax(strongest, body.node(n).strength);
  EXPECT_GT(strongest, 0.0f);  // the description's strength boxes reach the nodes
  // State 1 on the body reaches the handling damage only in the next step, where the engine's
  // damage goes to its full value of 1.
  body.setState(1);
  car->run(1.0f / 60.0f);
  EXPECT_EQ(car->getHandlingDamage().getComponentDamage(KtHandlingDamageState::kEngine), 1.0f);
}

TEST_F(CarSimulation, TheManualBoxLimitsOverSpeed) {
  KtCarSimulation* car = make(0);
  ASSERT_NE(car, nullptr);
  car->selectAssistMode(1);  // manual
  // Slot 5 asks for a gear. In mode 1 the box does not choose by itself, so without this the limit
  // for first gear would not be the one tested.
  car->setControl(5, 1.0f);  // first gear
  car->run(1.0f / 60.0f);
  for (int i = 0; i < 30; ++i) car->run(1.0f / 60.0f);  // settle onto the floor
  // 1.2 x the rev limit x the first ratio x the driven radius is about 19 m/s here
  car->getBody()->setLinearVelocity({0.0f, 0.0f, 1000.0f, 0.0f});
  car->run(1.0f / 60.0f);
  EXPECT_GT(car->getOverSpeedRatio(), 1.0f);
  EXPECT_LT(car->getLinearVelocity().z, 1000.0f);
}

TEST_F(CarSimulation, TheFollowerOfAFastLeaderIsSheltered) {
  KtCarSimulation* leader = make(1);  // at z 4, the follower at z 0
  KtCarSimulation* follower = make(0);
  ASSERT_NE(leader, nullptr);
  ASSERT_NE(follower, nullptr);
  // Both drive towards +z at the same speed, so the gap of 4 m stays as it is and the leader is
  // the one ahead.
  for (KtCarSimulation* car : {leader, follower}) car->getBody()->setLinearVelocity({0.0f, 0.0f, 66.0f, 0.0f});
  list.stepAll(1.0f / 60.0f, nullptr);  // the cars take their speed
  list.stepAll(1.0f / 60.0f, nullptr);
  // A factor of 1 means full air drag. The leader too is expected slightly below 1, but well above
  // the follower.
  EXPECT_LT(follower->getSlipstreamFactor(), 0.6f);
  EXPECT_GT(leader->getSlipstreamFactor(), 0.8f);
  EXPECT_LT(leader->getSlipstreamFactor(), 1.0f);
}

// Eight cars with scripted controls for 600 frames; their state hashed.
uint64_t scriptedRun(KtPhysicsWorld* world, KtCarList& list, KtWorkerSet* set) {
  for (int frame = 0; frame < 600; ++frame) {
    for (uint32_t i = 0; i < list.count(); ++i) {
      KtCarSimulation* car = list.get(i);
      // In each 120 frames a car drives for 80, rolls for 20 and brakes for 20. Throttle runs from
      // 0.2 to 0.5 by place in the list, not by car, so the script depends on the list's order.
      car->setControl(1, frame % 120 < 80 ? 0.2f + 0.1f * static_cast<float>(i % 4) : 0.0f);
      car->setControl(2, frame % 120 >= 100 ? 0.5f : 0.0f);
      car->setControl(6, std::sin(static_cast<float>(frame) * 0.05f + static_cast<float>(i)));
      if (frame % 150 == 149) car->setControl(3, 1.0f);
    }
    // The cars are stepped before the world, and the world's step is finished before the next
    // frame; the results of the tests depend on this order.
    list.stepAll(1.0f / 60.0f, set);
    world->step(1.0f / 60.0f);
    world->finishStep();
  }
  uint64_t hash = 14695981039346656037ull;
  // Each car's hash starts from the one before, so a change in one car or in the list's order
  // changes the result.
  for (uint32_t i = 0; i < list.count(); ++i) hash = list.get(i)->hashState(hash);
  return hash;
}

TEST_F(CarSimulation, EightScriptedCarsGiveOneGoldenHashWithAndWithoutWorkers) {
  for (uint32_t i = 0; i < 8; ++i) ASSERT_NE(make(i), nullptr);
  const uint64_t inline_ = scriptedRun(world.get(), list, nullptr);
  while (list.count() > 0) list.get(0)->destroy(list);
  // The second run needs cars made in the same order with the same seeds and places, or a
  // difference in hash would say nothing about the workers.
  for (uint32_t i = 0; i < 8; ++i) ASSERT_NE(make(i), nullptr);
  KtTestWorkers workers(3);
  const uint64_t parallel = scriptedRun(world.get(), list, workers.set());
  EXPECT_EQ(inline_, parallel);
  // The check above compares the two runs; this one pins the behaviour itself. An intended change
  // of the simulation or its data needs a new number here.
  EXPECT_EQ(inline_, 2501028631900604981ull);
  for (uint32_t i = 0; i < list.count(); ++i) {
    EXPECT_TRUE(std::isfinite(list.get(i)->getEngine().speed)) << i;
    // A hash can be stable and still belong to a broken simulation, so the state is also checked
    // for sense.
    const KtVector4 v = list.get(i)->getLinearVelocity();
    EXPECT_LT(std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z), 10.0f) << i;  // creeping, not thrown about
    EXPECT_GT(list.get(i)->getStepCount(), 599u);
  }
}
} // namespace

namespace {
float length3Of(const KtVector4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TEST_F(CarSimulation, AFallingCarFeelsGravityOnce) {
  KtCarCreateDesc desc;
  desc.parameters = parameters.get();
  desc.world = world.get();
  desc.transform = ktPose(0.0f, 20.0f, 0.0f);
  parameters->jumpassist_multiple_cap = 2.0f;
  parameters->jumpassist_fall_rate_2 = 1.0f;
  desc.surfaceOffset = surfaceOffset;
  KtCarSimulation* car = KtCarSimulation::create(&blocks[0], sizeof(CarBlock), desc, list);
  ASSERT_NE(car, nullptr);
  // Half a second of fall gives 9.81 x 0.5 = 4.9 m/s, and gravity applied twice would give 9.8,
  // far outside the tolerance. The car drops only about 1.2 m of its 20, so the floor plays no
  // part.
  for (int frame = 0; frame < 30; ++frame) {
    list.stepAll(1.0f / 60.0f, nullptr);
    world->step(1.0f / 60.0f);
    world->finishStep();
  }
  KtVector4 v;
  car->getBody()->getLinearVelocity(v);
  EXPECT_NEAR(v.y, -9.81f * 0.5f, 0.25f);  // in the air: the jump assist rises, nothing lands
  EXPECT_GT(car->getJumpMultiple(), 1.0f);
  EXPECT_EQ(car->getEvents().count, 0u);
}

TEST_F(CarSimulation, ACarDroppedOnTheFloorSettlesAndLandsQuietly) {
  KtCarSimulation* car = make(0);
  ASSERT_NE(car, nullptr);
  // Two seconds are allowed for the small drop to die out before speed and grip are read.
  for (int frame = 0; frame < 120; ++frame) {
    list.stepAll(1.0f / 60.0f, nullptr);
    world->step(1.0f / 60.0f);
    world->finishStep();
  }
  EXPECT_LT(std::fabs(car->getLinearVelocity().y), 0.01f);
  EXPECT_LT(length3Of(car->getLinearVelocity()), 0.2f);
  // Back at 1 on the ground: the multiple must not stay raised after the short time in the air.
  EXPECT_EQ(car->getJumpMultiple(), 1.0f);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_GT(car->getWheelVisual(i).gripValue, 0.0f) << i;
  }
  // So small a drop must not be reported as a landing.
  for (uint32_t e = 0; e < car->getEvents().count; ++e) EXPECT_NE(car->getEvents().values[e], kCarEventLanded);
}
} // namespace

namespace {
class CarCollision : public CarSimulation {
protected:
  void SetUp() override {
    CarSimulation::SetUp();
    auto doc = ktLoadXml([] {
      std::ifstream in(std::string(KOVA_SOURCE_DIR) + "/data/cars/default_damage.xml");
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }());
    description->read(doc->getRootElement());
  }
  // Places cars along x, all at z = 0, so that tests control the distance between neighbours
  // directly. As in make, index picks the block and the seed.
  KtCarSimulation* makeAt(uint32_t index, float x) {
    KtCarCreateDesc desc;
    desc.parameters = parameters.get();
    desc.world = world.get();
    desc.damage = description.get();
    desc.surfaceOffset = surfaceOffset;
    desc.transform = ktPose(x, 0.45f, 0.0f);
    desc.seed = static_cast<int32_t>(index + 1);
    return KtCarSimulation::create(&blocks[index], sizeof(CarBlock), desc, list);
  }
  // One whole frame, cars first and world after. Geometry changes that a car asks for are ready to
  // be read once it returns.
  void frame(KtWorkerSet* set = nullptr) {
    list.stepAll(1.0f / 60.0f, set);
    world->step(1.0f / 60.0f);
    world->finishStep();
  }
  static float shellOf(const KtCarSimulation* car) {
    const KtPhysicsGeometry* g = car->getCollision().getSlot(0);
    // -1 stands for a missing geometry and can't be mistaken for one of the shell sizes that the
    // tests expect.
    return g != nullptr ? g->getRecord()->shellRadius : -1.0f;
  }
  // A member and not a local, so that it lives until TearDown has destroyed the cars that refer to
  // it.
  std::unique_ptr<KtCarDamageDescription> description = std::make_unique<KtCarDamageDescription>();
};

TEST_F(CarCollision, AGridOfOneByTwoUsesTheThreeByThreePiecesWithALogLine) {
  KtCaptureLog log;
  // Only some grids are supported: 1 x 2 falls back to 3 x 3 and its nine pieces, while 1 x 1
  // further down is accepted and gives a single piece.
  description->subdivX = 1;
  description->subdivZ = 2;
  KtCarSimulation* car = makeAt(0, 0.0f);
  ASSERT_NE(car, nullptr);
  EXPECT_TRUE(log.contains("hull grid of 1 x 2"));
  EXPECT_EQ(car->getCollision().getPieceCount(), 9u);
  EXPECT_NE(car->getCollision().getSlot(KtCarCollision::kBox), nullptr);
  EXPECT_NE(car->getCollision().getSlot(KtCarCollision::kTriggerB), nullptr);
  EXPECT_EQ(car->getCollision().getSlot(KtCarCollision::kWheel0), nullptr);  // the data asks for no wheel boxes
  EXPECT_EQ(car->getCollision().getSlot(0)->getBody(), car->getBody());
  description->subdivX = description->subdivZ = 1;
  KtCarSimulation* whole = makeAt(1, 30.0f);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->getCollision().getPieceCount(), 1u);
}

TEST_F(CarCollision, TheWheelsStandWhereTheDescriptionPutsThemAroundTheCentreOfMass) {
  KtCarSimulation* car = makeAt(0, 0.0f);
  ASSERT_NE(car, nullptr);
  // rear (0.55, 0.15, -0.6) r 0.15, front (0.5, 0.14, 0.55) r 0.14; com_y 0.25, com_z 0.45
  const KtVector4& o = car->getCentreOffset();
  EXPECT_NEAR(o.x, 0.0f, 1e-6f);
  EXPECT_NEAR(o.y, -0.25f * 1.05f, 1e-5f);
  // The axles are 0.55 + 0.6 = 1.15 apart and com_z is a share of that, counted from the rear
  // axle: -0.6 + 0.5175 = -0.0825, so the offset is +0.0825.
  EXPECT_NEAR(o.z, -(-0.6f + 0.45f * 1.15f), 1e-5f);
  EXPECT_NEAR(car->getWheelPosition(1).x, -0.55f, 1e-6f);
  // Wheel positions are relative to the centre of mass, so the offset is added to the
  // description's figures: 0.14 - 0.2625 = -0.1225.
  EXPECT_NEAR(car->getWheelPosition(2).y, 0.14f + o.y, 1e-6f);
  EXPECT_NEAR(car->getWheelPosition(3).z, 0.55f + o.z, 1e-6f);
  EXPECT_FLOAT_EQ(car->getDrivetrain().wheels[2].radius, 0.14f);
  KtMatrix4 drawn;
  car->getVisualTransform(drawn);
  EXPECT_NEAR(drawn.col[3].y, 0.45f + o.y, 1e-5f);  // the model's origin, below the body's
}

TEST_F(CarCollision, TheSteeringFindsTheFrontAxleWhicheverWayTheDescriptionListsIt) {
  // rear (0.55, 0.15, -0.6), front (0.5, 0.14, 0.55); swapped, the "rear" wheels stand ahead
  const struct {
    bool swapped;
    float track;
  } cases[] = {{false, 1.0f}, {true, 1.1f}};
  for (uint32_t i = 0; i < 2; ++i) {
    // The description stays swapped afterwards, which is right only because the swapped case comes
    // last. Only z is exchanged, so the pair now in front is the wider one: 2 x 0.55 = 1.1 where
    // it was 2 x 0.5 = 1.
    if (cases[i].swapped) std::swap(description->rearPosition[2], description->frontPosition[2]);
    KtCarSimulation* car = makeAt(i, 30.0f * static_cast<float>(i));
    ASSERT_NE(car, nullptr);
    EXPECT_NEAR(car->getSteeringInput().track, cases[i].track, 1e-5f) << cases[i].swapped;
    EXPECT_NEAR(car->getSteeringInput().wheelbase, 1.15f, 1e-5f) << cases[i].swapped;
  }
}

TEST_F(CarCollision, TheShellThinsWhileAnotherCarIsNear) {
  KtCarSimulation* a = makeAt(0, 0.0f);
  ASSERT_NE(a, nullptr);
  frame();
  EXPECT_TRUE(a->getCollision().isIsolated());
  // Alone in the world a car uses the thick shell of 0.125; with another one near, both go to
  // 0.02.
  EXPECT_FLOAT_EQ(shellOf(a), 0.125f);
  KtCarSimulation* b = makeAt(1, 7.0f);
  ASSERT_NE(b, nullptr);
  struct Step {
    float x;
    bool isolated;
    float shell;
  };
  // Isolation returns somewhere between 9 and 10.5 m as the cars part. Two frames are run for each
  // distance, to let both cars notice it and exchange their geometries.
  for (const Step s : {Step{7.0f, false, 0.02f}, Step{9.0f, false, 0.02f}, Step{10.5f, true, 0.125f}}) {
    b->setTransform(ktPose(s.x, 0.45f, 0.0f));
    frame();
    frame();
    EXPECT_EQ(a->getCollision().isIsolated(), s.isolated) << s.x;
    EXPECT_FLOAT_EQ(shellOf(a), s.shell) << s.x;
    EXPECT_FLOAT_EQ(shellOf(b), s.shell) << s.x;
  }
}

TEST_F(CarCollision, DeactivatingRemovesTheGeometriesAndReactivatingRebuildsThem) {
  KtCarSimulation* car = makeAt(0, 0.0f);
  ASSERT_NE(car, nullptr);
  const KtPhysicsGeometry* before = car->getCollision().getSlot(0);
  // Switching off or on is only a request here; the geometries are checked after the next frame,
  // which carries it out.
  car->setEnabled(false);
  frame();
  EXPECT_EQ(car->getCollision().getPieceCount(), 0u);
  EXPECT_EQ(car->getCollision().getSlot(KtCarCollision::kBox), nullptr);
  car->setEnabled(true);
  frame();
  EXPECT_EQ(car->getCollision().getPieceCount(), 9u);
  EXPECT_NE(car->getCollision().getSlot(0), nullptr);
  (void)before;
}

TEST_F(CarCollision, ANoContactDepthChangesNothing) {
  KtCarSimulation* car = makeAt(0, 0.0f);
  ASSERT_NE(car, nullptr);
  int calls = 0;
  // The listener captures nothing, so the counter travels as an address in the user value. calls
  // must therefore stay in scope as long as contacts can be reported.
  ASSERT_EQ(car->addContactListener([](KtCarSimulation*, uintptr_t user, KtPhysicsGeometry*, const KtVector4&,
                                       const KtVector4&, float) { ++*reinterpret_cast<int*>(user); },
                                    reinterpret_cast<uintptr_t>(&calls)),
            KtErr::kOk);
  // Lets the car settle and some time pass, so that the timer holds a value that a counted contact
  // would visibly change.
  for (int i = 0; i < 30; ++i) frame();
  const float since = car->getTimeSinceContact();
  KtPhysicsContact contact;
  contact.geometryA = car->getCollision().getSlot(0);
  // The largest float stands for a contact without depth. Such a contact must leave the timer
  // alone; the overlap of 1 cm further down sets it to 0 and calls the listener once.
  contact.separation = 3.4028235e38f;
  car->handleContact(contact, 0);
  EXPECT_EQ(car->getTimeSinceContact(), since);
  const int before = calls;
  contact.separation = -0.01f;
  car->handleContact(contact, 0);
  EXPECT_EQ(car->getTimeSinceContact(), 0.0f);
  EXPECT_EQ(calls, before + 1);
}

TEST_F(CarCollision, EightCarsRebuildAtOnceOnThreeWorkers) {
  // At 4 m apart each car has a neighbour within reach, so all eight change to the thin shell and
  // rebuild in the same steps, on different workers.
  for (uint32_t i = 0; i < 8; ++i) ASSERT_NE(makeAt(i, static_cast<float>(i) * 4.0f), nullptr);
  KtTestWorkers workers(3);
  for (int i = 0; i < 3; ++i) frame(workers.set());
  for (uint32_t i = 0; i < list.count(); ++i) {
    EXPECT_FALSE(list.get(i)->getCollision().isIsolated()) << i;
    EXPECT_FLOAT_EQ(shellOf(list.get(i)), 0.02f) << i;
    EXPECT_EQ(list.get(i)->getCollision().getPieceCount(), 9u) << i;
  }
}
} // namespace

namespace {
struct DriveResult {
  uint64_t hash = 14695981039346656037ull;
  int32_t topGear = 0;
  float topSpeed = 0.0f;
  float finalSpeed = 0.0f;
};

// Four cars side by side with the automatic box and clutch (pedals not swapped in reverse):
// full throttle for 3 s, then the brake.
DriveResult drive(KtPhysicsWorld* world, KtCarList& list, KtWorkerSet* set) {
  DriveResult r;
  // 420 frames are 7 s: 180 of throttle, then 240 with the brake.
  for (int frame = 0; frame < 420; ++frame) {
    for (uint32_t i = 0; i < list.count(); ++i) {
      KtCarSimulation* car = list.get(i);
      car->setControl(1, frame < 180 ? 1.0f : 0.0f);
      car->setControl(2, frame >= 180 ? 1.0f : 0.0f);
    }
    list.stepAll(1.0f / 60.0f, set);
    world->step(1.0f / 60.0f);
    world->finishStep();
    for (uint32_t i = 0; i < list.count(); ++i) {
      // Gear 10 is counted as 0; taken as a number it would pass the check for having shifted up.
      r.topGear = std::max(r.topGear, list.get(i)->getTransmission().gear == 10 ? 0 : list.get(i)->getTransmission().gear);
      r.topSpeed = std::max(r.topSpeed, list.get(i)->getSpeed());
    }
  }
  for (uint32_t i = 0; i < list.count(); ++i) {
    r.finalSpeed = std::max(r.finalSpeed, list.get(i)->getSpeed());
    r.hash = list.get(i)->hashState(r.hash);
    const KtVector4 p = list.get(i)->getTransform().col[3];
    // The place along z is mixed in as whole millimetres, so 12.3456 m enters as 12346. Smaller
    // differences in position do not reach the hash by this route.
    r.hash = list.get(i)->hashState(r.hash ^ static_cast<uint64_t>(std::llround(p.z * 1000.0f)));
  }
  return r;
}

class ScriptedDrive : public CarSimulation {
protected:
  // Uses blocks 0 to 3, so the list must be emptied before a second call. It returns nothing
  // because a gtest ASSERT can only stand in a function without a result.
  void addCars(float x) {
    for (uint32_t i = 0; i < 4; ++i) {
      KtCarCreateDesc desc;
      desc.parameters = parameters.get();
      desc.world = world.get();
      desc.transform = ktPose(x + static_cast<float>(i) * 3.0f, 0.45f, 0.0f);
      desc.seed = static_cast<int32_t>(i + 1);
      desc.surfaceOffset = surfaceOffset;
      KtCarSimulation* car = KtCarSimulation::create(&blocks[i], sizeof(CarBlock), desc, list);
      ASSERT_NE(car, nullptr);
      // Mode 3 shifts and works the clutch by itself but leaves the pedals unswapped, so that the
      // brake remains a brake after the car has stopped.
      car->selectAssistMode(3);
    }
  }
  // Runs the same drive without and with workers from identical starts. Both hashes must agree
  // with each other and with golden; the remaining limits make sure that the cars really drove,
  // shifted and stopped.
  DriveResult twice(float x, uint64_t golden) {
    addCars(x);
    const DriveResult alone = drive(world.get(), list, nullptr);
    while (list.count() > 0) list.get(0)->destroy(list);
    addCars(x);
    KtTestWorkers workers(3);
    const DriveResult threaded = drive(world.get(), list, workers.set());
    EXPECT_EQ(alone.hash, threaded.hash);
    EXPECT_EQ(alone.hash, golden) << alone.hash;
    EXPECT_GE(alone.topGear, 2);  // the automatic box shifted up
    EXPECT_GT(alone.topSpeed, 8.0f);
    EXPECT_LT(alone.finalSpeed, 0.5f);  // and the brake stopped it
    return alone;
  }
};

TEST_F(ScriptedDrive, OnABoxFloorTheCarAcceleratesShiftsUpAndStops) { twice(-5.0f, 15525672016106489991ull); }
} // namespace

namespace {
TEST_F(ScriptedDrive, OnACookedTrackTheCarAcceleratesShiftsUpAndStops) {
  // the ring of road, 14 m wide at a radius of 150 m, in place of the box floor
  world->destroyObject(floor);
  floor = nullptr;
  // Static, so the cooked bytes outlive the track that is built from them.
  static const std::vector<uint8_t> block = ktCookMesh(ktTrackSoup(150.0f, 14.0f, 2100, 10));
  KtPhysicsFixedObject* track = ktMakeFixedMesh(*world, block);
  ASSERT_NE(track, nullptr);
  // The road covers x = 143 to 157 here, and four cars 3 m apart from 145 stand at 145, 148, 151
  // and 154, all on it.
  twice(145.0f, 6848544328682559120ull);
  while (list.count() > 0) list.get(0)->destroy(list);
  // The track is not in floor, so TearDown does not know of it and it has to be destroyed here,
  // after the cars that stood on it.
  world->destroyObject(track);
}
} // namespace

namespace {
TEST_F(CarSimulation, AWheelPressedPastItsHeightAddsABumpStop) {
  KtCarCreateDesc desc;
  desc.parameters = parameters.get();
  desc.world = world.get();
  desc.transform = ktPose(0.0f, -0.38f, 0.0f);  // the tyres half a metre into the floor
  parameters->mass = 20000.0f;  // heavy enough that one step's springs do not lift it out
  parameters->inertia_x = parameters->inertia_y = parameters->inertia_z = 20000.0f;
  desc.surfaceOffset = surfaceOffset;
  KtCarSimulation* car = KtCarSimulation::create(&blocks[0], sizeof(CarBlock), desc, list);
  ASSERT_NE(car, nullptr);
  KtVector4 point;
  float depth = 0.0f;
  // Before the first step no ground has been looked for, so the call must refuse and its outputs
  // mean nothing.
  EXPECT_FALSE(car->bumpStop(0, point, depth));  // nothing found under it yet
  list.stepAll(1.0f / 60.0f, nullptr);
  ASSERT_TRUE(car->bumpStop(0, point, depth));
  EXPECT_GT(depth, 0.0f);
  // The stop acts where the wheel can rise no further, at the body's height plus the wheel's
  // maxHeight.
  EXPECT_NEAR(point.y, car->getTransform().col[3].y + car->getWheel(0).maxHeight, 0.01f);  // the body tilts a little
  // The stop becomes motion only in the world's step, so the upward speed is read after that.
  world->step(1.0f / 60.0f);
  world->finishStep();
  KtVector4 v;
  car->getBody()->getLinearVelocity(v);
  EXPECT_GT(v.y, 0.0f);  // pushed out of the floor
}
} // namespace

namespace {
// A car standing on level ground with its pedals released stays where it is, whatever its box
// does: its body leans on the springs, and that lean must not push it along.
TEST_F(CarSimulation, ACarWithoutPedalsStaysWhereItStands) {
  struct Case {
    const char* name;
    int32_t mode;
    float requestedGear;  // 0: as the box chooses
    float clutch;
  } cases[] = {
      {"automatic box in first", 4, 0.0f, 0.0f},
      {"manual box in first, clutch pressed", 1, 1.0f, 1.0f},
      {"manual box in neutral", 1, 9.0f, 0.0f},
  };
  for (const Case& c : cases) {
    KtCarSimulation* car = make(0);
    ASSERT_NE(car, nullptr);
    car->selectAssistMode(c.mode);
    // 0 leaves slot 5 alone; 9 asks for neutral. In the automatic case the clutch value on the
    // next line has no effect, as the mode owns that slot.
    if (c.requestedGear != 0.0f) car->setControl(5, c.requestedGear);
    car->setControl(7, c.clutch);
    for (int frame = 0; frame < 600; ++frame) {
      list.stepAll(1.0f / 60.0f, nullptr);
      world->step(1.0f / 60.0f);
      world->finishStep();
    }
    // Guards the premise: without a lean, the car would stay put for a trivial reason and the
    // checks below would prove nothing.
    EXPECT_NE(car->getTransform().col[2].y, 0.0f) << c.name;  // the body does lean
    EXPECT_LT(std::fabs(car->getTransform().col[3].z), 0.01f) << c.name;
    EXPECT_LT(car->getSpeed(), 0.01f) << c.name;
    // Every case uses block 0, so the car must be gone before the next one is made there.
    car->destroy(list);
  }
}
} // namespace

namespace {
// The handling-damage state's two downforce multipliers scale the car's downforce together;
// a reset makes the car whole again.
TEST_F(CarSimulation, DamagedDownforceScalesWithBothMultipliers) {
  KtCarSimulation* car = make(0);
  ASSERT_NE(car, nullptr);
  // The speed is set again before each reading because the step itself changes it, and downforce
  // can only be compared at equal speed.
  auto downforceAt20 = [&] {
    car->getBody()->setLinearVelocity({0.0f, 0.0f, 20.0f, 0.0f});
    car->run(1.0f / 60.0f);
    return car->getDownforce();
  };
  const float whole = downforceAt20();
  ASSERT_GT(whole, 0.0f);
  const struct {
    // share is first x second, so 0.5 and 0.5 leave a quarter and a single 0 removes all of it.
    float first, second, share;
  } cases[] = {{1.0f, 1.0f, 1.0f}, {0.5f, 1.0f, 0.5f}, {1.0f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.25f}, {0.0f, 1.0f, 0.0f}};
  for (const auto& c : cases) {
    car->handlingDamage().setDownforceFactor(0, c.first);
    car->handlingDamage().setDownforceFactor(1, c.second);
    EXPECT_FLOAT_EQ(downforceAt20(), whole * c.share) << c.first << " x " << c.second;
  }
  // The last case left the downforce at 0, so getting the whole value back can only come from the
  // reset.
  car->reset(false);
  EXPECT_FLOAT_EQ(downforceAt20(), whole);
}
} // namespace

namespace {
// Gives the largest departure from a round wheel: first how far the base is from the wheel's
// radius, then how far each angular sample is from the base. An undamaged wheel gives about 0.
float largestProfileChange(const KtCarSimulation& car, uint32_t wheel) {
  const KtGroundSample& s = car.getGroundContact().getSample(wheel);
  float change = std::fabs(s.angularBase - car.getDrivetrain().wheels[wheel].radius);
  for (const KtGroundSample::Angular& a : s.angular) change = std::fmax(change, std::fabs(a.value - s.angularBase));
  return change;
}

// A dent by the front-left wheel reshapes that wheel's profile and moves its hub for the
// handling damage, and the hull is rebuilt in the same step; a full reset makes it all whole.
TEST_F(CarCollision, ADentReshapesItsWheelAndAFullResetMakesItWhole) {
  KtCarSimulation* car = makeAt(0, 0.0f);
  ASSERT_NE(car, nullptr);
  car->run(1.0f / 60.0f);
  // Empties the queues from the car's creation, so that changes found pending later come from the
  // dent.
  car->flushGeometryQueues();
  for (uint32_t i = 0; i < 4; ++i) EXPECT_LT(largestProfileChange(*car, i), 1e-6f) << i;
  // Wheel positions are relative to the centre of mass, while the dent takes the description's
  // coordinates, so the offset is taken off again.
  const KtVector4 hub = KtPhysicsMath::sub(car->getWheelPosition(2), car->getCentreOffset());
  // Wheel 2 is on the +x, +z corner, so this pushes it inwards, up and to the rear.
  car->bodyDamage().dent(hub, {-1.0f, 1.0f, -1.0f, 0.0f}, 1.0f);
  car->run(1.0f / 60.0f);
  EXPECT_TRUE(car->getCollision().hasPendingChanges());  // the hull follows the dent
  EXPECT_GT(largestProfileChange(*car, 2), 1e-3f);
  EXPECT_GT(length3Of(car->getWheelDamageView(2).displacement), 1e-3f);
  car->flushGeometryQueues();
  car->run(1.0f / 60.0f);
  EXPECT_FALSE(car->getCollision().hasPendingChanges());  // asked once
  // Kept as the mark of the dented hull, to show that the geometry in slot 0 is replaced after the
  // reset.
  const KtPhysicsGeometry* dented = car->getCollision().getSlot(0);
  car->reset(false);
  // The reset restores wheels and nodes at once but only notes that the hull must be rebuilt; the
  // step below does that.
  EXPECT_FALSE(car->getCollision().hasPendingChanges());  // geometries change hands in the update
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_LT(largestProfileChange(*car, i), 1e-6f) << i;
    EXPECT_EQ(length3Of(car->getWheelDamageView(i).displacement), 0.0f) << i;
    EXPECT_EQ(car->getWheelDamageView(i).deformationAngle, 0.0f) << i;
  }
  list.stepAll(1.0f / 60.0f, nullptr);
  EXPECT_NE(car->getCollision().getSlot(0), dented);  // the whole hull came back
  EXPECT_EQ(car->getCollision().getPieceCount(), 9u);
  for (uint32_t n = 0; n < car->bodyDamage().getNodeCount(); ++n) {
    const KtCarBodyNode& node = car->bodyDamage().node(n);
    // Compared exactly, as the nodes are to return to their rest positions and not merely close to
    // them.
    EXPECT_EQ(length3Of(KtPhysicsMath::sub(node.current, node.rest)), 0.0f) << n;
  }
}

// A wrecked body breaks the engine; a full reset repairs it and says so with event 2 for each
// part it repaired, and every wheel has its own radius again.
TEST_F(CarCollision, AFullResetRepairsBrokenPartsWithEventTwo) {
  KtCarSimulation* car = makeAt(0, 0.0f);
  ASSERT_NE(car, nullptr);
  car->bodyDamage().setState(1);
  car->run(1.0f / 60.0f);
  uint32_t broken = 0;
  for (uint32_t c = 0; c < KtHandlingDamageState::kComponentCount; ++c)
    broken += car->getHandlingDamage().getComponentDamage(c) >= 1.0f ? 1 : 0;
  // With nothing broken, the comparison of repairs further down would hold at 0 = 0.
  ASSERT_GE(broken, 1u);
  // Drops the events from the breaking. The queue holds four, so the counts can agree only while
  // no more than four parts are broken.
  car->clearEvents();
  car->reset(false);
  uint32_t repaired = 0;
  for (uint32_t e = 0; e < car->getEvents().count; ++e) repaired += car->getEvents().values[e] == kCarEventRepaired ? 1 : 0;
  EXPECT_EQ(repaired, broken);
  EXPECT_EQ(car->bodyDamage().getState(), 0);
  car->clearEvents();
  // A second reset finds all parts whole and must stay silent, so event 2 means a repair and not
  // just a reset.
  car->reset(false);  // nothing left to repair
  EXPECT_EQ(car->getEvents().count, 0u);
  const float radius[4] = {0.15f, 0.15f, 0.14f, 0.14f};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(car->getDrivetrain().wheels[i].radius, radius[i]) << i;
}
} // namespace

namespace {
// Rebuilds asked for in successive steps before the queues are flushed replace each other's
// queued geometries: one set reaches the body, none is lost and the queues never overrun.
TEST_F(CarCollision, RebuildsBeforeAFlushLeaveOneSetOfGeometries) {
  KtCarSimulation* car = makeAt(0, 0.0f);
  ASSERT_NE(car, nullptr);
  car->run(1.0f / 60.0f);
  car->flushGeometryQueues();
  // Taken after a flush, when no geometry is waiting in a queue, so it counts a settled car.
  const uint32_t before = geometriesInUse();
  const KtVector4 hub = KtPhysicsMath::sub(car->getWheelPosition(3), car->getCentreOffset());
  // Each dent is stronger than the last and is followed by a step, which asks for a new hull while
  // the previous one still waits.
  for (int k = 0; k < 4; ++k) {
    car->bodyDamage().dent(hub, {0.5f, 0.5f * static_cast<float>(k + 1), 0.0f, 0.0f}, 0.25f);
    car->run(1.0f / 60.0f);
  }
  car->flushGeometryQueues();
  // More than before would mean that a replaced set was never released, fewer that part of the
  // hull was lost.
  EXPECT_EQ(geometriesInUse(), before);
  EXPECT_EQ(car->getCollision().getPieceCount(), 9u);
  EXPECT_FALSE(car->getCollision().hasPendingChanges());
}
} // namespace
