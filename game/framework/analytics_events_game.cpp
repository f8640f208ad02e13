// The game's "GAME_" reports: race starts, results (the five-part career report under one
// SubEventID), restarts, levels, energy, perks, stars, achievements, cups, drivers and settings.
#include "analytics_events.h"

#include "analytics/analytics_field_event.h"
#include "analytics/analytics_game_view.h"
#include "analytics/analytics_save_data.h"
#include "analytics/kova_promo.h"
#include "base/core/kt_string.h"
#include "database/race_mode_table.h"
#include "gamevalues/game_value.h"
#include "gamevalues/game_value_collection.h"
#include "gamevalues/game_value_database.h"
#include "network/network_messaging.h"
#include "player.h"
#include "players_system.h"

#include <cstdint>

namespace {
// The assist index whose presence in the driver's equipment is reported as HasCoinDoubler.
constexpr int32_t kCareerDoublerAssist = 5;
// Both limits belong to their own side: 249 and below is low, 2501 and above is rich, and 250 to
// 2500 lies between.
constexpr int32_t kLowOnCoins = 249, kRichInCoins = 2501;
// Compared with >=, so the third defeat in a row counts and so does each further one until a
// podium.
constexpr uint32_t kRepeatedLoseFrom = 3;

// The career report record: one per process, written at race start and at launch.
struct CareerRecord {
  // Holds at most 15 characters of the id. logCareerRaceStart fills it and the career result reads
  // it back, which links the events of one race. It is empty until a career race has started.
  char subEventId[16] = "";
  // Set through setCareerGateFlag and sent with the multiplayer result; the career result reports
  // the gates from the profile's options instead.
  uint8_t gateFlag = 0;
};
CareerRecord g_career;

// The reason indices of the coin counters the career report breaks out.
constexpr uint32_t kCoinSpinnerReason = 0, kPurchaseGateReason = 5, kShortcutGateReason = 6, kAbilitiesReason = 8,
                   kPickupsReason = 10;

// What most "GAME_" events share, read once from the player's profile and the game's view.
struct GameFigures {
  // A snapshot taken at construction: later changes to the profile do not show in it. Without a
  // profile its figures stay 0, while the view's figures and the bonuses are still filled in.
  explicit GameFigures(const Player& player) : view(AnalyticsGameView::get()) {
    if (const PlayerProfile* p = player.profile) {
      // What the reports call coins is the kStars resource.
      coins = static_cast<int32_t>(p->experience.getResource(kStars));
      gems = static_cast<int32_t>(p->experience.getResource(kGems));
      timePlayed = static_cast<int32_t>(p->stats.playTime);
      racesPlayed = static_cast<int32_t>(p->stats.totalEvents);
      level = static_cast<int32_t>(p->driver.level.level);
      driverXp = static_cast<int32_t>(p->driver.level.experience);
      raceTime = static_cast<int32_t>(p->stats.lastRaceTime);
      // The stored position counts from 0, so a winner becomes 1. The value 0 is left for a player
      // without a profile, which no finished place can be confused with.
      position = static_cast<int32_t>(p->stats.lastRacePosition) + 1;
      cup = p->unlocks.getCurrentCup();
      vip = p->unlocks.isVip;
      // The award summary holds six parts; the reported experience is their sum.
      for (uint32_t i = 0; i < 6; ++i) xpAwarded += p->experience.raceAwardSummary[i];
      // The driver of the race comes from the game view and need not be the one currently selected
      // in the profile.
      const int32_t driver = view.raceDriver(player);
      for (uint32_t slot = 0; slot < 3; ++slot) {
        const char* name = view.perkName(p->driver.getEquippedPerk(driver, slot));
        // A null perk name marks an empty slot, reported as "None" and not counted. Each name is
        // kept in 32 bytes, so it is cut after 31 characters.
        KtString::copyBounded(perks[slot], name != nullptr ? name : "None", sizeof(perks[slot]));
        perkCount += name != nullptr ? 1 : 0;
      }
    }
    // Kept outside the profile block so that the bonus texts are set for any player; skipping the
    // loop would leave null pointers in the array.
    for (uint32_t slot = 0; slot < 3; ++slot) {
      const int32_t assist = view.equippedAssist(player, slot);
      // An assist of -1 is an empty slot. It reads "None" and adds nothing to the count, matching
      // the treatment of empty perks.
      bonus[slot] = assist == -1 ? "None" : view.assistName(assist);
      bonusCount += assist == -1 ? 0 : 1;
    }
    difficulty = view.raceDifficulty();
    // The net change over the race, so spending can make it negative: a start of 500 and an end of
    // 420 gives -80. It has to follow the profile block, which sets coins.
    starsAwarded = coins - player.raceStartCoins;
    track = view.trackName();
    raceMode = RaceModeTable::getName(view.raceMode());
    // Depends on cup, so it too must come after the profile block.
    cupName = view.cupName(cup);
  }
  // Positive when the event is harder than the player's level: difficulty 12 at level 9 gives 3.
  // The event name in reportEventDifferential is built from this.
  int32_t differential() const { return difficulty - level; }

