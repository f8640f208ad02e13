// The unlock system's race hooks: entries activated as the race is entered, evaluated once more
// and the results recorded as it finishes, deactivated as it restarts, quits or ends; the
// entrants' counters made and dropped with the entrants.
#include "progression/unlocks/unlock_system.h"

#include "base/core/kt_log.h"
#include "framework/achievements_system.h"
#include "framework/analytics_events.h"
#include "framework/analytics/analytics_system.h"
#include "framework/database/database.h"
#include "framework/database/event_database_entries.h"
#include "framework/database/race_mode_table.h"
#include "framework/game_services.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/profile/race_event_state.h"
#include "progression/entrants/entrant.h"
#include "progression/event/race_driver_finished_event.h"
#include "framework/race_settings.h"
#include "progression/event/race_view.h"
#include "ui/system/ui_flow_manager.h"

// Ties the unlock entries to the life of a race through a table of message names, priorities and
// handler methods. Initialising prepares the entrants' counters, and entering activates the
// entries and raises the evaluate flags. Finishing or quitting runs one last evaluation before
// entries are deactivated, so that order must hold. The finish then passes through results,
// experience, analytics and a closing "RESULTCOMPUTED" message. The handlers share the three
// evaluate flags, the ring index and each entrant's unlockCounters, which may be null and are
// checked before use.
const UnlockSystem::Handler UnlockSystem::kHandlers[10] = {
    {"RACE_FLOW_INITIALISE", MessageDelegate::kLowestPriority, &UnlockSystem::onRaceInitialise},
    {"RACE_FLOW_ENTER", MessageDelegate::kLowestPriority, &UnlockSystem::onRaceEnter},
    {"RACE_FLOW_RESTART", MessageDelegate::kLowestPriority, &UnlockSystem::onRaceRestart},
    {"RACE_FLOW_FINISHED", kResultPriority, &UnlockSystem::onRaceFinished},
    {"RACE_FLOW_QUIT", MessageDelegate::kLowestPriority, &UnlockSystem::onRaceQuit},
    {"RACE_FLOW_DISCONNECT", MessageDelegate::kLowestPriority, &UnlockSystem::onRaceDisconnect},
    {"RACE_FLOW_UNINITIALISE", MessageDelegate::kLowestPriority, &UnlockSystem::onRaceUninitialise},
    {"ENTRANTADDED", MessageDelegate::kLowestPriority, &UnlockSystem::onEntrantAdded},
    {"ENTRANTREMOVED", MessageDelegate::kLowestPriority, &UnlockSystem::onEntrantRemoved},
    {"RACE_EVENT_DRIVER_FINISHED", kResultPriority, &UnlockSystem::onDriverFinished}};

namespace unlock_system_race_detail {
bool isTimeTrial() {
  const RaceSettingsStore* store = RaceSettingsStore::get();
  return store != nullptr && store->isMode(6);  // the time-trial mode's cached slot
}

// Calls fn only for entrants that have a player on this machine, so a callback may use
// entrant.player without a check. Counters and the player's profile can still be null and are the
// callback's to test.
template <class Fn>
void forLocalEntrants(Fn fn) {
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next())
    if (it.get()->player != nullptr && it.get()->player->isLocal()) fn(*it.get());
}

// Only entries with ooe 0 and one of the two reset logics lose their count between races; every
// other goal carries its count on.
bool resetsOnBreak(const UnlockEntry& entry) {
  return entry.ooe == 0 && (entry.logic == UnlockLogic::Reset || entry.logic == UnlockLogic::ResetIncByValue);
}
} // namespace unlock_system_race_detail

using unlock_system_race_detail::forLocalEntrants;

// Runs kRing updates back to back with no time passing, so a full turn of the ring happens inside
// one call instead of being spread over frames. Race entry, finish and quit use it to leave no
// entry waiting for its turn.
void UnlockSystem::runRotation() {
  for (uint32_t i = 0; i < kRing; ++i) (void)update(0.0f);
}

// With onlyUnachieved false (race entry) each reset goal starts from 0, achieved or not. With true
// (race finish) an achieved goal keeps its counters and only the others are cleared.
void UnlockSystem::zeroResetGoals(bool onlyUnachieved) {
  forLocalEntrants([&](Entrant& entrant) {
    if (entrant.unlockCounters == nullptr || entrant.player->profile == nullptr) return;
    ProfileUnlocks& unlocks = entrant.player->profile->unlocks;
    for (const std::unique_ptr<UnlockEntry>& goal : goals) {
      if (!unlock_system_race_detail::resetsOnBreak(*goal)) continue;
      const uint32_t* d = goal->descriptor;
      // The four descriptor words are the goal's key in the profile. A result of kGoalSlots or
      // more means the profile has no slot for it, and the goal is skipped rather than given one.
      const uint32_t s = unlocks.findGoalSlot(d[0], d[1], d[2], d[3]);
      if (s >= ProfileUnlocks::kGoalSlots || (onlyUnachieved && unlocks.goalSlots[s].achieved != 0)) continue;
      // All three counters go to 0 together, so none of them still holds a count from before the
      // break.
      unlocks.goalSlots[s].counter = unlocks.goalSlots[s].previousCounter = unlocks.goalSlots[s].temporaryCounter = 0;
    }
  });
}

