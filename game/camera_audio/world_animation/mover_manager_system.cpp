// The mover manager: lists, node resolution, the per-frame order, operations by name hash and
// the category-17 messages.
#include "camera_audio/world_animation/mover_manager_system.h"
#include "ui/scripting/visual_scripting_system.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "camera_audio/world_animation/fountain_component.h"
#include "camera_audio/world_animation/mover_base_class.h"
#include "camera_audio/world_animation/mover_node_component.h"
#include "camera_audio/world_animation/mover_net_messages.h"
#include "camera_audio/world_animation/travellator_zone_component.h"
#include "framework/game_clock.h"
#include "framework/game_module.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/race_flow_queries.h"
#include "game_stand_in_systems.h"
#include "world/kt_game_object_builder_module.h"

#include <cstring>

KT_DEFINE_TYPE(MoverManagerSystem, "MoverManager", &GameSubsystem::s_typeInfo);

namespace {
constexpr uint32_t kUnbounded = 0xFFFFFFFFu;

template <class T>
KtErrorCode addListed(KtVector<T*>& list, T* item, const char* what) {
  KT_FAIL_IF(list.append(item) != 0, KtErr::kNoMemory, "MoverManager: no room for a %s", what);
  return 0;
}

template <class T>
KtErrorCode removeListed(KtVector<T*>& list, T* item, const char* what) {
  for (uint32_t i = 0; i < list.count(); ++i) {
    if (list[i] != item) continue;
    list.remove(i);
    if (list.count() == 0) (void)list.setCapacity(0, kUnbounded);  // an empty list keeps no storage
    return 0;
  }
  return KT_FAIL(KtErr::kNotFound, "MoverManager: the %s is not listed", what);
}
} // namespace

GameSubsystem* MoverManagerSystem::make(KtIAllocPool* heap) { return ktPoolNew<MoverManagerSystem>(heap); }

MoverManagerSystem::MoverManagerSystem(KtIAllocPool* pool)
    : m_systemPool(pool != nullptr ? pool : &KtMemorySystem::getDefault()), m_raceObjectsPool(m_systemPool),
      m_movers(m_systemPool), m_allNodes(m_systemPool), m_pendingNodes(m_systemPool), m_fountains(m_systemPool),
      m_lilyPads(m_systemPool), m_travellators(m_systemPool) {
  (void)m_movers.setCapacity(0, kUnbounded);
  (void)m_allNodes.setCapacity(0, kUnbounded);
  (void)m_pendingNodes.setCapacity(0, kUnbounded);
  (void)m_fountains.setCapacity(0, kUnbounded);
  (void)m_lilyPads.setCapacity(0, kUnbounded);
  (void)m_travellators.setCapacity(0, kUnbounded);
}

MoverManagerSystem::~MoverManagerSystem() { (void)shutdown(); }

KtErrorCode MoverManagerSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  if (KtIAllocPool* system = maps != nullptr ? maps->findPool("UPDATE", "SYSTEM_MODULES") : nullptr) m_systemPool = system;
  // Race objects share the system heap where the memory map has no heap of their own.
  KtIAllocPool* objects = maps != nullptr ? maps->findPool("UPDATE", "RACE_OBJECTS") : nullptr;
  m_raceObjectsPool = objects != nullptr ? objects : m_systemPool;
  if (owner != nullptr && raceManager == nullptr) raceManager = owner->getRaceManagerSystem();
  if (owner != nullptr && animModule == nullptr) animModule = owner->getKtAnimModule();
  if (m_router == nullptr)
    if (KtErrorCode code = registerHandlers(NetworkMessaging::get().router())) return code;
  return 0;
}