  const AnalyticsGameView& view;
  int32_t coins = 0, gems = 0, timePlayed = 0, racesPlayed = 0, level = 0, driverXp = 0, raceTime = 0, position = 0;
  int32_t cup = 0, vip = 0, xpAwarded = 0, perkCount = 0, bonusCount = 0, difficulty = 0, starsAwarded = 0;
  char perks[3][32] = {};
  const char* bonus[3] = {};
  const char* track = "";
  const char* raceMode = "";
  const char* cupName = "";
};

// Decides between the multiplayer and the career path of a result, and keeps multiplayer races out
// of the career start report.
bool isSession() { return NetworkMessaging::get().isSessionActive(); }

// Without saved analytics the count is 0, so the reports that carry it still go out.
int32_t analyticsSessions() {
  const AnalyticsSaveData* saved = AnalyticsSaveData::get();
  return saved != nullptr ? static_cast<int32_t>(saved->sessionCounter) : 0;
}

// The display name of the player's licence (one up with the super licence).
const char* licenceText(const Player& player, char* out, uint32_t size) {
  // Written first so that each early return leaves a valid empty text. The buffer must therefore
  // have room for at least one byte.
  out[0] = 0;
  GameValueDatabase* values = GameValueDatabase::instance();
  if (values == nullptr || player.profile == nullptr) return out;
  const ProfileExperience& e = player.profile->experience;
  // The super licence is a flag beside the licence resource, and its row follows the plain one:
  // licence 4 with the flag set reads row 5.
  const int32_t licence = static_cast<int32_t>(e.getResource(kLicense)) + (e.superLicense != 0 ? 1 : 0);
  KtString::copyBounded(out, GameValueCollection(values, "unlocks.experience.licenses", "License").getInstance(licence).getDisplayName(), size);
  return out;
}

// The pair of the race's coins against the two thresholds; nothing between them.
void reportCoinThresholds(const Player& player, const GameFigures& f) {
  // Reports the crossing, not the state. Starting at 300 and ending at 200 is low, but starting at
  // 200 and ending at 100 is not, because the player was already below the limit.
  const bool low = f.coins <= kLowOnCoins && player.raceStartCoins > kLowOnCoins;
  // The mirror case: from 2000 to 2600 is reported, while from 2600 to 3000 is not.
  const bool rich = !low && f.coins >= kRichInCoins && player.raceStartCoins < kRichInCoins;
  if (!low && !rich) return;
  char licence[64];
  licenceText(player, licence, sizeof(licence));
  // Both events share one shape, but the same playing time is named "TimeSpentIngame" when low and
  // "TotalRaceTime" when rich.
  AnalyticsEvents::send(AnalyticsFieldEvent(
      low ? "GAME_LowOnCoins" : "GAME_RichInCoins",
      {intField("TotalCoins", f.coins), intField(low ? "TimeSpentIngame" : "TotalRaceTime", f.timePlayed),
       intField("TotalRacesPlayed", f.racesPlayed), intField("SessionsCount", analyticsSessions()), textField("CurrentLicense", licence)}));
}

// The difference is part of the event's name rather than a field, so each step of difficulty is
// counted as its own event.
void reportEventDifferential(const Player& player, const GameFigures& f) {
  char name[64];
  // Stays null without a profile, in which case both spend fields are sent as 0.
  const ProfileAnalytics* a = player.profile != nullptr ? &player.profile->analytics : nullptr;
  AnalyticsEvents::send(AnalyticsFieldEvent(
      AnalyticsEvents::eventDifferentialName(f.differential(), name, sizeof(name)),
      {intField("TotalTimePlayed", f.timePlayed), intField("TotalRacesPlayed", f.racesPlayed), textField("CurrentCup", f.cupName),
       intField("BonusSpend", a != nullptr ? a->bonusSpend : 0), intField("NormalBonusSpend", a != nullptr ? a->normalBonusSpend : 0),
       intField("NetCoins", f.starsAwarded)}));
}

// Sends the result as four events in one sendQuad call, whereas the career result sends each part
// with the id stored at the race start.
void reportMultiplayerResult(const Player& player, const GameFigures& f) {
  char control[24];
  AnalyticsEvents::controlSchemeText(player, control, sizeof(control));
  // Mode 1 is WiFi and 0 is Bluetooth; any other value is reported as "Unknown".
  const int32_t mode = f.view.connectionMode();
  AnalyticsEvents::sendQuad(
      AnalyticsFieldEvent("GAME_MultiplayerRaceCompleted1",
                          {textField("Track", f.track), textField("RaceMode", f.raceMode), intField("FinishingPosition", f.position),
                           intField("RaceTime", f.raceTime), boolField("GateEnabled", g_career.gateFlag != 0)}),
      AnalyticsFieldEvent("GAME_MultiplayerRaceCompleted2",
                          {textField("Perk1", f.perks[0]), textField("Perk2", f.perks[1]), textField("Perk3", f.perks[2]),
                           intField("RaceDifficulty", f.difficulty), intField("CurrentEventDifferential", f.differential())}),
      AnalyticsFieldEvent("GAME_MultiplayerRaceCompleted3",
                          {intField("XpAwarded", f.xpAwarded), intField("StarsAwarded", f.starsAwarded),
                           intField("TotalTimePlayed", f.timePlayed), intField("TotalDriverXP", f.driverXp)}),
      AnalyticsFieldEvent("GAME_MultiplayerRaceCompleted4",
                          {textField("ChosenControl", control), boolField("FullyDamaged", f.view.finishedFullyDamaged(player)),
                           intField("TotalCoins", f.coins),
                           textField("NetworkType", mode == 1 ? "WiFi" : mode == 0 ? "Bluetooth" : "Unknown"),
                           intField("PerkCount", f.perkCount), intField("BonusesCount", f.bonusCount)}));
}

// The profile is used without a test, so the caller must have checked it, as logRaceCompleted
// does. The five parts share the id made at the race start and can be joined with the two start
// events.
void reportCareerResult(const Player& player, const GameFigures& f) {
  const PlayerProfile& p = *player.profile;
  // Points into the career record, so no new race start may rewrite the record while these five
  // events are being sent.
  const char* id = g_career.subEventId;
  char control[24];
  AnalyticsEvents::controlSchemeText(player, control, sizeof(control));
  AnalyticsEvents::sendWithSubEventId(
      AnalyticsFieldEvent("GAME_CareerRaceCompleted1",
                          {textField("Track", f.track), textField("RaceMode", f.raceMode), intField("FinishingPosition", f.position),
                           intField("RaceTime", f.raceTime), intField("PlayerLevel", f.level),
                           intField("RaceCount", p.unlocks.getNextEventGlobalIndex()), intField("TotalTimePlayed", f.timePlayed)}),
      id);
  AnalyticsEvents::sendWithSubEventId(
      AnalyticsFieldEvent("GAME_CareerRaceCompleted2",
                          {textField("Perk1", f.perks[0]), textField("Perk2", f.perks[1]), textField("Perk3", f.perks[2]),
                           textField("DriverUsed", f.view.driverName(f.view.raceDriver(player))),
                           intField("RaceDifficulty", f.difficulty), intField("CurrentEventDifferential", f.differential()),
                           intField("IsVIP", f.vip)}),
      id);
  // The cup counts from 0, so the number of open cups is one more: cup 3 means four open cups.
  AnalyticsEvents::sendWithSubEventId(
      AnalyticsFieldEvent("GAME_CareerRaceCompleted3",
                          {intField("XpAwarded", f.xpAwarded), intField("StarsAwarded", f.starsAwarded),
                           intField("TotalTimePlayed", f.timePlayed), intField("TotalDriverXP", f.driverXp),
                           textField("CurrentCup", f.cupName), intField("NumberOfOpenCups", f.cup + 1),
                           textField("RaceType", AnalyticsEvents::raceTypeText())}),
      id);
  AnalyticsEvents::sendWithSubEventId(
      AnalyticsFieldEvent("GAME_CareerRaceCompleted4",
                          {textField("ChosenControl", control), intField("FullyDamaged", f.view.finishedFullyDamaged(player) ? 1 : 0),
                           intField("TotalCoins", f.coins), intField("Special", f.view.isEventFlagSet() ? 1 : 0),
                           intField("PerkCount", f.perkCount), intField("BonusesCount", f.bonusCount),
                           boolField("GateEnabled", p.gameOptions.gatesActive != 0)}),
      id);
  // The counters that logCurrencyChange fills, spends included, so the gate amounts can be
  // negative.
  const int32_t* c = player.coinReasonCounters;
  // Summed in 64 bits because every counter may already stand at the int32_t limit.
  int64_t other = 0;
  for (uint32_t r = 0; r < Player::kCoinReasons; ++r) other += c[r];
  // Whatever the event does not list by name ends up in other. With a total of 900, abilities 200,
  // pickups 150 and gates -50 and -30, it is 900 - 270 = 630. Casting the first term makes the
  // whole sum 64-bit.
  other -= static_cast<int64_t>(c[kAbilitiesReason]) + c[kPickupsReason] + c[kPurchaseGateReason] + c[kShortcutGateReason];
  // A new separately reported reason must also be subtracted above, or its coins would appear here
  // twice.
  AnalyticsEvents::sendWithSubEventId(
      AnalyticsFieldEvent("GAME_CareerRaceCompleted5",
                          {intField("FromAbilities", c[kAbilitiesReason]), intField("FromPickups", c[kPickupsReason]),
                           intField("HasCoinDoubler", p.driver.isAssistEquipped(kCareerDoublerAssist) ? 1 : 0),
                           intField("PowerupGateSpend", c[kPurchaseGateReason]), intField("ShortcutGateSpend", c[kShortcutGateReason]),
                           intField("OtherIncome", static_cast<int32_t>(other)), intField("TotalRacesPlayed", f.racesPlayed)}),
      id);
}

// A podium preloads the cup's placement and ends the losing streak; from the third defeat in a
// row the two streak placements take turns.
void reportStreak(Player& player, const GameFigures& f) {
  // Needs a profile, which logRaceCompleted has checked. Unlike the other report helpers it
  // changes the profile: the defeat count, the variant, the toggle and the interim race count.
  ProfileAnalytics& a = player.profile->analytics;
  if (f.position >= 1 && f.position <= 3) {
    // Placement 10 is the fallback for a podium, used for cup 0 and for a cup that is not
    // unlocked.
    int32_t placement = 10;
    if (f.view.isFinalCupUnlocked(player)) placement = 32;
    else if (f.view.isCupUnlocked(player, f.cup) && f.cup >= 1 && f.cup <= 22) placement = 10 + f.cup;
    KovaPromoBridge::preloadPlacement(placement);
    a.successiveDefeatsCount = 0;
  } else {
    ++a.successiveDefeatsCount;
    if (a.successiveDefeatsCount >= kRepeatedLoseFrom) {
      // The toggle is stored in the profile and a podium does not reset it, so the next losing
      // streak goes on with the other placement.
      uint32_t& toggle = player.profile->stats.repeatedLossIndex;
      // The variant is recorded before the toggle flips, so it matches the placement preloaded
      // next. From a toggle of 0, the third defeat gives variant 0 and placement 2, the fourth
      // variant 1 and placement 3.
      a.repeatedLoseVariant = toggle != 0 ? 1 : 0;
      KovaPromoBridge::preloadPlacement(toggle != 0 ? 3 : 2);
      toggle = toggle != 0 ? 0 : 1;
      AnalyticsBridge::logEventName("GAME_RepeatedLose");
    }
  }
  // Races are counted while bit 0x2 of the state word is set and bit 0x4 is still clear, whatever
  // the finishing position.
  if ((a.stateWord & 0x2u) != 0 && (a.stateWord & 0x4u) == 0) ++a.nbInterimRaces;
  if (f.view.isEventFlagSet()) AnalyticsEvents::reportTutorialStep(&player, AnalyticsEvents::kSpecialEventComplete);
}
} // namespace

