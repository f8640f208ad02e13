// The framework's own dialogs: the low-end device warning at boot (by device and preference) and the
// rate prompt's reports, which reach the analytics before the prompt hears anything.
#include "analytics_fixture.h"

#include "framework/dialogs/low_end_device_warning.h"
#include "framework/dialogs/rate_app.h"
#include "framework/user_preferences.h"

#include "platform/host/kt_device.h"
#include "platform/host/kt_host_dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
// Drives the low-end warning and the rate prompt on top of the analytics host, with a null dialog
// service that records what would be shown. SetUp installs that service after the base is up, and
// TearDown takes it out, with the machine override, before the base goes down. The warning's alert
// goes through the main queue, so a test drains the queue before it counts alerts; the rate
// reports are read back from the analytics client's drained lines.
class OwnDialogs : public AnalyticsHost {
protected:
  void SetUp() override {
    AnalyticsHost::SetUp();
    KtHostDialogs::setStandard(dialogs.get());
    LowSpecWarning::reset();
  }
  void TearDown() override {
    KtDevice::setMachineNameOverride(nullptr);
    LowSpecWarning::reset();
    KtHostDialogs::setStandard(nullptr);
    AnalyticsHost::TearDown();
  }
  // The rate reports' parameters, from the analytics client's lines.
  std::vector<std::string> rateReports() {
    std::vector<std::string> out;
    for (const std::string& line : drain()) {
      if (line.find("\"call\":\"logEvent\",\"name\":\"SOCIAL_RateApp\"") == std::string::npos) continue;
      const size_t source = line.find("\"Source\"");
      // Cuts from "Source" up to the closing brace of the parameters, so what stands before them
      // in the line does not matter to the comparison.
      out.push_back(line.substr(source, line.find('}', source) - source));
    }
    return out;
  }
  std::unique_ptr<KtHostDialogs> dialogs{KtHostDialogs::create("null")};
};
} // namespace

TEST_F(OwnDialogs, OnlyTierZeroDevicesOtherThanTheSupportedOneAreWarnedWhileTheWarningIsWanted) {
  struct Case {
    const char* machine;
    int preference;  // -1 absent
    bool goesOn;
  } cases[] = {
      {"iPhone2,1", -1, false}, {"iPhone2,1", 1, false}, {"iPhone2,1", 0, true},  // tier 0, id 2
      {"iPhone3,1", -1, true},                                                    // tier 0, id 3
      {"iPad2,1", -1, true},                                                      // tier 1
  };
  for (const Case& c : cases) {
    // The rows share one fixture, so the warning's state, the recorded alerts and the preference
    // are cleared for each; otherwise an alert from the row before would count here.
    LowSpecWarning::reset();
    dialogs->shown.clear();
    defaults->remove(UserPreferences::kMinSpecWarning);
    // A preference of -1 leaves the key absent, which the first row expects to act like a wanted
    // warning.
    if (c.preference >= 0) {
      ASSERT_EQ(defaults->setBool(UserPreferences::kMinSpecWarning, c.preference != 0), 0);
    }
    KtDevice::setMachineNameOverride(c.machine);
    EXPECT_EQ(LowSpecWarning::check(), c.goesOn) << c.machine << " " << c.preference;
    mainQueue.drain();
    ASSERT_EQ(dialogs->shown.size(), c.goesOn ? 0u : 1u) << c.machine;
    if (!c.goesOn) {
      EXPECT_EQ(dialogs->shown[0].rfind("alert \"Warning\": We", 0), 0u) << "no buttons: " << dialogs->shown[0];
    }
  }
  KtDevice::setMachineNameOverride("iPhone2,1");
  defaults->remove(UserPreferences::kMinSpecWarning);
  LowSpecWarning::reset();
  dialogs->shown.clear();
  EXPECT_FALSE(LowSpecWarning::check());
  EXPECT_FALSE(LowSpecWarning::check()) << "the boot asks again and stays";
  mainQueue.drain();
  EXPECT_EQ(dialogs->shown.size(), 1u) << "the alert is raised once";
}

TEST_F(OwnDialogs, EveryRateAnswerIsReportedThenPassedToThePrompt) {
  AnalyticsManager::create(nullptr, nullptr, "1.0");
  // Throws away lines logged while the manager was created, so that the reports below start from
  // an empty log.
  drain();
  for (int32_t answer : {0, 1, 2, 5}) RateApp::answerPopup(answer);
  RateApp::rateFromSettings();
  EXPECT_EQ(rateReports(), (std::vector<std::string>{"\"Source\":\"Popup\",\"Action\":\"Decline\"",
                                                     "\"Source\":\"Popup\",\"Action\":\"To App Store\"",
                                                     "\"Source\":\"Popup\",\"Action\":\"Later\"",
                                                     "\"Source\":\"Popup\",\"Action\":\"Unknown\"",
                                                     "\"Source\":\"Settings Panel\",\"Action\":\"To App Store\""}));
  // Answer 5 is reported as "Unknown", yet the prompt still gets the raw 5.
  EXPECT_EQ(bridge->ratePromptLastAnswer, 5);
  EXPECT_EQ(bridge->ratePromptRatings, 1);
  char text[128];
  RateAppAnalyticsEvent event("Popup", "Later");
  ASSERT_TRUE(event.appendParams(text, text + sizeof(text), "7"));
  EXPECT_STREQ(text, "SubEventID^7^Source^Popup^Action^Later^");
  // Without an id the SubEventID pair is left out, and the text starts again at the front of the
  // buffer.
  ASSERT_TRUE(event.appendParams(text, text + sizeof(text), nullptr));
  EXPECT_STREQ(text, "Source^Popup^Action^Later^");
}
