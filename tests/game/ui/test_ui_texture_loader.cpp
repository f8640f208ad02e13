// The UI texture loader over files held in memory and the null graphics device: the ".vyr" name,
// each slot's walk from request to texture (decoding inline and on a worker), the idle timers,
// failures and their retry, eviction of the 65th request, the background event, shutdown, and a
// picture control's placeholder until its picture is there.
#include "ui/controls/ui_texture_loader.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/jobs/kt_worker_set.h"
#include "base/jobs/kt_worker_thread_task.h"
#include "base/thread/kt_thread.h"
#include "gfx/image/kt_texture_container.h"
#include "gfx/ios/kt_gfx_ios.h"
#include "gfx/ios/kt_gfx_shell.h"
#include "storage/manager/kt_file_request.h"
#include "storage/manager/kt_storage_device.h"
#include "storage/manager/kt_storage_manager.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "ui/controls/ui_basic_controls.h"
#include "ui_test_pictures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {
using PictureDevice = UiTestPictureDevice;

// Each test starts with a loader over a mounted set of memory files and ends with a check that its
// pool is empty. Without a worker set, decoding happens inside onFrame, so states can be predicted
// frame by frame.
class UiTextureLoading : public ::testing::Test {
protected:
  UiTextureLoading() : storage(&KtMemorySystem::getDefault(), false) {
    // Seventy pictures are more than the 64 slots, enough to force an eviction. The junk file can
    // be read but not decoded, which sets it apart from a file that does not exist.
    for (int i = 0; i < 70; ++i) files["pic" + std::to_string(i) + ".vyr"] = uiTestNativeTexture();
    files["track_default.vyr"] = uiTestNativeTexture();
    files["junk.vyr"] = "not a texture";
    UiTestPictureDesc desc(&files);
    EXPECT_EQ(storage.mount("/", desc, false, false, &mount), 0);
    device = KtGfxIOS::create(&KtMemorySystem::getDefault(), shell, KtGlCalls::null());
    loader.initialiseWith(&pool, &storage, device, nullptr);
  }
  ~UiTextureLoading() override {
    // The order matters: held reads are let go first so that they can end, shutdown then hands
    // buffers and textures back, and only after that can the pool be checked and the device that
    // made the textures be destroyed.
    pictures().releaseHeld();
    loader.shutdown();
    EXPECT_EQ(pool.liveBlocks(), 0u) << "every file and pixel buffer back in the pool";
    (void)KtGfxIOS::destroy(device);
  }
  // The cast is valid because the mount was made from the picture description in the constructor.
  PictureDevice& pictures() { return *static_cast<PictureDevice*>(mount->device); }
  // The state is atomic because a decoding job may change it from a worker thread.
  uint32_t state(int32_t slot) const { return loader.getSlot(slot).state.load(); }
  // Asks for the picture every frame until it is there (at most 10 frames).
  const KtGfxTexture2D* load(const std::string& file, const char* folder = "ui//") {
    for (int i = 0; i < 10; ++i) {
      if (const KtGfxTexture2D* texture = loader.getTexture(folder, file.c_str())) return texture;
      // No time passes, so waiting for one picture does not age the idle timers of the others.
      loader.onFrame(0.0f);
    }
    return nullptr;
  }
  int32_t slotsIn(uint32_t wanted) const {
    int32_t count = 0;
    for (int32_t i = 0; i < UiTextureLoader::kSlots; ++i) count += state(i) == wanted ? 1 : 0;
    return count;
  }

  // Members are destroyed in reverse order, so the loader goes before the pool, the storage and
  // these files, which it works on.
  std::map<std::string, std::string> files;
  KtStorageManager storage;
  KtMountPoint* mount = nullptr;
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtGfxViewShell shell{nullptr, 3};
  KtGfxIOS* device = nullptr;
  UiTextureLoader loader;
};
} // namespace

