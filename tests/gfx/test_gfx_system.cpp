// The graphics system: its life cycle around the device, the device chosen by name, failures
// reported with a code and a line, and presented frames dumped as PNG files.
#include "base/core/memory/kt_memory_system.h"
#include "gfx/kt_frame_dumper.h"
#include "gfx/kt_gfx_system.h"
#include "gfx_fixture.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <png.h>

#include <cstdio>
#include <filesystem>

namespace {

// Takes one graphics system at a time through create, setShell, initialise, present and destroy,
// and checks what each step answers. The tests on a counting pool need no drawing context: they
// use the "null" device or a failing initialise, and end by requiring that no block is left. The
// GfxFrameDump tests draw through the "gles" device, which needs its shell set before initialise.
// Their result is judged from the PNG files the presented frames leave behind, read back by the
// two helpers once the system is destroyed.
KtGfxSettings settingsFor(const char* device) {
  KtGfxSettings settings;
  settings.launch.device = device;
  return settings;
}

// The first pixel of a PNG file, through libpng's simplified reader.
bool pixelAt(const std::string& path, uint32_t x, uint32_t y, KtGfxTestColour& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format has to be set between the two libpng calls: opening the file fills in the file's
  // own format, and PNG_IMAGE_SIZE works the buffer size out from this field, four bytes a pixel
  // here.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  // The read comes first in the condition, so libpng has finished with the image, and freed its
  // state, even when the coordinates turn out to lie outside the picture.
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0 || x >= image.width || y >= image.height) {
    return false;
  }
  // Rows follow each other without padding. In a picture 64 wide, pixel (32, 24) is number 24 * 64
  // + 32 = 1568 and starts at byte 6272.
  const uint8_t* p = &pixels[(size_t(y) * image.width + x) * 4];
  out = {p[0], p[1], p[2], p[3]};
  return true;
}

// Decodes the whole picture to RGBA and hands back its top left pixel, along with the width so
// that a test can check the size of the dump. The outputs count only when the result is true.
bool firstPixel(const std::string& path, KtGfxTestColour& out, uint32_t& width) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  width = image.width;
  out = {pixels[0], pixels[1], pixels[2], pixels[3]};
  return read;
}

} // namespace

TEST(GfxSystem, PresentAndShutdownBeforeInitialiseAreHarmless) {
  // Given no allocation to refuse, the pool serves for its live block count, which must be back at
  // zero after destroy.
  KtFailingPool pool(KtMemorySystem::getDefault());
  KtGfxSystem* system = KtGfxSystem::create(&pool);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->getDevice(), nullptr);
  // Having no device is not an error: present, shutdown and update all answer 0.
  EXPECT_EQ(system->present(), 0);
  EXPECT_EQ(system->shutdown(), 0);
  EXPECT_EQ(system->getDevice(), nullptr);
  EXPECT_EQ(system->update(), 0);
  system->destroy();
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

TEST(GfxSystem, InitialiseAfterShutdownMakesANewDevice) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  KtGfxSystem* system = KtGfxSystem::create(&pool);
  ASSERT_EQ(system->initialise(settingsFor("null")), 0);
  ASSERT_NE(system->getDevice(), nullptr);
  EXPECT_TRUE(KtObjectTypeInfo::isA(system->getDevice()->getType(), &KtGfx::s_typeInfo));
  EXPECT_EQ(system->present(), 0);
  // The count belongs to the device. It is 1 here and 0 after the second initialise, which shows
  // that the second device does not carry on from the first.
  EXPECT_EQ(system->getDeviceIOS()->framesPresented(), 1u);
  EXPECT_EQ(system->shutdown(), 0);
  EXPECT_EQ(system->getDevice(), nullptr);
  ASSERT_EQ(system->initialise(settingsFor("null")), 0);
  ASSERT_NE(system->getDevice(), nullptr);
  EXPECT_EQ(system->getDeviceIOS()->framesPresented(), 0u);
  // There is no shutdown before this destroy, so the empty pool below also proves that destroy
  // releases a device still in use.
  system->destroy();
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

