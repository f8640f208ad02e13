// The video surface's upload rules over a decoder stand-in that fills three planes, the null
// decoder that never lets a video start, and the video module's requests and signals.
#include "base/app/kt_frame_time.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/debug/kt_debug_console.h"
#include "base/messaging/kt_message_task.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "world/video/kt_video_module.h"
#include "world/video/kt_video_player.h"
#include "world/video/kt_video_surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Planes of distinct bytes, rows apart by a stride wider than the row.
class PlaneDecoder : public KtIVideoDecoder {
public:
  // Plane p holds p * 50 + i over 40 bytes: 0 to 39, 50 to 89 and 100 to 139. The ranges don't
  // overlap and stay below 256, so a byte taken from the wrong plane, row or column shows up in a
  // comparison.
  PlaneDecoder() {
    for (uint32_t p = 0; p < 3; ++p) {
      bytes[p].resize(kStride * kRows);
      for (uint32_t i = 0; i < bytes[p].size(); ++i) bytes[p][i] = static_cast<uint8_t>(p * 50 + i);
    }
  }
  // Row r starts at byte r * 10 and its last four bytes are padding; row 1 is bytes 10 to 15, with
  // 16 to 19 skipped.
  static constexpr uint32_t kRows = 4, kRowBytes = 6, kStride = 10;
  KtErrorCode openMemory(const void*, uint32_t) override { return 0; }
  KtErrorCode openLoaded(const char*) override { return 0; }
  KtErrorCode close() override {
    state = kKtVideoIdle;
    return 0;
  }
  KtErrorCode start() override {
    state = kKtVideoDecoding;
    return 0;
  }
  uint32_t getState() const override { return state; }
  KtErrorCode decodeFrame() override {
    ++decoded;
    return 0;
  }
  KtErrorCode getPlane(uint32_t plane, KtVideoPlane& out) override {
    // Checked before anything is written, so a failed query leaves the description untouched. The
    // default of 99 matches none of the planes 0 to 2.
    if (plane == failPlane) return 5;
    // Only the pointer goes missing; sizes and stride stay valid and the code is still 0, so the
    // caller has to test the pixels themselves.
    out.pixels = missingPixels ? nullptr : bytes[plane].data();
    out.rowBytes = kRowBytes;
    out.rows = kRows;
    out.stride = kStride;
    return 0;
  }
  // Public so that a test can set kKtVideoFinished, which start and close never produce.
  uint32_t state = kKtVideoIdle;
  uint32_t failPlane = 99;
  bool missingPixels = false;
  int decoded = 0;
  std::vector<uint8_t> bytes[3];
};

// Textures in memory with a pitch wider than any row; lock and unlock failures on demand.
class MemoryTextures : public KtVideoTextureDevice {
public:
  // Each texture is its own heap object, so the pointer handed out as a handle stays valid while
  // the list of textures grows.
  struct Texture {
    uint32_t width, height;
    std::vector<uint8_t> memory;
  };
  // Lies between the decoder's row of 6 and its stride of 10, so a copy that confuses the row
  // length, stride and pitch puts bytes in the wrong place.
  static constexpr uint32_t kPitch = 8;
  void* createTexture(uint32_t width, uint32_t height) override {
    if (refuseCreate) return nullptr;
    textures.push_back(new Texture{width, height, std::vector<uint8_t>(kPitch * height, 0)});
    return textures.back();
  }
  KtErrorCode lockTexture(void* texture, uint8_t*& data, uint32_t& pitch) override {
    // The lock reports success even when it gives no memory, which leaves the null pointer as the
    // only sign of failure.
    data = giveNoMemory ? nullptr : static_cast<Texture*>(texture)->memory.data();
    pitch = kPitch;
    return 0;
  }
  KtErrorCode unlockTexture(void*) override { return unlockCode; }
  // The list keeps its entry after the delete, so a test reads a texture's contents only before it
  // is released.
  KtErrorCode releaseTexture(void* texture) override {
    ++released;
    delete static_cast<Texture*>(texture);
    return 0;
  }
  KtErrorCode drawPlanes(void* const (&planes)[3]) override {
    // Counted before the planes are checked, so a refused draw counts as well.
    ++draws;
    for (void* plane : planes)
      if (plane == nullptr) return KtErr::kMissingObject;
    return 0;
  }
  std::vector<Texture*> textures;
  bool refuseCreate = false;
  bool giveNoMemory = false;
  KtErrorCode unlockCode = 0;
  int released = 0;
  int draws = 0;
};

