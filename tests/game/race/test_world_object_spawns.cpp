// The spawn pools: building, the clean-up and eviction, a restart, the managed components'
// hooks, peers spawning and despawning over messages 76-80, and those messages' faults.
#include "weapons/spawning/world_object_spawn_system.h"

#include "base/core/memory/kt_memory_system.h"
#include "framework/message_system.h"
#include "framework/network/net_race_coordinator.h"
#include "framework/network/network_messaging.h"
#include "game/race/race_object_recorder.h"
#include "game/race/race_test_world.h"
#include "kart/kart_net_messages.h"
#include "kart/weapon_launch_record.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
// The race clock the systems under test read through testClock. A test moves it by plain
// assignment, apart from the time step it hands to update, so update(0.1f) alone ages nothing by
// this clock.
float g_now = 0.0f;
float testClock() { return g_now; }

// Counts every hook the pool calls; despawns itself on its update when asked.
class RecordingManaged : public IManagedObject {
public:
  void onTakenFromPool() override { ++taken; }
  void applySpawnContext(const WOSSSpawnContext& context) override { ++spawns, lastContext = context; }
  void reset() override { ++resets; }
  void onReturnedToPool() override { ++returned; }
  // The despawn comes from inside the pool's own update call, so this also covers an instance
  // leaving while the pool is still calling its components.
  void update(float) override {
    ++updates;
    if (despawnOnUpdate) despawn();
  }
  uint32_t taken = 0, spawns = 0, resets = 0, returned = 0, updates = 0;
  bool despawnOnUpdate = false;
  WOSSSpawnContext lastContext;
};

// One peer: its objects, its pools and its spawn numbering.
struct Peer {
  // The body runs once every member exists, so the address of offline is valid although it is
  // declared further down. The collaborators are set before initialise. The system is handed
  // pointers into this Peer, so a Peer must stay where it was built.
  explicit Peer(NetworkMessaging* messaging = nullptr) {
    network = messaging != nullptr ? messaging : &offline;
    system.setObjectControl(&objects);
    system.setNetwork(network);
    system.setRaceClock(&testClock);
    system.setCoordinator(&coordinator);
    EXPECT_EQ(system.initialise(), 0);
  }
  // Shutdown runs before any member is destroyed, while the objects and components can still be
  // reached. The members then go in reverse order of declaration, components first.
  ~Peer() { EXPECT_EQ(system.shutdown(), 0); }
  // A pool of count objects of type, each with one recording component.
  void pool(uint32_t type, int32_t count, WOSSTypeSettings settings = {}) {
    // The count argument replaces whatever instanceCount the caller's settings hold, which is why
    // callers can write 0 there.
    settings.instanceCount = count;
    system.setTypeSettings(type, settings);
    system.requestType(type);
    // Queues one component list per instance, so it has to run before buildPools makes the
    // objects. With a single type, components[i] then belongs to objects.made[i], which the tests
    // below rely on.
    for (int32_t i = 0; i < count; ++i) {
      components.push_back(std::make_unique<RecordingManaged>());
      // The recorder gets a raw pointer while components keeps ownership. Growing the vector moves
      // only the unique_ptrs, so pointers handed out earlier stay valid.
      objects.nextComponents.push_back({components.back().get()});
    }
  }
  // A free instance waits at 9999 on all three axes. A float holds 9999 exactly, so plain equality
  // needs no tolerance.
  static bool parked(const KtMatrix4& m) { return m.col[3].x == 9999.0f && m.col[3].y == 9999.0f && m.col[3].z == 9999.0f; }
  NetworkMessaging offline;
  NetworkMessaging* network;
  RaceObjectRecorder objects;
  NetRaceCoordinator coordinator;
  // Declared after offline, objects and coordinator so that it is destroyed before them, since it
  // was given their addresses.
  WorldObjectSpawnSystem system;
  std::vector<std::unique_ptr<RecordingManaged>> components;
};

struct SpawnPools : ::testing::Test {
  void SetUp() override { g_now = 0.0f; }
};

