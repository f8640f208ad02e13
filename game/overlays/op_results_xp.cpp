// op_results_xp: the reason reveal, the bars' arrival, the hold and the slide out, and taps.
#include "overlays/op_results_xp.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/text/kt_hash.h"
#include "framework/analytics/analytics_system.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/profile/profile_tables.h"
#include "overlays/overlay_helpers.h"
#include "overlays/overlay_page_manager.h"
#include "progression/entrants/entrant.h"
#include "progression/tables/game_value_reads.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_progress_bar.h"
#include "ui/framework/ui_control.h"

#include <chrono>
#include <cmath>

// Plays the XP results as a timed chain of sub-states: the icon and title sets arrive, the reasons
// that gave XP are revealed in turn while the total counts up, the bars slide in and progress,
// then come a hold and the slide out. activate takes the award record from the lead profile and
// puts the screen in its starting state. After that update adds to m_stateTime and step() runs the
// handler for m_subState, which works out frames from that time and moves on through setSubState.
// A tap reaches skip() from preUpdate and jumps the current stage to its end.
OVERLAY_DEFINE_TYPE(OP_ResultsXP);

namespace {
// Indexed controls sit together in ascending order because the code reaches them as a base child
// plus an offset, such as kIconTexture + r for reason r. A name out of place would drive the wrong
// control.
const UiPageName kXpChildren[OP_ResultsXP::kChildCount] = {
    uiPageName("tap_to_continue"), uiPageName("xp_reason_icon_set_anim[0]"),
    uiPageName("xp_reason_icon_set_anim[1]"), uiPageName("xp_reason_icon_xp_anim[0]"),
    uiPageName("xp_reason_icon_xp_anim[1]"), uiPageName("xp_reason_icon_xp_anim[2]"),
    uiPageName("xp_reason_icon_xp_anim[3]"), uiPageName("xp_reason_icon_xp_anim[4]"),
    uiPageName("xp_reason_icon_xp_anim[5]"), uiPageName("xp_reason_icon_xp_text[0]"),
    uiPageName("xp_reason_icon_xp_text[1]"), uiPageName("xp_reason_icon_xp_text[2]"),
    uiPageName("xp_reason_icon_xp_text[3]"), uiPageName("xp_reason_icon_xp_text[4]"),
    uiPageName("xp_reason_icon_xp_text[5]"), uiPageName("xp_reason_icon_bounce_anim[0]"),
    uiPageName("xp_reason_icon_bounce_anim[1]"), uiPageName("xp_reason_icon_bounce_anim[2]"),
    uiPageName("xp_reason_icon_bounce_anim[3]"), uiPageName("xp_reason_icon_bounce_anim[4]"),
    uiPageName("xp_reason_icon_bounce_anim[5]"), uiPageName("xp_reason_icon_texture[0]"),
    uiPageName("xp_reason_icon_texture[1]"), uiPageName("xp_reason_icon_texture[2]"),
    uiPageName("xp_reason_icon_texture[3]"), uiPageName("xp_reason_icon_texture[4]"),
    uiPageName("xp_reason_icon_texture[5]"), uiPageName("xp_reason_icon_spiral_anim[0]"),
    uiPageName("xp_reason_icon_spiral_anim[1]"), uiPageName("xp_reason_icon_spiral_anim[2]"),
    uiPageName("xp_reason_icon_spiral_anim[3]"), uiPageName("xp_reason_icon_spiral_anim[4]"),
    uiPageName("xp_reason_icon_spiral_anim[5]"), uiPageName("xp_reason_icon_circle_anim[0]"),
    uiPageName("xp_reason_icon_circle_anim[1]"), uiPageName("xp_reason_icon_circle_anim[2]"),
    uiPageName("xp_reason_icon_circle_anim[3]"), uiPageName("xp_reason_icon_circle_anim[4]"),
    uiPageName("xp_reason_icon_circle_anim[5]"), uiPageName("xp_reason_title_set_anim[0]"),
    uiPageName("xp_reason_title_set_anim[1]"), uiPageName("xp_reason_title[0]"), uiPageName("xp_reason_title[1]"),
    uiPageName("xp_reason_title[2]"), uiPageName("xp_reason_title[3]"), uiPageName("xp_reason_title[4]"),
    uiPageName("xp_reason_title[5]"), uiPageName("xp_total_anim"), uiPageName("xp_total_title"),
    uiPageName("xp_total_value"), uiPageName("xp_to_bar_anim"), uiPageName("xp_to_bar_string"),
    uiPageName("license_bar_anim"), uiPageName("license_bar_icon_anim"), uiPageName("license_bar_icon"),
    uiPageName("license_xp_flash"), uiPageName("license_xp_flare[0]"), uiPageName("license_xp_flare[1]"),
    uiPageName("license_bar_xp_text"), uiPageName("license_bar_main"), uiPageName("license_bar_lip[0]"),
    uiPageName("license_bar_lip[1]"), uiPageName("license_bar_lip[2]"), uiPageName("license_bar_lip[3]"),
    uiPageName("license_bar_lip[4]"), uiPageName("license_bar_star_base[0]"), uiPageName("license_bar_star_base[1]"),
    uiPageName("license_bar_star_base[2]"), uiPageName("license_bar_star_base[3]"),
    uiPageName("license_bar_star_base[4]"), uiPageName("license_bar_star[0]"), uiPageName("license_bar_star[1]"),
    uiPageName("license_bar_star[2]"), uiPageName("license_bar_star[3]"), uiPageName("license_bar_star[4]"),
    uiPageName("license_bar_star_flash_scale[0]"), uiPageName("license_bar_star_flash_scale[1]"),
    uiPageName("license_bar_star_flash_scale[2]"), uiPageName("license_bar_star_flash_scale[3]"),
    uiPageName("license_bar_star_flash_scale[4]"), uiPageName("license_bar_star_flash_material[0]"),
    uiPageName("license_bar_star_flash_material[1]"), uiPageName("license_bar_star_flash_material[2]"),
    uiPageName("license_bar_star_flash_material[3]"), uiPageName("license_bar_star_flash_material[4]"),
    uiPageName("driver_bar_anim"), uiPageName("driver_bar_head_anim"), uiPageName("driver_bar_head"),
    uiPageName("driver_xp_flash"), uiPageName("driver_xp_flare[0]"), uiPageName("driver_xp_flare[1]"),
    uiPageName("driver_bar_level"), uiPageName("driver_bar_level_text"), uiPageName("driver_bar_level_anim"),
    uiPageName("driver_bar_level_value"), uiPageName("driver_bar_main"),
    uiPageName("old_to_new_license_transition_anim"), uiPageName("old_to_new_license_icon"),
    uiPageName("new_license_reveal_anim"), uiPageName("new_license_icon"), uiPageName("new_license_text_anim"),
    uiPageName("new_license_text"), uiPageName("new_license_name_anim"), uiPageName("new_license_name"),
    uiPageName("licence_present_anim"), uiPageName("licence_present_handle"), uiPageName("licence_present_perk"),
    uiPageName("old_to_new_driver_level_head_transition_anim"), uiPageName("old_to_new_driver_level_head"),
    uiPageName("old_to_new_driver_level_text_transition_anim"), uiPageName("old_to_new_driver_level_text"),
    uiPageName("old_to_new_driver_level_value"), uiPageName("old_to_new_driver_level_flash_transition_anim"),
    uiPageName("new_driver_level_text_anim"), uiPageName("new_driver_level_text"),
    uiPageName("new_driver_level_equipment_anim"), uiPageName("new_driver_level_outfit"),
    uiPageName("new_driver_level_kart"), uiPageName("new_driver_level_perk_slot"), uiPageName("star_burst"),
    uiPageName("star_radial"), uiPageName("rays_sparkles")};

// The position of a name is its tweak index: loadTweakables stores entry t in m_tweaks[t], and
// tweak() reads it back by constant. The assert below checks the count but not the order.
const char* const kXpTweakNames[] = {
    "ui.op_results_xp.iconTextSetTransitionTime", "ui.op_results_xp.delayAfterIconSetStartForTextSet",
    "ui.op_results_xp.delayAfterFirstIconSetForSecondIconSet", "ui.op_results_xp.delayAfterSecondIconSetForXPTotal",
    "ui.op_results_xp.xpAwardReasonNotValidAlpha", "ui.op_results_xp.xpAwardReasonXPAmountRevealTime",
    "ui.op_results_xp.xpAwardReasonFlashDelayFromStart", "ui.op_results_xp.xpAwardReasonFlashRevealTime",
    "ui.op_results_xp.xpAwardReasonBounceAfterRevealTime", "ui.op_results_xp.pauseAfterXPReasonsRevealTime",
    "ui.op_results_xp.delayAfterXPTotalForProgressBars", "ui.op_results_xp.delayAfterLicenceBarForDriverBar",
    "ui.op_results_xp.progressBarsTransitionTime", "ui.op_results_xp.progressBarProgressionTime",
    "ui.op_results_xp.pulseXPProgressionTime", "ui.op_results_xp.revealNewInCeremonyTime",
    "ui.op_results_xp.newNameInCeremonyTime", "ui.op_results_xp.pauseAfterNewInCeremonyRevealed",
    "ui.op_results_xp.holdAtEndOfScreen", "ui.op_results_xp.pulseDriverLevelInterim",
    "ui.op_results_xp.transitionLicenceDriverForCeremonyTime", "ui.op_results_xp.pauseAfterLicenceProgressBeforeDriver",
    "ui.op_results_xp.xpTotalToBarTime", "ui.op_results_xp.xpTotalToBarAlphaOffProportion",
    "ui.op_results_xp.xpBarReactTime", "ui.op_results_xp.pauseAfterPulseLicenceXP", "ui.op_results.tapToContinueAlpha",
    "ui.op_results_xp.xpReasonText.thresholdXp", "ui.system.usePerkSignpostingPostRace", "ui.base.ui_vfx.starBurstDuration"};
static_assert(sizeof(kXpTweakNames) / sizeof(kXpTweakNames[0]) == 30, "one name per tweakable");

// The cast to 32 bits wraps after about 49.7 days. The page uses only the difference of two
// readings, which unsigned subtraction gets right across one wrap.
uint32_t steadyMilliseconds() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// x to y over d at t: the end value once t reaches d (or d is missing).
float xpOver(float x, float y, float t, float d) { return d > 0.0f && t < d ? x + (y - x) * t / d : y; }

// r is also the index into m_record.xp, so the table's rows and the record have to keep the same
// order.
GameValueCollection reasonRow(int32_t r) {
  return GameValueCollection(GameValueDatabase::instance(), "unlocks.eventxpaward.reasons", "ExperienceReason").getInstance(r);
}

using overlay_helpers::inSession;
} // namespace

