// Twenty seconds of a race through a purchase gate and a shortcut gate's barrier on the test
// track: the karts that can pay buy at the purchase gate and pass the barrier, the others are
// refused and sent back to its reset location; one golden hash of the karts, their stars and the
// gates' sales holds with no physics workers and with three. The barrier is solid: the physics
// step asks the "GATE" material's rule about each contact, which lets the paying karts through.
#include "race_test_world.h"

#include "kt_kart_circuit.h"
#include "support/kt_capture_log.h"

#include "framework/gamevalues/game_value.h"
#include "framework/network/network_messaging.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_contact.h"
#include "physics/kt_physics_material_library.h"
#include "physics/components/kt_static_physics_component.h"
#include "physics/kt_test_world.h"
#include "race/objects/gameplay_object_system.h"
#include "race/objects/gate_messages.h"
#include "ui/utils/utils_text.h"

#include <cmath>
#include <memory>
#include <string>

namespace {
// Bumped only with a reason given in the commit: the karts, the physics, the track, the race
// start, the computer drivers or the gates moved.
constexpr uint64_t kGateGoldenHash = 0x3f4b0557c0ce551eull;
constexpr float kPurchaseAt = 70.0f;   // metres after the start line
constexpr float kShortcutAt = 160.0f;
constexpr float kResetAt = 140.0f;

uint64_t gateFnv(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// The circuit's frame s metres after the start line, lifted.
KtMatrix4 gateFrame(float s, float lift) {
  const KtKartCircuit::Frame f = KtKartCircuit::centre(s);
  KtMatrix4 m;
  m.col[0] = {f.rx, 0.0f, f.rz, 0.0f};
  m.col[1] = {0.0f, 1.0f, 0.0f, 0.0f};
  m.col[2] = {f.fx, 0.0f, f.fz, 0.0f};
  m.col[3] = {f.x, f.y + lift, f.z, 1.0f};
  return m;
}

// A world object holding components as its children.
struct GateRaceObject {
  GateRaceObject(std::vector<KtGameComponent*> parts, const KtMatrix4& at) : children(std::move(parts)) {
    object.children = children.data();
    object.childCount = static_cast<uint32_t>(children.size());
    object.transform = at;
    for (KtGameComponent* c : children) c->parent = &object;
  }
  KtWorldObjectComponent object;
  std::vector<KtGameComponent*> children;
};

class RaceGateDeterminism : public RaceTestWorld, public ::testing::WithParamInterface<int> {
protected:
  RaceGateDeterminism() : workers(GetParam()) {
    if (GetParam() > 0) {
      desc.collisionWorkerSet = workers.set();
      desc.simulationWorkerSets[0] = workers.set();
      desc.simulationWorkerSets[1] = workers.set();
    }
  }
  void SetUp() override {
    RaceTestWorld::SetUp();
    if (HasFatalFailure()) return;
    setTyped("gates.purchase.bottle_prices", GameValueCode::kIntList, "5,10,15,20");
    setTyped("gates.purchase.bottle_enabled", GameValueCode::kBool, "true");
    setTyped("gates.shortcut.prices", GameValueCode::kIntList, "4,8,12,16");
    setValue("gates.purchase.cooldownTimer", "0.5");
    system.raceManager = &manager;
    ASSERT_EQ(system.registerMessages(NetworkMessaging::get().router()), 0);
  }
  // The purchase gate's trigger zone across the road and the shortcut gate's barrier, a solid
  // "GATE" box the karts meet, with its reset location before it.
  // The gate values went out with the driving tuning (published again, they would move what the
  // chase camera holds).
  void placeGates() {
    system.activate();
    zone = std::make_unique<KtStaticPhysicsComponent>(world.get());
    std::snprintf(zone->shape, sizeof(zone->shape), "box");
    zone->size = {14.0f, 3.0f, 4.0f, 0.0f};
    zone->hasLocalTransform = 0;
    zone->isTriggerZone = 1;
    purchase = std::make_unique<GateRaceObject>(std::vector<KtGameComponent*>{zone.get(), &purchaseControl, &purchaseNetwork, &trigger},
                                                gateFrame(kPurchaseAt, 1.5f));
    ASSERT_EQ(zone->createShape(), 0);
    zone->setTransform(purchase->object.transform);
    trigger.staticPhysics = zone.get();
    purchaseControl.network = &purchaseNetwork;
    purchaseNetwork.control = &purchaseControl;
    purchaseNetwork.trigger = &trigger;
    purchaseNetwork.objectIndex = 31;
    ASSERT_EQ(purchaseNetwork.activate(), 0);
    ASSERT_EQ(purchaseControl.activate(), 0);
    ASSERT_TRUE(purchaseControl.trackObject.isListed()) << "the main route passes the purchase gate";

    shortcut = std::make_unique<GateRaceObject>(std::vector<KtGameComponent*>{&shortcutControl, &shortcutNetwork}, gateFrame(kShortcutAt, 1.5f));
    resetObject = std::make_unique<GateRaceObject>(std::vector<KtGameComponent*>{&location}, gateFrame(kResetAt, 1.0f));
    barrier = std::make_unique<KtStaticPhysicsComponent>(world.get());
    std::snprintf(barrier->shape, sizeof(barrier->shape), "box");
    barrier->size = {14.0f, 3.0f, 0.6f, 0.0f};
    barrier->hasLocalTransform = 0;
    barrier->isTriggerZone = 0;
    barrier->parent = &shortcut->object;  // contacts lead to the gate
    ASSERT_EQ(barrier->createShape(), 0);
    barrier->setTransform(shortcut->object.transform);
    KtCollisionGeometry::refreshMaterial(barrier->getGeometry()->getRecord(), KtPhysics::makeTag("GATE"));
    ASSERT_NE(barrier->getGeometry()->getRecord()->material, nullptr) << "the track's materials have \"GATE\"";
    shortcutControl.network = &shortcutNetwork;
    shortcutNetwork.control = &shortcutControl;
    shortcutNetwork.objectIndex = 32;
    shortcutControl.resetLocationId = 4;
    location.id = 4;
    ASSERT_EQ(location.activate(), 0);
    ASSERT_EQ(shortcutNetwork.activate(), 0);
    ASSERT_EQ(shortcutControl.activate(), 0);
    ASSERT_TRUE(shortcutControl.trackObject.isListed()) << "the main route passes the shortcut gate";
  }
  void TearDown() override {
    (void)shortcutControl.deactivate();
    (void)shortcutNetwork.deactivate();
    (void)location.deactivate();
    (void)purchaseControl.deactivate();
    (void)purchaseNetwork.deactivate();
    barrier.reset();
    zone.reset();  // its shape goes with it
    GateMessages::unregisterHandlers(NetworkMessaging::get().router());
    RaceTestWorld::TearDown();
  }

  KtTestWorkers workers;
  GameplayObjectSystem system;
  std::unique_ptr<KtStaticPhysicsComponent> zone;
  PurchaseGateControl purchaseControl{&system.purchaseGates};
  PurchaseGateNetwork purchaseNetwork{&system.purchaseGates};
  StaticVsKartCollisionComponent trigger{&system.staticVsKart};
  ShortcutGateControl shortcutControl{&system.shortcutGates};
  ShortcutGateNetwork shortcutNetwork{&system.shortcutGates};
  ShortcutGateResetLocation location{&system.shortcutGates};
  std::unique_ptr<GateRaceObject> purchase, shortcut, resetObject;
  std::unique_ptr<KtStaticPhysicsComponent> barrier;
};

TEST_P(RaceGateDeterminism, TwentySecondsThroughAPurchaseGateAndAShortcutBarrierGiveTheGoldenHash) {
  useDrivingTuning();
  buildCircuitRoute();
  Utils::seedRandom(20261215u);
  spawnRace(20261215u);
  placeGates();
  // even slots can pay both gates, odd ones neither
  for (int i = 0; i < kRaceKarts; ++i) raceEntrants[i].currencies.setValue(RaceCurrencyWallet::kStars, i % 2 == 0 ? 30u : 3u);
  flow.requestRestartAsHost();
  restartRaceKarts();
  flow.requestState(eRaceStarting);
  ASSERT_TRUE(runUntil(eRaceRunning, 60 * 10));
  KtCaptureLog log;
  // Who drives through the barrier's plane, within its width.
  const KtMatrix4 gate = gateFrame(kShortcutAt, 0.0f);
  const auto along = [&](int i, const KtVector4& axis) {
    const KtVector4 p = raceKarts[i]->getPhysics().getTransform().col[3];
    return (p.x - gate.col[3].x) * axis.x + (p.z - gate.col[3].z) * axis.z;
  };
  float before[kRaceKarts];
  bool crossed[kRaceKarts] = {};
  for (int i = 0; i < kRaceKarts; ++i) before[i] = along(i, gate.col[2]);
  for (int frame = 0; frame < 60 * 20; ++frame) {
    pedals(raceKarts[0], 0.9f, 0.0f, steerToLane(*raceKarts[0], 0.0f));
    step();
    ASSERT_EQ(system.update(kStep), 0);
    for (int i = 0; i < kRaceKarts; ++i) {
      const float now = along(i, gate.col[2]);
      if (before[i] < 0.0f && now >= 0.0f && now < 3.0f && std::fabs(along(i, gate.col[0])) < 7.0f) crossed[i] = true;
      before[i] = now;
    }
  }
  for (int i = 0; i < kRaceKarts; ++i)
    EXPECT_EQ(crossed[i], i % 2 == 0) << "kart " << i << ": the paying karts drive through the solid barrier, the others never";
  const std::string lines = log.text();
  EXPECT_NE(lines.find("PurchaseGate 31: sold"), std::string::npos) << "a kart that can pay buys";
  EXPECT_NE(lines.find("PurchaseGate 31: rejected"), std::string::npos) << "one that cannot is refused";
  EXPECT_NE(lines.find("ShortcutGate 32: pass sold"), std::string::npos);
  EXPECT_NE(lines.find("passes on its pass"), std::string::npos) << "a paying kart drives through the barrier";
  EXPECT_NE(lines.find("ShortcutGate 32: rejected"), std::string::npos) << "one that cannot pay is sent back";
  for (int i = 0; i < kRaceKarts; ++i)
    EXPECT_EQ(raceEntrants[i].score.lap == 1 && raceEntrants[i].shortcutPass.state == ShortcutGatePass::kPaid, i % 2 == 0) << "kart " << i;
  uint64_t hash = 1469598103934665603ull;
  for (const Kart* kart : raceKarts) {
    const KtMatrix4 body = kart->getPhysics().getTransform();
    const KtVector4 v = kart->getPhysics().getLinearVelocity();
    hash = gateFnv(hash, &body, sizeof(body));
    hash = gateFnv(hash, &v, sizeof(v));
  }
  for (const Entrant& entrant : raceEntrants) {
    const uint32_t stars = entrant.currencies.getRecord(RaceCurrencyWallet::kStars);
    hash = gateFnv(hash, &stars, sizeof(stars));
    hash = gateFnv(hash, &entrant.shortcutPass.state, sizeof(entrant.shortcutPass.state));
  }
  hash = gateFnv(hash, &purchaseControl.state, sizeof(purchaseControl.state));
  hash = gateFnv(hash, &powerups->useCount, sizeof(powerups->useCount));
  EXPECT_EQ(hash, kGateGoldenHash) << std::hex << "0x" << hash << " (workers " << GetParam() << ")";
}

INSTANTIATE_TEST_SUITE_P(Workers, RaceGateDeterminism, ::testing::Values(0, 3));
} // namespace