TEST(VideoSurface, CopiesEachPlaneRowByRowAcrossStrideAndPitch) {
  PlaneDecoder decoder;
  MemoryTextures device;
  KtVideoSurface surface(&device, &decoder);
  ASSERT_EQ(surface.createTextures(), 0);
  ASSERT_EQ(device.textures.size(), 3u);
  // The width is the 6 bytes of the row, not the stride of 10.
  EXPECT_EQ(device.textures[0]->width, PlaneDecoder::kRowBytes);
  EXPECT_EQ(device.textures[0]->height, PlaneDecoder::kRows);
  // Plane 1 is the one to look at: its first byte is 50, whereas plane 0 starts with 0 and would
  // look the same with or without an upload.
  EXPECT_EQ(device.textures[1]->memory[0], 0) << "idle: no frame uploaded";
  ASSERT_EQ(decoder.start(), 0);
  ASSERT_EQ(surface.uploadFrame(), 0);
  for (uint32_t p = 0; p < 3; ++p)
    for (uint32_t row = 0; row < PlaneDecoder::kRows; ++row) {
      // The two sides step differently: row 2 is at byte 16 in the texture and at byte 20 in the
      // decoder's plane.
      const uint8_t* to = device.textures[p]->memory.data() + row * MemoryTextures::kPitch;
      EXPECT_EQ(std::memcmp(to, decoder.bytes[p].data() + row * PlaneDecoder::kStride, PlaneDecoder::kRowBytes), 0);
      // The source padding at this column is never 0 (6, 16, 26 and 36 in plane 0), so copying
      // more than the row would be noticed.
      EXPECT_EQ(to[PlaneDecoder::kRowBytes], 0) << "past the row nothing is written";
    }
  EXPECT_EQ(surface.draw(), 0);
  EXPECT_EQ(surface.releaseTextures(), 0);
  EXPECT_EQ(device.released, 3);
  // The decoder is still decoding here, so the upload gets past its idle exit and meets the
  // released textures.
  EXPECT_EQ(surface.uploadFrame(), KtErr::kMissingObject) << "a missing texture while frames come";
}

TEST(VideoSurface, UploadFailuresTakeTheirOrder) {
  // Each row sets the faults and the one code that must win. In the last row plane 1 fails its
  // query with 5 while the other planes lock without memory, and the upload failure is what comes
  // back.
  const struct {
    const char* what;
    bool noMemory, missingPixels;
    KtErrorCode unlock;
    uint32_t failPlane;
    KtErrorCode code;
  } cases[] = {
      {"a lock without memory", true, false, 0, 99, KtErr::kMissingObject},
      {"a plane without pixels", false, true, 0, 99, KtErr::kMissingObject},
      {"the unlock's failure comes before the copy's", false, true, 30, 99, 30},
      {"a failed query without upload failures", false, false, 0, 1, 5},
      {"an upload failure before a query failure", true, false, 0, 1, KtErr::kMissingObject},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlaneDecoder decoder;
    MemoryTextures device;
    KtVideoSurface surface(&device, &decoder);
    ASSERT_EQ(surface.createTextures(), 0);
    (void)decoder.start();
    // The faults are set only after the textures exist, because creation takes its sizes from the
    // decoder's planes and would itself fail on a broken query.
    device.giveNoMemory = c.noMemory;
    device.unlockCode = c.unlock;
    decoder.missingPixels = c.missingPixels;
    decoder.failPlane = c.failPlane;
    EXPECT_EQ(surface.uploadFrame(), c.code);
  }
  PlaneDecoder decoder;
  MemoryTextures device;
  KtVideoSurface surface(&device, &decoder);
  EXPECT_EQ(surface.uploadPlane(nullptr, nullptr), KtErr::kInvalid) << "no description";
  device.refuseCreate = true;
  KtCaptureLog log;
  EXPECT_EQ(surface.createTextures(), KtErr::kNoMemory);
  EXPECT_EQ(surface.getTexture(2), nullptr);
}

