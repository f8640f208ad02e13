// op_results_level: its children, the entry of each sub-state, the taps, the skip and the finish.
#include "overlays/op_results_level.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/text/kt_hash.h"
#include "framework/analytics_events.h"
#include "framework/database/database.h"
#include "framework/database/driver_database_entries.h"
#include "framework/database/event_database_entries.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "framework/save/save_system.h"
#include "overlays/op_effects.h"
#include "overlays/overlay_helpers.h"
#include "overlays/overlay_page_manager.h"
#include "progression/tables/game_value_reads.h"
#include "progression/tables/player_level_table.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/common/ui_player_levels.h"
#include "ui/framework/ui_control.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/framework/ui_requests.h"
#include "ui/kt_ui_element_base.h"
#include "ui/system/ui_facebook_flow.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_tutorial_flags.h"

#include <cstring>
#include <ctime>

// Drives the results sequence from the finish flag through the result panel, the XP bar and its
// level and pip rewards to the offer to buy the next level for gems. setSubState runs the entry
// work of a sub-state through enterFromTable and enterMore, then restarts the timer. preUpdate
// turns presses into buySkip or tapped, which choose the next sub-state. The entries share
// m_barEnd, the XP the bar is heading for, from which the level and pip shown are worked out.
// enterSkipOn must have set m_skipPrice before buySkip can charge it. The race figures come from
// the flow manager's result.
OVERLAY_DEFINE_TYPE(OP_ResultsLevel);

namespace {
// The order must match the child enum, because the controls are read by its indexes. Each left,
// mid, right group must stay together in that order, since the star code adds 0, 1 or 2 to the
// first index of a group.
const UiPageName kLevelChildren[OP_ResultsLevel::kChildCount] = {
    uiPageName("screen_fade"), uiPageName("text_continue"), uiPageName("flag_root_anim"),
    uiPageName("flag_icon_anim"), uiPageName("flag_text_anim"), uiPageName("flag_icon"),
    uiPageName("flag_text_position"), uiPageName("flag_text_title"), uiPageName("panel_root_anim"),
    uiPageName("panel_star_left"), uiPageName("panel_star_mid"), uiPageName("panel_star_right"),
    uiPageName("panel_star_ex_left"), uiPageName("panel_star_ex_mid"), uiPageName("panel_star_ex_right"),
    uiPageName("panel_star_ex_left_anim"), uiPageName("panel_star_ex_mid_anim"),
    uiPageName("panel_star_ex_right_anim"), uiPageName("panel_star_ex_left_flash"),
    uiPageName("panel_star_ex_mid_flash"), uiPageName("panel_star_ex_right_flash"),
    uiPageName("panel_star_ex_left_anim2"), uiPageName("panel_star_ex_mid_anim2"),
    uiPageName("panel_star_ex_right_anim2"), uiPageName("panel_star_ex_left_flash2"),
    uiPageName("panel_star_ex_mid_flash2"), uiPageName("panel_star_ex_right_flash2"),
    uiPageName("panel_star_left_node"), uiPageName("panel_star_mid_node"), uiPageName("panel_star_right_node"),
    uiPageName("panel_boss_image"), uiPageName("panel_boss_text"), uiPageName("panel_boss_anim_result"),
    uiPageName("panel_boss_text_result"), uiPageName("panel_practice_text"), uiPageName("panel_xp_title"),
    uiPageName("panel_xp_value"), uiPageName("panel_vip_on"), uiPageName("panel_vip_off"),
    uiPageName("panel_vip_text"), uiPageName("ceremony_root_anim"), uiPageName("ceremony_text_level"),
    uiPageName("ceremony_text_level_dlc"), uiPageName("ceremony_text_cc"), uiPageName("ceremony_panel"),
    uiPageName("ceremony_background"), uiPageName("ceremony_background_dlc"), uiPageName("ceremony_node"),
    uiPageName("level_root_anim"), uiPageName("level_bar_inner"), uiPageName("level_bar_highlight"),
    uiPageName("level_bar_outer"), uiPageName("level_pip1_base"), uiPageName("level_pip2_base"),
    uiPageName("level_pip3_base"), uiPageName("level_pip4_base"), uiPageName("level_pip5_base"),
    uiPageName("level_pip6_base"), uiPageName("level_pip1_star"), uiPageName("level_pip2_star"),
    uiPageName("level_pip3_star"), uiPageName("level_pip4_star"), uiPageName("level_pip5_star"),
    uiPageName("level_pip6_star"), uiPageName("level_bar_node_empty"), uiPageName("level_bar_node_full"),
    uiPageName("level_bar"), uiPageName("level_bar_std"), uiPageName("level_bar_glow"),
    uiPageName("next_root_anim"), uiPageName("next_panel_root"), uiPageName("next_panel_text_level"),
    uiPageName("next_panel_text_level_dlc"), uiPageName("next_panel_text_cc"), uiPageName("next_panel_image"),
    uiPageName("next_panel_background"), uiPageName("next_panel_background_dlc"),
    uiPageName("next_arrow1_off"), uiPageName("next_arrow2_off"), uiPageName("next_arrow3_off"),
    uiPageName("next_arrow1_on"), uiPageName("next_arrow2_on"), uiPageName("next_arrow3_on"),
    uiPageName("next_button"), uiPageName("tutorial_point_level"), uiPageName("tutorial_point_skip"),
    uiPageName("tutorial_point_pip")};
static_assert(OP_ResultsLevel::kChildCount == 87);

// The tweakable of each sub-state's duration; null for those without one.
const char* const kDurationNames[OP_ResultsLevel::kSubStates] = {
    "subStateFlagTransitionOn", "subStateFlagTitleDelay", "subStateFlagTransitionDown", "subStateFlagTransitionUp",
    "subStatePanelTransitionOn", "subStatePanelSettle", "subStateStarResult", "subStateBossResult", "subStateXp",
    "subStateVip", "subStateBarUpdate", "subStateBarFlash", "subStateBarDelay", "subStateLevelTransitionUp",
    "subStateLevelDelay", nullptr, nullptr, nullptr, "subStateLevelTransitionDown", nullptr, nullptr, "subStatePip",
    nullptr, "subStateBarTransitionOff", "subStateSkipTransitionOn", nullptr, "subStateSkipDelay", nullptr,
    "subStateTransitionOff", nullptr};
// Read by position through frameValue(): 0 and 1 are the flag root's start and end, 2 and 3 the
// flag objects' way in, 6 and 7 the panel, 10 the start of the level bar. Inserting a name in the
// middle would shift those numbers.
const char* const kFrameNames[14] = {"frameFlagRootStart",   "frameFlagRootEnd",   "frameFlagObjectInStart",
                                     "frameFlagObjectInEnd", "frameFlagObjectOutStart", "frameFlagObjectOutEnd",
                                     "framePanelStart",      "framePanelEnd",      "frameCeremonyStart",
                                     "frameCeremonyEnd",     "frameLevelStart",    "frameLevelEnd",
                                     "frameNextStart",       "frameNextEnd"};
// These are full names, unlike the two tables above, because the last two sit under another
// prefix.
const char* const kValueNames[11] = {"ui.op_results_level.timeNextArrow",        "ui.op_results_level.effectScale",
                                     "ui.op_results_level.effectSpeed",          "ui.op_results_level.pipScale",
                                     "ui.op_results_level.numBarFlash",          "ui.op_results_level.ccTransitionLength",
                                     "ui.op_results_level.skipLevelDisplayAfter", "ui.op_results_level.skipLevelPulseSpeed",
                                     "ui.op_results_level.skipLevelPulseScale",  "ui.op_results.starFlashAlpha",
                                     "ui.op_results.tapToContinueAlpha"};

// Without a flow manager the caller gets a default-constructed result that lives as long as the
// program, so the returned reference stays valid and callers need no null test.
const UiRaceResult& levelRaceResult() {
  static const UiRaceResult none;
  const UiFlowManager* flow = UiFlowManager::instance();
  return flow != nullptr ? flow->raceResult : none;
}

int64_t wallClock() { return static_cast<int64_t>(std::time(nullptr)); }

// Whether two calendar times fall on one local day.
bool sameLocalDay(int64_t a, int64_t b) {
  const time_t ta = static_cast<time_t>(a), tb = static_cast<time_t>(b);
  std::tm la{}, lb{};
  // A time that cannot be converted counts as a different day, so in startPost it does not hold
  // back a post.
  if (localtime_r(&ta, &la) == nullptr || localtime_r(&tb, &lb) == nullptr) return false;
  // The day of the year alone would match 1 January of two different years, so the year is
  // compared as well.
  return la.tm_year == lb.tm_year && la.tm_yday == lb.tm_yday;
}

// The analytics source of the social post about to start.
void setPostSource(PlayerProfile& profile, const char* source) {
  (void)KtString::copyBounded(profile.analytics.startedFrom, source, sizeof(profile.analytics.startedFrom));
}

// The boss's driver entry by its driver-info row; null outside the table.
const DriverInfoDatabaseEntry* bossDriverEntry(int32_t row) {
  const Database* database = Database::instance();
  const DatabaseTypeTable* table = database != nullptr ? database->findTable(&DriverInfoDatabaseEntry::s_typeInfo) : nullptr;
  // The sign is tested before the cast; a row of -1 would otherwise turn into a huge unsigned
  // index.
  if (table == nullptr || row < 0 || static_cast<uint32_t>(row) >= table->entries.count()) return nullptr;
  return static_cast<const DriverInfoDatabaseEntry*>(table->entries[static_cast<uint32_t>(row)]);
}

bool fantasyMode() {
  const UiFlowManager* flow = UiFlowManager::instance();
  return flow != nullptr && flow->fantasyCups == 1;
}
} // namespace

