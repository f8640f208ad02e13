// The race manager's hand-over of a race to the local players' profiles.
#include "race/flow/race_result_recording.h"

#include "base/core/kt_log.h"
#include "framework/database/database.h"
#include "framework/database/event_database_entries.h"
#include "framework/database/race_mode_table.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/profile/race_event_state.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_manager.h"
#include "ui/common/ui_common.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_tutorial_flags.h"

namespace {
// The lead player's row of the final results, null when it has none.
const RaceResult* leadResultRow(const RaceManager& race) {
  const PlayersSystem* players = PlayersSystem::get();
  const Player* lead = players != nullptr ? players->getLeadPlayer() : nullptr;
  // Computer drivers' entrants carry no player, so a null lead has to stop here; in the loop below
  // it would match the first of their rows.
  if (lead == nullptr) return nullptr;
  for (uint32_t i = 0; i < race.results.count(); ++i)
    if (const RaceResult* row = race.results.finalAt(i); row != nullptr && row->entrant != nullptr && row->entrant->player == lead)
      return row;
  return nullptr;
}

// A place named by a game value (int or float); 0 when absent or below 0.
uint32_t placeValue(const char* name) {
  const GameValueEntry* entry = GameValueDatabase::findValue(name);
  const float value = entry != nullptr ? GameValueFloat::readNumber(entry->value, 0.0f) : 0.0f;
  // The test comes before the cast because converting a negative float to an unsigned integer is
  // undefined. The fraction is cut off, not rounded: 3.9 names place 3.
  return value > 0.0f ? static_cast<uint32_t>(value) : 0u;
}

// The cup's boss driver as a row of the driver-info table; -1 without the cup, its boss or the row.
int32_t bossDriverRow(int32_t cup) {
  // The sign is tested before the cast, which would turn a cup of -1 (none selected) into a huge
  // index.
  const CupDatabaseEntry* entry = cup >= 0 ? UiCommon::getCup(static_cast<uint32_t>(cup)) : nullptr;
  const Database* database = Database::instance();
  if (entry == nullptr || entry->boss == nullptr || database == nullptr) return -1;
  return database->findDriverInfoIndex(GameValueString::readEntry(entry->boss));
}

// The half added makes the truncating cast round to the nearest hundredth: 83.456 s becomes
// 8345.6, then 8346.1, then 8346. Zero and negative times give 0.
uint32_t hundredths(float seconds) { return seconds > 0.0f ? static_cast<uint32_t>(seconds * 100.0f + 0.5f) : 0u; }
} // namespace

namespace RaceResultRecording {

void fillDailyTimes(const RaceManager& race, RaceResultContext& c) {
  c.dailyTarget = hundredths(race.challengeTarget);
  const RaceResult* row = leadResultRow(race);
  // Only a time really driven counts, so an estimated row is handled like a missing one. With a
  // target of 90 s (9000), a lead who drove 88.25 s gets 8825, while an estimated 88.25 s gets the
  // maximum.
  c.dailyResult = row != nullptr && row->estimated == 0 ? hundredths(row->finishTime) : 0xFFFFFFFFu;
}

// Built once per recording and shared by all local players, so it holds only facts about the race
// and the lead, nothing that differs from one local player to the next.
RaceResultContext context(const RaceManager& race) {
  RaceResultContext c;
  c.networkSession = NetworkMessaging::get().isSessionActive() ? 1 : 0;
  if (race.settings.isMode(RaceModeTable::kChallengeSlot)) {
    c.raceMode = RaceResultContext::kChallengeMode;
    // without them every challenge would count as beaten
    fillDailyTimes(race, c);
  }
  else if (race.settings.isMode(RaceModeTable::kBossSlot)) c.raceMode = RaceResultContext::kBossMode;
  const RaceEventState& state = RaceEventState::current();
  // The cup and event indices are copied below even when this is 0, and either may then be
  // negative. A reader has to test inCup before using them as indices.
  c.inCup = state.eventSelected != 0 && state.selectedCup >= 0 && state.selectedEvent >= 0 ? 1 : 0;
  c.cup = state.selectedCup;
  c.event = state.selectedEvent;
  c.harderBoundary = placeValue("ui.mp_loading.hintForHarderDifficultyBoundaryPosition");
  c.easierBoundary = placeValue("ui.mp_loading.hintForEasierDifficultyBoundaryPosition");
  // the results screen shows the boss it was raced against by this row
  if (c.raceMode == RaceResultContext::kBossMode) c.bossDriver = bossDriverRow(c.cup);
  // the first race earns a star in any place
  UiTutorialFlags* flags = UiTutorialFlags::instance();
  c.firstPromptDue = flags != nullptr && flags->shouldShow(0) != 0 ? 1 : 0;
  return c;
}

int32_t position(const RaceManager& race, const Player& player) {
  const Entrant* entrant = nullptr;
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr && entrant == nullptr; it.next())
    if (it.get()->player == &player) entrant = it.get();
  if (entrant == nullptr) return -1;
  // A row's index in the final order is the place, not its stored position field, because later
  // insertions can still shift the row down.
  if (!race.settings.isMode(6) && race.results.count() > 0)  // 6: the "Time Trial" slot
    for (uint32_t i = 0; i < race.results.count(); ++i)
      if (race.results.finalAt(i)->entrant == entrant) return static_cast<int32_t>(i);
  // Also reached when the table has rows but none for this entrant, as on a quit after others have
  // finished. The place is then the standing that updateStandings last wrote.
  return entrant->score.position;
}