TEST_F(SpawnPools, RequestedTypesWithACountGetParkedPoolsCleanedOneAFrame) {
  Peer peer;
  KtCaptureLog log;
  for (uint32_t type : {kWOSSTrophy, kWOSSOilSlick, kWOSSBalloon, kWOSSRainCloud}) peer.pool(type, 2);
  // This type and the next each have only half of what a pool needs: here a count without a
  // request, there a request without a count. Neither may get a pool.
  peer.system.setTypeSettings(kWOSSSafetyCar, {3});  // not requested
  peer.system.requestType(kWOSSShockwave);          // no count
  peer.system.buildPools();
  // Four pools give 4 / 15 + 0.5 = 0.77, which truncates to 0. The expected 1 is therefore a
  // minimum, without which the clean-up would visit no pool at all.
  EXPECT_EQ(peer.system.getCleanupPerFrame(), 1u) << "4 / 15 + 0.5 truncates to 0";
  EXPECT_EQ(peer.system.getPool(kWOSSSafetyCar), nullptr);
  EXPECT_EQ(peer.system.getPool(kWOSSShockwave), nullptr);
  // Four pools of two make eight objects. This is an ASSERT because made[2], the first object of
  // the second pool, is indexed next.
  ASSERT_EQ(peer.objects.made.size(), 8u);
  EXPECT_EQ(peer.objects.made[2].templateName, "OilSlick");
  EXPECT_TRUE(log.contains("WOSS: pool Balloon capacity 2"));
  for (const auto& c : peer.components) EXPECT_EQ(c->taken, 1u);
  peer.system.destroyPools();  // "WORLD_UNLOAD_BEGIN"
  EXPECT_EQ(peer.objects.liveCount(), 0u);
  for (const auto& c : peer.components) {
    // The hook is due even for instances that were never spawned. Clearing instance matters
    // because the components outlive the pool here and would otherwise point into freed memory.
    EXPECT_EQ(c->returned, 1u);
    EXPECT_EQ(c->instance, nullptr);
  }
  EXPECT_EQ(peer.system.getPool(kWOSSTrophy), nullptr);
}

// The managed components' hooks: spawn context at each spawn, update while live, reset once the
// released instance is taken back.
TEST_F(SpawnPools, ManagedComponentsHearEachStepOfTheirInstancesLife) {
  Peer peer;
  peer.pool(kWOSSRepairPowerup, 1);
  peer.system.buildPools();
  RecordingManaged& c = *peer.components[0];
  KtMatrix4 at;
  at.col[3] = {1.0f, 2.0f, 3.0f, 1.0f};
  // The spawn hands back the instance's managed component, not its world object.
  ASSERT_EQ(peer.system.spawn(kWOSSRepairPowerup, at, false), &c);
  EXPECT_EQ(c.spawns, 1u);
  EXPECT_EQ(c.getSpawnType(), kWOSSRepairPowerup);
  EXPECT_EQ(peer.objects.made[0].transform.col[3].y, 2.0f);
  EXPECT_EQ(peer.system.update(0.1f), 0);
  EXPECT_EQ(c.updates, 1u);
  // In the next update the hook runs, raising updates from 1 to 2, and despawns its own instance.
  // That same update must also reset and park it, so resets is already 1 before another frame
  // passes.
  c.despawnOnUpdate = true;
  EXPECT_EQ(peer.system.update(0.1f), 0);
  EXPECT_EQ(c.updates, 2u);
  EXPECT_EQ(c.resets, 1u);
  EXPECT_TRUE(Peer::parked(peer.objects.made[0].transform));
  EXPECT_EQ(peer.system.update(0.1f), 0);
  EXPECT_EQ(c.updates, 2u) << "a free instance is not updated";
}

// A world stop takes its objects, and their components, before the pools go: the pool then calls
// only the components still there (a freed one would be a use after free under the sanitizers).
TEST_F(SpawnPools, AComponentTakenByAWorldStopIsNotCalledWhenThePoolGoes) {
  Peer peer;
  peer.pool(kWOSSRepairPowerup, 2);
  peer.system.buildPools();
  ASSERT_NE(peer.system.spawn(kWOSSRepairPowerup, KtMatrix4(), false), nullptr);
  // Frees the component while its instance still belongs to the pool, as a world stop would. From
  // here on neither update nor destroyPools may reach it, so only components[1] can report a
  // return.
  peer.components[0].reset();
  EXPECT_EQ(peer.system.update(0.1f), 0);
  peer.system.destroyPools();
  EXPECT_EQ(peer.components[1]->returned, 1u);
  EXPECT_EQ(peer.components[1]->instance, nullptr);
  EXPECT_EQ(peer.objects.liveCount(), 0u);
}

