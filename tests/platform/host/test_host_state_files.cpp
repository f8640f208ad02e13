// The host stand-ins behind the cloud copy, the reminders and the own dialogs: the cloud
// container's items, versions and state file; the notification schedule's file; the dialogs'
// mail. Each file's damaged contents are refused with a code and a log line.
#include "platform/host/kt_cloud_container.h"
#include "platform/host/kt_host_dialogs.h"
#include "platform/host/kt_notification_scheduler.h"

#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Gives a test its own temporary folder, in which put() lays out files for the code under test and
// get() reads back what that code wrote. The three aliases reuse this one fixture under separate
// suite names. Tests of the pure text formats need no folder and pass strings straight to the
// parsers. Both helpers work in binary mode, so contents are compared byte for byte.
class HostFolder : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and the test name keep tests that run side by side in separate processes out
    // of each other's folders.
    root = fs::path(::testing::TempDir()) / ("kova_host_" + std::to_string(getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut off never reached TearDown(), and a later process may get the same id, so
    // leftovers are cleared first.
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
  static void put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the code under test opens it.
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The input stream is in a failed state if the file could not be opened. An empty file gives
    // an empty string instead, so the two stay distinct.
    return in ? text.str() : "<missing>";
  }
  fs::path root;
};

using CloudContainer = HostFolder;
using NotificationSchedule = HostFolder;
using HostDialogs = HostFolder;
} // namespace

TEST(CloudState, DamagedLinesAreSkippedWithACodeAndTheGoodOnesKept) {
  struct Case {
    const char* text;
    KtErrorCode code;
    // How many lines survive. In the colour row the unknown key costs only its own line, so the
    // code is kInvalid and yet one line is kept.
    size_t kept;
  } cases[] = {
      {"SaveGame.dat downloaded=0 uploaded=1 conflicts=1\n", 0, 1},
      {"# a comment\n\n   \nSaveGame.dat\n", 0, 1},
      {"SaveGame.dat downloaded=2\n", KtErr::kInvalid, 0},
      {"SaveGame.dat downloaded\n", KtErr::kInvalid, 0},
      {"SaveGame.dat colour=1\nsub/SaveGame.dat uploaded=0\n", KtErr::kInvalid, 1},
      {"/etc/SaveGame.dat uploaded=1\n", KtErr::kInvalid, 0},
      {"../SaveGame.dat uploaded=1\n", KtErr::kInvalid, 0},
      {"downloaded=1\n", KtErr::kInvalid, 0},
      {"SaveGame.dat uploaded=1x\n", KtErr::kInvalid, 0},
      {"\x01\xff junk \x00 more", KtErr::kInvalid, 0},
  };
  for (const Case& c : cases) {
    KtCaptureLog log;
    std::vector<KtCloudContainer::StateLine> lines;
    EXPECT_EQ(KtCloudContainer::parseState(c.text, std::strlen(c.text), lines), c.code) << c.text;
    EXPECT_EQ(lines.size(), c.kept) << c.text;
    // Compared both ways: a good row must also log nothing.
    EXPECT_EQ(log.contains("Cloud: state line"), c.code != 0) << c.text;
  }
  std::string many;
  // Forty lines are more than the list may hold. The result is kNoMemory, but the list stays
  // filled up to its limit.
  for (int i = 0; i < 40; ++i) many += "f" + std::to_string(i) + "/SaveGame.dat uploaded=1\n";
  std::vector<KtCloudContainer::StateLine> lines;
  EXPECT_EQ(KtCloudContainer::parseState(many.data(), many.size(), lines), KtErr::kNoMemory);
  EXPECT_EQ(lines.size(), KtCloudContainer::kMaxStateLines);
}

TEST_F(CloudContainer, ItemsCarryTheirFlagsAndAListedItemMayNotBeDownloadedYet) {
  put(root / "SaveGame.dat", "root");
  put(root / "other" / "SaveGame.dat", "other");
  // Its file name is "1", not "SaveGame.dat", so the query must not list it.
  put(root / "SaveGame.dat.versions" / "1", "version");
  // The second line names an item with no file on disk. It is still listed, marked as not
  // downloaded, which brings the count to three.
  put(root / "cloud_state.txt", "other/SaveGame.dat uploaded=0\nlater/SaveGame.dat downloaded=0\n");
  std::unique_ptr<KtCloudContainer> cloud(KtCloudContainer::create("folder", root.c_str(), "me"));
  const std::vector<KtCloudItem> items = cloud->query("SaveGame.dat");
  // The checks below rely on the order: the root's file, then "later", then "other".
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].path, (root / "SaveGame.dat").string());
  EXPECT_TRUE(items[0].downloaded && items[0].uploaded && !items[0].hasConflicts) << "a file without a line is settled";
  EXPECT_EQ(items[1].path, (root / "later" / "SaveGame.dat").string());
  EXPECT_FALSE(items[1].downloaded);
  EXPECT_FALSE(items[2].uploaded);
  std::unique_ptr<KtCloudContainer> none(KtCloudContainer::create("null", nullptr, nullptr));
  // The null variant answers with empty results, so a caller needs no special case for it.
  EXPECT_TRUE(none->query("SaveGame.dat").empty());
  EXPECT_TRUE(none->containerPath().empty());
  EXPECT_TRUE(none->identityToken().empty());
  EXPECT_EQ(KtCloudContainer::create("icloud", nullptr, nullptr), nullptr);
}

