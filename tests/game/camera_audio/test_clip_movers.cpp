// Clip movers: the clip's start by race time (a host start 0.2 s ahead begins at 0 on every
// device), the loop behaviours, the rewind while waiting and the body following the pose; the
// multi-clip mover's play events offline and through the host's schedule.
#include "base/app/kt_frame_time.h"
#include "camera_audio/world_animation/animation_mover_component.h"
#include "camera_audio/world_animation/mover_multi_anim_component.h"
#include "camera_audio/world_animation/node_movers.h"
#include "logic/animation/kt_anim_components.h"
#include "physics/components/kt_static_physics_component.h"
#include "framework/network/network_messaging.h"
#include "kt_anim_pack_builder.h"
#include "logic/animation/anim_fixture.h"
#include "logic/animation/kt_anim_assets.h"
#include "logic/animation/kt_anim_module.h"
#include "mover_fixture.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "support/kt_capture_log.h"
#include "ui/scripting/mover_animation_sync.h"
#include "ui/scripting/visual_scripting_net_handler.h"

#include <cstring>
#include <limits>
#include <memory>

namespace {
// The clip "slide": the hip from (0, 0, 0) at 0 s to (4, 0, 0) at 1 s.
struct ClipShelf {
  explicit ClipShelf(KtIAllocPool* heap) : pool(heap), manager(heap, 16) {}
  ~ClipShelf() {
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      KtDSTAssetManager::Entry entry;
      (void)manager.removeAsset(&it->first, entry);
      KtAnimAssets::destroy(it->second, pool);
    }
  }
  KtDSTAsset* add(KtAnimAssets::Kind kind, uint64_t guid, KtAnimPackImage image) {
    images.push_back(std::make_unique<KtAnimPackImage>(std::move(image)));
    KtAnimPackImage& i = *images.back();
    KtErrorCode code = 0;
    KtDSTAsset* asset = KtAnimAssets::load(kind, pool, &manager, KtDSTDataBuffer{i.package.data(), uint32_t(i.package.size())},
                                           KtDSTDataBuffer{i.data.data(), uint32_t(i.data.size())}, code);
    EXPECT_NE(asset, nullptr);
    if (asset == nullptr) return nullptr;
    const KtAssetGuid id = KtAssetGuid::fromU64(guid);
    EXPECT_EQ(manager.addAsset(&id, KtAnimAssets::typeCode(kind), asset, nullptr), 0);
    made.emplace_back(id, asset);
    return asset;
  }
  KtIAllocPool* pool;
  KtDSTAssetManager manager;
  std::vector<std::unique_ptr<KtAnimPackImage>> images;
  std::vector<std::pair<KtAssetGuid, KtDSTAsset*>> made;
};
} // namespace

class ClipMoverTest : public MoverTest {
protected:
  ClipMoverTest() : registry(&pool()), shelf(&pool()), hip({"hip"}) {
    KtAnimModule::Setup setup;
    setup.pool = &pool();
    setup.registry = &registry;
    setup.assets = &shelf.manager;
    setup.definitions = &defs;
    EXPECT_EQ(module.initialiseWith(setup), 0);
    resolver.assets[10] = shelf.add(KtAnimAssets::kPacket, 10, KtAnimPackBuilder::packet(1, {{"hip", 3, {0, 1}, {0, 0, 0, 0, 4, 0, 0, 0}}}));
    resolver.assets[12] = shelf.add(KtAnimAssets::kClip, 12, KtAnimPackImage{KtAnimPackBuilder::clip("slide", {10}, {}), {}});
    manager.animModule = &module;
    EXPECT_EQ(manager.factories().registerAll(defs, &pool(), &manager), 0);
  }
  ~ClipMoverTest() override {
    for (auto it = made.rbegin(); it != made.rend(); ++it) (void)(*it)->deactivate();
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      KtGameComponentFactory* factory = defs.findComponentFactory((*it)->getType()->shortName);
      if (factory != nullptr) (void)factory->destroyComponent(*it);
    }
    made.clear();
    (void)module.shutdown();
  }
  // A clip mover on object with the loop behaviour, its pose the hip skeleton.
  AnimationMoverComponent* clipMover(MoverTestObject& o, const char* loop, bool trigger = false) {
    auto* s = add<MoverBaseComponent>(o, "MoverBase", ktValue("NetworkHostControlled", "bool", "0"));
    std::snprintf(s->name, sizeof(s->name), "clip");
    std::snprintf(s->LoopBehaviour, sizeof(s->LoopBehaviour), "%s", loop);
    s->AnimTrigger = trigger ? 1 : 0;
    s->running = s->AnimTrigger;
    auto* m = add<AnimationMoverComponent>(o, "MoverAnimation", ktValue("Animation", "assetguid", "12"));
    EXPECT_EQ(lastCode, 0);
    m->poseSource = &hip;
    EXPECT_EQ(s->activate(), 0);
    EXPECT_EQ(m->activate(), 0);
    return m;
  }
  // The animation module's frame (the clip advances by its own time).
  void animate(float dt) {
    KtFrameTime time;
    time.realDelta = dt;
    EXPECT_EQ(module.update(time), 0);
    module.getPlayerList().waitForJobs();
  }

  KtDSTAssetTypeRegistry registry;
  ClipShelf shelf;
  KtAnimModule module;
  KtTestPose hip;
};

