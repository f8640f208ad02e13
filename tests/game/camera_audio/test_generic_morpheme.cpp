// The generic animation-network component: bone lookup and moves on the animated pose, the
// child model bound through its existence link, and the request and control tables.
#include "camera_audio/world_animation/animation_system.h"
#include "camera_audio/world_animation/generic_morpheme_component.h"
#include "kt_anim_kit_builder.h"
#include "logic/animation/kt_anim_morpheme_assets.h"
#include "logic/animation/kt_anim_morpheme_module.h"
#include "logic/animation/kt_morpheme_component.h"
#include "platform/host/kt_anim_kit_network.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "support/kt_capture_log.h"
#include "world/loading/kt_exist_component.h"
#include "world/render/kt_model_component.h"
#include "world/render/kt_render_fixture.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {
namespace B = KtAnimKitBuilder;

// A rig root -> bone1 -> bone2, a control "speed" and two requests, "go" with a transition.
std::vector<uint8_t> carNetwork() {
  // Both the control and the transition refer to nodes by their place in this list: 0 is idle, 1
  // is go, 2 is the speed control, so a node added in front shifts those numbers.
  const std::vector<B::Node> nodes = {{"Drive|Idle", 0xFFFFFFFFu}, {"Drive|Go", 0xFFFFFFFFu}, {"ControlParameters|speed", 0xFFFFFFFFu}};
  // The second field is the parent's index, -1 for the root, and the offsets are local to the
  // parent: bone2 stands at (0,1,0) + (1,1,0) = (1,2,0) in model space.
  const std::vector<B::Bone> bones = {{"root", -1, {0, 0, 0}, {0, 0, 0, 1}},
                                      {"bone1", 0, {0, 1, 0}, {0, 0, 0, 1}},
                                      {"bone2", 1, {1, 1, 0}, {0, 0, 0, 1}}};
  // The transition leads from node 0 to node 1 on id 7, which is "go". Id 9 appears in no
  // transition, so "unused" is a known request that nothing answers.
  return B::definition(nodes, {{"go", 7}, {"unused", 9}}, {{"speed", 2}}, {{0, 1, 7}}, bones);
}

// Owns the packed network in one inline, aligned block. The copy goes by the packed size, so a
// larger rig or node list has to stay within the 8192 bytes.
struct Payload {
  alignas(128) uint8_t bytes[8192] = {};
  uint32_t size = 0;
  explicit Payload(const std::vector<uint8_t>& def) {
    const std::vector<uint8_t> p = B::payload("car", {}, B::bundle({{KtAnimKit::kTypeNetworkDefinition, 8001, def}}));
    std::memcpy(bytes, p.data(), p.size());
    size = uint32_t(p.size());
  }
};

// Answers any model id with the same empty resource, so a Model component gets a non-null pointer
// without a real asset. It is static because the pointer is used after the call returns.
const KtRenderModelResource* noResource(uint64_t) {
  static KtRenderModelResource r;
  return &r;
}
} // namespace

class GenericMorphemeTest : public KtRenderTest {
protected:
  static constexpr uint64_t kNet = 601;
  // One world object built by hand. The root's child array points straight into the storage of
  // kids, so the two have to be kept in step whenever kids grows.
  struct Object {
    KtWorldObjectComponent root;
    std::vector<KtGameComponent*> kids;
    // Gives the first component, in the order of adding, whose type is T or derives from it, or
    // null when there is none.
    template <class T>
    T* find() const {
      for (KtGameComponent* c : kids)
        if (KtObjectTypeInfo::isA(c->getType(), &T::s_typeInfo)) return static_cast<T*>(c);
      return nullptr;
    }
  };

