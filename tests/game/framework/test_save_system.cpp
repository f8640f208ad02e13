// The save service on a real "save" worker: the events of loads and saves in order, files from
// a newer build, texts too long or past the reader's limits, two saves in a row, the section
// list, memory warnings during a load, a pending reload, and a save killed mid-write.
#include "framework/message_system.h"
#include "framework/profile/save_tree.h"
#include "framework/save/save_file_layers.h"
#include "framework/save/save_game_file.h"
#include "framework/save/save_system_implementation.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/jobs/kt_worker_set.h"
#include "base/jobs/kt_worker_thread_task.h"
#include "base/sync/kt_signal.h"
#include "base/thread/kt_thread.h"
#include "support/kt_capture_log.h"

#include "base/debug/kt_debug_console.h"
#include "platform/ios/kt_engine_main.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;

std::vector<uint8_t> bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A section with one counter and, on demand, more strings or more text.
struct CounterSection : SaveSection {
  uint32_t value = 0;
  uint32_t strings = 0;   // string values printed
  uint32_t padding = 0;   // empty entries printed
  uint32_t countedSaves = 0;
  void countSave() override { ++countedSaves; }
  void save(SaveTreeWriter& w) override {
    w.beginBlock("Counter");
    w.writeUInt("Value", value);
    for (uint32_t i = 0; i < strings; ++i) w.writeString("s", "text");
    for (uint32_t i = 0; i < padding; ++i) w.writeEmpty("padding\\ entry\\ of\\ some\\ length");
    w.endBlock();
  }
  void load(SaveTreeReader& r) override {
    r.beginBlock("Counter");
    r.readUInt("Value", value, 0);
    r.endBlock();
  }
};

// Every save event, with its two payload bytes.
struct Events {
  std::vector<std::string> seen;
  MessageDelegate delegates[4];
  void hear(MessageSystem& bus) {
    const char* names[] = {"SaveLoadingStarted", "SaveLoadingFinished", "SaveSavingStarted", "SaveSaveingStarted"};
    for (int i = 0; i < 4; ++i) {
      delegates[i].callback = MessageDelegate::Callback::fromMember(this, &Events::onEvent);
      ASSERT_EQ(bus.subscribe(names[i], &delegates[i]), 0);
    }
  }
  void onEvent(MessageRecord* record) {
    const uint8_t* payload = reinterpret_cast<const uint8_t*>(record) + sizeof(MessageRecord);
    std::string name = record->hash == MessageSystem::hashName("SaveLoadingStarted")    ? "loading"
                       : record->hash == MessageSystem::hashName("SaveLoadingFinished") ? "loaded"
                       : record->hash == MessageSystem::hashName("SaveSavingStarted")   ? "saving"
                                                                                         : "saved";
    if (record->size == 12) name += " " + std::to_string(payload[0]) + std::to_string(payload[1]);
    if (record->size == 12 && payload[2] != 0) name += " damaged";
    seen.push_back(name);
  }
};

// A job that holds the worker until released (bounded), so a request stays pending.
struct GateJob : KtWorkerJob {
  KtSignal open{false, false};
  void execute(KtWorkerThreadTask*) override { (void)open.wait(5000); }
};