OP_ResultsLevel::OP_ResultsLevel(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator,
                                 const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name), m_skipButton(this, kSkipButtonId, 0, "lng_lvl_skip", true, false, false),
      m_clock(&wallClock) {
  setChildTable(kChildCount, m_controls, kLevelChildren);
}

// Looks up the tweakable entries once and keeps the pointers. Durations and frames get the common
// prefix here, so "subStateXp" is looked up as "ui.op_results_level.subStateXp". A sub-state
// without a name keeps a null entry.
void OP_ResultsLevel::loadTweakables() {
  char name[96];
  for (uint32_t s = 0; s < kSubStates; ++s) {
    m_durations[s] = nullptr;
    if (kDurationNames[s] == nullptr) continue;
    (void)KtString::format(name, sizeof(name), "ui.op_results_level.%s", kDurationNames[s]);
    m_durations[s] = GameValueDatabase::findValue(name);
  }
  for (uint32_t i = 0; i < 14; ++i) {
    (void)KtString::format(name, sizeof(name), "ui.op_results_level.%s", kFrameNames[i]);
    m_frames[i] = GameValueDatabase::findValue(name);
  }
  for (uint32_t i = 0; i < 11; ++i) m_values[i] = GameValueDatabase::findValue(kValueNames[i]);
}

void OP_ResultsLevel::show(int32_t child, bool shown) {
  if (m_controls[child] != nullptr) m_controls[child]->setShown(shown ? 1 : 0);
}
// Takes a frame number at 60 per second and passes on the divided value, so 30 becomes 0.5.
void OP_ResultsLevel::frame(int32_t child, float frame60) {
  if (m_controls[child] != nullptr) m_controls[child]->setAnimationFrame(frame60 / 60.0f);
}
void OP_ResultsLevel::alpha(int32_t child, float value) {
  if (m_controls[child] != nullptr) m_controls[child]->setAlpha(value);
}
void OP_ResultsLevel::text(int32_t child, const char* value, bool localise) {
  if (m_controls[child] != nullptr) m_controls[child]->setText(value, localise);
}
void OP_ResultsLevel::layer(int32_t child, int32_t value) {
  if (m_controls[child] != nullptr) m_controls[child]->setDrawLayer(value);
}

