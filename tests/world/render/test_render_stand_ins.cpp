// The renderer stand-ins that carry behaviour of their own (the component pool and the
// skeleton), and the renderer's script host.
#include "world/render/kt_renderer_script_host.h"
#include "world/render/standin/kt_component_pool.h"
#include "render/skinning/kt_skeleton_instance.h"

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(RendererScriptHost, ScriptsRunInTheRendererStateAndFailWithTheirCodes) {
  KtRendererScriptHost host(&KtMemorySystem::getDefault(), nullptr);
  ASSERT_NE(host.getContext(), nullptr);
  KtCaptureLog log;
  const struct {
    const char* text;
    KtErrorCode code;
  } cases[] = {
      {"x = (x or 0) + 1", 0},
      {"this is not lua", KtErr::kMissingObject},
      {"error('scene refused')", KtErr::kCannotRun},
      {"assert(x == 1)", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host.runText(c.text, static_cast<uint32_t>(std::strlen(c.text)), "scene_setup.lua"), c.code) << c.text;
  EXPECT_TRUE(log.contains("scene refused"));
  EXPECT_EQ(host.runScript("scene_setup.lua"), KtErr::kNotFound) << "no storage to read from";
}

TEST(ComponentPool, BlocksComeFromTheFreeListThenTheFallback) {
  KtComponentPool pool(&KtMemorySystem::getDefault(), "KtTest", 40, 2);
  ASSERT_TRUE(pool.isValid());
  void* a = pool.allocate(40);
  void* b = pool.allocate(40);
  void* c = pool.allocate(40);  // overflow: the fallback's
  void* d = pool.allocate(200);  // another size: the fallback's
  EXPECT_EQ(pool.getUsedBlocks(), 2u);
  char report[256];
  pool.report("Models", report, sizeof(report));
  EXPECT_STREQ(report,
               "Models\nPool     : KtTest\nCapacity : 96 bytes\nUsed     : 96 bytes\nFree     : 0 bytes\nLargest  : 0 bytes");
  for (void* p : {a, b, c, d}) pool.free(p);
  EXPECT_EQ(pool.getUsedBlocks(), 0u);
  EXPECT_EQ(pool.allocate(40), b) << "the last freed block comes back first";
}

TEST(SkeletonInstance, ModelMatricesComposeParentsFirstAndBonesAreFoundByName) {
  static const char* const names[] = {"root", "Arm", "hand"};
  static const int16_t parents[] = {-1, 0, 1};
  KtMatrix4 locals[3];
  for (int i = 0; i < 3; ++i) locals[i].col[3].x = 1.0f;
  KtSkeletonInstance skeleton(&KtMemorySystem::getDefault());
  ASSERT_EQ(skeleton.initialise(KtSkeletonDefinition{3, names, parents, locals}), 0);
  skeleton.updateWorldMatrices();
  EXPECT_FLOAT_EQ(skeleton.getModelMatrices()[2].col[3].x, 3.0f);
  EXPECT_EQ(skeleton.findBone("Arm", true), 1);
  EXPECT_EQ(skeleton.findBone("arm", true), -1);
  EXPECT_EQ(skeleton.findBone("arm", false), 1);
  KtSkeletonInstance empty(&KtMemorySystem::getDefault());
  EXPECT_EQ(empty.findBone("root", false), -1);
}
} // namespace
