// Render-target usage debug: recording binds, the listing and its ranges, view requests and
// modes with their bad arguments, and the recording limits.
#include "render/kt_rn_render_target_debug.h"

#include "base/core/memory/kt_memory_system.h"
#include "gfx/gfx_fixture.h"
#include "render/kt_render_command_interpreter.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_debug_options.h"
#include "render/kt_rn_post_process_manager.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives the render-target debug recorder without a device and checks what it lists, shows and
// hands to shaders. recordFrame fills one frame and turns it into the listed one, because
// beginFrame separates the frame being recorded from the last complete one. View requests are
// checked against that listed frame and take effect while the next frame's binds come in; the
// result is read from lastShown and from the output area of the post-process manager both share.
// The last tests cover the debug constants, first headless through the interpreter, then on a real
// device in a second fixture.
class RenderTargetDebug : public ::testing::Test {
protected:
  void SetUp() override {
    (void)colour.name.assign("colour");
    (void)depth.name.assign("depth");
    withDepth.colour[0] = &colour;
    withDepth.depth = &depth;
    colourOnly.colour[0] = &colour;
    // Slot 1 stays empty on purpose, so the listing has to print a gap between c0 and c2.
    colourOnly.colour[2] = &colour;
  }
  // Records count binds (every third with depth) and makes them the listed frame.
  void recordFrame(uint32_t count) {
    // Closes whatever was being recorded, so the binds below start an empty frame; the second call
    // makes them the listed frame.
    debug.beginFrame();
    for (uint32_t i = 0; i < count; ++i) debug.onRenderTargetBind(i % 3 == 0 ? &withDepth : &colourOnly, "scene");
    debug.beginFrame();
  }

  // Declared before debug, which takes its address, and therefore destroyed after it.
  KtRnPostProcessManager postProcess{&KtMemorySystem::getDefault()};
  KtRnRenderTargetDebug debug{nullptr, &postProcess};
  KtRenderTarget colour;
  KtRenderTarget depth;
  KtRenderTargetSet withDepth;
  KtRenderTargetSet colourOnly;
};

} // namespace

TEST_F(RenderTargetDebug, ListsTheLastCompleteFrame) {
  recordFrame(13);
  debug.onRenderTargetBind(&withDepth, "next frame");  // being recorded, not listed
  KtCaptureLog log;
  // With -1 for both limits the whole frame is listed: 13 binds give [0,12].
  EXPECT_EQ(debug.listRenderTargets(-1, -1), 0);
  EXPECT_TRUE(log.contains("*** Render target usage [0,12] ***"));
  EXPECT_TRUE(log.contains("    [00] c0 -  -  -  d ; Scene:\"scene\""));
  // 7 % 3 is 1, so bind 7 used the set without depth; binds 0 and 12 divide by 3 and end in d.
  EXPECT_TRUE(log.contains("    [07] c0 -  c2 -  - ; Scene:\"scene\""));
  EXPECT_TRUE(log.contains("    [12] c0 -  -  -  d ; Scene:\"scene\""));
  EXPECT_FALSE(log.contains("next frame"));
}

TEST_F(RenderTargetDebug, ListingRanges) {
  recordFrame(6);
  struct Case {
    int32_t from, to;
    KtErrorCode code;
    const char* printed;
  };
  // A from of -1 lists the whole frame even when to is 3, and a to of 1000 is cut to the last
  // bind, 5. Only the reversed range is refused.
  const Case cases[] = {
      {-1, -1, 0, "[0,5]"},
      {-1, 3, 0, "[0,5]"},
      {0, 1000, 0, "[0,5]"},
      {2, 3, 0, "[2,3]"},
      {5, 3, KtErr::kInvalid, "Invalid range. Lower limit is bigger than upper limit"},
  };
  for (const Case& c : cases) {
    KtCaptureLog log;
    EXPECT_EQ(debug.listRenderTargets(c.from, c.to), c.code) << c.from << " " << c.to;
    EXPECT_TRUE(log.contains(c.printed)) << c.from << " " << c.to << ": " << log.text();
  }
}

TEST_F(RenderTargetDebug, BadViewArgumentsChangeNothing) {
  recordFrame(5);
  struct Case {
    int32_t event, set;
  };
  // The listing has four colour columns and one for depth, so sets run from 0 to 4 and 5 is one
  // too many.
  const Case bad[] = {{3, 5}, {-1, 0}, {6, 0}, {0, -1}, {3, 1000}};
  for (const Case& c : bad) {
    KtCaptureLog log;
    EXPECT_EQ(debug.viewRenderTarget(c.event, c.set), KtErr::kInvalid) << c.event << " " << c.set;
    EXPECT_TRUE(log.contains("Please input valid parameter range"));
  }
  for (int32_t mode : {-1, 3, 100}) {
    KtCaptureLog log;
    EXPECT_EQ(debug.setViewMode(mode), KtErr::kInvalid);
    EXPECT_TRUE(log.contains("Invalid mode id"));
  }
  // No call has succeeded in setting a mode, so this is the starting value, which the three
  // refused ids must leave alone.
  EXPECT_EQ(debug.viewMode(), 2);
  // Four binds reach index 3, the event named by {3, 5} and {3, 1000}; had a refused request been
  // kept, it would show here.
  debug.onRenderTargetBind(&withDepth, "a");
  debug.onRenderTargetBind(&withDepth, "b");
  debug.onRenderTargetBind(&withDepth, "c");
  debug.onRenderTargetBind(&withDepth, "d");
  EXPECT_EQ(debug.lastShown(), nullptr);
}

