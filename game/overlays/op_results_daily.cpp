// op_results_daily: the calendar of a won daily challenge, its present and the social bonus.
#include "overlays/op_results_daily.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/text/kt_hash.h"
#include "framework/analytics_events.h"
#include "framework/database/database.h"
#include "framework/database/driver_database_entries.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "framework/player.h"
#include "framework/profile/profile_tutorials.h"
#include "framework/save/save_system.h"
#include "framework/social/facebook.h"
#include "overlays/op_effects.h"
#include "overlays/op_perk_info.h"
#include "overlays/overlay_helpers.h"
#include "overlays/overlay_page_manager.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/tables/daily_prize_table.h"
#include "progression/tables/game_value_reads.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_button.h"
#include "ui/framework/ui_control.h"
#include "ui/framework/ui_requests.h"
#include "ui/kt_ui_element_base.h"
#include "ui/system/ui_facebook_flow.h"
#include "ui/system/ui_flow_manager.h"

#include <cstdio>

// Drives a timed state machine over a page of named child controls. setSubState runs a sub-state's
// entry actions and zeroes the timer; update then adds the frame time and step turns it into a
// 0..1 progress that moves alphas and animation frames and picks the next sub-state. The calendar
// and present lead through the tick, and for a perk its info card, to the social bonus and the
// fade-out. The prize shown is read from the flow manager's race result, while tuning values are
// looked up in loadTweakables, which must run before the page is activated. Taps and the sign-in
// button act in the bonus offer alone.
OVERLAY_DEFINE_TYPE(OP_ResultsDaily);

namespace {
// Same order as UiControlDailyPrize::Child, because m_children is indexed with that enum. A part
// added in one place needs the same slot in the other.
const char* const kDayPrizeParts[UiControlDailyPrize::kChildren] = {"node", "bounce_anim", "present", "question",
                                                                    "icon", "perk",        "tick_anim", "tick"};

// Same order as OP_ResultsDaily::Child. The per-day groups must stay five in a row, since the code
// reaches a day by adding its index: kDayHeader is 7, so day index 2 is slot 9,
// "daily_day3_header".
const UiPageName kDailyChildren[OP_ResultsDaily::kChildCount] = {
    uiPageName("screen_fade"), uiPageName("text_title"), uiPageName("text_sub_title"), uiPageName("image_background"),
    uiPageName("image_gloss"), uiPageName("text_continue"), uiPageName("daily_root"),
    uiPageName("daily_day1_header"), uiPageName("daily_day2_header"), uiPageName("daily_day3_header"),
    uiPageName("daily_day4_header"), uiPageName("daily_day5_header"), uiPageName("daily_day1_value"),
    uiPageName("daily_day2_value"), uiPageName("daily_day3_value"), uiPageName("daily_day4_value"),
    uiPageName("daily_day5_value"), uiPageName("daily_day1_highlight"), uiPageName("daily_day2_highlight"),
    uiPageName("daily_day3_highlight"), uiPageName("daily_day4_highlight"), uiPageName("daily_day5_highlight"),
    uiPageName("daily_day5_unhighlight"), uiPageName("day1_anim"), uiPageName("day2_anim"), uiPageName("day3_anim"),
    uiPageName("day4_anim"), uiPageName("day5_anim"), uiPageName("day1_prize"), uiPageName("day2_prize"),
    uiPageName("day3_prize"), uiPageName("day4_prize"), uiPageName("day5_prize"), uiPageName("facebook_root"),
    uiPageName("facebook_background"), uiPageName("facebook_background_disabled"), uiPageName("facebook_connect"),
    uiPageName("facebook_connected_text"), uiPageName("facebook_daily_text"), uiPageName("facebook_value_root"),
    uiPageName("facebook_value_icon"), uiPageName("facebook_value_text"), uiPageName("facebook_value_text_anim"),
    uiPageName("facebook_value_text_duplicate"), uiPageName("facebook_value_icon_disabled"),
    uiPageName("facebook_value_text_disabled")};

// Sub-state durations by sub-state; 3, 6, 9, 13 and 15 wait on something else.
const char* const kDailyDurations[OP_ResultsDaily::kSubStates] = {
    "ui.op_results_daily.subStateTransitionOn", "ui.op_results_daily.subStateDelay",
    "ui.op_results_daily.subStatePresentTransitionOn", "ui.op_results_daily.subStatePresentDelay",
    "ui.op_results_daily.subStatePresentTransitionOff", "ui.op_results_daily.subStateTickBounce", nullptr,
    "ui.op_results_daily.subStateFacebookTransitionOn", "ui.op_results_daily.subStateFacebookDelay",
    "ui.op_results_daily.subStateFacebookLinking", "ui.op_results_daily.subStateFacebookSwitch",
    "ui.op_results_daily.subStateFacebookSwitchUp", "ui.op_results_daily.subStateFacebookAward", nullptr,
    "ui.op_results_daily.subStateTransitionOff", nullptr};

// Same order as the private Value enum. The entry at kBonusCoins, the Facebook award, is read as
// an integer by value(); the others are read as floats.
const char* const kDailyValues[] = {"ui.op_results_daily.frameBodyStart", "ui.op_results_daily.frameBodyEnd",
                                    "ui.op_results_daily.alphaFacebookDisabled",
                                    "ui.mp_event_select.dailyChallengeInactiveAlpha", "tutorials.dailyChallengeFacebookAward",
                                    "ui.op_results.tapToContinueAlpha"};

// Keeps progress at 1 when a long frame carries the timer past the duration, so alphas and frames
// stop exactly on their end pose.
float dailyClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Null without a flow manager, so callers must test it. The pointer leads into the manager's own
// raceResult and is fetched afresh at each use instead of being kept by the page.
const UiRaceResult* dailyResult() {
  const UiFlowManager* flow = UiFlowManager::instance();
  return flow != nullptr ? &flow->raceResult : nullptr;
}

// Looks up a driver by table row, which is what the prize value holds for a driver prize. The
// negative test comes before the cast, as -1 would otherwise become a huge unsigned index; a
// missing database, table or row gives null.
const DriverInfoDatabaseEntry* dailyDriverEntry(int32_t row) {
  const Database* database = Database::instance();
  const DatabaseTypeTable* table = database != nullptr ? database->findTable(&DriverInfoDatabaseEntry::s_typeInfo) : nullptr;
  if (table == nullptr || row < 0 || static_cast<uint32_t>(row) >= table->entries.count()) return nullptr;
  return static_cast<const DriverInfoDatabaseEntry*>(table->entries[static_cast<uint32_t>(row)]);
}

// Reads the link flag stored in the lead profile, which is separate from being signed in right
// now: a player can be linked and signed out.
bool socialLinked() {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  return profile != nullptr && profile->tutorials.get(ProfileTutorials::kHasPlayerLinkedFacebook);
}

bool signedIn() {
  Facebook* service = Facebook::get();
  return service != nullptr && service->isSignedIn();
}

// False when there is no flow, so the absence of the flow counts as "did not fail" in bonusReady.
bool lastSignInFailed() {
  const UiFacebookFlow* flow = UiFacebookFlow::instance();
  return flow != nullptr && flow->result == UiFacebookFlow::kSignInFailed;
}

// A missing flow counts as idle. That keeps the linking and post sub-states from waiting for ever
// on something that does not exist.
bool socialBusy() {
  const UiFacebookFlow* flow = UiFacebookFlow::instance();
  return flow != nullptr && flow->isBusy();
}

// Records which feature led to the social action in the profile's analytics. The copy is bounded
// by the field's size, so a longer source is cut and still terminated.
void setStartedFrom(const char* source) {
  if (PlayerProfile* profile = UiCommon::getLeadProfile())
    (void)std::snprintf(profile->analytics.startedFrom, sizeof(profile->analytics.startedFrom), "%s", source);
}
} // namespace