TEST_F(ClipMoverTest, AHostStartAheadBeginsTheClipAtZeroWhenTheRaceTimeReachesIt) {
  MoverTestObject o;
  AnimationMoverComponent* m = clipMover(o, "stop");
  EXPECT_EQ(m->playing, 0);
  stepTo(5.0f);
  KtCaptureLog log;
  m->startAt(5.2f);  // what message 98 does: the host's race time + 0.2
  stepTo(5.1f);
  EXPECT_EQ(m->playing, 0) << "not yet";
  stepTo(5.2f);
  EXPECT_EQ(m->playing, 1);
  EXPECT_FLOAT_EQ(m->timeline().elapsed, 0.0f) << "the clip begins at time 0";
  EXPECT_NE(log.text().find("MoverAnimation clip: clip starts at 5.20"), std::string::npos) << log.text();
  animate(0.5f);
  EXPECT_NEAR(hip.skeleton.getLocalMatrices()[0].col[3].x, 2.0f, 1e-4f) << "half way through the slide";
}

// "AnimTrigger": the clip waits at its start however long loading takes and begins on the race's
// first update, so peers (and runs) that loaded in different frame counts agree.
TEST_F(ClipMoverTest, AnAnimTriggerClipWaitsForTheRaceAndBeginsOnItsFirstUpdate) {
  MoverTestObject o;
  KtCaptureLog log;
  AnimationMoverComponent* m = clipMover(o, "loop", true);
  EXPECT_NE(log.text().find("MoverAnimation clip: clip waits for the race (1.00 s, looping)"), std::string::npos) << log.text();
  for (int frame = 0; frame < 7; ++frame) animate(0.3f);  // loading frames
  EXPECT_FALSE(m->timeline().playing);
  EXPECT_FLOAT_EQ(m->timeline().elapsed, 0.0f) << "held at its start while the world loads";
  stepTo(0.25f);
  EXPECT_TRUE(m->timeline().playing);
  EXPECT_FLOAT_EQ(m->timeline().elapsed, 0.0f) << "it begins on the race's first update";
  EXPECT_NE(log.text().find("MoverAnimation clip: clip starts at 0.25 (0.00 in)"), std::string::npos) << log.text();
  animate(0.5f);
  EXPECT_NEAR(hip.skeleton.getLocalMatrices()[0].col[3].x, 2.0f, 1e-4f) << "half way through the slide half a second on";
  manager.setRaceTime(0.0f);
  m->restart();  // a restarted race starts it again from its start
  stepTo(0.0f);
  EXPECT_FLOAT_EQ(m->timeline().elapsed, 0.0f);
  EXPECT_TRUE(m->timeline().playing);
}

TEST_F(ClipMoverTest, AStartInThePastCatchesUp) {
  MoverTestObject o;
  AnimationMoverComponent* m = clipMover(o, "stop");
  stepTo(3.0f);
  m->startAt(2.75f);
  stepTo(3.0f);
  EXPECT_FLOAT_EQ(m->timeline().elapsed, 0.25f);
}

