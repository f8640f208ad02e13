// The profile section base and the difficulty, game-options and analytics sections.
#include "profile_section.h"

#include "framework/analytics_events.h"
#include "framework/network/network_messaging.h"
#include "profile_tables.h"
#include "profile_tutorials.h"
#include "save_tree.h"

#include "base/core/kt_log.h"

#include <cstdio>

// Gives the sections their data tables and carries the difficulty, game-options and analytics
// sections between memory and their save blocks. A section keeps only a pointer to its tables,
// with the shared empty table standing in for null, so tables() can be dereferenced even in a
// section built without any. Constructors run resetDefaults, and readBlock later replaces the
// saved values. The analytics half is a forward-only funnel: each page or race hook takes a
// Progress snapshot of the tutorials, picks a step from it and hands that to setState, which
// ignores steps already passed and sends the report tied to a new one.
ProfileSection::ProfileSection(const ProfileTables* tables) : m_tables(tables != nullptr ? tables : &ProfileTables::empty()) {}

// The base constructor has set m_tables by the time resetDefaults reads it. A virtual call made
// from a constructor runs this class's own version, not a further override.
ProfileDifficulty::ProfileDifficulty(const ProfileTables* tables) : ProfileSection(tables) { resetDefaults(); }

// A table value above 3 becomes 0 rather than being clamped: 5 gives 0, not 3. The limit matches
// the 0 to 3 range used when the block is written and read.
void ProfileDifficulty::resetDefaults() { globalDifficulty = tables().defaultDifficulty <= 3 ? tables().defaultDifficulty : 0; }

void ProfileDifficulty::writeBlock(SaveTreeWriter& writer) const {
  writer.beginBlock("Difficulty");
  writer.writeUInt("GlobalDifficulty", globalDifficulty, 0, 3);
  writer.endBlock();
}

void ProfileDifficulty::readBlock(SaveTreeReader& reader) {
  // a save without the key keeps a new profile's difficulty, not 0
  const uint32_t fallback = tables().defaultDifficulty <= 3 ? tables().defaultDifficulty : 0;
  reader.beginBlock("Difficulty");
  reader.readUInt("GlobalDifficulty", globalDifficulty, fallback, 0, 3);
  reader.endBlock();
}

ProfileGameOptions::ProfileGameOptions(const ProfileTables* tables) : ProfileSection(tables) { resetDefaults(); }

void ProfileGameOptions::resetDefaults() {
  audioOn = musicOn = 1;
  facebookPosting = 0;
  gatesActive = 1;
  tiltSensitivity = 0.5f;
  controlType = static_cast<int32_t>(tables().defaultControlScheme);
  // A negative table value means the second display has no default of its own and follows the main
  // one, so controlType has to be assigned first.
  secondDisplayControlType = tables().defaultNtoControlScheme >= 0 ? tables().defaultNtoControlScheme : controlType;
  flip[kTouchStaticFlip] = flip[kDigitalFlip] = tables().flippedByDefault;
  flip[kTiltFlip] = flip[kTouchFlip] = 0;
}

void ProfileGameOptions::setControlType(uint32_t scheme, bool secondDisplay) {
  (secondDisplay ? secondDisplayControlType : controlType) = static_cast<int32_t>(scheme);
}

namespace {
// Indexed by the Flip enum, so the order must match it. These are save keys: changing a spelling
// would make flags in existing saves read as the fallback 0.
const char* const kFlipKeys[4] = {"ControlTouchStaticFlip", "ControTiltFlip", "ControlTouchFlip", "ControlDigitalFlip"};
} // namespace

void ProfileGameOptions::writeBlock(SaveTreeWriter& writer) const {
  writer.beginBlock("GameOptions");
  writer.writeBool("AudioOn", audioOn != 0);
  writer.writeBool("MusicOn", musicOn != 0);
  writer.writeUInt("GameControlType", static_cast<uint32_t>(controlType), 0, 4);
  writer.writeUInt("GameControlTypeNto", static_cast<uint32_t>(secondDisplayControlType), 0, 4);
  for (uint32_t i = 0; i < 4; ++i) writer.writeBool(kFlipKeys[i], flip[i] != 0);
  writer.writeFloat("ControlTiltSensitivity", tiltSensitivity, 0.0f, 1.0f);
  writer.writeBool("FacebookPosting", facebookPosting != 0);
  writer.writeBool("GatesActive", gatesActive != 0);
  writer.endBlock();
}