// An index outside the table yields 0, which progress() treats as already complete.
float OP_ResultsLevel::duration(uint32_t s) const {
  return s < kSubStates ? GameValueFloat::readEntryNumber(m_durations[s]) : 0.0f;
}

float OP_ResultsLevel::progress(uint32_t s) const {
  const float d = duration(s);
  if (d <= 0.0f) return 1.0f;  // a missing duration ends its step on the next frame
  const float p = m_timer / d;
  return p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
}

float OP_ResultsLevel::frameValue(int32_t which) const { return GameValueFloat::readEntryNumber(m_frames[which]); }

// Levels count from 0 here, and the texts that show one add 1. Without a table every XP amount is
// level 0.
uint32_t OP_ResultsLevel::levelOf(uint32_t xp) const {
  const PlayerLevelTable* table = PlayerLevelTable::get();
  return table != nullptr ? table->getLevelForXp(xp, -1) : 0;
}

void OP_ResultsLevel::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  // Everything starts hidden, so each sub-state's entry has to show the children it needs.
  for (int32_t i = 0; i < kChildCount; ++i) show(i, false);
  // The cast gives null when the control is absent or is not a button. deactivate detaches the
  // control again.
  m_skipButton.setControl(dynamic_cast<UiControlButton*>(m_controls[kNextButton]));
  m_skipButton.setShown(false);
  m_barStarted = 0;
  m_starIndex = 0;
  // No price stands until enterSkipOn works one out, and buySkip refuses to run on this value.
  m_skipPrice = kNoSkip;
  setSubState(kFlagOn, true);
}

void OP_ResultsLevel::deactivate(int32_t nextPage, uint8_t parameter) {
  for (int32_t i = 0; i < kChildCount; ++i) show(i, false);
  m_skipButton.setShown(false);
  m_skipButton.setControl(nullptr);
  OverlayPage::deactivate(nextPage, parameter);
}

// The entry work runs first, while m_subState still holds the old value, and the timer and latch
// are cleared after it. An entry must therefore not call setSubState itself: the outer call would
// overwrite the sub-state it chose. Passing false for runEntry returns to a sub-state without
// repeating its sounds and effects.
void OP_ResultsLevel::setSubState(uint32_t s, bool runEntry) {
  if (runEntry) enterFromTable(s);
  m_subState = s;
  m_timer = 0.0f;
  m_latch = 0;
  KtLog::outputArgs("GAME", "op_results_level: sub-state %u\n", s);
  // a bar segment of no length goes straight on to the delay
  if (s == kBarUpdate && m_emptySegment != 0) {
    // Cleared before the nested call, so the flag skips a single segment.
    m_emptySegment = 0;
    setSubState(kBarDelay, true);
  }
}

void OP_ResultsLevel::enterFlag() {
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playResultsCue21();
  // The arrow, pulse and purchase state of an earlier showing is cleared here, at the first
  // sub-state of the sequence.
  m_arrowIndex = 0, m_arrowTimer = 0.0f, m_pulseAngle = 0.0f, m_skipBought = 0, m_ccTimer = 0.0f;
  frame(kFlagRootAnim, frameValue(0));
  frame(kFlagIconAnim, frameValue(2));
  frame(kFlagTextAnim, frameValue(2));
  text(kFlagTextTitle, "lng_hud_msg_finish", true);
  // Positions count from 0 and the text keys from 1, so position 0 gives "lng_hud_pos1". A
  // negative position is treated as 0.
  const int32_t position = levelRaceResult().position;
  (void)KtString::format(m_positionKey, sizeof(m_positionKey), "lng_hud_pos%u", static_cast<uint32_t>(position < 0 ? 0 : position) + 1u);
  text(kFlagTextPosition, m_positionKey, true);
  for (int32_t c : {kFlagRootAnim, kFlagIconAnim, kFlagTextAnim, kFlagIcon, kFlagTextTitle}) show(c, true);
  // The position text is filled in now but stays hidden until kFlagUp swaps it with the title.
  show(kFlagTextPosition, false);
}

