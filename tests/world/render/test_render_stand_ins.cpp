// The renderer stand-ins that carry behaviour of their own (the component pool and the
// skeleton), and the renderer's script host.
#include "world/render/kt_renderer_script_host.h"
#include "world/render/standin/kt_render_proxies.h"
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
  // The cases share one Lua state, so their order matters: the first turns the unset x into 1, the
  // two failures between must leave it alone, and the closing assert(x == 1) would fail in a fresh
  // state.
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

TEST(SkeletonInstance, ModelMatricesComposeParentsFirstAndBonesAreFoundByName) {
  static const char* const names[] = {"root", "Arm", "hand"};
  // Every parent index is lower than its child's and -1 marks the root, which lets one pass in
  // index order find each parent already composed.
  static const int16_t parents[] = {-1, 0, 1};
  KtMatrix4 locals[3];
  // One unit along x per bone makes the chain visible in the result: hand's model matrix carries 1
  // + 1 + 1 = 3, where an uncomposed local would show 1.
  for (int i = 0; i < 3; ++i) locals[i].col[3].x = 1.0f;
  KtSkeletonInstance skeleton(&KtMemorySystem::getDefault());
  ASSERT_EQ(skeleton.initialise(KtSkeletonDefinition{3, names, parents, locals}), 0);
  skeleton.updateWorldMatrices();
  EXPECT_FLOAT_EQ(skeleton.getModelMatrices()[2].col[3].x, 3.0f);
  EXPECT_EQ(skeleton.findBone("Arm", true), 1);
  EXPECT_EQ(skeleton.findBone("arm", true), -1);
  EXPECT_EQ(skeleton.findBone("arm", false), 1);
  // Never initialised, so it has no bones; the search must still end in -1.
  KtSkeletonInstance empty(&KtMemorySystem::getDefault());
  EXPECT_EQ(empty.findBone("root", false), -1);
}

TEST(ParticleParameter, ADefaultAddsToTheFirstEmitterAndAnOverrideValueReplaces) {
  KtParticleParameter parameter;
  EXPECT_EQ(parameter.mode, uint32_t(KtParticleParameter::kAdd));
  EXPECT_EQ(parameter.emitter, 0u);
  // One call both stores the value and switches the mode from kAdd to kOverride.
  parameter.setOverrideValue(0.8f);
  EXPECT_EQ(parameter.mode, uint32_t(KtParticleParameter::kOverride));
  EXPECT_EQ(parameter.getValue(), 0.8f);
  parameter.setMode(KtParticleParameter::kScale);
  EXPECT_EQ(parameter.mode, uint32_t(KtParticleParameter::kScale));
  EXPECT_EQ(parameter.getValue(), 0.8f) << "the mode alone leaves the value";
}

} // namespace