void ProfileGameOptions::readBlock(SaveTreeReader& reader) {
  reader.beginBlock("GameOptions");
  reader.readBool("AudioOn", audioOn, 1);
  reader.readBool("MusicOn", musicOn, 1);
  // The reader fills unsigned values while the members are signed, hence the temporary. A missing
  // key gives scheme 1 for either display; neither the table's default nor the other display's
  // scheme is used here.
  uint32_t type = 1;
  reader.readUInt("GameControlType", type, 1, 0, 4);
  controlType = static_cast<int32_t>(type);
  reader.readUInt("GameControlTypeNto", type, 1, 0, 4);
  secondDisplayControlType = static_cast<int32_t>(type);
  for (uint32_t i = 0; i < 4; ++i) reader.readBool(kFlipKeys[i], flip[i], 0);
  // the new profile's values where the save lacks one: half sensitivity, no social posting
  reader.readFloat("ControlTiltSensitivity", tiltSensitivity, 0.5f, 0.0f, 1.0f);
  reader.readBool("FacebookPosting", facebookPosting, 0);
  // The current value is its own fallback, so a save without this key leaves the gates as they
  // were before the read.
  reader.readBool("GatesActive", gatesActive, gatesActive);
  reader.endBlock();
}

ProfileAnalytics::ProfileAnalytics(const ProfileTables* tables) : ProfileSection(tables) { resetDefaults(); }

void ProfileAnalytics::resetDefaults() {
  // With the tutorials skipped, both masks start full and the funnel starts at its last step. No
  // later step can then pass the test in setState, so the early-game steps are not reported.
  const bool skipped = tables().tutorialsSkipped != 0;
  eventDone = eventDone2 = skipped ? 0xFFFFFFFFu : 0u;
  currentState = skipped ? kLastState : 0;
  realMoneyPurchaseCount = successiveDefeatsCount = nbInterimRaces = 0;
  std::snprintf(startedFrom, sizeof(startedFrom), "Unknown");
  raceLaunched = 0, returnPlacementShown = 0;
  doublerPrompt = 1;
  repeatedLoseVariant = -1;
  stateWord = 0;
  powerupsObtained = powerupsUsed = unusedBatteryBoosts = linkResult = buyForever = 0;
  purchaseGatesUsed = pitStops = damagedPitStops = fullyDamagedCount = bonusSpend = normalBonusSpend = 0;
  coinDoublerOffered = 0;
}

void ProfileAnalytics::writeBlock(SaveTreeWriter& writer) const {
  writer.beginBlock("Analytics");
  writer.writeUInt("EventDone", eventDone);
  writer.writeUInt("EventDone2", eventDone2);
  writer.writeUInt("CurrentState", static_cast<uint32_t>(currentState));
  writer.writeUInt("RealMoneyPurchaseCount", realMoneyPurchaseCount);
  writer.writeUInt("successiveDefeatsCount", successiveDefeatsCount);
  writer.writeUInt("nbInterimRaces", nbInterimRaces);
  writer.endBlock();
}

void ProfileAnalytics::readBlock(SaveTreeReader& reader) {
  reader.beginBlock("Analytics");
  reader.readUInt("EventDone", eventDone, 0);
  // The presence of the second mask tells the two save layouts apart. In the older layout the
  // EventDone value just read is overwritten too.
  if (reader.hasValue("EventDone2")) {
    reader.readUInt("EventDone2", eventDone2, 0);
  } else {
    // a save from before the second mask: every one-time event counts as sent
    eventDone = eventDone2 = 0xFFFFFFFFu;
  }
  // Assigned directly instead of through setState, so loading can put the step lower than it was
  // and sends no tutorial report.
  uint32_t state = 0;
  reader.readUInt("CurrentState", state, 0, 0, kLastState);
  currentState = static_cast<int32_t>(state);
  reader.readUInt("RealMoneyPurchaseCount", realMoneyPurchaseCount, 0);
  reader.readUInt("successiveDefeatsCount", successiveDefeatsCount, 0);
  reader.readUInt("nbInterimRaces", nbInterimRaces, 0);
  reader.endBlock();
}