// ---- one day ----

UiControlDailyPrize::UiControlDailyPrize(KtIUIServices* provider, uint32_t typeCode)
    : UiControlComposite<8>(provider, typeCode, kDayPrizeParts) {}

// Showing brings back the node and bounce animation alone; the caller then chooses which of the
// present, question, icon, perk and tick to show, as enterCalendar does.
void UiControlDailyPrize::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  ui_children::show(m_children[kNode], shown != 0);
  ui_children::show(m_children[kBounceAnim], shown != 0);
  if (shown != 0) return;
  for (int32_t c : {kPresent, kQuestion, kIcon, kPerk, kTick}) ui_children::show(m_children[c], false);
}

// The tick's layer is kept within 0..255 by the modulo: layer 32 puts the tick on 33, and 255
// wraps it to 0.
void UiControlDailyPrize::setDrawLayer(int32_t layer) {
  UiControl::setDrawLayer(layer);
  for (int32_t c : {kPresent, kQuestion, kIcon, kPerk}) ui_children::layer(m_children[c], layer);
  ui_children::layer(m_children[kTick], (layer + 1) % 256);
}

// A null text leaves the question's current text alone, which lets enterCalendar and enterPresent
// hide it without supplying one.
void UiControlDailyPrize::showQuestion(bool shown, const char* text) {
  ui_children::show(m_children[kQuestion], shown);
  if (text != nullptr) ui_children::text(m_children[kQuestion], text, false);
}
void UiControlDailyPrize::setQuestionAlpha(float alpha) { ui_children::alpha(m_children[kQuestion], alpha); }
void UiControlDailyPrize::showPresent(bool shown) { ui_children::show(m_children[kPresent], shown); }
void UiControlDailyPrize::setPresentAlpha(float alpha) { ui_children::alpha(m_children[kPresent], alpha); }

// The perk is set on the control just when it is being shown, so callers may hide it with any id.
void UiControlDailyPrize::showPerk(bool shown, uint32_t perkId) {
  ui_children::show(m_children[kPerk], shown);
  if (shown && m_children[kPerk] != nullptr) m_children[kPerk]->setPerkById(perkId, false);
}

