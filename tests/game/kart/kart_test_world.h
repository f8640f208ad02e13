// The karts' test fixture over the sample test track (data/tracks/kart_test, written by
// kt_kart_track_writer): a kart system on a counting pool, the track's materials with their
// surface blocks in a physics world, its circuit as a terrain, its kart template, and the four
// karts of its start grid spawned with entrants. Later kart tests extend this fixture.
#pragma once

#include "ai/ai_manager_system.h"
#include "base/core/memory/kt_memory_system.h"
#include "camera_audio/audio/audio_configuration.h"
#include "camera_audio/audio/audio_event_player.h"
#include "framework/game_stand_in_systems.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "kart/kart.h"
#include "kart_test_clip.h"
#include "kart/kart_system.h"
#include "network/net_message_send_policy.h"
#include "physics/collision/kt_track_collision_grid.h"
#include "physics/kt_physics_material_library.h"
#include "physics/kt_physics_world.h"
#include "player.h"
#include "progression/entrants/entrant.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "storage/asset/kt_xml_asset.h"
#include "support/kt_failing_pool.h"
#include "track/environment/scenery_components.h"
#include "world/attachments/kt_attachment_hierarchy.h"
#include "world/events/kt_event_component.h"
#include "world/kt_game_object_definitions.h"
#include "world/kt_game_object_instances.h"
#include "world/kt_world_object_component.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

class KartSplinejumpTriggerComponent;
class MoverManagerSystem;
struct MoverFactories;
class KtPhysicsTerrainGeometry;
class KtStaticPhysicsComponentFactory;
class KtValueList;
class TrackSpace;
class TrackSpaceSystem;

// An active sound-event player with every level allowed; game sound id i is engine id 1000 + i.
struct ActiveAudioPlayer {
  ActiveAudioPlayer() {
    for (uint32_t i = 0; i < AudioEventPlayer::kTableSize; ++i) ids[i] = 1000 + i;
    player.setEventTable(ids, AudioEventPlayer::kTableSize);
    levels.activate(nullptr, 1);
    levels.applyOptions(true, true);
    player.setConfiguration(&levels);
    player.activate();
  }
  // The first event word of each post made since call from, in order.
  std::vector<int32_t> cuesSince(uint32_t from) const {
    std::vector<int32_t> out;
    for (uint32_t i = from; i < player.getCallCount(); ++i)
      if (const AudioEventPlayer::Record* call = player.getCall(i); call != nullptr && call->call == AudioEventPlayer::Call::Post)
        out.push_back(call->events[0]);
    return out;
  }
  AudioConfiguration levels;
  uint32_t ids[AudioEventPlayer::kTableSize] = {};
  AudioEventPlayer player;
};

class KartTestWorld : public ::testing::Test {
public:
  static constexpr int kGridKarts = 4;

  // The track file's bytes ("materials.xml", "circuit.terrain", ...).
  static std::string trackFile(const char* name);

  KartTestWorld();
  ~KartTestWorld() override;
  // The kart system over the pool, the track's materials, terrain, template and grid read.
  void SetUp() override;
  // Every kart destroyed, the system shut down; the pool is back to zero.
  void TearDown() override;
  // The race's objects on the track (pick-ups, points gates, the grid's spawn points) are the
  // race's: a race-level fixture registers their factories here (and takes them off in the
  // other) and answers true; without them the track's templates leave those objects out.
  virtual bool registerRaceObjects() { return false; }
  virtual void unregisterRaceObjects() {}

