// The model, particle-effect and light components: what they post to the render side and when.
#include "world/render/kt_render_fixture.h"

#include "base/text/kt_hash.h"
#include "kt_model_builder.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_render_new_model.h"
#include "render/kt_rn_model_resource.h"
#include "render/kt_rn_new_model_manager.h"
#include "render/kt_rn_resource_registry.h"
#include "render/resources/kt_rn_resource_factory_set.h"
#include "render/skinning/kt_skeleton_instance.h"
#include "support/kt_capture_log.h"
#include "world/render/kt_light_component.h"
#include "world/render/kt_model_component.h"
#include "world/render/kt_particle_effect_component.h"
#include "render/kt_render_light.h"
#include "render/kt_renderer.h"
#include "world/events/kt_event_component.h"

#include <cfloat>
#include <cmath>
#include <type_traits>

namespace {
using ModelComponents = KtRenderTest;

// Checks what model, particle-effect and light components tell the render side, and when. Setters
// on a model only mark it dirty; syncAll then posts the changes, and processCommands lets the
// renderer act on them, so tests that look at render objects go through these steps in that order.
// Effects are read from the recorded commands, while lights are read from the render object once
// the pending commands have run. The DrawnModels tests add a registry of real resources, so that
// an identifier can lead to a model that is drawn.
const std::string kModelValues = ktValue("uri", "uint64", "5") + ktValue("group", "dstring", "g3_shadow");

TEST_F(ModelComponents, MarkingDirtySeveralTimesQueuesOnceAndSyncPostsEachChangeOnce) {
  KtErrorCode code = 0;
  auto* model = static_cast<KtModelComponent*>(make("Model", kModelValues, code));
  ASSERT_EQ(code, 0);
  model->setVisible(1);
  model->setPlayerMask(3);
  model->markPoseDirty();
  // Three changes leave a single entry, because a component already in the list is not added
  // again.
  EXPECT_EQ(KtModelComponent::getFactory()->dirtyList.count(), 1u);
  KtModelComponent::syncAll();
  EXPECT_EQ(KtModelComponent::getFactory()->dirtyList.count(), 0u);
  const uint32_t id = model->slot().model->id();
  EXPECT_EQ(channel.countOf(id, KtStandInNewModel::kSetPose), 1u);
  ASSERT_EQ(channel.countOf(id, KtStandInNewModel::kSetPlayerMask), 1u);
  // setVisible and setPlayerMask both change the same mask. Only the value that stands at the sync
  // is posted, so the later 3 goes out and the earlier one is never seen.
  EXPECT_EQ(valuesAs<uint32_t>(*channel.lastOf(id, KtStandInNewModel::kSetPlayerMask)), 3u);
  // The list is empty by now, so this sync has nothing to post.
  KtModelComponent::syncAll();
  EXPECT_EQ(channel.countOf(id, KtStandInNewModel::kSetPose), 1u) << "nothing new was marked";
}

TEST_F(ModelComponents, OnlyVisibleOneShowsTheModel) {
  KtErrorCode code = 0;
  auto* model = static_cast<KtModelComponent*>(make("Model", kModelValues, code));
  const uint32_t id = model->slot().model->id();
  const struct {
    int32_t visible;
    uint32_t mask;
  } cases[] = {{1, KtRenderer::kAllPlayersMask}, {2, KtRenderer::kHiddenMask}, {0, KtRenderer::kHiddenMask},
               {-1, KtRenderer::kHiddenMask}};
  for (const auto& c : cases) {
    // Visibility is compared with exactly 1; 2 and -1 hide the model just as 0 does. Code that
    // passes another non-zero number for true would make it vanish.
    model->setVisible(c.visible);
    KtModelComponent::syncAll();
    EXPECT_EQ(valuesAs<uint32_t>(*channel.lastOf(id, KtStandInNewModel::kSetPlayerMask)), c.mask) << c.visible;
  }
}

// The group number is one more than the number in the text, which leaves 0 for texts without a
// group prefix. So g3_ gives 4, g_ without digits gives 1, and g0x10_ is read as hexadecimal 16
// and gives 17. A leading g alone is no prefix: glass keeps its whole text as the name.
TEST_F(ModelComponents, GroupTextsGiveGroupNumberAndName) {
  const struct {
    const char* text;
    uint32_t number;
    const char* name;
  } cases[] = {{"g3_shadow", 4, "shadow"}, {"g_x", 1, "x"},         {"shadow", 0, "shadow"},
               {"glass", 0, "glass"},      {"g0x10_far", 17, "far"}, {"", 0, ""}};
  for (const auto& c : cases) {
    const KtModelLodGroup group = KtModelLodGroup::parse(c.text);
    EXPECT_EQ(group.number, c.number) << c.text;
    EXPECT_STREQ(group.name, c.name) << c.text;
  }
}

const char* const kParameterNames[] = {"g_tint", "g_glow_colour_with_a_long_name_past_28"};
// Eleven levels of detail, one more than a component handles, with two mesh groups and two
// parameter names.
const KtRenderModelResource kElevenLods{11, 2, kParameterNames, 2, {}, nullptr};
// Returns the same resource whatever the identifier, so the 5 in kModelValues finds it.
const KtRenderModelResource* elevenLods(uint64_t) { return &kElevenLods; }

TEST_F(ModelComponents, OfElevenLodsOnlyTheFirstTenAreHandled) {
  KtModelComponent::getFactory()->findResource = &elevenLods;
  KtErrorCode code = 0;
  auto* model = static_cast<KtModelComponent*>(make("Model", kModelValues, code));
  KtModelShaderParameter parameter;
  // The name asked for is longer than the stored one, but both begin with the same 28 characters,
  // so they count as equal. Two parameters that differ only after that point could not be told
  // apart.
  ASSERT_EQ(model->findShaderParameter(parameter, 1, "g_glow_colour_with_a_long_name_past_28_and_more"), 0);
  EXPECT_TRUE(parameter.isValid()) << "names compare on 28 characters";
  // Each group has its own run of parameters: group 1 times two parameters plus position 1 gives
  // index 3, the same for each level handled.
  for (int16_t index : parameter.index) EXPECT_EQ(index, 3) << "group 1's own second parameter";
  const float value[4] = {1, 2, 3, 4};
  model->setShaderParameter(parameter, value, 1);
  // One command goes out for each level handled, hence ten and not eleven.
  EXPECT_EQ(channel.countOf(model->slot().model->id(), KtStandInNewModel::kSetShaderParameter), 10u);
  KtModelShaderParameter absent;
  // A group that does not exist is no error: the call still returns 0, so callers have to ask
  // isValid before they use the parameter.
  ASSERT_EQ(model->findShaderParameter(absent, 5, "g_tint"), 0);
  EXPECT_FALSE(absent.isValid()) << "no such mesh group";
}

// Model components over a resource registry of the real kinds (made without a device). The
// components made go, and their render objects with them, while the registry lives.
class DrawnModels : public ModelComponents {
protected:
  // The base constructor has already registered the model factory, so its registry pointer can be
  // set here, once the resource kinds are known to the registry.
  DrawnModels() {
    EXPECT_EQ(set.registerAll(registry), 0);
    KtModelComponent::getFactory()->resources = &registry;
  }
  // The registry is a member of this class and is gone before the base destructor runs, so the
  // components cannot be left to that one. They are destroyed here and made is cleared so that
  // none is destroyed twice. Running the commands then lets the render objects go, and only after
  // that are the factory's pointer cleared and the resource kinds unregistered.
  ~DrawnModels() override {
    for (KtGameComponent* component : made) (void)KtModelComponent::getFactory()->destroyComponent(component);
    made.clear();
    renderer.processCommands();
    KtModelComponent::getFactory()->resources = nullptr;
    set.unregisterAll(registry);
  }