OP_ResultsXP::OP_ResultsXP(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name), m_clock(&steadyMilliseconds) {
  setChildTable(kChildCount, m_controls, kXpChildren);
}

void OP_ResultsXP::loadTweakables() {
  // Only the entries are looked up here; the values are read from them at each tweak() call.
  for (int32_t t = 0; t < kTweaks; ++t) m_tweaks[t] = GameValueDatabase::findValue(kXpTweakNames[t]);
}

float OP_ResultsXP::tweak(int32_t t) const {
  // Two entries are not floats and need their own readers: the threshold is an integer and the
  // signposting switch a bool, returned as 1 or 0. Everything comes back as float so that callers
  // share one function.
  if (t == kThresholdXp) return static_cast<float>(game_value_reads::intOf(m_tweaks[t]));
  if (t == kSignposting) return game_value_reads::boolOf(m_tweaks[t]) ? 1.0f : 0.0f;
  return GameValueFloat::readEntryNumber(m_tweaks[t]);
}

UiProgressBar* OP_ResultsXP::bar(int32_t child) const {
  UiControl* control = m_controls[child];
  // a control of another class under a bar's name is no bar
  return control != nullptr && control->getTypeCode() == UiProgressBar::kTypeCode ? static_cast<UiProgressBar*>(control)
                                                                                   : nullptr;
}