// Null arguments leave that part of the icon as it was. The calendar passes just an override name
// for the day's colour; a driver prize also passes an image, and the silhouette and folder are
// applied together with that image or not at all.
void UiControlDailyPrize::showIcon(bool shown, const char* overrideName, const char* silhouette, const char* folder,
                                   const char* image) {
  UiControl* icon = m_children[kIcon];
  ui_children::show(icon, shown);
  if (icon == nullptr || !shown) return;
  if (overrideName != nullptr) icon->setOverrideName(overrideName);
  if (image != nullptr) icon->setTextureParams(silhouette, folder, image);
}

// Fades both prize pictures together, so callers need not know whether the day currently shows an
// icon or a perk.
void UiControlDailyPrize::setIconAlpha(float alpha) {
  ui_children::alpha(m_children[kIcon], alpha);
  ui_children::alpha(m_children[kPerk], alpha);
}
// Takes the frame already divided by 60, unlike the page's own frame() helper, which does the
// division. The same holds for setTickFrame.
void UiControlDailyPrize::setBounceFrame(float frame) { ui_children::frame(m_children[kBounceAnim], frame); }
void UiControlDailyPrize::showTick(bool shown) {
  ui_children::show(m_children[kTick], shown);
  ui_children::show(m_children[kTickAnim], shown);
}
void UiControlDailyPrize::setTickFrame(float frame) { ui_children::frame(m_children[kTickAnim], frame); }
void UiControlDailyPrize::setTickAlpha(float alpha) { ui_children::alpha(m_children[kTick], alpha); }
// Lets the present effect start from where the day is drawn. Callers must handle null.
const KtVector4* UiControlDailyPrize::getScreenPosition() {
  return m_children[kNode] != nullptr ? m_children[kNode]->getNodeScreenPosition(0, false) : nullptr;
}

// ---- the page ----

OP_ResultsDaily::OP_ResultsDaily(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator,
                                 const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name), m_signIn(this, kSignInButtonId, 0, "lng_sign_in", true, false, false) {
  // Binds the enum-ordered name table to m_controls. A slot can still be null, which is why the
  // page goes through show, alpha, frame and text instead of touching controls directly.
  setChildTable(kChildCount, m_controls, kDailyChildren);
}

// A failed registration is logged and the page carries on. prize() then checks the type code of
// what it finds, so the calendar can run without day controls.
void OP_ResultsDaily::onUiInit() {
  OverlayPage::onUiInit();
  if (const KtErrorCode code = overlay_helpers::registerControlType<UiControlDailyPrize>(*this); code != 0)
    KtLog::warning("GAME", "op_results_daily: control class CDPC not registered (code %d)\n", static_cast<int>(code));
}

void OP_ResultsDaily::init() {
  OverlayPage::init();
  m_signIn.setEnabled(false);
}

// The button lets go of its control before the base class shuts down, so it does not keep a
// pointer to a control the page may be giving up.
void OP_ResultsDaily::shutdown() {
  m_signIn.setControl(nullptr);
  OverlayPage::shutdown();
}

// Looks the entries up once and keeps the pointers, so the per-frame code does no name searches.
// Sub-states without a duration name get a null entry.
void OP_ResultsDaily::loadTweakables() {
  for (uint32_t s = 0; s < kSubStates; ++s) m_durations[s] = kDailyDurations[s] != nullptr ? GameValueDatabase::findValue(kDailyDurations[s]) : nullptr;
  for (int32_t v = 0; v < kValues; ++v) m_values[v] = GameValueDatabase::findValue(kDailyValues[v]);
}

// An index outside the table gives 0, which step treats as already complete.
float OP_ResultsDaily::duration(uint32_t s) const { return s < kSubStates ? GameValueFloat::readEntryNumber(m_durations[s]) : 0.0f; }
// The bonus amount is an integer entry and needs the integer reader; it travels as a float to
// share this function, and callers cast it back.
float OP_ResultsDaily::value(int32_t v) const {
  return v == kBonusCoins ? static_cast<float>(game_value_reads::intOf(m_values[v])) : GameValueFloat::readEntryNumber(m_values[v]);
}

// This helper and the three below skip a null control, so a layout lacking a child loses that
// picture but does not stop the sequence.
void OP_ResultsDaily::show(int32_t child, bool shown) {
  if (m_controls[child] != nullptr) m_controls[child]->setShown(shown ? 1 : 0);
}
void OP_ResultsDaily::alpha(int32_t child, float value) {
  if (m_controls[child] != nullptr) m_controls[child]->setAlpha(value);
}
// Takes frames counted at 60 a second and passes the divided value: 30 becomes 0.5.
void OP_ResultsDaily::frame(int32_t child, float frame60) {
  if (m_controls[child] != nullptr) m_controls[child]->setAnimationFrame(frame60 / 60.0f);
}
// With localise true the value is a text key; with false it is shown as it stands, as for the day
// numbers and the bonus amount.
void OP_ResultsDaily::text(int32_t child, const char* value, bool localise) {
  if (m_controls[child] != nullptr) m_controls[child]->setText(value, localise);
}

