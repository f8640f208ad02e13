// The save's cloud copy over a cloud folder: what each scan reports, the copies down before a
// load and up after a save (never losing the file they replace), the conflict screen and the
// player's choice, and the save service blocking saves until the cloud's save is loaded.
#include "framework/profile/save_tree.h"
#include "framework/save/cloud_save.h"
#include "framework/save/save_file_layers.h"
#include "framework/save/save_system_implementation.h"
#include "framework/user_preferences.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/jobs/kt_worker_set.h"
#include "base/jobs/kt_worker_thread_task.h"
#include "base/thread/kt_thread.h"
#include "platform/host/kt_cloud_container.h"
#include "platform/host/kt_user_defaults.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Plays the cloud with a plain folder and checks how save files move between it and the local
// save. Helpers write files with chosen header values, a scan compares the headers and reports one
// code, and the copy calls then move whole files down or up. Because the same arguments give the
// same bytes, tests compare file contents to see which save won. The conflict tests go through the
// screen that lets the player pick a version. The last test runs the full save service with a
// worker thread, from the scan at start-up to the upload after a save.
std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("<missing>");
}

// Makes the parent folders and replaces any old content. The stream is a temporary, so the file is
// closed before put returns and can be read at once.
void put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The same save written again with another saves count in its header, as a later run would.
std::string withSaveCount(const std::string& file, uint32_t saves) {
  SaveFileLayers layers(&KtMemorySystem::getDefault(), kSaveCipherKey);
  std::vector<uint8_t> work(SaveSystemImplementation::kWorkBufferSize), text(SaveSystemImplementation::kMaxTextSize);
  std::vector<uint8_t> out(SaveSystemImplementation::kWorkBufferSize);
  SaveHeaderInfo header{};
  // Both lengths go in as the room in the buffer and come back as the bytes used. The encode and
  // the returned string depend on the values that came back.
  uint32_t textLength = static_cast<uint32_t>(text.size()), outLength = static_cast<uint32_t>(out.size());
  EXPECT_EQ(layers.decodeFile(reinterpret_cast<const uint8_t*>(file.data()), static_cast<uint32_t>(file.size()), header,
                              work.data(), static_cast<uint32_t>(work.size()), text.data(), textLength), 0);
  // Only the header changes; the decoded text is encoded again as it was, so the section values
  // stay the same.
  header.saveCount = saves;
  EXPECT_EQ(layers.encodeFile(text.data(), textLength, header, work.data(), static_cast<uint32_t>(work.size()), out.data(),
                              outLength), 0);
  return std::string(reinterpret_cast<const char*>(out.data()), outLength);
}

// A save file's header (the payload is not read by the cloud copy) and some payload.
std::string saveFile(uint32_t saveCount, uint32_t gems = 0, uint32_t seconds = 0, const char* device = "phone") {
  SaveHeaderInfo header{};
  header.version = SaveHeaderLayer::kVersion;
  // The header starts zeroed and the copy stops one byte short, so even a long device name keeps
  // its closing zero.
  std::strncpy(header.deviceName, device, sizeof(header.deviceName) - 1);
  header.saveCount = saveCount, header.gemCount = gems, header.playTimeSeconds = seconds;
  // The count is also in the payload, but gems, play time and device are only in the header. Two
  // files with equal counts can thus still differ in their bytes.
  const std::string payload = "payload of save " + std::to_string(saveCount);
  std::string file(payload.size() + SaveHeaderLayer::kHeaderSize, '\0');
  uint32_t length = static_cast<uint32_t>(file.size());
  EXPECT_TRUE(SaveHeaderLayer().encode(reinterpret_cast<const uint8_t*>(payload.data()), static_cast<uint32_t>(payload.size()),
                                       reinterpret_cast<uint8_t*>(file.data()), length, header));
  return file;
}

