// The camera system's viewport table and lists and the chase component's logic stack and blend.
#include "camera_audio/cameras/camera_chase_component.h"
#include "camera_audio/cameras/camera_logic_start_race.h"
#include "camera_audio/cameras/camera_system.h"
#include "camera_test_values.h"
#include "base/core/memory/kt_memory_system.h"
#include "support/kt_capture_log.h"
#include "ui/system/ui_directed_camera.h"
#include "world/camera/kt_camera_behaviours.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_game_object_definitions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {
// A logic that sits at a fixed place and says whether it wants to stay.
class FixedLogic : public CameraLogicBase {
public:
  // The x set here lasts only until the logic is pushed, because begin() replaces it with the id;
  // fixed() gives both the same number.
  explicit FixedLogic(float x, float fov = 60.0f) {
    transform.col[3] = {x, 0.0f, 0.0f, 1.0f};
    fieldOfView = fov;
  }
  // The base class runs first and x is written after it, so the test's position stands whatever
  // the base does to the transform.
  void begin(CameraChaseComponent* component) override {
    ++begun;
    CameraLogicBase::begin(component);
    transform.col[3].x = x0();
  }
  // Counted so that the tests can tell a logic that was ended from one that was merely dropped or
  // detached by the stack.
  void end() override {
    ++ended;
    CameraLogicBase::end();
  }
  // Returning false is how a logic asks to leave; the component then lowers its weight over the
  // following steps.
  bool update(float) override { return stay; }
  float x0() const { return static_cast<float>(id); }
  int id = 0, begun = 0, ended = 0;
  bool stay = true;
};

// The vector owns the logics and the component gets plain pointers. Because it holds unique_ptrs,
// those pointers stay valid when it grows, and the tests declare it before the component so that
// it is destroyed later.
FixedLogic* fixed(std::vector<std::unique_ptr<FixedLogic>>& all, int x) {
  all.push_back(std::make_unique<FixedLogic>(static_cast<float>(x)));
  all.back()->id = x;
  return all.back().get();
}

// A camera that counts its steps.
class CountingCamera : public KtICamera {
public:
  KtErrorCode update(double) override { return ++updates, 0; }
  KtCameraState* getState(uint32_t) override { return &state; }
  void commit() override { ++commits; }
  void getWorldObjectId(KtWorldObjectId&) override {}
  KtCameraState state;
  int updates = 0, commits = 0;
};
} // namespace

TEST(CameraSystem, KeepsTheViewportTableAndTheActiveAndKnownLists) {
  CameraSystem system;
  EXPECT_EQ(system.setViewportCamera(nullptr, 0), KtErr::kMissingObject) << "before initialise";
  // The refused call leaves the system able to be initialised: the next line succeeds on the same
  // object.
  ASSERT_EQ(system.initialiseWith(nullptr, &KtMemorySystem::getDefault(), nullptr), KtErr::kMissingObject);
  ASSERT_EQ(system.initialiseWith(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), nullptr), 0);
  CountingCamera a, b;
  // Setting viewport 3 on an empty table grows it to four entries, with 0 to 2 filled with null.
  ASSERT_EQ(system.setViewportCamera(&a, 3), 0);
  EXPECT_EQ(system.getViewportTableSize(), 4u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(system.getViewportEntry(i), nullptr) << i;
  EXPECT_EQ(system.getViewportCamera(0), nullptr);
  EXPECT_EQ(system.getViewportCamera(4), nullptr) << "an index equal to the size";
  EXPECT_EQ(system.setCameraActive(&a, true), 0);
  EXPECT_EQ(system.setCameraActive(&a, true), KtErr::kNotAllowed) << "activating twice";
  EXPECT_EQ(system.getActiveCount(), 1u);
  // Deactivating a camera that was never activated is refused, just like activating one twice.
  EXPECT_EQ(system.setCameraActive(&b, false), KtErr::kNotAllowed);
  // The camera is not yet known at this point, as addCamera() follows below, so being active is
  // enough to be stepped.
  ASSERT_EQ(system.update(0.1f), 0);
  EXPECT_EQ(a.updates, 1) << "active cameras are stepped";
  ASSERT_EQ(system.addCamera(&a), 0);
  // The same camera now stands at viewports 1 and 3, so the removal has to search the whole table
  // and not stop at its first hit.
  ASSERT_EQ(system.setViewportCamera(&a, 1), 0);
  ASSERT_EQ(system.removeCamera(&a), 0);
  EXPECT_EQ(system.getViewportEntry(1), nullptr);
  EXPECT_EQ(system.getViewportEntry(3), nullptr) << "both viewports of a destroyed camera are nulled";
  EXPECT_EQ(system.getViewportTableSize(), 4u) << "entries stay";
  // One removeCamera() call takes the camera out of the known list, the viewports and the active
  // list, so no later update can reach it.
  EXPECT_FALSE(system.isCameraActive(&a));
  EXPECT_EQ(system.removeCamera(&a), KtErr::kNotFound) << "not known any more";
  EXPECT_EQ(system.removeCamera(nullptr), KtErr::kMissingObject);
}