TEST(GfxSystem, FailuresAreAnsweredWithACodeAndALogLine) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  KtGfxSystem* system = KtGfxSystem::create(&pool);
  ASSERT_NE(system, nullptr);
  // Both cases run on the same system, so a failed initialise must leave it fit for another
  // attempt.
  const struct {
    const char* device;
    KtErrorCode code;
    const char* line;
  } cases[] = {
      {"vulkan", KtErr::kInvalid, "unknown graphics device 'vulkan'"},
      // The application delegate has not launched: there is no context to draw with.
      {"gles", KtErr::kNoMemory, "no OpenGL ES context"},
  };
  for (const auto& c : cases) {
    // A fresh capture for each case keeps a line logged by the previous one from satisfying the
    // check.
    KtCaptureLog log;
    EXPECT_EQ(system->initialise(settingsFor(c.device)), c.code) << c.device;
    EXPECT_TRUE(log.contains(c.line)) << log.text();
    EXPECT_EQ(system->getDevice(), nullptr);
    EXPECT_EQ(system->present(), 0);
  }
  system->destroy();
  EXPECT_EQ(pool.liveBlocks(), 0u);
  // The system is allocation 0; the device, allocation 1, is refused.
  KtFailingPool deviceRefused(KtMemorySystem::getDefault(), 1);
  // Creating the system uses up the one allocation allowed, so the refusal falls inside
  // initialise, and the system must still be destroyed without a leftover block.
  system = KtGfxSystem::create(&deviceRefused);
  ASSERT_NE(system, nullptr);
  {
    KtCaptureLog log;
    EXPECT_EQ(system->initialise(settingsFor("null")), KtErr::kNoMemory);
    EXPECT_TRUE(log.contains("graphics device 'null' could not be made")) << log.text();
    EXPECT_EQ(system->getDevice(), nullptr);
  }
  system->destroy();
  EXPECT_EQ(deviceRefused.liveBlocks(), 0u);
  // Refusing allocation 0 hits the system itself, so create answers null and there is nothing to
  // destroy.
  KtFailingPool refusing(KtMemorySystem::getDefault(), 0);
  EXPECT_EQ(KtGfxSystem::create(&refusing), nullptr);
}

using GfxFrameDump = GfxDevice;

