// The debug cameras: modes stepping round with the AI taking the kart, kart ids wrapping, the
// switch on a camera without a viewport, the console's field of view and argument counts, the
// stored kart transform.
#include "camera_audio/cameras/debug_camera_system.h"
#include "base/text/kt_interned_name.h"
#include "support/kt_capture_log.h"

#include "base/core/memory/kt_memory_system.h"
#include "world/kt_properties_module.h"
#include "world/kt_property_store.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {
// Three karts in a row and a count of viewports; what the AI was told, in order.
class FakeWorld : public DebugCameraWorld {
public:
  FakeWorld() {
    for (int i = 0; i < 3; ++i) karts[i].col[3] = {10.0f * i, 0.0f, 0.0f, 1.0f};
  }
  int32_t kartCount() const override { return 3; }
  bool kartTransform(int32_t kart, KtMatrix4& out) const override {
    if (kart < 0 || kart >= 3) return false;
    out = karts[kart];
    return true;
  }
  void placeKart(int32_t kart, const KtMatrix4& transform) override {
    if (kart >= 0 && kart < 3) karts[kart] = transform;
  }
  void setDriverActive(int32_t kart, bool active) override { ai.push_back({kart, active}); }
  uint32_t viewportCount() const override { return viewports; }
  void setLayout(uint32_t value) override { layout = value; }
  KtMatrix4 viewportTransform(uint32_t) const override { return KtMatrix4(); }
  void applyToViewport(uint32_t viewport, const KtMatrix4&, float fov) override { applied[viewport] = fov; }

  KtMatrix4 karts[3];
  uint32_t viewports = 1;
  uint32_t layout = 0;
  std::vector<std::pair<int32_t, bool>> ai;
  std::map<uint32_t, float> applied;
};

// Pads whose actions the test presses for one frame.
class ScriptedPads : public KtInputActionSource {
public:
  float getActionValue(int32_t, const KtInternedName&) override { return 0.0f; }
  bool readAction(uint32_t pad, const KtInternedName& action, KtInputActionReading& out) override {
    out = KtInputActionReading{};
    auto it = frame.find({pad, action.c_str()});
    if (it != frame.end()) out = it->second;
    return true;
  }
  void press(uint32_t pad, const char* action) { frame[{pad, action}].pressed = true; }
  void release(uint32_t pad, const char* action) { frame[{pad, action}].released = true; }
  std::map<std::pair<uint32_t, std::string>, KtInputActionReading> frame;
};

class DebugCameras : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(system.initialiseWith(&pads, &world), 0); }
  void step() {
    ASSERT_EQ(system.update(0.1f), 0);
    pads.frame.clear();
  }
  FakeWorld world;
  ScriptedPads pads;
  DebugCameraSystem system;
};
} // namespace

TEST_F(DebugCameras, ModesStepRoundAndTheAiTakesTheKart) {
  EXPECT_EQ(system.runCommand("dbcam"), 0);
  EXPECT_TRUE(system.debugControls);
  EXPECT_EQ(system.cameras[0].mode, DebugCameraSystem::kFlying) << "turning the controls on steps camera 0";
  for (int32_t expected : {2, 3, 4, 5, 0, 1}) {
    pads.press(0, "DebugCamera Switch");
    step();
    pads.release(0, "DebugCamera Switch");
    step();
    EXPECT_EQ(system.cameras[0].mode, expected);
  }
  for (const auto& [kart, active] : world.ai) {
    EXPECT_EQ(kart, 0);
    EXPECT_FALSE(active) << "every step lets the AI go of the viewport's kart";
  }
  EXPECT_EQ(world.ai.size(), 7u);
  EXPECT_EQ(system.runCommand("dbcam"), 0);
  EXPECT_EQ(system.cameras[0].mode, DebugCameraSystem::kOff);
}

TEST_F(DebugCameras, ASwitchTapOnACameraWithoutAViewportDoesNothing) {
  ASSERT_EQ(system.runCommand("dbcam"), 0);
  pads.press(2, "DebugCamera Switch");
  step();
  pads.release(2, "DebugCamera Switch");
  step();
  EXPECT_EQ(system.cameras[2].mode, DebugCameraSystem::kOff) << "full screen has one viewport";
}

TEST_F(DebugCameras, KartIdsWrapOverTheKartCount) {
  ASSERT_EQ(system.runCommand("dbcam"), 0);
  system.cameras[0].mode = DebugCameraSystem::kPole;
  const struct {
    const char* action;
    int32_t from, to;
  } kCases[] = {{"DebugCamera Increase Kart Id", 2, 0}, {"DebugCamera Decrease Kart Id", 0, 2}, {"DebugCamera Increase Kart Id", 0, 1}};
  for (const auto& c : kCases) {
    system.cameras[0].targetKart = c.from;
    pads.press(0, c.action);
    step();
    EXPECT_EQ(system.cameras[0].targetKart, c.to) << c.action << " from " << c.from;
  }
}