TEST_F(UiTextureLoading, ATgaNameIsReadAsVyrAndFindsTheSameSlot) {
  EXPECT_EQ(UiTextureLoader::instance(), &loader);
  EXPECT_EQ(loader.getTexture("ui//track//", "track_default.tga"), nullptr);
  EXPECT_STREQ(loader.getSlot(0).path, "ui//track//track_default.vyr");
  EXPECT_EQ(loader.getTexture("ui//track//", "track_default.vyr"), nullptr);
  EXPECT_EQ(slotsIn(UiTextureLoader::kRequested), 1) << "one request for both names";
  char name[256];
  // The new extension replaces ".tga" where it is found, not just at the end, and the name is cut
  // right behind it.
  UiTextureLoader::fileNameOf("badge.tga.old", name);
  EXPECT_STREQ(name, "badge.vyr") << "everything after the new extension goes";
}

TEST_F(UiTextureLoading, ASlotWalksFromRequestToTexture) {
  KtCaptureLog log;
  std::string walk;
  (void)loader.getTexture("ui//track//", "track_default.tga");
  // The state is noted before each frame and once after the last, so four frames give five digits:
  // 1 requested, 2 reading, 4 decoded, 5 loaded, 5 again. State 3 does not show, as inline
  // decoding starts and ends within one frame.
  for (int frame = 0; frame < 4; ++frame) {
    walk += std::to_string(state(0));
    loader.onFrame(0.016f);
  }
  walk += std::to_string(state(0));
  EXPECT_EQ(walk, "12455") << "decoded inline without a worker set, then made on the next frame";
  EXPECT_NE(loader.getTexture("ui//track//", "track_default.vyr"), nullptr);
  EXPECT_TRUE(log.contains("UiTextureLoader: slot 0 requested -> reading (ui//track//track_default.vyr)"));
  EXPECT_TRUE(log.contains("slot 0 decoded -> loaded"));
}

TEST_F(UiTextureLoading, DecodingRunsAsAJobOfTheWorkerSet) {
  KtWorkerSet set{&KtMemorySystem::getDefault(), 4096};
  KtThread thread{"ui_texture_worker", 0};
  KtWorkerThreadTask worker{"ui_texture_worker", &KtMemorySystem::getDefault(), 3, 0};
  set.addWorker(&worker);
  ASSERT_EQ(worker.startOn(thread), 0);
  // Initialising again swaps in the worker set; the pool, storage and device stay the same.
  loader.initialiseWith(&pool, &storage, device, &set);
  (void)loader.getTexture("ui//", "pic1.vyr");
  loader.onFrame(0.0f);
  loader.onFrame(0.0f);  // read: the job is submitted
  // Waits for the job, so the state read next does not depend on the timing of the worker.
  // Decoding stops at kDecoded: the texture itself is made by the next onFrame, on this thread.
  loader.awaitIdle();
  EXPECT_EQ(state(0), uint32_t(UiTextureLoader::kDecoded));
  loader.onFrame(0.0f);
  EXPECT_NE(loader.getTexture("ui//", "pic1.vyr"), nullptr);
  // The set and its worker are locals, so the loader must drop them before they go out of scope.
  loader.initialiseWith(&pool, &storage, device, nullptr);
}