// Zero-based day clamped to 0..4, so it can index the day groups directly: 7 gives 4, -1 gives 0,
// and no race result gives 0. Texts add 1 for display.
int32_t OP_ResultsDaily::todayIndex() const {
  const UiRaceResult* result = dailyResult();
  const int32_t day = result != nullptr ? result->dailyDay : 0;
  return day < 0 ? 0 : (day >= kDays ? kDays - 1 : day);
}

// The caller must pass 0..4, as the index is not checked here. The type code test is what makes
// the static_cast valid.
UiControlDailyPrize* OP_ResultsDaily::prize(int32_t day) const {
  UiControl* control = m_controls[kDayPrize + day];
  // a control of another class under a day's name is no day
  return control != nullptr && control->getTypeCode() == UiControlDailyPrize::kTypeCode ? static_cast<UiControlDailyPrize*>(control)
                                                                                       : nullptr;
}
UiControlDailyPrize* OP_ResultsDaily::today() const { return prize(todayIndex()); }

// Hides every child first, so nothing from an earlier showing remains when the entry actions of
// kIn choose what to show. The sign-in button starts disabled and is enabled again only by the
// bonus offer's look. Both flags are cleared here, which is what allows one bonus per showing.
void OP_ResultsDaily::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  for (int32_t i = 0; i < kChildCount; ++i) show(i, false);
  m_signIn.setControl(dynamic_cast<UiControlButton*>(m_controls[kFacebookConnect]));
  m_signIn.setEnabled(false);
  m_bonusGranted = m_signInTried = 0;
  setSubState(kIn);
}

// The two flags are logged and reported here, once the showing is over, because a sign-in or bonus
// can come at the very end of the sequence.
void OP_ResultsDaily::deactivate(int32_t nextPage, uint8_t parameter) {
  m_signIn.setEnabled(false);
  for (int32_t i = 0; i < kChildCount; ++i) show(i, false);
  OverlayPage::deactivate(nextPage, parameter);
  KtLog::outputArgs("GAME", "op_results_daily: daily result, bonus %s, sign-in %s\n", m_bonusGranted != 0 ? "granted" : "not granted",
                    m_signInTried != 0 ? "tried" : "not tried");
  AnalyticsEvents::logDailyResult(m_bonusGranted != 0, m_signInTried != 0);
}

// Entry actions run while m_subState still holds the previous sub-state. They must not call
// setSubState themselves, since the assignments below would overwrite the inner change. Time left
// over from the previous sub-state is dropped, not carried forward.
void OP_ResultsDaily::setSubState(uint32_t s) {
  enter(s);
  m_subState = s;
  m_timer = 0.0f;
  m_latch = 0;
  KtLog::outputArgs("GAME", "op_results_daily: sub-state %u\n", s);
}

// Sets the opening pose that the kIn step then animates. The titles and background start at alpha
// 0 and fade in, whereas the calendar root is opaque at once and comes in by its animation frames.
void OP_ResultsDaily::enterCalendar() {
  char day[4];
  (void)KtString::format(day, sizeof(day), "%d", todayIndex() + 1);
  // Puts the day number into the localised sentence. The result is kept in a member and set
  // unlocalised, as it is finished text and no longer a key.
  UiCommon::substituteBrackets(UiCommon::localised("lng_daily_challenge_complete"), day, m_subtitle, sizeof(m_subtitle));
  text(kTextTitle, "lng_daily_challenge_title", true);
  text(kTextSubTitle, m_subtitle, false);
  for (int32_t c : {kTextTitle, kTextSubTitle, kImageBackground, kImageGloss}) show(c, true), alpha(c, 0.0f);
  show(kDailyRoot, true), frame(kDailyRoot, value(kBodyStart)), alpha(kDailyRoot, 1.0f);
  const int32_t now = todayIndex();
  for (int32_t i = 0; i < kDays; ++i) {
    // Today is drawn at full alpha and the other days at the inactive alpha; the same value is
    // used for header, number, icon and tick, so a day dims as a whole.
    const float a = i == now ? 1.0f : value(kInactiveAlpha);
    show(kDayHeader + i, true), text(kDayHeader + i, "lng_daily_challenge_day", true), alpha(kDayHeader + i, a);
    char number[4];
    (void)KtString::format(number, sizeof(number), "%d", i + 1);
    show(kDayValue + i, true), text(kDayValue + i, number, false), alpha(kDayValue + i, a);
    show(kDayHighlight + i, i == now);
    show(kDayAnim + i, true), frame(kDayAnim + i, 0.0f);
    UiControlDailyPrize* day = prize(i);
    // Without a usable day control the header, number and highlight set above still appear; only
    // the prize part is skipped.
    if (day == nullptr) continue;
    day->setShown(1);
    day->showQuestion(false, nullptr), day->showPresent(false);
    day->showIcon(true, DailyPrizeTable::getDayColourName(static_cast<uint32_t>(i)), nullptr, nullptr, nullptr);
    day->setIconAlpha(a);
    // days already won carry their tick; the last day never does
    const bool ticked = i < now && i != kDays - 1;
    day->showTick(ticked);
    // 0.5 is frame 30 of 60, the pose in which the tick's animation ends in stepPresent, so
    // earlier days look the same as today will once it is ticked.
    if (ticked) day->setTickFrame(0.5f), day->setTickAlpha(a);
  }
  // Shown while today is one of the first four days, in place of the fifth day's highlight.
  show(kDay5Unhighlight, now != kDays - 1);
}

