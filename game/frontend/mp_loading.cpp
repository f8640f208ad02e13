// "mp_loading": panels, loading texts, hints, the progress curve and the move out of the load.
#include "frontend/mp_loading.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "base/core/kt_string.h"
#include "frontend/loading_services.h"
#include "frontend/menu_page_helpers.h"
#include "frontend/menu_page_manager.h"
#include "overlays/overlay_page_manager.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_control_children.h"
#include "ui/framework/ui_control.h"

// Covers a load, into a race or back to the front end, and picks the page that follows it.
// activate hides the children and shows one panel: the daily challenge, a race or, on the way
// back, a hint or the changing texts. update waits in kActive for the load, has chooseNextPage ask
// for the next page, and in kOff calls leave once the fade is over or its time is up. Beside these
// states runs a mode, stepped by stepModes: tutorial, logo, loading or unloading, or none where a
// spinner or hint is enough.
MENU_PAGE_DEFINE_TYPE(MP_Loading);

// The order is the child index: m_children[kTrack] belongs to the name at kTrack's place. showHint
// also gives out layers by walking from unloading_root to unloading_text_powerups, so those names
// must stay together and in drawing order.
const char* const MP_Loading::kChildNames[MP_Loading::kChildren] = {
    "background", "info_background", "info_background_gloss", "location", "location_icon", "location_icon_ring",
    "track", "track_icon", "difficulty", "game_mode", "game_mode_desc", "game_mode_icon", "game_mode_driver",
    "game_mode_gloss", "game_mode_icon_ring", "star1_root", "star1_background", "star1_icon", "star1_flash",
    "star1_flash_icon", "star2_root", "star2_background", "star2_icon", "star2_flash", "star2_flash_icon",
    "star3_root", "star3_background", "star3_icon", "star3_flash", "star3_flash_icon", "goals_container", "goal_0",
    "goal_1", "goal_2", "spinner_base", "spinner", "spinner_text", "loading_bar", "loading_anim", "loading_text",
    "loading_bar_geom", "tutorial_container", "tutorial_text", "logo_kova_anim", "logo_kova", "tutorial_point_goal",
    "unloading_position_std", "unloading_position_short", "unloading_root", "unloading_background",
    "unloading_panel", "unloading_background_short", "unloading_panel_short", "unloading_image",
    "unloading_image_border", "unloading_icon", "unloading_icon_short", "unloading_powerup_base",
    "unloading_powerup_base_overlay", "unloading_powerup_base_border", "unloading_powerup_gloss",
    "unloading_powerup_icon", "unloading_speech_bubble", "unloading_speech_image", "unloading_licence",
    "unloading_text_title", "unloading_text_body", "unloading_text_tracks", "unloading_text_powerups", "daily_root",
    "daily_title", "daily_sub_title", "daily_text_target", "daily_text_time", "daily_day1_header",
    "daily_day2_header", "daily_day3_header", "daily_day4_header", "daily_day5_header", "daily_day1_value",
    "daily_day2_value", "daily_day3_value", "daily_day4_value", "daily_day5_value", "daily_day1_highlight",
    "daily_day2_highlight", "daily_day3_highlight", "daily_day4_highlight", "daily_day5_highlight",
    "daily_day5_unhighlight", "daily_question_day1", "daily_question_day2", "daily_question_day3",
    "daily_question_day4", "daily_tick_day1", "daily_tick_day2", "daily_tick_day3", "daily_tick_day4",
    "daily_tick_day5", "daily_award_day1", "daily_award_day2", "daily_award_day3", "daily_award_day4",
    "daily_award_day5", "practice_root", "practice_title", "practice_body", "practice_panel_top",
    "practice_panel_mid", "practice_panel_bottom", "practice_image",
};