TEST_F(DebugCameras, TheConsoleChecksItsArgumentsAndTheFieldOfView) {
  const struct {
    const char* line;
    int32_t code;
    float fov0, fov1;
  } kCases[] = {
      {"dbcamsetfov 0 1", 0, 45.0f, 45.0f},        // not above 1: ignored
      {"dbcamsetfov 0 60", 0, 60.0f, 45.0f},
      {"dbcamsetfov -1 70", 0, 70.0f, 70.0f},      // -1: all four
      {"dbcamsetfov 0", 88, 70.0f, 70.0f},
      {"dbcamsetfov 0 30 4", 88, 70.0f, 70.0f},
  };
  for (const auto& c : kCases) {
    KtCaptureLog log;
    EXPECT_EQ(system.runCommand(c.line), c.code) << c.line;
    EXPECT_EQ(system.cameras[0].fieldOfView, c.fov0) << c.line;
    EXPECT_EQ(system.cameras[1].fieldOfView, c.fov1) << c.line;
    EXPECT_EQ(log.contains("Epic Fail: Wrong number of arguments!"), c.code == 88) << c.line;
  }
  ASSERT_EQ(system.runCommand("split4"), 0);
  EXPECT_EQ(world.layout, 4u);
  ASSERT_EQ(system.runCommand("dbcamsetpad 1 0"), 0);
  EXPECT_EQ(system.cameras[0].pad, 1);
  EXPECT_EQ(system.cameras[1].pad, -1) << "the pad leaves the camera that had it";
  EXPECT_EQ(world.ai.back(), std::make_pair(3, false));
  EXPECT_EQ(world.ai[world.ai.size() - 3], std::make_pair(1, true)) << "the AI drives the kart of the camera without a pad";
}

TEST_F(DebugCameras, TheStoredKartTransformPutsTheKartBack) {
  ASSERT_EQ(system.runCommand("dbcam"), 0);
  ASSERT_EQ(system.runCommand("dbcam"), 0);
  system.debugControls = true;  // controls on, camera 0 in mode 0
  world.karts[0].col[3] = {5.0f, 1.0f, 7.0f, 1.0f};
  pads.press(0, "Debug KartRespawnStore");
  step();
  world.karts[0].col[3] = {100.0f, 0.0f, 0.0f, 1.0f};
  pads.press(0, "Debug KartRespawnSet");
  step();
  EXPECT_EQ(world.karts[0].col[3].x, 5.0f);
  EXPECT_EQ(world.karts[0].col[3].y, 6.0f) << "raised 5 along its up axis";
  EXPECT_EQ(world.karts[0].col[3].z, 7.0f);
}

namespace {
// The four cameras join the property store as "debugCamera" to "debugCamera3": a tool reading
// "debugCamera2.transform" reads camera 2's transform, and a shut-down system leaves none behind.
TEST(DebugCameraProperties, EachCameraIsInThePropertyStoreUnderItsName) {
  KtPropertiesModule properties;
  ASSERT_EQ(properties.initialiseWith(&KtMemorySystem::getDefault(), KtPropertiesModule::kDefaultQueueSize), 0);
  KtPropertyStore* store = properties.getPropertyStore();
  FakeWorld world;
  ScriptedPads pads;
  {
    DebugCameraSystem system;
    ASSERT_EQ(system.initialiseWith(&pads, &world, store), 0);
    system.cameras[2].free.transform.col[3] = {4.0f, 5.0f, 6.0f, 1.0f};
    for (const char* name : {"debugCamera.transform", "debugCamera1.moveRates", "debugCamera3.turnRates"}) {
      KtPropertyHandle handle;
      EXPECT_EQ(store->getHandleByPath(handle, name, KtPropertyHandle::kRead), 0) << name;
      if (handle.isValid()) {
        EXPECT_EQ(store->releaseHandle(handle), 0);
      }
    }
    KtPropertyHandle handle;
    ASSERT_EQ(store->getHandleByPath(handle, "debugCamera2.transform", KtPropertyHandle::kRead), 0);
    KtMatrix4 read;
    ASSERT_EQ(store->getProperty(handle, &read, sizeof(read)), 0);
    EXPECT_EQ(read.col[3].y, 5.0f);
    EXPECT_EQ(store->releaseHandle(handle), 0);
    ASSERT_EQ(system.shutdown(), 0);
  }
  KtPropertyHandle gone;
  EXPECT_NE(store->getHandleByPath(gone, "debugCamera.transform", KtPropertyHandle::kRead), 0);
  EXPECT_EQ(properties.shutdown(), 0);
}
} // namespace