// Turns the race result into an effect request and posts it. The prize value means something
// different for each kind: a count for coins and gems, a perk id for a perk, a database row for a
// driver. Without a result nothing is posted and the sub-state moves on as soon as the effects
// overlay is idle.
void OP_ResultsDaily::enterPresent() {
  UiControlDailyPrize* day = today();
  const UiRaceResult* result = dailyResult();
  if (day != nullptr) day->showQuestion(false, nullptr), day->showPresent(false), day->setIconAlpha(1.0f);
  MessageSystem* bus = MessageSystem::get();
  if (result == nullptr) return;
  UiEffectRequest request;
  const KtVector4* node = day != nullptr ? day->getScreenPosition() : nullptr;
  // Fallback position for when today's control or its node is missing; screenToLayout overwrites
  // both numbers otherwise.
  request.position[0] = 640.0f, request.position[1] = 360.0f;
  // the prize's screen fraction (y down) back to the layout point drawn there
  if (node != nullptr) KtUIElementBase::screenToLayout(node->x, node->y, request.position[0], request.position[1]);
  // Layer 20 puts the effect above the screen fade on 16.
  request.drawLayer = 20, request.scale = 1.0f, request.mode = UiEffectRequest::kPrize;
  const int32_t amount = result->dailyPrizeValue;
  // Declared outside the switch so that whatever the driver case takes from it is still in scope
  // when the request is posted below.
  UiImageRef portrait;
  switch (result->dailyPrizeKind) {
  case kDailyCoins:
  case kDailyGems: {
    const bool coins = result->dailyPrizeKind == kDailyCoins;
    // Gems have a singular key: 1 gives "1" with lng_gem_awarded, 3 gives "3" with
    // lng_gems_awarded. Coins use one key for any amount.
    const char* key = coins ? "lng_coins_awarded" : (amount == 1 ? "lng_gem_awarded" : "lng_gems_awarded");
    (void)KtString::format(m_prizeText, sizeof(m_prizeText), "%d %s", amount, UiCommon::localised(key));
    request.iconOverrideName = coins ? "XpPresents.Coins" : "XpPresents.Gems";
    // The text is built in a member, so the pointer handed to the request outlives this function.
    request.titleText = m_prizeText;
    break;
  }
  case kDailyPerk:
    request.flags |= UiEffectRequest::kPerkAward;
    request.perkId = amount;
    // The perk is put on the calendar day as well, so it is already there when the effect ends and
    // the fade lifts.
    if (day != nullptr) day->showPerk(true, static_cast<uint32_t>(amount));
    break;
  case kDailyDriver: {
    const DriverInfoDatabaseEntry* driver = dailyDriverEntry(amount);
    UiCommon::getDriverPortraitImage(driver, portrait);
    request.iconOverrideName = UiCommon::getDefaultDummyName();
    request.iconParameters[0] = portrait.silhouette, request.iconParameters[1] = portrait.folder;
    request.iconParameters[2] = portrait.image;
    request.titleText = UiCommon::localised("lng_driver_awarded");
    const UiCommon* common = UiCommon::instance();
    // Without the common UI object or a driver entry the name is an empty string, never null.
    request.itemText = common != nullptr && driver != nullptr ? common->getDriverDisplayName(driver, 0, 0) : "";
    if (day != nullptr) day->showIcon(true, UiCommon::getDefaultDummyName(), portrait.silhouette, portrait.folder, portrait.image);
    break;
  }
  default: break;
  }
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playDailyPrize(result->dailyPrizeKind);
  if (bus != nullptr) uiPostRequest(*bus, request);
  reportCompleted();
}

// Called as the present opens, before the bonus sub-states. The bonus figure therefore comes from
// the profile's link flag and not from m_bonusGranted, which is still 0. The day comes from the
// profile's statistics, not from todayIndex().
void OP_ResultsDaily::reportCompleted() const {
  Player* player = UiCommon::getLeadPlayer();
  if (player == nullptr || player->profile == nullptr) return;
  AnalyticsEvents::DailyChallenge daily;
  daily.day = static_cast<int32_t>(player->profile->stats.currentDay);
  // the linked player's bonus is part of today's prize
  daily.socialBonus = socialLinked() ? static_cast<int32_t>(value(kBonusCoins)) : 0;
  daily.linkTapped = m_signInTried != 0;
  daily.bonusSpend = player->profile->analytics.bonusSpend;
  daily.normalBonusSpend = player->profile->analytics.normalBonusSpend;
  AnalyticsEvents::logDailyChallengeCompleted(player, daily);
}