// Fills the whole panel before it moves in: the race result, the XP and VIP rows, the ceremony
// texts, the bar and the next-level panel. Practice is tested before the boss race and the boss
// race before the stars; skipPanel keeps the same precedence, so the two must change together.
void OP_ResultsLevel::enterPanel() {
  const UiRaceResult& result = levelRaceResult();
  const bool fantasy = fantasyMode();
  show(kPanelRootAnim, true);
  frame(kPanelRootAnim, frameValue(6));
  if (result.practice != 0) {
    show(kPanelPracticeText, true);
    text(kPanelPracticeText, "lng_fe_event_practice_race", true);
  } else if (result.bossRace != 0) {
    if (UiControl* image = m_controls[kPanelBossImage]) {
      // The dummy image is set first, so it is what remains when the driver has no portrait or the
      // boss row lies outside the table.
      image->setOverrideName(UiCommon::getDefaultDummyName());
      UiImageRef portrait;
      UiCommon::getDriverPortraitImage(bossDriverEntry(result.bossDriver), portrait);
      if (portrait.image != nullptr) image->setTextureParams(portrait.silhouette, portrait.folder, portrait.image);
      image->setShown(1);
    }
    show(kPanelBossText, true);
    text(kPanelBossText, "lng_vs", true);
    alpha(kPanelBossText, 1.0f);
  } else {
    for (int32_t i = 0; i < 3; ++i) {
      show(kPanelStarLeft + i, false);
      show(kPanelStarEx + i, true);
      // All three stars begin as off; setStarIcons switches them on as the star steps pass.
      if (m_controls[kPanelStarEx + i] != nullptr) m_controls[kPanelStarEx + i]->setOverrideName("EventStar.Off");
      for (int32_t c : {kPanelStarExAnim, kPanelStarExAnim2, kPanelStarExFlash, kPanelStarExFlash2}) show(c + i, false);
      frame(kPanelStarExFlash + i, 40.0f);
      frame(kPanelStarExFlash2 + i, 40.0f);
    }
  }
  show(kPanelXpTitle, true), text(kPanelXpTitle, "lng_xp", true);
  // The XP and VIP amounts start at zero. skipPanel writes the final figures when a tap cuts the
  // panel short.
  show(kPanelXpValue, true), text(kPanelXpValue, "0", false);
  (void)KtString::format(m_vipText, sizeof(m_vipText), "+ %d %s", 0, UiCommon::localised("lng_xp"));
  show(kPanelVipText, true), text(kPanelVipText, m_vipText, false);
  const bool vip = UiCommon::isVip();
  show(kPanelVipOn, vip), show(kPanelVipOff, !vip);
  for (int32_t c : {kPanelVipOn, kPanelVipOff, kPanelVipText}) layer(c, 9);
  // The ceremony starts out with the level from before the race, so a stored level of 4 reads as
  // 5. enterLevelDelay replaces this text with the level reached.
  const int32_t before = result.levelBefore;
  (void)KtString::format(m_ceremonyLevelText, sizeof(m_ceremonyLevelText), "%s %d", UiCommon::localised("lng_driver_level"), before + 1);
  (void)KtString::format(m_ceremonyCcText, sizeof(m_ceremonyCcText), "%d %s", UiPlayerLevels::displayCc(before), UiCommon::localised("lng_cc"));
  text(fantasy ? kCeremonyTextLevelDlc : kCeremonyTextLevel, m_ceremonyLevelText, false);
  text(kCeremonyTextCc, m_ceremonyCcText, false);
  // These layers are below the 16 that the screen fade gets. The kLevelUp entry raises each of
  // them by 20, which puts the ceremony above that number.
  layer(kCeremonyBackground, 12), layer(kCeremonyBackgroundDlc, 12), layer(kCeremonyPanel, 13);
  layer(kCeremonyTextLevel, 14), layer(kCeremonyTextLevelDlc, 14), layer(kCeremonyTextCc, 14);
  // The bar starts at the XP from before the race. Both values are set before setBarGraphics is
  // called, so no amount from an earlier race is left in them.
  m_barEnd = m_displayedXp = result.levelXpBefore;
  setBarGraphics();
  // the two nodes too: placed along the bar, they show how far it is filled
  for (int32_t c : {kLevelRootAnim, kLevelBarInner, kLevelBarHighlight, kLevelBarOuter, kLevelBar, kLevelBarStd, kLevelBarGlow,
                    kLevelBarNodeEmpty, kLevelBarNodeFull})
    show(c, true);
  frame(kLevelBarGlow, 0.0f);
  frame(kLevelRootAnim, frameValue(10));
  // The root stays hidden while its contents are filled in and shown below; enterSkipOn then has
  // just the root to show.
  show(kNextRootAnim, false);
  const int32_t next = result.nextLevel;
  (void)KtString::format(m_nextLevelText, sizeof(m_nextLevelText), "%s %d", UiCommon::localised("lng_driver_level"), next + 1);
  (void)KtString::format(m_nextCcText, sizeof(m_nextCcText), "%d %s", UiPlayerLevels::displayCc(next), UiCommon::localised("lng_cc"));
  text(fantasy ? kNextPanelTextLevelDlc : kNextPanelTextLevel, m_nextLevelText, false);
  text(kNextPanelTextCc, m_nextCcText, false);
  show(fantasy ? kNextPanelTextLevelDlc : kNextPanelTextLevel, true);
  show(fantasy ? kNextPanelBackgroundDlc : kNextPanelBackground, true);
  show(kNextPanelTextCc, true), show(kNextPanelRoot, true), show(kNextPanelImage, true);
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playPanelOpen();
}

// Plays one star step. m_starIndex still names the current star for the sound and the burst
// position, and is raised before the icons are set. The first step uses index 0 and the left node,
// then calls setStarIcons(1). The index must be below 3 on entry, or the node lookup would run
// past the star nodes.
void OP_ResultsLevel::enterStar() {
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playSequenceStep(static_cast<int32_t>(m_starIndex));
  KtVector4 at;
  nodePosition(kPanelStarNode + static_cast<int32_t>(m_starIndex), at);
  postEffect(at, nullptr, nullptr, UiEffectRequest::kBurst);
  ++m_starIndex;
  setStarIcons(m_starIndex);
}

void OP_ResultsLevel::setStarIcons(uint32_t index) {
  const uint32_t stars = static_cast<uint32_t>(levelRaceResult().stars < 0 ? 0 : levelRaceResult().stars);
  // The smaller of the stars earned and the steps played. With 2 stars and index 3, lit is 2: left
  // and mid are on, right is off. A negative star count was already turned into 0.
  const uint32_t lit = stars < index ? stars : index;
  for (uint32_t i = 0; i < 3; ++i)
    if (UiControl* star = m_controls[kPanelStarEx + static_cast<int32_t>(i)]) star->setOverrideName(lit >= i + 1 ? "EventStar.On" : "EventStar.Off");
}

