// The event-select page's card and buttons: the event card with its daily, boss, event and
// multiplayer sub-panels, the difficulty line, the race and veto buttons, the multiplayer player
// pills, and the daily-challenge panel with its countdown and extension answers.
#include "frontend/mp_event_select.h"

#include "framework/analytics_events.h"
#include "framework/database/database.h"
#include "framework/database/database_rows.h"
#include "framework/database/driver_database_entries.h"
#include "framework/database/race_mode_table.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "frontend/mp_event_select_cups.h"
#include "frontend/mp_event_select_values.h"
#include "network/network_race_setup.h"
#include "overlays/overlay_helpers.h"
#include "progression/tables/daily_prize_table.h"
#include "race/flow/race_score_system.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_player_levels.h"
#include "ui/controls/ui_button.h"
#include "ui/controls/ui_button_default.h"
#include "ui/controls/ui_control_children.h"
#include "ui/controls/ui_event_select_buttons.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/framework/ui_requests.h"
#include "ui/utils/utils_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {
namespace values = event_select_values;
using event_select_cups::cupOf;
// Title frame numbers are divided by this to give the time passed to ui_children::frame, so frame
// 30 becomes 0.5 and frame 10 about 0.17.
constexpr float kFrames = 60.0f;
// Number of day columns in the daily panel. kDayNumbers needs one entry per column, and the column
// at kDays - 1 is laid out differently from the rest.
constexpr int32_t kDays = 5;

// A null column reads as an empty string, so results can go straight into strcmp or a localisation
// lookup. The row that owns the column must still be checked by the caller.
const char* textOf(const GameValueEntry* entry) { return entry != nullptr ? GameValueString::readEntry(entry) : ""; }

using event_select_common::multiplayer;

// A missing UiCommon counts as an unknown clock, so callers need only this one test before relying
// on server time.
bool serverTimeKnown() {
  const UiCommon* common = UiCommon::instance();
  return common != nullptr && common->hasServerTime();
}

// "hh<sep>mm<sep>ss" of whole seconds.
void formatCountdown(KtSharedString& out, int32_t s) {
  // Negative input is held at zero, so a countdown that has run out reads 00, 00, 00. Hours are
  // not wrapped into days: 3725 seconds give 01, 02, 05 and 90000 seconds give 25, 00, 00.
  s = std::max(s, 0);
  (void)out.format("%02d%s%02d%s%02d", s / 3600, UiCommon::localised("lng_time_separator_hourtosec"), (s / 60) % 60,
                   UiCommon::localised("lng_time_separator_mintosec"), s % 60);
}

// Returns null when the database or the cup is missing; otherwise the cup's boss column is the key
// of the driver lookup.
const DriverInfoDatabaseEntry* bossOf(const CupDatabaseEntry* cup) {
  const Database* database = Database::instance();
  return database != nullptr && cup != nullptr ? database->findDriverInfo(textOf(cup->boss)) : nullptr;
}

// The human entrants of the race set-up, at most four.
int32_t humanEntrants(const NetworkRaceSetup& setup, const NetworkRaceSetupEntrant* out[4]) {
  // Fills out from the front in set-up order and returns the count; slots past it keep what the
  // caller put there. The pointers refer to the set-up's own entrants, so they serve the current
  // refresh and are not for keeping.
  int32_t n = 0;
  for (uint32_t i = 0; i < setup.getEntrantCount() && n < 4; ++i)
    if (!setup.getEntrant(i).isAI()) out[n++] = &setup.getEntrant(i);
  return n;
}
} // namespace

// Hashes the name once and compares it with the precomputed hashes. The position in childNames()
// is also the index into m_controls, so both must keep the same order. An unknown name gives null,
// hence the null tests wherever the result is dereferenced.
UiControl* MP_EventSelect::child(const char* name) const {
  const uint32_t hash = KtHash::djb2(name);
  const UiPageName* names = childNames();
  for (int32_t i = 0; i < kChildren; ++i)
    if (names[i].hash == hash) return m_controls[i];
  return nullptr;
}

void MP_EventSelect::showChildren(std::initializer_list<const char*> names, bool shown) const {
  for (const char* name : names) ui_children::show(child(name), shown);
}

void MP_EventSelect::refreshCardIfActive() {
  // In the idle state the card is left untouched; the other states rebuild it in full.
  if (getState() != kIdle) refreshEventCard();
}

