// The tutorial progress reports ("TUT_01_StartApp" ... "TUT_27_FirstQuit"), each once per
// profile; the race-start and return-to-front-end reports built on them; the player snapshots.
#include "analytics_events.h"

#include "analytics/analytics_field_event.h"
#include "analytics/analytics_game_view.h"
#include "analytics/analytics_system.h"
#include "analytics/kova_promo.h"
#include "base/core/kt_string.h"
#include "game_services.h"
#include "network/network_messaging.h"
#include "player.h"

#include <cstdint>

// Sends the tutorial step reports at most once per profile and gathers the player values that go
// with them. A report number is the index into this name table, the index into kRules and the bit
// in the profile's eventDone. reportTutorialStep and reportTutorialState both go through claim,
// which checks and takes that bit; the first then sends values read from the player through
// sendReport, the second has only the analytics section to work with. reportRaceStart and
// reportReturnToFrontEnd build on reportTutorialStep and add triggers, snapshots and a placement,
// which are not held to once.
const char* const AnalyticsEvents::kTutorialNameTable[kTutorialNames] = {
    "TUT_01_StartApp", "TUT_02_MainMenuSelection", "TUT_03_ControlsTutorial", "TUT_04_ControlsSelected",
    "TUT_05_OverdriveTutorial", "TUT_06_OverdriveTutorialComplete", "TUT_07_BoostTutorial",
    "TUT_08_BoostTutorialComplete", "TUT_09_Phase1Complete", "TUT_10_PowerupTutorial",
    "TUT_11_PowerupTutorialComplete", "TUT_12_Phase2Complete", "TUT_13_FacebookLogin", "TUT_14_FirstReturnToFE",
    "TUT_15_EquippedPerk", "TUT_16_ReturnToEventSelect", "TUT_17_SelectRace", "TUT_18_BonusTutorial",
    "TUT_19_BonusTutorialComplete", "TUT_20_FirstRaceStarted", "TUT_21_FirstRaceComplete",
    "TUT_22_SecondReturnToFE", "TUT_22a_EventTimerTap", "TUT_22b_EventTimerSkip", "TUT_22c_SpecialEventStarted",
    "TUT_22d_SpecialEventComplete", "TUT_22e_SpecialEventReturnToFE", "TUT_23_PlayerPurchasedEquipemnt",
    "TUT_24_ReturnToEventSelect", "TUT_25_CoinDoubler", "TUT_26_SecondRaceStarted", "TUT_27_FirstQuit",
    "TUT_28_UpgradePrompt", "TUT_29_RaceUpgraded", "TUT_30_UpgradedRaceStarted"};