// Limits the number of distinct event names: -4 to 6 each get their own, and everything outside
// falls into one of two end names. A difference of 3 gives "GAME_EventDiff_3" and 12 gives
// "GAME_EventDiff_7_or_above". The text is written to the caller's buffer, which is also the
// return value.
const char* AnalyticsEvents::eventDifferentialName(int32_t difference, char* out, uint32_t size) {
  if (difference <= -5) KtString::copyBounded(out, "GAME_EventDiff_-5_or_below", size);
  else if (difference >= 7) KtString::copyBounded(out, "GAME_EventDiff_7_or_above", size);
  else (void)KtString::format(out, size, "GAME_EventDiff_%d", difference);
  return out;
}

// The event flag is tested first, so a boss or challenge mode without it is still "Practise". The
// modes are found by name, so their place in the race mode table may change freely.
const char* AnalyticsEvents::raceTypeText() {
  const AnalyticsGameView& view = AnalyticsGameView::get();
  if (!view.isEventFlagSet()) return "Practise";
  // a name the table lacks finds kNone, which is no mode
  const int32_t mode = view.raceMode();
  if (mode != RaceModeTable::kNone && mode == RaceModeTable::findIndex("Boss")) return "Boss";
  // The "Challenge" mode is reported under the name "Daily".
  if (mode != RaceModeTable::kNone && mode == RaceModeTable::findIndex("Challenge")) return "Daily";
  return "Normal";
}