class CloudFolder : public ::testing::Test {
protected:
  CloudFolder() {
    // The process id and test name give each test its own folder, so tests running at the same
    // time do not touch each other's files. What an earlier run left there is removed first.
    root = fs::path(::testing::TempDir()) / ("kova_cloud_" + std::to_string(getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(local().parent_path());
    fs::create_directories(root / "cloud");
    // The preferences are replaced by the fixture's own, so a test that switches the cloud off
    // does not change the user's settings.
    KtUserDefaults::setStandard(defaults.get());
    container.reset(KtCloudContainer::create("folder", (root / "cloud").c_str(), "me"));
    s_codes.clear();
  }
  ~CloudFolder() override {
    // Must come before the members are destroyed, or the standard defaults would point at a freed
    // object.
    KtUserDefaults::setStandard(nullptr);
    fs::remove_all(root);
  }
  fs::path local() const { return root / "local" / "SaveGame.dat"; }
  fs::path cloudFile() const { return root / "cloud" / "SaveGame.dat"; }
  // A scan of a fresh cloud copy; the code it reported (-1 none).
  int32_t scan(CloudSave& cloud) {
    s_codes.clear();
    // The lambda captures nothing, so it can only write to static storage. It stays installed
    // after the scan, which lets tests clear s_codes and then collect the codes of later actions.
    cloud.setProcessingCallback([](int32_t code) { s_codes.push_back(code); });
    cloud.startContainerURLScan();
    // More than one report gives -1 as well, so a matching code also proves that it was the only
    // one.
    return s_codes.size() == 1 ? s_codes[0] : -1;
  }
  static inline std::vector<int32_t> s_codes;
  fs::path root;
  std::unique_ptr<KtUserDefaults> defaults{KtUserDefaults::create("null")};
  std::unique_ptr<KtCloudContainer> container;
};

using CloudScan = CloudFolder;
using CloudCopy = CloudFolder;
using CloudConflict = CloudFolder;
} // namespace

TEST_F(CloudScan, EachCloudStateReportsItsCode) {
  // The saves count decides, and only a higher one wins: 13 over 12 reloads, 13 over 13 does not.
  // An unreadable local save counts as none, while an unreadable cloud save does not win over a
  // local one. The state text marks an item as not uploaded, not downloaded or in conflict.
  struct Case {
    const char* what;
    const char* local;  // "" none, "bad" an unreadable header, else the saves count
    const char* cloud;
    const char* state;
    const char* second;  // a second item, in the folder "sub"
    int32_t code;
  } cases[] = {
      {"no cloud file", "12", "", "", "", CloudSave::kNoSaveFile},
      {"the cloud is newer", "12", "13", "", "", CloudSave::kMustReload},
      {"as new as the local", "13", "13", "", "", CloudSave::kNothingToDo},
      {"older than the local", "14", "13", "", "", CloudSave::kNothingToDo},
      {"no local save", "", "13", "", "", CloudSave::kMustReload},
      {"the local header is unreadable", "bad", "13", "", "", CloudSave::kMustReload},
      {"the cloud header is unreadable", "12", "bad", "", "", CloudSave::kNothingToDo},
      {"not uploaded yet, whatever the others", "12", "13", "SaveGame.dat uploaded=0\n", "20", CloudSave::kNothingToDo},
      {"not downloaded yet", "12", "", "SaveGame.dat downloaded=0\n", "", CloudSave::kNothingToDo},
      {"versions in conflict", "13", "13", "SaveGame.dat conflicts=1\n", "", CloudSave::kMustReload},
      {"a newer second item", "12", "12", "", "13", CloudSave::kMustReload},
  };
  for (const Case& c : cases) {
    // All cases share one fixture, so the cloud files, the state file and the local save of the
    // previous case must go first.
    fs::remove_all(root / "cloud");
    fs::create_directories(root / "cloud");
    fs::remove(local());
    // Turns a table word into file content: "bad" becomes a few bytes that do not pass as a
    // header, anything else is read as the saves count.
    auto file = [](const char* what) { return std::strcmp(what, "bad") == 0 ? std::string("VKRQZH") : saveFile(std::stoul(what)); };
    if (c.local[0] != '\0') put(local(), file(c.local));
    if (c.cloud[0] != '\0') put(cloudFile(), file(c.cloud));
    if (c.second[0] != '\0') put(root / "cloud" / "sub" / "SaveGame.dat", file(c.second));
    if (c.state[0] != '\0') put(root / "cloud" / KtCloudContainer::kStateFileName, c.state);
    // A new object for each case, so no result of an earlier scan carries over.
    CloudSave cloud(local().c_str(), container.get());
    EXPECT_EQ(scan(cloud), c.code) << c.what;
    // Of all the states only the conflict row may count one; the other reasons to reload leave the
    // count at zero.
    EXPECT_EQ(cloud.conflictCount(), std::strstr(c.state, "conflicts=1") != nullptr ? 1u : 0u) << c.what;
    EXPECT_FALSE(cloud.isProcessingFiles());
  }
}

TEST_F(CloudScan, SwitchedOffOrAnotherAccountScansNothingAndCopiesNothing) {
  put(local(), saveFile(12));
  put(cloudFile(), saveFile(13));
  // The cloud file is newer, so it is the preference alone that holds back the scan and the
  // copies.
  ASSERT_EQ(defaults->setBool(UserPreferences::kUseICloud, false), 0);
  {
    CloudSave cloud(local().c_str(), container.get());
    EXPECT_EQ(scan(cloud), CloudSave::kNoScan);
    EXPECT_FALSE(cloud.copyFileFromCloud());
    EXPECT_FALSE(cloud.copyFileToCloud());
    EXPECT_EQ(container->downloadRequests, 0u) << "the container is not even asked";
  }
  EXPECT_EQ(bytesOf(local()), saveFile(12));
  EXPECT_EQ(bytesOf(cloudFile()), saveFile(13));
  ASSERT_EQ(defaults->setBool(UserPreferences::kUseICloud, true), 0);
  CloudSave cloud(local().c_str(), container.get());
  EXPECT_EQ(scan(cloud), CloudSave::kMustReload);
  // The same object scanned well a moment ago. The account is compared again on each scan, not
  // just when the object is made.
  container->setIdentityToken("someone else");
  KtCaptureLog log;
  EXPECT_EQ(scan(cloud), CloudSave::kNoScan);
  EXPECT_TRUE(log.contains("another cloud account"));
  EXPECT_FALSE(cloud.copyFileFromCloud());
  // The newer cloud save belongs to the other account now, so the local save 12 must stay.
  EXPECT_EQ(bytesOf(local()), saveFile(12));
  std::unique_ptr<KtCloudContainer> none(KtCloudContainer::create("null", nullptr, nullptr));
  CloudSave without(local().c_str(), none.get());
  EXPECT_EQ(scan(without), CloudSave::kNoScan) << "no container";
}

TEST_F(CloudCopy, ANewerCloudSaveComesDownAndAnEqualOneStays) {
  put(local(), saveFile(12));
  put(cloudFile(), saveFile(13));
  CloudSave cloud(local().c_str(), container.get());
  ASSERT_EQ(scan(cloud), CloudSave::kMustReload);
  EXPECT_TRUE(cloud.copyFileFromCloud());
  EXPECT_EQ(bytesOf(local()), saveFile(13));
  EXPECT_EQ(cloud.getDebugValue(), CloudSave::kIdle);
  // Same saves count but other gems, so the bytes would show it if the equal cloud file were
  // copied down.
  put(local(), saveFile(13, 5));
  EXPECT_TRUE(cloud.copyFileFromCloud()) << "nothing to copy is a success";
  EXPECT_EQ(bytesOf(local()), saveFile(13, 5));
  EXPECT_EQ(cloud.getLocalSaveDescription(), "Device:phone Saves:13 Playtime:0 Races:0 Gems:5");
  put(local(), "junk");
  EXPECT_EQ(cloud.getLocalSaveDescription(), "No Valid Save File");
  // The upload does not ask for a readable header: the local bytes go up as they are.
  EXPECT_TRUE(cloud.copyFileToCloud());
  EXPECT_EQ(bytesOf(cloudFile()), "junk");
}

// A copy that cannot be finished leaves the file it was to replace as it was (it used to be
// removed before the copy began).
TEST_F(CloudCopy, AFailedCopyKeepsTheFileItWasToReplace) {
  put(local(), saveFile(12));
  put(cloudFile(), saveFile(13));
  CloudSave cloud(local().c_str(), container.get());
  ASSERT_EQ(scan(cloud), CloudSave::kMustReload);
  // the temporary file beside each target cannot be made
  fs::create_directories(root / "local" / "SaveGame.dat.new" / "x");
  // A folder with something in it holds the temporary name. It cannot be opened as a file, nor
  // removed by a plain delete, so the copy fails before it touches the target.
  fs::create_directories(root / "cloud" / "SaveGame.dat.new" / "x");
  KtCaptureLog log;
  EXPECT_FALSE(cloud.copyFileFromCloud());
  EXPECT_EQ(bytesOf(local()), saveFile(12));
  EXPECT_FALSE(cloud.copyFileToCloud());
  EXPECT_EQ(bytesOf(cloudFile()), saveFile(13));
  EXPECT_TRUE(log.contains("the cloud copy stays")) << log.text();
  // Clears the way for the temporary file again, so that it is not the cause of the next failure.
  fs::remove_all(root / "local" / "SaveGame.dat.new");
  // One byte above the limit, the smallest size that is too large.
  put(cloudFile(), std::string(CloudSave::kMaxFileSize + 1, 'x'));
  EXPECT_FALSE(cloud.copyFileFromCloud()) << "larger than any save: not copied";
  EXPECT_EQ(bytesOf(local()), saveFile(12));
}

TEST_F(CloudConflict, TheScreenListsEachReadableVersionWithItsGemsAndPlayTime) {
  put(cloudFile(), saveFile(13, 40, 3725, "iPad"));
  // Files in the versions folder stand for the other sides of the conflict, next to the current
  // file. Number 2 has no readable header and gets no row, which leaves two.
  put(root / "cloud" / "SaveGame.dat.versions" / "1", saveFile(9, 2000, 20000, "iPhone"));
  put(root / "cloud" / "SaveGame.dat.versions" / "2", "unreadable");
  put(root / "cloud" / KtCloudContainer::kStateFileName, "SaveGame.dat conflicts=1\n");
  CloudSave cloud(local().c_str(), container.get());
  ASSERT_EQ(scan(cloud), CloudSave::kMustReload);
  cloud.updateSandboxFileAndResolveConflicts();
  CloudSaveConflictUIViewController* screen = cloud.conflictScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->title(), "iCloud Save Conflict");
  ASSERT_EQ(screen->numberOfRows(0), 2u);
  EXPECT_EQ(screen->numberOfRows(1), 0u);
  EXPECT_EQ(screen->rowTitle(0), "iPad");
  // Play time is cut down to whole minutes: 3725 seconds are 1 h 2 min 5 s and show as 1h2m, and
  // 20000 seconds are 5 h 33 min 20 s and show as 5h33m.
  EXPECT_EQ(screen->rowDetail(0), "40 gems - 1h2m playtime");
  EXPECT_EQ(screen->rowDetail(1), "2000 gems - 5h33m playtime");
  // The warning is plain text with no tags in it; the bold word is given by a start and a length
  // instead.
  EXPECT_EQ(screen->warningText().find("<b>"), std::string::npos);
  EXPECT_EQ(screen->warningText().substr(screen->boldStart(), screen->boldLength()), "simultaneously");
}