void MP_EventSelect::refreshEventCard() {
  const UiFlowManager* flow = UiFlowManager::instance();
  // A custom event comes from the flow manager instead of the globe's locations. When this is
  // true, flow is known to be non-null, which the reads of its track and mode below rely on.
  const bool custom = flow != nullptr && flow->customEventChosen != 0;
  // The clamp keeps the read inside m_setA even when the selection is out of range: -1 reads entry
  // 0.
  const EventLocation& location = m_setA[std::clamp(selectedEvent, 0, kLocations - 1)];
  // With neither a valid location nor a custom event there is nothing to describe, so the whole
  // card is hidden and its children are left as they are.
  if (location.valid == 0 && !custom) return ui_children::show(getControl(kEventInfo), false);
  ui_children::show(getControl(kEventInfo), true);
  const TrackDatabaseEntry* track = custom ? databaseRow<TrackDatabaseEntry>(flow->customTrackIndex) : location.track;
  const int32_t mode = custom ? flow->customRaceMode : location.raceMode;
  // A custom event masks the daily and boss flags of whichever location is selected, so it takes
  // the ordinary branches below.
  const bool daily = !custom && location.daily != 0;
  const bool boss = !custom && location.boss != 0;
  const BaseDatabaseEntry* base = track != nullptr ? track->base : nullptr;
  const CountryDatabaseEntry* country = base != nullptr ? base->country : nullptr;
  const CupDatabaseEntry* cup = cupOf(currentCup);
  UiControl* title = child("info_text");
  ui_children::show(title, true);
  if (boss) {
    UiCommon* common = UiCommon::instance();
    const char* name = common != nullptr ? common->getDriverDisplayName(bossOf(cup), 0, 0) : nullptr;
    // The last argument of text separates a finished string (false) from a localisation key
    // (true). The driver name is already display text, so it goes in as false.
    ui_children::text(title, name != nullptr ? name : "", false), ui_children::frame(title, 30.0f / kFrames);
  } else if (daily) {
    ui_children::text(title, "lng_daily_challenge_title", true), ui_children::frame(title, 20.0f / kFrames);
  } else {
    ui_children::text(title, country != nullptr ? textOf(country->loc_tag) : "", true);
    // Countries whose override id is "Blossom" use title frame 10; the others, and a missing
    // country, use frame 0.
    const bool blossom = country != nullptr && std::strcmp(textOf(country->override_id), "Blossom") == 0;
    ui_children::frame(title, (blossom ? 10.0f : 0.0f) / kFrames);
  }
  UiControl* icon = child("info_icon");
  ui_children::show(icon, true), ui_children::overrideName(icon, UiCommon::getDefaultDummyName());
  // Boss and daily events show the default picture even if their track has a country. The same
  // picture covers a track with no country row.
  if (icon != nullptr)
    icon->setTextureParams(UiCommon::getSilhouetteName(13), UiCommon::getImageFolder(13),
                           boss || daily || country == nullptr ? "track_default.tga" : textOf(country->ui_texture));
  UiControl* trackText = child("track_text");
  UiControl* trackIcon = child("track_icon");
  if (boss || daily) {
    ui_children::show(trackText, false), ui_children::show(trackIcon, false);
  } else {
    // The track row and its mirror column may both be absent; either case counts as not mirrored.
    const bool mirrored = track != nullptr && track->mirror != nullptr && GameValueFloat::readEntryNumber(track->mirror) != 0.0f;
    const char* name = UiCommon::localised(base != nullptr ? textOf(base->language_tag) : "");
    if (mirrored) (void)m_trackText.format("%s %s", name, UiCommon::localised("lng_track_mirrored"));
    else (void)m_trackText.format("%s", name);
    ui_children::show(trackText, true), ui_children::text(trackText, m_trackText.c_str(), false);
    ui_children::show(trackIcon, true), ui_children::overrideName(trackIcon, UiCommon::getDefaultDummyName());
    if (trackIcon != nullptr)
      trackIcon->setTextureParams(UiCommon::getSilhouetteName(11), UiCommon::getImageFolder(11), base != nullptr ? textOf(base->ui_texture) : "");
  }
  UiControl* modeIcon = child("mode_icon");
  ui_children::show(modeIcon, multiplayer());
  if (multiplayer()) ui_children::overrideName(modeIcon, RaceModeTable::getUiTexture(mode));
  // Only ordinary locations use this lock. A boss has its own, boss_panel_lock, driven by the
  // previous event's stars.
  ui_children::show(child("lock_icon"), location.locked != 0 && !boss && !daily && !custom);
  showChildren({"bronze_trophy_icon", "silver_trophy_icon", "gold_trophy_icon", "ribbon_base", "ribbon_title", "ribbon_xp"}, false);
  // Multiplayer ends here: the difficulty area becomes a vote panel, and the single-player layouts
  // below must not run over it.
  if (multiplayer()) return refreshVotePanel();
  const auto difficultyButtons = [this](bool shown) {
    // Buttons 19 to 21 are the three difficulty votes, shown by refreshVotePanel. Single player
    // has no vote, so they are hidden before any of its layouts is built.
    for (int32_t id = 19; id <= 21; ++id)
      if (UiButton* button = getButton(id)) button->setShown(shown);
  };
  difficultyButtons(false);
  if (daily) {
    // The daily, boss and ordinary layouts share one card, so each hides the panels of the others
    // first. Without that, the panel of the previously selected event would stay on screen.
    showChildren({"locked_panel", "diff_panel", "race_mode_panel", "special_panel_base", "boss_panel_root"}, false);
    ui_children::show(child("daily_panel"), true);
  } else if (boss) {
    refreshBossPanel(location, cup);
  } else {
    showChildren({"daily_panel", "locked_panel", "diff_panel", "race_mode_panel", "boss_panel_root"}, false);
    showChildren({"special_panel_base", "special_panel_top", "special_panel_bottom", "special_panel_mode_icon"}, true);
    // The icon and the text below both come from mode, so a custom event shows the race mode
    // chosen in the flow manager.
    ui_children::overrideName(child("special_panel_mode_icon"), RaceModeTable::getUiTexture(mode));
    UiControl* modeText = child("special_panel_mode_text");
    ui_children::show(modeText, true), ui_children::text(modeText, RaceModeTable::getLocTag(mode), true);
    showDifficultyLabel(location.index);
    showChildren({"special_panel_event_xp", "special_panel_event_text", "special_panel_boss_text", "special_panel_star_icon",
                  "special_panel_star_text", "special_panel_unlock_text", "special_panel_sparkles"}, false);
  }
}