namespace {
UiPageName g_loadingChildren[MP_Loading::kChildren];

const UiPageName* loadingChildTable() {
  if (g_loadingChildren[0].text == nullptr)
    for (int32_t i = 0; i < MP_Loading::kChildren; ++i)
      g_loadingChildren[i] = UiPageName{MP_Loading::kChildNames[i], KtHash::djb2(MP_Loading::kChildNames[i])};
  return g_loadingChildren;
}

// Power-ups the hints never show (they need an explanation the picture cannot give).
bool isHiddenPowerup(int32_t entry) {
  switch (entry) {
    case 2: case 7: case 8: case 9: case 10: case 14: case 15: return true;
    default: return false;
  }
}

struct TipEntry {
  const char* title;
  const char* body;
  const char* image;
};
// Indexed by the tip's hint entry, so hintEntries for kTip may not exceed 10. kControlsTip picks
// row 2 by number, so reordering the rows changes the tip it shows.
const TipEntry kTips[10] = {
    {"lng_loading_upsell_shortcuts_title", "lng_loading_hint_02", "shortcuts.tga"},
    {"lng_loading_upsell_coin_gates_title", "lng_loading_hint_08", "purchase_gates.tga"},
    {"lng_fe_controls", "lng_loading_hint_12", "controls.tga"},
    {"lng_loading_upsell_overdrive_title", "lng_loading_hint_16", "boost.tga"},
    {"lng_attempts_left_alt", "lng_loading_upsell_driver_body", "screen_sessions.tga"},
    {"lng_loading_upsell_perks_title", "lng_loading_upsell_perks_body", "perks.tga"},
    {"lng_fe_multiplayer", "lng_loading_upsell_multiplayer_body", "multiplayer.tga"},
    {"lng_loading_upsell_stars_title", "lng_loading_upsell_stars", "screen_stars.tga"},
    {"lng_loading_upsell_daily_title", "lng_loading_upsell_daily", "screen_daily_challenge.tga"},
    {"lng_loading_upsell_damage_title", "lng_loading_upsell_damage", "pits.tga"},
};
constexpr int32_t kControlsTip = 2;
// The image categories of the first race's logo, the hints' second pictures, tracks and tips.
constexpr int32_t kSplashImages = 0, kPowerupImages = 9, kTrackImages = 11, kTutorialImages = 16;
constexpr int32_t kSafetyCar = 3;
constexpr int32_t kSafetyCarHintFlag = 26;

// A hint picture holds the hint back until it is there; one that failed holds nothing (the hint
// shows with its placeholder rather than never).
bool imageReady(const UiControl* image) {
  // The tests run left to right, so a texture is requested only for a picture that is shown and
  // has one set. A hidden picture counts as ready: a hint without an icon does not wait for it.
  return image == nullptr || image->getShown() == 0 || !image->hasTexture() || image->requestTexture() != nullptr ||
         image->hasTextureFailed();
}
} // namespace

