// The UI's own dialogs over the null platform dialogs: the name entry's 16-character rule and
// its answers, the problem report with and without a mail account, the achievements view and
// the terms link.
#include "framework/player.h"
#include "framework/players_system.h"
#include "ui/dialogs/email_composer_ui.h"
#include "ui/dialogs/enter_name_alert.h"
#include "ui/dialogs/game_center_achievements.h"

#include "base/core/kt_path.h"
#include "platform/host/kt_host_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

// Runs the UI's dialogs against recording or scripted platform dialogs and checks what they leave
// behind. The fixture installs a set that never answers and names the lead player Ada, so a test
// either calls the dialog's callbacks by hand or installs its own host set with a scripted answer
// or a mail folder. Results are read from the profile's name, the list of things shown, or files
// on disk. The installed set is a raw pointer, so a test that installs its own puts the fixture's
// back before its own is destroyed.
class UiDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    KtHostDialogs::setStandard(dialogs.get());
    lead.profile = &profile;
    std::snprintf(profile.driver.playerName, sizeof(profile.driver.playerName), "%s", "Ada");
    players.setLeadPlayer(&lead);
  }
  void TearDown() override {
    // Cleared before the members are destroyed; otherwise the installed pointer would outlive the
    // dialogs it points to.
    KtHostDialogs::setStandard(nullptr);
    players.setLeadPlayer(nullptr);
  }
  std::unique_ptr<KtHostDialogs> dialogs{KtHostDialogs::create("null")};
  PlayersSystem players;
  Player lead;
  PlayerProfile profile;
};

// An absent file gives "<missing>" and an empty one "", because a failed open leaves the input
// stream in error and an empty read does not. The empty attachment check further down rests on
// that difference.
std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return in ? text.str() : "<missing>";
}
} // namespace

TEST_F(UiDialogs, TheNameFieldTakesSixteenCharactersAndRefusesAPastePassingThemWhole) {
  EnterNameAlert::showNew();
  ASSERT_TRUE(EnterNameAlert::isShowing()) << "the null dialogs never answer";
  EnterNameAlert* alert = EnterNameAlert::current();
  EXPECT_EQ(alert->fieldText(), "Ada");
  // Replacing the 3 letters of Ada with 16 gives 3 - 3 + 16 = 16, just allowed. The length after
  // the edit is what counts: one more letter at the end makes 17, while swapping the last one
  // stays at 16 - 1 + 1.
  EXPECT_TRUE(alert->textFieldShouldChangeCharactersInRange(0, 3, "ABCDEFGHIJKLMNOP"));
  EXPECT_EQ(alert->fieldText().size(), 16u);
  EXPECT_FALSE(alert->textFieldShouldChangeCharactersInRange(16, 0, "Q")) << "a 17th character";
  EXPECT_TRUE(alert->textFieldShouldChangeCharactersInRange(15, 1, "Z")) << "a replacement keeps 16";
  EXPECT_TRUE(alert->textFieldShouldChangeCharactersInRange(0, 16, ""));
  EXPECT_TRUE(alert->textFieldShouldChangeCharactersInRange(0, 0, "Grace"));
  EXPECT_FALSE(alert->textFieldShouldChangeCharactersInRange(5, 0, " Hopper of Navy")) << "5 + 12 would pass 16";
  EXPECT_EQ(alert->fieldText(), "Grace") << "refused whole";
  // Grace plus one letter would be only 6 characters, so here the position refuses the edit: 9
  // lies past the end of a 5-character text.
  EXPECT_FALSE(alert->textFieldShouldChangeCharactersInRange(9, 0, "x")) << "outside the text";
  EXPECT_TRUE(alert->textFieldShouldReturn());
  EXPECT_FALSE(EnterNameAlert::isShowing());
  EXPECT_STREQ(profile.driver.playerName, "Grace");
}