void OP_ResultsXP::show(int32_t child, bool shown) {
  if (m_controls[child] != nullptr) m_controls[child]->setShown(shown ? 1 : 0);
}
void OP_ResultsXP::frame(int32_t child, float frame60) {
  // Callers give frames at 60 per second and the control takes seconds: frame 30 is passed on as
  // 0.5.
  if (m_controls[child] != nullptr) m_controls[child]->setAnimationFrame(frame60 / 60.0f);
}
void OP_ResultsXP::alpha(int32_t child, float value) {
  if (m_controls[child] != nullptr) m_controls[child]->setAlpha(value);
}
void OP_ResultsXP::text(int32_t child, const char* value, bool localise) {
  if (m_controls[child] != nullptr) m_controls[child]->setText(value, localise);
}
// The inverse of frame(), with 0 for a control that is not there.
float OP_ResultsXP::frameOf(int32_t child) const {
  return m_controls[child] != nullptr ? m_controls[child]->getAnimationFrame() * 60.0f : 0.0f;
}

// The cap itself is not below the cap: with a cap of 5, licence 4 passes and 5 does not.
bool OP_ResultsXP::belowCap(uint32_t licence) const { return licence < m_cap; }
// A super licence overrides the argument with cap + 1. That value also fails belowCap(), so
// barsAppear draws its bar full.
uint32_t OP_ResultsXP::shownLicenceOf(uint32_t licence) const { return m_superLicence != 0 ? m_cap + 1 : licence; }

bool OP_ResultsXP::licencePartShows() const {
  const bool changed = m_record.licenceXpAfter != m_record.licenceXpBefore || m_record.licenceAfter != m_record.licenceBefore;
  // A change alone is not enough: with a super licence, or a licence that started at the cap,
  // there is no progress to play. afterBarsIn uses the answer to choose between the licence steps
  // and the hold.
  return changed && m_superLicence == 0 && belowCap(m_record.licenceBefore);
}