void UnlockSystem::onRaceInitialise(MessageRecord*) {
  forEachEntry([](UnlockEntry& entry) { entry.onRaceInitialise(); });
  // entrants listed without an "ENTRANTADDED" of their own get their counters here
  if (loaderCursor == -1)
    forLocalEntrants([&](Entrant& entrant) {
      // Entrants that already have counters are left alone, so a second pass does not prepare them
      // twice.
      if (entrant.unlockCounters == nullptr) prepareEntrant(&entrant);
    });
  // A separate pass after the preparation above, so counters made a moment ago get their start
  // values too.
  forLocalEntrants([](Entrant& entrant) {
    if (entrant.unlockCounters == nullptr || entrant.player->profile == nullptr) return;
    // The balances as the race starts are kept twice: on the counters and, narrowed to int32_t, on
    // the player. They have to be taken before the race pays anything, or a difference against
    // them would miss that amount.
    entrant.unlockCounters->startStars = entrant.player->profile->experience.getResource(kStars);
    entrant.unlockCounters->startExperience = entrant.player->profile->experience.getResource(kExperience);
    entrant.player->raceStartCoins = static_cast<int32_t>(entrant.unlockCounters->startStars);
    entrant.player->raceStartExperience = static_cast<int32_t>(entrant.unlockCounters->startExperience);
  });
  if (const PlayersSystem* players = PlayersSystem::get(); players != nullptr && players->getLeadPlayer() != nullptr) {
    AnalyticsEvents::logCareerRaceStart(players->getLeadPlayer());
    AnalyticsEvents::reportRaceStart(players->getLeadPlayer());
  }
  // Walks the whole entrant list instead of using forLocalEntrants, so counters held by an entrant
  // without a local player are cleared as well.
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next())
    if (it.get()->unlockCounters != nullptr) it.get()->unlockCounters->clearAwards();
  // a race entered before its entrants were listed (the sample race) missed them as it activated
  if (evaluatePositiveActions != 0)
    forLocalEntrants([&](Entrant& entrant) { forEachEntry([&](UnlockEntry& entry) { entry.activateFor(&entrant); }); });
}

// Activates the three groups in turn, raising each group's flag only once its entries are active.
// The closing rotation then evaluates them all at once, before the ring index is put back to 0.
void UnlockSystem::onRaceEnter(MessageRecord*) {
  globalBonus.refresh();
  forLocalEntrants([](Entrant& entrant) { entrant.currencies.setValue(1, 0); });
  for (std::unique_ptr<UnlockEntry>& entry : positiveActions) entry->activateForRace();
  evaluatePositiveActions = 1;
  for (std::unique_ptr<UnlockEntry>& entry : achievements) entry->activateForRace();
  evaluateAchievements = 1;
  for (std::unique_ptr<UnlockEntry>& entry : goals) entry->activateForRace();
  // Comes before the goals' flag and the rotation, so the first evaluation of the race counts a
  // reset goal from 0 and not from the last race's total.
  zeroResetGoals(false);
  evaluateGoals = 1;
  runRotation();
  // The rotation starts over with the race: left to run on from the menus, its phase would be the
  // count of loading frames, and which frame an entry is evaluated on (and so whether a timed
  // condition still holds then) would move with the loading time.
  ringIndex = 0;
}

void UnlockSystem::onRaceRestart(MessageRecord*) {
  if (const PlayersSystem* players = PlayersSystem::get()) AnalyticsEvents::logRaceRestarted(players->getLeadPlayer());
  // Done for time trials too: this currency value starts each attempt at 0, although the unlock
  // counts below survive.
  forLocalEntrants([](Entrant& entrant) { entrant.currencies.setValue(1, 0); });
  // a time trial's restart is a new attempt at the same run: what was counted stays
  if (!unlock_system_race_detail::isTimeTrial()) {
    // Entries are deactivated for all entrants before they hear of the restart, so onRaceRestart
    // runs on an entry that is no longer active.
    forEachEntry([](UnlockEntry& entry) {
      entry.deactivateAll();
      entry.onRaceRestart();
    });
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next())
      if (it.get()->unlockCounters != nullptr) it.get()->unlockCounters->clearAwards();
  }
  evaluatePositiveActions = 0;
}