  // Spawns grid kart i (0-11) from its instance definition (karts[] keeps the first four);
  // entrant null spawns it without one.
  Kart* spawn(int i, Entrant* entrant);
  // All four, kart i with entrants[i].
  void spawnGrid();
  // Deactivates and destroys one spawned kart's world object.
  void remove(Kart* kart);
  // Game values waiting for publishValues: a number (int without '.') or text, a value of a
  // given type code, an unsigned collection mask. A later one of the same name replaces it.
  void setValue(const char* name, const char* text);
  void setTyped(const char* name, uint8_t code, const char* text);
  void setMask(const char* name, uint32_t mask);
  // A fresh database (the process's) holding the waiting values, in the ascending name-hash
  // order its sorted layer needs. Handles taken from an earlier one are gone.
  void publishValues();
  // Fails allocation n of the pool from now on (kNever: none), keeping the zero check honest.
  void failFrom(int64_t n);
  // The material of the track's table with that tag, or null.
  const KtPhysicsMaterial* material(const char* tag) const;
  // The circuit's material under (x, z), from the terrain.
  const KtPhysicsMaterial* groundMaterial(float x, float z) const;
  // Steps the system one frame of dt.
  void frame(float dt) { ASSERT_EQ(system->update(dt), 0); }
  // The test karts' tuning (two classes where the table has them) published, and the physics
  // world handed to the kart system: karts spawned afterwards get bodies and drive.
  void useDrivingTuning();
  // The collision, spline-jump and ghosting values of the kart tests (call before
  // useDrivingTuning, which publishes them).
  void useCollisionTuning();
  // One game frame: the karts' step, then the physics step that moves their bodies.
  void drive(float dt);
  // Arms kart's drive (the race lets it go) and sets its pedals and steering.
  static void pedals(Kart* kart, float throttle, float brake, float steer);
  // A closed main route of n straight volumes round a circle, length long, in track space 0 of
  // a track-space system: karts spawned afterwards follow it.
  TrackSpace* buildRing(uint32_t n, float length);
  // buildRing, then the grid spawned with its progress frozen and its standings cleared: the
  // standings come from the reports a test makes alone.
  void spawnFrozenGridOnRing(uint32_t n, float length);
  void loadProgramTrack();
  // The track's spline jump (splinejump.xml): its ramp and its trigger with the path; the
  // trigger component, or null.
  KartSplinejumpTriggerComponent* spawnSplineJump();
  // The track's moving platforms (mover_templates.xml, movers.xml, the rail's path
  // rail_path.xml published as its asset), made by movers' factories (registered here until
  // tear-down); their roots, activated.
  // tear-down); their roots, activated. The clip slab plays under the fixture's animation module,
  // which animateMovers advances.
  std::vector<KtGameComponentHierarchy*> spawnMovers(MoverManagerSystem& movers);
  void animateMovers(float dt);
  // Every instance of a track file, created and activated (kept for tear-down) into roots.
  void spawnFile(const char* name, KtGameObjectInstances& into, std::vector<KtGameComponentHierarchy*>& roots);

  std::unique_ptr<TrackSpaceSystem> trackSpaces;

