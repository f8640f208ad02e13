// The spawn pools: building, spawning, despawning, the per-frame update and the clean-up.
#include "weapons/spawning/world_object_spawn_system.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_map.h"
#include "base/value/kt_value_type.h"
#include "framework/game_clock.h"
#include "framework/game_module.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "framework/network/net_message_category_registry.h"
#include "framework/network/net_race_coordinator.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart/kart_system.h"

#include <cmath>

// Keeps world objects in pools by type, so that a spawn reuses a parked object instead of making
// one. An instance goes from the free list to the live list in start, to the released list in
// release, and back to the free list in reclaim, which parks the object and resets its components.
// Types must be requested and have settings before buildPools runs, as it skips the others. During
// a session spawns and despawns are sent to the peers, whose messages go through the same start
// and release steps. Each update runs the components, then ages a few of the pools.
KT_DEFINE_TYPE(IManagedObject, "IManagedObject", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(WorldObjectSpawnSystem, "WorldObjectSpawnSystem", &RaceGameSubsystem::s_typeInfo);

namespace {
// The system constructed last. The destructor clears it only while it still names that same
// system, so destroying an older one leaves a newer one registered.
WorldObjectSpawnSystem* g_spawns = nullptr;

KtMatrix4 parkedTransform() {
  KtMatrix4 m;
  m.col[3] = {WorldObjectSpawnSystem::kParked, WorldObjectSpawnSystem::kParked, WorldObjectSpawnSystem::kParked, 1.0f};
  return m;
}
} // namespace

IManagedObject::~IManagedObject() {
  if (instance != nullptr) instance->componentCount = 0;  // its object's other components go with it
}

// Goes through the pool to the system that owns it, so a component needs no global lookup. A
// component outside a pool does nothing here.
void IManagedObject::despawn(bool fromNetwork) {
  if (instance != nullptr && instance->pool != nullptr) instance->pool->system->despawnInstance(instance, fromNetwork);
}

// kWOSSTypeCount, one past the last valid type, stands for a component that is in no pool.
uint32_t IManagedObject::getSpawnType() const {
  return instance != nullptr && instance->pool != nullptr ? instance->pool->type : kWOSSTypeCount;
}

// The links live in the instance itself, so it can be on one list at a time and must be removed
// from its old list before it is pushed here.
void WOSSList::pushBack(WOSSInstance* i) {
  i->prev = tail, i->next = nullptr;
  (tail != nullptr ? tail->next : head) = i;
  tail = i;
  ++count;
}

// The instance must be on this very list, which is not checked: at an end of the chain the code
// rewrites this list's head or tail. Its links are cleared, so a loop that removes as it walks has
// to read next beforehand.
void WOSSList::remove(WOSSInstance* i) {
  (i->prev != nullptr ? i->prev->next : head) = i->next;
  (i->next != nullptr ? i->next->prev : tail) = i->prev;
  i->prev = i->next = nullptr;
  --count;
}

WorldObjectSpawnSystem::WorldObjectSpawnSystem(KtIAllocPool* heap)
    : m_heap(heap != nullptr ? heap : &KtMemorySystem::getDefault()), m_clock(&GameClock::getRaceTime) {
  g_spawns = this;
}

WorldObjectSpawnSystem::~WorldObjectSpawnSystem() {
  destroyPools();
  if (g_spawns == this) g_spawns = nullptr;
}

GameSubsystem* WorldObjectSpawnSystem::make(KtIAllocPool* heap) { return ktPoolNew<WorldObjectSpawnSystem>(heap, heap); }

WorldObjectSpawnSystem* WorldObjectSpawnSystem::get() { return g_spawns; }

// A delegate's hash of 0 means it is not subscribed. That makes repeated calls harmless: switching
// on skips delegates already heard, switching off skips those that never were.
void WorldObjectSpawnSystem::subscribe(bool on) {
  MessageSystem* bus = MessageSystem::get();
  const struct {
    const char* name;
    MessageDelegate* delegate;
  } kEvents[] = {{"WORLD_LOAD_END", &m_loadEnd},
                 {"SPAWN_POOLS_BUILD", &m_buildPools},
                 {"WORLD_UNLOAD_BEGIN", &m_unload},
                 {"RACE_FLOW_RESTART", &m_restart}};
  for (const auto& event : kEvents) {
    if (on && bus != nullptr && event.delegate->hash == 0 && bus->subscribe(event.name, event.delegate) != 0)
      KtLog::warning("GAME", "WorldObjectSpawnSystem: %s will not be heard\n", event.name);
    if (!on && event.delegate->hash != 0) {
      if (bus != nullptr) bus->unsubscribe(event.delegate->hash, event.delegate);
      // Cleared even when the bus is already gone, so that a later subscribe(true) does not take
      // the delegate for a subscribed one.
      event.delegate->hash = 0;
    }
  }
}

KtErrorCode WorldObjectSpawnSystem::initialise() {
  if (owner != nullptr) {
    // A control, coordinator or network that was set beforehand is kept; the owner's or the global
    // one only fills a gap.
    if (!m_controlSet) {
      m_worldControl = RaceWorldObjectControl(owner->getKtWorldObjectControlModule());
      m_control = &m_worldControl;
    }
    if (m_coordinator == nullptr) m_coordinator = owner->getNetRaceCoordinator();
  }
  if (m_network == nullptr) m_network = &NetworkMessaging::get();
  subscribe(true);
  if (!m_handlersRegistered) {
    NetworkMessageRouter& router = m_network->router();
    // Every spawn message id goes to one handler, because the context carries its own header id
    // and type. The flag keeps a second initialise from binding the handlers again.
    for (uint32_t id = WOSSSpawnContext::kBase; id <= WOSSSpawnContext::kWeaponDetached; ++id)
      (void)NetMessageCategoryRegistry::bind(router, id, NetworkMessageRouter::Handler::fromMember(this, &WorldObjectSpawnSystem::onSpawnMessage));
    (void)NetMessageCategoryRegistry::bind(router, WOSSDespawnMessage::kId,
                                 NetworkMessageRouter::Handler::fromMember(this, &WorldObjectSpawnSystem::onDespawnMessage));
    m_handlersRegistered = true;
  }
  return 0;
}

// Events and messages are cut off before the pools are destroyed. The unbinding runs in one sweep
// from kBase to the despawn id, so it relies on that id lying above the spawn ids.
KtErrorCode WorldObjectSpawnSystem::shutdown() {
  subscribe(false);
  if (m_handlersRegistered && m_network != nullptr)
    for (uint32_t id = WOSSSpawnContext::kBase; id <= WOSSDespawnMessage::kId; ++id) NetMessageCategoryRegistry::unbind(m_network->router(), id);
  m_handlersRegistered = false;
  destroyPools();
  return 0;
}

void WorldObjectSpawnSystem::activate() {
  GameValueDatabase* database = GameValueDatabase::instance();
  if (database == nullptr) return;
  GameValueCollection types(database, "spawners.WOSSTypes", "WOSSType");
  for (uint32_t t = 0; t < kWOSSTypeCount; ++t) {
    uint8_t found = 0;
    GameValueCollection entry = types.findInstanceByName(WOSSTypes::name(t), &found);
    // Starts from the defaults for each type, and is stored even when the database has no entry. A
    // type that is missing there therefore loses whatever setTypeSettings gave it earlier; without
    // a database all settings stay as they are.
    WOSSTypeSettings settings;
    if (found != 0) {
      settings.instanceCount = GameValueInt::read(entry.getField("instance_count")->value);
      settings.cleanupEnabled = GameValueBool::read(entry.getField("cleanup.enabled")->value);
      settings.activeLife = GameValueFloat::readNumber(entry.getField("cleanup.Life.active_life")->value);
      settings.passiveLife = GameValueFloat::readNumber(entry.getField("cleanup.Life.passive_life")->value);
      settings.localOnly = GameValueBool::read(entry.getField("cleanup.local_only")->value);
    }
    m_settings[t] = settings;
  }
}

void WorldObjectSpawnSystem::onRaceActivate() {
  localOwnerId = m_network != nullptr ? m_network->localPeerId() : 0;
  cleanupCursor = 0;
}

void WorldObjectSpawnSystem::onRaceDeactivate() { localOwnerId = 0; }

// Only marks the type. The pool is made by the next buildPools, which clears all marks afterwards,
// and destroyPools clears them too.
void WorldObjectSpawnSystem::requestType(uint32_t type) {
  if (type < kWOSSTypeCount) m_requested[type] = 1;
}

void WorldObjectSpawnSystem::setTypeSettings(uint32_t type, const WOSSTypeSettings& settings) {
  if (type < kWOSSTypeCount) m_settings[type] = settings;
}

void WorldObjectSpawnSystem::buildPools() {
  uint32_t built = 0;
  for (uint32_t t = 0; t < kWOSSTypeCount; ++t) {
    // An existing pool is kept as it is, so a second build adds only the types that are new, and
    // changed settings do not resize a pool already made.
    if (m_requested[t] != 0 && m_pools[t] == nullptr && m_settings[t].instanceCount > 0) m_pools[t] = createPool(t);
    built += m_pools[t] != nullptr ? 1 : 0;
  }
  // Rounds a fifteenth of the pools to the nearest whole number, so a full round of clean-up takes
  // about 15 updates when there are many. 30 pools give 2.5, cut to 2 per frame; 7 give 0.97, cut
  // to 0 and raised to 1 below, as 0 would stop the clean-up.
  const uint32_t perFrame = static_cast<uint32_t>(static_cast<float>(built) / 15.0f + 0.5f);
  cleanupPerFrame = perFrame > 0 ? perFrame : 1;
  for (uint8_t& flag : m_requested) flag = 0;
}

WOSSPool* WorldObjectSpawnSystem::createPool(uint32_t type) {
  uint32_t capacity = static_cast<uint32_t>(m_settings[type].instanceCount);
  if (capacity > kMaxPoolSize) {
    KtLog::warning("GAME", "WOSS: %s asks for %u objects, %u made\n", WOSSTypes::name(type), capacity, kMaxPoolSize);
    capacity = kMaxPoolSize;
  }
  WOSSPool* pool = ktPoolNew<WOSSPool>(m_heap, this, type, m_settings[type]);
  // Raw memory for the full capacity. Instances are constructed in it one at a time below, and
  // only as many as objects could be made.
  void* block = pool != nullptr ? m_heap->allocateAligned(capacity * sizeof(WOSSInstance), alignof(WOSSInstance)) : nullptr;
  if (block == nullptr) {
    if (pool != nullptr) ktPoolDelete(m_heap, pool);
    (void)KT_FAIL(KtErr::kNoMemory, "WOSS: no room for the %s pool", WOSSTypes::name(type));
    return nullptr;
  }
  pool->instances = static_cast<WOSSInstance*>(block);
  // every object is made parked, far from the track
  KtValueMap overrides(m_heap);
  KtIValueContainer* object = nullptr;
  KtOwnedValue transform(*KtValueType::findByName(KtShortName("matrix4")));
  const KtMatrix4 parked = parkedTransform();
  transform.set(&parked);
  if (overrides.createContainer(1, 0, object) == 0 && object->addValueCopy(KtShortName("transform"), transform) == 0 &&
      overrides.addContainer(KtShortName("WorldObject"), object) != 0)
    object->destroy();
  for (uint32_t i = 0; i < capacity; ++i) {
    KtWorldObjectHandle made = m_control != nullptr ? m_control->make(WOSSTypes::name(type), &overrides) : nullptr;
    if (made == nullptr) break;  // logged there; the pool is as large as what was made
    // The capacity grows only once an object exists, so the entries below it are exactly the
    // constructed ones, and destroyPool can walk them without further tests.
    WOSSInstance* instance = new (&pool->instances[pool->capacity++]) WOSSInstance();
    instance->pool = pool;
    instance->object = made;
    KtGameComponent* found[WOSSInstance::kMaxComponents];
    instance->componentCount = m_control->findComponents(made, &IManagedObject::s_typeInfo, found, WOSSInstance::kMaxComponents);
    for (uint32_t c = 0; c < instance->componentCount; ++c) {
      instance->components[c] = static_cast<IManagedObject*>(found[c]);
      // The back pointer is set before onTakenFromPool, so that the component can already reach
      // its instance and pool from there.
      instance->components[c]->instance = instance;
      instance->components[c]->onTakenFromPool();
    }
    pool->freeList.pushBack(instance);
  }
  KtLog::outputArgs("GAME", "WOSS: pool %s capacity %u\n", WOSSTypes::name(type), pool->capacity);
  return pool;
}

void WorldObjectSpawnSystem::destroyPool(uint32_t type) {
  WOSSPool* pool = m_pools[type];
  if (pool == nullptr) return;
  // Walks the array and not the lists, so live, released and free instances are all taken down.
  for (uint32_t i = 0; i < pool->capacity; ++i) {
    WOSSInstance& instance = pool->instances[i];
    for (uint32_t c = 0; c < instance.componentCount; ++c) {
      instance.components[c]->onReturnedToPool();
      // Cleared before the object is destroyed, so that the component's destructor finds no
      // instance and leaves the record alone.
      instance.components[c]->instance = nullptr;
    }
    if (m_control != nullptr) m_control->destroy(instance.object);
  }
  ktPoolFree(m_heap, pool->instances);
  ktPoolDelete(m_heap, pool);
  m_pools[type] = nullptr;
}

void WorldObjectSpawnSystem::destroyPools() {
  for (uint32_t t = 0; t < kWOSSTypeCount; ++t) destroyPool(t);
  for (uint8_t& flag : m_requested) flag = 0;
}

// Releases directly and not through despawnInstance, so no despawn messages are sent. The pools
// and their objects stay, with every instance back on the free list.
void WorldObjectSpawnSystem::restart() {
  for (WOSSPool* pool : m_pools) {
    if (pool == nullptr) continue;
    while (WOSSInstance* instance = pool->liveList.head) release(*instance);
    reclaimReleased(*pool);
  }
  cleanupCursor = 0;
}

// Without a coordinator every spawn gets sequence 0, and the ids no longer tell the instances of
// one owner apart.
uint32_t WorldObjectSpawnSystem::nextSequence() { return m_coordinator != nullptr ? m_coordinator->nextObjectId() : 0; }

void WorldObjectSpawnSystem::park(WOSSInstance& instance) {
  if (m_control != nullptr) m_control->setTransform(instance.object, parkedTransform());
}

// The first half of a despawn: the instance leaves the live list but keeps its ids, its place and
// its components' state. The rest waits for reclaim, so a component may despawn itself in the
// middle of its own update. The instance must be on the live list.
void WorldObjectSpawnSystem::release(WOSSInstance& instance) {
  instance.released = 1;
  instance.pool->liveList.remove(&instance);
  instance.list = WOSSInstance::kReleased;
  instance.pool->releasedList.pushBack(&instance);
}

// The second half of a despawn, for an instance on the live or the released list; the list field
// says which one to unlink from. It must not be called for a free instance, which would be taken
// off the wrong list.
void WorldObjectSpawnSystem::reclaim(WOSSInstance& instance) {
  WOSSPool& pool = *instance.pool;
  (instance.list == WOSSInstance::kLive ? pool.liveList : pool.releasedList).remove(&instance);
  instance.released = 1;
  instance.ownerId = 0;
  instance.sequence = 0;
  park(instance);
  for (uint32_t c = 0; c < instance.componentCount; ++c) instance.components[c]->reset();
  instance.list = WOSSInstance::kFree;
  pool.freeList.pushBack(&instance);
}

void WorldObjectSpawnSystem::reclaimReleased(WOSSPool& pool) {
  while (WOSSInstance* instance = pool.releasedList.head) reclaim(*instance);
}

// Tries the cheapest source first: a free instance, then released ones not yet reclaimed, then the
// eviction of a live one. The result is still on the free list, and start takes it off. Null means
// that nothing could be evicted either.
WOSSInstance* WorldObjectSpawnSystem::take(WOSSPool& pool) {
  if (pool.freeList.head == nullptr) reclaimReleased(pool);
  if (pool.freeList.head == nullptr && !evict(pool)) return nullptr;
  return pool.freeList.head;
}

IManagedObject* WorldObjectSpawnSystem::start(WOSSPool& pool, WOSSInstance& instance, const WOSSSpawnContext& context, bool local,
                                              bool quiet) {
  pool.freeList.remove(&instance);
  instance.list = WOSSInstance::kLive;
  pool.liveList.pushBack(&instance);
  if (pool.liveList.count > pool.peakLive) pool.peakLive = pool.liveList.count;
  instance.released = 0;
  // Type, owner and sequence together name the instance on every peer. They are set before the
  // components see the context, so a component can already read them from its instance.
  instance.ownerId = context.ownerId;
  instance.sequence = context.sequence;
  instance.localSpawn = local ? 1 : 0;
  instance.quiet = quiet ? 1 : 0;
  // the weapon contexts' components place their objects themselves
  if (m_control != nullptr)
    m_control->setTransform(instance.object, context.header.id == WOSSSpawnContext::kTransform ? context.transform.toMatrix() : KtMatrix4());
  // Runs after the object was moved, so that a place chosen by a component is the one that stays.
  for (uint32_t c = 0; c < instance.componentCount; ++c) instance.components[c]->applySpawnContext(context);
  // A type without an active life starts out passive, and so is among the first to be evicted.
  instance.state = pool.settings.activeLife > 0.0f ? WOSSInstance::kActive : WOSSInstance::kPassive;
  instance.stateStart = m_clock != nullptr ? m_clock() : 0.0f;
  if (!quiet || KtLog::frameTraces())
    KtLog::outputArgs("GAME", "WOSS: spawn %s owner %u sequence %u%s\n", WOSSTypes::name(pool.type), instance.ownerId,
                      instance.sequence, local ? "" : " (remote)");
  // Null for an object without managed components, although it was spawned. A caller cannot read
  // null as a sure sign of failure.
  return instance.componentCount > 0 ? instance.components[0] : nullptr;
}

IManagedObject* WorldObjectSpawnSystem::spawn(uint32_t type, const KtMatrix4& transform, bool noNetwork) {
  WOSSSpawnContext context = WOSSSpawnContext::withTransform(transform);
  return spawnWithContext(type, context, noNetwork);
}

// Overwrites the type, owner and sequence in the caller's context. The sequence is drawn only once
// an instance was found, so a failed spawn uses up no number.
IManagedObject* WorldObjectSpawnSystem::spawnWithContext(uint32_t type, WOSSSpawnContext& context, bool noNetwork, bool quiet) {
  WOSSPool* pool = type < kWOSSTypeCount ? m_pools[type] : nullptr;
  if (pool == nullptr) return nullptr;
  WOSSInstance* instance = take(*pool);
  if (instance == nullptr) {
    KtLog::warning("GAME", "WOSS: the %s pool is empty\n", WOSSTypes::name(type));
    return nullptr;
  }
  context.type = type;
  context.ownerId = localOwnerId;
  context.sequence = nextSequence();
  IManagedObject* component = start(*pool, *instance, context, true, quiet);
  // offline there is nobody to tell (and the null messaging would deliver it back here)
  if (!noNetwork && m_network != nullptr && m_network->isSessionActive() && context.schema() != nullptr) {
    m_network->sendToAll(context.header.id, NetFieldSchema::toBytes(&context, context.schema()), WOSSMessages::kChannel, false);
    ++m_sent;
  }
  return component;
}

// Keeps the ids of the message instead of drawing new ones, so that a later despawn message finds
// this instance. Taking one from a full pool may evict another, and that eviction is sent to the
// peers.
IManagedObject* WorldObjectSpawnSystem::spawnRemote(const WOSSSpawnContext& context) {
  WOSSPool* pool = context.type < kWOSSTypeCount ? m_pools[context.type] : nullptr;
  if (pool == nullptr) return nullptr;  // a type without a pool here
  WOSSInstance* instance = take(*pool);
  return instance != nullptr ? start(*pool, *instance, context, false) : nullptr;
}

void WorldObjectSpawnSystem::despawn(IManagedObject* component, bool fromNetwork) {
  if (component != nullptr && component->instance != nullptr) despawnInstance(component->instance, fromNetwork);
}

// Reads the ids from the instance, so it has to run before reclaim sets them to zero.
void WorldObjectSpawnSystem::sendDespawn(const WOSSInstance& instance) {
  if (m_network == nullptr || !m_network->isSessionActive()) return;
  WOSSDespawnMessage message;
  message.type = instance.pool->type;
  message.ownerId = instance.ownerId;
  message.sequence = instance.sequence;
  m_network->sendToAll(WOSSDespawnMessage::kId, NetFieldSchema::toBytes(&message, WOSSDespawnMessage::schema()),
                       WOSSMessages::kChannel, false);
  ++m_sent;
}

void WorldObjectSpawnSystem::despawnInstance(WOSSInstance* instance, bool fromNetwork) {
  if (instance == nullptr || instance->pool == nullptr) return;
  // Something that came from the network is not sent back, or peers would keep answering one
  // another.
  if (!fromNetwork) sendDespawn(*instance);
  if (instance->released != 0) return;  // a peer without it ignores the message
  if (instance->quiet == 0 || KtLog::frameTraces())
    KtLog::outputArgs("GAME", "WOSS: despawn %s owner %u sequence %u\n", WOSSTypes::name(instance->pool->type),
                      instance->ownerId, instance->sequence);
  // Only released here. The next updatePool, or a take that finds no free instance, reclaims it.
  release(*instance);
}

void WorldObjectSpawnSystem::despawnById(uint32_t type, uint32_t ownerId, uint32_t sequence) {
  // Null can mean an unknown id or an instance without components, hence the second search on the
  // instances themselves.
  IManagedObject* found = findById(type, ownerId, sequence);
  WOSSInstance* instance = found != nullptr ? found->instance : nullptr;
  if (instance == nullptr) {
    // a pooled object without managed components is still found by its id
    WOSSPool* pool = type < kWOSSTypeCount ? m_pools[type] : nullptr;
    for (WOSSInstance* i = pool != nullptr ? pool->liveList.head : nullptr; i != nullptr && instance == nullptr; i = i->next)
      if (i->released == 0 && i->ownerId == ownerId && i->sequence == sequence) instance = i;
  }
  if (instance == nullptr) return;
  despawnInstance(instance, true);
  // Reclaimed at once, without waiting for the next update, so the instance can be spawned again
  // straight away.
  reclaim(*instance);
}

// Searches the live list only, so a released instance is no longer found even though it keeps its
// ids until it is reclaimed.
IManagedObject* WorldObjectSpawnSystem::findById(uint32_t type, uint32_t ownerId, uint32_t sequence) const {
  const WOSSPool* pool = type < kWOSSTypeCount ? m_pools[type] : nullptr;
  for (WOSSInstance* i = pool != nullptr ? pool->liveList.head : nullptr; i != nullptr; i = i->next)
    if (i->released == 0 && i->ownerId == ownerId && i->sequence == sequence)
      return i->componentCount > 0 ? i->components[0] : nullptr;
  return nullptr;
}

void WorldObjectSpawnSystem::updatePool(WOSSPool& pool, float dt) {
  reclaimReleased(pool);
  for (WOSSInstance* i = pool.liveList.head; i != nullptr;) {
    WOSSInstance* next = i->next;  // an update may despawn its instance
    // The released test ends the loop as soon as one component despawns the instance, so the
    // components after it are not updated.
    for (uint32_t c = 0; c < i->componentCount && i->released == 0; ++c) i->components[c]->update(dt);
    i = next;
  }
  // Instances despawned during the loop are parked and reset now, when no component's update is
  // running any more in this pool.
  reclaimReleased(pool);
}

KtErrorCode WorldObjectSpawnSystem::update(float dt) {
  for (WOSSPool* pool : m_pools)
    if (pool != nullptr) updatePool(*pool, dt);
  const float now = m_clock != nullptr ? m_clock() : 0.0f;
  uint32_t cleaned = 0;
  // Goes round the types from where the last frame stopped. Empty slots are passed over without
  // counting against cleanupPerFrame, and the bound on step keeps a pool from being visited twice
  // in one frame.
  for (uint32_t step = 0; step < kWOSSTypeCount && cleaned < cleanupPerFrame; ++step) {
    WOSSPool* pool = m_pools[cleanupCursor];
    cleanupCursor = (cleanupCursor + 1) % kWOSSTypeCount;
    if (pool == nullptr) continue;
    cleanup(*pool, now);
    ++cleaned;
  }
  return 0;
}

void WorldObjectSpawnSystem::cleanup(WOSSPool& pool, float now) {
  if (!pool.settings.cleanupEnabled) return;
  for (WOSSInstance* i = pool.liveList.head; i != nullptr;) {
    WOSSInstance* next = i->next;
    // Only the device that spawned an instance ages it; the others hear of the end through the
    // despawn message.
    if (i->localSpawn != 0 && i->released == 0) {
      const float life = i->state == WOSSInstance::kActive ? pool.settings.activeLife : pool.settings.passiveLife;
      if (life < now - i->stateStart) {
        // An instance spends its active life, then its passive life, then goes. With lives of 5
        // and 3 and a start at 10, a check at 15.2 makes it passive and restarts its time, and the
        // first check after 18.2 despawns it.
        if (i->state == WOSSInstance::kActive) i->state = WOSSInstance::kPassive, i->stateStart = now;
        else despawnInstance(i, false);
      }
    }
    i = next;
  }
}

WOSSInstance* WorldObjectSpawnSystem::lowestScore(WOSSPool& pool, uint32_t state, float now) {
  const WOSSTypeSettings& s = pool.settings;
  WOSSInstance* lowest = nullptr;
  for (WOSSInstance* i = pool.liveList.head; i != nullptr; i = i->next) {
    if (i->released != 0 || i->state != state || (s.localOnly && i->localSpawn == 0)) continue;
    const float age = now - i->stateStart;
    if (s.cleanupEnabled) {
      const float life = state == WOSSInstance::kPassive ? s.passiveLife : s.activeLife;
      // Instances without a positive life are passed over and cannot be evicted in this state;
      // this also keeps the divisions by life valid.
      if (!(life > 0.0f)) continue;  // no valid score
      const float remaining = std::fmax(0.0f, life - age);
      // Distances are compared squared, and a single root is taken at the end. Without karts this
      // start value stays and makes the score tiny.
      float nearest = 1e38f;
      const KtMatrix4 at = m_control != nullptr ? m_control->getTransform(i->object) : KtMatrix4();
      for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
        const KtVector4& p = it.current->getWorldTransform()->col[3];
        const float dx = p.x - at.col[3].x, dy = p.y - at.col[3].y, dz = p.z - at.col[3].z;
        nearest = std::fmin(nearest, dx * dx + dy * dy + dz * dz);
      }
      // The lowest score goes first: little life left, or far from every kart. With a life of 10
      // and an age of 4, the nearest kart at 20 gives 0.6 / 20 = 0.03, and at 5 it gives 0.12, so
      // the farther one is evicted.
      i->score = (remaining / life) / std::sqrt(nearest);
    } else {
      // Without clean-up the oldest goes first: an age of 10 scores 0.1 and an age of 2 scores
      // 0.5. One started at this very moment gets the highest score and is taken last.
      i->score = age > 0.0f ? 1.0f / age : 1e38f;
    }
    if (lowest == nullptr || i->score <= lowest->score) lowest = i;  // a tie: the later one
  }
  return lowest;
}

bool WorldObjectSpawnSystem::evict(WOSSPool& pool) {
  const float now = m_clock != nullptr ? m_clock() : 0.0f;
  // An active instance is considered only when no passive one qualifies, whatever their scores.
  WOSSInstance* chosen = lowestScore(pool, WOSSInstance::kPassive, now);
  if (chosen == nullptr) chosen = lowestScore(pool, WOSSInstance::kActive, now);
  if (chosen == nullptr) return false;
  despawnInstance(chosen, false);
  // The peers were told while the ids were still set. Reclaiming right away puts the instance on
  // the free list, where take expects to find it.
  reclaim(*chosen);
  return true;
}

void WorldObjectSpawnSystem::onSpawnMessage(const NetworkMessage& message) {
  WOSSSpawnContext context;
  if (WOSSMessages::decode(message, context) != 0) return;  // logged
  (void)spawnRemote(context);
}

void WorldObjectSpawnSystem::onDespawnMessage(const NetworkMessage& message) {
  WOSSDespawnMessage despawn;
  if (WOSSMessages::decode(message, despawn) != 0) return;
  // An id that is not live here is ignored, as when this device had no room for the spawn.
  despawnById(despawn.type, despawn.ownerId, despawn.sequence);
}