TEST(CameraSystem, FindsChaseComponentsByViewportAndByTarget) {
  CameraSystem system;
  ASSERT_EQ(system.initialiseWith(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), nullptr), 0);
  CameraChaseComponent first, second;
  // Both components are set up alike, so both match the same target id and the order of adding
  // decides which one is found.
  first.setUp(nullptr, 2);
  second.setUp(nullptr, 2);
  ChaseCameraRig rigA(first), rigB(second);
  ASSERT_EQ(system.addChaseComponent(&first), 0);
  ASSERT_EQ(system.addChaseComponent(&second), 0);
  ASSERT_EQ(system.setViewportCamera(&rigB, 0), 0);
  // The viewport holds the rig, yet this call returns the chase component behind it;
  // getViewportEntry() is the one that returns the stored camera itself.
  EXPECT_EQ(system.getViewportCamera(0), &second);
  const uint8_t none[16] = {};
  EXPECT_EQ(system.findChaseComponentForTarget(none), &first) << "the first whose target id matches";
  EXPECT_EQ(system.removeChaseComponent(&first), 0);
  EXPECT_EQ(system.removeChaseComponent(&first), KtErr::kNotFound);
  CameraUIComponent menus;
  EXPECT_EQ(system.removeUiComponent(&menus), KtErr::kNotFound) << "never listed: nothing changes";
  EXPECT_EQ(system.getUiComponentCount(), 0u);
  EXPECT_EQ(system.removeChaseComponent(&second), 0) << "the chase list is untouched by it";
}

TEST(CameraSystem, ItsFactoriesListChaseComponentsAndAnnounceTheEnginesCameras) {
  KtCaptureLog log;
  KtGameObjectBuilderModule builder;
  ASSERT_EQ(builder.initialiseWith(&KtMemorySystem::getDefault(), nullptr), 0);
  // The definitions belong to the builder, so the camera factories are unregistered at the end of
  // the test, before the builder shuts down.
  KtGameObjectDefinitions& defs = *builder.getDefinitions();
  CameraSystem system;
  ASSERT_EQ(system.initialiseWith(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), nullptr), 0);
  ASSERT_EQ(system.registerFactories(defs), 0);
  ASSERT_EQ(system.registerFactories(defs), 0) << "registering again lists nothing twice";
  auto factory = [&](const char* name) {
    char type[16] = {};
    // The lookup is given a 16-byte name buffer. At most 15 characters are copied and the last
    // byte stays zero; "CamParamTrigger" has exactly 15 and just fits, while a longer name would
    // be cut.
    std::strncpy(type, name, sizeof(type) - 1);
    return defs.findComponentFactory(type);
  };
  for (const char* name : {"CameraChase", "CameraUI", "CamParamTrigger", "CameraTrigger", "Camera", "CameraEvent", "AnimCamera"})
    EXPECT_NE(factory(name), nullptr) << name;
  EXPECT_EQ(factory("CameraUI")->createComponent(), nullptr) << "the menus' camera is no world object";

  // A chase component is listed from its creation to its destruction.
  const uint8_t none[16] = {};
  KtGameComponent* chase = factory("CameraChase")->createComponent();
  ASSERT_NE(chase, nullptr);
  EXPECT_EQ(system.findChaseComponentForTarget(none), chase);
  // The component is destroyed through the factory that made it, which also takes it off the
  // system's list; the pointer must not be used afterwards.
  ASSERT_EQ(factory("CameraChase")->destroyComponent(chase), 0);
  EXPECT_EQ(system.findChaseComponentForTarget(none), nullptr);

  // An engine camera is known while active; going inactive clears its viewports.
  auto* camera = static_cast<KtCameraComponent*>(factory("Camera")->createComponent());
  ASSERT_NE(camera, nullptr);
  // Nothing here calls addCamera(): activating the component is what makes it known to the system.
  ASSERT_EQ(camera->activate(), 0);
  ASSERT_EQ(system.setViewportCamera(camera, 1), 0);
  EXPECT_EQ(system.getViewportEntry(1), camera);
  ASSERT_EQ(camera->deactivate(), 0);
  EXPECT_EQ(system.getViewportEntry(1), nullptr);
  EXPECT_EQ(system.removeCamera(camera), KtErr::kNotFound) << "no longer known";
  ASSERT_EQ(factory("Camera")->destroyComponent(camera), 0);

  // Without the world objects no object's camera can be found.
  KtICamera* found = nullptr;
  EXPECT_EQ(system.resolveCameraById(none, found), KtErr::kMissingObject);
  EXPECT_EQ(system.setViewportCameraById(none, 0), KtErr::kMissingObject);
  EXPECT_EQ(found, nullptr);
  KtCameraFactories::unregisterAll(defs);
  KtCameraFactories::unregisterBehaviours(defs);
  (void)builder.shutdown();
}