KtErrorCode MoverManagerSystem::postInitialise() {
  KtGameObjectBuilderModule* builder = owner != nullptr ? owner->getKtGameObjectBuilderModule() : nullptr;
  KtGameObjectDefinitions* definitions = builder != nullptr ? builder->getDefinitions() : nullptr;
  if (owner != nullptr && animationSync == nullptr)
    if (auto* scripts = dynamic_cast<game::VisualScriptingSystem*>(owner->getVisualScriptingSystem())) animationSync = scripts->moverSync();
  if (definitions == nullptr || m_factoriesRegistered) return 0;
  m_factoriesRegistered = true;
  return m_factories.registerAll(*definitions, m_raceObjectsPool, this);
}

void MoverManagerSystem::activate() {
  m_ghostTime = GameValueDatabase::findValue("mover.hazard.ghost_time");
  m_ghostFlashTime = GameValueDatabase::findValue("mover.hazard.ghost_flash_time");
  enabled = 1;
}

KtErrorCode MoverManagerSystem::shutdown() {
  if (m_factoriesRegistered) {
    KtGameObjectBuilderModule* builder = owner != nullptr ? owner->getKtGameObjectBuilderModule() : nullptr;
    if (builder != nullptr && builder->getDefinitions() != nullptr) m_factories.unregisterAll(*builder->getDefinitions());
    m_factoriesRegistered = false;
  }
  if (m_router != nullptr) unregisterHandlers(*m_router);
  (void)m_movers.setCapacity(0, kUnbounded);
  (void)m_allNodes.setCapacity(0, kUnbounded);
  (void)m_pendingNodes.setCapacity(0, kUnbounded);
  (void)m_fountains.setCapacity(0, kUnbounded);
  (void)m_lilyPads.setCapacity(0, kUnbounded);
  (void)m_travellators.setCapacity(0, kUnbounded);
  return 0;
}

float MoverManagerSystem::raceTime() const { return m_raceTimeOverride >= 0.0f ? m_raceTimeOverride : GameClock::getRaceTime(); }

int32_t MoverManagerSystem::raceFlowState() const { return raceManager != nullptr ? raceManager->getRaceFlowState() : 0; }

float MoverManagerSystem::ghostTime() const {
  if (m_ghostOverride[0] >= 0.0f) return m_ghostOverride[0];
  return m_ghostTime != nullptr ? GameValueFloat::readNumber(m_ghostTime->value) : 0.0f;
}

float MoverManagerSystem::ghostFlashTime() const {
  if (m_ghostOverride[1] >= 0.0f) return m_ghostOverride[1];
  return m_ghostFlashTime != nullptr ? GameValueFloat::readNumber(m_ghostFlashTime->value) : 0.0f;
}

KtErrorCode MoverManagerSystem::update(float dt) {
  resolveNodes();
  if (raceFlowState() != 0) {
    if (nodesResolved != 0) {
      const float t = raceTime();
      for (uint32_t i = 0; i < m_movers.count(); ++i) m_movers[i]->update(t);
      for (uint32_t i = 0; i < m_movers.count(); ++i) m_movers[i]->updateContacts(dt);
    }
    for (uint32_t i = 0; i < m_fountains.count(); ++i) m_fountains[i]->update(static_cast<double>(dt));
    for (uint32_t i = 0; i < m_lilyPads.count(); ++i) m_lilyPads[i]->update(dt);
    for (uint32_t i = 0; i < m_travellators.count(); ++i) m_travellators[i]->update(static_cast<double>(dt));
  }
  for (uint32_t i = 0; i < m_movers.count(); ++i) m_movers[i]->updateBounds();
  return 0;
}

void MoverManagerSystem::resolveNodes() {
  if (nodesResolved != 0) return;
  nodesResolved = 1;
  for (uint32_t m = 0; m < m_movers.count(); ++m) {
    MoverBaseClass* mover = m_movers[m];
    while (mover->nodesComplete == 0) {
      const char* wanted = mover->nextNodeName();
      MoverNodeComponent* found = nullptr;
      for (uint32_t n = 0; wanted != nullptr && found == nullptr && n < m_allNodes.count(); ++n)
        if (std::strcmp(m_allNodes[n]->name, wanted) == 0) found = m_allNodes[n];
      if (found == nullptr) {
        // Every mover waits for the missing node: say so once.
        if (!m_unresolvedLogged)
          KtLog::warning("GAME", "MoverManager: mover %s waits for node %s; no mover moves\n", mover->getName(),
                         wanted != nullptr ? wanted : "(none)");
        m_unresolvedLogged = true;
        nodesResolved = 0;
        break;
      }
      if (mover->addNode(found) != 0) {
        nodesResolved = 0;
        break;
      }
      (void)removeListed(m_pendingNodes, found, "pending node");
    }
  }
}

