// The tutorial steps' reports: which values each step sends, where they come from, and the
// conditions some steps put on their trigger.
#include "analytics_step_events.h"

#include "analytics_game_view.h"
#include "analytics_save_data.h"
#include "analytics_system.h"
#include "framework/database/race_mode_table.h"
#include "framework/analytics_events.h"
#include "framework/player.h"
#include "framework/players_system.h"

#include <cstring>

namespace {
// The step numbers with values or conditions of their own.
enum StepNumber : uint32_t {
  // These numbers are at once the index into AnalyticsSystem::kStepNameTable, the step column of
  // the group tables and the bit in the saved flags. Renumbering one would send its report under
  // another name and misread the flags of existing saves.
  kControlsTutorial = 2, kControlsSelected = 3, kOverdriveTutorial = 4, kBoostTutorial = 6, kBoostTutorialComplete = 7,
  kFirstReturnToFrontEnd = 13, kEquippedPerk = 14, kFirstRaceStarted = 19, kFirstRaceComplete = 20,
  kSecondRaceStarted = 30, kNetworkModeSelected = 38, kLookingForPlayers = 39, kLap1Complete = 48,
  kTutorialRaceComplete = 54, kFirstRaceLap2Started = 58, kBossRaceEntered = 68, kBossRaceCompleted = 69,
  kCup2RaceStarted = 70
};

// The lap record trigger 34 carries: the lap counter, then the lap's time in whole seconds.
int32_t lapWord(const void* data, uint32_t index) {
  // Copied bytewise because the trigger data is an untyped pointer with no promised alignment;
  // index 1 reads bytes 4 to 7. The caller has to rule out null.
  int32_t word = 0;
  std::memcpy(&word, static_cast<const char*>(data) + index * sizeof(int32_t), sizeof(word));
  return word;
}

Player* firstPlayer() { return PlayersSystem::findLocalPlayer(0); }

int32_t stepXpAwarded(const PlayerProfile& profile) {
  int32_t sum = 0;
  for (uint32_t i = 0; i < 6; ++i) sum += profile.experience.raceAwardSummary[i];
  return sum;
}

// An assist of -1 is an empty slot, so slots holding 5, -1 and 7 count as 2.
int32_t equippedCount(const Player& player) {
  const AnalyticsGameView& view = AnalyticsGameView::get();
  int32_t count = 0;
  for (uint32_t slot = 0; slot < 3; ++slot) count += view.equippedAssist(player, slot) != -1 ? 1 : 0;
  return count;
}

// The launched event is a boss race, not a special event.
bool isBossRace() {
  const AnalyticsGameView& view = AnalyticsGameView::get();
  const int32_t mode = view.launchedRaceMode();
  // kNone is ruled out before the comparison, so having no launched race cannot match a lookup
  // that itself comes back as kNone.
  return !view.isEventFlagSet() && mode != RaceModeTable::kNone && mode == RaceModeTable::findIndex("Boss");
}
} // namespace

const char* AnalyticsStepEvent::name() const {
  return m_step < AnalyticsSystem::kStepNames ? AnalyticsSystem::kStepNameTable[m_step] : "";
}

bool AnalyticsStepEvent::appendParams(char* dst, char* end, const char*) const {
  // IsSkipped leads in both cases, and a skipped step ends there. The result is false when the
  // text ran out of room, which the append calls signal with a null position.
  dst = AnalyticsEvents::appendBool("IsSkipped", m_skipped, dst, end);
  if (m_skipped) return dst != nullptr;
  return AnalyticsFieldEvent::appendFields(m_values, m_count, dst, end);
}

// Without save data the step reads as not done and markDone() has no effect, so the step can then
// be reported again in a later run.
bool AnalyticsStepEvent::isDone() const {
  const AnalyticsSaveData* saved = AnalyticsSaveData::get();
  return saved != nullptr && saved->isStepDone(m_step);
}

void AnalyticsStepEvent::markDone() const {
  if (AnalyticsSaveData* saved = AnalyticsSaveData::get()) saved->setStepDone(m_step);
}