TEST(VideoSurface, TheNullDecoderNeverStartsAndTheSurfaceNeverUploads) {
  KtNullVideoDecoder& decoder = KtNullVideoDecoder::instance();
  MemoryTextures device;
  KtVideoSurface surface(&device, &decoder);
  // The refused start leaves the state idle, which is why the upload below answers 0 although no
  // textures were ever created.
  EXPECT_EQ(decoder.start(), KtErr::kMissingObject);
  EXPECT_EQ(decoder.getState(), kKtVideoIdle);
  KtVideoPlane plane;
  // A marker value: the query returns 0 without writing, so 7 must still be there afterwards.
  plane.rows = 7;
  EXPECT_EQ(decoder.getPlane(0, plane), 0);
  EXPECT_EQ(plane.rows, 7u) << "the description is left as it was";
  EXPECT_EQ(surface.uploadFrame(), 0) << "idle: nothing to upload";
  // Opened before the player is built, since a constructor returns no code and its error can only
  // be read from the scope.
  KtErrorScope scope;
  KtVideoPlayer player(&KtMemorySystem::getDefault());
  EXPECT_EQ(scope.code, KtErr::kNotSupported) << "the placeholder back end reports 45";
  EXPECT_FALSE(player.isPlaying());
}

// Gives each test its own module, device and counting pool around the one shared debug console.
// The module is declared after the pool and device, so it is destroyed before them.
class VideoModuleTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!KtDebugConsole::instance().isInitialised()) {
      ASSERT_EQ(KtDebugConsole::instance().initialise(&KtMemorySystem::getDefault(), nullptr, KtConsoleSettings(), nullptr,
                                                      nullptr),
                0);
      // Reached only if initialisation succeeded, as the assertion leaves SetUp otherwise.
      // TearDown then shuts down only a console that this fixture started.
      ownsConsole = true;
    }
  }
  void TearDown() override {
    (void)module.shutdown();
    // Valid only after the module's shutdown, which has to give back everything, including
    // messages still waiting in its queue.
    EXPECT_EQ(pool.liveBlocks(), 0u);
    if (ownsConsole) (void)KtDebugConsole::instance().shutdown();
  }
  // "playvideo" with no argument: an empty name.
  KtErrorCode postPlay() {
    KtConsoleArgs args(&KtMemorySystem::getDefault());
    return module.playVideo(args);
  }
  KtFrameTime frame{};
  KtFailingPool pool{KtMemorySystem::getDefault()};
  MemoryTextures device;
  KtVideoModule module;
  bool ownsConsole = false;
};