MP_Loading::MP_Loading(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MenuPage(manager, uiRoot, allocator, name) {
  setTransition(0, 0);
  // update keeps the page in kOn until its state time reaches onDuration, so a finished load is
  // acted on after half a second at the earliest.
  onDuration = offDuration = 0.5f;
  setChildTable(kChildren, m_children, loadingChildTable());
}

void MP_Loading::loadTweakables() {
  m_logoDelay = menu_pages::findTweak("ui.mp_loading.logo_delay");
  m_textDelay = menu_pages::findTweak("ui.mp_loading.text_delay");
}

// Maps t, the share of the text's time that has passed, to the bar's share from 0 to 1. The pieces
// are straight lines that meet at their ends, so the bar neither jumps nor falls while y1, y2 and
// y3 rise in that order within 0 to 1. With 0.2, 0.6 and 0.85, t = 0.275 is halfway through the
// second rise and gives 0.2 + 0.4 * 0.5 = 0.4; t = 0.8 gives 0.85 + 0.15 * 0.5 = 0.925.
float MP_Loading::progressAt(float t, float y1, float y2, float y3) {
  // rises, holds, rises...: a load that seems to move in steps, never past full
  if (t < 0.1f) return y1 * (t / 0.1f);
  if (t < 0.25f) return y1;
  if (t < 0.3f) return y1 + (y2 - y1) * ((t - 0.25f) / 0.05f);
  if (t < 0.45f) return y2;
  if (t < 0.6f) return y2 + (y3 - y2) * ((t - 0.45f) / 0.15f);
  if (t < 0.7f) return y3;
  if (t < 0.9f) return y3 + (1.0f - y3) * ((t - 0.7f) / 0.2f);
  return 1.0f;
}

void MP_Loading::activate(int32_t from, int32_t forward) {
  MenuPage::activate(from, forward);
  LoadingServices& services = LoadingServices::get();
  services.reportLoadingShown();
  menu_pages::postFade(0.5f, 1, 0, -1.0f);
  m_mode = kModeNone, m_modeTimer = 0.0f, m_lastTextIndex = -1, m_hintShown = 0, m_hintFade = 0.0f;
  m_hintKind = m_hintEntry = -1, m_progress = 0.0f, m_textKey[0] = 0;
  // All are hidden first, since the panels below only show children and do not hide those of
  // another panel.
  for (UiControl* child : m_children) ui_children::show(child, false);
  m_raceLoad = services.loadTarget() == 2;
  ui_children::show(m_children[kBackground], true);
  if (services.isChallengeRace()) showDailyPanel();
  else if (m_raceLoad) showRacePanel();
  else showReturnPanel();
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.hideFeBackground();
  overlays.hideTitle();
  overlays.hideHelpButtons();
  overlays.hideOverlay(OverlayPageManager::kCurrency);
  KtLog::outputArgs("GAME", "mp_loading: %s, mode %d\n", m_raceLoad ? "into a race" : "back to the front end", m_mode);
}

// Brings the bar up at frame 0 and opaque. stepModes wants it transparent when the logo begins to
// go, so it must set that alpha after this call.
void MP_Loading::showLoadingBar() {
  ui_children::frame(m_children[kLoadingAnim], 0.0f);
  ui_children::show(m_children[kLoadingAnim], true);
  ui_children::show(m_children[kLoadingBar], true);
  ui_children::alpha(m_children[kLoadingBar], 1.0f);
  ui_children::show(m_children[kLoadingBarGeom], true);
  ui_children::show(m_children[kLoadingText], true);
}

// Four cases, tested in this order: the first career race, a practice race, a race once tutorial 0
// is done, and the rest. The two in the middle leave the mode at kModeNone, so stepModes changes
// nothing on their panels; the first starts with the logo, and the last goes straight to the bar.
void MP_Loading::showRacePanel() {
  LoadingServices& services = LoadingServices::get();
  if (services.isFirstCareerRace()) {
    m_mode = kModeTutorial;
    UiCommon::applyBoldMarkup(services.localised("lng_tutorial_start"), m_text, static_cast<int32_t>(sizeof(m_text)),
                              "{s:tutorial_text}", "{s:tutorial_highlight_text}");
    ui_children::show(m_children[kTutorialContainer], true);
    ui_children::show(m_children[kTutorialText], true);
    ui_children::text(m_children[kTutorialText], m_text, false);
    ui_children::show(m_children[kLogoKovaAnim], true);
    ui_children::frame(m_children[kLogoKovaAnim], 1.0f);
    UiCommon::showCategoryImage(m_children[kLogoKova], kSplashImages, "logo_kova.tga");
    return;
  }
  ui_children::show(m_children[kInfoBackground], true);
  ui_children::show(m_children[kInfoBackgroundGloss], true);
  if (const char* track = services.trackName()) {
    ui_children::show(m_children[kTrack], true);
    ui_children::text(m_children[kTrack], track, false);
  }
  if (!services.countsForProgression()) {
    // a practice race: its rules instead of goals
    ui_children::show(m_children[kSpinner], true);
    ui_children::show(m_children[kPracticeRoot], true);
    ui_children::show(m_children[kPracticeTitle], true);
    ui_children::text(m_children[kPracticeTitle], "lng_fe_event_practice_race", true);
    ui_children::show(m_children[kPracticeBody], true);
    ui_children::text(m_children[kPracticeBody], "lng_practice_rules", true);
    for (int32_t child : {kPracticePanelTop, kPracticePanelMid, kPracticePanelBottom, kPracticeImage})
      ui_children::show(m_children[child], true);
    return;
  }
  if (services.isTutorialDone(0)) {
    ui_children::show(m_children[kSpinnerBase], true);
    if (UiControl* spinner = m_children[kSpinner]) spinner->setShown(1), spinner->setOverrideName("Spinner.Position");
    ui_children::show(m_children[kSpinnerText], true);
    ui_children::text(m_children[kSpinnerText], "lng_loading_title", true);
    for (int32_t child : {kGoalsContainer, kGoal0, kGoal1, kGoal2}) ui_children::show(m_children[child], true);
    return;
  }
  m_mode = kModeLoading;
  nextText();
  showLoadingBar();
}

void MP_Loading::showDailyPanel() {
  LoadingServices& services = LoadingServices::get();
  for (int32_t child : {kInfoBackground, kInfoBackgroundGloss, kSpinner, kDailyRoot, kDailyTitle, kDailySubTitle})
    ui_children::show(m_children[child], true);
  ui_children::text(m_children[kDailyTitle], "lng_daily_challenge_title", true);
  if (!services.hasServerTime()) ui_children::text(m_children[kDailySubTitle], "lng_daily_challenge_loading_error", true);
  else ui_children::text(m_children[kDailySubTitle], "lng_daily_challenge_target", true);
}

void MP_Loading::showReturnPanel() {
  if (chooseHint()) {
    m_hintShown = 1, m_hintFade = 0.0f;
    ui_children::show(m_children[kSpinner], true);
    // The hint is built but transparent: update fades the root in once the pictures are ready, so
    // it is not seen half loaded.
    ui_children::alpha(m_children[kUnloadingRoot], 0.0f);
    return;
  }
  // Set before nextText, which picks the unloading or the loading texts by the mode.
  m_mode = kModeUnloading;
  nextText();
  showLoadingBar();
}

void MP_Loading::nextText() {
  LoadingServices& services = LoadingServices::get();
  const bool unloading = m_mode == kModeUnloading;
  const int32_t count = unloading ? kUnloadingTextCount : kLoadingTextCount;
  // Indices run from 0, the text keys from 1 with two digits: index 4 in a race load gives
  // lng_loading_string_05. If 4 is drawn again right after, 5 is used, and a repeat of the last
  // index wraps to 0.
  int32_t index = services.randomBelow(count);
  if (index == m_lastTextIndex) index = (index + 1) % count;  // never the same text twice in a row
  m_lastTextIndex = index;
  (void)KtString::format(m_textKey, sizeof(m_textKey), unloading ? "lng_unloading_string_%02d" : "lng_loading_string_%02d",
                         index + 1);
  ui_children::text(m_children[kLoadingText], services.localised(m_textKey), false);
  // The three ranges do not overlap, which keeps the steps in the rising order progressAt needs.
  m_y1 = services.randomRange(0.1f, 0.3f);
  m_y2 = services.randomRange(0.5f, 0.7f);
  m_y3 = services.randomRange(0.8f, 0.9f);
  m_modeTimer = 0.0f;
}

// An entry already shown is refused whatever its kind. Of the rest, power-ups are judged by
// isHiddenPowerup alone, tips are free, and the other kinds are left to the services.
bool MP_Loading::isEligible(int32_t kind, int32_t entry) const {
  const LoadingServices& services = LoadingServices::get();
  if (services.isHintShown(kind, entry)) return false;
  if (kind == LoadingServices::kPowerup) return !isHiddenPowerup(entry);
  if (kind == LoadingServices::kTip) return true;
  return services.isHintEligible(kind, entry);
}

// Picks a random place and walks round from it to the first eligible entry: with 5 entries and
// start 3 it tries 3, 4, 0, 1, 2. If none is found, the kind's shown marks are cleared and a
// second pass tries again. A kind whose entries are refused for other reasons still gives -1, and
// chooseHint moves on to the next kind.
int32_t MP_Loading::drawHint(int32_t kind) {
  LoadingServices& services = LoadingServices::get();
  const int32_t count = services.hintEntries(kind);
  if (count <= 0) return -1;  // no new track: the kind is skipped
  for (int32_t pass = 0; pass < 2; ++pass) {
    const int32_t start = services.randomBelow(count);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t entry = (start + i) % count;
      if (isEligible(kind, entry)) return entry;
    }
    // every entry tried: the kind starts over
    for (int32_t entry = 0; entry < count; ++entry) services.setHintShown(kind, entry, false);
  }
  return -1;
}