TEST_F(ClipMoverTest, TheLoopBehaviourChoosesOnceOrLooping) {
  const struct {
    const char* loop;
    uint32_t once;
  } cases[] = {{"reset", 1}, {"stop", 1}, {"loop", 0}, {"ping pong", 0}};
  for (const auto& c : cases) {
    MoverTestObject o;
    AnimationMoverComponent* m = clipMover(o, c.loop, true);
    EXPECT_EQ(m->playOnce, c.once) << c.loop;
    EXPECT_EQ(m->looping, 1 - c.once) << c.loop;
    EXPECT_EQ(m->playing, 1) << c.loop << ": AnimTrigger starts it";
    (void)m->deactivate();
  }
  MoverTestObject o;
  AnimationMoverComponent* m = clipMover(o, "ping pong");
  stepTo(1.0f);
  m->startAt(1.0f);
  stepTo(1.0f);
  animate(1.25f);
  EXPECT_TRUE(m->timeline().playing) << "ping pong simply loops";
  EXPECT_NEAR(m->timeline().clipTime, 0.25f, 1e-5f) << "forwards again, not back";
}

TEST_F(ClipMoverTest, AResetClipThatRanOutIsRewoundWhileItWaits) {
  MoverTestObject o;
  AnimationMoverComponent* m = clipMover(o, "reset");
  stepTo(1.0f);
  m->startAt(1.0f);
  stepTo(1.0f);
  animate(1.5f);
  EXPECT_FALSE(m->timeline().playing) << "played once";
  stepTo(2.5f);
  EXPECT_EQ(m->playing, 0);
  EXPECT_FLOAT_EQ(m->timeline().clipTime, 0.0f) << "back at the clip's start";

  MoverTestObject held;
  AnimationMoverComponent* stopper = clipMover(held, "stop");
  stepTo(3.0f);
  stopper->startAt(3.0f);
  stepTo(3.0f);
  animate(1.5f);
  stepTo(4.5f);
  EXPECT_GE(stopper->timeline().clipTime, 1.0f) << "\"stop\" is not rewound";
}

TEST_F(ClipMoverTest, TheBodyFollowsThePoseFromTheStartTransform) {
  MoverTestObject o;
  o.root.transform = MoverTestObject::at(10, 0, 0);
  AnimationMoverComponent* m = clipMover(o, "stop");
  stepTo(1.0f);
  m->startAt(1.0f);
  stepTo(1.0f);
  animate(0.25f);
  KtMatrix4 body;
  m->poseTransform(body);
  EXPECT_NEAR(body.col[3].x, 11.0f, 1e-4f) << "start (10) and the hip's 1 m";
}

namespace {
// A static body that records how it is moved, with no shape of its own.
class RecordedStaticBody : public KtStaticPhysicsComponent {
public:
  RecordedStaticBody() : KtStaticPhysicsComponent(nullptr) {}
  void setTransform(const KtMatrix4& m) override { placed.push_back(m); }
  void moveTo(const KtMatrix4& m) override { moved.push_back(m); }
  std::vector<KtMatrix4> placed, moved;
};
} // namespace

// A basic mover without nodes on an animated object: the object stays at its start, its body
// alone follows the animation (the start times the pose's root).
TEST_F(ClipMoverTest, ABasicMoverWithoutNodesLetsOnlyItsBodyFollowTheAnimation) {
  for (const bool animated : {true, false}) {
    SCOPED_TRACE(animated ? "animated" : "no animation");
    MoverTestObject o;
    o.root.transform = MoverTestObject::at(10, 0, 0);
    RecordedStaticBody body;
    o.adopt(&body);
    KtAnimComponent anim(module);
    if (animated) o.adopt(&anim);
    auto* m = mover<BasicMoverComponent>(o, "MoverBasic", "still", "stop");
    stepTo(1.0f);
    m->startAt(1.0f);
    stepTo(1.5f);
    EXPECT_NEAR(o.root.transform.col[3].x, 10.0f, 1e-5f) << "the object stays at its start";
    EXPECT_EQ(body.placed.empty(), animated) << "the body is not told the object's transform";
    EXPECT_EQ(body.moved.empty(), !animated);
    if (animated && !body.moved.empty()) EXPECT_NEAR(body.moved.back().col[3].x, 10.0f, 1e-5f) << "no model: the start itself";
  }
  hip.skeleton.getLocalMatrices()[0].col[3] = KtVector4{1.0f, 2.0f, 0.0f, 1.0f};
  KtMatrix4 out;
  BasicMoverComponent::bodyTransform(out, MoverTestObject::at(10, 0, 0), &hip);
  EXPECT_NEAR(out.col[3].x, 11.0f, 1e-5f);
  EXPECT_NEAR(out.col[3].y, 2.0f, 1e-5f);
}