// Takes two of the eight value slots. Reading the time also moves the save data's counters up to
// now, so building a report changes that state.
void AnalyticsStepEvent::addCommon() {
  AnalyticsSaveData* saved = AnalyticsSaveData::get();
  add(intField("NbSessions", saved != nullptr ? static_cast<int32_t>(saved->sessionCounter) : 0));
  add(intField("TimeSpentIngame", saved != nullptr ? static_cast<int32_t>(saved->updateTimeInGame()) : 0));
}

bool AnalyticsStepEvent::checksWithoutData() const {
  // the boss and cup-2 steps answer only to their own races, with or without data
  return m_step == kBossRaceEntered || m_step == kBossRaceCompleted || m_step == kCup2RaceStarted;
}

// Lap 2 begins when lap 1 ends, so step 58 wants a lap counter of 1: a record starting with 1
// passes and one starting with 2 is refused. Step 48 listens to the same trigger 34 without a
// condition.
bool AnalyticsStepEvent::accepts(const void* data) const {
  switch (m_step) {
  case kFirstRaceLap2Started:
    return data == nullptr || lapWord(data, 0) == 1;
  case kBossRaceEntered:
  case kBossRaceCompleted:
    return isBossRace();
  case kCup2RaceStarted:
    // Cups 0 and 1 are refused, and so is the default view, which answers 0.
    return AnalyticsGameView::get().selectedCup() > 1;
  default:
    return true;
  }
}

// Collects the values in the order they will appear in the report, then sends once at the end.
// Player and profile may be missing; each case then falls back to zero or a fixed text, so the
// report still goes out with the same keys.
void AnalyticsStepEvent::fire(const void* data) {
  Player* player = firstPlayer();
  const PlayerProfile* profile = player != nullptr ? player->profile : nullptr;
  const AnalyticsGameView& view = AnalyticsGameView::get();
  // Slots that are empty, or unread for want of a player, keep this text, so the three bonus keys
  // are present in every race-start report.
  const char* bonus[3] = {"None", "None", "None"};
  switch (m_step) {
  case kControlsTutorial:
  case kOverdriveTutorial:
  case kFirstReturnToFrontEnd:
  case kEquippedPerk:
    addCommon();
    break;
  case kControlsSelected:
    // The field keeps a pointer and not a copy, so the text goes into m_text, which lives as long
    // as the event; a buffer local to this case would be gone when send() reads it.
    add(textField("ControlScheme", player != nullptr ? AnalyticsEvents::controlSchemeText(*player, m_text, sizeof(m_text)) : "Unknown"));
    break;
  case kBoostTutorial:
  case kBoostTutorialComplete:
    add(boolField("DidShowHint", !m_skipped));
    break;
  case kFirstRaceStarted:
  case kSecondRaceStarted:
    for (uint32_t slot = 0; player != nullptr && slot < 3; ++slot) {
      const int32_t assist = view.equippedAssist(*player, slot);
      if (assist != -1) bonus[slot] = view.assistName(assist);
    }
    add(textField("Bonus 1", bonus[0]));
    add(textField("Bonus 2", bonus[1]));
    add(textField("Bonus 3", bonus[2]));
    addCommon();
    break;
  case kFirstRaceComplete:
    // Returns instead of breaking because that method does its own sending; reaching the send()
    // below would report the step twice.
    return fireFirstRaceComplete(player);
  case kNetworkModeSelected: {
    const int32_t mode = view.connectionMode();
    add(textField("ChosenMode", mode == 0 ? "Bluetooth" : mode == 1 ? "WiFi" : "Unknown"));
    break;
  }
  case kLookingForPlayers:
    add(intField("NbPlayers", view.humanEntrants()));
    break;
  case kLap1Complete:
    // The second word of the lap record is the time in whole seconds.
    add(intField("LapTime", data != nullptr ? lapWord(data, 1) : 0));
    addCommon();
    break;
  case kTutorialRaceComplete:
    addCommon();
    add(intField("RaceTime", profile != nullptr ? static_cast<int32_t>(profile->stats.lastRaceTime) : 0));
    add(intField("TotalXP", profile != nullptr ? static_cast<int32_t>(profile->driver.level.experience) : 0));
    add(textField("ControlMethodUsed", player != nullptr ? AnalyticsEvents::controlSchemeText(*player, m_text, sizeof(m_text)) : "Unknown"));
    break;
  default:
    break;
  }
  AnalyticsEvents::send(*this);
}