void OP_ResultsLevel::enterLevelDelay() {
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue405();
  const uint32_t level = levelOf(m_barEnd);
  (void)KtString::format(m_ceremonyLevelText, sizeof(m_ceremonyLevelText), "%s %d", UiCommon::localised("lng_driver_level"), static_cast<int32_t>(level) + 1);
  // The text starts from the value of the level below, with m_ccTo holding the value for the new
  // one. The cast to a signed type makes level 0 pass -1 instead of wrapping round to a huge
  // number.
  m_ccFrom = UiPlayerLevels::displayCc(static_cast<int64_t>(level) - 1);
  m_ccTo = UiPlayerLevels::displayCc(level);
  (void)KtString::format(m_ceremonyCcText, sizeof(m_ceremonyCcText), "%d %s", m_ccFrom, UiCommon::localised("lng_cc"));
  text(fantasyMode() ? kCeremonyTextLevelDlc : kCeremonyTextLevel, m_ceremonyLevelText, false);
  text(kCeremonyTextCc, m_ceremonyCcText, false);
  // The blend for this level picks the frame of the panel animation; a blend of 0.5 gives frame
  // 30.
  frame(kCeremonyPanel, 60.0f * PlayerLevelTable::getLevelBlend(level));
  m_ccTimer = 0.0f;
  KtVector4 at;
  nodePosition(kCeremonyNode, at);
  postEffect(at, UiCommon::localised("lng_player_level_up"), nullptr, UiEffectRequest::kPrize);
}

void OP_ResultsLevel::enterSkipOn() {
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playPanelOpen();
  if (OverlayPageManager* manager = getOverlayManager()) manager->showOverlay(OverlayPageManager::kCurrency);
  show(kLevelRootAnim, false);
  show(kNextRootAnim, true);
  // The price is worked out once, and buySkip charges this same number, so the player pays what
  // the button showed.
  m_skipPrice = computeSkipPrice();
  m_skipButton.setPrice(static_cast<float>(m_skipPrice), 1);
  m_skipButton.setShown(true);
}

// Runs the entry work of the first part of the sequence and hands the rest to enterMore. A
// sub-state listed in neither has no entry work, and just its timer restarts.
void OP_ResultsLevel::enterFromTable(uint32_t s) {
  UiAudioCues* cues = UiAudioCues::get();
  switch (s) {
  case kFlagOn: enterFlag(); break;
  case kFlagUp: show(kFlagTextPosition, true), show(kFlagTextTitle, false); break;
  case kPanelOn: enterPanel(); break;
  case kStarResult: enterStar(); break;
  case kBossResult: {
    const bool won = levelRaceResult().won != 0;
    text(kPanelBossTextResult, won ? "lng_boss_won" : "lng_boss_lost", true);
    show(kPanelBossTextResult, true);
    // The result animation starts invisible at its first frame; skipPanel jumps to frame 30 and
    // full alpha instead.
    show(kPanelBossAnimResult, true), frame(kPanelBossAnimResult, 0.0f), alpha(kPanelBossAnimResult, 0.0f);
    break;
  }
  case kExperience:
  case kVip:
    if (cues != nullptr) cues->playCue338();
    break;
  case kBarUpdate: enterBarUpdate(); break;
  case kBarDelay: frame(kLevelBarGlow, 0.0f); break;
  case kLevelUp: {
    if (cues != nullptr) cues->playCue396();
    show(kScreenFade, true), layer(kScreenFade, 16), alpha(kScreenFade, 0.0f);
    show(kCeremonyRootAnim, true);
    layer(kCeremonyBackground, 32), layer(kCeremonyBackgroundDlc, 32), layer(kCeremonyPanel, 33);
    layer(kCeremonyTextLevel, 34), layer(kCeremonyTextLevelDlc, 34), layer(kCeremonyTextCc, 34);
    const PlayerLevelTable* table = PlayerLevelTable::get();
    // One XP below the target still belongs to the level just completed, so the lookup gives the
    // pip of that level and not of the new one. If a level starts at 500 XP, 499 is looked up. At
    // 0 the subtraction is left out, since the unsigned value would wrap round.
    const uint32_t x = m_barEnd > 0 ? m_barEnd - 1 : 0;
    m_pipAwarded = table != nullptr ? table->getPipForXp(levelOf(x), x, -1) : 0;
    break;
  }
  case kLevelDelay: enterLevelDelay(); break;
  default: enterMore(s); break;
  }
}

void OP_ResultsLevel::enterMore(uint32_t s) {
  UiAudioCues* cues = UiAudioCues::get();
  switch (s) {
  case kLevelGems: {
    if (cues != nullptr) cues->playCue397();
    KtVector4 at;
    nodePosition(kCeremonyNode, at);
    const PlayerLevelTable* table = PlayerLevelTable::get();
    // Without a table the reward text still appears, with 0 gems.
    postGemEffect(at, table != nullptr ? table->getGemRewardValue() : 0);
    show(kCeremonyRootAnim, false);
    break;
  }
  case kCeremonyOut: show(kCeremonyRootAnim, true), frame(kCeremonyRootAnim, 0.0f), alpha(kCeremonyRootAnim, 0.0f); break;
  case kPipTutorial1: {
    // The bar is brought to its target before the hint points at it.
    m_displayedXp = m_barEnd;
    setBarGraphics();
    showHint("lng_fe_tutorial_multiple_pips_1", kTutorialPointPip);
    show(kTextContinue, true);
    break;
  }
  case kPipTutorial2:
    showHint("lng_fe_tutorial_multiple_pips_2", kTutorialPointPip);
    show(kTextContinue, true);
    break;
  case kPip: {
    const PlayerLevelTable* table = PlayerLevelTable::get();
    const uint32_t pip = table != nullptr ? table->getPipForXp(levelOf(m_barEnd), m_barEnd, -1) : 0;
    // The lookup gives the pip that the XP has reached, and the one just completed is the one
    // before it: a result of 3 awards index 2. A result of 0 stays 0 instead of wrapping round.
    m_pipAwarded = pip > 0 ? pip - 1 : 0;
    if (cues != nullptr) cues->playResultStep(static_cast<int32_t>(m_pipAwarded));
    break;
  }
  case kPipGems: {
    if (cues != nullptr) cues->playCue397();
    const PlayerLevelTable* table = PlayerLevelTable::get();
    // The same point that nodePosition falls back to when a node is missing.
    postGemEffect(KtVector4{640.0f, 360.0f, 0.0f, 1.0f}, table != nullptr ? table->getPipRewardValue() : 0);
    show(kScreenFade, true), layer(kScreenFade, 16), alpha(kScreenFade, 0.0f);
    break;
  }
  case kBarOff:
    if (cues != nullptr) cues->playPanelClose();
    break;
  case kSkipOn: enterSkipOn(); break;
  case kSkipDelay: show(kTextContinue, true); break;
  case kOff:
    show(kTextContinue, false);
    if (OverlayPageManager* manager = getOverlayManager()) manager->hideOverlay(OverlayPageManager::kCurrency);
    break;
  case kDone: transitionOff(-1, 1); break;
  default: break;
  }
}

