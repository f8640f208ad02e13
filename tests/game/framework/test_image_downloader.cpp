// The image downloader against a picture server on loopback, on a worker thread of its own and
// the null graphics device: first answers, eviction of textures and files, memory warnings,
// queue order, and the refusals (occupied cache folder, oversized or failed downloads).
#include "framework/social/image_downloader_implementation_ios.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/jobs/kt_worker_set.h"
#include "base/jobs/kt_worker_thread_task.h"
#include "base/sync/kt_signal.h"
#include "base/thread/kt_thread.h"
#include "gfx/ios/kt_gfx_ios.h"
#include "gfx/ios/kt_gfx_shell.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "support/kt_http_test_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The clock is a global because setClock() takes a plain function, which cannot carry state. It
// moves only when a test or frame() advances it, so the order of "least recently asked" is exact.
uint32_t g_now = 0;
uint32_t testClock() { return g_now; }

// A 2 x 2 uncompressed 32-bit TGA whose first pixel carries the image's number.
std::vector<uint8_t> tga(uint8_t number) {
  // The header is 18 bytes and the four pixels add 16, so every picture has 34 bytes. All pixels
  // hold the number, so files of different images differ and can be compared byte for byte.
  std::vector<uint8_t> bytes(18, 0);
  bytes[2] = 2;
  bytes[12] = 2, bytes[14] = 2, bytes[16] = 32, bytes[17] = 8;
  for (int i = 0; i < 4; ++i) bytes.insert(bytes.end(), {number, 0, 0, 255});
  return bytes;
}

// Holds the worker until opened (bounded), so the downloader's job stays queued behind it.
struct GateJob : KtWorkerJob {
  KtSignal open{false, false};
  // The limit lets the worker go on after five seconds even if a failed assertion ends the test
  // before the gate is opened.
  void execute(KtWorkerThreadTask*) override { (void)open.wait(5000); }
};