// Active life 10 and passive life 5: an untouched object goes about 15 s after its spawn.
TEST_F(SpawnPools, TheCleanUpRetiresAnUntouchedObjectAfterBothLives) {
  Peer peer;
  peer.pool(kWOSSOilSlick, 1, {0, true, 10.0f, 5.0f, false});
  peer.system.buildPools();
  ASSERT_NE(peer.system.spawn(kWOSSOilSlick, KtMatrix4(), false), nullptr);
  float gone = -1.0f;
  // At most 80 frames of 0.25 s, or 20 s, so an object that is never retired ends the loop with
  // gone still at -1 and fails the first check below. Quarter seconds are exact in binary, so the
  // clock gathers no rounding error.
  for (int frame = 1; frame <= 20 * 4 && gone < 0.0f; ++frame) {
    g_now = frame * 0.25f;
    EXPECT_EQ(peer.system.update(0.25f), 0);
    // An instance can be marked released before it is taken off the live list, so either sign
    // counts as gone. The list is tested first, and released is read only while something is still
    // live.
    if (peer.system.getPool(kWOSSOilSlick)->liveList.count == 0 || peer.components[0]->instance->released != 0) gone = g_now;
  }
  // The window above 15.0 and up to 15.5 admits just two frames, 61 (15.25 s) and 62 (15.5 s).
  EXPECT_GT(gone, 15.0f);
  EXPECT_LE(gone, 15.5f);
}

// An empty pool takes back its least useful live object: without clean-up the oldest; with it the
// one nearest its end (no kart: every distance the same).
TEST_F(SpawnPools, AnEmptyPoolEvictsTheLowestScore) {
  // At time 6 with clean-up, spawns made at 0 and 5 have 15 - 6 = 9 s and 20 - 6 = 14 s left, so
  // sequence 1 goes. Without clean-up it goes for being the older. The last case is a tie on age
  // and fixes which one loses: the later spawn, sequence 2.
  const struct Case {
    bool cleanup;
    float spawnTimes[2];
    uint32_t evictedSequence;
  } kCases[] = {{false, {0.0f, 5.0f}, 1}, {true, {0.0f, 5.0f}, 1}, {false, {0.0f, 0.0f}, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.cleanup);
    // A new peer for each case starts the numbering at 1 again, so the third spawn is always
    // sequence 3.
    Peer peer;
    peer.pool(kWOSSTrophy, 2, {0, c.cleanup, 10.0f, 5.0f, false});
    peer.system.buildPools();
    for (float t : c.spawnTimes) {
      g_now = t;
      ASSERT_NE(peer.system.spawn(kWOSSTrophy, KtMatrix4(), false), nullptr);
    }
    g_now = 6.0f;
    // Shows that the expected victim is live beforehand; without this, the check after the spawn
    // would also pass for a sequence that never existed.
    ASSERT_NE(peer.system.findById(kWOSSTrophy, 0, c.evictedSequence), nullptr);
    // The pool of two is full, so this spawn must take an instance back by itself: no update runs
    // in between to free one.
    ASSERT_NE(peer.system.spawn(kWOSSTrophy, KtMatrix4(), false), nullptr);
    EXPECT_EQ(peer.system.findById(kWOSSTrophy, 0, c.evictedSequence), nullptr);
    EXPECT_NE(peer.system.findById(kWOSSTrophy, 0, 3), nullptr);
  }
}

TEST_F(SpawnPools, ARestartParksAndFreesEverythingWithoutMessages) {
  LoopbackNetworkHub hub(1);
  NetworkMessaging device(&hub, 1);
  // A second peer on the hub gives the device someone to send to, so the unchanged count below
  // means something.
  hub.addPeer(2);
  Peer peer(&device);
  peer.pool(kWOSSBalloon, 3);
  peer.system.buildPools();
  for (int i = 0; i < 3; ++i) ASSERT_NE(peer.system.spawn(kWOSSBalloon, KtMatrix4(), true), nullptr);
  // Read after the three spawns, so even one despawn message sent by restart would raise it.
  const uint32_t sent = peer.system.getSentCount();
  peer.system.restart();
  EXPECT_EQ(peer.system.getSentCount(), sent);
  // No update runs after restart, so the instances must be freed within the call and not on a
  // later frame.
  EXPECT_EQ(peer.system.getPool(kWOSSBalloon)->freeList.count, 3u);
  for (const auto& made : peer.objects.made) EXPECT_TRUE(Peer::parked(made.transform));
  for (const auto& c : peer.components) EXPECT_EQ(c->resets, 1u);
}

