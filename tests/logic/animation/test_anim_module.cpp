// Target sets and bindings, the adapters, the player list and its jobs, the animation assets and
// the animation components on world objects.
#include "logic/animation/anim_fixture.h"

#include "base/app/kt_frame_time.h"
#include "base/jobs/kt_worker_set.h"
#include "base/jobs/kt_worker_thread_task.h"
#include "base/text/kt_hash.h"
#include "base/thread/kt_thread.h"
#include "logic/animation/kt_anim_assets.h"
#include "logic/animation/kt_anim_avatar_module.h"
#include "logic/animation/kt_anim_clip.h"
#include "logic/animation/kt_anim_components.h"
#include "logic/animation/kt_anim_module.h"
#include "logic/animation/kt_anim_targets.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "support/kt_capture_log.h"
#include "world/camera/kt_camera_behaviours.h"
#include "world/kt_property_store.h"
#include "world/render/kt_model_component.h"
#include "world/render/kt_render_fixture.h"
#include "render/skinning/kt_skeleton_instance.h"
#include "world/events/kt_event_component.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the animation chain end to end and checks the poses, properties and events that come out.
// The order is fixed: curves go into a clip, addClip() turns its channels into the slots of a
// target set, a binding set maps each curve's channels to those slots, evaluate() fills an output,
// and a target adapter writes it to bones or properties. The job tests run the chain with and
// without workers and compare the outputs float for float. The component tests drive it through
// packaged assets and world objects, where packets and text must be loaded before the clip that
// names them.
KtIAllocPool* heap() { return KtAnimAllocator::get(); }

// A clip over curves the test keeps.
struct TestClip {
  // Reads curves, not parts, which has been moved from. The clip borrows raw pointers and the
  // KtTestCurve objects destroy the curves, so those must stay alive for as long as the clip is
  // evaluated.
  explicit TestClip(std::vector<KtTestCurve*> parts) : curves(std::move(parts)) {
    EXPECT_EQ(clip.setCurveCount(static_cast<uint32_t>(curves.size())), 0);
    for (uint32_t i = 0; i < curves.size(); ++i) clip.setCurve(i, curves[i]->curve);
  }
  std::vector<KtTestCurve*> curves;
  KtAnimClip clip;
};


TEST(AnimBindings, TwoPlayersOfOneClipOnOneLayoutShareEveryBinding) {
  KtTestCurve a(1, {{"hip", 3, {0, 1}, {0, 0, 0, 0, 1, 1, 1, 0}}});
  KtTestCurve b(2, {{"hip", 1, {0, 1}, {0, 0, 0, 1, 0, 0, 0, 1}}});
  TestClip clip({&a, &b});
  KtAnimTargetSet first(heap()), second(heap());
  KtAnimBindingSet firstBindings(heap()), secondBindings(heap());
  // The two sets are filled separately from the same clip, so equal slot indices are what their
  // bindings have in common; that is enough for both binding sets to receive the same interned
  // objects.
  for (auto* pair : {&first, &second}) {
    ASSERT_EQ(pair->setRowCount(1), 0);
    ASSERT_EQ(pair->addClip(0, clip.clip), 0);
  }
  ASSERT_EQ(firstBindings.build(clip.clip, first), 0);
  ASSERT_EQ(secondBindings.build(clip.clip, second), 0);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(firstBindings.getRow(0)[i], secondBindings.getRow(0)[i]);
    // One reference from each binding set. The position and rotation curves use different slots,
    // so their bindings are two objects; a single shared one would count 4.
    EXPECT_EQ(firstBindings.getRow(0)[i]->getRefCount(), 2);
  }
  EXPECT_NE(first.getSerial(), second.getSerial());
  secondBindings.clear();
  EXPECT_EQ(firstBindings.getRow(0)[0]->getRefCount(), 1);
}

TEST(AnimBindings, ComponentsOfOneBaseNameMakeOneSlotAndGroupsFollowTheSemanticOrder) {
  KtTestCurve scale(0, {{"spine[x]", 2, {0}, {1}}, {"spine[y]", 2, {0}, {2}}});
  KtTestCurve angles(1, {{"arm", 0, {0}, {0, 0, 0, 0}}});
  KtTestCurve move(1, {{"root", 3, {0}, {0, 0, 0, 0}}, {"arm", 3, {0}, {0, 0, 0, 0}}});
  TestClip clip({&scale, &angles, &move});
  KtAnimTargetSet set(heap());
  ASSERT_EQ(set.setRowCount(1), 0);
  ASSERT_EQ(set.addClip(0, clip.clip), 0);
  // Five channels make four slots: spine[x] and spine[y] share one, while arm has one for each of
  // its two semantics. Slots are ordered by semantic, here 3, 0, 2, and by first appearance within
  // it, so the curve listed first ends up in the last slot.
  ASSERT_EQ(set.getSlotCount(0), 4u);
  const char* names[4] = {"root", "arm", "arm", "spine"};
  const uint32_t semantics[4] = {3, 3, 0, 2};
  for (uint32_t s = 0; s < 4; ++s) {
    EXPECT_STREQ(set.getSlotName(0, s), names[s]) << s;
    EXPECT_EQ(set.getSlotSemantic(0, s), semantics[s]) << s;
  }
  EXPECT_EQ(set.getSlotName(0, 4), nullptr);
  EXPECT_EQ(set.findSlot(0, "arm", 0u), 2);
  EXPECT_EQ(set.findFirstSlot(0, "arm"), 1);
  EXPECT_EQ(set.findSlot(0, "arm", 1u), -1);
  KtAnimBindingSet bindings(heap());
  ASSERT_EQ(bindings.build(clip.clip, set), 0);
  const int32_t* spine = bindings.getRow(0)[0]->getSlots();
  EXPECT_EQ(spine[0], 3);
  EXPECT_EQ(spine[1], 3) << "spine[x] and spine[y] write one slot";
}