// Returns the live record, not a copy: the text changes at the next career race start and is empty
// before the first.
const char* AnalyticsEvents::careerSubEventId() { return g_career.subEventId; }

void AnalyticsEvents::setCareerGateFlag(bool flag) { g_career.gateFlag = flag ? 1 : 0; }

// Stores a new id and sends two events under it. A multiplayer session returns before the record
// is touched, leaving the previous career id in place.
void AnalyticsEvents::logCareerRaceStart(Player* player) {
  if (player == nullptr || !player->isLocal() || player->profile == nullptr || isSession()) return;
  const GameFigures f(*player);
  const AnalyticsGameView& view = f.view;
  // What the coin spinner has added to its counter so far; it is taken out of the coins again for
  // the second event.
  const int32_t prize = player->coinReasonCounters[kCoinSpinnerReason];
  // The id is copied into the record before the sends, so that the race's result can use the same
  // one later. A null id becomes an empty text.
  const char* id = generateSubEventId("SUB_CAREER_RACE");
  (void)KtString::format(g_career.subEventId, sizeof(g_career.subEventId), "%s", id != nullptr ? id : "");
  sendWithSubEventId(AnalyticsFieldEvent("GAME_CareerRaceStart1",
                                         {textField("Bonus1", f.bonus[0]), textField("Bonus2", f.bonus[1]),
                                          textField("Bonus3", f.bonus[2]), intField("BonusCost", view.equippedAssistCost(*player)),
                                          intField("IsVIP", f.vip), intField("CoinPrize", prize)}),
                     g_career.subEventId);
  // The prize is already among the player's coins, so it is subtracted to give the earlier amount:
  // 1200 with a prize of 200 is sent as 1000. The level is sent one above the stored one.
  sendWithSubEventId(AnalyticsFieldEvent("GAME_CareerRaceStart2",
                                         {intField("CoinsBeforeRace", f.coins - prize), intField("PlayerLevel", f.level + 1)}),
                     g_career.subEventId);
}