TEST_F(CloudContainer, AChosenVersionReplacesTheItemAndTheOthersGo) {
  const fs::path item = root / "SaveGame.dat";
  put(item, "current");
  put(root / "SaveGame.dat.versions" / "1", "first");
  put(root / "SaveGame.dat.versions" / "2", "second");
  put(root / "cloud_state.txt", "SaveGame.dat conflicts=1\n");
  std::unique_ptr<KtCloudContainer> cloud(KtCloudContainer::create("folder", root.c_str(), "me"));
  // versions[1] is expected to be the file named "2", so the list has to come in name order.
  const std::vector<std::string> versions = cloud->conflictVersions(item.c_str());
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(cloud->replaceWithVersion(item.c_str(), versions[1].c_str()), 0);
  EXPECT_EQ(get(item), "second");
  // This has to follow the replacement, because it deletes the folder that the chosen version is
  // copied from.
  EXPECT_EQ(cloud->removeOtherVersions(item.c_str()), 0);
  EXPECT_FALSE(fs::exists(root / "SaveGame.dat.versions"));
  EXPECT_EQ(cloud->markConflictsResolved(item.c_str()), 0);
  EXPECT_FALSE(cloud->query("SaveGame.dat")[0].hasConflicts);
  // The line is written back with all three flags, although it came in with conflicts alone; the
  // other two take the settled value 1.
  EXPECT_EQ(get(root / "cloud_state.txt"), "SaveGame.dat downloaded=1 uploaded=1 conflicts=0\n");
  KtCaptureLog log;
  // The version's file is gone by now as well, but the log line shows that the item's path is what
  // was refused.
  EXPECT_EQ(cloud->replaceWithVersion("/elsewhere/SaveGame.dat", versions[0].c_str()), KtErr::kInvalid);
  EXPECT_TRUE(log.contains("is not in the container"));
}

TEST(NotificationScheduleText, ASchedulePassesThroughItsFileUnchanged) {
  std::vector<KtLocalNotification> schedule(2);
  // The quotes and the line break have to be escaped in JSON, so a slip in either direction would
  // change this text.
  schedule[0].fireDate = 1700000000, schedule[0].alertBody = "Come \"back\"\n", schedule[0].alertAction = "Play";
  schedule[0].payload = "to_single_player", schedule[0].badge = 1;
  schedule[1].fireDate = 1700086400, schedule[1].alertBody = "Energy", schedule[1].payload = "to_main_menu";
  const std::string text = KtNotificationScheduler::format(schedule);
  std::vector<KtLocalNotification> read;
  ASSERT_EQ(KtNotificationScheduler::parse(text.data(), text.size(), read), 0);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].fireDate, 1700000000);
  EXPECT_EQ(read[0].alertBody, "Come \"back\"\n");
  EXPECT_EQ(read[0].alertAction, "Play");
  EXPECT_EQ(read[0].payload, "to_single_player");
  EXPECT_EQ(read[0].badge, 1);
  // The second entry sets neither a time zone nor repetition, so these are the values an untouched
  // entry comes back with.
  EXPECT_EQ(read[1].timeZone, "default");
  EXPECT_FALSE(read[1].repeats);
}

TEST(NotificationScheduleText, DamagedSchedulesAreRefusedWholeWithACode) {
  struct Case {
    const char* text;
    // Bad syntax, bad fields and gaps in the numbering give kMalformed. Key "64" also leaves a gap
    // but gives kNoMemory, so the limit is checked before the gap.
    KtErrorCode code;
  } cases[] = {
      {"", KtErr::kMalformed},
      {"{\"notifications\":{\"0\":{\"fireDate\":1,\"alertBody\":\"a\"}", KtErr::kMalformed},  // cut short
      {"{\"notifications\":{\"0\":{\"alertBody\":\"a\"}}}", KtErr::kMalformed},                // no date
      {"{\"notifications\":{\"0\":{\"fireDate\":1}}}", KtErr::kMalformed},                     // no body
      {"{\"notifications\":{\"1\":{\"fireDate\":1,\"alertBody\":\"a\"}}}", KtErr::kMalformed},  // a gap
      {"{\"notifications\":{\"0\":{\"fireDate\":1.5,\"alertBody\":\"a\"}}}", KtErr::kMalformed},
      {"{\"notifications\":{\"0\":{\"fireDate\":1e300,\"alertBody\":\"a\"}}}", KtErr::kMalformed},
      {"{\"notifications\":{\"-1\":{\"fireDate\":1,\"alertBody\":\"a\"}}}", KtErr::kMalformed},
      {"{\"notifications\":{\"0\":{\"fireDate\":1,\"alertBody\":\"a\",\"sound\":\"x\"}}}", KtErr::kMalformed},
      {"{\"other\":1}", KtErr::kMalformed},
      {"{\"notifications\":{\"64\":{\"fireDate\":1,\"alertBody\":\"a\"}}}", KtErr::kNoMemory},
      {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]", KtErr::kOutOfRange},
  };
  for (const Case& c : cases) {
    KtCaptureLog log;
    // Starts with one entry, so the empty result shows that a failed parse clears the output.
    // Unlike the cloud state, no good part is kept.
    std::vector<KtLocalNotification> read(1);
    EXPECT_EQ(KtNotificationScheduler::parse(c.text, std::strlen(c.text), read), c.code) << c.text;
    EXPECT_TRUE(read.empty()) << c.text;
    EXPECT_TRUE(log.contains("Notifications: the schedule is not readable")) << c.text;
  }
}