TEST_F(VideoModuleTest, APlayRequestIsRefusedWith14AndBothSignalsAreSet) {
  ASSERT_EQ(module.initialiseWith(&pool, &device, &pool, &pool, nullptr), 0);
  KtCaptureLog log;
  EXPECT_EQ(postPlay(), 0) << "posting succeeds";
  EXPECT_TRUE(log.contains("Starting playback of")) << log.text();
  // A wait of 0 polls without blocking, so a signal not yet set shows as a timeout.
  EXPECT_EQ(module.getHandledSignal().wait(0), KtErr::kTimedOut) << "handled on the module's update";
  // The update itself returns 0 although the video was refused; the refusal reaches the requester
  // through the log and the two signals.
  EXPECT_EQ(module.update(frame), 0);
  EXPECT_EQ(module.getHandledSignal().wait(0), 0);
  EXPECT_EQ(module.getStoppedSignal().wait(0), 0);
  EXPECT_TRUE(log.contains("did not play (required object missing or malformed, 14)")) << log.text();
  EXPECT_FALSE(module.isPlaying());
  EXPECT_EQ(module.renderDirect(), 0) << "nothing to draw";
  EXPECT_EQ(device.draws, 0);
}

TEST_F(VideoModuleTest, APlayingVideoIsLeftAloneByASecondRequestAndStopsWhenTold) {
  PlaneDecoder decoder;
  ASSERT_EQ(module.initialiseWith(&pool, &device, &pool, &pool, nullptr, &decoder), 0);
  EXPECT_EQ(module.play("first", false, true), 0);
  EXPECT_TRUE(module.isPlaying());
  // The stopped signal stays unset while a video runs, whereas the handled signal is set as soon
  // as play has dealt with the request.
  EXPECT_EQ(module.getStoppedSignal().wait(0), KtErr::kTimedOut);
  EXPECT_EQ(module.getHandledSignal().wait(0), 0);
  EXPECT_EQ(module.update(frame), 0);
  EXPECT_EQ(decoder.decoded, 1);
  EXPECT_EQ(device.textures[0]->memory[0], decoder.bytes[0][0]) << "the frame went up";
  // The refusal must come without closing the decoder or releasing the textures of the first
  // video.
  EXPECT_EQ(module.play("second", false, true), KtErr::kMissingObject);
  EXPECT_TRUE(module.isPlaying()) << "the running video goes on";
  EXPECT_EQ(module.renderDirect(), 0);
  EXPECT_EQ(device.draws, 1);
  EXPECT_EQ(module.stop(), 0);
  EXPECT_FALSE(module.isPlaying());
  EXPECT_EQ(device.released, 3);
  EXPECT_EQ(module.getStoppedSignal().wait(0), 0);
  decoder.state = kKtVideoFinished;
  EXPECT_EQ(module.update(frame), 0);
  EXPECT_EQ(decoder.state, kKtVideoIdle) << "a finished video is stopped by the next update";
}

TEST_F(VideoModuleTest, ItsTwoConsoleCommandsCarryTheirHelpAndSignatures) {
  ASSERT_EQ(module.initialiseWith(&pool, &device, &pool, &pool, nullptr), 0);
  const struct {
    const char* name;
    const char* help;
    const char* signature;
  } cases[] = {{"playvideo", "Plays a bink video", "%s<filename>"}, {"stopvideo", "Stops bink video playback", ""}};
  for (const auto& c : cases) {
    const KtConsoleCommand* found = nullptr;
    for (const KtConsoleCommand* command : KtDebugConsole::instance().getCommands())
      if (std::string(command->name) == c.name) found = command;
    // Ends the test for a command that is not registered, before the null pointer would be read
    // below.
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_STREQ(found->help, c.help);
    EXPECT_STREQ(found->signature, c.signature);
  }
}

TEST_F(VideoModuleTest, StopWithoutAVideoStillSetsTheStoppedSignal) {
  ASSERT_EQ(module.initialiseWith(&pool, &device, &pool, &pool, nullptr), 0);
  EXPECT_EQ(module.stopVideo(), 0);
  EXPECT_EQ(module.update(frame), 0);
  EXPECT_EQ(module.getStoppedSignal().wait(0), 0);
  // A stop request sets only the stopped signal; the handled signal answers play requests.
  EXPECT_EQ(module.getHandledSignal().wait(0), KtErr::kTimedOut);
}