TEST(CameraChaseComponent, PushingTheTopAgainAddsNothingAndBlendsInAtItsRate) {
  std::vector<std::unique_ptr<FixedLogic>> all;
  CameraChaseComponent component;
  component.setUp(nullptr, 2);
  // Slot 0 holds the component's own chase logic once it is set up, so the first pushed logic
  // lands in slot 1.
  EXPECT_EQ(component.getLogic(0), &component.chase());
  FixedLogic* a = fixed(all, 10);
  component.pushLogic(a, 0.5f, 0.5f);
  component.pushLogic(a, 0.5f, 0.5f);
  EXPECT_EQ(component.getLogic(2), nullptr);
  EXPECT_EQ(a->begun, 1) << "begun once";
  // A push with a blend time starts at weight 0; only step() raises it.
  EXPECT_EQ(component.getSlot(1).weight, 0.0f);
  // The weight grows by step time over blend time: 0.25 / 0.5 = 0.5.
  component.step(0.25f, 1);
  EXPECT_FLOAT_EQ(component.getSlot(1).weight, 0.5f);
  // weight 0.5: b = (1 - cos(pi/2)) / 2 = 0.5, halfway from the chase camera to x = 10
  const float chaseX = component.chase().transform.col[3].x;
  // The step mixes with the weight it finds, 0.5, and raises it to 1 afterwards. The transform is
  // therefore still halfway although the weight read below is already 1; the next step shows the
  // logic alone.
  component.step(0.25f, 1);
  EXPECT_NEAR(component.getCameraTransform().col[3].x, chaseX + (10.0f - chaseX) * 0.5f, 1e-4f);
  EXPECT_EQ(component.getSlot(1).weight, 1.0f);
  component.step(0.1f, 1);
  EXPECT_FLOAT_EQ(component.getCameraTransform().col[3].x, 10.0f) << "full weight shows the logic alone";
  // Index 4 lies past the four slots and gives null.
  EXPECT_EQ(component.getLogic(4), nullptr);
}

