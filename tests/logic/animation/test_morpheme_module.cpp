// The morpheme module and component: the frame update's parity and picks, "exitNow", objects
// shared by network assets, and the component's control names, pose, attributes, events, root
// motion and tolerance of a missing network.
#include "logic/animation/kt_anim_morpheme_assets.h"
#include "logic/animation/kt_anim_morpheme_module.h"
#include "logic/animation/kt_morpheme_component.h"

#include "base/core/memory/kt_memory_system.h"
#include "kt_anim_kit_builder.h"
#include "logic/animation/anim_fixture.h"
#include "platform/host/kt_anim_kit_network.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "support/kt_capture_log.h"
#include "world/kt_world_object_component.h"
#include "world/render/kt_model_component.h"
#include "world/render/kt_render_fixture.h"
#include "render/skinning/kt_skeleton_instance.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives the morpheme module and its components through whole frames on a small two-state rig and
// reads the results back from network, pose, listeners and models. The fixture initialises a
// module, loads one network asset under guid 77, and makes components as children of a root
// object. A test activates a component, sends messages or sets flags, then calls updateNetworks,
// which is where queued messages, time and new flags take effect. The fixture's destructor undoes
// everything in order: components, network assets, then the module, with a check that the
// instances returned their memory.
KtIAllocPool* mpool() { return &KtMemorySystem::getDefault(); }

namespace B = KtAnimKitBuilder;

// Idle (full buffer, a key at its start) and Walk (2 units a second, bone 1 only, a duration
// event); "walk" and "stop" switch between them; control "Speed" on node 2.
std::vector<uint8_t> moduleDefinition(const std::string& controlPath = "ControlParameters|Speed") {
  // Nodes are known by position: Idle is 0, Walk is 1 and the control node is 2, whose 0xFFFFFFFF
  // stands where the others give an animation id. The transition {0, 1, 5} leads from Idle to Walk
  // on message 5, "walk", and {1, 0, 6} leads back on "stop". Walk's mask 0x2 has just bit 1 set,
  // so it writes the head and not the hips. The tests rely on these positions and numbers, so a
  // node inserted in front shifts their expected values.
  return B::definition({{"Root|Idle", 100}, {"Root|Walk", 101, 2.0f, 0x2u}, {controlPath, 0xFFFFFFFFu}},
                       {{"walk", 5}, {"stop", 6}}, {{"Speed", 2}}, {{0, 1, 5}, {1, 0, 6}},
                       {{"hips", -1, {0, 1, 0}, {0, 0, 0, 1}}, {"head", 0, {0, 0.5f, 0}, {0, 0, 0, 1}}},
                       {{0, 0.0f, 0.0f, 7, "step"}, {1, 0.1f, 0.4f, 9, "stride"}});
}

// A network payload with no animations listed, in a 128-byte aligned buffer as the bundle start
// requires.
struct ModulePayload {
  alignas(128) uint8_t bytes[4096] = {};
  uint32_t size = 0;
  ModulePayload(const std::vector<B::Entry>& entries, const std::string& name = "walker") {
    const std::vector<uint8_t> p = B::payload(name, {}, B::bundle(entries));
    std::memcpy(bytes, p.data(), p.size());
    size = uint32_t(p.size());
  }
};

