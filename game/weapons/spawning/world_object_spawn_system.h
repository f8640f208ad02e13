// The pools of the objects that come and go in a race (weapons, trophies, repairs): built when
// the race world has loaded, parked far away, handed out and taken back; every spawn is named on
// every peer by its spawner's id and a sequence number, and travels as messages 76-80.
#pragma once

#include "framework/game_stand_in_systems.h"
#include "weapons/spawning/race_object_control.h"
#include "weapons/spawning/wos_spawn_messages.h"
#include "world/kt_game_component.h"

#include <cstdint>

class KtIAllocPool;
class NetRaceCoordinator;
class NetworkMessaging;
struct NetworkMessage;
struct WOSSInstance;
class WOSSPool;
class WorldObjectSpawnSystem;

// The base of every pooled component. The pool calls the hooks; a component that is done with
// its object calls despawn.
class IManagedObject : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  // Destroyed with its object by a world stop before the pool went: the instance keeps no
  // component to call into.
  ~IManagedObject() override;
  // Once, when the pool is built and the component bound to its instance.
  virtual void onTakenFromPool() {}
  // At every spawn, with its context.
  virtual void applySpawnContext(const WOSSSpawnContext& context) { (void)context; }
  // When a released instance goes back to the free list.
  virtual void reset() {}
  // Once, when the pool goes (the link is cleared afterwards).
  virtual void onReturnedToPool() {}
  // Every frame while live.
  virtual void update(float dt) { (void)dt; }
  // Back to the pool; fromNetwork sends no despawn message.
  void despawn(bool fromNetwork = false);
  // The pool's type, kWOSSTypeCount while not bound.
  uint32_t getSpawnType() const;

  WOSSInstance* instance = nullptr;
};

// The per-type settings ("spawners.WOSSTypes", instance named after the type).
struct WOSSTypeSettings {
  int32_t instanceCount = 0;
  bool cleanupEnabled = false;
  float activeLife = 0.0f;
  float passiveLife = 0.0f;
  bool localOnly = false;
};

struct WOSSInstance {
  static constexpr uint32_t kMaxComponents = 4;
  enum State : uint32_t { kActive = 0, kPassive = 1, kNotSpawned = 2 };
  enum List : uint8_t { kFree = 0, kLive = 1, kReleased = 2 };
  WOSSPool* pool = nullptr;
  uint32_t state = kNotSpawned;
  float stateStart = 0.0f;
  float score = 0.0f;
  KtWorldObjectHandle object = nullptr;
  uint32_t released = 1;
  uint32_t ownerId = 0xFFFFFFFFu;
  uint32_t sequence = 0;
  uint8_t localSpawn = 1;
  uint8_t quiet = 0;  // 1: its spawn and despawn are --log-frames lines (a spawner's repeats)
  uint8_t list = kFree;
  uint32_t componentCount = 0;
  IManagedObject* components[kMaxComponents] = {};
  WOSSInstance* prev = nullptr;
  WOSSInstance* next = nullptr;
};

// An intrusive list of instances, oldest first.
struct WOSSList {
  WOSSInstance* head = nullptr;
  WOSSInstance* tail = nullptr;
  uint32_t count = 0;
  void pushBack(WOSSInstance* i);
  void remove(WOSSInstance* i);
};

class WOSSPool {
public:
  WOSSPool(WorldObjectSpawnSystem* owner, uint32_t type, const WOSSTypeSettings& settings)
      : system(owner), type(type), settings(settings) {}
  WorldObjectSpawnSystem* system;
  uint32_t type;
  WOSSTypeSettings settings;
  uint32_t capacity = 0;
  WOSSInstance* instances = nullptr;  // capacity of them, in one block
  WOSSList freeList, liveList, releasedList;
  uint32_t peakLive = 0;
};