  // The network factory is given the module's address before the module is initialised, so no
  // network may be created until initialiseWith has returned 0 in the body.
  GenericMorphemeTest() : registry(&pool()), assets(&pool(), 16), networks(&pool(), &assets, &module), links(&pool()) {
    KtAnimMorphemeModule::Setup setup;
    setup.pool = setup.bucketPool = &pool();
    setup.registry = &registry;
    setup.assets = &assets;
    setup.definitions = &defs;
    {
      KtCaptureLog quiet;
      EXPECT_EQ(module.initialiseWith(setup), 0);
    }
    KtModelComponent::getFactory()->findResource = &noResource;
    // The bytes are held by a member, not a local, so that they outlive the asset created from
    // them: the destructor body destroys the asset before members go.
    payload = std::make_unique<Payload>(carNetwork());
    KtDSTDataBuffer data{payload->bytes, payload->size};
    network = networks.createAsset(&data, nullptr, nullptr, nullptr);
    EXPECT_NE(network, nullptr);
    // Only 601 is entered here, so a component naming 999 finds no asset in the resolver.
    resolver.assets[kNet] = network;
    // The existence components and the fixture share this one link table, which is how
    // resolvePending in activate reaches links opened by components.
    existFactory.table = &links;
    EXPECT_EQ(defs.registerComponentFactory(&existFactory, &pool()), 0);
    EXPECT_EQ(animation.registerFactories(defs, &pool()), 0);
  }
  // Takes things down in reverse dependence: components are deactivated, pending links settled,
  // components destroyed, and only then do the factories, the network and the module go.
  ~GenericMorphemeTest() override {
    for (auto& o : objects)
      for (auto it = o->kids.rbegin(); it != o->kids.rend(); ++it) (void)(*it)->deactivate();
    (void)links.resolvePending();
    // Each component is returned to the factory registered under its type's short name, so this
    // loop has to run before any factory is unregistered.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      KtGameComponentFactory* factory = defs.findComponentFactory((*it)->getType()->shortName);
      if (factory != nullptr) (void)factory->destroyComponent(*it);
    }
    made.clear();
    animation.unregisterFactories(defs);
    if (network != nullptr) networks.destroyAsset(network, nullptr);
    (void)defs.unregisterComponentFactory(&existFactory);
    KtModelComponent::getFactory()->findResource = nullptr;
    EXPECT_EQ(module.shutdown(), 0);
  }

  // Makes a component under the object's root. With code given, the result is handed back
  // unchecked; without it, anything but 0 fails the test.
  KtGameComponent* add(Object& o, const char* type, const std::string& values = "", KtErrorCode* code = nullptr) {
    KtErrorCode c = 0;
    // The slot is reserved before the component is made, and the count leaves it out, so the new
    // component sees its earlier siblings but no null. For a third component the count is 2 during
    // make and 3 afterwards.
    o.kids.push_back(nullptr);
    // push_back may move the vector's storage, so the root's pointer is taken anew for every
    // component.
    o.root.children = o.kids.data();
    o.root.childCount = uint32_t(o.kids.size()) - 1;
    KtGameComponent* component = make(type, values, c, &o.root);
    o.kids.back() = component;
    o.root.childCount = uint32_t(o.kids.size());
    if (code != nullptr) *code = c;
    else EXPECT_EQ(c, 0) << type;
    return component;
  }
  // Objects are held by pointer, so references to them and the addresses of their roots stay valid
  // while the list grows.
  Object& object() {
    objects.push_back(std::make_unique<Object>());
    return *objects.back();
  }
  // Activates in the order of adding and then settles the links, so a child bound through its id
  // is in place when this returns. lastActivation keeps the result of the last component only.
  void activate(Object& o) {
    for (KtGameComponent* c : o.kids) lastActivation = c->activate();
    (void)links.resolvePending();
  }
  // The animated object: its network (or one that names no asset), model, existence, component.
  GenericMorphemeComponent* car(Object& o, bool loaded = true) {
    KtErrorCode code = 0;
    // Passing code keeps add from demanding 0, since this component is also made with an asset id
    // that cannot be resolved.
    add(o, "Morpheme", ktValue("network", "assetguid", loaded ? std::to_string(kNet) : "999"), &code);
    add(o, "Model", ktValue("uri", "uint64", "9"));
    add(o, "Exist");
    // Added last, so the network, model and existence components are already among the root's
    // children while this one is made.
    return static_cast<GenericMorphemeComponent*>(add(o, "GenericMorpheme"));
  }
  // Returned already activated, so its id can be given to a parent that is activated later.
  // Without a model it still has an existence id and can be linked.
  Object& child(bool withModel = true) {
    Object& o = object();
    if (withModel) add(o, "Model", ktValue("uri", "uint64", "9"));
    add(o, "Exist");
    activate(o);
    return o;
  }
  // Needs an object that was given an Exist component, as the result of find is used unchecked.
  static KtWorldObjectId idOf(const Object& o) { return o.find<KtExistComponent>()->getId(); }

  KtDSTAssetTypeRegistry registry;
  KtDSTAssetManager assets;
  KtAnimMorphemeModule module;
  KtAnimMorphemeNetworkFactory networks;
  KtExistLinkTable links;
  KtExistComponentFactory existFactory;
  AnimationSystem animation;
  std::unique_ptr<Payload> payload;
  KtDSTAsset* network = nullptr;
  std::vector<std::unique_ptr<Object>> objects;
  KtErrorCode lastActivation = 0;
};