TEST(AnimTargets, PoseSlotsWriteBonesTheSkeletonHasAndSkipTheRest) {
  KtTestCurve move(1, {{"Hip", 3, {0, 1}, {0, 0, 0, 0, 2, 4, 6, 0}}, {"tail", 3, {0}, {9, 9, 9, 0}}});
  KtTestCurve turn(2, {{"knee", 1, {0}, {0, 0, 0.70710678f, 0.70710678f}}});
  TestClip clip({&move, &turn});
  KtAnimTargetSet set(heap());
  ASSERT_EQ(set.setRowCount(1), 0);
  ASSERT_EQ(set.addClip(0, clip.clip), 0);
  KtAnimBindingSet bindings(heap());
  ASSERT_EQ(bindings.build(clip.clip, set), 0);
  KtTestPose model({"hip", "knee"});
  KtAnimPoseTarget target(heap());
  EXPECT_EQ(target.rebuild(nullptr, &model), KtErr::kNotAllowed);
  ASSERT_EQ(target.rebuild(&set, &model), 0);
  // findSlot() gives -1 for an unknown name and the cast would turn that into a huge index, so
  // these lookups rely on the slot being there.
  EXPECT_EQ(target.getBone(0, uint32_t(set.findSlot(0, "tail", 3u))), -1) << "the skeleton has no tail";
  EXPECT_EQ(target.getBone(0, uint32_t(set.findSlot(0, "Hip", 3u))), 0) << "bones match ignoring case";
  KtTestOutput out(set.getSlotCount(0), 0.0f);
  clip.clip.evaluate(&bindings, 0, 0.5f, out.output);
  target.apply(out.output, 0);
  // One apply() marks the pose dirty once although it wrote two bones; the slot of tail has no
  // bone and is passed over.
  EXPECT_EQ(model.changes, 1);
  const KtBoneTransform* model0 = target.getPose().getModelTransforms();
  EXPECT_FLOAT_EQ(model0[0].translation.x, 1.0f);
  EXPECT_FLOAT_EQ(model0[0].translation.z, 3.0f);
  EXPECT_NEAR(model0[1].rotation.z, 0.70710678f, 1e-6f);
  EXPECT_FLOAT_EQ(model.skeleton.getModelMatrices()[1].col[3].y, 2.0f) << "the knee hangs off the moved hip";
}

// An object of the property store whose values the test publishes itself.
struct QuietObject final : KtPropertyObject {
  KtErrorCode publishProperties(KtPropertyStore&, KtPropertyPath, uint32_t) override { return 0; }
};

TEST(AnimTargets, NodeAndCameraPropertiesTakeWeightedSlotsAndKeepTheOthers) {
  KtPropertyStore store(heap());
  QuietObject owner;
  ASSERT_EQ(store.registerObject(&owner, "object"), 0);
  KtPropertyPath object{KtHash::djb2("object"), KtHash::djb2("object")}, hier, camera;
  store.makePath(hier, object, "HierModel");
  store.makePath(camera, object, "AnimCamera");
  // The store is given the addresses of these locals with their sizes in bytes, and the adapters
  // write through them, so the checks below read the locals directly. They have to stay alive for
  // as long as the store and the adapters use them.
  KtMatrix4 wheel;
  float position[4] = {1, 2, 3, 1}, rotation[4] = {0, 0, 0, 1}, fov = 1.0f, nearClip = 0.1f, farClip = 100.0f;
  ASSERT_EQ(store.publishValue(hier, "wheel", &wheel, 64, nullptr), 0);
  ASSERT_EQ(store.publishValue(camera, "position", position, 16, nullptr), 0);
  ASSERT_EQ(store.publishValue(camera, "rotation", rotation, 16, nullptr), 0);
  ASSERT_EQ(store.publishValue(camera, "fov", &fov, 4, nullptr), 0);
  ASSERT_EQ(store.publishValue(camera, "near_clip", &nearClip, 4, nullptr), 0);
  ASSERT_EQ(store.publishValue(camera, "far_clip", &farClip, 4, nullptr), 0);

  KtTestCurve move(1, {{"wheel", 3, {0}, {5, 6, 7, 0}}, {"cam", 3, {0}, {8, 8, 8, 1}}});
  KtTestCurve turn(2, {{"cam", 1, {0}, {0, 1, 0, 0}}});
  KtTestCurve lens(0, {{"cam", 6, {0}, {0.5f}}});
  TestClip clip({&move, &turn, &lens});
  KtAnimTargetSet set(heap());
  ASSERT_EQ(set.setRowCount(1), 0);
  ASSERT_EQ(set.addClip(0, clip.clip), 0);
  KtAnimBindingSet bindings(heap());
  ASSERT_EQ(bindings.build(clip.clip, set), 0);
  KtTestOutput out(set.getSlotCount(0), 0.0f);
  clip.clip.evaluate(&bindings, 0, 0.0f, out.output);
  out.weights[uint32_t(set.findSlot(0, "cam", 1u))] = 0.0f;  // the rotation slot carries no weight

  KtAnimHierModelTarget nodes(heap());
  ASSERT_EQ(nodes.rebuild(&set, &store, "object"), 0);
  nodes.apply(out.output, 0);
  EXPECT_EQ(wheel.col[3].x, 5.0f);
  // The curve's fourth lane is 0, so the 1 here shows that the adapter writes x, y and z of the
  // translation column and leaves its last element alone.
  EXPECT_EQ(wheel.col[3].w, 1.0f);
  KtAnimCameraTarget cam;
  ASSERT_EQ(cam.rebuild(&set, &store, "object"), 0);
  cam.apply(out.output, 0);
  EXPECT_EQ(position[0], 8.0f);
  EXPECT_EQ(rotation[3], 1.0f) << "a slot of weight 0 keeps the camera's rotation";
  EXPECT_EQ(fov, 0.5f);
  EXPECT_EQ(farClip, 100.0f);
  // Both adapters let go of the store's values first; unregistering the object is expected to
  // succeed in that order.
  nodes.release();
  cam.release();
  EXPECT_EQ(store.unregisterObject("object"), 0);
}