void MP_EventSelect::refreshBossPanel(const EventLocation& location, const CupDatabaseEntry* cup) {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  // Stars won in the event just before the boss in the current cup. Zero selects the locked
  // picture, the lock icon and, for a locked location, the wording of the unlock hint. No profile
  // counts as zero stars.
  const uint32_t prev = profile != nullptr ? profile->unlocks.getEventStars(currentCup, location.index - 1) : 0;
  showChildren({"locked_panel", "diff_panel", "race_mode_panel", "daily_panel"}, false);
  showChildren({"boss_panel_root", "special_panel_base"}, true);
  UiControl* vs = child("boss_panel_text");
  ui_children::show(vs, true), ui_children::text(vs, "lng_vs", true);
  UiControl* image = child("boss_panel_image");
  UiImageRef outfit;
  UiCommon::getOutfitImage(bossOf(cup), outfit, true, 0);
  ui_children::show(image, true), ui_children::overrideName(image, UiCommon::getDefaultDummyTintName());
  if (image != nullptr) {
    image->setTextureParams(outfit.silhouette, outfit.folder, outfit.image);
    // Maps 0 to 1 onto 0 to 255, dropping the fraction: 0.5 gives 127. The clamp has to come
    // first, because converting a float that does not fit into uint8_t is undefined.
    const auto byte = [](float f) { return static_cast<uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f); };
    // The first three channels carry the locked look's desaturation, lightness and overlay values,
    // not an ordinary tint. Once the previous event has a star they are all zero.
    image->setColour(prev == 0 ? KtColourRgba{byte(value(values::kBossLockedDesaturation)), byte(value(values::kBossLockedLightness)),
                                              byte(value(values::kBossLockedOverlay)), 255}
                               : KtColourRgba{0, 0, 0, 255});
  }
  ui_children::show(child("boss_panel_lock"), prev == 0);
  showChildren({"special_panel_top", "special_panel_sparkles"}, false);
  ui_children::show(child("special_panel_bottom"), true);
  UiControl* bossText = child("special_panel_boss_text");
  UiControl* eventText = child("special_panel_event_text");
  // Hides the whole set that showDifficultyLabel may have turned on. It is used wherever the boss
  // panel shows an unlock hint or the completed text instead.
  const auto hideDifficulty = [this] {
    showChildren({"special_panel_difficulty_text", "special_panel_difficulty_icon", "special_panel_difficulty_easy_text",
                  "special_panel_difficulty_med_text", "special_panel_difficulty_hard_text"}, false);
  };
  // A locked boss has two hints. With no star in the previous event, that event is the obstacle
  // and a plain text says so; otherwise the panel shows how many cup stars are still needed.
  if (location.locked != 0) {
    showChildren({"special_panel_event_text", "special_panel_event_xp"}, false);
    hideDifficulty();
    if (prev == 0) {
      showChildren({"special_panel_star_icon", "special_panel_star_text", "special_panel_unlock_text"}, false);
      ui_children::show(bossText, true), ui_children::text(bossText, "lng_fe_unlocked_at_event", true);
      return;
    }
    ui_children::show(bossText, false);
    ui_children::show(child("special_panel_star_icon"), true);
    UiControl* unlock = child("special_panel_unlock_text");
    ui_children::show(unlock, true), ui_children::text(unlock, "lng_fe_unlocked_at", true);
    // The number shown is the shortfall, not the requirement: 20 required with 14 held shows 6.
    // With 25 held the difference would be -5 and is shown as 0.
    const int32_t required = static_cast<int32_t>(GameValueFloat::readEntryNumber(cup != nullptr ? cup->star_requirement : nullptr));
    const int32_t held = profile != nullptr ? static_cast<int32_t>(profile->unlocks.getTotalCupStars()) : 0;
    (void)m_starText.format("%d", std::max(0, required - held));
    UiControl* stars = child("special_panel_star_text");
    ui_children::show(stars, true), ui_children::text(stars, m_starText.c_str(), false);
    return;
  }
  showChildren({"special_panel_boss_text", "special_panel_event_xp", "special_panel_star_icon", "special_panel_star_text",
                "special_panel_unlock_text"}, false);
  // Any trophy marks the boss as beaten, so the difficulty gives way to the completed text.
  // refreshRaceButtons uses the same field to disable the race button.
  if (location.trophies != 0) {
    hideDifficulty();
    ui_children::show(eventText, true), ui_children::text(eventText, "lng_completed", true);
  } else {
    ui_children::show(eventText, false);
    showDifficultyLabel(location.index);
  }
}