void recordLocalPlayers(const RaceManager& race, bool completed) {
  PlayersSystem* players = PlayersSystem::get();
  if (players == nullptr) return;
  // Taken before the loop, so each player is recorded against the same session, mode and cup
  // facts, whatever recording an earlier player changes.
  const RaceResultContext c = context(race);
  // publishLeadResult reads this record back for the stars and the verdict. Clearing it before any
  // player is recorded keeps an earlier race's values from showing as this one's. A restart or
  // quit leaves the old record in place.
  if (completed) RaceEventState::current().lastEvent = LastEventRecord{};
  // Whole seconds, rounded down: a race of 125.9 s is recorded as 125.
  const uint32_t seconds = race.raceTime > 0.0f ? static_cast<uint32_t>(race.raceTime) : 0u;
  for (uint32_t i = 0; i < players->getLocalPlayerCount(); ++i) {
    Player* player = players->getLocalPlayer(i);
    if (player == nullptr) continue;
    // a player without an entrant did not race this one
    const int32_t place = position(race, *player);
    if (place < 0) continue;
    player->recordRaceResult(completed, seconds, place, c);
    // Has to follow recordRaceResult, since the last-event record is read from here. Other local
    // players' results never reach the results screens by this path.
    if (completed && player == players->getLeadPlayer()) publishLeadResult(race, c, place);
    if (completed)
      KtLog::outputArgs("GAME", "Race result: local player %u, place %d, %u s, %s\n", i, place + 1, seconds,
                        c.networkSession != 0 ? "network session" : c.inCup != 0 ? "cup event" : "standalone");
  }
}

void publishLeadResult(const RaceManager& race, const RaceResultContext& c, int32_t place) {
  UiFlowManager* flow = UiFlowManager::instance();
  if (flow == nullptr) return;
  const LastEventRecord& last = RaceEventState::current().lastEvent;
  UiRaceResult& result = flow->raceResult;
  const bool session = c.networkSession != 0;
  // A session outranks the daily challenge, which outranks the cup. A challenge raced in a session
  // therefore shows no target, time or verdict of its own.
  const bool daily = !session && c.raceMode == RaceResultContext::kChallengeMode;
  result.position = place;
  result.stars = last.stars;
  result.challengeRace = daily ? 1 : 0;
  result.challengePassed = daily && last.success != 0 ? 1 : 0;
  result.dailyTargetTime = daily ? race.challengeTarget : 0.0f;
  result.dailyPlayerTime = 0.0f;
  if (daily) {
    // the lead's finish time, else the race's clock when it never crossed the line
    const RaceResult* row = leadResultRow(race);
    result.dailyPlayerTime = row != nullptr ? row->finishTime : race.raceTime;
  }
  // At most one of challengeRace, eventProgress and practice is set, and in a session none is. A
  // boss race in the cup sets eventProgress and bossRace together; the same mode outside the cup
  // counts as practice.
  result.eventProgress = !session && !daily && c.inCup != 0 ? 1 : 0;
  result.practice = !session && !daily && c.inCup == 0 ? 1 : 0;
  result.bossRace = !session && c.inCup != 0 && c.raceMode == RaceResultContext::kBossMode ? 1 : 0;
  result.bossDriver = result.bossRace != 0 ? last.bossDriver : -1;
  // Copied in a session too, unlike challengePassed, which needs a daily challenge.
  result.won = last.success;
  KtLog::outputArgs("GAME", "Race result for the results screens: place %d, stars %d, %s%s%s\n", place + 1, result.stars,
                    daily ? "daily challenge" : result.bossRace != 0 ? "boss duel" : result.practice != 0 ? "practice" : "cup event",
                    result.won != 0 ? ", won" : "", session ? ", network session" : "");
}

} // namespace RaceResultRecording