// Undoes the offer's look and shows the paid one. It serves both a player who is ready from the
// start and one who has just signed in, so it must hide everything that enterBonusOn shows for the
// offer. m_bonusText has to be filled already, and the root's alpha is left to the steps.
void OP_ResultsDaily::connectedLook() {
  m_signIn.setEnabled(false);
  for (int32_t c : {kFacebookBackgroundDisabled, kFacebookValueTextDisabled, kFacebookValueIconDisabled, kFacebookDailyText})
    show(c, false);
  show(kFacebookBackground, true);
  if (UiControl* background = m_controls[kFacebookBackground]) background->setOverrideName("FacebookConnect.On");
  show(kFacebookConnectedText, true), text(kFacebookConnectedText, "lng_daily_challenge_facebook", true);
  show(kFacebookValueRoot, true), alpha(kFacebookValueRoot, 1.0f);
  show(kFacebookValueText, true), text(kFacebookValueText, m_bonusText, false);
  show(kFacebookValueIcon, true), frame(kFacebookValueIcon, 0.0f);
  if (m_controls[kFacebookValueIcon] != nullptr) m_controls[kFacebookValueIcon]->setDrawLayer(5);
}

// A linked player who is not signed in still counts as ready unless the last sign-in failed.
// Linked, signed out and no failure gives true; linked, signed out and failed gives false; not
// linked gives false whatever the rest.
bool OP_ResultsDaily::bonusReady() const { return socialLinked() && (signedIn() || !lastSignInFailed()); }

// Fills m_bonusText for all later bonus sub-states, for example "+500"; its 8 bytes hold the sign,
// six digits and the terminator. The root starts invisible at frame 0 and is brought in by
// stepBonus.
void OP_ResultsDaily::enterBonusOn() {
  (void)KtString::format(m_bonusText, sizeof(m_bonusText), "+%d", static_cast<int32_t>(value(kBonusCoins)));
  show(kFacebookRoot, true), alpha(kFacebookRoot, 0.0f), frame(kFacebookRoot, 0.0f);
  if (bonusReady()) {
    connectedLook();
    return;
  }
  for (int32_t c : {kFacebookBackground, kFacebookConnectedText, kFacebookValueRoot}) show(c, false);
  show(kFacebookBackgroundDisabled, true);
  if (UiControl* background = m_controls[kFacebookBackgroundDisabled]) background->setOverrideName("FacebookConnect.Off");
  // The button becomes usable here, yet preUpdate reads it only in kBonusOffer, so a press during
  // the fade-in does nothing.
  m_signIn.setEnabled(true);
  show(kFacebookValueTextDisabled, true), alpha(kFacebookValueTextDisabled, value(kDisabledAlpha));
  text(kFacebookValueTextDisabled, m_bonusText, false);
  show(kFacebookValueIconDisabled, true);
  show(kFacebookDailyText, true), text(kFacebookDailyText, "lng_daily_challenge_facebook_info", true);
}

// Adds the coins to the lead profile, reports the change and saves, in that order, so the save
// contains the new balance.
void OP_ResultsDaily::grantBonus() {
  // one bonus a showing, whatever path reaches the award again
  if (m_bonusGranted != 0) return;
  Player* player = UiCommon::getLeadPlayer();
  const int32_t coins = static_cast<int32_t>(value(kBonusCoins));
  if (player != nullptr && player->profile != nullptr && coins > 0) {
    player->profile->experience.addResource(kStars, static_cast<uint32_t>(coins));
    AnalyticsEvents::logCurrencyChange(player, 0, static_cast<float>(coins), -1, kSocialBonusReason, false);
    // the coins are the player's now: keep them across a crash
    if (SaveSystem* saves = SaveSystem::get()) saves->save();
  }
  // Set even when there was no player or the amount was 0, so a further call in this showing does
  // nothing.
  m_bonusGranted = 1;
  KtLog::outputArgs("GAME", "op_results_daily: social bonus of %d coins\n", coins);
}