void MP_EventSelect::refreshVotePanel() {
  showChildren({"daily_panel", "locked_panel", "race_mode_panel", "special_panel_base", "boss_panel_root", "diff_text"}, false);
  ui_children::show(child("diff_panel"), true);
  const NetworkRaceSetup* setup = NetworkRaceSetup::get();
  // An alias for the member, so the counts outlive this call. They are cleared and recounted on
  // each refresh, and stay at zero when there is no race set-up.
  int32_t (&votes)[3] = m_votes;
  votes[0] = votes[1] = votes[2] = 0;
  int32_t localVote = -1, chosen = -1;
  if (setup != nullptr) {
    const NetworkRaceSetupEntrant* humans[4] = {};
    const int32_t n = humanEntrants(*setup, humans);
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t vote = humans[i]->getDifficultyVote();
      // Only 0, 1 and 2 are difficulties; a larger value means no countable vote. Such a value may
      // still reach localVote, where it matches none of the three buttons and leaves them all
      // unselected.
      if (vote < 3) ++votes[vote];
      if (humans[i]->peer.isLocal) localVote = static_cast<int32_t>(vote);
    }
    // The difficulty currently set on the event, which is separate from the tally; it decides
    // which row of markers glows.
    chosen = setup->getEvent().getDifficulty();
  }
  static const char* const kRows[3] = {"easy", "med", "hard"};
  // One value per difficulty, handed to both setOn and setGlow so that a marker's lit state and
  // its glow match.
  static const float kValues[3] = {0.0f, 1.0f / 6.0f, 1.0f / 3.0f};
  char name[32];
  // Each difficulty has four markers, matching the four-player limit of humanEntrants. They light
  // from the first one up: two votes for "med" light diff_med_vote_01 and diff_med_vote_02 and
  // turn the other two off.
  for (int32_t d = 0; d < 3; ++d)
    for (int32_t k = 0; k < 4; ++k) {
      std::snprintf(name, sizeof(name), "diff_%s_vote_%02d", kRows[d], k + 1);
      UiControl* marker = child(name);
      ui_children::show(marker, true);
      if (auto* vote = dynamic_cast<UiControlEventSelectDifficultyVote*>(marker)) {
        vote->setOn(k < votes[d], kValues[d]);
        // Only lit markers of the chosen difficulty glow. The others are still called with false,
        // so a glow from an earlier refresh is cleared.
        vote->setGlow(chosen == d && k < votes[d], kValues[d], pulse);
      }
    }
  for (int32_t id = 19; id <= 21; ++id) {
    UiButton* button = getButton(id);
    if (button == nullptr) continue;
    button->setShown(true);
    // Button 19 stands for difficulty 0, 20 for 1 and 21 for 2. With localVote still at -1, no
    // button is selected.
    if (UiControlButton* control = button->getControl()) control->setSelected(localVote == id - 19);
  }
}