class Morpheme : public KtRenderTest {
protected:
  // The module is default-constructed before networks receives its address, as members are built
  // in the order they are declared, not in the order of this list.
  Morpheme() : registry(mpool()), assets(mpool(), 16), networks(mpool(), &assets, &module) {
    KtAnimMorphemeModule::Setup setup;
    setup.pool = mpool();
    setup.bucketPool = mpool();
    setup.registry = &registry;
    setup.assets = &assets;
    setup.definitions = &defs;
    KtCaptureLog log;  // no "WorldMessages" here
    // An EXPECT, because googletest's fatal assertions cannot be used in a constructor.
    EXPECT_EQ(module.initialiseWith(setup), 0);
    root.children = nullptr;
    network = load(moduleDefinition(), 77);
  }
  // The order matters. Components are deactivated, then destroyed newest first, and only after
  // that are the networks they play unloaded. The module's allocator is checked while the module
  // is still up, and shutdown comes last.
  ~Morpheme() override {
    for (KtGameComponent* c : kids) (void)c->deactivate();
    for (auto it = made.rbegin(); it != made.rend(); ++it) EXPECT_EQ((*it)->destroy(defs), 0);
    made.clear();
    // The children have just been destroyed, so root must not go on counting them.
    root.childCount = 0;
    for (KtDSTAsset* a : loaded) networks.destroyAsset(a, nullptr);
    EXPECT_EQ(module.getPersistentAllocator().getUsed(), 0u) << "every instance gave its memory back";
    EXPECT_EQ(module.shutdown(), 0);
  }
  // The guid is the key a component's "network" property uses to find the asset, while id names
  // the definition object in the kit's registry. Two loads with different guids but the same id
  // therefore share one object.
  KtDSTAsset* load(const std::vector<uint8_t>& def, uint64_t guid, uint32_t id = 1) {
    // Each payload has its own heap allocation, so its address stays valid when the vector grows.
    // It lives as long as the fixture, since the asset was created from a buffer pointing into it.
    payloads.push_back(std::make_unique<ModulePayload>(std::vector<B::Entry>{{KtAnimKit::kTypeNetworkDefinition, id, def}}));
    KtDSTDataBuffer data{payloads.back()->bytes, payloads.back()->size};
    KtDSTAsset* asset = networks.createAsset(&data, nullptr, nullptr, nullptr);
    EXPECT_NE(asset, nullptr);
    resolver.assets[guid] = asset;
    // Whatever is listed here is destroyed by the fixture's destructor. A test that unloads an
    // asset itself has to take it off this list.
    loaded.push_back(asset);
    return asset;
  }
  // Creates a component without activating it and reports through code. It is recorded in kids
  // even when initialisation fails, which lets the failure tests inspect it afterwards.
  KtMorphemeComponent* component(KtErrorCode& code, const std::string& values = ktValue("network", "assetguid", "77")) {
    auto* c = static_cast<KtMorphemeComponent*>(make("Morpheme", values, code, &root));
    kids.push_back(c);
    // Set again on every call, because push_back may have moved the array that root points to.
    root.children = kids.data();
    root.childCount = static_cast<uint32_t>(kids.size());
    return c;
  }
  // Each call makes another component on network 77, so a second call in one test gives the next
  // serial.
  KtMorphemeComponent* active() {
    KtErrorCode code = 0;
    KtMorphemeComponent* c = component(code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(c->activate(), 0);
    return c;
  }

  KtDSTAssetTypeRegistry registry;
  KtDSTAssetManager assets;
  KtAnimMorphemeModule module;
  // Has to stay below assets and module, whose addresses it takes.
  KtAnimMorphemeNetworkFactory networks;
  std::vector<std::unique_ptr<ModulePayload>> payloads;
  std::vector<KtDSTAsset*> loaded;
  KtDSTAsset* network = nullptr;
  KtWorldObjectComponent root;
  std::vector<KtGameComponent*> kids;
};

TEST_F(Morpheme, HalfRateComponentsOfSerialsZeroAndOneAlternateWithTwoCallsTime) {
  KtMorphemeComponent* a = active();
  KtMorphemeComponent* b = active();
  ASSERT_EQ(a->getSerial() & 1u, 0u);
  ASSERT_EQ(b->getSerial() & 1u, 1u);
  // A half-rate component is stepped on every other call, and the low bit of its serial decides
  // which. Serials 0 and 1 therefore take turns.
  a->halfRate = b->halfRate = true;
  EXPECT_EQ(module.updateNetworks(0.1), 0);  // parity 0: serial 1 only, with the one call it has
  EXPECT_FLOAT_EQ(b->getNetwork()->getNodeTime(), 0.1f);
  EXPECT_EQ(a->getNetwork()->getNodeTime(), 0.0f);
  EXPECT_NEAR(a->accumulatedTime, 0.1, 1e-9);
  // From here on both have missed a call before their turn. The second update steps a by its
  // stored 0.1 plus the new 0.1 while b stores 0.1, and the third steps b by 0.2 while a stores.
  // Each call thus moves exactly one of them, by 0.2.
  for (int call = 0; call < 4; ++call) {
    const float before[2] = {a->getNetwork()->getNodeTime(), b->getNetwork()->getNodeTime()};
    EXPECT_EQ(module.updateNetworks(0.1), 0);
    const float stepA = a->getNetwork()->getNodeTime() - before[0];
    const float stepB = b->getNetwork()->getNodeTime() - before[1];
    EXPECT_TRUE((stepA == 0.0f) != (stepB == 0.0f)) << "exactly one per call, call " << call;
    EXPECT_NEAR(stepA + stepB, 0.2f, 1e-5f) << "two calls' time";
  }
}

TEST_F(Morpheme, FlagsZeroSkipAnEnabledComponentWhileItsTimeAddsUp) {
  KtMorphemeComponent* c = active();
  c->setOutputFlags(0);
  // 0.25 and its sums are exact in binary, so three skipped calls leave exactly 0.75. The fourth
  // call then plays 0.75 + 0.25 = 1.0 in one step.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(module.updateNetworks(0.25), 0);
  EXPECT_EQ(c->getNetwork()->getNodeTime(), 0.0f);
  EXPECT_DOUBLE_EQ(c->accumulatedTime, 0.75);
  EXPECT_EQ(c->getAppliedFlags(), 0u) << "nothing registered";
  c->setOutputFlags(0xFFFFFFFFu);
  EXPECT_EQ(module.updateNetworks(0.25), 0);
  EXPECT_FLOAT_EQ(c->getNetwork()->getNodeTime(), 1.0f) << "the whole gathered time at once";
  EXPECT_EQ(c->accumulatedTime, 0.0);
}

TEST_F(Morpheme, AfterExitNowNothingUpdatesButTheParityStillFlips) {
  KtMorphemeComponent* c = active();
  EXPECT_EQ(module.getNetworkAssetCount(), 1u);
  EXPECT_EQ(module.onExitNow(nullptr), 0);
  // The module has let go of the asset, but the asset itself still exists. The fixture's
  // destructor destroys it from its own list.
  EXPECT_EQ(module.getNetworkAssetCount(), 0u);
  // Read after the exit, so the comparison covers just the one update that follows.
  const uint32_t parity = module.getFrameParity();
  EXPECT_EQ(module.updateNetworks(0.5), 0);
  EXPECT_EQ(module.getFrameParity(), parity ^ 1u);
  EXPECT_EQ(c->getNetwork()->getNodeTime(), 0.0f);
}

TEST_F(Morpheme, AnObjectSharedByTwoNetworkAssetsLivesUntilBothUnload) {
  const uint32_t before = KtAnimKit::getObjectCount();
  // Object id 900 is used by both loads and differs from id 1 of the fixture's own network, so the
  // count rises by one and not by two.
  KtDSTAsset* second = load(moduleDefinition(), 78, 900);
  KtDSTAsset* third = load(moduleDefinition(), 79, 900);
  EXPECT_EQ(KtAnimKit::getObjectCount(), before + 1);
  EXPECT_EQ(static_cast<KtAnimMorphemeNetworkAsset*>(second)->networkDefinition,
            static_cast<KtAnimMorphemeNetworkAsset*>(third)->networkDefinition);
  networks.destroyAsset(second, nullptr);
  // Index 0 is the fixture's own network and index 1 is second. Without this the destructor would
  // destroy the asset a second time.
  loaded.erase(loaded.begin() + 1);
  EXPECT_NE(KtAnimKit::findObject(900), nullptr);
  networks.destroyAsset(third, nullptr);
  loaded.pop_back();
  EXPECT_EQ(KtAnimKit::findObject(900), nullptr);
  EXPECT_EQ(KtAnimKit::getObjectCount(), before);
}

TEST_F(Morpheme, ControlNamesTakeThePrefixAndAreCutAt127) {
  KtMorphemeComponent* c = active();
  // The caller gives the bare name and the lookup puts "ControlParameters|" in front. That is also
  // why "Root|Idle", a real node path, is not found below.
  const uint16_t speed = c->findControlParameter("Speed");
  EXPECT_EQ(speed, 2u);
  c->setControlParameter(speed, 3.5f);
  // Setting goes by node index, here 2, whereas the network is read by the control's own position,
  // here 0.
  EXPECT_EQ(c->getNetwork()->getControlFloat(0), 3.5f);
  c->setControlParameterVector(speed, KtVector3{1, 2, 3, 0});
  // The control holds a single float, and the vector (1, 2, 3) leaves its x in it.
  EXPECT_EQ(c->getNetwork()->getControlFloat(0), 1.0f);
  EXPECT_EQ(c->findControlParameter("Root|Idle"), KtMorphemeComponent::kNoNode);
  EXPECT_EQ(c->findControlParameter(nullptr), KtMorphemeComponent::kNoNode);
  // a node whose path is the prefix and 109 characters: any longer name with those finds it
  const std::string cut(109, 'x');
  // The prefix has 18 characters, and 18 + 109 = 127 is the longest path the lookup keeps.
  load(moduleDefinition("ControlParameters|" + cut), 80, 2);
  KtErrorCode code = 0;
  KtMorphemeComponent* d = component(code, ktValue("network", "assetguid", "80"));
  ASSERT_EQ(code, 0);
  // The name has 109 + 91 = 200 characters. With the prefix that makes 218, and the cut at 127
  // drops exactly the added y's, so the node matches.
  EXPECT_EQ(d->findControlParameter((cut + std::string(91, 'y')).c_str()), 2u);
  // One character less gives a path of 126, which is not cut and must not match as a mere
  // beginning of the node's path.
  EXPECT_EQ(d->findControlParameter(cut.substr(1).c_str()), KtMorphemeComponent::kNoNode);
}

TEST_F(Morpheme, MessagesSwitchTheStateAndABoneThePartialBufferLeavesOutShowsItsBindPose) {
  KtMorphemeComponent* c = active();
  EXPECT_EQ(c->findMessage("fly"), -1);
  // findMessage gives the id 6, so the message is known. It is refused because Idle's one
  // transition listens for 5.
  EXPECT_FALSE(c->sendMessage(c->findMessage("stop"), 0)) << "idle takes no \"stop\"";
  EXPECT_TRUE(c->sendMessage(c->findMessage("walk"), 0));
  // The accepted message was just queued. This update makes the switch and also plays the full 0.5
  // seconds in Walk.
  EXPECT_EQ(module.updateNetworks(0.5), 0);
  EXPECT_EQ(c->getNetwork()->getActiveNode(), 1u);
  const KtBoneTransform* locals = c->getPose()->getLocalTransforms();
  EXPECT_EQ(locals[0].translation.z, 0.0f) << "hips are not written by walk: bind pose";
  EXPECT_EQ(locals[0].translation.y, 1.0f);
  EXPECT_FLOAT_EQ(locals[1].translation.z, 1.0f) << "head moved 2 units a second for half a second";
  // The head's local height of 0.5 is added to the hips' height of 1, which comes from the bind
  // pose.
  EXPECT_FLOAT_EQ(c->getPose()->getModelTransforms()[1].translation.y, 1.5f) << "model space under the hips";
  EXPECT_EQ(c->getPose()->flags, KtSkeletonPose::kLocalValid | KtSkeletonPose::kModelValid);
  // Accepted, since Walk does react to "stop", yet still waiting when the conditions are reset.
  // The state stays Walk because the reset clears the queue without changing the active node.
  EXPECT_TRUE(c->sendMessage(c->findMessage("stop"), 0));
  c->resetStateMachineConditions();
  EXPECT_EQ(module.updateNetworks(0.1), 0);
  EXPECT_EQ(c->getNetwork()->getActiveNode(), 1u) << "the reset dropped the queued message";
}

TEST_F(Morpheme, FlagsFromAllBitsToTwoWithdrawEventsAndTrajectoryAndKeepTransforms) {
  KtMorphemeComponent* c = active();
  EXPECT_EQ(module.updateNetworks(0.1), 0);
  KtAnimKit::Network* n = c->getNetwork();
  // After one update with the initial flags all four attributes are registered on node 0. This is
  // the state the change to 2 is measured against.
  for (uint16_t s : {13, 7, 9, 6}) EXPECT_TRUE(n->isAttributeRegistered(0, s)) << s;
  c->setOutputFlags(2);
  EXPECT_TRUE(n->isAttributeRegistered(0, 13)) << "until the next update";
  // New flags are stored at once but reach the network on the next update, which withdraws 13, 7
  // and 9 and leaves 6.
  EXPECT_EQ(module.updateNetworks(0.1), 0);
  for (uint16_t s : {13, 7, 9}) EXPECT_FALSE(n->isAttributeRegistered(0, s)) << s;
  EXPECT_TRUE(n->isAttributeRegistered(0, 6));
}

TEST_F(Morpheme, WithoutAModelEventsAndRootMotionStillArrive) {
  KtMorphemeComponent* c = active();
  struct Heard {
    std::vector<std::string> names;
    std::vector<uint32_t> users, discrete;
    std::vector<float> weights;
    float moved = 0.0f;
    int poses = 0;
    void onEvent(const KtMorphemeEvent* e) {
      // The string would be built from a null pointer if the event had no name, so that case is
      // recorded as empty.
      names.push_back(e->name != nullptr ? e->name : "");
      users.push_back(e->word2);
      discrete.push_back(e->discrete);
      weights.push_back(e->weight);
    }
    void onMotion(KtSkeletonPose* pose, const KtVector4* t, const KtQuaternion* q) {
      moved += t->z;
      // Counts a call only if it came with a pose and a rotation whose w is 1, so the total
      // checked below covers the arguments as well as the number of calls.
      poses += pose != nullptr && q->w == 1.0f ? 1 : 0;
    }
  } heard;
  ASSERT_EQ(c->addEventListener(KtMorphemeComponent::EventListener::fromMember(&heard, &Heard::onEvent)), 0);
  c->setRootMotionCallback(KtMorphemeComponent::RootMotionCallback::fromMember(&heard, &Heard::onMotion));
  // Idle's event starts at 0 and lasts 0, so a step of 0.05 fires it as a discrete event with full
  // weight.
  EXPECT_EQ(module.updateNetworks(0.05), 0);
  ASSERT_EQ(heard.names, (std::vector<std::string>{"step"}));
  EXPECT_EQ(heard.users[0], 7u);
  EXPECT_EQ(heard.discrete[0], 1u);
  EXPECT_EQ(heard.weights[0], 1.0f);
  ASSERT_TRUE(c->sendMessage(c->findMessage("walk"), 0));
  // Walk moves 2 units a second for 0.3 seconds, which is 0.6. The event weight is the share
  // already played: (0.3 - 0.1) / 0.4 = 0.5.
  EXPECT_EQ(module.updateNetworks(0.3), 0);
  ASSERT_EQ(heard.names.size(), 2u);
  EXPECT_EQ(heard.names[1], "stride");
  EXPECT_EQ(heard.discrete[1], 0u);
  EXPECT_NEAR(heard.weights[1], 0.5f, 1e-5f) << "0.3 s into an event from 0.1 s lasting 0.4 s";
  EXPECT_NEAR(heard.moved, 0.6f, 1e-5f);
  // One call for each of the two updates. The Idle update calls back too, but adds nothing to the
  // distance.
  EXPECT_EQ(heard.poses, 2);
  KtVector4 t;
  KtQuaternion q;
  // Reads the motion of the latest update, the same 0.6 the callback received, and does not depend
  // on a callback being set.
  c->getRootMotion(t, q);
  EXPECT_NEAR(t.z, 0.6f, 1e-5f);
}

TEST_F(Morpheme, ListenersMoveToTheEndWhenAddedAgainAndRemovingAStrangerIs2) {
  KtMorphemeComponent* c = active();
  struct Order {
    std::vector<int>* log;
    int id;
    void onEvent(const KtMorphemeEvent*) { log->push_back(id); }
  };
  std::vector<int> log;
  // The stranger uses the same method as the others on another object, so the removal below shows
  // that a listener is matched by its object as well.
  Order one{&log, 1}, two{&log, 2}, stranger{&log, 3};
  const auto first = KtMorphemeComponent::EventListener::fromMember(&one, &Order::onEvent);
  const auto second = KtMorphemeComponent::EventListener::fromMember(&two, &Order::onEvent);
  ASSERT_EQ(c->addEventListener(first), 0);
  ASSERT_EQ(c->addEventListener(second), 0);
  // The listener is already present. Adding it again returns 0 and moves it behind the second one
  // instead of entering it twice, hence the order 2, 1.
  ASSERT_EQ(c->addEventListener(first), 0);
  EXPECT_EQ(c->removeEventListener(KtMorphemeComponent::EventListener::fromMember(&stranger, &Order::onEvent)),
            KtErr::kNotFound);
  EXPECT_EQ(module.updateNetworks(0.05), 0);
  EXPECT_EQ(log, (std::vector<int>{2, 1})) << "one call each, the re-added last";
}

TEST_F(Morpheme, InitialisationCodes) {
  struct Case {
    const char* what;
    std::string values;
    KtErrorCode code;
  };
  KtDSTAsset* other = load(moduleDefinition(), 81, 3);
  static_cast<KtAnimMorphemeNetworkAsset*>(other)->networkDefinition = nullptr;  // no definition: no instance
  const Case cases[] = {{"no \"network\" property", ktValue("other", "assetguid", "77"), KtErr::kBadNumber},
                        {"a guid without an asset", ktValue("network", "assetguid", "99"), KtErr::kFailed},
                        {"an asset without a definition", ktValue("network", "assetguid", "81"), KtErr::kNotFound}};
  for (const Case& c : cases) {
    // Keeps the messages these failures are expected to log out of the test output.
    KtCaptureLog log;
    KtErrorCode code = 0;
    KtMorphemeComponent* m = component(code, c.values);
    EXPECT_EQ(code, c.code) << c.what;
    // The component object is still returned after a failed initialisation, just without a network
    // instance. The fixture later destroys it like the rest and expects 0.
    EXPECT_EQ(m->getNetwork(), nullptr) << c.what;
  }
}

TEST_F(Morpheme, WithNoInstanceEveryOperationIsTolerated) {
  KtDSTAsset* empty = load(moduleDefinition(), 82, 4);
  static_cast<KtAnimMorphemeNetworkAsset*>(empty)->networkDefinition = nullptr;
  KtCaptureLog log;
  KtErrorCode code = 0;
  KtMorphemeComponent* c = component(code, ktValue("network", "assetguid", "82"));
  ASSERT_EQ(code, KtErr::kNotFound);
  // Activation succeeds although initialisation failed, so the component takes part in the updates
  // below without an instance.
  EXPECT_EQ(c->activate(), 0);
  EXPECT_EQ(c->findControlParameter("Speed"), KtMorphemeComponent::kNoNode);
  c->setControlParameter(0, 1.0f);
  c->setControlParameterVector(0, KtVector3{});
  EXPECT_EQ(c->findMessage("walk"), -1);
  EXPECT_FALSE(c->sendMessage(5, 0));
  c->resetStateMachineConditions();
  c->applyOutputFlags(0);
  EXPECT_EQ(module.updateNetworks(0.1), 0);
  // Parity flips with each update, so two calls take the component through both halves of the
  // frame pattern.
  EXPECT_EQ(module.updateNetworks(0.1), 0);
  c->processOutputs();
  // Filled with ones so that the checks prove getRootMotion writes its outputs: without an
  // instance it must give no translation and the identity rotation.
  KtVector4 t{1, 1, 1, 1};
  KtQuaternion q{1, 1, 1, 1};
  c->getRootMotion(t, q);
  EXPECT_EQ(t.z, 0.0f);
  EXPECT_EQ(q.w, 1.0f);
  c->bindOutputModel(nullptr);
}

} // namespace