TEST_F(UiTextureLoading, IdleTimersForgetRequestsAndReleasePictures) {
  (void)loader.getTexture("ui//", "held0.vyr");  // keeps the loader busy: later requests wait
  // The held file goes into reading and blocks the queue, so pic1 stays a mere request. Its timer
  // then reaches 0.3 + 0.3 = 0.6 s and passes the limit of 0.5 s, while the slot being read is
  // kept.
  loader.onFrame(0.0f);
  (void)loader.getTexture("ui//", "pic1.vyr");
  loader.onFrame(0.3f);
  EXPECT_EQ(state(1), uint32_t(UiTextureLoader::kRequested));
  loader.onFrame(0.3f);
  EXPECT_EQ(state(1), uint32_t(UiTextureLoader::kFree)) << "not asked again within 0.5 s";
  pictures().releaseHeld();
  loader.onFrame(0.0f);
  // The held file is not among the files, so its read fails once it is let go.
  EXPECT_EQ(state(0), uint32_t(UiTextureLoader::kFailed));

  ASSERT_NE(load("pic2.vyr"), nullptr);
  // Slot 0 is still taken by the failure, so the picture lands in slot 1, freed above.
  const int32_t slot = 1;
  for (int i = 0; i < 30; ++i) (void)loader.getTexture("ui//", "pic2.vyr"), loader.onFrame(1.0f);
  EXPECT_EQ(state(slot), uint32_t(UiTextureLoader::kLoaded)) << "asked every frame, kept";
  // The last pass of the loop above already left one idle second after its request. Eight more
  // make 9 s, still within the limit of ten, and the 1.5 s below make 10.5 s.
  for (int i = 0; i < 8; ++i) loader.onFrame(1.0f);
  EXPECT_EQ(state(slot), uint32_t(UiTextureLoader::kLoaded)) << "ten seconds are not past yet";
  loader.onFrame(1.5f);
  EXPECT_EQ(state(slot), uint32_t(UiTextureLoader::kToRelease));
  // A release is spread over frames: marked, releasing, then free.
  loader.onFrame(0.0f);
  EXPECT_EQ(state(slot), uint32_t(UiTextureLoader::kReleasing));
  loader.onFrame(0.0f);
  EXPECT_EQ(state(slot), uint32_t(UiTextureLoader::kFree));
}

TEST_F(UiTextureLoading, AFailedPictureAnswersNothingForTenSecondsThenIsTriedAgain) {
  KtCaptureLog log;
  for (const char* file : {"missing.vyr", "junk.vyr"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(load(file), nullptr);
    int32_t slot = -1;
    for (int32_t i = 0; i < UiTextureLoader::kSlots; ++i)
      if (state(i) == UiTextureLoader::kFailed) slot = i;
    ASSERT_GE(slot, 0);
    const size_t reads = pictures().reads.size();
    // Asking does not restart the timer of a failed slot, unlike that of a loaded one. The nine
    // seconds here and the 1.5 s after them add up to 10.5 s, so the slot is freed although it was
    // asked for on each frame.
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(loader.getTexture("ui//", file), nullptr);
      loader.onFrame(1.0f);
    }
    EXPECT_EQ(pictures().reads.size(), reads) << "no new read while failed";
    loader.onFrame(1.5f);
    EXPECT_EQ(state(slot), uint32_t(UiTextureLoader::kFree));
    (void)loader.getTexture("ui//", file);
    loader.onFrame(0.0f);
    EXPECT_EQ(pictures().reads.size(), reads + 1) << "retried";
    // Clears the failed slot, so that the search for the next file finds no failure but its own.
    for (int i = 0; i < 3; ++i) loader.onFrame(11.0f);  // fails again and is forgotten
  }
  EXPECT_TRUE(log.contains("could not be read"));
  EXPECT_TRUE(log.contains("is not a texture"));
}

// A picture the package lacks is asked for again and again; its retries read the file again but
// the log says once that it could not be read.
TEST_F(UiTextureLoading, AMissingPicturesRetriesAreLoggedOnce) {
  KtCaptureLog log;
  const size_t reads = pictures().reads.size();
  for (int attempt = 0; attempt < 3; ++attempt) {
    EXPECT_EQ(load("missing.vyr"), nullptr);
    // The slot is freed between attempts, so what keeps the log to one line has to outlive the
    // slot.
    loader.onFrame(11.0f);  // past the retry delay
  }
  EXPECT_EQ(pictures().reads.size(), reads + 3) << "each attempt reads";
  const std::string text = log.text();
  size_t said = 0;
  for (size_t at = text.find("missing.vyr could not be read"); at != std::string::npos;
       at = text.find("missing.vyr could not be read", at + 1))
    ++said;
  EXPECT_EQ(said, 1u) << text;
}