void MP_EventSelect::showDifficultyLabel(int32_t index) {
  showChildren({"special_panel_difficulty_text", "special_panel_difficulty_icon"}, true);
  // All three words are hidden first because only one is turned on below; the previous event may
  // have shown a different one.
  showChildren({"special_panel_difficulty_easy_text", "special_panel_difficulty_med_text", "special_panel_difficulty_hard_text"}, false);
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  // Fantasy mode has its own driver level, so the comparison uses the level of the active mode. It
  // is held to 0 to 29, and a missing profile counts as level 0.
  const int32_t level = profile != nullptr ? std::clamp(static_cast<int32_t>(UiCommon::isFantasyMode() ? profile->driver.fantasyLevel.level
                                                                                                       : profile->driver.level.level), 0, 29)
                                           : 0;
  const int32_t eventLevelValue = static_cast<int32_t>(eventLevel(index));
  // Positive when the driver is above the event's level. With tolerances of 2 for easy and 3 for
  // hard, a difference of 2 is easy, 1 down to -2 is medium, and -3 is already hard.
  const int32_t d = level - eventLevelValue;
  const float easy = GameValueFloat::readEntryNumber(GameValueDatabase::findValue("unlocks.eventgeneration.difficultyEasyTolerance"));
  const float hard = GameValueFloat::readEntryNumber(GameValueDatabase::findValue("unlocks.eventgeneration.difficultyHardTolerance"));
  // Hard is the starting choice and the two tests below replace it. The element, the text key and
  // the icon look must change together, or the card would mix two difficulties.
  const char* element = "special_panel_difficulty_hard_text";
  const char* key = "lng_fe_hard";
  const char* look = "EventDifficulty.Hard";
  if (static_cast<float>(d) >= easy) element = "special_panel_difficulty_easy_text", key = "lng_fe_easy", look = "EventDifficulty.Easy";
  else if (static_cast<float>(d) > -hard) element = "special_panel_difficulty_med_text", key = "lng_fe_med_short", look = "EventDifficulty.Med";
  UiControl* label = child(element);
  ui_children::show(label, true), ui_children::text(label, key, true);
  ui_children::overrideName(child("special_panel_difficulty_icon"), look);
  // The figure displayed is the event's level converted to cc, not the driver's; the driver's
  // level affects only the word and the icon.
  const int32_t shown = UiPlayerLevels::displayCc(eventLevelValue);
  (void)m_ccText.format("{s:lvl_number}%d %s", shown, UiCommon::localised("lng_cc"));
  ui_children::text(child("special_panel_difficulty_text"), m_ccText.c_str(), false);
}

// Sets up the race and veto buttons for the current mode and sub-state. It may run repeatedly, as
// updateDailyPanel calls it with 0 while its panel is up, so style changes are applied only when
// needed.
void MP_EventSelect::refreshRaceButtons(int32_t forceKind) {
  auto* race = dynamic_cast<UiButtonDefault*>(getButton(23));
  auto* veto = dynamic_cast<UiButtonDefault*>(getButton(24));
  if (UiButton* custom = getButton(25)) custom->setShown(false);
  const auto kind = [forceKind](UiButtonDefault* button, int32_t k) {
    // The style is set again only if it differs, unless forceKind is 1, which reapplies it
    // regardless.
    if (button != nullptr && (button->getStyle() != k || forceKind == 1)) button->setStyle(k);
  };
  if (multiplayer()) {
    // Both flags come from the local human entrant. Without a set-up or such an entrant they stay
    // false, and the buttons offer "ready" and "veto" instead of their opposites.
    bool ready = false, vetoed = false;
    if (const NetworkRaceSetup* setup = NetworkRaceSetup::get())
      for (uint32_t i = 0; i < setup->getEntrantCount(); ++i) {
        const NetworkRaceSetupEntrant& entrant = setup->getEntrant(i);
        if (entrant.isAI() || !entrant.peer.isLocal) continue;
        ready = entrant.isReady(0), vetoed = entrant.isVetoed();
      }
    if (race != nullptr) {
      // The look is assigned only when the button goes from hidden to shown, so later refreshes do
      // not disturb a visible button.
      if (!race->isShown()) race->setShown(true), race->setOverrideName("TickButton.Selected");
      if (!race->isEnabled()) race->setEnabled(true);
      kind(race, 5);
      race->setText(ready ? "lng_fe_unready" : "lng_fe_ready", true);
    }
    if (veto != nullptr) {
      if (!veto->isShown()) veto->setShown(true), veto->setOverrideName("TickButton.Cross");
      const UiCommon* common = UiCommon::instance();
      // Once vetoUsed is set the button stays visible but cannot be pressed. Its label still
      // follows the entrant's own veto state.
      veto->setEnabled(common == nullptr || common->vetoUsed == 0);
      kind(veto, 6);
      veto->setText(vetoed ? "lng_fe_unveto" : "lng_fe_veto", true);
    }
    return;
  }
  // In sub-states 0 and 2 to 6 both buttons are hidden. In the rest, such as 20, which
  // updateDailyPanel checks for, the race button is shown.
  const bool browsing = subState == 0 || (subState >= 2 && subState <= 6);
  if (browsing) {
    if (race != nullptr) race->setShown(false);
    if (veto != nullptr) veto->setShown(false);
  } else if (race != nullptr) {
    const EventLocation& location = m_setA[std::clamp(selectedEvent, 0, kLocations - 1)];
    race->setShown(true);
    // An ordinary event needs only to be unlocked. A boss must also have no trophy yet, so a
    // beaten boss cannot be started again from here.
    bool enabled = location.locked == 0;
    if (location.boss != 0) {
      enabled = location.locked == 0 && location.trophies == 0;
    } else if (location.daily != 0) {
      const PlayerProfile* profile = UiCommon::getLeadProfile();
      // The daily event ignores the locked flag. It needs a known server clock and a wait that has
      // run out, so without server time the button stays disabled.
      enabled = serverTimeKnown() && profile != nullptr && profile->stats.getTimeToNextDailyPrize() <= 0.0f;
    }
    race->setEnabled(enabled);
    kind(race, 5);
    race->setText("lng_fe_event_trophy_race", true);
    // a locked ordinary event keeps whatever look it had
    if (enabled || location.boss != 0 || location.daily != 0) race->setOverrideName(nullptr);
    if (UiButton* upgrade = getButton(26)) upgrade->setShown(false);
  }
  ui_children::show(child("diff_background"), false);
  if (UiButton* choice = getButton(22)) choice->setShown(false);
}