// Returns false when no kind has an entry, and showReturnPanel then falls back to the texts and
// the bar. On true the hint's children are already set up, still to be faded in.
bool MP_Loading::chooseHint() {
  LoadingServices& services = LoadingServices::get();
  // Without a link and with tutorial 0 not done, the controls tip comes up each time; it is
  // neither marked as shown nor does it move the turn of the kinds.
  if (!services.hasNetworkLink() && !services.isTutorialDone(0)) {
    showHint(LoadingServices::kTip, kControlsTip);
    return true;
  }
  int32_t kind = -1, entry = -1;
  if (!services.isTutorialDone(kSafetyCarHintFlag)) {
    services.markTutorialDone(kSafetyCarHintFlag);
    kind = LoadingServices::kPowerup, entry = kSafetyCar;  // the first hint ever is the safety car
  } else {
    kind = services.nextHintKind();
    // Tries each kind once, going round from the stored one; a stored number out of range starts
    // at 0. The break skips the step to the next kind, so kind still names the one that entry
    // belongs to.
    for (int32_t tries = 0; tries < LoadingServices::kHintKinds; ++tries, kind = (kind + 1) % LoadingServices::kHintKinds) {
      if (kind < 0 || kind >= LoadingServices::kHintKinds) kind = 0;
      entry = drawHint(kind);
      if (entry >= 0) break;
    }
  }
  if (entry < 0) return false;
  services.setHintShown(kind, entry, true);
  showHint(kind, entry);
  services.setNextHintKind((kind + 1) % LoadingServices::kHintKinds);
  return true;
}