TEST_F(VideoModuleTest, WithoutAGraphicsDeviceItStartsWith14AndItsQueueAnswers) {
  KtCaptureLog log;
  EXPECT_EQ(module.initialiseWith(&pool, nullptr, &pool, &pool, nullptr), KtErr::kMissingObject);
  ASSERT_NE(module.getQueue(), nullptr) << "the queue exists all the same";
  EXPECT_EQ(module.stopVideo(), 0);
  // No update runs in this test, so both signals below come from this direct call and not from the
  // stop request still in the queue.
  EXPECT_EQ(module.play("intro", false, true), KtErr::kMissingObject);
  EXPECT_EQ(module.getStoppedSignal().wait(0), 0);
  EXPECT_EQ(module.getHandledSignal().wait(0), 0);
}

TEST_F(VideoModuleTest, WithoutItsPoolsThereIsNoQueueAndRequestsAnswer14) {
  KtCaptureLog log;
  // The third argument is the missing pool. Without a queue, both requests are turned down at
  // posting rather than later on an update.
  EXPECT_EQ(module.initialiseWith(&pool, &device, nullptr, &pool, nullptr), KtErr::kNoMemory);
  EXPECT_EQ(module.getQueue(), nullptr);
  EXPECT_EQ(module.stopVideo(), KtErr::kMissingObject);
  EXPECT_EQ(postPlay(), KtErr::kMissingObject);
}

// Play requests straight onto a task: kept in order, and refused whole by a task that is stopped.
class PlayRequestTask : public KtMessageTask {
public:
  using KtMessageTask::KtMessageTask;
  void stopAccepting() { m_accepting = 0; }
  int32_t onPlay(KtMessage* message) {
    // The cast holds because this handler is registered only for "playVideo", which carries this
    // message type.
    const auto* request = static_cast<const KtPlayVideoMessage*>(message);
    // The test sets only the path, so loop 0, stream 1 and mode 2 must arrive as the message's
    // defaults. Any other value turns "intro.vid" into "intro.vid?" and fails the list comparison.
    paths.push_back(std::string(request->path.c_str()) + (request->loop == 0 && request->stream == 1 && request->mode == 2 ? "" : "?"));
    return 0;
  }
  std::vector<std::string> paths;
};

TEST(VideoPlayRequests, TwoRequestsQueueInOrderAndAStoppedTaskRefusesWith88) {
  KtFailingPool pool{KtMemorySystem::getDefault()};
  {
    // Lives in an inner block so that the task is destroyed, and its memory returned, before the
    // pool is counted at the end.
    PlayRequestTask task(&pool, &pool, "VideoModuleQueueTest");
    ASSERT_EQ(task.setHandler("playVideo", &task, &PlayRequestTask::onPlay), 0);
    KtPlayVideoMessage first, second;
    first.path = "intro.vid";
    second.path = "credits.vid";
    EXPECT_EQ(KtVideoModule::postPlayVideo(&task, first), 0);
    EXPECT_EQ(KtVideoModule::postPlayVideo(&task, second), 0);
    task.processMessages();
    EXPECT_EQ(task.paths, (std::vector<std::string>{"intro.vid", "credits.vid"})) << "the first posted is the head";

    KtCaptureLog log;
    task.stopAccepting();
    KtErrorScope scope;
    EXPECT_EQ(KtVideoModule::postPlayVideo(&task, first), KtErr::kFailed);
    EXPECT_EQ(scope.code, KtErr::kFailed) << "the thread's last error";
    task.processMessages();
    // Still the two paths from before the stop, so the refused request left nothing for
    // processMessages to deliver.
    EXPECT_EQ(task.paths.size(), 2u) << "nothing queued";
    EXPECT_TRUE(log.contains("refuses \"playVideo\""));
    // No task at all gives a different code from a task that refuses.
    EXPECT_EQ(KtVideoModule::postPlayVideo(nullptr, first), KtErr::kMissingObject);
  }
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

} // namespace