// Restarts the clock with each change, so handlers can measure from zero. Time left over from the
// previous sub-state is dropped.
void OP_ResultsXP::setSubState(uint32_t s) {
  m_subState = s;
  m_stateTime = 0.0f;
  // Re-arms the driver bar's leaving sound, which stepSlideOut plays once.
  if (s == kSlideOut) m_driverOut = 0;
  KtLog::outputArgs("GAME", "op_results_xp: sub-state %u\n", s);
}

void OP_ResultsXP::setReasonIcon(int32_t r, bool on) {
  const char* icon = game_value_reads::rowText(reasonRow(r), "icon");
  // Inside a session reason 2 stands for the multiplayer award, here and for its title in
  // activate. Its lit icon is then "specials_multiplayer_on.tga", while another reason with icon
  // "x" gets "x_on.tga".
  const bool multiplayer = r == 2 && inSession();
  if (multiplayer) icon = "specials";
  (void)KtString::format(m_reasonIcon[r], sizeof(m_reasonIcon[r]), multiplayer ? "%s_multiplayer_%s.tga" : "%s_%s.tga", icon,
                         on ? "on" : "off");
  if (UiControl* texture = m_controls[kIconTexture + r]) {
    texture->setShown(1);
    texture->setOverrideName(UiCommon::getDefaultDummyName());
    // The file name lives in a member, one buffer per reason, so the pointer handed over outlasts
    // this call.
    texture->setTextureParams(UiCommon::getSilhouetteName(kReasonImages), UiCommon::getImageFolder(kReasonImages), m_reasonIcon[r]);
    // An unlit icon stays visible at the tweakable alpha rather than being hidden.
    texture->setAlpha(on ? 1.0f : tweak(kNotValidAlpha));
  }
}

// Changes only what is displayed. m_runningTotal, the sum of the reasons already counted, is kept
// apart, because the display runs ahead of it while a reason counts up.
void OP_ResultsXP::setTotal(uint32_t total) {
  m_shownTotal = total;
  (void)KtString::format(m_totalText, sizeof(m_totalText), "%u", total);
  text(kTotalValue, m_totalText, false);
}

void OP_ResultsXP::setLicenceIcon(int32_t child, uint32_t licence) {
  UiImageRef image;
  UiCommon::getLicenceIcon(static_cast<int32_t>(licence), true, image);
  if (UiControl* icon = m_controls[child]) {
    icon->setShown(1);
    icon->setOverrideName(UiCommon::getDefaultDummyName());
    icon->setTextureParams(image.silhouette, image.folder, image.image);
  }
}

// A licence with n presents shows n + 1 stars, lit from slot n downwards. With n = 2 and lit = 1,
// slots 2, 1 and 0 appear and only slot 2 is lit.
void OP_ResultsXP::showStars(uint32_t licence, uint32_t lit) {
  const int32_t n = pipRewardCount(licence);
  // A negative count means there is no next licence to work towards, so no lip or star is touched.
  if (n < 0) return;
  show(kLip + n, true);
  for (int32_t j = 0; j <= n; ++j) {
    show(kStar + n - j, true), show(kStarBase + n - j, true);
    const bool on = static_cast<uint32_t>(j) < lit;
    // The star frames are already in the control's own unit; the factor of 60 cancels the division
    // in frame().
    frame(kStar + n - j, 60.0f * (on ? UiCommon::getLicenceStarFrame(static_cast<int32_t>(licence)) : UiCommon::getStarFrame(0)));
  }
}

// Counts the presents on the way to the next licence, so it reads row licence + 1. With six rows,
// licence 4 reads row 5 and licence 5 gives -1. A row without presents gives 0, which still means
// one star in showStars.
int32_t OP_ResultsXP::pipRewardCount(uint32_t licence) {
  GameValueDatabase* values = GameValueDatabase::instance();
  if (values == nullptr) return -1;
  GameValueCollection licences(values, "unlocks.experience.licenses", "License");
  // Widened before adding, so the largest 32-bit licence cannot wrap round to row 0.
  if (static_cast<int64_t>(licence) + 1 >= licences.getCount()) return -1;
  GameValueCollection next = licences.getInstance(static_cast<int32_t>(licence) + 1);
  const int32_t count = next.hasChildCollection("LicensePipAward") ? GameValueCollection::initChild(next, "LicensePipAward").getCount() : 0;
  // the bar has five star slots: more presents than that share the last
  return count < 0 ? 0 : (count > kStars - 1 ? kStars - 1 : count);
}