namespace {
// One past the highest bit a report may use, so it cannot be mistaken for a real one. claim
// compares against it before shifting, since shifting a 32-bit value by 32 is undefined.
constexpr uint32_t kNoWait = 32;
constexpr int32_t kRaceFlowRunning = 4;
constexpr int32_t kDoublerAssistRow = 5;
constexpr int32_t kPlayAssistUnlocks = 6;

// The report each bit sends and the bit it waits for (kNoWait none); bits without a report
// (8, 16, 18, 22, 23) and those past 31 have no entry.
struct ReportRule {
  bool sent;
  uint32_t waitsFor;
};
// Rows are positional and must stay in step with kTutorialNameTable. The waits form a chain:
// report 30 (TUT_26_SecondRaceStarted) needs bit 25, which needs 24, then 21, 20, 11 and 8. Bit 8
// has no report, so claim never sets it, and report 11 goes out only where that bit was set by
// other means.
constexpr ReportRule kRules[32] = {
    {true, kNoWait}, {true, kNoWait}, {true, kNoWait}, {true, kNoWait}, {true, kNoWait}, {true, kNoWait},
    {true, kNoWait}, {true, kNoWait}, {false, kNoWait}, {true, kNoWait}, {true, kNoWait}, {true, 8},
    {true, 11}, {true, kNoWait}, {true, kNoWait}, {true, kNoWait}, {false, kNoWait}, {true, kNoWait},
    {false, kNoWait}, {true, kNoWait}, {true, 11}, {true, 20}, {false, kNoWait}, {false, kNoWait},
    {true, 21}, {true, 24}, {true, 25}, {true, 20}, {true, kNoWait}, {true, kNoWait}, {true, 25}, {true, kNoWait}};

// Takes the report's bit when it may fire now: clear, what it waits for set, no network session.
bool claim(ProfileAnalytics& section, uint32_t report) {
  // The range test comes first because report indexes kRules and is a shift count below; names 32
  // to 34 of the table are turned away here. A refusal during a network session leaves the bit
  // clear, so the step can still be reported later.
  if (report >= 32 || !kRules[report].sent || NetworkMessaging::get().isSessionActive()) return false;
  if ((section.eventDone >> report & 1u) != 0) return false;
  const uint32_t wait = kRules[report].waitsFor;
  // A step that comes too early is dropped, not queued: it has to be reported again once the
  // awaited bit is set.
  if (wait != kNoWait && (section.eventDone >> wait & 1u) == 0) return false;
  // The bit is taken before anything is sent, so a caller that gets true must send the report; no
  // later call gets another chance.
  section.eventDone |= 1u << report;
  return true;
}

// The three play-assist slots' names, "None" for an empty slot.
struct BonusNames {
  // Keeps the name pointers as they come from the view, without copying the text. An assist of -1
  // marks an empty slot.
  explicit BonusNames(const Player& player) {
    const AnalyticsGameView& view = AnalyticsGameView::get();
    for (uint32_t slot = 0; slot < 3; ++slot) {
      const int32_t assist = view.equippedAssist(player, slot);
      names[slot] = assist == -1 ? "None" : view.assistName(assist);
    }
  }
  const char* names[3];
};

void sendBonuses(const char* name, const Player& player) {
  const BonusNames bonus(player);
  AnalyticsEvents::send(AnalyticsFieldEvent(
      name, {textField("Bonus 1", bonus.names[0]), textField("Bonus 2", bonus.names[1]), textField("Bonus 3", bonus.names[2])}));
}

// The result is either a literal or what the bridge returns for out, so the caller keeps out alive
// for as long as it uses the text.
const char* gameStateText(char* out, uint32_t size) {
  if (MenuPageHistory::instance().getCurrentPageIndex() != MenuPageHistory::kGame)
    return AnalyticsBridge::gameStateDescription(out, size);
  // States below 4 count as before the race and those above as after it: 3 gives Pre-Race, 4
  // Racing, 5 Post-Race.
  const int32_t state = AnalyticsGameView::get().raceFlowState();
  return state < kRaceFlowRunning ? "InGame (Pre-Race)" : state == kRaceFlowRunning ? "InGame (Racing)" : "InGame (Post-Race)";
}

// The values of a report that has them, sent; the others send the bare name.
void sendReport(const Player* player, uint32_t report, const char* text, bool flag) {
  const char* name = AnalyticsEvents::kTutorialNameTable[report];
  const PlayerProfile* profile = player != nullptr ? player->profile : nullptr;
  if (profile == nullptr) return AnalyticsEvents::send(AnalyticsFieldEvent(name, {}));
  const ProfileAnalytics& a = profile->analytics;
  const AnalyticsGameView& view = AnalyticsGameView::get();
  // The stars held now, not a gain. The phase 2 report subtracts raceStartCoins, so 420 now
  // against 150 at the start is sent as 270.
  const int32_t coins = static_cast<int32_t>(profile->experience.getResource(kStars));
  const int32_t position = static_cast<int32_t>(profile->stats.lastRacePosition) + 1;
  switch (report) {
  case AnalyticsEvents::kMainMenuSelection:
    return AnalyticsEvents::send(AnalyticsFieldEvent(name, {textField("SelectedOption", text != nullptr ? text : "")}));
  case AnalyticsEvents::kControlsSelected: {
    // 24 bytes hold the longest text, "TouchStatic flipped", which takes 19 characters and the
    // terminator. The buffer has to live until the event is sent.
    char scheme[24];
    return AnalyticsEvents::send(
        AnalyticsFieldEvent(name, {textField("ControlScheme", AnalyticsEvents::controlSchemeText(*player, scheme, sizeof(scheme)))}));
  }
  case AnalyticsEvents::kBoostTutorial:
  case AnalyticsEvents::kBoostTutorialComplete:
    return AnalyticsEvents::send(AnalyticsFieldEvent(name, {boolField("DidShowHint", flag)}));
  case AnalyticsEvents::kPhase2Complete:
    // UnusedSecondPowerup is true only for exactly two power-ups obtained: 2 obtained and 1 used
    // gives true, 2 and 2 gives false, and 3 and 1 gives false as well.
    return AnalyticsEvents::send(AnalyticsFieldEvent(
        name, {intField("NumberOfCoins", coins - player->raceStartCoins), intField("NumberOfPowerupsObtained", a.powerupsObtained),
               intField("NumberOfPowerupsUsed", a.powerupsUsed),
               boolField("UnusedSecondPowerup", a.powerupsObtained == 2 && a.powerupsUsed < 2),
               intField("EndPosition", position), boolField("UnusedBatteryBoost", a.unusedBatteryBoosts != 0)}));
  case AnalyticsEvents::kFacebookLogin: {
    // Results 3 and 4 are the two successful ones in facebookLinkText and also log a conversion
    // event. As claim has already taken the report's bit, this path logs it at most once per
    // profile.
    if (a.linkResult == 3 || a.linkResult == 4) AnalyticsBridge::logEventName("CONV_FacebookLinkAccount");
    char progression[32];
    KtString::copyBounded(progression, AnalyticsEvents::facebookLinkText(a.linkResult), sizeof(progression));
    return AnalyticsEvents::send(AnalyticsFieldEvent(name, {textField("FacebookLinkProgression", progression)}));
  }
  case AnalyticsEvents::kFirstRaceStarted:
  case AnalyticsEvents::kSecondRaceStarted:
    return sendBonuses(name, *player);
  case AnalyticsEvents::kFirstRaceComplete:
    // Stops made undamaged are the remainder of the total: 5 stops, 2 of them damaged, are sent as
    // 3 and 2.
    return AnalyticsEvents::send(AnalyticsFieldEvent(
        name, {intField("UsedPurchaseGate", a.purchaseGatesUsed), intField("NumberOfPitWhenUndamaged", a.pitStops - a.damagedPitStops),
               intField("NumberOfPitWhenDamaged", a.damagedPitStops), intField("NumberOfFullyDamaged", a.fullyDamagedCount),
               boolField("FinishedFullyDamaged", view.finishedFullyDamaged(*player)), intField("EndPosition", position)}));
  case AnalyticsEvents::kSpecialEventStarted: {
    const int32_t events = static_cast<int32_t>(profile->stats.totalEvents);
    const BonusNames bonus(*player);
    // With totalEvents at 7 the first value is 5 once tutorial 0 is done, and 7 before that.
    return AnalyticsEvents::send(AnalyticsFieldEvent(
        name, {intField("NumberOfInterimRaces", view.isTutorialDone(0) ? events - 2 : events),
               textField("Bonus 1", bonus.names[0]), textField("Bonus 2", bonus.names[1]), textField("Bonus 3", bonus.names[2])}));
  }
  case AnalyticsEvents::kSpecialEventComplete:
    return AnalyticsEvents::send(AnalyticsFieldEvent(
        name, {intField("EndPosition", static_cast<int32_t>(profile->stats.lastRacePosition)),
               intField("NbUsedPurchaseGates", a.purchaseGatesUsed), intField("CoinsCollected", coins),
               intField("XPGained", static_cast<int32_t>(profile->experience.getResource(kExperience)) - player->raceStartExperience)}));
  case AnalyticsEvents::kPurchasedEquipment:
    return AnalyticsEvents::send(AnalyticsFieldEvent(
        name, {textField("OutfitName", text != nullptr ? text : ""), textField("SelectedGender", profile->driver.female == 1 ? "Female" : "Male")}));
  case AnalyticsEvents::kCoinDoubler:
    return AnalyticsEvents::send(AnalyticsFieldEvent(
        name, {boolField("DidTapBuyForever", a.buyForever == 1),
               boolField("DidCompletePurchase", profile->unlocks.isItemUnlocked(kPlayAssistUnlocks, kDoublerAssistRow)),
               boolField("DidEquipOnePlayModifier", view.equippedAssist(*player, 0) != -1)}));
  case AnalyticsEvents::kFirstQuit: {
    // Passed to gameStateText, whose result may lie in this buffer, so it stays in scope until the
    // send has returned.
    char state[64];
    return AnalyticsEvents::send(AnalyticsFieldEvent(
        name, {textField("TutorialState", "N/A"), textField("GameState", gameStateText(state, sizeof(state))),
               textField("TutorialStateWithScreenOn", "N/A")}));
  }
  // Steps without values of their own, such as TUT_01_StartApp, go out as the bare name.
  default:
    return AnalyticsEvents::send(AnalyticsFieldEvent(name, {}));
  }
}
} // namespace