TEST(CameraChaseComponent, LogicsLeaveByBlendOutOrWhenCoveredAndTheStackIsBounded) {
  std::vector<std::unique_ptr<FixedLogic>> all;
  CameraChaseComponent component;
  component.setUp(nullptr, 2);
  FixedLogic* a = fixed(all, 1);
  component.pushLogic(a, 0.5f, CameraChaseComponent::kUseBlendInTime);
  // A step as long as the blend time brings the weight to 1 at once, so the way out below starts
  // from full weight.
  component.step(0.5f, 1);
  a->stay = false;
  // With no blend-out time of its own the logic loses 0.25 / 0.5 = 0.5 here and the rest in the
  // next step, which removes it.
  component.step(0.25f, 1);
  EXPECT_FLOAT_EQ(component.getSlot(1).weight, 0.5f) << "blend-out 1e-38 leaves at the blend-in rate";
  component.step(0.25f, 1);
  EXPECT_EQ(component.getLogic(1), nullptr);
  EXPECT_EQ(a->ended, 1) << "ended when its weight reached 0";
  // chase, A and B: B at full weight removes A (not ended); slot 0 stays
  FixedLogic* b = fixed(all, 2);
  FixedLogic* c = fixed(all, 3);
  // With a blend time of 0 a logic counts fully from its first step, so a single step is enough
  // for the third logic to cover the second.
  component.pushLogic(b, 0.0f, 0.0f);
  component.pushLogic(c, 0.0f, 0.0f);
  component.step(0.1f, 1);
  EXPECT_EQ(component.getLogic(0), &component.chase());
  // The logic pushed into slot 2 has moved down to slot 1, so slot numbers are not stable handles
  // across a step.
  EXPECT_EQ(component.getLogic(1), c);
  EXPECT_EQ(component.getLogic(2), nullptr);
  // A covered logic is dropped without end(); code that relies on end() for its cleanup would not
  // see it run in this case.
  EXPECT_EQ(b->ended, 0);
  // four slots at most
  for (int x : {4, 5, 6}) component.pushLogic(fixed(all, x), 0.5f, 0.5f);
  // FixedLogic has no type record of its own and reports its base's, which the check confirms
  // before the cast below.
  EXPECT_EQ(component.getLogic(3)->getType(), &CameraLogicBase::s_typeInfo);
  // Slots 0 and 1 are taken, so the logics 4 and 5 fill slots 2 and 3 and the logic 6 finds no
  // room.
  EXPECT_EQ(static_cast<FixedLogic*>(component.getLogic(3))->id, 5) << "a push onto a full stack is ignored";
  // Clearing detaches the pushed logics by resetting their owner but, like covering, does not call
  // end().
  component.clearLogics();
  EXPECT_EQ(component.getLogic(1), nullptr);
  EXPECT_EQ(c->owner, nullptr) << "detached";
  EXPECT_EQ(c->ended, 0);
}

TEST(CameraChaseComponent, SplitScreenLayoutsScaleTheFieldOfView) {
  CameraTestValues values;
  // Only the factors for layouts 4 and 2 are given values; the one for layout 3 is left out on
  // purpose for the last part of the test.
  values.setFloat("camera.SplitScreen.fov_4", 0.75f);
  values.setFloat("camera.SplitScreen.fov_2h", 0.9f);
  const GameValueDatabase* db = values.publish();
  std::vector<std::unique_ptr<FixedLogic>> all;
  CameraChaseComponent component;
  component.setUp(db, 2);
  component.pushLogic(fixed(all, 0), 0.0f, 0.0f);
  // Set after the push, so the products below start from 60 whatever begin() has done.
  component.getLogic(1)->fieldOfView = 60.0f;
  // Layout 4 gives 60 * 0.75 = 45.
  component.step(0.1f, 4);
  EXPECT_FLOAT_EQ(component.getFieldOfView(), 45.0f);
  // The factor is applied to the logic's own 60 each step and not to the previous result: 60 * 0.9
  // = 54, where 45 * 0.9 would be 40.5.
  component.step(0.1f, 2);
  EXPECT_FLOAT_EQ(component.getFieldOfView(), 54.0f);
  component.step(0.1f, 5);
  EXPECT_FLOAT_EQ(component.getFieldOfView(), 60.0f) << "other layouts use 1";
  // the missing factor would leave no field of view: 1, with one log line
  KtCaptureLog log;
  // Stepped twice so that a message written on each step would appear twice in the log.
  component.step(0.1f, 3);
  component.step(0.1f, 3);
  EXPECT_FLOAT_EQ(component.getFieldOfView(), 60.0f);
  const std::string text = log.text();
  const size_t first = text.find("camera.SplitScreen.fov_2v has no value");
  ASSERT_NE(first, std::string::npos);
  // The search resumes one character after the first hit, so it finds only a second occurrence.
  EXPECT_EQ(text.find("camera.SplitScreen.fov_2v has no value", first + 1), std::string::npos) << "logged once";
}

