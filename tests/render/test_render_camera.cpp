// The render camera: binds by name retarget the commands after them, unknown names drop them
// until a later bind, and the perspective's flag is the word's low byte.
#include "base/core/memory/kt_memory_system.h"
#include "base/math/kt_matrix4.h"
#include "render/kt_render_camera.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_command_processor.h"
#include "render/kt_rn_services.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

namespace {

// Calls on the camera are recorded in the channel and reach the pipeline's cameras when frame()
// runs the processor, so a test has to call frame() before it reads a result through get().
class RenderCamera : public ::testing::Test {
protected:
  RenderCamera() {
    pipeline = std::make_unique<KtRenderPipeline>(&pool, &pool, nullptr, 0u, 256u, nullptr, nullptr);
    for (const char* name : {"camera0", "camera1", "abcdefghijklmno"}) EXPECT_NE(pipeline->createCamera(name), nullptr);
    plugin = std::make_unique<KtRnCameraPlugin>(services, &pool, pipeline.get());
  }
  // The camera goes first, while the channel, processor and plugin still exist, and one more frame
  // then runs whatever is still queued before the members are destroyed.
  ~RenderCamera() override {
    camera.reset();
    frame();
  }
  void frame() {
    // The swap comes first so that the commands recorded since the last frame are the ones
    // processed; deferred destruction waits until they have run.
    channel.queue().swap();
    processor.processCommands();
    processor.destroyDeferred();
  }
  static KtMatrix4 at(float x) {
    KtMatrix4 m;
    m.col[3] = {x, 0.0f, 0.0f, 1.0f};
    return m;
  }
  const KtRenderPipelineCamera& get(const char* name) { return *pipeline->findCamera(name); }

  // Declared first because the members below take its address: members are destroyed in reverse
  // order, so the pool outlives them.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtRnServices services{&pool, 16};
  KtRnCommandChannel channel{&pool, 16, 8192};
  KtRnCommandProcessor processor{&channel, &services};
  std::unique_ptr<KtRenderPipeline> pipeline;
  std::unique_ptr<KtRnCameraPlugin> plugin;
  std::unique_ptr<KtRenderCamera> camera = std::make_unique<KtRenderCamera>(&channel);
};

} // namespace

TEST_F(RenderCamera, EachBindRetargetsTheCommandsAfterIt) {
  ASSERT_EQ(plugin->registered(), 0);
  // Both binds are recorded before a single frame, so the test shows that the target follows the
  // command order and not the last name set.
  camera->setPipelineCamera("camera0");
  camera->setPerspective(60.0f, 0.5f, 300.0f, 0);
  camera->setTransform(at(1.0f));
  camera->setPipelineCamera("camera1");
  camera->setPerspective(90.0f, 1.0f, 600.0f, 1);
  camera->setTransform(at(2.0f));
  frame();
  EXPECT_EQ(get("camera0").fov, 60.0f);
  EXPECT_EQ(get("camera0").far, 300.0f);
  EXPECT_EQ(get("camera0").world.col[3].x, 1.0f);
  EXPECT_EQ(get("camera1").fov, 90.0f);
  EXPECT_EQ(get("camera1").near, 1.0f);
  EXPECT_EQ(get("camera1").flag, 1);
  EXPECT_EQ(get("camera1").world.col[3].x, 2.0f);
}

TEST_F(RenderCamera, AnUnknownNameDropsTheCommandsUntilALaterBind) {
  camera->setTransform(at(9.0f));  // before any bind
  camera->setPipelineCamera("camera0");
  camera->setTransform(at(1.0f));
  camera->setPipelineCamera("nowhere");
  camera->setTransform(at(5.0f));
  camera->setPerspective(10.0f, 2.0f, 20.0f, 0);
  camera->setOrthographic(-2, 2, -1, 1, 0, 10);
  frame();
  EXPECT_EQ(get("camera0").world.col[3].x, 1.0f);
  // Still the value the camera started with: the perspective of 10 came after the failed bind and
  // was dropped.
  EXPECT_EQ(get("camera0").fov, 45.0f);
  EXPECT_EQ(get("camera1").world.col[3].x, 0.0f);
  // The failed bind does not outlast a good one, even one made in a later frame.
  camera->setPipelineCamera("camera1");
  camera->setOrthographic(-2, 2, -1, 1, 0, 10);
  frame();
  EXPECT_EQ(get("camera1").fov, 0.0f) << "orthographic";
  EXPECT_EQ(get("camera1").left, -2.0f);
  EXPECT_EQ(get("camera1").far, 10.0f);
}

TEST_F(RenderCamera, AFifteenCharacterNameBindsAndTheFlagIsTheLowByte) {
  camera->setPipelineCamera("abcdefghijklmnopqrst");  // cut to its first 15 characters
  // 0x100 is non-zero as a word but its low byte is 0x00, so the flag must read 0. The field of
  // view of 200 and the near distance of -1 are out of range and come back as 175 and 0.
  camera->setPerspective(200.0f, -1.0f, 50.0f, 0x100);
  frame();
  EXPECT_EQ(get("abcdefghijklmno").flag, 0);
  EXPECT_EQ(get("abcdefghijklmno").fov, 175.0f) << "clamped by the pipeline camera";
  EXPECT_EQ(get("abcdefghijklmno").near, 0.0f);
  EXPECT_EQ(get("abcdefghijklmno").far, 50.0f);
}