// Once built, a volley of spawns and despawns takes nothing from the heap.
TEST_F(SpawnPools, AVolleyAllocatesNothing) {
  // Declared outside the inner block so that it outlives the system. The final emptiness check
  // then runs after the system has given its memory back.
  KtFailingPool heap(KtMemorySystem::getDefault());
  {
    RaceObjectRecorder objects;
    WorldObjectSpawnSystem system(&heap);
    system.setObjectControl(&objects);
    system.setRaceClock(&testClock);
    system.setTypeSettings(kWOSSHomingProjectile, {8, true, 1.0f, 1.0f, false});
    system.requestType(kWOSSHomingProjectile);
    system.buildPools();
    // The baseline is taken after the build, which is allowed to allocate. Both later reads of the
    // pool count are against this point.
    const int64_t built = heap.allocationsSeen();
    // Thirty spawns go into eight instances with at most ten despawns between them, so the volley
    // runs well past the capacity and covers the reuse of instances as well as their first use.
    for (int i = 0; i < 30; ++i) {
      g_now = i * 0.1f;
      WOSSSpawnContext context;
      (void)system.spawnWithContext(kWOSSHomingProjectile, context, false);
      if (i % 3 == 0) system.despawnById(kWOSSHomingProjectile, 0, 0);
      EXPECT_EQ(system.update(0.1f), 0);
    }
    EXPECT_EQ(heap.allocationsSeen(), built);
    EXPECT_LE(system.getPool(kWOSSHomingProjectile)->peakLive, 8u);
  }
  EXPECT_TRUE(ktPoolIsEmpty(heap));
}

// Two peers: a spawn keeps its sender's id on the other, whose later 80 removes exactly it.
TEST_F(SpawnPools, PeersShareSpawnsAndDespawnsByOwnerAndSequence) {
  LoopbackNetworkHub hub(1);
  NetworkMessaging deviceA(&hub, 1), deviceB(&hub, 2);
  Peer a(&deviceA), b(&deviceB);
  a.pool(kWOSSTrophy, 2);
  b.pool(kWOSSTrophy, 2);
  a.system.buildPools();
  b.system.buildPools();
  a.system.onRaceActivate();
  b.system.onRaceActivate();

  KtMatrix4 at;
  at.col[3] = {4.0f, 5.0f, 6.0f, 1.0f};
  IManagedObject* first = a.system.spawn(kWOSSTrophy, at, false);
  IManagedObject* second = a.system.spawn(kWOSSTrophy, at, false);
  ASSERT_TRUE(first != nullptr && second != nullptr);
  // Messages wait in the hub until it is pumped, so b learns of both spawns only here.
  hub.pump();
  // Owner 1 is a's device id and the sequence is a's own numbering, so b finds the object under
  // the same key as its sender.
  IManagedObject* remoteFirst = b.system.findById(kWOSSTrophy, 1, 1);
  ASSERT_NE(remoteFirst, nullptr);
  ASSERT_NE(b.system.findById(kWOSSTrophy, 1, 2), nullptr);
  EXPECT_EQ(remoteFirst->instance->localSpawn, 0);
  EXPECT_EQ(b.objects.find(remoteFirst->instance->object)->transform.col[3].z, 6.0f);
  first->despawn();
  hub.pump();

  EXPECT_EQ(b.system.findById(kWOSSTrophy, 1, 1), nullptr);
  EXPECT_NE(b.system.findById(kWOSSTrophy, 1, 2), nullptr);
  // a second despawn of the released instance sends 80 again and changes nothing
  const uint32_t sent = a.system.getSentCount();
  // The pointer is still good after the release, because the component is owned by a.components
  // and not by the pool.
  a.system.despawn(first);
  EXPECT_EQ(a.system.getSentCount(), sent + 1);
  hub.pump();
  EXPECT_NE(b.system.findById(kWOSSTrophy, 1, 2), nullptr);
  // Only the second object is live. Had the repeated despawn been applied again, this count would
  // be 0.
  EXPECT_EQ(a.system.getPool(kWOSSTrophy)->liveList.count, 1u);
}