namespace {

TEST_F(Morpheme, TheKitsNullVariantShowsTheBindPoseAndNoEvents) {
  // Chosen before the component is created, while the fixture's module and network already exist.
  ASSERT_EQ(KtAnimKit::selectVariant("null"), 0);
  KtMorphemeComponent* c = active();
  int heard = 0;
  struct Counter {
    int* n;
    void onEvent(const KtMorphemeEvent*) { ++*n; }
  } counter{&heard};
  ASSERT_EQ(c->addEventListener(KtMorphemeComponent::EventListener::fromMember(&counter, &Counter::onEvent)), 0);
  ASSERT_TRUE(c->sendMessage(c->findMessage("walk"), 0));
  // In the host variant this step would move the head by 2 * 0.5 = 1 and report the "stride"
  // event. Here neither happens, though the state still changes.
  EXPECT_EQ(module.updateNetworks(0.5), 0);
  EXPECT_EQ(c->getNetwork()->getActiveNode(), 1u) << "states still switch";
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(c->getPose()->getLocalTransforms()[1].translation.z, 0.0f) << "the bind pose";
  EXPECT_EQ(c->getPose()->getLocalTransforms()[1].translation.y, 0.5f);
  KtVector4 t;
  KtQuaternion q;
  c->getRootMotion(t, q);
  EXPECT_EQ(t.z, 0.0f);
  EXPECT_EQ(KtAnimKit::selectVariant("host"), 0);
  KtCaptureLog log;
  // Tried after "host" has been chosen again. The next check shows that the refused name left that
  // choice in place.
  EXPECT_EQ(KtAnimKit::selectVariant("fancy"), KtErr::kInvalid);
  EXPECT_FALSE(KtAnimKit::isNullVariant());
}

TEST_F(Morpheme, QueuedMessagesWaitTheirTimeAndAFullQueueIs28) {
  KtCaptureLog log;
  // The delay is used up by the updates: 0.1 leaves it waiting and 0.1 + 0.2 = 0.3 passes 0.25.
  // With no world objects to find, the logged complaint is the sign that it was delivered.
  ASSERT_EQ(module.queueMessage("Walker_1", "walk", 0.25), 0);
  EXPECT_EQ(module.updateNetworks(0.1), 0);
  EXPECT_FALSE(log.contains("Walker_1")) << "not yet due";
  EXPECT_EQ(module.updateNetworks(0.2), 0);
  EXPECT_TRUE(log.contains("no network on \"Walker_1\"")) << "due, and no world objects here";
  // The first message has left the queue by now, so eight more fit and the ninth is refused. Their
  // delay of 10 seconds keeps them all waiting.
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(module.queueMessage("o", "m", 10.0), 0);
  EXPECT_EQ(module.queueMessage("o", "m"), KtErr::kNoRoom);
}

} // namespace