// Shows a help hint that a later tap has to dismiss. The anchor is copied into a member, so the
// pointer given to the manager refers to this overlay's own storage. If the control or its node
// position is missing, the hint goes out without an anchor.
void OP_ResultsLevel::showHint(const char* key, int32_t point) {
  const KtVector4* anchor = m_controls[point] != nullptr ? m_controls[point]->getNodeScreenPosition(0, false) : nullptr;
  if (anchor != nullptr) m_hintAnchor = *anchor;
  if (OverlayPageManager* manager = getOverlayManager())
    manager->showHelpHint(key, anchor != nullptr ? &m_hintAnchor : nullptr, nullptr, 0, 0, 0, 0, 0, -1, 10);
}

// Writes the layout point of a child's node, or 640, 360 when the child or its position is
// missing, so callers have a usable point either way.
void OP_ResultsLevel::nodePosition(int32_t child, KtVector4& out) const {
  out = KtVector4{640.0f, 360.0f, 0.0f, 1.0f};
  UiControl* node = m_controls[child];
  const KtVector4* at = node != nullptr ? node->getNodeScreenPosition(0, false) : nullptr;
  // node positions come as screen fractions (y down): back to the layout point drawn there
  if (at != nullptr) KtUIElementBase::screenToLayout(at->x, at->y, out.x, out.y);
}

// Sends one effect request over the message bus. Without a bus the effect is dropped and the
// sequence carries on. Just x and y of the position are used, and title and icon may be null.
void OP_ResultsLevel::postEffect(const KtVector4& position, const char* title, const char* icon, int32_t mode) {
  MessageSystem* bus = MessageSystem::get();
  if (bus == nullptr) return;
  UiEffectRequest request;
  request.drawLayer = 20;
  request.scale = 1.0f;
  request.position[0] = position.x, request.position[1] = position.y;
  request.mode = mode;
  request.titleText = title;
  request.iconOverrideName = icon;
  uiPostRequest(*bus, request);
}

// An amount of exactly 1 takes the singular text key; every other amount, 0 included, takes the
// plural.
void OP_ResultsLevel::postGemEffect(const KtVector4& position, int32_t gems) {
  (void)KtString::format(m_rewardText, sizeof(m_rewardText), "%d %s", gems,
                         UiCommon::localised(gems == 1 ? "lng_gem_awarded" : "lng_gems_awarded"));
  postEffect(position, m_rewardText, "XpPresents.Gems", UiEffectRequest::kPrize);
}

// A missing manager or effects overlay counts as idle, so waiting for an effect cannot go on for
// ever where none can play.
bool OP_ResultsLevel::effectsIdle() const {
  const OverlayPageManager* manager = getOverlayManager();
  const OverlayPage* effects = manager != nullptr ? manager->getOverlay(OverlayPageManager::kEffects) : nullptr;
  return effects == nullptr || effects->getState() == kIdle;
}

int32_t OP_ResultsLevel::effectsSubState() const {
  const OverlayPageManager* manager = getOverlayManager();
  // The cast relies on the kEffects slot holding an OP_Effects. An idle overlay reports kNone,
  // whatever sub-state it was last in.
  const auto* effects = manager != nullptr ? static_cast<const OP_Effects*>(manager->getOverlay(OverlayPageManager::kEffects)) : nullptr;
  return effects != nullptr && effects->getState() != kIdle ? effects->getSubState() : OP_Effects::kNone;
}

// Scales the level's list price by the XP still missing, then takes off the gem rewards for the
// remaining pips and for the level itself. With a list price of 200, progress of 0.25, 2 pips left
// at 5 gems each and a level reward of 20, the price is 150 - 10 - 20 = 120. A minimum of 130
// would raise that to 130. kNoSkip means there is no offer.
int32_t OP_ResultsLevel::computeSkipPrice() const {
  const PlayerLevelTable* table = PlayerLevelTable::get();
  const UiRaceResult& result = levelRaceResult();
  if (table == nullptr) return kNoSkip;
  // A negative level is read as level 0, so it cannot turn into a huge list index.
  const uint32_t level = result.levelAfter < 0 ? 0u : static_cast<uint32_t>(result.levelAfter);
  const GameValueEntry* prices = fantasyMode() ? table->fantasySkipGemsPrice : table->skipGemsPrice;
  const KtVector<int32_t>* list = prices != nullptr ? GameValueIntList::getList(prices->value) : nullptr;
  const bool hasMinimum = table->skipGemPriceMinimum != nullptr && table->skipGemPriceMinimum->value != nullptr;
  // a missing price would make the skip free: not offered
  if (list == nullptr || level >= list->count() || !hasMinimum) {
    KtLog::warning("GAME", "op_results_level: no skip price for level %u (price list or minimum missing), skip not offered\n", level);
    return kNoSkip;
  }
  const uint32_t xp = result.levelXpAfter;
  const int32_t pipsLeft = table->getNumPips(level + 1, -1) - static_cast<int32_t>(table->getPipForXp(level, xp, -1));
  int64_t price = static_cast<int64_t>((1.0f - table->getLevelProgress(xp, -1)) * static_cast<float>((*list)[level])) -
                  static_cast<int64_t>(table->getPipRewardValue()) * pipsLeft - table->getGemRewardValue();
  const int64_t minimum = game_value_reads::intOf(table->skipGemPriceMinimum);
  if (price < minimum) price = minimum;
  // The minimum comes from data and may itself be 0 or less, so the final price is tested once
  // more.
  if (price < 1) {
    KtLog::warning("GAME", "op_results_level: skip price for level %u is %lld gems, skip not offered\n", level,
                   static_cast<long long>(price));
    return kNoSkip;
  }
  return static_cast<int32_t>(price);
}