class WorldObjectSpawnSystem : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  // The parked transform's translation.
  static constexpr float kParked = 9999.0f;
  static constexpr uint32_t kMaxPoolSize = 256;
  using RaceClock = float (*)();

  explicit WorldObjectSpawnSystem(KtIAllocPool* heap = nullptr);
  ~WorldObjectSpawnSystem() override;
  static GameSubsystem* make(KtIAllocPool* heap);
  static WorldObjectSpawnSystem* get();

  // The events heard, and messages 76-80 on the network's router.
  [[nodiscard]] KtErrorCode initialise() override;
  // The per-type settings from the game values.
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;
  void onRaceActivate() override;
  void onRaceDeactivate() override;

  // Marks a type for pooling at the next "WORLD_LOAD_END".
  void requestType(uint32_t type);
  void setTypeSettings(uint32_t type, const WOSSTypeSettings& settings);
  // "WORLD_LOAD_END" (or "SPAWN_POOLS_BUILD"): a pool for each requested type with a positive count.
  void buildPools();
  // "WORLD_UNLOAD_BEGIN": every pool and its objects go.
  void destroyPools();
  // "RACE_FLOW_RESTART": every live instance back to the free list, nothing sent.
  void restart();

  // A local spawn at transform (message 77 unless noNetwork); the instance's first managed
  // component, or null when the pool has nothing left.
  IManagedObject* spawn(uint32_t type, const KtMatrix4& transform, bool noNetwork);
  // quiet: its spawn and despawn lines only with --log-frames.
  IManagedObject* spawnWithContext(uint32_t type, WOSSSpawnContext& context, bool noNetwork, bool quiet = false);
  // Messages 76-79: the same kind of object, under the sender's id; nothing sent.
  IManagedObject* spawnRemote(const WOSSSpawnContext& context);
  void despawn(IManagedObject* component, bool fromNetwork = false);
  void despawnInstance(WOSSInstance* instance, bool fromNetwork);
  // Message 80: the live instance with that id back to the free list at once.
  void despawnById(uint32_t type, uint32_t ownerId, uint32_t sequence);
  IManagedObject* findById(uint32_t type, uint32_t ownerId, uint32_t sequence) const;

  void setObjectControl(RaceObjectControl* control) {
    m_control = control;
    m_controlSet = true;
  }
  void setNetwork(NetworkMessaging* network) { m_network = network; }
  void setRaceClock(RaceClock clock) { m_clock = clock; }
  // Numbers the local spawns; without one every sequence is 0.
  void setCoordinator(NetRaceCoordinator* coordinator) { m_coordinator = coordinator; }
  RaceObjectControl* getObjectControl() const { return m_control; }
  const WOSSPool* getPool(uint32_t type) const { return type < kWOSSTypeCount ? m_pools[type] : nullptr; }
  uint32_t getCleanupPerFrame() const { return cleanupPerFrame; }
  uint32_t getLocalOwnerId() const { return localOwnerId; }
  uint32_t getSentCount() const { return m_sent; }

private:
  WOSSPool* createPool(uint32_t type);
  void destroyPool(uint32_t type);
  WOSSInstance* take(WOSSPool& pool);
  IManagedObject* start(WOSSPool& pool, WOSSInstance& instance, const WOSSSpawnContext& context, bool local,
                        bool quiet = false);
  // Live to released: no longer seen by the update, the clean-up or the eviction.
  void release(WOSSInstance& instance);
  // Back to the free list, parked and reset.
  void reclaim(WOSSInstance& instance);
  void reclaimReleased(WOSSPool& pool);
  bool evict(WOSSPool& pool);
  WOSSInstance* lowestScore(WOSSPool& pool, uint32_t state, float now);
  void cleanup(WOSSPool& pool, float now);
  void updatePool(WOSSPool& pool, float dt);
  void park(WOSSInstance& instance);
  uint32_t nextSequence();
  void sendDespawn(const WOSSInstance& instance);
  void onSpawnMessage(const NetworkMessage& message);
  void onDespawnMessage(const NetworkMessage& message);
  void onLoadEnd(MessageRecord*) { buildPools(); }
  // A race set up with no loading state (the program's sample race) asks for its pools by name.
  void onBuildPools(MessageRecord*) { buildPools(); }
  void onUnload(MessageRecord*) { destroyPools(); }
  void onRestart(MessageRecord*) { restart(); }
  void subscribe(bool on);

  KtIAllocPool* m_heap;
  RaceObjectControl* m_control = nullptr;
  RaceWorldObjectControl m_worldControl{nullptr};
  bool m_controlSet = false;
  NetworkMessaging* m_network = nullptr;
  RaceClock m_clock = nullptr;
  uint8_t m_requested[kWOSSTypeCount] = {};
  WOSSPool* m_pools[kWOSSTypeCount] = {};
  WOSSTypeSettings m_settings[kWOSSTypeCount];
  uint32_t localOwnerId = 0;
  uint32_t cleanupCursor = 0;
  uint32_t cleanupPerFrame = 1;
  NetRaceCoordinator* m_coordinator = nullptr;
  uint32_t m_sent = 0;
  bool m_handlersRegistered = false;
  MessageDelegate m_loadEnd{MessageDelegate::Callback::fromMember(this, &WorldObjectSpawnSystem::onLoadEnd)};
  MessageDelegate m_buildPools{MessageDelegate::Callback::fromMember(this, &WorldObjectSpawnSystem::onBuildPools)};
  MessageDelegate m_unload{MessageDelegate::Callback::fromMember(this, &WorldObjectSpawnSystem::onUnload)};
  MessageDelegate m_restart{MessageDelegate::Callback::fromMember(this, &WorldObjectSpawnSystem::onRestart)};
};