TEST_F(GenericMorphemeTest, BonesAreFoundByExactNameOnly) {
  Object& o = object();
  GenericMorphemeComponent* gm = car(o);
  activate(o);
  EXPECT_EQ(gm->findBoneIndex("bone1"), 1);
  EXPECT_EQ(gm->findBoneIndex("Bone1"), -1) << "a name differing in case is another name";
  EXPECT_EQ(gm->findBoneIndex(nullptr), -1);
  // The count covers descendants at any depth: the root has 2, though only bone1 hangs directly
  // from it.
  ASSERT_NE(gm->getBoneRecords().get(1), nullptr);
  EXPECT_EQ(gm->getBoneRecords().get(1)->count(), 1u) << "bone2 hangs below bone1";
  EXPECT_EQ(gm->getBoneRecords().get(0)->count(), 2u);
}

TEST_F(GenericMorphemeTest, ABoneMovesWithItsSubtreeAboutTheModelOrigin) {
  Object& o = object();
  GenericMorphemeComponent* gm = car(o);
  activate(o);
  ASSERT_NE(gm->getPose(), nullptr);
  // Model-space positions, written directly so the expected results do not depend on what the
  // network plays.
  const KtVector3 places[3] = {{0, 0, 0}, {0, 1, 0}, {1, 2, 0}};
  for (int32_t b = 0; b < 3; ++b) {
    KtBoneTransform* t = gm->getBoneTransformForWrite(b);
    ASSERT_NE(t, nullptr);
    *t = KtTransformTRS::identity;
    t->translation = places[b];
  }
  EXPECT_EQ(gm->getBoneTransformForWrite(3), nullptr);
  const float h = std::sqrt(0.5f);
  KtBoneTransform change = KtTransformTRS::identity;
  // This turn takes +x to -z: bone2 goes from (1,2,0) to (0,2,-1), and the shift of 5 brings it to
  // (5,2,-1). Bone1 lies on the axis, so it only shifts, to (5,1,0).
  change.rotation = KtQuaternion{0.0f, h, 0.0f, h};  // 90 degrees about y
  change.translation = KtVector3{5, 0, 0};
  // The bit is set by hand first, so finding it 0 afterwards proves that transformBone cleared it.
  gm->getPose()->flags |= 1u;
  gm->transformBone(change, 1);
  EXPECT_EQ(gm->getPose()->flags & 1u, 0u) << "the pose is taken as changed";
  const KtBoneTransform* bones = gm->getPose()->getModelTransforms();
  const struct {
    int32_t bone;
    KtVector3 at;
  } expected[] = {{0, {0, 0, 0}}, {1, {5, 1, 0}}, {2, {5, 2, -1}}};
  for (const auto& e : expected) {
    EXPECT_NEAR(bones[e.bone].translation.x, e.at.x, 1e-5f) << e.bone;
    EXPECT_NEAR(bones[e.bone].translation.y, e.at.y, 1e-5f) << e.bone;
    EXPECT_NEAR(bones[e.bone].translation.z, e.at.z, 1e-5f) << e.bone;
  }
  // Three different factors show an axis mix-up. Had they reached the positions too, bone2 would
  // move from (5,2,-1) to (10,6,-4).
  KtBoneTransform scale = KtTransformTRS::identity;
  scale.scale = KtVector3{2, 3, 4};
  gm->transformBone(scale, 1);
  for (int32_t b : {1, 2}) {
    EXPECT_FLOAT_EQ(bones[b].scale.x, 2.0f);
    EXPECT_FLOAT_EQ(bones[b].scale.y, 3.0f);
    EXPECT_FLOAT_EQ(bones[b].scale.z, 4.0f);
  }
  EXPECT_NEAR(bones[2].translation.z, -1.0f, 1e-5f) << "a scale never scales translations";
  EXPECT_FLOAT_EQ(bones[0].scale.x, 1.0f);
  KtMatrix4 m;
  // The scale acts on the bone's own axes before its turn: the z axis now points along x and has
  // length 4. Scaling after the turn would give 2 there.
  gm->getBoneTransform(m, 2);
  EXPECT_NEAR(m.col[3].x, 5.0f, 1e-5f);
  EXPECT_FLOAT_EQ(m.col[3].w, 1.0f);
  EXPECT_NEAR(std::fabs(m.col[2].x), 4.0f, 1e-5f) << "the turned z column keeps its scale";
}