TEST_F(ClipMoverTest, WithoutAnimationTheMoverGives87AndPlaysNothing) {
  MoverTestObject o;
  add<MoverBaseComponent>(o, "MoverBase", ktValue("NetworkHostControlled", "bool", "0"));
  KtCaptureLog log;
  auto* m = add<AnimationMoverComponent>(o, "MoverAnimation");
  EXPECT_EQ(lastCode, KtErr::kBadNumber);
  EXPECT_EQ(m->clip, nullptr);
  auto* other = add<AnimationMoverComponent>(o, "MoverAnimation", ktValue("Animation", "assetguid", "10"));
  EXPECT_EQ(lastCode, KtErr::kNotFound) << "a packet is no clip";
  m->update(1.0f);
  other->update(1.0f);
}

class MultiClipTest : public ClipMoverTest {
protected:
  MultiClipTest() {
    resolver.assets[13] = shelf.add(KtAnimAssets::kClip, 13, KtAnimPackImage{KtAnimPackBuilder::clip("other", {10}, {}), {}});
    EXPECT_EQ(sync.initialise(), 0);
    manager.animationSync = &sync;
  }
  ~MultiClipTest() override { NetworkMessaging::install(nullptr); }
  MoverMultiAnimComponent* multi(MoverTestObject& o) {
    auto* m = add<MoverMultiAnimComponent>(o, "MMAnim",
                                            ktValue("guid0", "assetguid", "12") + ktValue("guid2", "assetguid", "13") +
                                                ktValue("autoStart", "bool", "0"));
    EXPECT_EQ(lastCode, 0);
    EXPECT_EQ(m->activate(), 0);
    return m;
  }
  // The sync's frame at race time t.
  void syncTo(float t) {
    sync.raceTimeOverride = t;
    sync.update();
  }
  std::vector<uint8_t> switchAt(const MoverMultiAnimComponent* m, float due, uint32_t index) {
    MoverAnimationMessage message;
    message.dueTime = due;
    message.animationIndex = index;
    std::memcpy(message.objectId, m->objectId.bytes, sizeof(message.objectId));
    return NetFieldSchema::toBytes(&message, MoverAnimationMessage::kSchema);
  }
  game::MoverAnimationSync sync{&pool()};
  VisualScriptingNetHandler net{&pool(), &sync};
};

TEST_F(MultiClipTest, OfflineAPlayEventPlaysAtOnce) {
  MoverTestObject o;
  MoverMultiAnimComponent* m = multi(o);
  EXPECT_FALSE(m->isPlaying());
  EXPECT_EQ(o.events.dispatch(KtMultiAnimComponent::kPlayEvent + 2, nullptr), 0);
  EXPECT_TRUE(m->isPlaying());
  EXPECT_EQ(m->getCurrent(), 2u);
  EXPECT_EQ(m->networkValue, 0u);
  EXPECT_EQ(sync.queuedCount(), 0u);
}