TEST_F(CloudConflict, TheDebugScreenShowsTwoMadeUpRowsThatChangeNothing) {
  put(local(), saveFile(13));
  put(cloudFile(), saveFile(13));
  // The container answers the screen with row 0 by itself, so the checks below hold even when a
  // choice is made on the made-up rows.
  container->conflictChoice = 0;
  CloudSave cloud(local().c_str(), container.get());
  ASSERT_EQ(scan(cloud), CloudSave::kNothingToDo);
  s_codes.clear();
  cloud.debugConflictUI();
  ASSERT_NE(cloud.conflictScreen(), nullptr);
  EXPECT_EQ(cloud.conflictScreen()->rowTitle(1), "Debug Device 2");
  EXPECT_EQ(cloud.conflictScreen()->rowDetail(0), "1000 gems - 2h46m playtime");
  EXPECT_TRUE(s_codes.empty());
  EXPECT_EQ(bytesOf(cloudFile()), saveFile(13));
  cloud.uploadDummyFile();
  // The length of 7 takes in the closing zero of the literal, so the file must start with the six
  // letters and a zero byte.
  EXPECT_EQ(bytesOf(local()).substr(0, 7), std::string("VKRQZH", 7));
  EXPECT_EQ(bytesOf(cloudFile()), bytesOf(local()));
}