// A set of players over one clip, each with its own timeline and output and a pose adapter.
struct PlayerRig {
  // A player is wired by raw pointers to its own timeline and output and to the rig's bindings, so
  // a Player must not move: each is held by unique_ptr and keeps its address when the vector
  // grows. The clip is borrowed from the caller.
  PlayerRig(const KtAnimClip& clip, uint32_t count) : set(heap()), bindings(heap()) {
    EXPECT_EQ(set.setRowCount(1), 0);
    EXPECT_EQ(set.addClip(0, clip), 0);
    EXPECT_EQ(bindings.build(clip, set), 0);
    for (uint32_t i = 0; i < count; ++i) {
      auto p = std::make_unique<Player>(set.getSlotCount(0));
      p->player.timeline = &p->timeline;
      p->player.clip = &clip;
      p->player.bindings = &bindings;
      p->player.output = &p->out.output;
      // Durations of 1.00, 1.01, 1.02 and so on put each player at its own clip time, so an output
      // written to the wrong player would not match.
      p->timeline.setDuration(1.0f + 0.01f * i);
      p->timeline.setClipLength(1.0f);
      p->timeline.loopCount = 0;
      players.push_back(std::move(p));
    }
  }
  struct Player {
    explicit Player(uint32_t slots) : player(heap()), out(slots, 0.0f) {}
    KtAnimPlayer player;
    KtAnimTimeline timeline;
    KtTestOutput out;
  };
  KtAnimTargetSet set;
  KtAnimBindingSet bindings;
  // Declared last and so destroyed first, while the bindings and the set the players depend on
  // still exist.
  std::vector<std::unique_ptr<Player>> players;
};

// A worker set served by n started threads.
struct Workers {
  explicit Workers(uint32_t n) : set(heap(), 0x10000) {
    for (uint32_t i = 0; i < n; ++i) {
      threads.push_back(std::make_unique<KtThread>("anim", 0));
      tasks.push_back(std::make_unique<KtWorkerThreadTask>("anim", heap(), 3, 0));
      set.addWorker(tasks.back().get());
      EXPECT_EQ(tasks.back()->startOn(*threads.back()), 0);
      EXPECT_EQ(tasks.back()->waitStarted(5000), 0);
    }
  }
  ~Workers() {
    tasks.clear();  // each task stops before its thread is joined
    threads.clear();
  }
  KtWorkerSet set;
  std::vector<std::unique_ptr<KtThread>> threads;
  std::vector<std::unique_ptr<KtWorkerThreadTask>> tasks;
};

// Runs frames of the players on a list with the given workers; the outputs after them. The
// list makes jobs however few its slots unless inlineSlots is given.
std::vector<float> runFrames(const KtAnimClip& clip, uint32_t players, KtWorkerSet* workers, uint32_t& jobs,
                             uint32_t inlineSlots = 0) {
  // Rig, runner and list are destroyed in reverse order of declaration, so the list goes before
  // the runner and the players it points at.
  PlayerRig rig(clip, players);
  KtAnimJobRunner runner(heap());
  EXPECT_EQ(runner.initialise(workers), 0);
  KtAnimPlayerList list(heap());
  EXPECT_EQ(list.initialise(4, &runner, nullptr), 0);
  list.setInlineSlots(inlineSlots);
  for (auto& p : rig.players) EXPECT_EQ(list.add(&p->player), 0);
  for (int frame = 0; frame < 5; ++frame) {
    list.update(0.13f, frame % 2 == 0);
    // Jobs may still be writing the outputs until this returns, so it has to come before the next
    // update and before the values are copied.
    list.waitForJobs();
  }
  jobs = list.getLastJobCount();
  std::vector<float> values;
  for (auto& p : rig.players) values.insert(values.end(), p->out.values.begin(), p->out.values.end());
  return values;
}