// Sends the general event first, then the multiplayer or career result, and last the two reports
// common to both. The profile is checked here once for the helpers that use it unchecked.
void AnalyticsEvents::logRaceCompleted(Player* player) {
  if (player == nullptr || !player->isLocal() || player->profile == nullptr) return;
  const bool session = isSession();
  send(AnalyticsFieldEvent("GAME_RaceCompleted", {textField("GameType", session ? "Multiplayer" : "Single Player")}));
  // One snapshot feeds all the following reports, so they agree with each other even though
  // reportStreak changes the profile in between.
  const GameFigures f(*player);
  if (session) {
    reportMultiplayerResult(*player, f);
  } else {
    // Runs before reportStreak, so the result parts are sent ahead of any "GAME_RepeatedLose"
    // event.
    reportCareerResult(*player, f);
    reportStreak(*player, f);
  }
  reportCoinThresholds(*player, f);
  reportEventDifferential(*player, f);
}

// Position and time come from the profile's last-race figures, through the same snapshot that the
// results use.
void AnalyticsEvents::logRaceRestarted(const Player* player) {
  if (player == nullptr || !player->isLocal() || player->profile == nullptr) return;
  const GameFigures f(*player);
  sendTriple(AnalyticsFieldEvent("GAME_RaceRestarted1",
                                 {intField("PlayersPosition", f.position), intField("CurrentRaceTime", f.raceTime),
                                  textField("RaceMode", f.raceMode), textField("Track", f.track),
                                  intField("TotalTimePlayed", f.timePlayed), intField("TotalDriverXP", f.driverXp)}),
             AnalyticsFieldEvent("GAME_RaceRestarted2",
                                 {textField("Perk1", f.perks[0]), textField("Perk2", f.perks[1]), textField("Perk3", f.perks[2])}),
             AnalyticsFieldEvent("GAME_RaceRestarted3",
                                 {textField("CurrentCup", f.cupName), intField("NumberOfOpenCups", f.cup + 1),
                                  textField("RaceType", raceTypeText()), intField("RaceDifficulty", f.difficulty),
                                  intField("CurrentEventDifferential", f.differential())}));
}