class SaveService : public ::testing::Test {
public:
  SaveService() : worker("save_test_worker", &KtMemorySystem::getDefault(), 3, 0) {
    set.addWorker(&worker);
    EXPECT_EQ(worker.startOn(workerThread), 0);
    folder = fs::path(::testing::TempDir()) / ("kova_save_" + std::to_string(getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    events.hear(bus);
    EXPECT_EQ(service.initialiseWith(&KtMemorySystem::getDefault(), &set, folder.c_str()), 0);
    EXPECT_EQ(service.addSection(&section), 0);
    // as the boot page does: nothing is saved before the first load is reported
    service.load();
    settle();
    events.seen.clear();
  }
  ~SaveService() override {
    EXPECT_EQ(service.shutdown(), 0);
    fs::remove_all(folder);
  }
  // Lets the worker finish what was asked, then the service report it.
  void settle() {
    service.awaitIdle();
    ASSERT_EQ(service.update(0.0f), 0);
  }
  fs::path file() const { return folder / "SaveGame.dat"; }
  void writeFile(uint32_t version, uint32_t value) {
    section.value = value;
    service.save();
    settle();
    if (version == SaveHeaderLayer::kVersion) return;
    std::vector<uint8_t> bytes = bytesOf(file());
    bytes[7] = static_cast<uint8_t>(version);
    std::ofstream(file(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  MessageSystem bus{&KtMemorySystem::getDefault()};
  Events events;
  KtWorkerSet set{&KtMemorySystem::getDefault(), 4096};
  KtThread workerThread{"save_test_worker", 0};
  KtWorkerThreadTask worker;
  fs::path folder;
  CounterSection section;
  SaveSystemImplementation service;
};
} // namespace

TEST_F(SaveService, TheFirstRunFindsNoFileAndReportsAFailedLoad) {
  KtCaptureLog log;
  service.load();
  settle();
  EXPECT_EQ(events.seen, (std::vector<std::string>{"loading", "loaded 00"}));
  EXPECT_FALSE(service.isLoading());
  EXPECT_FALSE(service.hasFailed());
  EXPECT_TRUE(log.contains("Save: no save file yet"));
}

TEST_F(SaveService, ASavedCounterComesBackOnTheNextLoad) {
  KtCaptureLog log;
  writeFile(SaveHeaderLayer::kVersion, 41);
  EXPECT_EQ(section.countedSaves, 1u);
  ASSERT_TRUE(fs::exists(file()));
  EXPECT_FALSE(fs::exists(folder / "SaveGame.dat.new"));
  section.value = 0;
  service.load();
  settle();
  EXPECT_EQ(section.value, 41u);
  EXPECT_EQ(events.seen, (std::vector<std::string>{"saving", "saved 10", "loading", "loaded 10"}));
  EXPECT_TRUE(log.contains("Save: block Counter\n"));
  EXPECT_TRUE(log.contains("Save: saving finished (success 1, Saves 0)")) << "no lead player: the header counts 0";
  EXPECT_TRUE(log.contains("Save: loading finished (success 1, newer version 0)"));
}

TEST_F(SaveService, AFileFromANewerBuildFailsTheLoadAndStopsEverySave) {
  writeFile(11, 5);
  const std::vector<uint8_t> newer = bytesOf(file());
  events.seen.clear();
  section.value = 0;
  service.load();
  settle();
  EXPECT_EQ(events.seen, (std::vector<std::string>{"loading", "loaded 01"}));
  EXPECT_EQ(section.value, 0u);
  EXPECT_TRUE(service.hasFailed());
  service.save();
  settle();
  EXPECT_EQ(events.seen.size(), 2u) << "no save is even started";
  EXPECT_EQ(bytesOf(file()), newer);
}

// The player is told, not only the log: the file is kept for the build that wrote it, and the
// run's exit code says nothing of this run is kept.
TEST_F(SaveService, AFileFromANewerBuildIsToldOnStandardError) {
  writeFile(255, 5);
  ::testing::internal::CaptureStderr();
  service.load();
  settle();
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("was written by a newer version of the game (save version 255, this one reads 10); it is kept as it is, "
                      "and this run will not save"),
            std::string::npos)
      << told;
  EXPECT_NE(told.find(file().string()), std::string::npos) << told;
  EXPECT_NE(ktEngineUnkeptProgress(), 0);
}

// Before a load has been reported the sections hold only their defaults: a save then would
// replace the player's profile, so it writes nothing, and the console says why.
TEST_F(SaveService, NothingIsSavedBeforeTheLoadHasFinished) {
  writeFile(SaveHeaderLayer::kVersion, 41);
  const std::vector<uint8_t> profile = bytesOf(file());
  ASSERT_EQ(service.shutdown(), 0);
  events.seen.clear();
  KtDebugConsole& console = KtDebugConsole::instance();
  const bool ownsConsole = !console.isInitialised();
  if (ownsConsole) {
    ASSERT_EQ(console.initialise(&KtMemorySystem::getDefault(), nullptr, KtConsoleSettings(), nullptr, nullptr), 0);
  }
  {
    SaveSystemImplementation fresh;
    CounterSection defaults;
    ASSERT_EQ(fresh.initialiseWith(&KtMemorySystem::getDefault(), &set, folder.c_str()), 0);
    ASSERT_EQ(fresh.addSection(&defaults), 0);
    KtCaptureLog log;
    ASSERT_EQ(fresh.update(0.0f), 0);  // the commands join the console
    fresh.save();
    ASSERT_EQ(console.submitLine("save_system_save"), 0);
    fresh.awaitIdle();
    ASSERT_EQ(fresh.update(0.0f), 0);
    EXPECT_TRUE(events.seen.empty()) << "no save started";
    EXPECT_EQ(defaults.countedSaves, 0u);
    EXPECT_EQ(bytesOf(file()), profile);
    EXPECT_TRUE(log.contains("Save: the save has not finished loading; nothing written"));
    EXPECT_TRUE(log.contains("Not saved: the save has not finished loading"));
    EXPECT_FALSE(log.contains("Saving ..."));
    // once loaded, the console's save writes what was loaded
    fresh.load();
    fresh.awaitIdle();
    ASSERT_EQ(fresh.update(0.0f), 0);
    EXPECT_EQ(defaults.value, 41u);
    ASSERT_EQ(console.submitLine("save_system_save"), 0);
    fresh.awaitIdle();
    ASSERT_EQ(fresh.update(0.0f), 0);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"loading", "loaded 10", "saving", "saved 10"}));
    EXPECT_EQ(fresh.shutdown(), 0);
  }
  (void)console.clearCommands();
  if (ownsConsole) (void)console.shutdown();
  ASSERT_EQ(service.initialiseWith(&KtMemorySystem::getDefault(), &set, folder.c_str()), 0);
}