// Steps may be jumped, and the reports of those passed over are not sent: going from 3 to 9 sends
// the report of 9 but not that of 6. Asking for the current step again returns early.
void ProfileAnalytics::setState(int32_t step) {
  if (step <= currentState || step > kLastState) return;
  currentState = step;
  // The funnel steps that show a tutorial screen report it, once per profile.
  static constexpr struct {
    int32_t step;
    uint32_t report;
  } kReports[] = {{1, AnalyticsEvents::kControlsTutorial},     {2, AnalyticsEvents::kOverdriveTutorial},
                  {3, AnalyticsEvents::kBoostTutorial},        {6, AnalyticsEvents::kPowerupTutorial},
                  {9, AnalyticsEvents::kFirstReturnToFrontEnd}, {14, AnalyticsEvents::kReturnToEventSelect},
                  {17, AnalyticsEvents::kSecondReturnToFrontEnd}};
  // Steps without an entry, such as 20 or 29, move the funnel silently.
  for (const auto& entry : kReports)
    if (entry.step == step) AnalyticsEvents::reportTutorialState(*this, entry.report);
}

namespace {
// The funnel's position: the tutorials' completed races and two of their flags, or none at all
// in a network session.
struct Progress {
  // Reads the session state and the tutorials once, so a hook decides from one consistent set of
  // values. It is built afresh in each hook and must not be kept, as the tutorials move on.
  explicit Progress(const ProfileTutorials& t)
      : network(NetworkMessaging::get().isSessionActive()), races(t.completeNoofEvents),
        perks(t.get(ProfileTutorials::kCompletedPerks)), driver(t.get(ProfileTutorials::kCompletedDriver)) {}
  bool network;
  uint32_t races;
  bool perks, driver;
};
} // namespace

void ProfileAnalytics::updateStateFromProgress(const ProfileTutorials& tutorials) {
  const Progress p(tutorials);
  // Step 29 is the end of the funnel: once a network session has raised it there, later
  // single-player hooks can't move it until the section is reset or read again.
  if (p.network) return setState(kLastState);
  // Steps 9 and 17 both have entries in kReports, so setState sends their reports itself. With no
  // completed race, or more than three, this hook leaves the funnel alone.
  if (p.races == 1) return setState(p.perks ? 17 : 9);
  if (p.races == 2) {
    setState(20);
    // sent even when the step was reached before; the mask keeps it to once
    return AnalyticsEvents::reportTutorialState(*this, AnalyticsEvents::kSecondReturnToFrontEnd);
  }
  if (p.races == 3 && p.driver) {
    // Step 27 has no entry in kReports, so its report is sent explicitly. Like the one after two
    // races, it is attempted even when setState refuses the step.
    setState(27);
    AnalyticsEvents::reportTutorialState(*this, AnalyticsEvents::kReturnToEventSelectAgain);
  }
}

void ProfileAnalytics::onRaceEnd(const ProfileTutorials& tutorials) {
  const Progress p(tutorials);
  if (p.network) return setState(kLastState);
  // Covers every count from one up, relying on setState to ignore 19 once the funnel is further
  // on: at step 18 it moves to 19, at step 20 nothing happens.
  if (p.races >= 1) setState(19);
}

void ProfileAnalytics::onPostRace(const ProfileTutorials& tutorials) {
  const Progress p(tutorials);
  if (p.network) return setState(kLastState);
  // Exactly two completed races match neither branch and leave the step unchanged.
  if (p.races == 1) setState(18);
  else if (p.races >= 3) setState(28);
}

void ProfileAnalytics::onDriverSelectPage(const ProfileTutorials& tutorials) {
  const Progress p(tutorials);
  if (p.network) return setState(kLastState);
  // After two races without the driver flag, step 20 moves to 21; with the flag, 16 is below 20
  // and would be ignored there.
  if (p.races == 1) setState(p.perks ? 16 : 10);
  else if (p.races == 2) setState(p.driver ? 16 : 21);
}

void ProfileAnalytics::onDriverSummaryPage(const ProfileTutorials& tutorials) {
  const Progress p(tutorials);
  if (p.network) return setState(kLastState);
  // Follows the select page's steps: without the perks flag, 10 there becomes 11 here, and after
  // two races without the driver flag 21 becomes 22.
  if (p.races == 1) setState(p.perks ? 15 : 11);
  else if (p.races == 2) setState(p.driver ? 25 : 22);
}

void ProfileAnalytics::onPerksPage(const ProfileTutorials& tutorials) {
  const Progress p(tutorials);
  if (p.network) return setState(kLastState);
  // Does not depend on the race count. Step 14 has a report in kReports, sent on first arrival,
  // while step 12 has none.
  setState(p.perks ? 14 : 12);
}