// NewPlayerLevel is the level stored in the profile at the time of the call, so the profile must
// be updated first.
void AnalyticsEvents::logPlayerLevelUp(const Player* player) {
  if (player == nullptr || !player->isLocal() || player->profile == nullptr) return;
  const GameFigures f(*player);
  send(AnalyticsFieldEvent("GAME_PlayerLevelUp", {intField("TotalTimePlayed", f.timePlayed), intField("NewPlayerLevel", f.level),
                                                  intField("GemsAvailable", f.gems), intField("StarsAvailable", f.coins)}));
}

// Takes no player: it reports on local player 0 and sends nothing without one. The profile must
// already contain the change, because the energy it reads is sent as the amount after it.
void AnalyticsEvents::logEnergyChange(int32_t change, const char* cause, int32_t driver) {
  const Player* player = PlayersSystem::findLocalPlayer(0);
  if (player == nullptr || player->profile == nullptr) return;
  const PlayerProfile& p = *player->profile;
  int32_t owned = 0, total = 0;
  for (int32_t d = 0; d < static_cast<int32_t>(ProfileDriver::kMaxDrivers); ++d) {
    // Locked drivers are left out of both the number owned and the energy total.
    if (!p.unlocks.isItemUnlocked(kUnlockDrivers, d)) continue;
    ++owned;
    total += p.driver.getEnergy(d);
  }
  // The driver concerned is among those counted, so one is taken off to get the others: three
  // owned drivers are reported as two.
  send(AnalyticsFieldEvent("GAME_EnergyChanges",
                           {textField("CauseOfChange", cause), intField("EnergyChange", change),
                            intField("EnergyOnTheDriverAfterChange", p.driver.getEnergy(driver)),
                            intField("MaxEnergyOnTheDriver", p.driver.getMaxEnergy(driver)),
                            intField("NumberOfOtherDriversOwned", owned - 1), intField("TotalEnergyRemaining", total),
                            intField("NumberOfCupCompleted", p.unlocks.getCurrentCup())}));
}