TEST(AnimJobs, BatchesAreCutByPlayersAndSlotsAndPosesMatchInlineRuns) {
  KtTestCurve one(1, {{"hip", 3, {0, 1}, {0, 0, 0, 0, 1, 2, 3, 0}}});
  TestClip small({&one});
  std::vector<KtAnimPackChannel> bones;
  // Forty names make forty slots, and the x of bone b ends at b, so slots hold different numbers
  // and a mix-up between them would show.
  for (int b = 0; b < 40; ++b) bones.push_back({"b" + std::to_string(b), 3, {0, 1}, {0, 0, 0, 0, float(b), 1, 1, 0}});
  KtTestCurve many(1, bones);
  TestClip large({&many});

  uint32_t jobs = 0;
  const std::vector<float> inline31 = runFrames(small.clip, 31, nullptr, jobs);
  EXPECT_EQ(jobs, 0u) << "without workers players run inline";
  Workers three(3);
  EXPECT_EQ(runFrames(small.clip, 31, &three.set, jobs), inline31);
  EXPECT_EQ(jobs, 2u) << "31 players of one slot: 30 and 1";
  uint32_t inlineJobs = 0;
  const std::vector<float> inline3 = runFrames(large.clip, 3, nullptr, inlineJobs);
  EXPECT_EQ(runFrames(large.clip, 3, &three.set, jobs), inline3);
  EXPECT_EQ(jobs, 1u) << "3 players of 40 slots: the third brings the sum to 120";
  // Float 156 is lane x of slot 39 for the first player: after 5 steps of 0.13 it is near 39 *
  // 0.65 = 25.35. This rules out two runs that match just because neither wrote anything over the
  // zero fill.
  EXPECT_NE(inline3[4 * 39], 0.0f);
}

// A list whose slots cost less than a hand-off runs on the calling thread though workers wait.
TEST(AnimJobs, ListsBelowTheInlineSlotsRunHereWithTheSamePoses) {
  std::vector<KtAnimPackChannel> bones;
  for (int b = 0; b < 40; ++b) bones.push_back({"b" + std::to_string(b), 3, {0, 1}, {0, 0, 0, 0, float(b), 1, 1, 0}});
  KtTestCurve many(1, bones);
  TestClip large({&many});
  Workers two(2);
  struct Case {
    uint32_t players;  // of 40 slots each
    bool jobs;
  };
  static_assert(KtAnimPlayerList::kInlineSlots == 256, "the cases straddle it");
  // 6 players make 240 slots, under the limit of 256, and run inline; 7 make 280 and are handed to
  // jobs. The poses must be the same either way.
  for (const Case c : {Case{1, false}, Case{6, false}, Case{7, true}, Case{12, true}}) {
    uint32_t jobs = 0, none = 0;
    const std::vector<float> threaded = runFrames(large.clip, c.players, &two.set, jobs, KtAnimPlayerList::kInlineSlots);
    EXPECT_EQ(jobs != 0, c.jobs) << c.players << " players of 40 slots";
    EXPECT_EQ(runFrames(large.clip, c.players, nullptr, none), threaded) << c.players;
  }
}

TEST(AnimJobs, PastTheFramesJobRecordsTheRestRunsInline) {
  KtTestCurve one(1, {{"hip", 3, {0, 1}, {0, 0, 0, 0, 1, 2, 3, 0}}});
  TestClip clip({&one});
  Workers two(2);
  uint32_t jobs = 0;
  // With one slot per player a batch fills at kMaxPlayers, so these players use up all kMaxJobs
  // records and leave 45 over.
  const uint32_t players = KtAnimJobRunner::kMaxJobs * KtAnimV2JobInfo::kMaxPlayers + 45;
  const std::vector<float> threaded = runFrames(clip.clip, players, &two.set, jobs);
  EXPECT_EQ(jobs, KtAnimJobRunner::kMaxJobs);
  uint32_t none = 0;
  EXPECT_EQ(runFrames(clip.clip, players, nullptr, none), threaded) << "every player ran, the last 45 inline";
}

// The four animation assets through their loader, found by a manager the test fills.
struct AssetShelf {
  AssetShelf() : manager(heap(), 64) {}
  // Goes backwards because later assets hold references to earlier ones: a set to its clips, a
  // clip to its packets. Each is taken out of the manager before it is destroyed, so no lookup can
  // find a dead one.
  ~AssetShelf() {
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      KtDSTAssetManager::Entry entry;
      (void)manager.removeAsset(&it->first, entry);
      KtAnimAssets::destroy(it->second, heap());
    }
  }
  KtDSTAsset* add(KtAnimAssets::Kind kind, uint64_t guid, KtAnimPackImage image, KtErrorCode* codeOut = nullptr) {
    // The image is held through a pointer and stays until the destructor has destroyed the assets,
    // so the buffers handed to load() keep their address even when this vector grows.
    images.push_back(std::make_unique<KtAnimPackImage>(std::move(image)));
    KtAnimPackImage& i = *images.back();
    KtErrorCode code = 0;
    // Passing the manager lets a clip or a set find its parts by guid while it loads, so the parts
    // have to be added first. An unknown guid, such as 99 in the walk clip, leaves a null entry
    // and does not fail the load.
    KtDSTAsset* asset = KtAnimAssets::load(kind, heap(), &manager, KtDSTDataBuffer{i.package.data(), uint32_t(i.package.size())},
                                           KtDSTDataBuffer{i.data.data(), uint32_t(i.data.size())}, code);
    if (codeOut != nullptr) *codeOut = code;
    if (asset == nullptr) return nullptr;
    const KtAssetGuid id = KtAssetGuid::fromU64(guid);
    EXPECT_EQ(manager.addAsset(&id, KtAnimAssets::typeCode(kind), asset, nullptr), 0);
    made.emplace_back(id, asset);
    return asset;
  }
  KtDSTAssetManager manager;
  std::vector<std::unique_ptr<KtAnimPackImage>> images;
  std::vector<std::pair<KtAssetGuid, KtDSTAsset*>> made;
};