// Tracks and tips use the short panel, power-ups and race modes the full one. A track gets no
// title, so that line stays hidden; its name is written by showHintPictures.
void MP_Loading::showHint(int32_t kind, int32_t entry) {
  LoadingServices& services = LoadingServices::get();
  m_hintKind = kind, m_hintEntry = entry;
  const bool shortPanel = kind == LoadingServices::kTrack || kind == LoadingServices::kTip;
  ui_children::show(m_children[kUnloadingRoot], true);
  ui_children::show(m_children[shortPanel ? kUnloadingBackgroundShort : kUnloadingBackground], true);
  ui_children::show(m_children[shortPanel ? kUnloadingPanelShort : kUnloadingPanel], true);
  LoadingServices::HintContent content;
  const char* title = nullptr;
  if (kind == LoadingServices::kTip) {
    title = kTips[entry].title, content.description = kTips[entry].body, content.image = kTips[entry].image;
  } else {
    content = services.hintContent(kind, entry);
    if (kind == LoadingServices::kTrack) content.description = "lng_loading_upsell_tracks_body";
    else title = kind == LoadingServices::kPowerup ? "lng_loading_upsell_powerups" : "lng_loading_upsell_racemode";
  }
  if (title != nullptr) {
    ui_children::show(m_children[kUnloadingTextTitle], true);
    ui_children::text(m_children[kUnloadingTextTitle], services.localised(title), false);
  }
  if (content.description != nullptr) {
    UiCommon::applyBoldMarkup(services.localised(content.description), m_text, static_cast<int32_t>(sizeof(m_text)),
                              "{s:tutorial_text}", "{s:tutorial_highlight_text}");
    ui_children::show(m_children[kUnloadingTextBody], true);
    ui_children::text(m_children[kUnloadingTextBody], m_text, false);
  }
  showHintPictures(kind, content);
  // Runs after the rest because it skips hidden children. Visible ones get layers from 4 upward in
  // child order until 9 is given out: a tip with its picture up has the root on 4, short
  // background 5, short panel 6, picture 7, title 8 and body 9. Children beyond that keep the
  // layer they had.
  for (int32_t layer = 4, child = kUnloadingRoot; child <= kUnloadingTextPowerups && layer <= 9; ++child)
    if (m_children[child] != nullptr && m_children[child]->getShown() != 0) ui_children::layer(m_children[child], layer++);
  KtLog::outputArgs("GAME", "mp_loading: hint kind %d entry %d\n", kind, entry);
}