void MP_EventSelect::refreshPlayerPills() {
  ui_children::show(getControl(kMultiplayerInfo), true);
  const NetworkRaceSetup* setup = NetworkRaceSetup::get();
  const NetworkRaceSetupEntrant* humans[4] = {};
  // Without a race set-up the count is zero, and the loop below fills all four pills as empty
  // slots.
  const int32_t n = setup != nullptr ? humanEntrants(*setup, humans) : 0;
  // The local player's score comes from the score system directly and the others' by network id.
  // With no score system all scores stay zero, so the pills keep the set-up order. Scores and
  // entrants are swapped together below, so index k means the same player in both arrays.
  int32_t scores[4] = {};
  if (const RaceScoreSystem* system = RaceScoreSystem::get())
    for (int32_t k = 0; k < n; ++k)
      scores[k] = static_cast<int32_t>(humans[k]->peer.isLocal ? system->localScore : system->getScoreOfPeer(humans[k]->peer.networkId));
  // highest first; a bubble pass swaps only a strictly higher score, so equal scores keep their order
  for (int32_t pass = 0; pass < n; ++pass)
    for (int32_t k = 0; k + 1 < n; ++k)
      if (scores[k + 1] > scores[k]) std::swap(scores[k], scores[k + 1]), std::swap(humans[k], humans[k + 1]);
  char name[24];
  // All four pills are written on each refresh, including unused ones; otherwise a player who left
  // would keep a name, score and ready mark on screen.
  for (int32_t k = 0; k < 4; ++k) {
    std::snprintf(name, sizeof(name), "player%d_info", k + 1);
    auto* pill = dynamic_cast<UiControlEventSelectPlayer*>(child(name));
    ui_children::show(child(name), true);
    // The child is shown even if it is not a player pill; only the filling in is skipped.
    if (pill == nullptr) continue;
    if (k < n) {
      const NetworkRaceSetupEntrant& entrant = *humans[k];
      pill->setPulse(entrant.peer.isLocal);
      // The colour follows the entrant's slot, not the rank, so a player keeps the same colour
      // when the scores reorder the pills. Empty pills use state 4.
      pill->setColourFrame(UiCommon::getStateFrameTime(static_cast<int32_t>(entrant.getSlot())));
      pill->setName(entrant.peer.info.name);
      UiImageRef head;
      // Stays null unless the head image lookup supplies a picture address. That address is
      // preferred; otherwise the icon comes from the image's folder and name.
      const char* picture = nullptr;
      UiCommon::getSetupEntrantHeadImage(static_cast<int32_t>(entrant.getDriver()), entrant.peer.info.pictureUrl, head, &picture);
      if (picture != nullptr) pill->setIconFromAddress(true, UiCommon::getDefaultDummyName(), head.silhouette, picture);
      else pill->setIcon(true, UiCommon::getDefaultDummyName(), head.silhouette, head.folder, head.image);
      pill->setPoints(true, scores[k]);
      pill->setReady(entrant.isReady(0));
      pill->setVeto(entrant.isVetoed());
    } else {
      pill->setPulse(false);
      pill->setColourFrame(UiCommon::getStateFrameTime(4));
      pill->setName(UiCommon::localised("lng_fe_lobby_empty_slot"));
      pill->setIcon(false, nullptr, nullptr, nullptr, nullptr);
      pill->setPoints(false, 0);
      pill->setReady(false);
      pill->setVeto(false);
    }
  }
}

// ----- daily challenge -----