// Charges the displayed price and moves the driver to the next level. It does nothing without a
// player, a profile, a level table or a valid price. With too few gems it records the shortfall
// and asks for the popup with the missing amount: 120 needed and 50 owned gives 70. The sub-state
// then stays as it is, so the offer remains open.
void OP_ResultsLevel::buySkip() {
  Player* player = UiCommon::getLeadPlayer();
  const PlayerLevelTable* table = PlayerLevelTable::get();
  if (player == nullptr || player->profile == nullptr || table == nullptr || m_skipPrice == kNoSkip) return;
  PlayerProfile& profile = *player->profile;
  const uint32_t price = static_cast<uint32_t>(m_skipPrice);
  const uint32_t gems = profile.experience.getResource(4);
  if (gems < price) {
    profile.analytics.lastShortfallKind = 2;
    std::strncpy(profile.analytics.lastShortfallItem, "Skip Level", sizeof(profile.analytics.lastShortfallItem) - 1);
    if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestNotEnoughGems(static_cast<int32_t>(price - gems), 0);
    return;
  }
  const UiRaceResult& result = levelRaceResult();
  const int32_t mode = fantasyMode() ? 1 : 0;
  const ProfileDriver::LevelRecord& record = mode == 1 ? profile.driver.fantasyLevel : profile.driver.level;
  // The old level and XP are copied before setLevelXp runs. record is a reference into the
  // profile, so reading it afterwards would report the new values.
  AnalyticsEvents::LevelSkip skip;
  skip.oldLevel = record.level;
  skip.costInGems = m_skipPrice;
  skip.xp = record.experience;
  skip.levelXp = table->getRequiredXp(record.level, mode);
  skip.nextLevelXp = table->getRequiredXp(record.level + 1, mode);
  skip.alreadyLevelled = result.levelAfter != result.levelBefore;
  // The race result knows nothing of the purchase, so this flag is what lets startPost treat it as
  // a level gained.
  m_skipBought = 1;
  // The target is the exact XP at which the next level begins, taken from the table for the
  // current mode. The kLevelUp entry works out the level and pip from this value.
  m_barEnd = table->getRequiredXp(static_cast<uint32_t>(result.nextLevel < 0 ? 0 : result.nextLevel), mode);
  profile.driver.setLevelXp(m_barEnd, mode);
  (void)profile.experience.spendResource(4, price, false);
  AnalyticsEvents::logCurrencyChange(player, 1, -static_cast<float>(price), -1, kSkipReason, false);
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playPurchase(), cues->playCurrencySpent();
  // Saved after both the level and the gem balance have changed, so one save holds both sides of
  // the purchase.
  if (SaveSystem* saves = SaveSystem::get()) saves->save();
  AnalyticsEvents::logPlayerLevelSkipped(player, skip);
  m_skipButton.setShown(false);
  m_displayedXp = m_barEnd;
  // A bought level goes through the same ceremony as one that was earned.
  setSubState(kLevelUp, true);
}

// Requests at most one social post and returns whether it did. A beaten boss comes first, provided
// there is a next cup; otherwise a level gained by racing or by purchase can be posted once per
// local day. The boss post leaves levelLastPost alone, so it does not use up that day's level
// post.
bool OP_ResultsLevel::startPost() {
  UiFacebookFlow* social = UiFacebookFlow::instance();
  PlayerProfile* profile = UiCommon::getLeadProfile();
  const UiRaceResult& result = levelRaceResult();
  const UiFlowManager* flow = UiFlowManager::instance();
  if (social == nullptr || profile == nullptr) return false;
  UiFacebookFlow::Replacement tags[3];
  const CupDatabaseEntry* nextCup =
      flow != nullptr ? UiFlowManager::findCup(flow->cupIndex + 1, flow->fantasyCups == 1) : nullptr;
  // A next cup can be found only through the flow manager, so flow is not null inside this branch.
  if (result.bossRace != 0 && result.won != 0 && nextCup != nullptr) {
    const DriverInfoDatabaseEntry* boss = bossDriverEntry(result.bossDriver);
    tags[0].name = "[DRIVER]", tags[0].value = boss != nullptr ? UiCommon::localised(boss->getNameKey(0)) : "";
    char number[16];
    (void)KtString::format(number, sizeof(number), "%d", flow->cupIndex + 2);
    // The next cup is cupIndex + 1, and the text counts from 1. With cupIndex 0 the post names cup
    // 2.
    tags[1].name = "[CUPNUMBER]", tags[1].value = number;
    tags[2].name = "[CUPNAME]", tags[2].value = UiCommon::localised(game_value_reads::textOf(nextCup->localisation_title));
    setPostSource(*profile, "Boss Beaten");
    social->requestPost(9, tags, 3);
    KtLog::outputArgs("GAME", "op_results_level: social post 9 (Boss Beaten)\n");
    return true;
  }
  const int64_t now = m_clock();
  const bool levelled = result.levelAfter != result.levelBefore || m_skipBought != 0;
  // All three conditions must hold: a level was gained, tutorial 34 is done, and the last level
  // post was not made today.
  if (!levelled || !UiTutorials::isDone(34) || sameLocalDay(static_cast<int64_t>(profile->driver.levelLastPost), now)) return false;
  char level[16];
  (void)KtString::format(level, sizeof(level), "%u", levelOf(m_barEnd) + 1);
  tags[0].name = "[LEVEL]", tags[0].value = level;
  setPostSource(*profile, "Level Up");
  social->requestPost(10, tags, 1);
  profile->driver.levelLastPost = static_cast<uint64_t>(now);
  KtLog::outputArgs("GAME", "op_results_level: social post 10 (Level Up)\n");
  return true;
}