void OP_ResultsXP::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  // The start time and the skip flag are kept for the report that barsAppear posts.
  m_startTimeMs = m_clock();
  m_skipped = 0;
  if (OverlayPageManager* manager = getOverlayManager()) manager->showBackingFade(0);
  AnalyticsSystem::postTrigger(kShownTrigger);
  PlayerProfile* profile = UiCommon::getLeadProfile();
  m_record = profile != nullptr ? RaceAwardSummary::fromWords(profile->experience.raceAwardSummary) : ExperienceAwardRecord();
  m_superLicence = profile != nullptr ? profile->experience.superLicense : 0;
  // Without a lead profile the cap is 0, so no licence counts as below it and the licence part
  // stays out.
  m_cap = profile != nullptr ? profile->experience.tables().caps[kLicense] : 0;
  for (int32_t i = 0; i < 2; ++i) show(kIconSetAnim + i, true), show(kTitleSetAnim + i, true);
  m_reasonIndex = -1;
  for (int32_t r = 0; r < kReasons; ++r) {
    const bool multiplayer = r == 2 && inSession();
    const char* title = multiplayer ? "lng_multiplayer_award" : game_value_reads::rowText(reasonRow(r), "loctag");
    (void)KtString::format(m_reasonTitle[r], sizeof(m_reasonTitle[r]), "%s", title);
    show(kTitle + r, true);
    text(kTitle + r, m_reasonTitle[r], true);
    setReasonIcon(r, false);
    show(kIconBounce + r, true), frame(kIconBounce + r, 0.0f);
    // Keeps the first reason that gave XP, or -1 if none did. With amounts 0, 40, 0, 10 it ends at
    // 1, and nextReason later moves on to 3.
    if (m_reasonIndex < 0 && m_record.xp[r] != 0) m_reasonIndex = r;
  }
  show(kTotalAnim, true);
  show(kTotalTitle, true), text(kTotalTitle, "lng_total_xp", true);
  m_runningTotal = 0;
  show(kTotalValue, true), setTotal(0);
  // The licence, stars and driver level are set from the "before" values; the bars have to start
  // from there for progress to be visible.
  const uint32_t licence = shownLicenceOf(m_record.licenceBefore);
  setLicenceIcon(kLicenceBarIcon, licence);
  text(kLicenceBarXpText, "lng_xp", true);
  if (m_superLicence == 0 && belowCap(m_record.licenceBefore)) showStars(m_record.licenceBefore, m_record.pipsBefore);
  if (UiProgressBar* licenceBar = bar(kLicenceBarMain)) licenceBar->setGlowHeld(false);
  const Player* player = UiCommon::getLeadPlayer();
  if (UiControl* head = m_controls[kDriverBarHead]; head != nullptr && player != nullptr && player->entrant != nullptr) {
    UiImageRef image;
    UiCommon::getDriverHeadImage(*player->entrant, image, nullptr);
    head->setOverrideName(UiCommon::getDefaultDummyName());
    head->setTextureParams(image.silhouette, image.folder, image.image);
  }
  text(kDriverBarLevelText, "lng_driver_level", true);
  (void)KtString::format(m_driverLevelText, sizeof(m_driverLevelText), "%u", m_record.driverLevelBefore + 1);
  // Levels are stored from zero and shown from one: a stored 4 reads "5".
  text(kDriverBarLevelValue, m_driverLevelText, false);
  if (UiProgressBar* driverBar = bar(kDriverBarMain)) driverBar->setGlowHeld(false);
  m_iconLit = 0;
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue336();
  // Comes last, so the clock starts once the whole screen is laid out.
  setSubState(kSetsIn);
}

void OP_ResultsXP::deactivate(int32_t nextPage, uint8_t parameter) {
  OverlayPage::deactivate(nextPage, parameter);
  for (int32_t i = 0; i < kChildCount; ++i) {
    if (m_controls[i] == nullptr) continue;
    m_controls[i]->setShown(0);
    // Alpha and frame are put back as well as the flag, because activate does not reset them for
    // every control and would otherwise inherit the last showing's end state.
    m_controls[i]->setAlpha(1.0f);
    m_controls[i]->setAnimationFrame(0.0f);
  }
  if (OverlayPageManager* manager = getOverlayManager()) manager->hideBackingFade();
}

void OP_ResultsXP::update(float dt) {
  OverlayPage::update(dt);
  // The base update still runs in these cases. Stopping at kFinished keeps the slide out from
  // calling transitionOff again while the page leaves.
  if (getState() != kActive || m_subState == kFinished) return;
  m_stateTime += dt;
  text(kTapToContinue, overlay_helpers::continueKey(getInput()), true);
  alpha(kTapToContinue, tweak(kTapAlpha));
  step();
}

void OP_ResultsXP::step() {
  switch (m_subState) {
  case kSetsIn: stepSetsIn(); break;
  case kReason: stepReason(); break;
  case kReasonsPause:
    if (m_stateTime >= tweak(kReasonsPauseTime)) barsAppear();
    break;
  case kBarsIn: stepBarsIn(); break;
  case kHold:
    if (m_stateTime >= tweak(kHoldTime)) show(kTapToContinue, false), setSubState(kSlideOut);
    break;
  case kSlideOut: stepSlideOut(); break;
  default:
    // The order of the sub-state values matters: those from kDriverWait up go to the driver
    // handler, and the rest not named above to the licence handler. skip() divides them the same
    // way.
    if (m_subState >= kDriverWait) stepDriver();
    else stepLicence();
    break;
  }
}