void OP_ResultsDaily::enter(uint32_t s) {
  UiControlDailyPrize* day = today();
  switch (s) {
  case kIn: enterCalendar(); break;
  case kPresentOn:
    // The fade goes on layer 16 and today's prize on 32, so the prize stays bright while the
    // screen behind it darkens.
    show(kScreenFade, true), alpha(kScreenFade, 0.0f);
    if (m_controls[kScreenFade] != nullptr) m_controls[kScreenFade]->setDrawLayer(16);
    if (day != nullptr) day->setDrawLayer(32);
    break;
  case kPresent: enterPresent(); break;
  case kTick:
    // The cue is given the day index. The tick starts transparent and is raised by the tick step.
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playDailyStep(todayIndex());
    if (day != nullptr) day->showTick(true), day->setTickAlpha(0.0f);
    break;
  case kPerkInfo: {
    // Today's prize drops to layer 8, below the fade on 16, so the card has the front. The card is
    // started here because the step treats an idle card as one already closed.
    if (day != nullptr) day->setDrawLayer(8);
    OverlayPageManager* manager = getOverlayManager();
    OverlayPage* card = manager != nullptr ? manager->getOverlay(OverlayPageManager::kPerkInfo) : nullptr;
    const UiRaceResult* result = dailyResult();
    if (card != nullptr && result != nullptr) static_cast<OP_PerkInfo*>(card)->showPerk(static_cast<uint32_t>(result->dailyPrizeValue), nullptr, 32);
    break;
  }
  case kBonusOn: enterBonusOn(); break;
  case kBonusOffer: show(kTextContinue, true); break;
  // Shares the action of kOff: neither the switch to the connected look nor the fade-out should
  // still invite a tap.
  case kSwitch:
  case kOff: show(kTextContinue, false); break;
  // kSwitch has just faded the social root to 0, so the change of look happens while it is
  // invisible.
  case kSwitchUp: connectedLook(); break;
  case kAward:
    // Pays before the animation starts, so leaving the page during the animation does not lose the
    // bonus. The duplicate text repeats the amount for that animation.
    grantBonus();
    show(kFacebookValueTextAnim, true), frame(kFacebookValueTextAnim, 0.0f);
    show(kFacebookValueTextDuplicate, true), text(kFacebookValueTextDuplicate, m_bonusText, false);
    break;
  // Starts the page's own exit. update does nothing more once the sub-state is kDone.
  case kDone: transitionOff(-1, 1); break;
  default: break;
  }
}

// Common end of the bonus part, reached by a tap, by the offer running out or by the award
// finishing. A super-rare perk first asks the social flow for a post and waits in kPost; any other
// prize, or no social flow, goes straight to the fade-out.
void OP_ResultsDaily::bonusEnd() {
  const UiRaceResult* result = dailyResult();
  const PerkDescription* perk =
      result != nullptr && result->dailyPrizeKind == kDailyPerk ? PerkDatabase::findDescription(static_cast<uint32_t>(result->dailyPrizeValue)) : nullptr;
  UiFacebookFlow* social = UiFacebookFlow::instance();
  if (perk != nullptr && perk->Rarity == PerkDescription::kSuperRare && social != nullptr) {
    setStartedFrom("Legendary Perk");
    social->requestPost(kLegendaryPost, nullptr, 0);
    setSubState(kPost);
    return;
  }
  show(kTextContinue, false);
  setSubState(kOff);
}

// Input counts only in the offer and while the social flow is idle. The button is tested before
// the general tap and returns at once, so a press on it does not also end the offer.
void OP_ResultsDaily::preUpdate() {
  OverlayPage::preUpdate();
  if (getState() != kActive || m_subState != kBonusOffer || socialBusy()) return;
  UiInput* input = getInput();
  if (input != nullptr && m_signIn.update(*input) == kSignInButtonId) {
    signIn();
    return;
  }
  if (overlay_helpers::isTapped(input)) bonusEnd();
}

// Public, so it repeats the sub-state and busy checks that preUpdate has made; a call at any other
// time does nothing.
void OP_ResultsDaily::signIn() {
  if (m_subState != kBonusOffer || socialBusy()) return;
  if (UiFacebookFlow* social = UiFacebookFlow::instance()) social->startSignIn(kSignInSource);
  setStartedFrom("Daily Challenge");
  m_signInTried = 1;
  // the offer's look stays while the sign-in runs: no entry actions
  m_subState = kLinking, m_timer = 0.0f, m_latch = 0;
  KtLog::outputArgs("GAME", "op_results_daily: sub-state %u\n", m_subState);
}

void OP_ResultsDaily::update(float dt) {
  OverlayPage::update(dt);
  if (getState() != kActive || m_subState == kDone) return;
  // Set each frame, as the key depends on the current input and may change while the page is up.
  text(kTextContinue, overlay_helpers::continueKey(getInput()), true);
  alpha(kTextContinue, value(kTapAlpha));
  m_timer += dt;
  step();
}

// Handles the four sub-states from the fade-in to the tick. Opening plays the day's animation from
// frame 0 to 30 while the screen darkens, and closing runs both backwards.
void OP_ResultsDaily::stepPresent(float p) {
  UiControlDailyPrize* day = today();
  const int32_t anim = kDayAnim + todayIndex();
  switch (m_subState) {
  case kPresentOn:
    alpha(kScreenFade, p), frame(anim, 30.0f * p);
    if (p < 1.0f) return;
    // the last pose is drawn for a frame before the present opens
    if (m_latch == 0) {
      // The first step at full progress only sets the latch; the next one opens the present.
      // setSubState clears the latch for later use.
      m_latch = 1;
      return;
    }
    setSubState(kPresent);
    return;
  // Has no time limit: it lasts until the effects overlay is idle, and ends at once if that
  // overlay does not exist.
  case kPresent: {
    const OverlayPageManager* manager = getOverlayManager();
    const OverlayPage* effects = manager != nullptr ? manager->getOverlay(OverlayPageManager::kEffects) : nullptr;
    if (effects == nullptr || effects->getState() == kIdle) setSubState(kPresentOff);
    return;
  }
  case kPresentOff:
    alpha(kScreenFade, 1.0f - p), frame(anim, 30.0f * (1.0f - p));
    if (p >= 1.0f) setSubState(kTick);
    return;
  default:  // the tick
    // Alpha and frame share the progress: at p 0.5 the tick is half opaque at 15/60, or 0.25.
    if (day != nullptr) day->setIconAlpha(1.0f), day->setTickAlpha(p), day->setTickFrame(30.0f * p / 60.0f);
    if (p < 1.0f) return;
    {
      const UiRaceResult* result = dailyResult();
      // Only a perk has an info card to show; the other prizes go directly to the bonus.
      setSubState(result != nullptr && result->dailyPrizeKind == kDailyPerk ? kPerkInfo : kBonusOn);
    }
    return;
  }
}