// The entry's picture, a power-up's second picture or a race mode's icon, and the name line
// (tracks have their own; power-ups and race modes share the standard panel's).
void MP_Loading::showHintPictures(int32_t kind, const LoadingServices::HintContent& content) {
  if (content.image != nullptr && content.image[0] != 0)
    UiCommon::showCategoryImage(m_children[kUnloadingImage], kind == LoadingServices::kTrack ? kTrackImages : kTutorialImages,
                                content.image);
  if (content.secondImage != nullptr && content.secondImage[0] != 0)
    UiCommon::showCategoryImage(m_children[kUnloadingIcon], kPowerupImages, content.secondImage);
  else if (content.iconOverride != nullptr && content.iconOverride[0] != 0 && m_children[kUnloadingIcon] != nullptr) {
    // an earlier hint's picture would draw over the override
    m_children[kUnloadingIcon]->setTextureParams(nullptr, nullptr, nullptr);
    ui_children::show(m_children[kUnloadingIcon], true);
    ui_children::overrideName(m_children[kUnloadingIcon], content.iconOverride);
  }
  if (content.name == nullptr || content.name[0] == 0) return;
  UiControl* name = m_children[kind == LoadingServices::kTrack ? kUnloadingTextTracks : kUnloadingTextPowerups];
  ui_children::show(name, true);
  ui_children::text(name, LoadingServices::get().localised(content.name), false);
}

// Advances the mode's timer by the capped step and changes mode when its time is up. nextText sets
// the timer back to zero, so each new text, and the logo's way out, counts from its own start.
void MP_Loading::stepModes(float step) {
  m_modeTimer += step;
  switch (m_mode) {
    case kModeTutorial:
      if (m_modeTimer >= menu_pages::tweak(m_logoDelay)) {
        m_mode = kModeLogo;
        nextText();
        showLoadingBar();
        ui_children::alpha(m_children[kLoadingBar], 0.0f);
      }
      break;
    case kModeLogo:
      // Runs from frame 1 to 0 in half a second: at 0.25 seconds the frame is 0.5.
      ui_children::frame(m_children[kLogoKovaAnim], 1.0f - 2.0f * m_modeTimer);
      ui_children::alpha(m_children[kLoadingBar], 1.0f);
      if (m_modeTimer >= 0.5f) {
        // The timer is not reset here, so the first text has already used half a second of its
        // delay.
        m_mode = kModeLoading;
        ui_children::show(m_children[kLogoKovaAnim], false);
      }
      break;
    case kModeLoading:
    case kModeUnloading: {
      const float delay = menu_pages::tweak(m_textDelay);
      // A delay of zero must not be divided by; it counts as a full bar, and the test below then
      // changes the text on each step.
      const float t = delay > 0.0f ? m_modeTimer / delay : 1.0f;
      m_progress = progressAt(t < 1.0f ? t : 1.0f, m_y1, m_y2, m_y3);
      ui_children::frame(m_children[kLoadingAnim], getState() == kOff ? kAnimScale : m_progress * kAnimScale);
      // Comes after the frame is set, so the bar is drawn full before the next text starts it
      // over.
      if (m_modeTimer >= delay) nextText();
      break;
    }
    default:
      break;
  }
}

void MP_Loading::update(float dt) {
  MenuPage::update(dt);
  // Holds a long frame to kStepCap so that the leaving time and the modes do not jump; the time in
  // kOn and the hint's fade take the whole dt.
  const float step = dt < kStepCap ? dt : kStepCap;
  LoadingServices& services = LoadingServices::get();
  switch (getState()) {
    case kOn:
      addStateTime(dt);
      if (getStateTime() >= onDuration) setState(kActive);
      break;
    case kActive:
      if (services.isStateWaiting()) {
        // the way the load goes now (a page left up from an earlier load may cover the next one)
        m_raceLoad = services.loadTarget() == 2;
        chooseNextPage();
        if (!m_raceLoad) services.clearReturnMarkers();
        menu_pages::postFade(0.5f, 1, 255, 0.1f);
      }
      break;
    case kOff: {
      addStateTime(step);
      // The time limit keeps a fade that does not report its end from holding the page.
      bool ready = services.isFadeComplete() || getStateTime() > kLeaveAfter;
      // On the way back to the main menu the page also stays up until the pictures there are
      // loaded, a wait the time limit does not cut short.
      if (getNextPage() == MenuPageHistory::kFrontEndMainMenu && !m_raceLoad)
        ready = ready && services.areMainMenuPicturesLoaded();
      // Returns at once, so the modes and the hint's fade are not stepped on a page that has just
      // been left.
      if (ready) return leave();
      break;
    }
    default:
      return;
  }
  stepModes(step);
  // once begun, the fade goes on (a failed picture asked again later does not stop it halfway)
  const bool picturesReady = m_hintFade > 0.0f || (imageReady(m_children[kUnloadingImage]) && imageReady(m_children[kUnloadingIcon]));
  if (m_hintShown != 0 && m_hintFade < 1.0f && picturesReady) {
    // Full after a third of a second: at 60 frames per second each frame adds 0.05, which takes 20
    // frames.
    m_hintFade += 3.0f * dt;
    if (m_hintFade > 1.0f) m_hintFade = 1.0f;
    ui_children::alpha(m_children[kUnloadingRoot], m_hintFade);
  }
}