// Five pieces start in a stagger and each takes T. With A = 0.1, B = 0.2, C = 0.3 and T = 0.5 they
// start at 0, 0.1, 0.2, 0.3 and 0.5, and the stage ends at 1.0.
void OP_ResultsXP::stepSetsIn() {
  const float t = m_stateTime, T = tweak(kSetTime), A = tweak(kTitleDelay), B = tweak(kSecondSetDelay), C = tweak(kTotalDelay);
  const float starts[5] = {0.0f, A, B, B + A, B + C};
  const int32_t children[5] = {kIconSetAnim, kTitleSetAnim, kIconSetAnim + 1, kTitleSetAnim + 1, kTotalAnim};
  const bool done = t >= B + C + T;
  // Frames are computed from the time rather than stepped, so a long tick does no harm. At the end
  // all five are pinned at 30, even a title whose delay is longer than the total's.
  for (int32_t i = 0; i < 5; ++i) frame(children[i], done ? 30.0f : (t < starts[i] ? 0.0f : xpOver(0.0f, 30.0f, t - starts[i], T)));
  if (!done) return;
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue338();
  if (m_reasonIndex < 0) {
    // no reason gave XP: nothing to reveal, straight to the pause
    show(kTapToContinue, true);
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue339();
    setSubState(kReasonsPause);
    return;
  }
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playReasonReveal(m_reasonIndex);
  setSubState(kReason);
  startReason(m_reasonIndex);
}

void OP_ResultsXP::startReason(int32_t r) {
  const uint32_t xp = m_record.xp[r];
  // The threshold itself counts as large: at 100, an award of 99 uses the small style and 100 the
  // large one.
  const bool small = static_cast<float>(xp) < tweak(kThresholdXp);
  (void)KtString::format(m_reasonXpText[r], sizeof(m_reasonXpText[r]),
                         small ? "{s:post_xp_instance_small}%u" : "{s:post_xp_instance_large}%u", xp);
  show(kIconXpText + r, true), text(kIconXpText + r, m_reasonXpText[r], false);
  // Leaves the amount shown but fully transparent; the caller has to bring up its frame and alpha.
  show(kIconXpAnim + r, true), frame(kIconXpAnim + r, 0.0f), alpha(kIconXpAnim + r, 0.0f);
  m_iconLit = 0;
  // Resets the clock directly, since moving from one reason to the next stays within kReason and
  // does not pass through setSubState.
  m_stateTime = 0.0f;
}

void OP_ResultsXP::stepReason() {
  const int32_t r = m_reasonIndex;
  const float t = m_stateTime, R = tweak(kXpRevealTime), F = tweak(kFlashDelay), L = tweak(kFlashTime), P = tweak(kBounceTime);
  // The moment the icon lights up. The flash plays 70 frames over L, so three sevenths of it is
  // frame 30. With F = 0.2 and L = 0.7 that is 0.5 s.
  const float K = F + L * 3.0f / 7.0f;
  frame(kIconXpAnim + r, xpOver(0.0f, 20.0f, t, R)), alpha(kIconXpAnim + r, xpOver(0.0f, 1.0f, t, R));
  if (t < F) {
    show(kIconCircle + r, false);
  } else if (t < F + L) {
    show(kIconCircle + r, true), show(kIconSpiral + r, true);
    frame(kIconCircle + r, xpOver(0.0f, 70.0f, t - F, L)), frame(kIconSpiral + r, xpOver(0.0f, 70.0f, t - F, L));
  } else {
    // Hidden and rewound together, so the effect does not linger on its last frame.
    show(kIconCircle + r, false), show(kIconSpiral + r, false);
    frame(kIconCircle + r, 0.0f), frame(kIconSpiral + r, 0.0f);
  }
  if (t >= K) {
    // m_iconLit limits the texture change to once per reason; startReason clears it for the next.
    if (m_iconLit == 0) setReasonIcon(r, true), m_iconLit = 1;
    frame(kIconBounce + r, xpOver(0.0f, 20.0f, t - K, P));
  } else {
    frame(kIconBounce + r, 0.0f);
  }
  const uint32_t xp = m_record.xp[r];
  if (t < K + P) {
    // Adds the elapsed share of this reason's XP to the finished sum: 100 so far, 50 to come and
    // half the time gone shows 125. The test above also rules out a division by zero, as t is not
    // negative. Doubles hold 32-bit totals exactly.
    const double counted = std::floor(static_cast<double>(m_runningTotal) + static_cast<double>(xp) * t / (K + P));
    setTotal(static_cast<uint32_t>(counted));
    return;
  }
  m_runningTotal += xp;
  // Shows the exact sum, since the last counted value was rounded down and may fall short.
  setTotal(m_runningTotal);
  frame(kIconBounce + r, 0.0f);
  nextReason();
}

