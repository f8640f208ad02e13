// The power-up tests' fixture.
#include "powerup_test_world.h"

#include "framework/gamevalues/game_value.h"
#include "kart/kart.h"
#include "kart/kart_parameter_table.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"

#include <cmath>

// Stages a running race for the power-up tests and clears it away afterwards. SetUp spawns the
// grid before it creates the manager and the message handlers, then subscribes m_used, which is
// how a POWERUPUSED post reaches onUsed and ends up in the used list. The kartBodies flag steers
// SetUp and publishValues alike, while placeKart asks the kart itself whether it has a body. The
// other helpers write weighting values by key or work on the physics world.
void PowerupTestWorld::SetUp() {
  KartTestWorld::SetUp();
  race.raceFlowState = 4;
  system->raceManager = &race;
  WeaponSpawner::get().clear();
  for (uint8_t& on : settings.rules.enabledPowerups) on = 1;
  if (kartBodies) {
    KartParameterTable::unload();  // its handles go with the database the tuning replaces
    useDrivingTuning();
  }
  spawnGrid();
  // no step runs here: the bodies' broadphase entries are put where the grid stands them
  for (Kart* kart : karts)
    if (kart != nullptr && kart->getPhysics().body != nullptr) kart->getPhysics().body->updateBroadphase();
  manager = std::make_unique<PowerupManager>(&pool);
  handlers = std::make_unique<PowerupMessageHandlers>(NetworkMessaging::get());
  ASSERT_EQ(handlers->registerHandlers(), 0);
  ASSERT_EQ(bus->subscribe("POWERUPUSED", &m_used), 0);
}

void PowerupTestWorld::publishValues() {
  KartTestWorld::publishValues();
  if (!kartBodies) return;
  // The order matters: the table is emptied, filled again from values, and only then do the karts
  // read their parameters from it.
  KartParameterTable::unload();
  KartClassParameters first;
  KartParameterTable::load(first, nullptr, values.get());
  for (Kart* kart : karts)
    if (kart != nullptr) kart->loadParameters();
}

void PowerupTestWorld::placeKart(Kart* kart, const KtMatrix4& m) {
  kart->placeAt(m);
  // A kart without a body is finished after placeAt. One with a body needs the same transform
  // there, and its broadphase entries refreshed last so that they match the new place.
  if (kart->getPhysics().body == nullptr) return;
  kart->getPhysics().setTransform(m);
  kart->getPhysics().body->updateBroadphase();
}

void PowerupTestWorld::TearDown() {
  // The stored hash names the message to unsubscribe from, so it is zeroed only afterwards.
  bus->unsubscribe(m_used.hash, &m_used);
  m_used.hash = 0;
  handlers->unregisterHandlers();
  handlers.reset();
  manager.reset();
  WeaponSpawner::get().clear();
  KartTestWorld::TearDown();
}

void PowerupTestWorld::onUsed(MessageRecord* record) {
  struct Payload {
    MessageRecord header;
    uint32_t kind;
    Kart* kart;
  };
  // This overlay holds only while Payload matches the posted message's layout: header first, then
  // kind, then kart.
  const auto* payload = reinterpret_cast<const Payload*>(record);
  used.push_back(Used{payload->kind, payload->kart});
}

void PowerupTestWorld::useStandardTable() {
  setMask("powerup_weighting.weighting.powerup_pickup._PowerupWeightingTable_instancebitmask0_", 0x1);
  setTyped("powerup_weighting.weighting.powerup_pickup.PowerupWeightingTable_0._metadata_", GameValueCode::kString, "Standard");
}

void PowerupTestWorld::setKindLists(const char* kind, const std::string& human, const std::string& ai, const std::string& boost) {
  const std::string base = "powerup_weighting.weighting.powerup_pickup.PowerupWeightingTable_0.";
  // Each filled list is written once per phase, so three filled lists give nine values. For a kind
  // "x", the ai list goes to ai_first_lap.x, ai_middle_laps.x and ai_final_lap.x under the table's
  // path.
  for (const char* phase : {"first_lap", "middle_laps", "final_lap"}) {
    if (!human.empty()) setTyped((base + phase + "." + kind).c_str(), GameValueCode::kFloatList, human.c_str());
    if (!ai.empty()) setTyped((base + "ai_" + phase + "." + kind).c_str(), GameValueCode::kFloatList, ai.c_str());
    if (!boost.empty()) setTyped((base + "perkboost_" + phase + "." + kind).c_str(), GameValueCode::kFloatList, boost.c_str());
  }
}

KtPhysicsFixedObject* PowerupTestWorld::fixedBox(const KtVector4& halfExtents, const KtVector4& at, const char* tag, float tilt) {
  KtPhysicsGeometryDesc g;
  g.typeParams.vec[0] = {halfExtents.x, halfExtents.y, halfExtents.z, 0.0f};
  g.rayQueryable = 1;
  g.materialId = KtPhysics::makeTag(tag);
  KtPhysicsFixedObjectDesc fixed;
  fixed.geometries[0] = world->createBoxGeometry(g, nullptr);
  fixed.geometryCount = 1;
  // These columns are the box's own x and y axes after the turn. A tilt of a quarter turn gives
  // (0, 1, 0) and (-1, 0, 0), so the box's x side then points up.
  fixed.transform.col[0] = {std::cos(tilt), std::sin(tilt), 0.0f, 0.0f};
  fixed.transform.col[1] = {-std::sin(tilt), std::cos(tilt), 0.0f, 0.0f};
  fixed.transform.col[3] = {at.x, at.y, at.z, 1.0f};
  fixed.hasTransform = 1;
  return fixed.geometries[0] != nullptr ? world->createFixedObject(fixed) : nullptr;
}

void PowerupTestWorld::stepPhysics(float dt) {
  world->step(dt);
  world->finishStep();
}