TEST_F(CloudConflict, ChoosingTheCurrentVersionReplacesNothingRemovesTheOthersAndReloads) {
  put(local(), saveFile(12));
  put(cloudFile(), saveFile(13, 40, 3725, "iPad"));
  // This version has the highest count, 14. It is still removed, because the player's choice
  // counts here and not the number.
  put(root / "cloud" / "SaveGame.dat.versions" / "1", saveFile(14, 1, 1, "iPhone"));
  put(root / "cloud" / KtCloudContainer::kStateFileName, "SaveGame.dat conflicts=1\n");
  CloudSave cloud(local().c_str(), container.get());
  ASSERT_EQ(scan(cloud), CloudSave::kMustReload);
  cloud.updateSandboxFileAndResolveConflicts();
  CloudSaveConflictUIViewController* screen = cloud.conflictScreen();
  ASSERT_NE(screen, nullptr);
  // Drops the code from the scan, so that what is collected below comes from the choice alone.
  s_codes.clear();
  // Selecting a row only opens the question. The files change and the code is reported once the
  // alert is closed with OK.
  screen->didSelectRow(0);
  EXPECT_EQ(screen->alertMessage(), "Use save from 'iPad'?");
  screen->alertDismissed(CloudSaveConflictUIViewController::kOkButton);
  EXPECT_EQ(s_codes, std::vector<int32_t>{CloudSave::kMustReload});
  EXPECT_EQ(bytesOf(cloudFile()), saveFile(13, 40, 3725, "iPad")) << "nothing replaced";
  EXPECT_FALSE(fs::exists(root / "cloud" / "SaveGame.dat.versions"));
  EXPECT_FALSE(container->query("SaveGame.dat")[0].hasConflicts);
  EXPECT_EQ(bytesOf(local()), saveFile(13, 40, 3725, "iPad")) << "the chosen save came down";
}