// A save the folder does not take (here the temporary file's name is held by a folder, which
// even root cannot open for writing) is told on standard error once, each failure is logged,
// the old save stays, and the run's exit code says progress was lost.
TEST_F(SaveService, ASaveThatCannotBeWrittenIsToldAndSetsTheExitCode) {
  writeFile(SaveHeaderLayer::kVersion, 5);
  const std::vector<uint8_t> kept = bytesOf(file());
  fs::create_directory(folder / "SaveGame.dat.new");
  events.seen.clear();
  KtCaptureLog log;
  ::testing::internal::CaptureStderr();
  section.value = 6;
  service.save();
  settle();
  service.save();
  settle();
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(events.seen, (std::vector<std::string>{"saving", "saved 00", "saving", "saved 00"}));
  EXPECT_EQ(bytesOf(file()), kept);
  const std::string line = "kova: the game could not be saved to \"" + file().string() + "\" (code 5: ";
  ASSERT_NE(told.find(line), std::string::npos) << told;
  EXPECT_EQ(told.find(line, told.find(line) + 1), std::string::npos) << "told once: " << told;
  EXPECT_NE(told.find("progress made in this run is not kept"), std::string::npos) << told;
  const std::string logged = log.text(), failure = "Save: \"" + file().string() + "\" not written (code 5";
  const size_t first = logged.find(failure);
  ASSERT_NE(first, std::string::npos) << logged;
  EXPECT_NE(logged.find(failure, first + 1), std::string::npos) << "each failure logged: " << logged;
  EXPECT_NE(ktEngineUnkeptProgress(), 0);
}

