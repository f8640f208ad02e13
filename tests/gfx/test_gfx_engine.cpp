// The engine's main with the graphics area linked in: start-up makes the graphics system, the
// device chosen on the command line draws every frame and presents it.
#include "base/app/kt_application.h"
#include "gfx/kt_gfx_system.h"
#include "platform/host/kt_device.h"
#include "platform/ios/kt_engine_main.h"
#include "platform/ios/vyr_view_controller.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <filesystem>

// Runs the whole engine for a few frames with different devices and options, then looks at its
// result, its log and the files it wrote. SetUp installs the graphics area before the run, and
// TearDown puts back empty areas and the real machine name, since both are shared by the whole
// process. Each test fills the options first and lets the command line write over them, then hands
// them to ktEngineRun. The last test in the file needs no engine and checks the option parser
// alone.
class GfxEngine : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directories(documents);
    VyrViewController::resetEngineInitialised();
    // As the program's start does: the graphics area is named, not found by linking.
    KtEngineAreas areas;
    areas.gfx = &KtGfxSystem::area();
    KtApplication::installAreas(areas);
  }
  void TearDown() override {
    KtApplication::installAreas(KtEngineAreas{});
    KtDevice::setMachineNameOverride(nullptr);
  }

  // Gives the settings shared by the runs: six frames unless a test changes it, and a fixed
  // machine, so that the content scale and with it the back-buffer size do not depend on the host.
  KtEngineOptions options(const char* gl, const char* gfx) {
    KtEngineOptions o;
    o.frames = 6;
    o.fps = 0;
    o.gl = gl;
    o.gfx = gfx;
    o.machine = "iPhone6,1";  // tier 3, content scale 2
    return o;
  }

  // Built with the fixture, before SetUp creates the folder; the argument lists point into this
  // string, so it must stay unchanged during a run.
  const std::string documents = std::string(KOVA_TEST_OUTPUT_DIR) + "/engine_documents";
};

TEST_F(GfxEngine, TheRealDeviceDrawsIntoTheScaledView) {
  const char* const argv[] = {"kova", "--resources", KOVA_SOURCE_DIR, "--documents", documents.c_str()};
  KtEngineOptions o = options("egl", "gles");
  // The first argument is the number of entries in argv, program name included, and has to follow
  // any change to the list.
  ASSERT_EQ(ktEngineParseOptions(5, argv, o), 0);
  KtCaptureLog log;
  KtEngineRunResult result;
  ASSERT_EQ(ktEngineRun(o, &result), 0) << log.text();
  EXPECT_EQ(result.frames, 6u);
  // At content scale 2 this back buffer belongs to a view of 1024 x 768 points.
  EXPECT_TRUE(log.contains("Graphics device: gles, OpenGL ES 3, 2048x1536 back buffer")) << log.text();
}

TEST_F(GfxEngine, TheScreenOptionSizesTheViewAndItsBackBuffer) {
  const char* const argv[] = {"kova", "--resources", KOVA_SOURCE_DIR, "--documents", documents.c_str(), "--screen", "320x240"};
  KtEngineOptions o = options("egl", "gles");
  o.frames = 2;
  ASSERT_EQ(ktEngineParseOptions(7, argv, o), 0);
  KtCaptureLog log;
  ASSERT_EQ(ktEngineRun(o, nullptr), 0) << log.text();
  // The option counts in points: 320 x 240 at content scale 2 gives 640 x 480 pixels.
  EXPECT_TRUE(log.contains("Graphics device: gles, OpenGL ES 3, 640x480 back buffer")) << log.text();
}

TEST_F(GfxEngine, TheNullDeviceRunsWithoutPixels) {
  const char* const argv[] = {"kova", "--resources", KOVA_SOURCE_DIR, "--documents", documents.c_str()};
  KtEngineOptions o = options("null", "null");
  ASSERT_EQ(ktEngineParseOptions(5, argv, o), 0);
  KtCaptureLog log;
  KtEngineRunResult result;
  ASSERT_EQ(ktEngineRun(o, &result), 0) << log.text();
  // The null device still goes through all the frames, so the loop does not depend on drawing.
  EXPECT_EQ(result.frames, 6u);
  EXPECT_TRUE(log.contains("Graphics device: null")) << log.text();
}

TEST_F(GfxEngine, DumpFramesWritesEveryNthPresentedFrameAsPng) {
  const std::string folder = std::string(KOVA_TEST_OUTPUT_DIR) + "/engine_dump";
  // Images left by an earlier run would spoil the checks for present and absent files.
  std::filesystem::remove_all(folder);
  const char* const argv[] = {"kova",           "--resources",   KOVA_SOURCE_DIR, "--documents", documents.c_str(),
                              "--dump-frames", folder.c_str(), "--dump-every",  "2"};
  KtEngineOptions o = options("egl", "gles");
  o.frames = 3;
  ASSERT_EQ(ktEngineParseOptions(9, argv, o), 0);
  EXPECT_EQ(o.dumpFramesEvery, 2u);
  KtCaptureLog log;
  ASSERT_EQ(ktEngineRun(o, nullptr), 0) << log.text();
  // Frames count from 0, so with every second one kept, three frames leave numbers 0 and 2 and
  // skip 1.
  EXPECT_TRUE(std::filesystem::exists(folder + "/frame_000000.png"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/frame_000001.png"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/frame_000002.png"));
}

TEST(GfxEngineOptions, DumpAndScreenOptionsRefuseWhatTheyCannotUse) {
  const struct {
    const char* option;
    const char* value;
    bool accepted;
  } cases[] = {
      {"--dump-frames", "frames", true}, {"--dump-frames", "", false}, {"--dump-every", "3", true},
      {"--dump-every", "0", false},      {"--dump-every", "x", false},      {"--screen", "320x240", true},
      {"--screen", "64x4096", true},     {"--screen", "320", false},        {"--screen", "320x", false},
      {"--screen", "x240", false},       {"--screen", "63x240", false},     {"--screen", "320x4097", false},
      {"--screen", "320x240x", false},   {"--screen", "-320x240", false},   {"--screen", "320x+240", false},
  };
  for (const auto& c : cases) {
    const char* const argv[] = {"kova", c.option, c.value};
    // Fresh options for each case, so that nothing set by one value carries over to the next.
    KtEngineOptions o;
    EXPECT_EQ(ktEngineParseOptions(3, argv, o) == 0, c.accepted) << c.option << " " << c.value;
  }
}