// Writes the scheme's name into out and returns out, so it can be used inside an argument list.
// Scheme 1 gives "Tilt flipped" when its flip option is set and "Tilt " otherwise, with the space
// of the format kept.
const char* AnalyticsEvents::controlSchemeText(const Player& player, char* out, uint32_t size) {
  static const char* const kFormats[] = {"TouchStatic %s", "Tilt %s", "Touch %s", "Digital %s"};
  const int32_t scheme = player.getControlScheme();
  // Only schemes 0 to 3 index kFormats and the flip options; the game pads, 4 and 5, have no
  // flipped form.
  if (scheme >= 0 && scheme < 4) {
    const bool flipped = player.profile != nullptr && player.profile->gameOptions.flip[scheme] != 0;
    (void)KtString::format(out, size, kFormats[scheme], flipped ? "flipped" : "");
  } else {
    KtString::copyBounded(out, scheme == 4 ? "GamePadDigital" : scheme == 5 ? "GamePadAnalogue" : "Unknown", size);
  }
  return out;
}

// Maps a link result to its text and never returns null: a value outside 0 to 4 reads as "Unknown
// Error".
const char* AnalyticsEvents::facebookLinkText(int32_t result) {
  static const char* const kTexts[] = {"Unknown Error", "Declined", "Canceled", "Succeeded", "Succeeded but name changed"};
  return result >= 0 && result < 5 ? kTexts[result] : kTexts[0];
}