TEST(AnimAssets, ClipsHoldTheirPartsAndSetsKeepNullsForOtherTypes) {
  AssetShelf shelf;
  KtDSTAsset* packet = shelf.add(KtAnimAssets::kPacket, 1, KtAnimPackBuilder::packet(0, {{"hip[x]", 3, {0, 1}, {0, 1}}}));
  ASSERT_NE(packet, nullptr);
  KtDSTAsset* text =
      shelf.add(KtAnimAssets::kStringData, 2, KtAnimPackBuilder::stringData({{"events", {0.5f, 0.7f}, {"step", ""}}}));
  ASSERT_NE(text, nullptr);
  auto* clip = static_cast<KtAnimClipAsset*>(
      shelf.add(KtAnimAssets::kClip, 3, KtAnimPackImage{KtAnimPackBuilder::clip("walk", {1, 1, 99}, {}), {}}));
  ASSERT_NE(clip, nullptr);
  EXPECT_STREQ(clip->clip.getName().text(), "walk");
  ASSERT_EQ(clip->clip.getCurveCount(), 3u);
  EXPECT_EQ(clip->clip.getCurve(0), clip->clip.getCurve(1)) << "one packet listed twice evaluates twice";
  EXPECT_EQ(clip->clip.getCurve(2), nullptr) << "an unpublished packet leaves its place empty";
  EXPECT_EQ(clip->clip.getTextTrackCount(), 0u) << "no str_guids: the clip plays silent";
  // One reference for each of the two listings in the walk clip. The talk clip lists the same
  // packet, so the count is read before that one is loaded.
  EXPECT_EQ(packet->getRefCount(), 2);
  auto* withText = static_cast<KtAnimClipAsset*>(
      shelf.add(KtAnimAssets::kClip, 4, KtAnimPackImage{KtAnimPackBuilder::clip("talk", {1}, {2}), {}}));
  ASSERT_NE(withText, nullptr);
  const KtAnimTextTrack::Channel& keys = withText->clip.getTextTrack(0)->getChannel(0);
  ASSERT_EQ(keys.keyCount, 2u);
  EXPECT_STREQ(keys.texts[0], "step");
  EXPECT_STREQ(keys.texts[1], "");
  auto* set = static_cast<KtAnimSetAsset*>(
      shelf.add(KtAnimAssets::kSet, 5, KtAnimPackImage{KtAnimPackBuilder::set({3, 1, 4}), {}}));
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->clipCount, 3u);
  EXPECT_EQ(set->clips[0], &clip->clip);
  EXPECT_EQ(set->clips[1], nullptr) << "a packet is no clip";
  EXPECT_EQ(set->clips[2], &withText->clip);
  EXPECT_EQ(clip->getRefCount(), 1);
}

TEST(AnimAssets, RefusedPackagesTable) {
  struct Case {
    const char* what;
    KtAnimAssets::Kind kind;
    KtAnimPackImage image;
    KtErrorCode code;
  };
  KtAnimPackImage badText = KtAnimPackBuilder::stringData({{"e", {0}, {"long text"}}});
  badText.data.resize(badText.data.size() - 3);  // the text run passes the block's end
  KtAnimPackImage notPackage{{'n', 'o', 'p', 'e'}, {}};
  const Case cases[] = {
      {"interpolator 5", KtAnimAssets::kPacket, KtAnimPackBuilder::packet(5, {}), KtErr::kInvalid},
      {"times not ascending", KtAnimAssets::kPacket, KtAnimPackBuilder::packet(0, {{"x", 0, {1, 0}, {0, 0}}}), KtErr::kInvalid},
      {"string data kind 1", KtAnimAssets::kStringData, KtAnimPackBuilder::stringData({}, 1), KtErr::kInvalid},
      {"text run past the end", KtAnimAssets::kStringData, badText, KtErr::kInvalid},
      {"text times not ascending", KtAnimAssets::kStringData, KtAnimPackBuilder::stringData({{"e", {1, 1}, {"a", "b"}}}),
       KtErr::kInvalid},
      {"no value package", KtAnimAssets::kClip, notPackage, KtErr::kIoError},
  };
  for (const Case& c : cases) {
    // A fresh log and shelf for each case, so the log line found belongs to that case and guid 1
    // is free again.
    KtCaptureLog log;
    AssetShelf shelf;
    KtErrorCode code = 0;
    EXPECT_EQ(shelf.add(c.kind, 1, c.image, &code), nullptr) << c.what;
    // Bytes that are no value package give kIoError; a readable package with bad content gives
    // kInvalid.
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_FALSE(log.text().empty()) << c.what;
  }
}