// Whatever arrives, a spawn or despawn message is checked before it reaches a pool.
TEST_F(SpawnPools, BadSpawnMessagesAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The schema comes from the context itself, so each kind of context is written with its own
  // layout.
  auto bytesOf = [](WOSSSpawnContext c) { return NetFieldSchema::toBytes(&c, c.schema()); };
  WOSSSpawnContext transform = WOSSSpawnContext::withTransform(KtMatrix4());
  transform.type = kWOSSTrophy;
  WOSSSpawnContext badTransform = transform;
  badTransform.transform.position[1] = nan;
  WOSSSpawnContext badRotation = transform;
  badRotation.transform.rotation[3] = std::numeric_limits<float>::infinity();
  const float vector[3] = {0.0f, nan, 0.0f};
  WOSSSpawnContext badVector = WOSSSpawnContext::weaponDetached(WeaponLaunchRecord{}, KtMatrix4(), vector);
  badVector.type = kWOSSBottleRocket;
  WOSSSpawnContext noType = transform;
  // The type count is the first value past the valid types, which tests the exact edge of the
  // range check.
  noType.type = kWOSSTypeCount;
  std::vector<uint8_t> good = bytesOf(transform);
  // A payload that does not fit its id, or an id that is not a spawn, gives kIoError. One that
  // reads back in full but holds a type out of range or a non-finite number gives kInvalid.
  const struct Case {
    const char* what;
    uint32_t id;
    std::vector<uint8_t> payload;
    KtErrorCode code;
  } kCases[] = {
      {"good", 77, good, 0},
      {"short", 77, std::vector<uint8_t>(good.begin(), good.begin() + 3), KtErr::kIoError},
      {"empty", 76, {}, KtErr::kIoError},
      {"other id", 76, good, KtErr::kIoError},
      {"type 11", 77, bytesOf(noType), KtErr::kInvalid},
      {"non-finite position", 77, bytesOf(badTransform), KtErr::kInvalid},
      {"non-finite rotation", 77, bytesOf(badRotation), KtErr::kInvalid},
      {"non-finite vector", 79, bytesOf(badVector), KtErr::kInvalid},
      {"not a spawn", 81, good, KtErr::kIoError},
  };
  Peer peer;
  peer.pool(kWOSSTrophy, 4);
  peer.system.buildPools();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // A new capture for each case, so a line logged for an earlier case cannot satisfy the check
    // that this refusal was logged.
    KtCaptureLog log;
    NetworkMessage message;
    message.id = c.id;
    message.sender = 9;
    message.payload = c.payload;
    WOSSSpawnContext out;
    EXPECT_EQ(WOSSMessages::decode(message, out), c.code);
    if (c.code != 0) {
      EXPECT_FALSE(log.lines().empty());
    }
    // Sends the same message down the real receiving path as well. Id 81 is left out because it is
    // not a spawn message, so only decode sees it.
    if (c.id >= 76 && c.id <= 79) (void)peer.network->router().dispatch(message);
  }
  // The pool has room for four, so a bad message that got through would raise this count instead
  // of hiding behind an eviction.
  EXPECT_EQ(peer.system.getPool(kWOSSTrophy)->liveList.count, 1u) << "only the good message spawned";
  WOSSDespawnMessage despawn;
  despawn.type = kWOSSTypeCount;
  NetworkMessage message;
  message.id = WOSSDespawnMessage::kId;
  message.payload = NetFieldSchema::toBytes(&despawn, WOSSDespawnMessage::schema());
  KtCaptureLog log;
  EXPECT_EQ(WOSSMessages::decode(message, despawn), KtErr::kInvalid);
  message.payload.resize(2);
  EXPECT_EQ(WOSSMessages::decode(message, despawn), KtErr::kIoError);
  // the type index past the pools, called directly
  WOSSSpawnContext typeless;
  // These three calls bypass decode, so the system itself has to refuse the index before using it
  // to pick a pool. despawnById returns nothing to check; here it only has to come back.
  typeless.type = 40;
  EXPECT_EQ(peer.system.spawnRemote(typeless), nullptr);
  peer.system.despawnById(40, 0, 0);
  EXPECT_EQ(peer.system.spawn(40, KtMatrix4(), false), nullptr);
}