// Steps past reasons with no XP, so their icons stay unlit and take no time. After the last one it
// shows the prompt and enters the pause, as stepSetsIn does when there is nothing to reveal.
void OP_ResultsXP::nextReason() {
  int32_t next = m_reasonIndex + 1;
  while (next < kReasons && m_record.xp[next] == 0) ++next;
  if (next >= kReasons) {
    show(kTapToContinue, true);
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue339();
    setSubState(kReasonsPause);
    return;
  }
  m_reasonIndex = next;
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playReasonReveal(next);
  startReason(next);
}

// Reaches the state that playing every reason out would leave, from any point in kSetsIn or
// kReason. The sum is built afresh from the record, so it does not matter how many reasons were
// already counted.
void OP_ResultsXP::revealAll() {
  // i = 0 and 1 are the icon sets, 2 and 3 the title sets and 4 the total, each put at the end of
  // its arrival.
  for (int32_t i = 0; i < 5; ++i) frame(i < 2 ? kIconSetAnim + i : (i < 4 ? kTitleSetAnim + i - 2 : kTotalAnim), 30.0f);
  uint32_t sum = 0;
  for (int32_t r = 0; r < kReasons; ++r) {
    sum += m_record.xp[r];
    show(kIconSpiral + r, false), frame(kIconSpiral + r, 0.0f);
    // Done before the test for zero XP, because a tap can land in the middle of a flash.
    show(kIconCircle + r, false), frame(kIconCircle + r, 0.0f);
    if (m_record.xp[r] == 0) continue;
    startReason(r);
    // Has to follow startReason, which leaves the amount at frame 0 and alpha 0.
    frame(kIconXpAnim + r, 20.0f), alpha(kIconXpAnim + r, 1.0f);
    setReasonIcon(r, true);
    frame(kIconBounce + r, 0.0f);
  }
  m_runningTotal = sum;
  setTotal(sum);
  show(kTapToContinue, true);
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue339();
  setSubState(kReasonsPause);
}

void OP_ResultsXP::barsAppear() {
  show(kTapToContinue, false);
  for (int32_t child : {kLicenceBarAnim, kLicenceBarIcon, kLicenceBarIconAnim, kLicenceBarXpText, kLicenceBarMain}) show(child, true);
  const uint32_t licence = shownLicenceOf(m_record.licenceBefore);
  if (UiProgressBar* licenceBar = bar(kLicenceBarMain)) {
    // A licence at or past the cap has nothing left to fill and shows a full bar. The driver bar
    // does the same at the highest level.
    licenceBar->setProgress(belowCap(licence) ? m_record.pipFractionBefore : 1.0f);
    licenceBar->setColourForTier(static_cast<int32_t>(licence));
  }
  for (int32_t child : {kDriverBarAnim, kDriverBarHead, kDriverBarHeadAnim, kDriverBarLevel, kDriverBarLevelAnim,
                        kDriverBarLevelText, kDriverBarLevelValue, kDriverBarMain})
    show(child, true);
  frame(kDriverBarHeadAnim, 0.0f), frame(kDriverBarLevelAnim, 0.0f);
  if (UiProgressBar* driverBar = bar(kDriverBarMain)) {
    driverBar->setProgress(static_cast<int32_t>(m_record.driverLevelBefore) < maxDriverLevel() ? m_record.driverFractionBefore : 1.0f);
    driverBar->setColourCode(1);  // silver
  }
  // Each flag lets its bar's arrival sound play once in stepBarsIn.
  m_licenceSlid = m_driverSlid = 0;
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue337();
  setSubState(kBarsIn);
  BarsReached reached;
  // Rounds to the nearest second: 2499 ms gives 2 and 2500 ms gives 3.
  reached.seconds = (m_clock() - m_startTimeMs + 500u) / 1000u;
  reached.skipped = m_skipped;
  AnalyticsSystem::postTrigger(kBarsTrigger, &reached);
}