// Each way a save gets damaged: its bytes are kept under a name of their own, the previous good
// save is loaded instead, the player is told, and the next save writes a new file beside them.
TEST_F(SaveService, ADamagedSaveIsKeptAsideAndThePreviousSaveLoaded) {
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>&);
  } cases[] = {
      {"cut to half", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
      {"one data byte flipped", [](std::vector<uint8_t>& b) { b[b.size() / 2] ^= 0x10; }},
      {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
      {"random", [](std::vector<uint8_t>& b) {
         std::mt19937 random(77);
         for (uint8_t& byte : b) byte = static_cast<uint8_t>(random());
       }},
      {"random after a good header", [](std::vector<uint8_t>& b) {
         std::mt19937 random(78);
         for (size_t i = 91; i < b.size(); ++i) b[i] = static_cast<uint8_t>(random());
       }},
  };
  for (const Case& c : cases) {
    for (const char* name : {"SaveGame.dat", "SaveGame.dat.backup", "SaveGame.dat.bad"}) fs::remove(folder / name);
    writeFile(SaveHeaderLayer::kVersion, 5);
    writeFile(SaveHeaderLayer::kVersion, 7);  // the save of 5 becomes the backup
    std::vector<uint8_t> damaged = bytesOf(file());
    c.damage(damaged);
    std::ofstream(file(), std::ios::binary).write(reinterpret_cast<const char*>(damaged.data()), damaged.size());
    events.seen.clear();
    section.value = 0;
    KtCaptureLog log;
    ::testing::internal::CaptureStderr();
    service.load();
    settle();
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(events.seen, (std::vector<std::string>{"loading", "loaded 10 damaged"})) << c.what;
    EXPECT_EQ(section.value, 5u) << c.what << ": the backup is loaded";
    EXPECT_FALSE(fs::exists(file())) << c.what;
    EXPECT_EQ(bytesOf(folder / "SaveGame.dat.bad"), damaged) << c.what;
    EXPECT_NE(told.find("cannot be read; it is kept as \"" + (folder / "SaveGame.dat.bad").string() +
                        "\" and the previous save was loaded instead"),
              std::string::npos)
        << c.what << ": " << told;
    EXPECT_TRUE(log.contains("Save: loaded the previous save")) << c.what;
    // saving goes on into a new file; the damaged bytes and the backup stay
    const std::vector<uint8_t> backup = bytesOf(folder / "SaveGame.dat.backup");
    section.value = 9;
    service.save();
    settle();
    EXPECT_EQ(bytesOf(folder / "SaveGame.dat.bad"), damaged) << c.what;
    EXPECT_EQ(bytesOf(folder / "SaveGame.dat.backup"), backup) << c.what;
    section.value = 0;
    service.load();
    settle();
    EXPECT_EQ(section.value, 9u) << c.what;
    EXPECT_FALSE(service.hasFailed()) << c.what;
  }
}

TEST_F(SaveService, WhenTheBackupIsDamagedTooBothAreKeptAndTheDefaultsStay) {
  writeFile(SaveHeaderLayer::kVersion, 5);
  writeFile(SaveHeaderLayer::kVersion, 7);
  fs::resize_file(file(), 50);
  fs::resize_file(folder / "SaveGame.dat.backup", 0);
  std::ofstream(folder / "SaveGame.dat.bad", std::ios::binary) << "an older damaged save";
  events.seen.clear();
  section.value = 3;
  ::testing::internal::CaptureStderr();
  service.load();
  settle();
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(events.seen, (std::vector<std::string>{"loading", "loaded 00 damaged"}));
  EXPECT_EQ(section.value, 3u);
  EXPECT_EQ(fs::file_size(folder / "SaveGame.dat.bad2"), 50u) << "an earlier damaged copy is not replaced";
  EXPECT_EQ(bytesOf(folder / "SaveGame.dat.bad").size(), 21u);
  EXPECT_TRUE(fs::exists(folder / "SaveGame.dat.backup.bad"));
  EXPECT_NE(told.find("the game starts from a new profile"), std::string::npos) << told;
  service.save();
  settle();
  EXPECT_TRUE(fs::exists(file()));
  EXPECT_EQ(fs::file_size(folder / "SaveGame.dat.bad2"), 50u);
}

TEST_F(SaveService, ALostLatestSaveFallsBackToTheBackup) {
  writeFile(SaveHeaderLayer::kVersion, 5);
  writeFile(SaveHeaderLayer::kVersion, 7);
  fs::remove(file());
  section.value = 0;
  service.load();
  settle();
  EXPECT_EQ(section.value, 5u);
}

// A second run on the same folder is told the folder is in use and writes nothing, so neither
// run's progress is overwritten by the other; once the first is gone, the folder is free.
TEST_F(SaveService, ASecondRunOnTheFolderLoadsButDoesNotSave) {
  writeFile(SaveHeaderLayer::kVersion, 5);
  const std::vector<uint8_t> first = bytesOf(file());
  CounterSection otherSection;
  {
    SaveSystemImplementation second;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(second.initialiseWith(&KtMemorySystem::getDefault(), &set, folder.c_str()), 0);
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("is in use by another run; this run will not save"), std::string::npos) << told;
    ASSERT_EQ(second.addSection(&otherSection), 0);
    second.load();
    second.awaitIdle();
    ASSERT_EQ(second.update(0.0f), 0);
    EXPECT_EQ(otherSection.value, 5u);
    otherSection.value = 99;
    second.save();
    second.awaitIdle();
    ASSERT_EQ(second.update(0.0f), 0);
    EXPECT_EQ(bytesOf(file()), first);
    EXPECT_EQ(second.shutdown(), 0);
  }
  ASSERT_EQ(service.shutdown(), 0);
  SaveSystemImplementation third;
  ASSERT_EQ(third.initialiseWith(&KtMemorySystem::getDefault(), &set, folder.c_str()), 0);
  ASSERT_EQ(third.addSection(&otherSection), 0);
  third.load();
  third.awaitIdle();
  ASSERT_EQ(third.update(0.0f), 0);
  otherSection.value = 99;
  third.save();
  third.awaitIdle();
  ASSERT_EQ(third.update(0.0f), 0);
  EXPECT_NE(bytesOf(file()), first) << "the folder is free once the first run is gone";
  EXPECT_EQ(third.shutdown(), 0);
}