// The module with the render fixture's definitions, a property store and an asset shelf.
class AnimComponents : public KtRenderTest {
protected:
  // The module comes up before any asset is loaded, and the packet and the text before the clip
  // that lists them. The walk clip moves the hip's x from 0 to 4 in one second and has text keys
  // at 0.25 and 0.75, the numbers the tests below count on. Guid 10 resolves to the packet so that
  // a component can be given an asset of the wrong type.
  AnimComponents() : store(heap()), registry(heap()) {
    KtAnimModule::Setup setup;
    setup.pool = heap();
    setup.registry = &registry;
    setup.assets = &shelf.manager;
    setup.definitions = &defs;
    setup.properties = &store;
    EXPECT_EQ(module.initialiseWith(setup), 0);
    walkPacket = shelf.add(KtAnimAssets::kPacket, 10, KtAnimPackBuilder::packet(1, {{"hip", 3, {0, 1}, {0, 0, 0, 0, 4, 0, 0, 0}}}));
    shelf.add(KtAnimAssets::kStringData, 11,
              KtAnimPackBuilder::stringData({{"events", {0.25f, 0.75f}, {"step", "land"}}}));
    walk = shelf.add(KtAnimAssets::kClip, 12, KtAnimPackImage{KtAnimPackBuilder::clip("walk", {10}, {11}), {}});
    resolver.assets[12] = walk;
    resolver.assets[10] = walkPacket;
    root.children = kids.data();
    root.childCount = 1;
  }
  // Deactivates the components before any is destroyed, destroys them in reverse order of making,
  // and only then shuts the module down. root is emptied because its child pointer leads into
  // kids, which still lists the destroyed components.
  ~AnimComponents() override {
    for (KtGameComponent* c : made) (void)c->deactivate();
    // the module's factories go with it: the components are freed first
    for (auto it = made.rbegin(); it != made.rend(); ++it) EXPECT_EQ((*it)->destroy(defs), 0);
    made.clear();
    root.children = nullptr;
    root.childCount = 0;
    (void)module.shutdown();
  }
  template <class T>
  T* component(const char* type, const std::string& values, KtErrorCode& code) {
    auto* c = static_cast<T*>(make(type, values, code, &root));
    kids.push_back(c);
    // push_back() may move the array, so the pointer is taken again along with the count.
    root.children = kids.data();
    root.childCount = static_cast<uint32_t>(kids.size());
    return c;
  }
  // Marks the game paused and sets no game step, so animation has just realDelta to go by. The
  // wait makes the players' outputs readable as soon as this returns.
  void frame(double dt) {
    KtFrameTime time;
    time.paused = 1;
    time.realDelta = dt;
    EXPECT_EQ(module.update(time), 0);
    module.getPlayerList().waitForJobs();
  }
  // Hears the outputs of those names fired through the object's event component.
  struct Heard {
    std::vector<uint32_t> wanted;
    std::vector<uint32_t> eventIds;
    // Keeps the firing order and repeats but drops ids that were not asked for, so a test compares
    // just the events it listens to.
    void onFired(uint32_t id) {
      for (uint32_t w : wanted)
        if (w == id) eventIds.push_back(id);
    }
  } events;
  void listen(std::vector<uint32_t> ids) {
    events.wanted = ids;
    eventComponent.setOutputWatcher(KtEventComponent::OutputWatcher::fromMember(&events, &Heard::onFired));
  }

  // The module is given pointers to the shelf's manager, the store and the registry; they are
  // declared before it and so outlive it.
  AssetShelf shelf;
  KtPropertyStore store;
  KtDSTAssetTypeRegistry registry;
  KtAnimModule module;
  KtDSTAsset* walk = nullptr;
  KtDSTAsset* walkPacket = nullptr;
  KtEventComponent eventComponent;
  KtWorldObjectComponent root;
  std::vector<KtGameComponent*> kids{&eventComponent};
};

TEST_F(AnimComponents, LoopCountZeroPlaysOnAndTwoPlaysTwiceThenHolds) {
  KtErrorCode code = 0;
  auto* endless = component<KtAnimComponent>("Anim", ktValue("guid", "assetguid", "12"), code);
  ASSERT_EQ(code, 0);
  auto* twice = component<KtAnimComponent>(
      "Anim", ktValue("guid", "assetguid", "12") + ktValue("loopCount", "uint32", "2"), code);
  ASSERT_EQ(code, 0);
  ASSERT_EQ(endless->activate(), 0);
  ASSERT_EQ(twice->activate(), 0);
  EXPECT_EQ(module.getPlayerList().getCount(), 2u);
  // Two passes share the 1 s range, so the clip runs at double rate and 0.25 s gives 0.5. At 1.25
  // s the position is 2.5, less one finished pass 1.5, because the last pass does not wrap.
  frame(0.25);
  EXPECT_FLOAT_EQ(endless->getEntry().timeline.clipTime, 0.25f);
  EXPECT_FLOAT_EQ(twice->getEntry().timeline.clipTime, 0.5f) << "two passes in one range length";
  for (int i = 0; i < 3; ++i) frame(0.25);
  EXPECT_NEAR(endless->getEntry().timeline.clipTime, 0.0f, 1e-6f) << "1.0 s into a 1 s clip wraps";
  EXPECT_FLOAT_EQ(twice->getEntry().timeline.clipTime, 1.0f) << "the second pass ended at the clip's end";
  frame(0.25);
  EXPECT_FLOAT_EQ(twice->getEntry().timeline.clipTime, 1.5f) << "the last pass runs on past the end";
  EXPECT_FLOAT_EQ(twice->getEntry().output.values[0], 4.0f) << "past the end the curve gives its last key";
  KtCaptureLog log;
  KtErrorCode missing = 0;
  component<KtAnimComponent>("Anim", ktValue("guid", "assetguid", "10"), missing);
  EXPECT_EQ(missing, KtErr::kNotFound) << "a packet is no clip asset";
}