// Ends the skip offer. When a post was requested, the sequence waits in kSocialPost with the
// currency display still up; otherwise it closes the display and starts the way out.
void OP_ResultsLevel::finish() {
  if (startPost()) {
    setSubState(kSocialPost, true);
    return;
  }
  show(kTextContinue, false);
  if (OverlayPageManager* manager = getOverlayManager()) manager->hideOverlay(OverlayPageManager::kCurrency);
  setSubState(kOff, true);
}

// Puts the flag and the panel straight into their final look when a tap cuts the animation short.
// Whatever the timed steps would have left behind has to be set here too: end frames, full alpha,
// the result and the final amounts.
void OP_ResultsLevel::skipPanel() {
  const UiRaceResult& result = levelRaceResult();
  frame(kFlagRootAnim, frameValue(1));
  alpha(kFlagRootAnim, 1.0f);
  frame(kFlagIconAnim, frameValue(3)), frame(kFlagTextAnim, frameValue(3));
  show(kFlagTextPosition, true), show(kFlagTextTitle, false);
  frame(kPanelRootAnim, frameValue(7));
  alpha(kPanelRootAnim, 1.0f);
  if (result.bossRace != 0 && result.practice == 0) {
    text(kPanelBossTextResult, result.won != 0 ? "lng_boss_won" : "lng_boss_lost", true);
    show(kPanelBossTextResult, true), alpha(kPanelBossText, 0.0f);
    show(kPanelBossAnimResult, true), frame(kPanelBossAnimResult, 30.0f), alpha(kPanelBossAnimResult, 1.0f);
  } else if (result.practice == 0) {
    // Marks all three star steps as played; setStarIcons still lights no more stars than were
    // earned.
    m_starIndex = 3;
    setStarIcons(3);
    for (int32_t i = 0; i < 3; ++i)
      for (int32_t c : {kPanelStarExAnim, kPanelStarExAnim2, kPanelStarExFlash, kPanelStarExFlash2}) show(c + i, false);
  }
  (void)KtString::format(m_xpText, sizeof(m_xpText), "%d", result.experienceGained);
  text(kPanelXpValue, m_xpText, false);
  (void)KtString::format(m_vipText, sizeof(m_vipText), "+ %d %s", result.experienceVip, UiCommon::localised("lng_xp"));
  text(kPanelVipText, m_vipText, false);
}

// Handles a tap according to the current sub-state. Sub-states that are not listed ignore taps, so
// their animations cannot be cut short.
void OP_ResultsLevel::tapped() {
  OverlayPageManager* manager = getOverlayManager();
  UiAudioCues* cues = UiAudioCues::get();
  auto* effects = manager != nullptr ? static_cast<OP_Effects*>(manager->getOverlay(OverlayPageManager::kEffects)) : nullptr;
  switch (m_subState) {
  case kPanelSettle: case kStarResult: case kBossResult: case kExperience: case kVip:
    if (cues != nullptr && (m_subState == kExperience || m_subState == kVip)) cues->playCue339();
    // The bar is started afresh and the panel set to its final amounts, so a tap in any of these
    // steps skips all that remain of them.
    m_barStarted = 0;
    barStart();
    skipPanel();
    break;
  case kLevelTutorial:
    if (manager != nullptr) manager->hideHelp();
    UiTutorials::markDone(20 + static_cast<int32_t>(levelOf(m_barEnd)));
    if (effects != nullptr) effects->setPaused(false);
    // The entry work is left out on this return, because enterLevelDelay would play its cue and
    // post the prize effect a second time. The effects overlay is released from its pause just
    // before.
    setSubState(kLevelDelay, false);
    break;
  case kPipTutorial1:
  case kPipTutorial2: {
    const bool first = m_subState == kPipTutorial1;
    if (manager != nullptr) manager->hideHelp();
    show(kTextContinue, false);
    UiTutorials::markDone(first ? 31 : 32);
    // The first hint leads on to filling the bar, the second to the gems for the pip. Both run
    // their entry work, as neither has started yet.
    setSubState(first ? kBarUpdate : kPipGems, true);
    break;
  }
  case kSkipTutorial:
    if (manager != nullptr) manager->hideHelp();
    UiTutorials::markDone(24);
    show(kTextContinue, true);
    setSubState(kSkipDelay, true);
    break;
  case kSkipDelay: finish(); break;
  default: break;
  }
}

// Input is tested in a fixed order: a running screen fade blocks everything, then come the help
// buttons, the skip button, and last a plain tap. A tap in kSkipDelay finishes the page, so a
// press meant for a button has to be caught before it.
void OP_ResultsLevel::preUpdate() {
  OverlayPage::preUpdate();
  if (getState() != kActive) return;
  const OverlayPageManager* manager = getOverlayManager();
  if (manager != nullptr && manager->isScreenFadeActive()) return;
  // a press on a help button or the currency plate (shown with the offer) is theirs, not a tap
  if (m_subState == kSkipDelay && manager != nullptr && manager->getPressedHelpButton() != -1) return;
  // The button is polled just in kSkipDelay. The return also covers a purchase that was refused,
  // so the same press does not go on to end the offer.
  if (m_subState == kSkipDelay && getInput() != nullptr && m_skipButton.update(*getInput()) == kSkipButtonId) {
    buySkip();
    return;
  }
  // While a hint is up, the press must pass the hint's own dismissal test instead of the plain tap
  // test.
  const bool hint = m_subState == kLevelTutorial || m_subState == kPipTutorial1 || m_subState == kPipTutorial2 ||
                    m_subState == kSkipTutorial;
  if (hint ? overlay_helpers::isHintDismissed(getInput()) : overlay_helpers::isTapped(getInput())) tapped();
}