TEST_F(UiTextureLoading, TheSixtyFifthRequestEvictsThePictureIdleLongest) {
  // Each picture is loaded before the next is asked for, so picture i sits in slot i, which the
  // checks on slot 5 depend on.
  for (int i = 0; i < 64; ++i) ASSERT_NE(load("pic" + std::to_string(i) + ".vyr"), nullptr) << i;
  // every picture asked within the last 10 s, pic5 longest ago
  loader.onFrame(2.0f);
  // Asking again restarts the timers of the other 63, leaving pic5 idle for 2 s and the rest for
  // 0. That is well below ten seconds, so its release comes from the eviction and not from its
  // timer.
  for (int i = 0; i < 64; ++i)
    if (i != 5) (void)loader.getTexture("ui//", ("pic" + std::to_string(i) + ".vyr").c_str());
  EXPECT_EQ(loader.getTexture("ui//", "pic64.vyr"), nullptr);
  EXPECT_EQ(state(5), uint32_t(UiTextureLoader::kToRelease));
  EXPECT_EQ(slotsIn(UiTextureLoader::kRequested), 0) << "the request itself waits for the next call";
  // Two frames take slot 5 from marked to free. Only then can the new request claim it, so a
  // caller has to keep asking.
  loader.onFrame(0.0f);
  loader.onFrame(0.0f);
  EXPECT_EQ(state(5), uint32_t(UiTextureLoader::kFree));
  ASSERT_NE(load("pic64.vyr"), nullptr);
  EXPECT_STREQ(loader.getSlot(5).path, "ui//pic64.vyr");
  EXPECT_EQ(loader.getTexture("ui//", "pic5.vyr"), nullptr) << "the evicted picture is requested anew";
}

TEST_F(UiTextureLoading, TheBackgroundReleasesEveryTextureAndTheyReload) {
  ASSERT_NE(load("pic1.vyr"), nullptr);
  ASSERT_NE(load("pic2.vyr"), nullptr);
  (void)loader.getTexture("ui//", "pic3.vyr");
  loader.onLifecycleEvent(1);
  EXPECT_EQ(slotsIn(UiTextureLoader::kLoaded), 2) << "other codes change nothing";
  loader.onLifecycleEvent(3);
  // All slots are free at once, without a frame in between, including the one that held a mere
  // request. The loader keeps its services, so pictures can be asked for again straight away.
  EXPECT_EQ(slotsIn(UiTextureLoader::kFree), UiTextureLoader::kSlots);
  EXPECT_EQ(loader.getSlot(0).texture, nullptr);
  EXPECT_NE(load("pic1.vyr"), nullptr) << "asked again, loaded again";
}

TEST_F(UiTextureLoading, ShutdownReleasesTheTexturesAndAnswersNothing) {
  ASSERT_NE(load("pic1.vyr"), nullptr);
  (void)loader.getTexture("ui//", "held1.vyr");
  loader.onFrame(0.0f);
  // The read can end now, but no frame has taken up its result, so shutdown meets one loaded
  // picture and one slot still reading.
  pictures().releaseHeld();
  // The destructor of the fixture shuts the loader down once more, so a second shutdown has to be
  // harmless.
  loader.shutdown();
  EXPECT_EQ(slotsIn(UiTextureLoader::kFree), UiTextureLoader::kSlots);
  EXPECT_EQ(loader.getSlot(0).texture, nullptr);
  loader.onFrame(0.0f);  // without its services a frame does nothing
  EXPECT_EQ(loader.getTexture("ui//", "pic1.vyr"), nullptr);
}

TEST_F(UiTextureLoading, APictureControlShowsItsPlaceholderUntilTheLoaderHasThePicture) {
  UiControlTexture control(nullptr);
  control.setTextureParams("Silhouette.Perk", "ui//perks//", "pic3.tga");
  EXPECT_EQ(control.requestTexture(), nullptr) << "asked: the placeholder meanwhile";
  EXPECT_STREQ(control.getPlaceholderName(), "Silhouette.Perk");
  const void* texture = nullptr;
  for (int frame = 0; frame < 10 && texture == nullptr; ++frame) {
    loader.onFrame(0.1f);
    texture = control.requestTexture();  // asking every frame keeps the request alive
  }
  ASSERT_NE(texture, nullptr);
  // The control asked for the ".tga" name and gets the same texture as the ".vyr" name, so both
  // share one slot.
  EXPECT_EQ(texture, loader.getTexture("ui//perks//", "pic3.vyr"));
}