KtErrorCode MoverManagerSystem::addMover(MoverBaseClass* mover) {
  nodesResolved = 0;
  return addListed(m_movers, mover, "mover");
}

KtErrorCode MoverManagerSystem::removeMover(MoverBaseClass* mover) { return removeListed(m_movers, mover, "mover"); }

KtErrorCode MoverManagerSystem::addNode(MoverNodeComponent* node) {
  if (KtErrorCode code = addListed(m_allNodes, node, "node")) return code;
  if (KtErrorCode code = addListed(m_pendingNodes, node, "node")) {
    (void)removeListed(m_allNodes, node, "node");
    return code;
  }
  return 0;
}

KtErrorCode MoverManagerSystem::removeNode(MoverNodeComponent* node) {
  const KtErrorCode code = removeListed(m_allNodes, node, "node");
  for (uint32_t i = 0; i < m_pendingNodes.count(); ++i)
    if (m_pendingNodes[i] == node) m_pendingNodes.remove(i--);
  return code;
}

KtErrorCode MoverManagerSystem::addFountain(FountainComponent* fountain) { return addListed(m_fountains, fountain, "fountain"); }
KtErrorCode MoverManagerSystem::removeFountain(FountainComponent* fountain) { return removeListed(m_fountains, fountain, "fountain"); }
KtErrorCode MoverManagerSystem::addLilyPad(LillypadComponent* pad) { return addListed(m_lilyPads, pad, "lily pad"); }
KtErrorCode MoverManagerSystem::removeLilyPad(LillypadComponent* pad) { return removeListed(m_lilyPads, pad, "lily pad"); }
KtErrorCode MoverManagerSystem::addTravellator(TravellatorZoneComponent* zone) { return addListed(m_travellators, zone, "travellator"); }
KtErrorCode MoverManagerSystem::removeTravellator(TravellatorZoneComponent* zone) {
  return removeListed(m_travellators, zone, "travellator");
}

MoverBaseClass* MoverManagerSystem::findMover(uint32_t hash) const {
  for (uint32_t i = 0; i < m_movers.count(); ++i) {
    const char* name = m_movers[i]->getName();
    if (name[0] != 0 && KtHash::djb2(name) == hash) return m_movers[i];
  }
  return nullptr;
}

void MoverManagerSystem::startMover(uint32_t hash, float t) {
  if (MoverBaseClass* mover = findMover(hash)) mover->startAt(t);
}
void MoverManagerSystem::disableMover(uint32_t hash) {
  if (MoverBaseClass* mover = findMover(hash)) mover->disable();
}
void MoverManagerSystem::stopMover(uint32_t hash) {
  if (MoverBaseClass* mover = findMover(hash)) mover->stop();
}
void MoverManagerSystem::pauseMover(uint32_t hash) {
  if (MoverBaseClass* mover = findMover(hash)) mover->pause();
}
void MoverManagerSystem::continueMover(uint32_t hash, float t) {
  if (MoverBaseClass* mover = findMover(hash)) mover->continueAt(t);
}
int32_t MoverManagerSystem::collideMover(uint32_t hash, Kart* kart) {
  MoverBaseClass* mover = findMover(hash);
  return mover != nullptr ? mover->collide(kart) : 0;
}

void MoverManagerSystem::restartAll() {
  for (uint32_t i = 0; i < m_movers.count(); ++i) m_movers[i]->restart();
}