  KtFailingPool pool{KtMemorySystem::getDefault()};
  std::unique_ptr<GameValueDatabase> values;
  std::unique_ptr<MessageSystem> bus;
  KtPhysicsWorldDesc desc;
  std::unique_ptr<KtPhysicsWorld> world;
  std::unique_ptr<KtPhysicsMaterialLibrary> library;
  std::string circuit;  // the terrain block; the geometry reads it in place
  // Set before SetUp: the program's track instead (circuit.pak, the circuit in pieces over a
  // grass floor), as the physics module builds it.
  bool programTrack = false;
  KtPhysicsTerrainGeometry* terrain = nullptr;
  KtPhysicsFixedObject* track = nullptr;  // holds the terrain
  KtTrackCollisionGrid trackGrid;         // serves the rays
  KtGameObjectDefinitions defs{&KtMemorySystem::getDefault()};
  KtVector<KtTemplateName> added{&KtMemorySystem::getDefault()};
  KtWorldObjectComponentFactory worldFactory;
  KtAttachmentHierarchy attachmentHierarchy{&KtMemorySystem::getDefault()};  // its registry holds the karts' points
  KtGameObjectInstances grid{&KtMemorySystem::getDefault()};
  KtGameObjectInstances jumpObjects{&KtMemorySystem::getDefault()};
  KtGameObjectInstances moverObjects{&KtMemorySystem::getDefault()};
  MoverFactories* moverFactories = nullptr;  // registered by spawnMovers
  std::string railPathText;                  // the rail's path asset reads it in place
  std::unique_ptr<KtXmlAsset> railPath;
  KtDSTAssetManager moverAssets{&KtMemorySystem::getDefault(), 4};
  std::unique_ptr<KartTestClipSlab> clipSlab;  // made by spawnMovers
  std::unique_ptr<KtStaticPhysicsComponentFactory> staticFactory;
  KtEventComponentFactory eventFactory;  // the track's scenery that hears events (spawnMovers)
  // The track's crowds (no crowd or environment system here: they only stand).
  CrowdComponentFactory crowdFactory{nullptr, nullptr};
  std::unique_ptr<KartSystem> system;
  AIManagerSystem ai;       // no scripted drivers until a test sets them
  RaceManagerSystem race;   // the race flow state (4: running) the karts read
  Player players[kGridKarts];
  Entrant entrants[kGridKarts];
  Kart* karts[kGridKarts] = {};
  std::vector<KtGameComponentHierarchy*> objects;
  std::vector<KtValueList*> spawnSets;
  struct PendingValue {
    uint8_t code;
    std::string text;
  };
  std::map<uint32_t, PendingValue> pendingValues;
  bool raceObjects = false;  // registerRaceObjects answered true
  uint32_t liveOffset = 0;  // blocks live when a failure point was set (the pool restarts its count)
};

// Counts the posts of one event and keeps one 32-bit word of its payload after the kart pointer.
// The ids of the race messages sent since the log's count was from (the oldest past the log's
// eight lost).
inline std::vector<int32_t> netSendsSince(uint32_t from) {
  const NetSendLog& log = NetSendLog::get();
  std::vector<int32_t> ids;
  for (uint32_t i = from; i < log.count; ++i)
    if (log.count - i <= NetSendLog::kKept) ids.push_back(static_cast<int32_t>(log.sent[i % NetSendLog::kKept].message.id));
  return ids;
}

// Every post of an event while it lives, each record copied as T (header first).
template <class T> struct KartPostCapture {
  KartPostCapture(MessageSystem& bus, const char* name) : m_bus(bus) { EXPECT_EQ(bus.subscribe(name, &delegate), 0); }
  ~KartPostCapture() { m_bus.unsubscribe(delegate.hash, &delegate); }
  void onPost(MessageRecord* record) {
    T copy{};
    std::memcpy(static_cast<void*>(&copy), record, record->size < sizeof(T) ? record->size : sizeof(T));
    posts.push_back(copy);
  }
  MessageDelegate delegate{MessageDelegate::Callback::fromMember(this, &KartPostCapture::onPost)};
  std::vector<T> posts;

private:
  MessageSystem& m_bus;
};

struct KartEventCount {
  KartEventCount(MessageSystem& bus, const char* name, uint32_t flagWord = 0) : m_word(flagWord), m_bus(bus), m_name(name) {
    EXPECT_EQ(bus.subscribe(name, &delegate), 0);
  }
  ~KartEventCount() { (void)m_bus.unsubscribe(delegate.hash, &delegate); }
  void onPost(MessageRecord* record) {
    ++count;
    const uint32_t at = sizeof(MessageRecord) + sizeof(void*) + 4 * m_word;
    if (record->size >= at + sizeof(flag)) std::memcpy(&flag, reinterpret_cast<uint8_t*>(record) + at, sizeof(flag));
  }
  MessageDelegate delegate{MessageDelegate::Callback::fromMember(this, &KartEventCount::onPost)};
  int count = 0;
  uint32_t flag = 0xFFFFFFFFu;

private:
  uint32_t m_word;
  MessageSystem& m_bus;
  std::string m_name;
};