void MP_EventSelect::updateDailyPanel(float) {
  PlayerProfile* profile = UiCommon::getLeadProfile();
  const UiCommon* common = UiCommon::instance();
  const bool serverTime = serverTimeKnown();
  // Used as a zero-based column index: day 2 means the third column is current and the first two
  // are behind it.
  const int32_t day = profile != nullptr ? static_cast<int32_t>(profile->stats.currentDay) : 0;
  if (serverTime && common != nullptr) {
    int32_t s = 0;
    // On day 0 the countdown runs to local midnight: at 18:30:00, 66600 seconds have passed and
    // 19800 remain, shown as 05, 30, 00. On later days it shows the expiry time of the current
    // prize. This text is refreshed even while the panel is hidden.
    if (day == 0) {
      const time_t now = static_cast<time_t>(common->getServerTime());
      tm local{};
      (void)localtime_r(&now, &local);
      s = 86400 - (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    } else if (profile != nullptr) {
      s = static_cast<int32_t>(profile->stats.getDailyPrizeExpiryTime());
    }
    formatCountdown(dailyCountdownText, s);
  } else {
    (void)dailyCountdownText.format("--%s--", UiCommon::localised("lng_time_separator_hourtosec"));
  }
  UiControl* card = getControl(kEventInfo);
  UiControl* panel = child("daily_panel");
  const bool panelUp = card != nullptr && card->getShown() != 0 && panel != nullptr && panel->getShown() != 0;
  // Seconds until the next prize. It also falls back to 0 when the clock or the profile is
  // missing, so zero means "ready" only together with serverTime, and the tests below check both.
  const float left = serverTime && profile != nullptr ? profile->stats.getTimeToNextDailyPrize() : 0.0f;
  // The wait is over but the prize cannot be collected, so the page leaves sub-state 20 for 22. It
  // returns at once, so neither the panel nor the race button is refreshed for a state that has
  // just ended.
  if (!multiplayer() && subState == 20 && panelUp && serverTime && left <= 0.0f && profile != nullptr &&
      !profile->stats.canCollectDailyPrize()) {
    if (UiAudioCues* c = UiAudioCues::get()) c->playBack();
    // Stops the globe so that no leftover spin carries over into the next sub-state.
    m_globe.spinX = 0.0f, m_globe.spinY = 0.0f;
    setSubState(22);
    return;
  }
  if (!panelUp) return;
  UiControl* title = child("daily_title");
  UiControl* time = child("daily_time");
  UiControl* warning = child("daily_connection");
  // Without server time the warning replaces both the title and the time. The day columns below
  // are still drawn, all dimmed, because a highlight needs a known clock.
  if (!serverTime) {
    ui_children::show(warning, true), ui_children::text(warning, "lng_daily_challenge_time_error", true);
    ui_children::show(title, false), ui_children::show(time, false);
  } else {
    // The same two controls serve two purposes. When the challenge is ready they show its target
    // time; while waiting they name the next day and count down to it.
    if (left <= 0.0f) {
      ui_children::text(title, "lng_daily_challenge_target", true);
      char buffer[16];
      Utils::formatRaceTime(UiCommon::getDailyChallengeTarget(), buffer, sizeof(buffer), 0, 0,
                     UiCommon::localised("lng_time_separator_sectomillisec"), -1.0f);
      (void)dailyTimeText.format("%s", buffer);
    } else {
      char number[12];
      // The day is zero-based, so one is added for display. With day 2 and 3725 seconds left, the
      // title receives "3" and the time reads 01, 02, 05.
      std::snprintf(number, sizeof(number), "%d", day + 1);
      (void)UiCommon::substituteBracketsShared(UiCommon::localised("lng_daily_challenge_next"), number, dailyTitleText);
      ui_children::text(title, dailyTitleText.c_str(), false);
      formatCountdown(dailyTimeText, static_cast<int32_t>(left));
    }
    ui_children::show(title, true);
    ui_children::show(time, true), ui_children::text(time, dailyTimeText.c_str(), false);
    ui_children::show(warning, false);
  }
  const float dim = value(values::kDailyInactiveAlpha);
  char name[32];
  const auto named = [&](const char* format, int32_t n) {
    std::snprintf(name, sizeof(name), format, n);
    return child(name);
  };
  static const char* const kDayNumbers[kDays] = {"1", "2", "3", "4", "5"};
  for (int32_t i = 0; i < kDays; ++i) {
    // At most one column is highlighted, and none while the player is still waiting. Every other
    // column takes the inactive alpha.
    const bool highlighted = serverTime && i == day && left <= 0.0f;
    const float alpha = highlighted ? 1.0f : dim;
    UiControl* header = named("daily_day%d_header", i + 1);
    UiControl* number = named("daily_day%d_value", i + 1);
    UiControl* award = named("daily_award_day%d", i + 1);
    ui_children::text(header, "lng_daily_challenge_day", true), ui_children::text(number, kDayNumbers[i], false);
    ui_children::overrideName(award, DailyPrizeTable::getDayColourName(static_cast<uint32_t>(i)));
    for (UiControl* part : {header, number, award}) ui_children::show(part, true), ui_children::alpha(part, alpha);
    ui_children::show(named("daily_day%d_highlight", i + 1), highlighted);
    UiControl* tick = named("daily_tick_day%d", i + 1);
    // The last column has no question mark to hide. Its tick is shown whether or not the day has
    // been reached, and a separate unhighlight control is the exact opposite of its highlight.
    if (i == kDays - 1) {
      ui_children::show(child("daily_day5_unhighlight"), !highlighted);
      ui_children::show(tick, true), ui_children::alpha(tick, alpha);
      continue;
    }
    ui_children::show(named("daily_question_day%d", i + 1), false);
    // Ticks mark the days already behind the current one: with day 2, the first two columns show
    // theirs and the third and fourth do not.
    const bool before = i < day;
    ui_children::show(tick, before);
    if (before) ui_children::text(tick, "?", false), ui_children::alpha(tick, alpha);
  }
  // Repeated here so that the race button becomes available as soon as the countdown reaches zero,
  // without a new selection.
  refreshRaceButtons(0);
}

// Besides answering, this may move dailyLastSeen backwards when the clock is behind it. It does
// not move it forwards, so a true result repeats until other code updates the sighting or the
// prize state.
bool MP_EventSelect::isDailyPrizeDue() {
  if (!isDailyChallengeAvailable() || !serverTimeKnown()) return false;
  const UiCommon* common = UiCommon::instance();
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  if (common == nullptr || profile == nullptr) return false;
  // Signed, while dailyLastSeen is unsigned. The comparison below widens both to 64 bits so that a
  // negative time counts as earlier, not as a huge number, and max stores such a time as 0.
  const int32_t now = common->getCurrentTime();
  // a clock set back moves the last sighting back with it: no day passes that way
  if (static_cast<int64_t>(now) < static_cast<int64_t>(dailyLastSeen)) dailyLastSeen = static_cast<uint32_t>(std::max(now, 0));
  const time_t a = static_cast<time_t>(now), b = static_cast<time_t>(dailyLastSeen);
  tm today{}, last{};
  (void)localtime_r(&a, &today), (void)localtime_r(&b, &last);
  // Compares local calendar dates, not elapsed hours: last seen at 23:50 and now 00:10 counts as a
  // later day after only twenty minutes. The year is tested first because tm_yday starts again at
  // 0 on 1 January.
  const bool laterDay = today.tm_year > last.tm_year || (today.tm_year == last.tm_year && today.tm_yday > last.tm_yday);
  // Day 0 has no streak to continue, so nothing is reported as due then, even on a later date.
  return laterDay && profile->stats.currentDay != 0 && profile->stats.canCollectDailyPrize();
}

void MP_EventSelect::onExtendDailyChallenge(UiPopupButtonAnswer* answer) {
  PlayerProfile* profile = UiCommon::getLeadProfile();
  if (profile == nullptr) return;
  const DailyPrizeTable* table = DailyPrizeTable::get();
  // The price depends on the current day of the streak. Without the prize table, the profile's own
  // prize value stands in.
  const int32_t cost = table != nullptr ? table->getExtendPrice(profile->stats.currentDay) : profile->stats.getDailyPrizeValue(-1);
  const int32_t gems = static_cast<int32_t>(profile->experience.getResource(kGems));
  // Only the shortfall is requested: a cost of 50 with 30 gems held asks for 20. Neither the gems
  // nor the streak has been touched at this point.
  if (gems < cost) {
    event_select_common::askForGems(*profile, "Daily Challenge Extend", cost - gems);
    return;  // the extension offer stays up
  }
  // Reached only when the balance covers the cost. Payment and extension happen together before
  // the event is reselected, so the rebuilt selection already sees the extended streak.
  event_select_common::payGems(*profile, cost, 22);
  profile->stats.extendDailyStreak();
  reselectEvent();
  reportDailyExtension("Extend");
  // Closing is requested only after a completed extension; the handler can also run without a
  // popup answer.
  if (answer != nullptr) answer->close = 1;
}

void MP_EventSelect::onCancelDailyExtension(UiPopupButtonAnswer* answer) {
  // Declining resets the daily state before the reselection, so the page is rebuilt from the reset
  // values. Without a profile the reset is skipped, but the report and the closing still happen.
  if (PlayerProfile* profile = UiCommon::getLeadProfile()) profile->stats.resetDaily(false);
  reselectEvent();
  reportDailyExtension("Cancel");
  if (answer != nullptr) answer->close = 1;
}

void MP_EventSelect::reportDailyExtension(const char* answer) {
  const Player* lead = UiCommon::getLeadPlayer();
  AnalyticsEvents::DailyChallenge daily;
  // Falls back to day 0 when there is no lead player or no profile, so a report is sent in either
  // case.
  daily.day = lead != nullptr && lead->profile != nullptr ? static_cast<int32_t>(lead->profile->stats.currentDay) : 0;
  // the lapsed streak's answer is the expiry report
  AnalyticsEvents::logDailyChallengeExpired(lead, daily, answer);
}