TEST_F(UiDialogs, AScriptedAnswerIsTypedAndOkOrCancelDecides) {
  struct Case {
    const char* typed;
    int32_t button;
    const char* name;
  } cases[] = {
      {"Lin", EnterNameAlert::kOkButton, "Lin"},
      {"SeventeenLetters!", EnterNameAlert::kOkButton, "SeventeenLetters"},  // the 17th is refused
      {"Nobody", EnterNameAlert::kCancelButton, "Ada"},
      {"", EnterNameAlert::kOkButton, "Ada"},  // no text: the alert stays up
  };
  for (const Case& c : cases) {
    // Earlier rows change the stored name, and the rows that expect Ada mean something only if it
    // starts as Ada.
    std::snprintf(profile.driver.playerName, sizeof(profile.driver.playerName), "%s", "Ada");
    std::unique_ptr<KtHostDialogs> scripted(KtHostDialogs::create("host"));
    KtHostDialogs::TextAnswer answer;
    // The row with no text scripts no answer at all, so its OK must not take effect and the alert
    // must still be showing afterwards.
    answer.answers = c.typed[0] != '\0', answer.text = c.typed, answer.button = c.button;
    scripted->setTextAlertAnswer(answer);
    KtHostDialogs::setStandard(scripted.get());
    EnterNameAlert::showNew();
    // SeventeenLetters! keeps its first 16 characters, so the scripted text goes in piece by
    // piece; as one paste it would be refused whole and leave Ada.
    EXPECT_STREQ(profile.driver.playerName, c.name) << c.typed;
    EXPECT_EQ(EnterNameAlert::isShowing(), !answer.answers) << c.typed;
    // Closes the alert the unanswered row leaves up while the dialogs that showed it still exist;
    // scripted is destroyed at the end of the round.
    if (EnterNameAlert* alert = EnterNameAlert::current()) alert->alertViewDidDismissWithButtonIndex(EnterNameAlert::kCancelButton);
    KtHostDialogs::setStandard(dialogs.get());
  }
}

TEST_F(UiDialogs, WithoutAMailAccountTheReportOpensTheMailLinkWithoutTheSave) {
  EmailComposerUI::reportProblem();
  ASSERT_EQ(dialogs->shown.size(), 1u);
  const std::string& line = dialogs->shown[0];
  // rfind from position 0 matches only at the start, so this is a prefix test. The body's line
  // break, colon and space arrive percent-encoded as %0A, %3A and %20.
  EXPECT_EQ(line.rfind("open mailto:support@vantor.example?subject=lng_report_problem_title&body=lng_report_problem_body%0ADevice%3A%20", 0), 0u)
      << line;
  EXPECT_NE(line.find("Vantor%20Kova%20Build%3A%20"), std::string::npos);
  EXPECT_EQ(line.find("SaveGame"), std::string::npos);
  EXPECT_FALSE(EmailComposerUI::current()->hasComposer());
}

TEST_F(UiDialogs, WithAMailAccountTheReportIsWrittenWithTheSaveBeside) {
  // The process id keeps test runs going on side by side out of one another's folders.
  const fs::path mail = fs::path(::testing::TempDir()) / ("kova_mail_" + std::to_string(getpid()));
  fs::remove_all(mail);
  fs::create_directories(mail);
  std::unique_ptr<KtHostDialogs> host(KtHostDialogs::create("host"));
  host->setMailFolder(mail.c_str());
  KtHostDialogs::setStandard(host.get());
  const std::string save = "VKRQZH save bytes";
  EmailComposerUI composer;
  const fs::path saveFile = mail / "source.dat";
  // The temporary stream is closed at the end of this statement, so the bytes are written out
  // before show reads the file.
  std::ofstream(saveFile, std::ios::binary) << save;
  composer.show("support@x", "Problem", "It broke\n", saveFile.c_str());
  EXPECT_EQ(bytesOf(mail / "report_1_SaveGame.dat"), save);
  EXPECT_NE(bytesOf(mail / "report_1.txt").find("Attachment: SaveGame.dat (application/octet-stream)"), std::string::npos);
  EXPECT_FALSE(composer.hasComposer()) << "dismissed once finished";
  composer.show("support@x", "Again", "No save\n", (mail / "missing.dat").c_str());
  // bytesOf would give "<missing>" had no attachment been written, so the empty string proves the
  // file is there with nothing in it.
  EXPECT_EQ(bytesOf(mail / "report_2_SaveGame.dat"), "") << "an unreadable save is attached empty";
  KtHostDialogs::setStandard(dialogs.get());
  fs::remove_all(mail);
}

TEST_F(UiDialogs, TheAchievementsViewAndTheTermsLinkReachThePlatform) {
  GameCenterAchievements::showNew();
  ASSERT_NE(GameCenterAchievements::current(), nullptr);
  EXPECT_TRUE(GameCenterAchievements::current()->isPresented());
  GameCenterAchievements::current()->gameCenterViewControllerDidFinish();
  EXPECT_FALSE(GameCenterAchievements::current()->isPresented());
  TermsOfUse::open();
  // Comparing the whole list also checks the order, and that nothing else was shown.
  EXPECT_EQ(dialogs->shown, (std::vector<std::string>{"player services view 1 (achievements)",
                                                      std::string("open ") + TermsOfUse::kUrl}));
}