TEST_P(GfxFrameDump, EveryNthPresentedFrameIsWrittenAsPng) {
  // The mode's name is part of the folder, so the runs for the two ES versions do not read each
  // other's files.
  const std::string folder = std::string(KOVA_TEST_OUTPUT_DIR) + "/dump_" + esName();
  // Frames left by an earlier run would satisfy the checks below. Only the parent folder is made
  // again here; the dump folder is left for the system to create.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(KOVA_TEST_OUTPUT_DIR);
  KtGfxSystem* system = KtGfxSystem::create(pool.get());
  system->setShell(shell.get());
  KtGfxSettings settings = settingsFor("gles");
  settings.launch.dumpFramesDir = folder.c_str();
  // Of frames 0 to 3, those whose number divides by 2 are written: 0 and 2.
  settings.launch.dumpFramesEvery = 2;
  ASSERT_EQ(system->initialise(settings), 0);
  KtGfx* gfx = system->getDevice();
  ASSERT_NE(gfx, nullptr);
  KtGfxBackBufferSetupDesc desc;
  desc.backBuffer = gfx->getBackBuffer(0);
  KtGfxRenderTargetSetup* target = gfx->createBackBufferSetup(&desc);
  ASSERT_NE(target, nullptr);
  for (uint8_t frame = 0; frame < 4; ++frame) {
    ASSERT_EQ(gfx->setRenderTargetSetup(target, 0), 0);
    // Red tells the frames apart: 0, 60, 120 and 180, all within a byte. Frame 2 must therefore
    // come back with red 120.
    const uint32_t colour = ktGfxPackColour(static_cast<uint8_t>(frame * 60), 0, 255, 255);
    ASSERT_EQ(gfx->clear(kGfxClearColour, &colour, 1.0f, 0), 0);
    ASSERT_EQ(system->present(), 0);
  }
  // The setup was made by the device, so it goes back before the system takes the device down.
  EXPECT_EQ(gfx->destroyRenderTargetSetup(target), 0);
  system->destroy();
  KtGfxTestColour colour{};
  uint32_t width = 0;
  ASSERT_TRUE(firstPixel(folder + "/frame_000000.png", colour, width));
  EXPECT_EQ(colour, (KtGfxTestColour{0, 0, 255, 255}));
  EXPECT_EQ(width, static_cast<uint32_t>(kWidth));
  ASSERT_TRUE(firstPixel(folder + "/frame_000002.png", colour, width));
  EXPECT_EQ(colour, (KtGfxTestColour{120, 0, 255, 255}));
  // File names carry the number of the presented frame, not of the file, so the skipped frames
  // leave gaps.
  EXPECT_FALSE(std::filesystem::exists(folder + "/frame_000001.png"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/frame_000003.png"));
}

TEST_P(GfxFrameDump, TheSplashTextureIsBlittedOverEveryFrame) {
  const std::string folder = std::string(KOVA_TEST_OUTPUT_DIR) + "/splash_" + esName();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(KOVA_TEST_OUTPUT_DIR);  // run alone, no other case made it
  KtGfxSystem* system = KtGfxSystem::create(pool.get());
  system->setShell(shell.get());
  KtGfxSettings settings = settingsFor("gles");
  // The dump interval keeps its default, under which both presented frames are written.
  settings.launch.dumpFramesDir = folder.c_str();
  // The sample data's logo (256 x 128, shrunk to the 64-pixel-wide test screen: rows 8 to 39).
  settings.launch.splashTexture = "data/textures/kova_logo.jvyr";
  ASSERT_EQ(system->initialise(settings), 0);
  ASSERT_EQ(system->present(), 0);
  ASSERT_EQ(system->present(), 0);
  system->destroy();
  for (const char* frame : {"/frame_000000.png", "/frame_000001.png"}) {
    // The logo shrinks by four to 64 x 32. Pixel (0, 0) lies in the band above it and stays black,
    // while (32, 24) is 16 rows below its top edge, in the middle.
    KtGfxTestColour corner{}, centre{};
    ASSERT_TRUE(pixelAt(folder + frame, 0, 0, corner));
    ASSERT_TRUE(pixelAt(folder + frame, 32, 24, centre));
    EXPECT_EQ(corner, (KtGfxTestColour{0, 0, 0, 255}));
    // The logo's exact colour is left open; the pixel only has to be opaque and something other
    // than black.
    EXPECT_NE(centre, (KtGfxTestColour{0, 0, 0, 255}));
    EXPECT_EQ(centre.a, 255);
  }
}

// Once the game clears the launch splash, presented frames show only what was drawn.
TEST_P(GfxFrameDump, TheSplashStopsOnceTheGameClearsIt) {
  // Stands in for the fixture's shell on the same view and API version. The inherited constructors
  // leave shown at true, so the splash starts out visible.
  struct ClearableShell : KtGfxViewShell {
    using KtGfxViewShell::KtGfxViewShell;
    bool splashShown() override { return shown; }
    bool shown = true;
  } clearable(shell->deviceView(), shell->apiVersion());
  const std::string folder = std::string(KOVA_TEST_OUTPUT_DIR) + "/splash_cleared_" + esName();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(KOVA_TEST_OUTPUT_DIR);  // run alone, no other case made it
  KtGfxSystem* system = KtGfxSystem::create(pool.get());
  system->setShell(&clearable);
  KtGfxSettings settings = settingsFor("gles");
  settings.launch.dumpFramesDir = folder.c_str();
  settings.launch.splashTexture = "data/textures/kova_logo.jvyr";
  ASSERT_EQ(system->initialise(settings), 0);
  ASSERT_EQ(system->present(), 0);
  // Changed between two presents with no new initialise, so the system has to notice the shell's
  // answer while it runs.
  clearable.shown = false;
  ASSERT_EQ(system->present(), 0);
  system->destroy();
  KtGfxTestColour before{}, after{};
  ASSERT_TRUE(pixelAt(folder + "/frame_000000.png", 32, 24, before));
  ASSERT_TRUE(pixelAt(folder + "/frame_000001.png", 32, 24, after));
  EXPECT_NE(before, (KtGfxTestColour{0, 0, 0, 255}));
  EXPECT_EQ(after, (KtGfxTestColour{0, 0, 0, 255})) << "the cleared frame, nothing drawn over it";
}

TEST_P(GfxFrameDump, AMissingSplashTextureIsLoggedAndLeftOut) {
  KtCaptureLog log;
  KtGfxSystem* system = KtGfxSystem::create(pool.get());
  system->setShell(shell.get());
  KtGfxSettings settings = settingsFor("gles");
  settings.launch.splashTexture = "data/textures/no_such_logo.jvyr";
  // A splash that cannot be read does not stop the start: initialise still answers 0 and the log
  // line is the only sign of it.
  ASSERT_EQ(system->initialise(settings), 0);
  EXPECT_TRUE(log.contains("splash texture data/textures/no_such_logo.jvyr not read")) << log.text();
  EXPECT_EQ(system->present(), 0);
  system->destroy();
}

TEST(GfxFrameDumper, AnUnwritableFolderIsLoggedAndCounted) {
  KtCaptureLog log;
  // No folder can be created under /proc, whatever rights the test runs with, so opening the file
  // must fail.
  KtFrameDumper dumper("/proc/kova-no-such-folder", 1);
  const uint8_t rgba[4] = {1, 2, 3, 4};
  dumper.takeFrame(0, rgba, 1, 1);
  EXPECT_EQ(dumper.framesWritten(), 0u);
  EXPECT_EQ(dumper.failures(), 1u);
  EXPECT_TRUE(log.contains("cannot open")) << log.text();
}

// Each GfxFrameDump test runs twice, with ES 3 and with ES 2; the plain TEST cases run once.
INSTANTIATE_TEST_SUITE_P(Modes, GfxFrameDump, ::testing::Values(3, 2), ktGfxEsName);