TEST_F(SaveService, TextsTooLongOrPastTheReadersLimitsAreDroppedAndTheFileKept) {
  writeFile(SaveHeaderLayer::kVersion, 5);
  const std::vector<uint8_t> good = bytesOf(file());
  struct Case {
    const char* what;
    uint32_t strings, padding;
    const char* line;
  } cases[] = {{"a text over 102400 bytes", 0, 3000, "passes 102400 bytes"},
               {"a 33rd string", 33, 0, "breaks a limit of the reader"}};
  for (const Case& c : cases) {
    section.strings = c.strings, section.padding = c.padding;
    events.seen.clear();
    KtCaptureLog log;
    service.save();
    settle();
    EXPECT_EQ(events.seen, (std::vector<std::string>{"saving", "saved 00"})) << c.what;
    EXPECT_TRUE(log.contains(c.line)) << c.what << "\n" << log.text();
    EXPECT_EQ(bytesOf(file()), good) << c.what;
  }
}

TEST_F(SaveService, TwoSavesInARowAreReportedInOrder) {
  service.save();
  service.save();  // waits until the first has been reported
  settle();
  EXPECT_EQ(events.seen, (std::vector<std::string>{"saving", "saved 10", "saving", "saved 10"}));
  EXPECT_EQ(section.countedSaves, 2u);
}

TEST_F(SaveService, ASectionLeavesTheListOnlyWhenItIsThere) {
  CounterSection other;
  EXPECT_EQ(service.removeSection(&other), KtErr::kNotFound);
  EXPECT_EQ(service.addSection(&other), 0);
  EXPECT_EQ(service.addSection(&other), 0) << "listed once";
  EXPECT_EQ(service.removeSection(&other), 0);
  EXPECT_EQ(service.removeSection(&other), KtErr::kNotFound);
  service.save();
  settle();
  EXPECT_EQ(section.countedSaves, 1u);
  EXPECT_EQ(other.countedSaves, 0u);
}

TEST_F(SaveService, AMemoryWarningDuringALoadKeepsTheParsersTables) {
  writeFile(SaveHeaderLayer::kVersion, 3);
  GateJob gate;
  ASSERT_EQ(set.submitJob(&gate), 0);
  service.load();  // queued behind the gate
  EXPECT_TRUE(service.isLoading());
  service.onMemoryWarning();
  EXPECT_TRUE(service.hasParserStorage());
  EXPECT_TRUE(service.hasWorkBuffers());
  (void)gate.open.set();
  gate.awaitIdle();
  settle();
  EXPECT_EQ(section.value, 3u);
  service.onMemoryWarning();
  EXPECT_FALSE(service.hasParserStorage());
  EXPECT_FALSE(service.hasWorkBuffers());
}

TEST_F(SaveService, APendingReloadMakesSaveDoNothing) {
  SaveSystemImplementation::setReloadPending(true);
  EXPECT_TRUE(service.isBlocked());
  service.save();
  settle();
  EXPECT_TRUE(events.seen.empty());
  EXPECT_FALSE(fs::exists(file()));
  service.load();  // a load clears it on the worker
  settle();
  EXPECT_FALSE(service.isBlocked());
}