TEST_F(NotificationSchedule, TheFileKeepsTheScheduleAcrossRunsAndADamagedOneStartsEmpty) {
  const fs::path file = root / KtNotificationScheduler::kFileName;
  {
    // The block destroys this scheduler, so the next one can learn of the reminder only from the
    // file.
    KtNotificationScheduler scheduler(file.c_str());
    KtLocalNotification reminder;
    reminder.fireDate = 1700000000, reminder.alertBody = "Come back", reminder.badge = 1;
    EXPECT_EQ(scheduler.schedule(reminder), 0);
  }
  KtNotificationScheduler again(file.c_str());
  ASSERT_EQ(again.load(), 0);
  ASSERT_EQ(again.scheduled().size(), 1u);
  EXPECT_EQ(again.scheduled()[0].alertBody, "Come back");
  again.cancelAll();
  EXPECT_TRUE(again.scheduled().empty());
  // The file is already rewritten while the scheduler still lives, and an empty schedule keeps its
  // outer object so that it can be read again.
  EXPECT_EQ(get(file), "{\"notifications\":{}}\n");
  KtLocalNotification reminder;
  reminder.alertBody = "x";
  // The same reminder fills the whole schedule, so equal entries are not merged and each takes a
  // place.
  for (uint32_t i = 0; i < KtNotificationScheduler::kMaxScheduled; ++i) ASSERT_EQ(again.schedule(reminder), 0);
  EXPECT_EQ(again.schedule(reminder), KtErr::kNoMemory);
  put(file, "{\"notifications\":{\"0\":");
  KtCaptureLog log;
  KtNotificationScheduler damaged(file.c_str());
  EXPECT_EQ(damaged.load(), KtErr::kMalformed);
  EXPECT_TRUE(damaged.scheduled().empty());
  // One byte over the limit: kOverflow shows that the file is turned down for its size, not for
  // its text.
  put(file, std::string(KtNotificationScheduler::kMaxFileBytes + 1, ' '));
  EXPECT_EQ(damaged.load(), KtErr::kOverflow);
  EXPECT_TRUE(log.contains("Notifications: cannot read"));
}

TEST_F(HostDialogs, MailIsWrittenWithItsAttachmentBesideAndWithoutAnAccountRefused) {
  std::unique_ptr<KtHostDialogs> dialogs(KtHostDialogs::create("host"));
  EXPECT_FALSE(dialogs->canSendMail()) << "no folder configured";
  // Without a mail folder sending is refused with a code of its own, and canSendMail() lets a
  // caller ask beforehand.
  EXPECT_EQ(dialogs->sendMail("a@b", "s", "b", nullptr, 0, nullptr, nullptr), KtErr::kNotSetUp);
  dialogs->setMailFolder(root.c_str());
  ASSERT_TRUE(dialogs->canSendMail());
  // Holds a zero byte, so the attachment has to be written by its length and not as a C string.
  const uint8_t save[] = {'V', 'K', 0, 1};
  ASSERT_EQ(dialogs->sendMail("support@x", "Problem", "Body text\n", save, sizeof(save), "SaveGame.dat",
                              "application/octet-stream"),
            0);
  EXPECT_EQ(get(root / "report_1.txt"),
            "To: support@x\nSubject: Problem\nAttachment: SaveGame.dat (application/octet-stream)\n\nBody text\n");
  // The explicit length 4 keeps the bytes from the zero onwards, which a string built from the
  // bare literal would lose.
  EXPECT_EQ(get(root / "report_1_SaveGame.dat"), std::string("VK\0\1", 4));
  std::unique_ptr<KtHostDialogs> none(KtHostDialogs::create("null"));
  none->showAlert("T", "M", nullptr, 0);
  // The null variant records the alert as text instead of showing it, which lets a test see what
  // would have appeared.
  EXPECT_EQ(none->shown, (std::vector<std::string>{"alert \"T\": M"}));
  EXPECT_FALSE(none->textAlertAnswer().answers);
  EXPECT_FALSE(none->canSendMail());
}