TEST_F(AnimComponents, SuspendFreezesResumeContinuesAndTextKeysFireOncePerPass) {
  KtErrorCode code = 0;
  auto* anim = component<KtAnimComponent>("Anim", ktValue("guid", "assetguid", "12"), code);
  ASSERT_EQ(code, 0);
  ASSERT_EQ(anim->activate(), 0);
  const uint32_t step = KtHash::djb2("step"), land = KtHash::djb2("land");
  // step lies at 0.25 and land at 0.75. A frame tests the keys against the clip time before the
  // step plus the step itself, and a key that has fired stays quiet until the pass wraps, so
  // reaching 0.3 fires step and reaching 0.6 adds nothing.
  listen({step, land});
  frame(0.3);  // keys below 0 + 0.3: step
  frame(0.3);  // below 0.3 + 0.3
  EXPECT_EQ(events.eventIds, (std::vector<uint32_t>{step}));
  (void)eventComponent.dispatch(KtAnimComponent::kSuspendEvent, nullptr);
  frame(0.3);
  const float frozen = anim->getEntry().timeline.clipTime;
  frame(0.3);
  EXPECT_EQ(anim->getEntry().timeline.clipTime, frozen);
  EXPECT_TRUE(anim->isRegistered()) << "suspended, the player stays registered";
  (void)eventComponent.dispatch(KtHash::djb2("resume"), nullptr);
  frame(0.3);  // below 0.6 + 0.3: land
  frame(0.3);  // wraps: 0.9 then 0.2
  frame(0.3);  // the wrap re-arms: step again
  EXPECT_EQ(events.eventIds, (std::vector<uint32_t>{step, land, step}));
  (void)eventComponent.dispatch(KtHash::djb2("stop"), nullptr);
  // Stop takes the player off the list, unlike suspend, and play puts it back with elapsed at 0.
  EXPECT_FALSE(anim->isRegistered());
  EXPECT_EQ(module.getPlayerList().getCount(), 0u);
  (void)eventComponent.dispatch(KtHash::djb2("play"), nullptr);
  EXPECT_TRUE(anim->isRegistered());
  EXPECT_EQ(anim->getEntry().timeline.elapsed, 0.0f);
}

TEST_F(AnimComponents, AMultiClipPlaysItsEntriesInOrderWithTheirCompletionEvents) {
  KtErrorCode code = 0;
  // Entry 1 has no guid and is skipped, so the play order is 0, 2, 0. Entry 2 uses just the second
  // half of the clip, from 0.5 to 1, where land at 0.75 is the one text key left.
  auto* multi = component<KtMultiAnimComponent>(
      "MultiAnim",
      ktValue("guid0", "assetguid", "12") + ktValue("guid2", "assetguid", "12") +
          ktValue("useExtents2", "bool", "1") + ktValue("startExtent2", "float", "0.5") +
          ktValue("endExtent2", "float", "1"),
      code);
  ASSERT_EQ(code, 0);
  ASSERT_EQ(multi->activate(), 0);
  // Text keys fire under a prefix with the entry number counted from 1, a1 for entry 0 and a3 for
  // entry 2, while a completion event is kCompleteEvent plus the index counted from 0. The land
  // key of entry 0 is not in this list, so it does not appear among the recorded ids.
  listen({KtMultiAnimComponent::kCompleteEvent, KtMultiAnimComponent::kCompleteEvent + 2, KtHash::djb2("a1step"),
          KtHash::djb2("a3land")});
  std::vector<uint32_t> order;
  // Notes the current entry before each step and leaves out repeats. Entry 0 covers 1 s and entry
  // 2 covers 0.5 s, so 20 steps of 0.2 s are ample; the limit ends the loop if the entry stops
  // changing.
  for (int i = 0; i < 20 && order.size() < 3; ++i) {
    if (order.empty() || order.back() != multi->getCurrent()) order.push_back(multi->getCurrent());
    frame(0.2);
  }
  EXPECT_EQ(order, (std::vector<uint32_t>{0, 2, 0}));
  const std::vector<uint32_t> expected = {KtHash::djb2("a1step"), KtMultiAnimComponent::kCompleteEvent,
                                          KtHash::djb2("a3land"), KtMultiAnimComponent::kCompleteEvent + 2};
  ASSERT_GE(events.eventIds.size(), expected.size());
  EXPECT_EQ(std::vector<uint32_t>(events.eventIds.begin(), events.eventIds.begin() + 4), expected);
  (void)eventComponent.dispatch(KtMultiAnimComponent::kPlayEvent + 1, nullptr);
  EXPECT_FALSE(multi->isPlaying()) << "the play event of empty entry 1 stops and plays nothing";
  EXPECT_EQ(module.getPlayerList().getCount(), 0u);
  KtCaptureLog log;
  KtErrorCode bad = 0;
  component<KtMultiAnimComponent>("MultiAnim", ktValue("guid1", "assetguid", "10"), bad);
  EXPECT_EQ(bad, KtErr::kFailed);
}

TEST_F(AnimComponents, APausedGameStillAnimatesOnTheRealTimeStep) {
  KtErrorCode code = 0;
  auto* anim = component<KtAnimComponent>("Anim", ktValue("guid", "assetguid", "12"), code);
  ASSERT_EQ(code, 0);
  ASSERT_EQ(anim->activate(), 0);
  frame(0.5);  // frame() marks the game paused with no game time
  EXPECT_FLOAT_EQ(anim->getEntry().timeline.clipTime, 0.5f);
  EXPECT_FLOAT_EQ(anim->getEntry().output.values[0], 2.0f);
}

} // namespace