TEST(CameraChaseComponent, TheSharedCameraSettingsFillAtMostThirtyTwoZones) {
  CameraTestValues values;
  values.setFloat("tb_camera.protoCam.minHeight", 4.5f);
  // forty instances over two masks
  values.setInt("tb_camera_harbour._CameraZoneSettings_instancebitmask0_", -1);
  // Each set bit stands for one instance: -1 sets the 32 bits of the first mask and 0xFF adds 8,
  // which makes 40, eight more than the settings can hold.
  values.setInt("tb_camera_harbour._CameraZoneSettings_instancebitmask1_", 0xFF);
  for (int i = 0; i < 40; ++i) values.setFloat(CameraTestValues::key("tb_camera_harbour", "CameraZoneSettings", i, "trackDelta").c_str(), 10.0f * i);
  // The value 3 sets bits 0 and 1, so this group has two zones.
  values.setInt("tb_camera_harbour2._CameraZoneSettings_instancebitmask0_", 3);
  const GameValueDatabase* db = values.publish();
  CameraChaseComponent component;
  // Group 0 reads the track's plain name, tb_camera_harbour; group 2 reads tb_camera_harbour2.
  component.loadSharedCameraSettings(db, "harbour", 0);
  EXPECT_EQ(component.sharedSettings().zoneCount, 32u);
  EXPECT_EQ(component.sharedSettings().height, 4.5f);
  EXPECT_TRUE(component.sharedSettings().firstFrame);
  // Instance i was given 10 * i, so 310 in the last zone shows that instances 0 to 31 were kept in
  // order and the later ones dropped.
  EXPECT_EQ(GameValueFloat::readNumber(component.sharedSettings().zones[31].trackDelta->value), 310.0f);
  // Loading again replaces the earlier zones instead of adding to them: the count goes from 32 to
  // 2.
  component.loadSharedCameraSettings(db, "harbour", 2);
  EXPECT_EQ(component.sharedSettings().zoneCount, 2u) << "the settings group names its own zones";
}

TEST(CameraLogicTypes, TheTypesNothingBuildsAreRegisteredUnderTheirShortNames) {
  const struct {
    const char* shortName;
    const KtObjectTypeInfo* record;
    const KtObjectTypeInfo* base;  // null: a root
  } cases[] = {{"CamLogicPosAdv", &CameraLogicPositionAdvance::s_typeInfo, &CameraLogicBase::s_typeInfo},
               {"CamTypeBase", &CameraTypeBase::s_typeInfo, nullptr},
               {"CamUILogic", &CameraUILogic::s_typeInfo, nullptr}};
  for (const auto& c : cases) {
    // The pointers are compared, so the name has to lead to the type's own record and not to an
    // equal-looking one.
    EXPECT_EQ(KtObjectTypeInfo::findByShortName(c.shortName), c.record) << c.shortName;
    if (c.base != nullptr) EXPECT_TRUE(KtObjectTypeInfo::isA(c.record, c.base)) << c.shortName;
    // A negative check: without it, an isA() that always said yes would pass.
    EXPECT_FALSE(KtObjectTypeInfo::isA(c.record, &CameraLogicChase3::s_typeInfo)) << c.shortName;
  }
}

TEST(CameraChaseComponent, OnlyTheStoredCandidateWithinTheEliminationRangeIsACandidate) {
  CameraChaseComponent component;
  // karts are only compared by address here
  alignas(16) static unsigned char storage[2][16];
  // These are addresses only, with no Kart behind them; reading through either pointer would be
  // undefined behaviour.
  const Kart* kart = reinterpret_cast<const Kart*>(storage[0]);
  const Kart* other = reinterpret_cast<const Kart*>(storage[1]);
  EXPECT_FALSE(component.isEliminationCandidate(kart, 0.0f)) << "no candidate at construction";
  EXPECT_EQ(component.eliminationRange, 0.0f);
  EXPECT_EQ(component.trackingValues[0], 1e-38f);
  EXPECT_EQ(component.trackingValues[1], 1e38f);
  component.eliminationCandidate = kart, component.eliminationRange = 50.0f;
  // The range itself is excluded: with a range of 50, a distance of 49 counts and 50 does not.
  // Being near is not enough for another kart.
  const struct {
    const Kart* kart;
    float distance;
    bool candidate;
  } cases[] = {{kart, 49.0f, true}, {kart, 50.0f, false}, {other, 10.0f, false}, {nullptr, 10.0f, false}};
  for (const auto& c : cases)
    EXPECT_EQ(component.isEliminationCandidate(c.kart, c.distance), c.candidate) << c.distance;
}