// A client's play event waits for the host's message; the switch happens at the first frame past
// its time, and one received late happens at once.
TEST_F(MultiClipTest, AClientSwitchesWhenTheHostsTimeHasPassed) {
  MoverTestObject o;
  MoverMultiAnimComponent* m = multi(o);
  LoopbackNetworkHub hub(1);
  NetworkMessaging client(&hub, 2);
  NetworkMessaging::install(&client);
  EXPECT_EQ(o.events.dispatch(KtMultiAnimComponent::kPlayEvent + 2, nullptr), 0);
  EXPECT_EQ(m->networkValue, 1u);
  EXPECT_FALSE(m->isPlaying()) << "a client waits for the host";
  EXPECT_EQ(sync.queuedCount(), 0u);
  sync.raceTimeOverride = 1.0f;
  net.onMessage(NetworkMessage{VisualScriptMessageIds::kMoverAnimation, 1, switchAt(m, 1.2f, 2)});
  ASSERT_EQ(sync.queuedCount(), 1u);
  KtCaptureLog log;
  syncTo(1.2f);
  EXPECT_FALSE(m->isPlaying()) << "due, not yet past";
  syncTo(1.25f);
  EXPECT_TRUE(m->isPlaying());
  EXPECT_EQ(m->getCurrent(), 2u);
  EXPECT_EQ(sync.queuedCount(), 0u);
  EXPECT_TRUE(log.contains("MoverAnimationSync: animation 2 at 1.20"));
  net.onMessage(NetworkMessage{VisualScriptMessageIds::kMoverAnimation, 1, switchAt(m, 1.0f, 0)});
  EXPECT_EQ(sync.queuedCount(), 0u) << "late: at once";
  EXPECT_EQ(m->getCurrent(), 0u);
  net.onMessage(NetworkMessage{VisualScriptMessageIds::kMoverAnimation, 1, switchAt(m, 1.0f, 9)});
  EXPECT_EQ(m->getCurrent(), 0u) << "an index past the animations is dropped";
}

TEST_F(MultiClipTest, TheHostQueuesItsOwnSwitchAndTellsThePeers) {
  MoverTestObject o;
  MoverMultiAnimComponent* m = multi(o);
  LoopbackNetworkHub hub(1);
  NetworkMessaging host(&hub, 1);
  NetworkMessaging peer(&hub, 2);
  NetworkMessaging::install(&host);
  game::MoverAnimationSync peerSync(&pool());
  ASSERT_EQ(peerSync.initialise(), 0);
  VisualScriptingNetHandler peerNet(&pool(), &peerSync);
  ASSERT_EQ(peerNet.registerHandlers(peer.router()), 0);
  sync.raceTimeOverride = peerSync.raceTimeOverride = 1.0f;
  EXPECT_EQ(sync.requestAnimation(m->objectId, 2), 1);
  ASSERT_EQ(sync.queuedCount(), 1u);
  EXPECT_FLOAT_EQ(sync.queued(0).dueTime, 1.2f);
  hub.pump();
  ASSERT_EQ(peerSync.queuedCount(), 1u) << "the peer receives it early and waits";
  EXPECT_FLOAT_EQ(peerSync.queued(0).dueTime, 1.2f);
  syncTo(1.19f);
  EXPECT_FALSE(m->isPlaying());
  syncTo(1.21f);
  EXPECT_TRUE(m->isPlaying());
  EXPECT_EQ(m->getCurrent(), 2u);
  peerNet.unregisterHandlers();
}

// Peers' bad messages: a cut payload, a due time that is no time, and a flood past the queue's bound.
TEST_F(MultiClipTest, MalformedAndFloodingSwitchMessagesAreDroppedWithALogLine) {
  MoverTestObject o;
  MoverMultiAnimComponent* m = multi(o);
  sync.raceTimeOverride = 1.0f;
  std::vector<uint8_t> cut = switchAt(m, 2.0f, 1);
  cut.resize(5);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {{"a cut payload", cut},
               {"a NaN due time", switchAt(m, std::numeric_limits<float>::quiet_NaN(), 1)},
               {"an infinite due time", switchAt(m, std::numeric_limits<float>::infinity(), 1)},
               {"a negative due time", switchAt(m, -1.0f, 1)}};
  for (const auto& c : cases) {
    KtCaptureLog log;
    net.onMessage(NetworkMessage{VisualScriptMessageIds::kMoverAnimation, 3, c.bytes});
    EXPECT_EQ(sync.queuedCount(), 0u) << c.what;
    EXPECT_FALSE(m->isPlaying()) << c.what;
    EXPECT_FALSE(log.text().empty()) << c.what;
  }
  KtCaptureLog log;
  for (uint32_t i = 0; i < game::MoverAnimationSync::kMaxQueued + 10; ++i)
    net.onMessage(NetworkMessage{VisualScriptMessageIds::kMoverAnimation, 3, switchAt(m, 5.0f, 1)});
  EXPECT_EQ(sync.queuedCount(), game::MoverAnimationSync::kMaxQueued);
  EXPECT_TRUE(log.contains("switches wait; animation 1 at 5.00 dropped"));
}