void UnlockSystem::recordResults() {
  if (const RaceView* race = RaceView::get()) race->recordLocalPlayers(true);
}

// Closes the race for each local player. The lead player alone gets the race trigger, the coin
// breakdown, the completion log and the funnel step; the rest is done per player. With two local
// players with profiles and no session, trigger 19 is posted once and trigger 11 twice.
void UnlockSystem::afterRaceForPlayers() {
  const PlayersSystem* players = PlayersSystem::get();
  const bool session = NetworkMessaging::get().isSessionActive();
  const RaceSettingsStore* store = RaceSettingsStore::get();
  const Database* database = Database::instance();
  // The row index of the current track, or -1 when the settings or the database are missing.
  const int32_t track = store != nullptr && database != nullptr
                            ? database->findRowIndex(&TrackDatabaseEntry::s_typeInfo, store->getCurrent().trackName)
                            : -1;
  for (uint32_t p = 0; players != nullptr && p < players->getLocalPlayerCount(); ++p) {
    Player* player = players->getLocalPlayer(p);
    if (player == nullptr) continue;
    if (player == players->getLeadPlayer()) AnalyticsSystem::postTrigger(session ? 46 : 19);
    AnalyticsEvents::flushHeldCoins(player);  // the race's coins, held since it started
    if (player == players->getLeadPlayer() && player->profile != nullptr && store != nullptr) {
      ProfileAnalytics& counters = player->profile->analytics;
      AnalyticsEvents::logRaceCoinsBreakdown(player, static_cast<int32_t>(counters.raceCurrencyAwards),
                                             static_cast<int32_t>(counters.raceStarPickups), store->getCurrent().trackName,
                                             RaceModeTable::getName(static_cast<int32_t>(store->getCurrent().raceMode)));
      counters.raceCurrencyAwards = counters.raceStarPickups = 0;  // the next race counts its own
    }
    if (player == players->getLeadPlayer()) AnalyticsEvents::logRaceCompleted(player);
    // the race is counted: the early-game funnel moves on
    if (player == players->getLeadPlayer() && player->profile != nullptr)
      player->profile->analytics.onRaceEnd(player->profile->tutorials);
    // In a network session, or for a player without a profile, the work ends here: no generated
    // event is removed and trigger 11 is not posted.
    if (session || player->profile == nullptr) continue;
    if (store != nullptr)
      player->profile->unlocks.removeGeneratedEvent(track, static_cast<int32_t>(store->getCurrent().raceMode),
                                                    player->profile->experience.getResource(kSpecialEvents));
    AnalyticsSystem::postTrigger(11);
  }
}

// Every local player counts for the daily spinner. After that the race mode decides: a challenge
// can pay the lead player the daily prize, and other modes pay each player experience.
void UnlockSystem::awardExperience() {
  const RaceSettingsStore* store = RaceSettingsStore::get();
  // a "Challenge" race pays no experience
  const bool challenge = store != nullptr && store->isMode(RaceModeTable::kChallengeSlot);
  const PlayersSystem* players = PlayersSystem::get();
  for (uint32_t p = 0; players != nullptr && p < players->getLocalPlayerCount(); ++p) {
    Player* player = players->getLocalPlayer(p);
    if (player == nullptr) continue;
    dailySpinner.onRaceFinished(*player);
    if (!challenge) experienceAwards.awardRaceExperience(player);
    if (challenge && player == players->getLeadPlayer()) awardDailyPrize(*player);
  }
}

void UnlockSystem::awardDailyPrize(Player& player) {
  const LastEventRecord& last = RaceEventState::current().lastEvent;
  UiFlowManager* flow = UiFlowManager::instance();
  // Pays only for a daily event that was won, and only to a player with a profile to keep it.
  if (last.daily == 0 || last.success == 0 || player.profile == nullptr) return;
  DailyPrize* prize = dailyPrizes.pickPrize(player, last.dailyDay);
  dailyPrizes.awardPrize(player, *prize);
  // The prize is already awarded here. Without a flow manager only the values for the result
  // screen are left out.
  if (flow == nullptr) return;
  flow->raceResult.dailyDay = static_cast<int32_t>(last.dailyDay);
  flow->raceResult.dailyPrizeKind = prize->kind;
  flow->raceResult.dailyPrizeValue = prize->value;
}