namespace {
TEST(AnimAvatar, AnAssetKeepsItsTwoWordsAndDestroyingFreesOnlyTheObject) {
  KtDSTAssetTypeRegistry registry(heap());
  KtAnimAvatarModule module;
  ASSERT_EQ(module.initialiseWith(&registry, nullptr), 0);
  EXPECT_EQ(KtAnimAvatarModule::getInstance(), &module);
  KtAssetTypeCode code = 0;
  // Copies the four characters as they lie in memory, without the terminating zero, so the numeric
  // value follows the machine's byte order.
  std::memcpy(&code, "AVTA", 4);
  ASSERT_EQ(registry.findFactory(code), module.getFactory());
  std::vector<uint8_t> payload(40, 0x5a);
  const KtDSTDataBuffer block{payload.data(), 37};
  const KtAssetGuid guid = KtAssetGuid::fromU64(7);
  auto* asset = static_cast<KtAnimAvatarAsset*>(registry.createAsset(code, &guid, &block, nullptr, nullptr));
  ASSERT_NE(asset, nullptr);
  // The same address means the asset points into the caller's buffer and holds no copy, so the
  // buffer has to outlive the asset.
  EXPECT_EQ(asset->data, payload.data());
  EXPECT_EQ(asset->size, 37u);
  registry.destroyAsset(code, &guid, asset);
  EXPECT_EQ(payload[36], 0x5a) << "the payload stays the caller's";
  EXPECT_EQ(module.shutdown(), 0);
  EXPECT_EQ(registry.findFactory(code), nullptr);
  KtCaptureLog log;
  KtAnimAvatarModule orphan;
  EXPECT_EQ(orphan.initialiseWith(nullptr, nullptr), KtErr::kMissingObject);
}
} // namespace

namespace {
TEST(SkeletonPoses, LocalAndModelTransformsAreInversesAndBoneMapsMatchByName) {
  KtTestPose model({"root", "Spine", "head"});
  KtSkeletonPose pose(heap());
  ASSERT_EQ(pose.bind(&model.skeleton), 0);
  pose.resetToBindPose();
  EXPECT_EQ(pose.flags, KtSkeletonPose::kLocalValid);
  KtBoneTransform* local = pose.getLocalTransforms();
  local[0].translation = {1, 2, 3, 0};
  local[0].rotation = KtAnimTargetMath::fromAngles(0.0f, 0.0f, 1.5707964f);
  local[1].translation = {1, 0, 0, 0};
  local[1].scale = {2, 2, 2, 0};
  pose.updateWorldMatrices();
  const KtBoneTransform spine = pose.getModelTransforms()[1];
  // The spine's local (1, 0, 0) turned a quarter about z is (0, 1, 0); added to the root's (1, 2,
  // 3) it gives (1, 3, 3).
  EXPECT_NEAR(spine.translation.x, 1.0f, 1e-5f);
  EXPECT_NEAR(spine.translation.y, 3.0f, 1e-5f) << "the parent's quarter turn about z carries x to y";
  const KtBoneTransform before[3] = {local[0], local[1], local[2]};
  // With the local flag dropped, the locals have to be derived again from model space, which means
  // undoing the root's turn for the spine and the spine's scale of 2 for the head.
  pose.flags = KtSkeletonPose::kModelValid;  // model space written, locals stale
  pose.computeLocalTransforms();
  for (int b = 0; b < 3; ++b) {
    EXPECT_NEAR(local[b].translation.x, before[b].translation.x, 1e-5f) << b;
    EXPECT_NEAR(local[b].translation.y, before[b].translation.y, 1e-5f) << b;
    EXPECT_NEAR(local[b].rotation.w, before[b].rotation.w, 1e-5f) << b;
    EXPECT_NEAR(local[b].scale.x, before[b].scale.x, 1e-5f) << b;
  }
  KtTestPose other({"HEAD", "tail", "spine"});
  KtSkeletonBoneMap map(heap());
  ASSERT_EQ(map.build(&model.skeleton, &other.skeleton), 0);
  // The argument is a bone of the second skeleton and the result its index in the first: HEAD
  // gives 2, tail has no match, and index 3 is past the end and gives -1 too. getSecondIndex()
  // goes the other way, from head at 2 to HEAD at 0.
  EXPECT_EQ(map.getFirstIndex(0), 2);
  EXPECT_EQ(map.getFirstIndex(1), -1);
  EXPECT_EQ(map.getFirstIndex(2), 1);
  EXPECT_EQ(map.getFirstIndex(3), -1);
  EXPECT_EQ(map.getSecondIndex(2), 0);
}
} // namespace

namespace {
TEST(AnimModuleSetUp, WithoutAStorageSystemInitialiseAnswers14AndCompleteWithoutJobsDoesNothing) {
  KtCaptureLog log;
  KtAnimModule module;
  KtAnimModule::Setup setup;
  setup.pool = heap();
  EXPECT_EQ(module.initialiseWith(setup), KtErr::kMissingObject);
  EXPECT_TRUE(log.contains("no storage system"));
  // Attached to a module that failed to initialise, so no job was ever started and update() has
  // nothing to wait for.
  KtAnimCompleteModule complete;
  complete.setAnimModule(&module);
  EXPECT_EQ(complete.update(KtFrameTime{}), 0);
  EXPECT_FALSE(module.getPlayerList().areJobsPending());
  (void)module.shutdown();
}
} // namespace