// The console's "save_system_save" writes the save now and "save_system_reload" asks for the
// reset and reload; with an argument neither runs.
TEST_F(SaveService, TheConsoleSavesNowOrAsksForAReload) {
  KtDebugConsole& console = KtDebugConsole::instance();
  const bool ownsConsole = !console.isInitialised();
  if (ownsConsole) {
    ASSERT_EQ(console.initialise(&KtMemorySystem::getDefault(), nullptr, KtConsoleSettings(), nullptr, nullptr), 0);
  }
  KtCaptureLog log;
  ASSERT_EQ(service.update(0.0f), 0);  // the commands join the console
  ASSERT_EQ(service.update(0.0f), 0);  // once
  ASSERT_EQ(console.submitLine("save_system_save now"), 0);
  settle();
  EXPECT_TRUE(events.seen.empty()) << "an argument: not run";
  section.value = 7;
  ASSERT_EQ(console.submitLine("save_system_save"), 0);
  settle();
  EXPECT_EQ(events.seen, (std::vector<std::string>{"saving", "saved 10"}));
  EXPECT_TRUE(log.contains("Saving ..."));
  ASSERT_EQ(console.submitLine("save_system_reload"), 0);
  EXPECT_TRUE(service.isBlocked());
  EXPECT_TRUE(log.contains("Reset game and reload save ..."));
  service.load();  // the game's reload clears it
  settle();
  EXPECT_FALSE(service.isBlocked());
  EXPECT_EQ(section.value, 7u);
  // A table that lost them gets them again at the next update.
  auto listed = [&console](const char* name) {
    for (const KtConsoleCommand* command : console.getCommands())
      if (std::string(command->name) == name) return true;
    return false;
  };
  ASSERT_EQ(console.unregisterCommand("save_system_save"), 0);
  ASSERT_EQ(service.update(0.0f), 0);
  EXPECT_TRUE(listed("save_system_save"));
  (void)console.clearCommands();
  if (ownsConsole) (void)console.shutdown();
}

// A child saves in a loop, alternating two texts, and is killed at a random moment: the file it
// leaves is always one of the two whole saves.
TEST(SaveGameFileWrite, AKilledWriterLeavesTheOldSaveOrTheNewOneNeverATornOne) {
  const fs::path folder = fs::path(::testing::TempDir()) / ("kova_save_kill_" + std::to_string(getpid()));
  fs::remove_all(folder);
  SaveGameFile saveFile(folder.c_str());
  SaveFileLayers layers(&KtMemorySystem::getDefault(), kSaveCipherKey);
  std::string texts[2] = {std::string(), std::string()};
  for (int i = 0; i < 3000; ++i) texts[0] += "a = uint " + std::to_string(i) + "\n", texts[1] += "b = int -" + std::to_string(i) + "\n";
  std::vector<uint8_t> files[2];
  std::vector<uint8_t> work(122880);
  for (int i = 0; i < 2; ++i) {
    files[i].resize(122880);
    uint32_t length = 122880;
    SaveHeaderInfo header{};
    header.version = 10;
    ASSERT_EQ(layers.encodeFile(reinterpret_cast<const uint8_t*>(texts[i].data()), static_cast<uint32_t>(texts[i].size()), header,
                                work.data(), 122880, files[i].data(), length), 0);
    files[i].resize(length);
  }
  ASSERT_EQ(saveFile.write(files[0].data(), static_cast<uint32_t>(files[0].size())), 0);
  std::mt19937 random(1234);
  for (int round = 0; round < 12; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // writes as fast as it can; a byte on the pipe after each whole save
      for (uint32_t n = 0;; ++n) {
        const std::vector<uint8_t>& bytes = files[n % 2];
        if (saveFile.write(bytes.data(), static_cast<uint32_t>(bytes.size())) != 0) _exit(2);
        if (::write(ready[1], "x", 1) != 1) _exit(3);
      }
    }
    close(ready[1]);
    char mark = 0;
    ASSERT_EQ(read(ready[0], &mark, 1), 1) << "the child finished a save";
    usleep(static_cast<useconds_t>(random() % 3000));  // the moment of the kill, not a wait for a result
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(ready[0]);
    const std::vector<uint8_t> left = bytesOf(saveFile.path());
    EXPECT_TRUE(left == files[0] || left == files[1]) << "round " << round << ": " << left.size() << " bytes";
    std::vector<uint8_t> text(102400);
    uint32_t textLength = 102400;
    SaveHeaderInfo header{};
    EXPECT_EQ(layers.decodeFile(left.data(), static_cast<uint32_t>(left.size()), header, work.data(), 122880, text.data(), textLength), 0);
  }
  fs::remove_all(folder);
}