TEST_F(CloudConflict, ChoosingAnotherVersionPutsItInPlace) {
  put(cloudFile(), saveFile(13, 40, 3725, "iPad"));
  put(root / "cloud" / "SaveGame.dat.versions" / "1", saveFile(14, 1, 1, "iPhone"));
  put(root / "cloud" / KtCloudContainer::kStateFileName, "SaveGame.dat conflicts=1\n");
  container->conflictChoice = 1;  // the platform's screen answers as the configuration scripts
  CloudSave cloud(local().c_str(), container.get());
  ASSERT_EQ(scan(cloud), CloudSave::kMustReload);
  // The scripted choice is answered inside the next call, so the codes have to be cleared before
  // it and not after.
  s_codes.clear();
  cloud.updateSandboxFileAndResolveConflicts();
  EXPECT_EQ(s_codes, std::vector<int32_t>{CloudSave::kMustReload});
  // The chosen version first replaces the cloud's current file; the local save then ends up with
  // the same bytes.
  EXPECT_EQ(bytesOf(cloudFile()), saveFile(14, 1, 1, "iPhone"));
  EXPECT_EQ(bytesOf(local()), saveFile(14, 1, 1, "iPhone"));
}

TEST_F(CloudConflict, ACancelKeepsTheScreenWithNothingSelected) {
  put(cloudFile(), saveFile(13, 40, 3725, "iPad"));
  put(root / "cloud" / KtCloudContainer::kStateFileName, "SaveGame.dat conflicts=1\n");
  // The cancel is answered while the screen is being shown. The conflict then stays open: no code
  // is reported, the item keeps its mark and no local save appears.
  container->conflictChoice = KtCloudContainer::kChoiceCancel;
  CloudSave cloud(local().c_str(), container.get());
  ASSERT_EQ(scan(cloud), CloudSave::kMustReload);
  s_codes.clear();
  cloud.updateSandboxFileAndResolveConflicts();
  CloudSaveConflictUIViewController* screen = cloud.conflictScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(screen->isDismissed());
  EXPECT_FALSE(screen->isAlertShowing());
  EXPECT_TRUE(screen->selectedFileVersion().empty());
  EXPECT_TRUE(s_codes.empty());
  EXPECT_TRUE(container->query("SaveGame.dat")[0].hasConflicts);
  EXPECT_FALSE(fs::exists(local()));
}