void AnalyticsEvents::logPerkEquipped(const Player* player, int32_t driver, uint32_t perk, bool replaced) {
  if (player == nullptr || !player->isLocal() || player->profile == nullptr) return;
  const GameFigures f(*player);
  // A null name means no such perk, which is sent as "None".
  const char* name = f.view.perkName(perk);
  send(AnalyticsFieldEvent("GAME_PerkEquipped", {intField("TotalTimePlayed", f.timePlayed), intField("TotalDriverXP", f.driverXp),
                                                 textField("PerkID", name != nullptr ? name : "None"),
                                                 textField("DriverEquippedTo", f.view.driverName(driver)),
                                                 boolField("HasReplacedPerk", replaced)}));
}

void AnalyticsEvents::logPerkSold(const Player* player, uint32_t perk) {
  if (player == nullptr || player->profile == nullptr) return;
  const GameFigures f(*player);
  const char* name = f.view.perkName(perk);
  send(AnalyticsFieldEvent("GAME_PerkSold", {intField("TotalTimePlayed", f.timePlayed), intField("TotalDriverXP", f.driverXp),
                                             textField("PerkID", name != nullptr ? name : "None")}));
}

// Needs a profile although stars is passed in, because the experience sent with it comes from
// there.
void AnalyticsEvents::logStarAwarded(const Player* player, int32_t stars) {
  if (player == nullptr || !player->isLocal() || player->profile == nullptr) return;
  const GameFigures f(*player);
  send(AnalyticsFieldEvent("GAME_StarAwarded", {textField("Track", f.track), textField("RaceMode", f.raceMode),
                                                intField("NumberOfStars", stars), intField("TotalDriverXP", f.driverXp)}));
}

const char* AnalyticsEvents::goalDurationText(uint32_t goal) {
  static const char* const kTexts[] = {"Short", "Medium", "Long", "Unknown"};
  // The shift binds before the mask, so bits 2 and 3 of the goal pick the text: goal 6 gives 1,
  // "Medium", and goal 8 gives 2, "Long". The mask keeps the index between 0 and 3, so no bounds
  // check is needed.
  return kTexts[goal >> 2 & 3u];
}

void AnalyticsEvents::logGoalGenerated(const Player* player, uint32_t goal, int32_t goalTable) {
  (void)goalTable;
  // No profile is asked for, since the report uses nothing from it; logGoalCompleted does need
  // one, for the licence.
  if (player == nullptr || !player->isLocal()) return;
  char description[32];
  AnalyticsGameView::get().goalDescription(goal, description, sizeof(description));
  send(AnalyticsFieldEvent("GAME_GoalGenerated", {textField("GoalID", description), textField("Type", goalDurationText(goal))}));
}

// The experience is looked up again from the game data rather than passed in, and a skipped goal
// reports the same amount with GoalSkipped set.
void AnalyticsEvents::logGoalCompleted(const Player* player, uint32_t goal, int32_t goalTable, bool skipped) {
  (void)goalTable;
  if (player == nullptr || !player->isLocal() || player->profile == nullptr) return;
  char description[32];
  AnalyticsGameView::get().goalDescription(goal, description, sizeof(description));
  // the experience a goal of this duration awards at the player's licence
  int32_t xp = 0;
  if (GameValueDatabase* values = GameValueDatabase::instance()) {
    // The licence selects the row of the tier list, so the same goal can be worth more or less as
    // the licence changes.
    const int32_t licence = static_cast<int32_t>(player->profile->experience.getResource(kLicense));
    const GameValue* list =
        GameValueCollection(values, "unlocks.goals.Tiers", "TierDescription").getInstance(licence).getField("experienceawarded")->value;
    const KtVector<int32_t>* awards = GameValueIntList::getList(list);
    // The same two bits that goalDurationText reads, here used as the position in the award list.
    const uint32_t duration = goal >> 2 & 3u;
    // With awards of 100, 200 and 300, goal 8 has duration 2 and gives 300. Duration 3 lies past
    // such a list, and the experience stays 0, as it does when the field holds no list.
    if (awards != nullptr && duration < awards->count()) xp = awards->begin()[duration];
  }
  send(AnalyticsFieldEvent("GAME_GoalCompleted", {textField("GoalID", description), boolField("GoalSkipped", skipped),
                                                  intField("XpAwarded", xp), textField("Type", goalDurationText(goal))}));
}