// claim is tested last, so a missing player or profile does not use up the step. text matters only
// to the menu selection and equipment reports, flag only to the two boost reports.
void AnalyticsEvents::reportTutorialStep(Player* player, uint32_t report, const char* text, bool flag) {
  if (player == nullptr || player->profile == nullptr || !claim(player->profile->analytics, report)) return;
  sendReport(player, report, text, flag);
}

// Takes the same eventDone bits as reportTutorialStep, so whichever route comes first sends the
// report and the other stays silent. With no player at hand, a step that sendReport would fill
// with values goes out here as a bare name.
void AnalyticsEvents::reportTutorialState(ProfileAnalytics& section, uint32_t report) {
  if (!claim(section, report)) return;
  // the boost hint reached through the tutorial state was shown
  if (report == kBoostTutorial || report == kBoostTutorialComplete)
    return send(AnalyticsFieldEvent(kTutorialNameTable[report], {boolField("DidShowHint", true)}));
  send(AnalyticsFieldEvent(kTutorialNameTable[report], {}));
}

// Runs on each race start and leaves it to claim to pick the steps that are due. On a profile's
// first race only the first-race step can pass; the second-race step stays refused until bit 25,
// the completed special event, is set.
void AnalyticsEvents::reportRaceStart(Player* player) {
  if (player == nullptr) return;
  const AnalyticsGameView& view = AnalyticsGameView::get();
  reportTutorialStep(player, kFirstRaceStarted);
  const bool doubler = player->profile != nullptr && player->profile->analytics.coinDoublerOffered != 0;
  if (doubler) {
    // The trigger is posted on each start while the doubler is marked as offered; the report below
    // it goes out once.
    AnalyticsSystem::postTrigger(24);
    reportTutorialStep(player, kCoinDoubler);
  }
  reportTutorialStep(player, kSecondRaceStarted);
  logEquipmentSnapshot(player);
  // that report names an empty slot with nothing
  const char* assists[3] = {};
  for (uint32_t slot = 0; slot < 3; ++slot) {
    const int32_t assist = view.equippedAssist(*player, slot);
    if (assist != -1) assists[slot] = view.assistName(assist);
  }
  logPlayAssistsPurchased(player, assists, raceTypeText());
  AnalyticsSystem::postTrigger(18);
  if (view.isEventFlagSet()) {
    AnalyticsSystem::postTrigger(22);
    // Goes out only after the second return to the front end, bit 21; an earlier special event
    // leaves the step open.
    reportTutorialStep(player, kSpecialEventStarted);
  }
}