TEST_F(RenderTargetDebug, ViewShowsTheChosenTargetOfTheChosenBind) {
  recordFrame(5);
  // The request names a bind by its index in the listed frame, and is met by the bind of that
  // index in the frame now being recorded. Set 4 is depth.
  ASSERT_EQ(debug.viewRenderTarget(3, 4), 0);
  ASSERT_EQ(debug.setViewMode(0), 0);
  for (int i = 0; i < 3; ++i) debug.onRenderTargetBind(&colourOnly, "earlier");
  EXPECT_EQ(debug.lastShown(), nullptr);
  debug.onRenderTargetBind(&withDepth, "bind 3");
  EXPECT_EQ(debug.lastShown(), &depth);
  const float* area = postProcess.outputArea();
  EXPECT_EQ(area[0], 0.5f);
  EXPECT_EQ(area[2], 1.0f);
  // The narrowed area lasts for one frame: the next beginFrame moves its first element from 0.5
  // back to 0.
  debug.beginFrame();
  EXPECT_EQ(postProcess.outputArea()[0], 0.0f);
  EXPECT_EQ(postProcess.outputArea()[2], 1.0f);
}

TEST_F(RenderTargetDebug, RecordingStopsAt200EventsOrWhenNamesRunShort) {
  debug.beginFrame();
  // The last 50 binds are dropped; they neither wrap round nor replace earlier ones.
  for (int i = 0; i < 250; ++i) debug.onRenderTargetBind(&withDepth, "s");
  EXPECT_EQ(debug.recordingCount(), KtRnRenderTargetDebug::kMaxEvents);
  debug.beginFrame();
  debug.beginFrame();
  // 31 characters and a zero a name: recording stops once fewer than 400 bytes are free
  const std::string name(31, 'n');
  for (int i = 0; i < 150; ++i) debug.onRenderTargetBind(&withDepth, name.c_str());
  // Bind i is taken while kTextBytes - 32 * i is still at least kMinFreeText, so i runs from 0 up
  // to the quotient itself, hence the + 1.
  EXPECT_EQ(debug.recordingCount(), (KtRnRenderTargetDebug::kTextBytes - KtRnRenderTargetDebug::kMinFreeText) / 32 + 1);
  // a name longer than the room kept is cut, never written past the block
  debug.beginFrame();
  const std::string huge(5000, 'h');
  for (int i = 0; i < 20; ++i) debug.onRenderTargetBind(&withDepth, huge.c_str());
  EXPECT_GT(debug.recordingCount(), 0u);
}

TEST_F(RenderTargetDebug, DebugOptionsReachShadersOnlyOnceOneReadsThem) {
  KtRnDebugOptions options;
  ASSERT_EQ(options.addBool("toggleShadow", "", "g_debug_toggleShadow", true), 0);
  EXPECT_EQ(debug.getDebugConstants(&options), nullptr) << "no shader reads them yet";
  const char* const vertex[] = {"g_sceneView", "g_time"};
  const char* const pixel[] = {"g_sceneHDR", "g_debugOption0"};
  // Both stages get the vertex names here, and neither list holds a debug option. One name in one
  // stage is enough in the next call.
  debug.checkShader(vertex, 2, vertex, 2);
  EXPECT_FALSE(debug.shadersUseDebugOptions());
  debug.checkShader(vertex, 2, pixel, 2);
  EXPECT_TRUE(debug.shadersUseDebugOptions());
  EXPECT_EQ(debug.getDebugConstants(nullptr), nullptr);
  const KtRnDebugConstants* constants = debug.getDebugConstants(&options);
  ASSERT_NE(constants, nullptr);
  // Four registers of four floats are the 16 values compared below.
  EXPECT_EQ(constants->registerCount, 4u);
  float expected[16] = {};
  options.packShaderParameters(expected);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(constants->data[i], expected[i]) << i;
  // headless there are no blocks: the batch carries the record, the interpreter uploads nothing
  KtRenderCommandInterpreter interpreter;
  KtRnBatch batch;
  batch.debugConstants = constants;
  EXPECT_EQ(interpreter.executeBatch(batch), 0);
  EXPECT_EQ(interpreter.debugUploads(), 0u);
}

class RenderTargetDebugDevice : public GfxDevice {};

TEST_P(RenderTargetDebugDevice, TheOptionsAreUploadedAfterTheSceneSetUp) {
  KtRnDebugOptions options;
  ASSERT_EQ(options.addBool("toggleFog", "", "g_debug_toggleFog", true), 0);
  {
    KtRnRenderTargetDebug debug(device, nullptr);
    // The headless fixture never calls start and gets constants without blocks; on a device, after
    // start, both blocks exist.
    ASSERT_EQ(debug.start(), 0);
    const char* const pixel[] = {"g_debugOption0"};
    // A stage without constants may be passed as null with a count of 0.
    debug.checkShader(nullptr, 0, pixel, 1);
    const KtRnDebugConstants* constants = debug.getDebugConstants(&options);
    ASSERT_NE(constants, nullptr);
    EXPECT_NE(constants->vertexBlock, nullptr);
    EXPECT_NE(constants->pixelBlock, nullptr);
    KtRenderCommandInterpreter interpreter;
    KtRnBatch batch;
    batch.device = device;
    batch.debugConstants = constants;
    EXPECT_EQ(interpreter.executeBatch(batch), 0);
    // Counted once for the batch, although the constants have a vertex block and a pixel block.
    EXPECT_EQ(interpreter.debugUploads(), 1u);
    debug.stop();
  }
}

INSTANTIATE_TEST_SUITE_P(Es, RenderTargetDebugDevice, ::testing::Values(3, 2), ktGfxEsName);