void AnalyticsEvents::logAchievement(int32_t achievement) {
  const char* reference = "";
  if (GameValueDatabase* values = GameValueDatabase::instance()) {
    GameValueCollection achievements(values, "unlocks.achievements", "Achievement");
    // An index outside the collection is not looked up; the event still goes out, with an empty
    // reference.
    if (achievement >= 0 && achievement < achievements.getCount())
      reference = GameValueString::read(achievements.getInstance(achievement).getField("reference")->value);
  }
  send(AnalyticsFieldEvent("GAME_PlayerAchievement", {textField("AchievementID", reference)}));
}

// Can be called before a player or profile exists: the playing time is then 0, and a null type is
// sent as an empty text.
void AnalyticsEvents::logReturnFromNotification(const char* notificationType) {
  const Player* player = PlayersSystem::findLocalPlayer(0);
  const int32_t timePlayed = player != nullptr && player->profile != nullptr ? static_cast<int32_t>(player->profile->stats.playTime) : 0;
  send(AnalyticsFieldEvent("GAME_ReturnFromNotification",
                           {intField("TotalRaceTime", timePlayed), intField("SessionsCount", analyticsSessions()),
                            textField("NotificationType", notificationType != nullptr ? notificationType : "")}));
}

// The cup sent is the profile's current one at the moment of the call, so the unlock must be
// stored before this runs.
void AnalyticsEvents::logCupUnlocked(const Player* player) {
  if (player == nullptr || player->profile == nullptr) return;
  const GameFigures f(*player);
  send(AnalyticsFieldEvent("GAME_CupUnlocked", {intField("TotalPlayTime", f.timePlayed), textField("Cup", f.cupName),
                                                intField("RacesPlayed", f.racesPlayed)}));
}

void AnalyticsEvents::logDriverSelected(const Player* player, int32_t previousDriver) {
  if (player == nullptr || player->profile == nullptr) return;
  const GameFigures f(*player);
  const PlayerProfile& p = *player->profile;
  // The selected driver is read from the profile, so the new choice must be stored before the
  // call; the old one is passed in because the profile no longer has it. One is taken off the
  // unlocked drivers, as in the energy report.
  sendPair(AnalyticsFieldEvent("GAME_DriverSelected",
                               {intField("DriversAvailableToPlayer", static_cast<int32_t>(p.unlocks.countUnlocked(kUnlockDrivers)) - 1),
                                intField("TotalTimePlayed", f.timePlayed), intField("TotalDriverXP", f.driverXp),
                                textField("DriverSelected", f.view.driverName(p.driver.driver))}),
           AnalyticsFieldEvent("GAME_DriverSelected2", {textField("OldDriverName", f.view.driverName(previousDriver)),
                                                        intField("OldDriverRemainingSessions", p.driver.getEnergy(previousDriver))}));
}

// Null texts are replaced by empty ones, so the event goes out even when a dialog has no message
// id.
void AnalyticsEvents::logDialogResponse(const char* response, const char* messageId) {
  send(AnalyticsFieldEvent("GAME_InAppDialogBoxAction", {textField("Response", response != nullptr ? response : ""),
                                                          textField("MessageID", messageId != nullptr ? messageId : "")}));
}

// This and the next three send a bare name with no fields, so a toggle is reported without saying
// which state it ended in.
void AnalyticsEvents::logMusicToggled() { AnalyticsBridge::logEventName("GAME_MusicButtonToggled"); }
void AnalyticsEvents::logSoundToggled() { AnalyticsBridge::logEventName("GAME_SoundButtonToggled"); }
void AnalyticsEvents::logTermsAccessed() { AnalyticsBridge::logEventName("GAME_TermsOfServiceAccessed"); }
void AnalyticsEvents::logCreditsAccessed() { AnalyticsBridge::logEventName("GAME_CreditsAccessed"); }

// Gives code outside this file the same licence text as the coin reports, including the super
// licence step. The caller supplies the buffer and gets it back.
const char* AnalyticsEvents::licenceName(const Player& player, char* out, uint32_t size) { return licenceText(player, out, size); }