// The social root's animation has two halves: frames 0 to 30 bring it in and 30 to 60 take it out.
// kSwitch plays the second half and kSwitchUp the first again with the new look.
void OP_ResultsDaily::stepBonus(float p) {
  switch (m_subState) {
  case kBonusOn:
    alpha(kFacebookRoot, p), frame(kFacebookRoot, 30.0f * p);
    if (p < 1.0f) return;
    // Readiness is asked again after the fade-in, and this answer decides between paying and
    // offering.
    if (bonusReady()) {
      setSubState(kAward);
    } else {
      show(kTextContinue, true);
      setSubState(kBonusOffer);
    }
    return;
  case kBonusOffer:
    // The offer ends by itself after its duration. Coming back from a failed sign-in restarts the
    // timer, so the player gets the full time again.
    if (m_timer >= duration(kBonusOffer)) bonusEnd();
    return;
  case kLinking:
    // Waits for the social flow, however long that takes, then applies the same test as
    // bonusReady. On failure the offer returns with the button still enabled, so the player can
    // try again.
    if (socialBusy()) return;
    if (socialLinked() && (signedIn() || !lastSignInFailed())) {
      show(kTextContinue, false);
      setSubState(kSwitch);
    } else {
      show(kTextContinue, true);
      setSubState(kBonusOffer);
    }
    return;
  case kSwitch:
    alpha(kFacebookRoot, 1.0f - p), frame(kFacebookRoot, 30.0f + 30.0f * p);
    if (p >= 1.0f) setSubState(kSwitchUp);
    return;
  case kSwitchUp:
    alpha(kFacebookRoot, p), frame(kFacebookRoot, 30.0f * p);
    if (p >= 1.0f) setSubState(kAward);
    return;
  default:  // the award
    // The amount's animated copy plays forward while fading from 1 to 0, then the bonus part ends.
    frame(kFacebookValueTextAnim, 30.0f * p), alpha(kFacebookValueTextAnim, 1.0f - p);
    if (p >= 1.0f) bonusEnd();
    return;
  }
}

// Progress is the timer over the duration: 0.2 s of 0.5 s gives 0.4. A duration of 0 gives 1, so a
// timed sub-state finishes on its first step and there is no division by zero. At most one
// sub-state change happens per call.
void OP_ResultsDaily::step() {
  const float d = duration(m_subState);
  const float p = d > 0.0f ? dailyClamp01(m_timer / d) : 1.0f;
  switch (m_subState) {
  case kIn:
    for (int32_t c : {kTextTitle, kTextSubTitle, kImageBackground, kImageGloss}) alpha(c, p);
    // Straight-line blend between the two tuned frames: from 10 to 40 at p 0.5 gives 25.
    frame(kDailyRoot, value(kBodyStart) + (value(kBodyEnd) - value(kBodyStart)) * p);
    if (p >= 1.0f) setSubState(kDelay);
    break;
  case kDelay:
    if (p >= 1.0f) setSubState(kPresentOn);
    break;
  case kPresentOn:
  case kPresent:
  case kPresentOff:
  case kTick: stepPresent(p); break;
  case kPerkInfo: {
    const OverlayPageManager* manager = getOverlayManager();
    const auto* card = manager != nullptr ? static_cast<const OP_PerkInfo*>(manager->getOverlay(OverlayPageManager::kPerkInfo)) : nullptr;
    // The screen fade follows the card's own, so both lift together. A missing card skips straight
    // to the bonus.
    if (card != nullptr) alpha(kScreenFade, card->getFadeAlpha());
    if (card == nullptr || card->getState() == kIdle) setSubState(kBonusOn);
    break;
  }
  case kPost:
    // Waits for the post to finish or be dropped by the social flow; the progress value plays no
    // part.
    if (!socialBusy()) show(kTextContinue, false), setSubState(kOff);
    break;
  case kOff:
    // The calendar root, which came in by animation, leaves by alpha along with the titles and
    // background.
    for (int32_t c : {kTextTitle, kTextSubTitle, kImageBackground, kImageGloss, kDailyRoot}) alpha(c, 1.0f - p);
    if (p >= 1.0f) setSubState(kDone);
    break;
  default: stepBonus(p); break;
  }
}