// The console's "tbcammode" takes 0 to 2 only; "tbcamset" makes every listed chase camera read its
// track's shared settings again in the chosen group.
TEST(CameraSystem, TheConsolesCameraModeAndSettingsGroup) {
  CameraSystem system;
  ASSERT_EQ(system.initialiseWith(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), nullptr), 0);
  EXPECT_EQ(system.getSharedCameraMode(), 2) << "per-zone settings by default";
  // The rows build on one another, as the system keeps its mode between them: the refused 3 leaves
  // the 0 set before it, and the refused -1 leaves the 1.
  const struct {
    int32_t mode;
    KtErrorCode code;
    int32_t after;
  } kModes[] = {{0, 0, 0}, {3, KtErr::kInvalid, 0}, {1, 0, 1}, {-1, KtErr::kInvalid, 1}, {2, 0, 2}};
  for (const auto& c : kModes) {
    // A new log for each row, so the message of a refused mode cannot be counted for the next one.
    KtCaptureLog log;
    EXPECT_EQ(system.setSharedCameraMode(c.mode), c.code) << c.mode;
    EXPECT_EQ(system.getSharedCameraMode(), c.after) << c.mode;
    EXPECT_EQ(log.contains("is not 0 to 2"), c.code != 0) << c.mode;
  }

  CameraTestValues values;
  // The mask 0x7 gives the first group three zones and 0x3 gives the second two, so the zone count
  // tells which group was read.
  values.setInt("tb_camera_harbour._CameraZoneSettings_instancebitmask0_", 0x7);
  values.setInt("tb_camera_harbour2._CameraZoneSettings_instancebitmask0_", 0x3);
  const GameValueDatabase* db = values.publish();
  CameraChaseComponent listed, unlisted;
  listed.loadSharedCameraSettings(db, "harbour", 0);
  unlisted.loadSharedCameraSettings(db, "harbour", 0);
  ASSERT_EQ(system.addChaseComponent(&listed), 0);
  // Only the group is passed, so each listed component reloads with the values and track name from
  // its own earlier load.
  system.selectSharedSettings(2);
  EXPECT_EQ(system.getSharedSettingsGroup(), 2);
  EXPECT_EQ(listed.sharedSettings().zoneCount, 2u) << "the track's second group";
  EXPECT_EQ(unlisted.sharedSettings().zoneCount, 3u) << "a camera the system does not list keeps its settings";
  system.selectSharedSettings(0);
  EXPECT_EQ(listed.sharedSettings().zoneCount, 3u);
  // The system was given the address of a local that is destroyed before it, so the component is
  // taken off the list first.
  EXPECT_EQ(system.removeChaseComponent(&listed), 0);
}

// The menus' scene camera is stepped as an active camera and leaves the viewports with its removal.
TEST(CameraSystem, StepsTheMenusSceneCameraOnViewportsZeroAndOne) {
  CameraSystem system;
  ASSERT_EQ(system.initialiseWith(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), nullptr), 0);
  // This camera is made active and put on viewports but never passed to addCamera(), which decides
  // the result of its removal below.
  UiDirectedCamera camera;
  ASSERT_EQ(system.setCameraActive(&camera, true), 0);
  ASSERT_EQ(system.setViewportCamera(&camera, 0), 0);
  ASSERT_EQ(system.setViewportCamera(&camera, 1), 0);
  // Every class gets the same position, so the view checked below does not depend on which class
  // it uses.
  for (uint32_t c = 0; c < UiDirectedCamera::kClasses; ++c) camera.setPosition(c, {3.0f, 1.0f, 0.0f, 1.0f});
  camera.setNextMoveId(1);
  // With a duration of 0 the single update that follows already shows the set position.
  camera.setDuration(0.0f);
  camera.setEasing(0);
  ASSERT_EQ(system.update(0.1f), 0);
  EXPECT_EQ(camera.view(2).position.x, 3.0f) << "stepped as an active camera";
  // kNotFound speaks only of the known list: the call still clears both viewports and deactivates
  // the camera, so a caller must not read the code as nothing having changed.
  EXPECT_EQ(system.removeCamera(&camera), KtErr::kNotFound) << "never listed as known";
  EXPECT_EQ(system.getViewportEntry(0), nullptr);
  EXPECT_EQ(system.getViewportEntry(1), nullptr);
  EXPECT_FALSE(system.isCameraActive(&camera));
}