namespace {


// The object's model gets bones by name (ignoring case); extra models are bound on top.
class MorphemeModels : public Morpheme {
protected:
  // Gives the object a model with the named bones and then an active component. The model joins
  // root's children first, so it is already there when the component is made. The contrary case, a
  // component with no model, is covered by the last test of this class.
  KtMorphemeComponent* withModel(std::vector<const char*> bones) {
    KtErrorCode code = 0;
    model = static_cast<KtModelComponent*>(
        make("Model", ktValue("uri", "uint64", "5") + ktValue("group", "dstring", "g3_shadow"), code, &root));
    EXPECT_EQ(code, 0);
    kids.push_back(model);
    root.children = kids.data();
    root.childCount = static_cast<uint32_t>(kids.size());
    // Moved into the fixture first, because the skeleton definition is given a pointer to this
    // array and the array must outlive the call.
    names = std::move(bones);
    KtSkeletonInstance* pose = model->getPose();
    EXPECT_NE(pose, nullptr);
    // The EXPECT above does not stop the function, so a missing pose is reported there and not
    // dereferenced here.
    if (pose != nullptr) {
      EXPECT_EQ(pose->initialise(KtSkeletonDefinition{uint32_t(names.size()), names.data(), nullptr, nullptr}), 0);
    }
    return active();
  }
  KtModelComponent* model = nullptr;
  std::vector<const char*> names;
};

TEST_F(MorphemeModels, TheModelTakesBonesByNameAndExtraModelsAreFedAndNotifiedPerBinding) {
  // Neither the order nor the case matches the rig, where hips is 0 and head is 1. Model bone 0
  // must therefore show rig bone 1 and model bone 2 rig bone 0, so copying by index would fail.
  KtMorphemeComponent* c = withModel({"HEAD", "tail", "Hips"});
  KtTestPose extra({"head"});
  c->bindOutputModel(&extra);
  // A second binding is kept beside the first and not merged with it, hence two notifications from
  // a single update.
  c->bindOutputModel(&extra);
  ASSERT_TRUE(c->sendMessage(c->findMessage("walk"), 0));
  EXPECT_EQ(module.updateNetworks(0.5), 0);
  const KtSkeletonInstance* pose = model->getPose();
  EXPECT_FLOAT_EQ(pose->getModelMatrices()[0].col[3].z, 1.0f) << "HEAD is the rig's head";
  EXPECT_FLOAT_EQ(pose->getModelMatrices()[0].col[3].y, 1.5f);
  EXPECT_EQ(pose->getModelMatrices()[1].col[3].y, 0.0f) << "no tail in the rig: untouched";
  EXPECT_FLOAT_EQ(pose->getModelMatrices()[2].col[3].y, 1.0f) << "Hips: the bind pose";
  EXPECT_FLOAT_EQ(extra.skeleton.getModelMatrices()[0].col[3].z, 1.0f);
  EXPECT_EQ(extra.changes, 2) << "bound twice: fed and notified twice";
  // Null removes the extra bindings, both at once, and leaves the object's own model bound.
  c->bindOutputModel(nullptr);
  EXPECT_EQ(module.updateNetworks(0.5), 0);
  EXPECT_EQ(extra.changes, 2) << "unbound";
  // Walk has now run for 0.5 + 0.5 seconds at 2 units a second.
  EXPECT_FLOAT_EQ(model->getPose()->getModelMatrices()[0].col[3].z, 2.0f) << "the object's own model is still fed";
}

TEST_F(MorphemeModels, ExtraModelsWaitForTheObjectsOwnModel) {
  KtMorphemeComponent* c = active();
  KtTestPose extra({"head"});
  c->bindOutputModel(&extra);
  // This update would feed the extra model if the object had one of its own. Without it the extra
  // model is neither written nor notified.
  EXPECT_EQ(module.updateNetworks(0.5), 0);
  EXPECT_EQ(extra.changes, 0);
  EXPECT_EQ(extra.skeleton.getModelMatrices()[0].col[3].y, 0.0f);
}

} // namespace