// The race world's events drive the pools: built at "WORLD_LOAD_END", emptied by
// "RACE_FLOW_RESTART", gone with their objects and memory at "WORLD_UNLOAD_BEGIN".
TEST_F(SpawnPools, TheWorldEventsBuildRestartAndUnloadThePools) {
  // Declared before the system so that it outlives it.
  MessageSystem bus{&KtMemorySystem::getDefault()};
  KtFailingPool heap(KtMemorySystem::getDefault());
  auto post = [&](const char* name) {
    MessageRecord record;
    bus.post(&record, name, sizeof(record));
  };
  {
    RaceObjectRecorder objects;
    WorldObjectSpawnSystem system(&heap);
    system.setObjectControl(&objects);
    system.setRaceClock(&testClock);
    // buildPools is never called in this test. The system has to be initialised before the first
    // post, or the load event would find nobody listening.
    ASSERT_EQ(system.initialise(), 0);
    system.setTypeSettings(kWOSSRepairPowerup, {3});
    system.requestType(kWOSSRepairPowerup);
    post("WORLD_LOAD_END");
    ASSERT_NE(system.getPool(kWOSSRepairPowerup), nullptr);
    for (int i = 0; i < 2; ++i) (void)system.spawn(kWOSSRepairPowerup, KtMatrix4(), false);  // objects without managed components
    ASSERT_EQ(system.getPool(kWOSSRepairPowerup)->liveList.count, 2u);
    post("RACE_FLOW_RESTART");
    // Two instances come back from the live list and the third was never used, which makes 3.
    EXPECT_EQ(system.getPool(kWOSSRepairPowerup)->freeList.count, 3u);
    post("WORLD_UNLOAD_BEGIN");
    EXPECT_EQ(system.getPool(kWOSSRepairPowerup), nullptr);
    EXPECT_EQ(objects.liveCount(), 0u);
    // Checked before shutdown, so the unload event itself has to return the pool memory.
    EXPECT_EQ(heap.liveBlocks(), 0u);
    EXPECT_EQ(system.shutdown(), 0);
  }
  EXPECT_TRUE(ktPoolIsEmpty(heap));
}

// A weapon context names the kart its opponent list leaves out; read back, that kart is the
// target again and not an opponent.
class SpawnWeaponContexts : public RaceTestWorld {};

TEST_F(SpawnWeaponContexts, AWeaponContextBecomesALaunchRecordWithItsTarget) {
  spawnRace(7);
  WeaponLaunchRecord record = WeaponLaunchRecord::build(*raceKarts[0], 1, 0.0f);
  // The gap this leaves in the opponent list is what names the target: the context built below
  // carries the net index of kart 3.
  record.removeOpponent(raceKarts[3]);
  record.ownerMode = 2;
  record.extra = 1;
  WOSSSpawnContext context = WOSSSpawnContext::weapon(record);
  context.type = kWOSSHomingProjectile;
  EXPECT_EQ(context.targetKart, KartNetMessages::getKartNetIndex(raceKarts[3]));
  NetworkMessage message;
  message.id = WOSSSpawnContext::kWeapon;
  message.payload = NetFieldSchema::toBytes(&context, context.schema());
  WOSSSpawnContext received;
  ASSERT_EQ(WOSSMessages::decode(message, received), 0);
  const WeaponLaunchRecord back = received.toLaunchRecord();
  EXPECT_EQ(back.owner, raceKarts[0]);
  EXPECT_EQ(back.target, raceKarts[3]);
  // Two karts are missing from the list: the owner, who is not its own opponent, and the target
  // removed above.
  EXPECT_EQ(back.opponentCount, static_cast<uint32_t>(kRaceKarts - 2));
  for (uint32_t i = 0; i < back.opponentCount; ++i) EXPECT_NE(back.opponents[i], raceKarts[3]);
  // kind is the 1 passed to build, while ownerMode and extra were set by hand above; all three
  // have to survive the trip through bytes.
  EXPECT_EQ(back.kind, 1);
  EXPECT_EQ(back.ownerMode, 2u);
  EXPECT_EQ(back.extra, 1u);
}
} // namespace