// The order matters: evaluate while entries are still active, clear broken goals, record results,
// pay, report, then deactivate. "RESULTCOMPUTED" goes out last, so its listeners find all of that
// done.
void UnlockSystem::onRaceFinished(MessageRecord*) {
  runRotation();
  // After the rotation, so a goal that the last evaluation marks as achieved keeps its counters.
  zeroResetGoals(true);
  const RaceView* race = RaceView::get();
  // Stage 9 still posts the trigger; stage 10 and later do not.
  if (race != nullptr && race->isTutorialActive() && race->tutorialStage() <= 9)
    AnalyticsSystem::postTrigger(8);
  recordResults();
  awardExperience();
  afterRaceForPlayers();
  if (AchievementsSystem* service = AchievementsSystem::get()) (void)service->flush();
  requestUnlockScan();
  // Entries with a non-zero ooe stay active past the finish and are deactivated by a later
  // restart, quit or uninitialise. All entries are told of the finish, active or not.
  forEachEntry([](UnlockEntry& entry) {
    if (entry.ooe == 0) entry.deactivateAll();
    entry.onRaceFinished();
  });
  evaluatePositiveActions = 0;
  // The sum over local entrants serves only the log line below.
  uint32_t counted = 0;
  forLocalEntrants([&](Entrant& entrant) {
    if (entrant.unlockCounters != nullptr) counted += entrant.unlockCounters->countAwards(kUnlockPositiveAction);
  });
  KtLog::outputArgs("GAME", "UnlockSystem: race finished, %u positive actions counted, RESULTCOMPUTED\n", counted);
  MessageRecord computed;
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&computed, "RESULTCOMPUTED", sizeof(computed));
}

// A quit race still gets its last evaluation and an unlock scan, but no results are recorded and
// no experience is paid. Here every entry is deactivated, whatever its ooe.
void UnlockSystem::onRaceQuit(MessageRecord*) {
  runRotation();
  requestUnlockScan();
  forEachEntry([](UnlockEntry& entry) {
    entry.deactivateAll();
    entry.onRaceQuit();
  });
  evaluatePositiveActions = 0;
}

void UnlockSystem::onRaceUninitialise(MessageRecord*) {
  // the results are behind the player: the early-game funnel moves on
  const PlayersSystem* players = PlayersSystem::get();
  if (Player* lead = players != nullptr ? players->getLeadPlayer() : nullptr; lead != nullptr && lead->profile != nullptr)
    lead->profile->analytics.onPostRace(lead->profile->tutorials);
  // The last stop for entries that the finish left active. This is also where evaluateGoals drops;
  // finish, restart and quit leave it raised.
  forEachEntry([](UnlockEntry& entry) {
    entry.deactivateAll();
    entry.onRaceUninitialise();
  });
  evaluatePositiveActions = 0;
  evaluateGoals = 0;
}

// Finds the entrant an entrant message speaks of, or null when the record is too short or its slot
// is empty. The local struct mirrors the record's layout: the header, then one slot pointer.
Entrant* UnlockSystem::entrantOfRecord(MessageRecord* record, const char* event) const {
  struct SlotRecord {
    MessageRecord header;
    RaceEntrantSlot* slot;
  };
  // The size is checked before the cast, since reading the slot of a bare header would run past
  // its end.
  if (record == nullptr || record->size < sizeof(SlotRecord)) {
    KtLog::warning("GAME", "UnlockSystem: \"%s\" of %u bytes names no entrant, ignored\n", event,
                   record != nullptr ? record->size : 0u);
    return nullptr;
  }
  RaceEntrantSlot* slot = reinterpret_cast<const SlotRecord*>(record)->slot;
  if (slot == nullptr) return nullptr;
  // the roster's own record when it is a full entrant, else the one its player drives
  return slot->asEntrant() != nullptr ? slot->asEntrant() : entrantOfPlayer(slot->player);
}

void UnlockSystem::onEntrantAdded(MessageRecord* record) {
  if (loaderCursor != -1) return;  // the loader's end prepares every entrant
  prepareEntrant(entrantOfRecord(record, "ENTRANTADDED"));
}

// Unlike adding, removal does not wait for the loader: the counters go with the entrant even while
// entries are still loading.
void UnlockSystem::onEntrantRemoved(MessageRecord* record) { releaseEntrant(entrantOfRecord(record, "ENTRANTREMOVED")); }

// This message carries the entrant itself, so no slot lookup is needed, but the size check before
// the cast is the same.
void UnlockSystem::onDriverFinished(MessageRecord* record) {
  if (record == nullptr || record->size < sizeof(RaceDriverFinishedEvent)) {
    KtLog::warning("GAME", "UnlockSystem: \"RACE_EVENT_DRIVER_FINISHED\" of %u bytes names no entrant, ignored\n",
                   record != nullptr ? record->size : 0u);
    return;
  }
  Entrant* entrant = reinterpret_cast<RaceDriverFinishedEvent*>(record)->entrant;
  if (entrant == nullptr || entrant->unlockCounters == nullptr) return;
  // Ends the ooe 0 entries for this one entrant while the others race on. It is the same choice of
  // entries that onRaceFinished later makes for everybody.
  forEachEntry([&](UnlockEntry& entry) {
    if (entry.ooe == 0) entry.deactivate(entrant);
  });
}