namespace {
// The smallest section that can show which file was loaded: one number in one block. Save and load
// must use the same block and value names.
struct ValueSection : SaveSection {
  uint32_t value = 0;
  void save(SaveTreeWriter& w) override {
    w.beginBlock("Counter");
    w.writeUInt("Value", value);
    w.endBlock();
  }
  void load(SaveTreeReader& r) override {
    r.beginBlock("Counter");
    r.readUInt("Value", value, 0);
    r.endBlock();
  }
};
} // namespace

// The service's share: a newer cloud save blocks saving, the next load brings it down, and a
// good save goes up.
TEST_F(CloudCopy, TheSaveServiceLoadsTheNewerCloudSaveAndCopiesEachSaveUp) {
  // One worker set serves both services below. It is declared before them, so it is still there
  // when they are destroyed.
  KtWorkerSet set(&KtMemorySystem::getDefault(), 4096);
  KtThread thread("cloud_test_worker", 0);
  KtWorkerThreadTask worker("cloud_test_worker", &KtMemorySystem::getDefault(), 3, 0);
  set.addWorker(&worker);
  ASSERT_EQ(worker.startOn(thread), 0);
  ValueSection section;
  std::string cloudSave;
  {
    // This service has no container, so it writes only the local file and gives the test a
    // properly encoded save to work with.
    SaveSystemImplementation first;
    ASSERT_EQ(first.initialiseWith(&KtMemorySystem::getDefault(), &set, (root / "local").c_str()), 0);
    ASSERT_EQ(first.addSection(&section), 0);
    first.load();  // nothing is saved before a load
    first.awaitIdle();
    // Saves and loads run on the worker. Each one needs awaitIdle and then an update, which takes
    // in the result, before the test looks at it or starts the next.
    ASSERT_EQ(first.update(0.0f), 0);
    section.value = 9;
    first.save();
    first.awaitIdle();
    ASSERT_EQ(first.update(0.0f), 0);
    // Taken while the file holds 9. The save after it puts 5 into the local file, so the value
    // loaded later tells which of the two was read.
    cloudSave = withSaveCount(bytesOf(local()), 13);  // newer than the local one
    section.value = 5;
    first.save();
    first.awaitIdle();
    ASSERT_EQ(first.update(0.0f), 0);
    ASSERT_EQ(first.shutdown(), 0);
  }
  put(cloudFile(), cloudSave);
  SaveSystemImplementation service;
  ASSERT_EQ(service.initialiseWith(&KtMemorySystem::getDefault(), &set, (root / "local").c_str(), container.get()), 0);
  ASSERT_EQ(service.addSection(&section), 0);
  EXPECT_TRUE(service.isBlocked()) << "the scan at start-up found a newer cloud save";
  // Neither the local 5 nor the cloud's 9, so the check after the load cannot pass on a value left
  // in memory.
  section.value = 1;
  service.save();
  EXPECT_FALSE(service.isSaving()) << "saves wait for the reload";
  // The load copies the cloud file down before it reads, so the section gets 9, the local bytes
  // equal the cloud's and saving is allowed again.
  service.load();
  service.awaitIdle();
  ASSERT_EQ(service.update(0.0f), 0);
  EXPECT_FALSE(service.isBlocked());
  EXPECT_EQ(section.value, 9u) << "the cloud's save was loaded";
  EXPECT_EQ(bytesOf(local()), cloudSave);
  section.value = 11;
  service.save();
  service.awaitIdle();
  ASSERT_EQ(service.update(0.0f), 0);
  EXPECT_EQ(bytesOf(cloudFile()), bytesOf(local())) << "the new save went up";
  // Equal files alone would also fit if nothing had been saved, since both were the same after the
  // load. The change from the old bytes proves that a new save was written.
  EXPECT_NE(bytesOf(cloudFile()), cloudSave);
  ASSERT_EQ(service.shutdown(), 0);
}