// The fixture replaces the application: it supplies the pool, device, workers, clock and home
// folder that initialiseWith() needs. A test calls start() itself, so it can prepare the home
// folder or choose the size cap beforehand.
class ImageDownloads : public ::testing::Test {
protected:
  ImageDownloads() : worker("image_test_worker", &KtMemorySystem::getDefault(), 3, 0) {
    set.addWorker(&worker);
    EXPECT_EQ(worker.startOn(workerThread), 0);
    home = fs::path(::testing::TempDir()) / ("kova_images_" + std::to_string(getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home);
    fs::create_directories(home);
    device = KtGfxIOS::create(&KtMemorySystem::getDefault(), shell, KtGlCalls::null());
    // The path picks the answer: "/big" gives 5000 bytes, "/junk" 64 bytes that are no picture,
    // "/pic/7" picture 7, and anything else status 404. The number starts at index 5, after
    // "/pic/".
    EXPECT_TRUE(server.start([](const KtHttpTestServer::Request& request) {
      KtHttpTestServer::Response response;
      if (request.path.rfind("/big", 0) == 0) response.body.assign(5000, 7);
      else if (request.path.rfind("/junk", 0) == 0) response.body.assign(64, 7);
      else if (request.path.rfind("/pic/", 0) == 0) response.body = tga(static_cast<uint8_t>(std::stoi(request.path.substr(5))));
      else response.status = 404;
      return response;
    }));
    // Reset for each test, because the global keeps its value from the test before.
    g_now = 1;
    downloader.setClock(&testClock);
  }
  ~ImageDownloads() override {
    // Shutdown comes first: only then must all blocks be back in the pool, and the device may be
    // destroyed only when the downloader no longer uses it.
    EXPECT_EQ(downloader.shutdown(), 0);
    EXPECT_EQ(pool.liveBlocks(), 0u) << "every buffer and the cache back in the pool";
    (void)KtGfxIOS::destroy(device);
    fs::remove_all(home);
  }
  // The default cap of 4194304 bytes is far above any picture served here, so only a test that
  // passes a smaller one meets it.
  void start(uint64_t maxBytes = 4u << 20) {
    ImageDownloaderSettings settings;
    settings.maxDownloadBytes = maxBytes;
    settings.timeoutMs = 3000;
    ASSERT_EQ(downloader.initialiseWith(&pool, device, &set, home.c_str(), settings), 0);
  }
  std::string url(int number) const { return server.address() + "/pic/" + std::to_string(number); }
  // One frame: the clock moves on, the update queues the job, the job runs, the frame step decodes.
  void frame() {
    // The clock moves before the update, so requests made in different frames never share a time
    // and eviction has a single oldest candidate.
    ++g_now;
    ASSERT_EQ(downloader.update(0.0f), 0);
    // The job must be finished before the frame step, otherwise the step could find nothing to
    // decode and the number of frames needed would depend on the worker's speed.
    downloader.awaitIdle();
    downloader.frameStep(0.0f);
  }
  // Asks every frame until the texture comes (at most 10 frames); 0 when it never does.
  uint32_t fetch(const std::string& address, uint32_t width = 8, uint32_t height = 8) {
    // The first request usually answers 0 and queues the image, and a later one answers the
    // handle. Each call also counts as asking for the image, which matters for what is evicted
    // next.
    for (int i = 0; i < 10; ++i) {
      if (uint32_t handle = downloader.request(address.c_str(), width, height)) return handle;
      frame();
    }
    return 0;
  }
  // Counts what reached the server. Comparing the count before and after tells a network fetch
  // from a read of the file cache.
  size_t fetches() const { return server.requests().size(); }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtGfxViewShell shell{nullptr, 3};
  KtGfxIOS* device = nullptr;
  KtWorkerSet set{&KtMemorySystem::getDefault(), 4096};
  KtThread workerThread{"image_test_worker", 0};
  KtWorkerThreadTask worker;
  KtHttpTestServer server;
  fs::path home;
  // Declared last and so destroyed first, while the pool, worker set and server that it was used
  // with still exist.
  ImageDownloaderImplementationIOS downloader;
};

TEST_F(ImageDownloads, TheFirstAnswerIsZeroThenTheTextureAndAnotherSizeIsAnotherImage) {
  start();
  EXPECT_EQ(ImageDownloader::get(), &downloader);
  EXPECT_EQ(downloader.request(url(1).c_str(), 8, 8), 0u);
  const uint32_t handle = fetch(url(1));
  ASSERT_NE(handle, 0u);
  EXPECT_NE(downloader.findTexture(handle), nullptr);
  EXPECT_EQ(downloader.request(url(1).c_str(), 8, 8), handle) << "asked again: the same texture";
  const uint32_t other = fetch(url(1), 16, 16);
  ASSERT_NE(other, 0u);
  EXPECT_NE(other, handle);
  EXPECT_EQ(fetches(), 2u) << "each size is an image of its own";
  // The first image kept takes entry 31, the last of the 32 file entries, and its file is named
  // after that entry.
  EXPECT_TRUE(fs::is_regular_file(home / "tmp" / "ImageDownloaderCache" / "31"));
}

TEST_F(ImageDownloads, AFifthImageReleasesTheTextureAskedForLeastRecently) {
  start();
  uint32_t handles[5] = {};
  for (int i = 0; i < 4; ++i) ASSERT_NE(handles[i] = fetch(url(i)), 0u);
  // the first is asked again, so the second is now the one asked least recently
  frame();
  EXPECT_EQ(downloader.request(url(0).c_str(), 8, 8), handles[0]);
  ASSERT_NE(handles[4] = fetch(url(4)), 0u);
  // Four textures fit, so the fifth takes the place of image 1. The old handle must answer null
  // rather than lead to the texture that came in its place.
  EXPECT_EQ(downloader.findTexture(handles[1]), nullptr);
  for (int i : {0, 2, 3, 4}) EXPECT_NE(downloader.findTexture(handles[i]), nullptr) << i;
}

TEST_F(ImageDownloads, AFullQueueDropsTheLeastRecentlyAskedAndFetchesTheNewestFirst) {
  start();
  GateJob gate;
  // The gate occupies the only worker. frame() cannot be used until it opens, since awaitIdle()
  // would wait behind it, so the loop below moves the clock and updates by hand.
  ASSERT_EQ(set.submitJob(&gate), 0);
  for (int i = 0; i < 5; ++i) {
    ++g_now;
    ASSERT_EQ(downloader.update(0.0f), 0);
    // Each request is made at its own time, and the queue has room for four. The request for image
    // 4 therefore pushes out image 0, the oldest.
    EXPECT_EQ(downloader.request(url(i).c_str(), 8, 8), 0u);
  }
  gate.open.set();
  downloader.awaitIdle();
  downloader.frameStep(0.0f);
  // One job fetches one image. Image 4 was asked for after the last update and is still the one
  // fetched, so the choice is made when the job runs, not when it is queued.
  ASSERT_EQ(fetches(), 1u);
  EXPECT_EQ(server.requests()[0].path, "/pic/4");
  for (const auto& pending : downloader.getCache()->pending)
    EXPECT_FALSE(pending.time != ImageDownloaderCache::kFree && pending.key.url.c_str() == url(0)) << "image 0 was dropped";
  EXPECT_NE(downloader.request(url(4).c_str(), 8, 8), 0u);
}

TEST_F(ImageDownloads, AMemoryWarningReleasesOneTextureThatComesBackFromTheFileCache) {
  start();
  uint32_t handles[4] = {};
  for (int i = 0; i < 4; ++i) ASSERT_NE(handles[i] = fetch(url(i)), 0u);
  frame();
  // The images were last asked for in the order 0 to 3, so image 0 is the one to go. The test
  // looks only after the next frame step.
  downloader.onMemoryWarning();
  downloader.frameStep(0.0f);
  EXPECT_EQ(downloader.findTexture(handles[0]), nullptr) << "the least recently asked";
  for (int i = 1; i < 4; ++i) EXPECT_NE(downloader.findTexture(handles[i]), nullptr) << i;
  const size_t before = fetches();
  EXPECT_NE(fetch(url(0)), 0u);
  EXPECT_EQ(fetches(), before) << "read from the file cache, not fetched";
}

TEST_F(ImageDownloads, AThirtyThirdImageOverwritesTheOldestFile) {
  start();
  // Image i takes entry 31 - i: image 0 has entry 31 and image 31 has entry 0. Image 32 finds the
  // table full and replaces the oldest entry.
  for (int i = 0; i < 33; ++i) ASSERT_NE(fetch(url(i)), 0u) << i;
  const ImageDownloaderCache* cache = downloader.getCache();
  // the table fills from its end, so image 0 took entry 31, which image 32 now has
  EXPECT_EQ(std::string(cache->files[31].key.url.c_str()), url(32));
  std::ifstream file(cache->files[31].path.c_str(), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, tga(32));
  const size_t before = fetches();
  EXPECT_NE(fetch(url(0)), 0u);
  // Its texture is gone too, since only the last four stay loaded, so neither cache can answer.
  EXPECT_EQ(fetches(), before + 1) << "image 0 is fetched again";
}

TEST_F(ImageDownloads, RefusedDownloadsShowNoImageAndLeaveNothingBehind) {
  struct Case {
    const char* name;
    const char* path;
    const char* logged;
    bool fileKept;
  } cases[] = {
      {"over the cap", "/big", "is over 1000 bytes", false},
      {"not found", "/missing", "answered 404", false},
      {"not a picture", "/junk", "gave no picture", true},
  };
  // With a cap of 1000 the 5000 bytes of "/big" are too many, while the 64 bytes of "/junk" pass
  // and fail only when decoded.
  start(1000);
  for (const Case& c : cases) {
    // A new capture for each case, so a message from an earlier case cannot satisfy this one.
    KtCaptureLog log;
    EXPECT_EQ(fetch(server.address() + c.path), 0u) << c.name;
    EXPECT_TRUE(log.contains(c.logged)) << c.name << "\n" << log.text();
    // The order of the cases matters. The first two must leave entry 31 unused, and "/junk" comes
    // last because its file is kept and would make this check true for any case after it.
    EXPECT_EQ(fs::exists(home / "tmp" / "ImageDownloaderCache" / "31"), c.fileKept) << c.name;
  }
}

TEST_F(ImageDownloads, ARegularFileAtTheCacheFolderShowsNoImage) {
  fs::create_directories(home / "tmp");
  // Must be written before start(), because initialisation is where the cache folder is set up.
  std::ofstream(home / "tmp" / "ImageDownloaderCache") << "taken";
  KtCaptureLog log;
  start();
  // An empty directory is the mark that there is no file cache; requests then answer 0 without a
  // download.
  EXPECT_STREQ(downloader.getCache()->directory.c_str(), "");
  EXPECT_TRUE(log.contains("is not a folder"));
  EXPECT_EQ(fetch(url(1)), 0u);
  EXPECT_EQ(fetches(), 0u) << "nothing is fetched that could not be kept";
}

TEST(ImageDownloaderAlone, InitialisationNeedsItsPoolDeviceAndWorkers) {
  ImageDownloaderImplementationIOS downloader;
  KtCaptureLog log;
  EXPECT_EQ(downloader.initialise(), KtErr::kFailed) << "no application module";
  EXPECT_EQ(downloader.initialiseWith(nullptr, nullptr, nullptr, "", ImageDownloaderSettings()), KtErr::kFailed);
  // A downloader that failed to initialise can still be asked and answers 0, the same as for an
  // image that is not there yet.
  EXPECT_EQ(downloader.request("http://127.0.0.1:1/x", 8, 8), 0u);
}

} // namespace