// Returns true when a promo placement was shown for this return, false also when there is no
// player or profile.
bool AnalyticsEvents::reportReturnToFrontEnd(Player* player) {
  if (player == nullptr || player->profile == nullptr) return false;
  ProfileAnalytics& section = player->profile->analytics;
  // Comes before the report below because claim reads the same section.
  section.updateStateFromProgress(player->profile->tutorials);
  section.workArea = 0;
  AnalyticsSystem::postTrigger(13);
  reportTutorialStep(player, kSpecialEventReturnToFrontEnd);
  // Kept in a local because the field is reset to -1 below, which makes a pending variant show its
  // placement once, while the flag and the return value still need it. Variant 1 shows placement
  // 3, any other pending one placement 2.
  const int32_t variant = section.repeatedLoseVariant;
  if (variant != -1) {
    KovaPromoBridge::showPlacement(variant == 1 ? 3 : 2);
    section.repeatedLoseVariant = -1;
  }
  // Rewritten on each return, so it speaks only for the latest one.
  section.returnPlacementShown = variant != -1 ? 1 : 0;
  section.raceLaunched = 0;
  return variant != -1;
}

// Sends running totals as user properties. It does not touch eventDone, so it may be called as
// often as needed.
void AnalyticsEvents::logProgressSnapshot(const Player* player) {
  if (player == nullptr || player->profile == nullptr) return;
  const PlayerProfile& p = *player->profile;
  sendUserProperty(AnalyticsFieldEvent(
      "", {intField("DriverXP", 0), intField("TimePlayed", static_cast<int32_t>(p.stats.playTime)),
           intField("CurrentCoins", static_cast<int32_t>(p.experience.getResource(kStars))),
           intField("CurrentGems", static_cast<int32_t>(p.experience.getResource(kGems))),
           intField("PerkPacksPurchased", static_cast<int32_t>(p.experience.perkPacksBought)),
           intField("EquipmentPurchased", static_cast<int32_t>(p.experience.equipmentBought)), intField("GemsPurchased", 0)}));
}

// Sends what the player has equipped as user properties, with "None" for a livery or perk that has
// no name. Names are copied into 32-byte buffers, so longer ones are cut.
void AnalyticsEvents::logEquipmentSnapshot(const Player* player) {
  if (player == nullptr || player->profile == nullptr) return;
  const AnalyticsGameView& view = AnalyticsGameView::get();
  const ProfileDriver& driver = player->profile->driver;
  const int32_t raced = view.raceDriver(*player);
  char outfit[32], kart[32], perks[3][32];
  const char* outfitName = view.liveryName(false, driver.outfit);
  const char* kartName = view.liveryName(true, driver.kart);
  KtString::copyBounded(outfit, outfitName != nullptr ? outfitName : "None", sizeof(outfit));
  KtString::copyBounded(kart, kartName != nullptr ? kartName : "None", sizeof(kart));
  for (uint32_t slot = 0; slot < 3; ++slot) {
    // Perks are looked up for the driver being raced, so the same slot can differ from one driver
    // to another.
    const char* perk = view.perkName(driver.getEquippedPerk(raced, slot));
    KtString::copyBounded(perks[slot], perk != nullptr ? perk : "None", sizeof(perks[slot]));
  }
  sendUserProperty(AnalyticsFieldEvent(
      "", {intField("DriverLevel", 0), textField("CurrentOutfit", outfit), textField("CurrentCar", kart),
           textField("CurrentDriver", view.driverName(raced)), textField("PerkSlot1", perks[0]),
           textField("PerkSlot2", perks[1]), textField("PerkSlot3", perks[2])}));
}