void AnalyticsStepEvent::fireFirstRaceComplete(Player* player) {
  const PlayerProfile* profile = player != nullptr ? player->profile : nullptr;
  // Without a profile the step is still reported, with IsSkipped as its only parameter and without
  // the two companion events.
  if (profile == nullptr) return AnalyticsEvents::send(*this);
  const AnalyticsGameView& view = AnalyticsGameView::get();
  const ProfileAnalytics& a = profile->analytics;
  add(intField("UsedPurchaseGate", a.purchaseGatesUsed));
  add(intField("NumberOfPitWhenDamaged", a.damagedPitStops));
  add(intField("NumberOfFullyDamaged", a.fullyDamagedCount));
  add(boolField("FinishedFullyDamaged", view.finishedFullyDamaged(*player)));
  // The stored position counts from 0, so a winner's 0 is reported as 1.
  add(intField("EndPosition", static_cast<int32_t>(profile->stats.lastRacePosition) + 1));
  // Brings the event to seven of its kMaxValues slots; add() silently drops whatever comes after
  // the eighth.
  addCommon();
  const int32_t coins = static_cast<int32_t>(profile->experience.getResource(kStars));
  const int32_t totalXp = static_cast<int32_t>(profile->driver.level.experience);
  // Fills m_text for the third event below, which holds only a pointer to it; this has to run
  // before the events are built and sent.
  AnalyticsEvents::controlSchemeText(*player, m_text, sizeof(m_text));
  // Stars awarded are the difference to the count at the race start: 1200 now and 1000 then
  // reports 200. The two companion events are temporaries that live until this call returns.
  AnalyticsEvents::sendTriple(
      *this,
      AnalyticsFieldEvent("TUT_FirstRaceEnded2",
                          {intField("RaceTime", static_cast<int32_t>(profile->stats.lastRaceTime)),
                           textField("Track", view.trackName()), intField("StarsAwarded", coins - player->raceStartCoins),
                           intField("TotalXP", totalXp), intField("XPAwarded", stepXpAwarded(*profile)),
                           intField("BonusCount", equippedCount(*player))}),
      AnalyticsFieldEvent("TUT_FirstRaceEnded3", {textField("ControlMethodUsed", m_text), intField("Total Coins", coins)}));
}

// The done byte stops repeats within a run and the saved flag stops them across runs. The flag
// also covers a step listed in both trees: step 0 is in each, and whichever node fires first keeps
// the other from sending it again.
void AnalyticsTutorialStep::fire(const void* data) {
  if (done) return;
  AnalyticsStepEvent event(m_step, false);
  if (!event.isDone()) {
    event.fire(data);
    event.markDone();
  }
  // Set even when nothing was sent, since a step reported in an earlier run is just as finished
  // for this one.
  done = 1;
}

// Marks the step done just as fire() does, so a skipped step is not reported later as reached. No
// values are collected, as appendParams() would leave them out anyway.
void AnalyticsTutorialStep::skip() {
  if (done) return;
  const AnalyticsStepEvent event(m_step, true);
  if (!event.isDone()) {
    AnalyticsEvents::send(event);
    event.markDone();
  }
  done = 1;
}

bool AnalyticsTutorialStep::accepts(const void* data) const {
  const AnalyticsStepEvent event(m_step, false);
  // A trigger without data passes unless the step belongs to the boss or cup-2 races; otherwise
  // the step's own condition decides.
  if (data == nullptr && !event.checksWithoutData()) return true;
  return event.accepts(data);
}

// Overwrites the byte in both directions, so after another save is loaded a step done earlier in
// this run follows that save's flag.
void AnalyticsTutorialStep::restore() { done = AnalyticsStepEvent(m_step, false).isDone() ? 1 : 0; }