  // Declared before set, which keeps to its address; the registry comes last and is therefore
  // destroyed first.
  KtRenderNameTables names;
  KtRnResourceFactorySet set{KtRendererResourceLimits{}, &pool(), &names};
  KtRnResourceRegistry registry{&pool(), &pool(), nullptr, nullptr};
};

// source made under id as a model ('D') or as another kind ('Y').
KtErrorCode addModel(KtRnResourceRegistry& registry, const KtModelSource& source, char kind, uint64_t id) {
  const std::vector<uint8_t> bytes = source.bytes();
  const std::vector<uint8_t> blob = KtBlobBytes::kindBlob(kind == 'D' ? 'M' : 'D', kind);
  return registry.createResource(bytes.data(), uint32_t(bytes.size()), {blob.data(), uint32_t(blob.size())}, id,
                                 nullptr, true);
}

// A model component whose identifier names a model resource in the renderer's registry draws it:
// the new model is placed with the component and follows its transform and visibility, and goes
// with the component. Identifiers naming nothing, or no model, draw nothing.
TEST_F(DrawnModels, AnIdentifierNamingAModelResourceDrawsThatModel) {
  KtRnNewModelManager& manager = *renderer.getModelManager();
  // The scene has to be registered before start, which reads the scenes' bits into the mask of all
  // players.
  ASSERT_GE(renderer.getPipeline()->registerSceneName("PLAYER_1"), 0);
  ASSERT_EQ(manager.start(), 0);  // the player scenes' bits are read again
  // With a zero mask the hidden and the shown case below would expect the same value and prove
  // nothing.
  ASSERT_NE(KtRnNewModelManager::allPlayersMask(), 0u);
  KtModelSource source;  // one node, one level, nothing in it: made without a device
  source.nodes = {{"root"}};
  source.distances = {100.0f};
  // The same bytes go in twice: 5 as a model, 6 as another kind.
  for (const auto& [kind, id] : {std::pair<char, uint64_t>{'D', 5}, {'Y', 6}})
    ASSERT_EQ(addModel(registry, source, kind, id), 0);
  // 0 and 7 name nothing and 6 names a resource that is no model. All of them still initialise
  // with 0; only the drawn model is absent.
  const struct {
    const char* uri;
    bool drawn;
  } cases[] = {{"5", true}, {"0", false}, {"7", false}, {"6", false}};
  for (const auto& c : cases) {
    KtErrorCode code = 0;
    auto* model = static_cast<KtModelComponent*>(make("Model", ktValue("uri", "uint64", c.uri), code));
    ASSERT_EQ(code, 0) << c.uri;
    EXPECT_EQ(model->slot().drawn != nullptr, c.drawn) << c.uri;
  }
  // The first case is the one with identifier 5, the only component with a drawn model.
  auto* model = static_cast<KtModelComponent*>(made.front());
  ASSERT_NE(model->slot().drawn, nullptr);
  EXPECT_EQ(model->slot().drawn->model(), registry.findById(5));
  // Indexed by the visibility value: hidden expects no scene bits, shown expects those of all
  // players.
  const uint32_t visibleMasks[2] = {0u, KtRnNewModelManager::allPlayersMask()};
  for (const int32_t visible : {0, 1}) {
    model->setVisible(visible);
    KtModelComponent::syncAll();
    // setVisible only marks the component and syncAll only posts, so the manager's item changes
    // here.
    renderer.processCommands();
    // Four components exist, but only one draws. The second pass must change its item, not add
    // another.
    ASSERT_EQ(manager.items().count(), 1u) << "placed once";
    EXPECT_EQ(manager.items()[0].masks[0], visibleMasks[visible]) << visible;
  }
  EXPECT_EQ(registry.findById(5)->getUserCount(), 1u) << "the drawn model's";
  // Destroyed in the test body, not in the destructor, so that the manager and the user count can
  // be checked afterwards while the registry still stands.
  for (KtGameComponent* component : made) EXPECT_EQ(KtModelComponent::getFactory()->destroyComponent(component), 0);
  made.clear();
  // Runs the posted destroys; the counts below are read only after that.
  renderer.processCommands();
  EXPECT_EQ(manager.items().count(), 0u);
  EXPECT_EQ(registry.findById(5)->getUserCount(), 0u);
  // Both resources can be destroyed now because no drawn model uses them any longer.
  for (uint64_t id : {6, 5}) EXPECT_EQ(registry.destroyResource(id), 0);
}

// A drawn model's nodes are the pose's bones, so an animation fed into the pose (by bone name)
// moves the node's mesh groups: the pose starts at the nodes' rest placement, and what is written
// into it goes out with the transform.
TEST_F(DrawnModels, ADrawnModelsPoseIsItsNodeSkeleton) {
  KtModelSource source;
  // The number after a name is the parent's index: the hub hangs on the chassis and the wheel on
  // the hub.
  source.nodes = {{"chassis"}, {"bone_hub_fl", 0}, {"bone_wheel_fl", 1}};
  // Elements 12 and 14 of a local are its x and z translation.
  source.nodes[1].local[12] = -0.6f, source.nodes[1].local[14] = 0.9f;
  source.nodes[2].local[12] = -0.05f;
  source.distances = {100.0f};
  ASSERT_EQ(addModel(registry, source, 'D', 5), 0);
  KtErrorCode code = 0;
  auto* model = static_cast<KtModelComponent*>(make("Model", ktValue("uri", "uint64", "5"), code));
  ASSERT_EQ(code, 0);
  KtSkeletonInstance* pose = model->getPose();
  ASSERT_NE(pose, nullptr);
  ASSERT_EQ(pose->getBoneCount(), 3u);
  EXPECT_EQ(pose->findBone("bone_wheel_fl", true), 2);
  // Model matrices include the parents, so the wheel sits at -0.6 - 0.05 = -0.65 along X and takes
  // its z of 0.9 from the hub alone.
  const KtVector4 wheel = pose->getModelMatrices()[2].col[3];
  EXPECT_FLOAT_EQ(wheel.x, -0.65f);
  EXPECT_FLOAT_EQ(wheel.z, 0.9f);
  KtMatrix4 turned = pose->getModelMatrices()[2];
  // Only y changes, so the posted matrix can show the new y next to the x kept from the rest
  // placement.
  turned.col[3].y = 0.25f;
  pose->setModelMatrix(2, turned);
  // Writing into the pose is followed by marking it, as an animation would have to do, so that the
  // sync posts the new matrices.
  model->markPoseDirty();
  KtModelComponent::syncAll();
  const KtRenderCommand* posed = channel.lastOf(model->slot().model->id(), KtStandInNewModel::kSetPose);
  ASSERT_NE(posed, nullptr);
  // Each bone takes 12 floats, three rows of four, so the command holds 16 + 36 = 52 floats.
  ASSERT_EQ(posed->size, (16 + 3 * 12) * sizeof(float)) << "the world matrix and three bones";
  float values[16 + 3 * 12];
  std::memcpy(values, channel.valuesOf(*posed), sizeof(values));
  // Bone 2 starts at float 16 + 24 = 40. Bones are sent by rows, so the translation is the last
  // float of each row: x at 43 and y at 47, not together at the end as in the column matrices of
  // the pose.
  EXPECT_FLOAT_EQ(values[16 + 2 * 12 + 3], -0.65f) << "the wheel's row 0, column 3";
  EXPECT_FLOAT_EQ(values[16 + 2 * 12 + 7], 0.25f) << "the wheel's row 1, column 3: as written";
  for (KtGameComponent* component : made) EXPECT_EQ(KtModelComponent::getFactory()->destroyComponent(component), 0);
  // Emptied so that the destructors find no component that has already been destroyed.
  made.clear();
  renderer.processCommands();
  EXPECT_EQ(registry.destroyResource(5), 0);
}

TEST_F(ModelComponents, APlacedRenderModelKeepsNoPoseButStillPostsOne) {
  KtErrorCode code = 0;
  // The template name is what differs from the other tests: RenderModel in place of the default T
  // makes the component keep no pose.
  auto* model = static_cast<KtModelComponent*>(make("Model", kModelValues, code, nullptr, "RenderModel"));
  ASSERT_EQ(code, 0);
  EXPECT_TRUE(model->keepsNoPose());
  EXPECT_EQ(model->getPose(), nullptr);
  KtModelComponent::syncAll();
  // The render side still gets its one pose command, so code that reads these commands cannot take
  // one as proof that getPose returns something.
  EXPECT_EQ(channel.countOf(model->slot().model->id(), KtStandInNewModel::kSetPose), 1u);
}

TEST_F(ModelComponents, DestroyingAnUnqueuedModelRecordsNotFoundAndStillFreesIt) {
  KtErrorCode code = 0;
  KtGameComponent* model = make("Model", kModelValues, code);
  // The sync empties the dirty list, so destroyComponent will look for the model there and not
  // find it.
  KtModelComponent::syncAll();
  // Taken out of made because the test destroys it itself; otherwise tear-down would destroy it a
  // second time.
  made.pop_back();
  KtErrorScope scope;
  // The failed removal from the list is only recorded in the scope. The call returns 0 and the
  // pool slot is given back, as the last check shows.
  EXPECT_EQ(KtModelComponent::getFactory()->destroyComponent(model), 0);
  EXPECT_EQ(scope.code, KtErr::kNotFound);
  EXPECT_EQ(KtModelComponent::getFactory()->componentPool.usedSlots(), 0u);
}

TEST_F(ModelComponents, AMultiModelBesideAModelFailsActivationWithOneAndShowsAnyNonZero) {
  KtWorldObjectComponent root;
  KtErrorCode code = 0;
  KtGameComponent* single = make("Model", kModelValues, code, &root);
  auto* multi = static_cast<KtMultiModelComponent*>(
      make("MultiModel", ktValue("uri0", "uint64", "7") + ktValue("uri1", "uint64", "0"), code, &root));
  ASSERT_EQ(code, 0);
  EXPECT_NE(multi->slot(0).model, nullptr);
  EXPECT_EQ(multi->slot(1).model, nullptr) << "identifier 0 is no sub-model";
  // The children are linked by hand, since make only sets the parent pointer of a component.
  KtGameComponent* children[] = {single, multi};
  root.children = children;
  root.childCount = 2;
  KtCaptureLog log;
  // The Model beside it under the same parent makes activation fail, yet the mask of its slot has
  // already been set to all players by then.
  EXPECT_EQ(multi->activate(), KtErr::kNotAllowed);
  EXPECT_EQ(multi->slot(0).mask, KtRenderer::kAllPlayersMask);
  // Unlike the single model, where 2 hides, a multi-model takes this as visible.
  multi->setVisible(2);
  EXPECT_EQ(multi->slot(0).mask, KtRenderer::kAllPlayersMask);
  // The array is a local declared after root and goes away first, so root must not be left
  // pointing at it.
  root.children = nullptr;
  root.childCount = 0;
}

TEST_F(ModelComponents, AMultiModelsBoneMatricesAreItsSubModelsPoseLocals) {
  KtErrorCode code = 0;
  auto* multi = static_cast<KtMultiModelComponent*>(
      make("MultiModel", ktValue("uri0", "uint64", "7") + ktValue("uri1", "uint64", "0"), code));
  ASSERT_EQ(code, 0);
  // What comes back is the sub-model's skeleton instance, that is its pose, and not the object
  // that posts to the render side.
  KtSkeletonInstance* pose = multi->getRenderModel(0);
  ASSERT_NE(pose, nullptr);
  ASSERT_GT(pose->getBoneCount(), 0u);
  // The very same address, not equal contents: callers see the pose's own local matrices, and
  // changes to the pose show through this pointer.
  EXPECT_EQ(multi->getBoneMatrices(0), pose->getLocalMatrices());
  EXPECT_EQ(multi->getBoneMatrix(0, 0), pose->getLocalMatrices());
  // Valid bones run from 0 to the count less one; the count itself already gives null.
  EXPECT_EQ(multi->getBoneMatrix(0, pose->getBoneCount()), nullptr) << "past the last bone";
  EXPECT_EQ(multi->getBoneMatrices(1), nullptr) << "a sub-model without a model keeps no pose";
  EXPECT_EQ(multi->getBoneMatrix(1, 0), nullptr);
  // Sub-model 2 is not named in the values, and asking for it gives null as well.
  EXPECT_EQ(multi->getBoneMatrices(2), nullptr);
  KtMatrix4 moved;
  moved.col[3] = {1.0f, 2.0f, 3.0f, 1.0f};
  // The root matrix is the local of bone 0, so it is read back through the same call as any bone.
  multi->setRootMatrix(0, moved);
  EXPECT_EQ(multi->getBoneMatrix(0, 0)->col[3].z, 3.0f) << "what setRootMatrix wrote reads back";
}

using ParticleEffects = KtRenderTest;

// The two properties an effect cannot do without; autoStart is left out, so activation alone
// starts nothing.
const std::string kEffectValues =
    ktValue("particlePackGuid", "uint64", "9") + ktValue("effectName", "dstring", "sparks");

// Three starts post three kStart commands but only two kRenew, each of them just before the start
// it belongs to. The exact list is compared because a renew that came after its start would pass a
// plain count.
TEST_F(ParticleEffects, EveryStartAfterTheFirstRenewsTheInstance) {
  KtErrorCode code = 0;
  auto* effect = static_cast<KtParticleEffectComponent*>(make("ParticleEffect", kEffectValues, code));
  ASSERT_EQ(code, 0);
  ASSERT_EQ(effect->activate(), 0);
  const uint32_t id = effect->getRenderEffect()->id();
  EXPECT_EQ(channel.countOf(id, KtRenderParticleEffect::kStart), 0u) << "no autoStart: idle";
  effect->start();
  effect->start();
  effect->start();
  EXPECT_EQ((commandsOf(id)),
            (std::vector<uint32_t>{KtRenderProxyCommand::kCreate, KtRenderParticleEffect::kStart,
                                   KtRenderParticleEffect::kRenew, KtRenderParticleEffect::kStart,
                                   KtRenderParticleEffect::kRenew, KtRenderParticleEffect::kStart}));
}

TEST_F(ParticleEffects, TheObjectsStartAndStopEventsDriveTheEffect) {
  // The effect is given root as its parent and has to find the event component among root's
  // children, so the two are linked before the effect is activated.
  KtEventComponent events;
  KtWorldObjectComponent root;
  KtGameComponent* children[] = {&events};
  root.children = children;
  root.childCount = 1;
  KtErrorCode code = 0;
  auto* effect = static_cast<KtParticleEffectComponent*>(
      make("ParticleEffect", kEffectValues + ktValue("autoStart", "uint8", "1"), code, &root));
  ASSERT_EQ(effect->activate(), 0);
  const uint32_t id = effect->getRenderEffect()->id();
  // This start comes from activation, so the one sent by the event further down is already the
  // second and brings a renew with it.
  EXPECT_EQ(channel.countOf(id, KtRenderParticleEffect::kStart), 1u) << "autoStart";
  (void)events.dispatch(KtHash::djb2("stop"), nullptr);
  (void)events.dispatch(KtHash::djb2("start"), nullptr);
  EXPECT_EQ(channel.countOf(id, KtRenderParticleEffect::kStop), 1u);
  EXPECT_EQ(channel.countOf(id, KtRenderParticleEffect::kStart), 2u);
  EXPECT_EQ(channel.countOf(id, KtRenderParticleEffect::kRenew), 1u) << "the second start renews";
  // With the alternative transform on, a change of transform is posted as kSetTransformAll.
  effect->setAltTransform(1);
  effect->onTransformChanged(KtMatrix4{});
  EXPECT_EQ(channel.countOf(id, KtRenderParticleEffect::kSetTransformAll), 1u);
  // Unlinks the local array before it goes out of scope, ahead of root.
  root.children = nullptr;
  root.childCount = 0;
}

// A missing property and one of the wrong type give different codes: kBadNumber for the first,
// kIoError for the second. The effect name may be a dstring or a shortname, while an int32 is
// refused.
TEST_F(ParticleEffects, MissingOrMistypedPropertiesGiveTheirCodes) {
  KtCaptureLog log;
  const struct {
    const char* name;
    std::string values;
    KtErrorCode code;
  } cases[] = {
      {"no pack", ktValue("effectName", "dstring", "x"), KtErr::kBadNumber},
      {"no effect name", ktValue("particlePackGuid", "uint64", "9"), KtErr::kBadNumber},
      {"effect name of another type", ktValue("particlePackGuid", "uint64", "9") + ktValue("effectName", "int32", "3"),
       KtErr::kIoError},
      {"short name", ktValue("particlePackGuid", "uint64", "9") + ktValue("effectName", "shortname", "fire"), 0},
  };
  for (const auto& c : cases) {
    KtErrorCode code = 0;
    make("ParticleEffect", c.values, code);
    EXPECT_EQ(code, c.code) << c.name;
  }
}

class Lights : public KtRenderTest {
protected:
  // The render side's view of the light once the posted commands have run.
  const KtRnLight& rendered(KtLightComponent* light) {
    // Transform changes and activation are posted as commands, so without this step the parameters
    // would still show the state before them.
    renderer.processCommands();
    return *static_cast<const KtRnLight*>(light->getRenderLight()->proxy()->renderObject);
  }
};

// Puts each factor on its own column and leaves the rest of the default matrix, so the scale can
// be read from the length of an axis.
KtMatrix4 scaled(float sx, float sy, float sz) {
  KtMatrix4 m;
  m.col[0].x = sx;
  m.col[1].y = sy;
  m.col[2].z = sz;
  return m;
}

// The linear attenuation is the only value that differs between the tests. It is passed as text
// because it goes straight into the value line.
std::string pointValues(const char* linear) {
  return ktValue("light_mesh_guid", "uint64", "0") + ktValue("colour", "uint32", "255") +
         ktValue("intensity", "float", "2") + ktValue("attenuation_const", "float", "1") +
         ktValue("attenuation_linear", "float", linear) + ktValue("attenuation_quadratic", "float", "0") +
         ktValue("enable_lighting", "uint8", "1") + ktValue("enable_moving", "uint8", "0");
}

// The quadratic attenuation is given here as attenuation_quadrat, while the point light has
// attenuation_quadratic; the two keys are not interchangeable between these helpers.
std::string spotValues() {
  return ktValue("colour", "uint32", "1") + ktValue("intensity", "float", "1") +
         ktValue("attenuation_const", "float", "0") + ktValue("attenuation_linear", "float", "0") +
         ktValue("attenuation_quadrat", "float", "0") + ktValue("cone_ratio", "float", "0.5") +
         ktValue("enable_lighting", "uint8", "1") + ktValue("enable_shadowing", "uint8", "1") +
         ktValue("enable_moving", "uint8", "1") + ktValue("light_mesh_guid", "uint64", "0");
}

// A key light has no attenuation and no mesh. Its ambient colour of 2 is what shows up later as
// the second colour.
std::string keyValues() {
  return ktValue("colour", "uint32", "1") + ktValue("ambient", "uint32", "2") + ktValue("intensity", "float", "1") +
         ktValue("specular_intensity", "float", "1") + ktValue("enable_lighting", "uint8", "1") +
         ktValue("enable_shadowing", "uint8", "1") + ktValue("enable_moving", "uint8", "1");
}


TEST_F(Lights, ParameterRecordsFollowTheTransform) {
  KtErrorCode code = 0;
  auto* point = static_cast<KtLightComponent*>(make("PointLight", pointValues("50"), code));
  ASSERT_EQ(code, 0);
  point->onTransformChanged(scaled(1, 3, 1));
  const KtRnLight& p = rendered(point);
  EXPECT_EQ(p.parameters().type, 1);
  // The property is in hundredths: 50 becomes 0.5 in the record.
  EXPECT_FLOAT_EQ(p.parameters().attenuation[1], 0.5f) << "attenuation_linear 50";
  EXPECT_FLOAT_EQ(p.parameters().range, 3.0f) << "scaled by 3 along Y";
  // A light points against its Y axis, and the direction is normalised: an axis of length 3 still
  // gives -1.
  EXPECT_FLOAT_EQ(p.parameters().direction[1], -1.0f);
  EXPECT_FLOAT_EQ(p.record()->sphere[3], 3.0f) << "the transform sets the sphere";

  auto* key = static_cast<KtLightComponent*>(make("KeyDirLight", keyValues(), code));
  ASSERT_EQ(code, 0);
  // An axis of length zero cannot be normalised. The result has to be plain zeros and not the NaN
  // that a division by the length would give.
  key->onTransformChanged(scaled(1, 0, 1));
  const KtRnLightParameters& k = rendered(key).parameters();
  EXPECT_EQ(k.direction[0], 0.0f);
  EXPECT_EQ(k.direction[1], 0.0f) << "a zero Y axis gives the zero direction";
  EXPECT_EQ(k.direction[2], 0.0f);
  EXPECT_EQ(k.secondColour, 2u) << "the ambient colour";
  // Compared by address: the plugin hands out the record of this light itself, not a copy.
  EXPECT_EQ(&renderer.getLightPlugin()->getDirectionalLight(), &k) << "the key light is the sun";

  auto* spot = static_cast<KtLightComponent*>(make("SpotLight", spotValues(), code));
  ASSERT_EQ(code, 0);
  spot->onTransformChanged(scaled(2, 1, 1));
  const KtRnLightParameters& s = rendered(spot).parameters();
  // The cone comes from the X scale: atan(2) is about 1.107, and the second angle is that times
  // the cone_ratio of 0.5, about 0.554.
  EXPECT_NEAR(s.coneA, std::atan(2.0f), 1e-6) << "scaled by 2 along X";
  EXPECT_NEAR(s.coneB, std::atan(2.0f) * 0.5f, 1e-6);
  // Back to no scale: the angle is worked out afresh from each transform, so the earlier factor of
  // 2 leaves no trace.
  spot->onTransformChanged(KtMatrix4{});
  EXPECT_NEAR(rendered(spot).parameters().coneA, std::atan(1.0f), 1e-6) << "π/4";

  // The values body is empty, so the checks that follow show the defaults: no mesh, no lighting
  // and no moving.
  auto* proj = static_cast<KtLightComponent*>(make("ProjLight", "", code));
  ASSERT_EQ(code, 0) << "every projected property is optional";
  EXPECT_EQ(proj->getLightMesh(), 0u);
  EXPECT_EQ(proj->enableLighting, 0);
  EXPECT_EQ(proj->enableMoving, 0);
  proj->onTransformChanged(scaled(2, 4, 1));
  const KtRnLightParameters& j = rendered(proj).parameters();
  EXPECT_EQ(j.type, 3);
  // The range follows the Y scale here too, as it does for the point light.
  EXPECT_FLOAT_EQ(j.range, 4.0f) << "the depth";
  EXPECT_FLOAT_EQ(j.fourth[0], 0.5f);
  EXPECT_FLOAT_EQ(j.fourth[2], 1.0f);
}

TEST_F(Lights, AMissingRequiredPropertyGives87WithoutARenderLight) {
  KtCaptureLog log;
  KtErrorCode code = 0;
  // Only the colour is given, so initialise stops at a missing property before any render light
  // exists. The component itself is still returned and is destroyed by the fixture, which
  // therefore has to cope with a light that has none.
  auto* point = static_cast<KtLightComponent*>(make("PointLight", ktValue("colour", "uint32", "1"), code));
  EXPECT_EQ(code, KtErr::kBadNumber);
  EXPECT_EQ(point->getRenderLight(), nullptr);
}

TEST_F(Lights, ActivationEnablesAndDeactivationDisables) {
  KtErrorCode code = 0;
  // Each check goes through rendered again, because enabling and disabling reach the flags only
  // when the posted commands run.
  auto* light = static_cast<KtLightComponent*>(make("PointLight", pointValues("0"), code));
  ASSERT_EQ(light->activate(), 0);
  EXPECT_EQ(rendered(light).parameters().flags & KtRnLightParameters::kEnabled, 1);
  ASSERT_EQ(light->deactivate(), 0);
  EXPECT_EQ(rendered(light).parameters().flags & KtRnLightParameters::kEnabled, 0);
}
} // namespace