TEST_F(GenericMorphemeTest, TheChildModelIsBoundOnLinkAndOnlyItsOwnUnlinkUnbindsIt) {
  Object& kid = child();
  Object& o = object();
  GenericMorphemeComponent* gm = car(o);
  // Set before activation, because the link is resolved at the end of activate.
  gm->childModelId = idOf(kid);
  activate(o);
  KtMorphemeComponent* net = o.find<KtMorphemeComponent>();
  ASSERT_EQ(gm->childObject, &kid.root);
  EXPECT_EQ(net->getOutputModelCount(), 1u);
  // An unlink counts only when both name and object match; this call has the wrong name, the
  // stranger's below the wrong object. Neither is an error, so both give 0.
  EXPECT_EQ(gm->onUnlinked(&kid.root, KtShortName("OtherLink")), 0);
  Object& stranger = child();
  EXPECT_EQ(gm->onUnlinked(&stranger.root, KtShortName("AnimChildModel")), 0);
  EXPECT_EQ(gm->childObject, &kid.root) << "another name or object changes nothing";
  EXPECT_EQ(net->getOutputModelCount(), 1u);
  EXPECT_EQ(gm->onUnlinked(&kid.root, KtShortName("AnimChildModel")), 0);
  EXPECT_EQ(gm->childObject, nullptr);
  EXPECT_EQ(net->getOutputModelCount(), 0u);
  EXPECT_EQ(gm->onLinked(&kid.root, KtShortName("AnimChildModel")), 0);
  EXPECT_EQ(net->getOutputModelCount(), 1u) << "relinked: bound again";
}

TEST_F(GenericMorphemeTest, AChildWithoutAModelGives87) {
  Object& bare = child(false);
  Object& o = object();
  GenericMorphemeComponent* gm = car(o);
  activate(o);
  KtCaptureLog log;
  // childModelId was left unset, so activation bound nothing and this direct call is the sole
  // attempt to bind.
  EXPECT_EQ(gm->onLinked(&bare.root, KtShortName("AnimChildModel")), KtErr::kBadNumber);
  EXPECT_EQ(o.find<KtMorphemeComponent>()->getOutputModelCount(), 0u) << "the output stays unbound";
}

TEST_F(GenericMorphemeTest, RequestsAndControlsGoByIndexAndDoNothingWithoutANetwork) {
  Object& o = object();
  GenericMorphemeComponent* gm = car(o);
  activate(o);
  ASSERT_EQ(gm->getRequestCount(), 2u);
  ASSERT_EQ(gm->getControlParameterCount(), 1u);
  // The argument is the place in the request table, not the request's id: 0 stands for "go", whose
  // id is 7.
  EXPECT_EQ(gm->sendRequest(0, 1), 1) << "\"go\" has a transition";
  EXPECT_EQ(gm->sendRequest(1, 1), 0) << "\"unused\" has none";
  EXPECT_EQ(gm->sendRequest(2, 1), 0) << "past the table";
  // The lookup gives the node number 2, while setControlParameter takes the place in the control
  // table, here 0. Passing 2 to the setter would be past this table of one.
  EXPECT_EQ(gm->findControlParameter("speed"), 2);
  gm->setControlParameter(0, 3.5f);
  EXPECT_FLOAT_EQ(o.find<KtMorphemeComponent>()->getNetwork()->getControlFloat(0), 3.5f);
  gm->setControlParameter(5, 1.0f);  // past the table: nothing

  Object& idle = object();
  KtCaptureLog log;
  // Asset 999 is unknown, so the component exists without a network, and the lookups must answer
  // "none" instead of reaching for one.
  GenericMorphemeComponent* empty = car(idle, false);
  activate(idle);
  EXPECT_EQ(empty->getRequestCount(), 0u);
  EXPECT_EQ(empty->sendRequest(0, 1), 0);
  EXPECT_EQ(empty->findControlParameter("speed"), KtMorphemeComponent::kNoNode);
  empty->setControlParameter(0, 1.0f);
  EXPECT_EQ(empty->findBoneIndex("bone1"), -1);
  EXPECT_EQ(empty->getBoneTransformForWrite(0), nullptr);
}