// A race load pushes the game page. Otherwise the play mode, the load target and the page before
// this one choose where to pop to: event select in some cases, the main menu in the rest. Mode 2
// with target 1 and the link not finished resets the network race and goes to event select; the
// same with target 4 goes to the main menu.
void MP_Loading::chooseNextPage() {
  LoadingServices& services = LoadingServices::get();
  MenuPageHistory& pages = MenuPageHistory::instance();
  const int32_t target = services.loadTarget();
  const int32_t mode = services.playMode();
  const int32_t previous = pages.getPreviousPageIndex();
  const bool fromBootOrMenu = previous == MenuPageHistory::kFrontEndMainMenu || previous == MenuPageHistory::kBoot;
  int32_t popTo = MenuPageHistory::kFrontEndMainMenu;
  if (m_raceLoad) {
    (void)pages.pushPage(MenuPageHistory::kGame, 0);
    return;
  }
  if (mode == 1 && target == 1) {
    if (fromBootOrMenu) {
      const int32_t stack[5] = {2, 7, 9, 10, 3};
      (void)pages.replaceStack(stack, 5);
    }
    popTo = MenuPageHistory::kEventSelect;
  } else if (mode == 1 && (target == 4 || target == 6)) {
    if (!fromBootOrMenu) popTo = MenuPageHistory::kEventSelect;
  } else if (mode == 2 && (target == 5 || services.isNetworkLinkFinished())) {
    // In mode 2 a finished link is tested before the other targets, so it stops networking
    // whatever the target is; popTo stays the main menu.
    services.stopNetworking();
  } else if (mode == 2 && target != 4 && target != 6) {
    services.resetNetworkRace();
    popTo = MenuPageHistory::kEventSelect;
  }
  // popPage is asked only for a page the history holds, and a -1 from it counts as a failure too;
  // both lead to the rebuild below.
  if (pages.isInHistory(popTo) && pages.popPage(popTo, 0) != -1) return;
  // A history without the page (a race launched straight from boot): the front end is rebuilt
  // under this page so the way back still leads to the main menu.
  KtLog::outputArgs("GAME", "mp_loading: page %d is not in the history; back to the main menu\n", popTo);
  const int32_t stack[3] = {MenuPageHistory::kBoot, MenuPageHistory::kFrontEndMainMenu, MenuPageHistory::kLoading};
  (void)pages.replaceStack(stack, 3);
  (void)pages.popPage(MenuPageHistory::kFrontEndMainMenu, 0);
}

void MP_Loading::leave() {
  // A race load posts no fade here, since MP_Game::reveal posts one once the view's camera is
  // live.
  if (!m_raceLoad) menu_pages::postFade(0.5f, 1, 0, -1.0f);
  KtLog::outputArgs("GAME", "mp_loading: loading complete\n");
  menu_pages::fireUiEvent("loading_complete");
  onTransitionOffComplete();
}

void MP_Loading::deactivate(int32_t nextPage, uint8_t forward) {
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.hideHelp();
  overlays.hideTitle();
  // Hidden here as well as in activate, so nothing of the panel is left up behind the next page.
  for (UiControl* child : m_children) ui_children::show(child, false);
  MenuPage::deactivate(nextPage, forward);
}