// Sends the reason sets away while the bars arrive. The sets leave with the same stagger they came
// in with, playing frames 50 to 80, and the bars play 0 to 30.
void OP_ResultsXP::stepBarsIn() {
  const float t = m_stateTime, T = tweak(kSetTime), A = tweak(kTitleDelay), B = tweak(kSecondSetDelay), C = tweak(kTotalDelay);
  const float E = tweak(kBarsDelay), D = tweak(kDriverBarDelay), S = tweak(kBarsTime);
  const float starts[4] = {0.0f, A, B, B + A};
  const int32_t sets[4] = {kIconSetAnim, kTitleSetAnim, kIconSetAnim + 1, kTitleSetAnim + 1};
  for (int32_t i = 0; i < 4; ++i) {
    if (t < starts[i]) {
      frame(sets[i], 50.0f);
    } else if (T > 0.0f && t < starts[i] + T) {
      frame(sets[i], xpOver(50.0f, 80.0f, t - starts[i], T));
    } else {
      // Rewound as well as hidden once the set's time is over, or at once when T is zero.
      frame(sets[i], 0.0f), show(sets[i], false);
    }
  }
  // Unlike the sets, the total is not hidden when its frames end; stepSlideOut removes it later.
  frame(kTotalAnim, t < B + C ? 50.0f : xpOver(50.0f, 80.0f, t - B - C, T));
  // The licence bar waits for the total's delay plus E, and the driver bar follows D later. With B
  // = 0.2, C = 0.3, E = 0.1, D = 0.2 and S = 0.5 they start at 0.6 and 0.8, and the stage ends at
  // 1.3.
  const float licenceStart = B + C + E, driverStart = licenceStart + D;
  UiAudioCues* cues = UiAudioCues::get();
  if (t >= licenceStart && m_licenceSlid == 0 && cues != nullptr) cues->playCue312();
  if (t >= driverStart && m_driverSlid == 0 && cues != nullptr) cues->playCue312();
  // Has to come after the two sound tests above, which rely on the flags still being 0 in the tick
  // where a bar starts.
  m_licenceSlid |= t >= licenceStart ? 1 : 0, m_driverSlid |= t >= driverStart ? 1 : 0;
  frame(kLicenceBarAnim, t < licenceStart ? 0.0f : xpOver(0.0f, 30.0f, t - licenceStart, S));
  frame(kDriverBarAnim, t < driverStart ? 0.0f : xpOver(0.0f, 30.0f, t - driverStart, S));
  if (t >= driverStart + S) afterBarsIn();
}

void OP_ResultsXP::afterBarsIn() {
  frame(kLicenceBarAnim, 30.0f), frame(kDriverBarAnim, 30.0f);
  // With no licence progress to show, the flight of the total to the bar is left out as well.
  if (!licencePartShows()) {
    toHold();
    return;
  }
  show(kXpToBarAnim, true);
  // Reuses the characters setTotal last wrote, so the flying number matches the total on screen.
  show(kXpToBarString, true), text(kXpToBarString, m_totalText, false);
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue235();
  setSubState(kTotalToBar);
}

void OP_ResultsXP::stepSlideOut() {
  const float t = m_stateTime, D = tweak(kDriverBarDelay), S = tweak(kBarsTime);
  // The total leaves over S + D, which makes it finish together with the driver bar, whose own
  // slide starts D late and lasts S.
  frame(kTotalAnim, xpOver(150.0f, 180.0f, t, S + D));
  if (t < S && S > 0.0f) {
    frame(kLicenceBarAnim, xpOver(100.0f, 130.0f, t, S));
  } else {
    frame(kLicenceBarAnim, 0.0f), show(kLicenceBarAnim, false);
  }
  if (t < D) {
    frame(kDriverBarAnim, 100.0f);
  } else {
    // The flag is set even without an audio system, so the sound gets one chance per slide out.
    if (m_driverOut == 0)
      if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue313();
    m_driverOut = 1;
    frame(kDriverBarAnim, xpOver(100.0f, 130.0f, t - D, S));
  }
  if (t < S + D) return;
  frame(kTotalAnim, 0.0f), show(kTotalAnim, false);
  frame(kDriverBarAnim, 0.0f), show(kDriverBarAnim, false);
  // Set before the page is told to leave, so later updates return early and this block runs once.
  setSubState(kFinished);
  transitionOff(-1, 1);
}

void OP_ResultsXP::preUpdate() {
  OverlayPage::preUpdate();
  // Taps count only while the page is active, the same condition under which update advances the
  // sequence.
  if (getState() != kActive || !overlay_helpers::isTapped(getInput())) return;
  skip();
}

// One tap ends one stage: the first completes the reveal, the next cuts the pause short and brings
// in the bars. Each goes through the function or state change the timed path uses, so both paths
// arrive at the same place.
void OP_ResultsXP::skip() {
  switch (m_subState) {
  case kSetsIn:
  case kReason:
    m_skipped = 1;
    revealAll();
    break;
  case kReasonsPause:
    m_skipped = 1;
    barsAppear();
    break;
  case kHold:
    m_skipped = 1;
    // The same two steps as when the hold runs out in step().
    show(kTapToContinue, false);
    setSubState(kSlideOut);
    break;
  // The page is already leaving, so a tap changes nothing and is not recorded as a skip.
  case kSlideOut:
  case kFinished: break;
  default:
    if (m_subState >= kDriverWait) skipDriver();
    else skipBars();
    break;
  }
}