namespace {

// Stands outside the fixture, whose constructor would already have started the kit.
TEST(MorphemeModuleSetUp, MissingPoolsDefinitionsOrStorageAreRefusedAndTheKitStaysStopped) {
  KtDSTAssetTypeRegistry registry(mpool());
  KtDSTAssetManager assets(mpool(), 4);
  struct Case {
    const char* what;
    bool pools, registry;
    KtErrorCode code;
  };
  // Setup's definitions are not filled in for any case. That alone is the fault in the third case,
  // while the first still answers kNoMemory, so the pools are checked before the definitions.
  const Case cases[] = {{"no pools", false, true, KtErr::kNoMemory},
                        {"no storage system", true, false, KtErr::kMissingObject},
                        {"no object definitions", true, true, KtErr::kMissingObject}};
  for (const Case& c : cases) {
    // A new module for each case, so that a refused initialisation cannot affect the next.
    KtAnimMorphemeModule module;
    KtAnimMorphemeModule::Setup setup;
    setup.pool = c.pools ? mpool() : nullptr;
    setup.bucketPool = c.pools ? mpool() : nullptr;
    setup.registry = c.registry ? &registry : nullptr;
    setup.assets = &assets;
    KtCaptureLog log;
    EXPECT_EQ(module.initialiseWith(setup), c.code) << c.what;
    EXPECT_FALSE(KtAnimKit::isStarted()) << c.what;
    EXPECT_FALSE(log.text().empty()) << c.what;
    (void)module.shutdown();  // 14 without a storage system: the factories it never registered
  }
}

} // namespace

namespace {

TEST_F(Morpheme, AComponentDestroyedWhileActiveLeavesTheUpdateList) {
  KtMorphemeComponent* c = active();
  ASSERT_EQ(module.getComponentCount(), 1u);
  // The component is taken out of kids, root's count and made before it is destroyed, or the
  // fixture's destructor would deactivate and destroy it again.
  kids.pop_back();
  root.childCount = static_cast<uint32_t>(kids.size());
  made.pop_back();
  // No deactivate comes first, so destroy itself has to remove the component from the module's
  // list. The update that follows would otherwise run into a dead component.
  EXPECT_EQ(c->destroy(defs), 0);
  EXPECT_EQ(module.getComponentCount(), 0u);
  EXPECT_EQ(module.updateNetworks(0.1), 0);
}

} // namespace

namespace {
// A reset takes the network back to its start state with nothing queued; the kit's log keeps
// every message sent, taken or not.
TEST_F(Morpheme, AResetReturnsToTheStartStateAndTheKitLogsEveryMessage) {
  KtMorphemeComponent* c = active();
  ASSERT_TRUE(c->sendMessage(c->findMessage("walk"), 0));
  // Needed to carry out the switch. Until an update runs, the accepted "walk" is just queued and
  // the node is still Idle.
  EXPECT_EQ(module.updateNetworks(0.1), 0);
  ASSERT_EQ(c->getNetwork()->getActiveNode(), 1u);
  EXPECT_FALSE(c->sendMessage(c->findMessage("walk"), 0)) << "no transition from Walk takes it";
  // Left pending on purpose, to show that the reset discards it.
  EXPECT_TRUE(c->sendMessage(c->findMessage("stop"), 0));
  c->resetNetwork();
  EXPECT_EQ(c->getNetwork()->getActiveNode(), 0u);
  EXPECT_EQ(c->getNetwork()->getNodeTime(), 0.0f);
  EXPECT_EQ(module.updateNetworks(0.1), 0);
  EXPECT_EQ(c->getNetwork()->getActiveNode(), 0u) << "the queued stop went with the reset";
  // Walk, the refused walk and stop make three. The reset clears the queue but not this log.
  EXPECT_EQ(c->getNetwork()->getMessagesSent(), 3u);
  // Index 0 is the newest entry: stop (6), then the refused walk (5). Index 3 lies past the three
  // entries and gives kInvalidId.
  EXPECT_EQ(c->getNetwork()->getSentMessage(0), 6u);
  EXPECT_EQ(c->getNetwork()->getSentMessage(1), 5u);
  EXPECT_EQ(c->getNetwork()->getSentMessage(3), KtAnimKit::kInvalidId);
}
} // namespace
