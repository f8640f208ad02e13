// op_results_reels: activation, the sub-states, the draws of strips and prizes, and the win.
#include "overlays/op_results_reels.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "framework/analytics/analytics_system.h"
#include "framework/analytics_events.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/save/save_system.h"
#include "overlays/op_perk_info.h"
#include "overlays/overlay_helpers.h"
#include "overlays/overlay_page_manager.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/tables/game_value_reads.h"
#include "progression/unlocks/unlock_system.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_texture_loader.h"
#include "ui/system/ui_debug_options.h"
#include "ui/framework/ui_control.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_facebook_flow.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_input.h"
#include "ui/system/ui_tutorial_flags.h"

#include <cmath>
#include <cstdlib>

// Lets the player spend earned spins on three reels, driven by a chain of sub-states that
// enterSubState starts and step ends. The screen opens, counts the new spins up one by one and
// waits; preUpdate turns a tap into a spin, the reel runs, win grants the perk, and the card is
// followed by another wait or by leaving. The prize is drawn before kSpinning is entered, because
// startSpin hands it to the reel. m_spins is the number on screen, while m_spinsLeft is what the
// profile gets back, and both drop by one per spin.
OVERLAY_DEFINE_TYPE(OP_ResultsReels);

namespace {
// The order must match the child constants that index m_controls. The three reels stay together in
// the order free, coins, gems, because reel adds the kind to kReelFree.
const UiPageName kReelsChildren[OP_ResultsReels::kChildCount] = {
    uiPageName("screen_fade"),  uiPageName("reels_root"),     uiPageName("text_title"),
    uiPageName("spin_again_anim"), uiPageName("spin_again_text"), uiPageName("spin_again_frame"),
    uiPageName("spins_root"),   uiPageName("spins_title"),    uiPageName("spins_value_anim"),
    uiPageName("spins_value"),  uiPageName("spins_value_duplicate_anim"), uiPageName("spins_value_duplicate"),
    uiPageName("reel_free"),    uiPageName("reel_coins"),     uiPageName("reel_gems"),
    uiPageName("node_spins"),   uiPageName("node_free_spin")};

// The tweakable of each sub-state's duration; null for those without one.
const char* const kReelsDurationNames[OP_ResultsReels::kSubStates] = {
    "ui.op_results_reels.subStateTransitionOn", "ui.op_results_reels.subStateSpinIncrement", nullptr, nullptr,
    "ui.op_results_reels.subStateSpinning", "ui.op_results_reels.subStateDelay", nullptr,
    "ui.op_results_reels.subStateSpinAgainOn", "ui.op_results_reels.subStateSpinAgainDelay",
    "ui.op_results_reels.subStateSpinAgainOff", nullptr, "ui.op_results_reels.subStateTransitionOff", nullptr};
// Same order as the fields array in startSpin, which copies these seven values one by one into a
// ReelMotion.
const char* const kMotionNames[7] = {"ui.op_results_reels.speedSpin",    "ui.op_results_reels.speedDampening",
                                     "ui.op_results_reels.delayDampening", "ui.op_results_reels.speedMin",
                                     "ui.op_results_reels.snapTolerance", "ui.op_results_reels.bounceTime",
                                     "ui.op_results_reels.bounceScale"};
// The fixed prize of the first spin ever, one for each reel it might be made on; see choosePrize.
const char* const kFirstReelNames[OP_ResultsReels::kReels] = {"tutorials.firstReelsFree", "tutorials.firstReelsCoins",
                                                              "tutorials.firstReelsGems"};
// Each entry is a list of up to four weights, one per perk class, read by pickPerkClass.
const char* const kWeightingNames[OP_ResultsReels::kReels] = {"unlocks.perks.resultsReelsFreeWeighting",
                                                              "unlocks.perks.resultsReelsCoinsWeighting",
                                                              "unlocks.perks.resultsReelsGemsWeighting"};
const char* const kFrameStyles[OP_ResultsReels::kReels] = {"ReelsFrame.Std", "ReelsFrame.Gold", "ReelsFrame.Blue"};
const int32_t kButtonStyles[OP_ResultsReels::kReels] = {5, 2, 4};
// The classes of the coins and gems strips' eight entries (the free strip is all class 0).
const int32_t kStripClasses[OP_ResultsReels::kReels][OP_ResultsReels::kStrip] = {
    {0, 0, 0, 0, 0, 0, 0, 0}, {2, 2, 1, 2, 1, 1, 2, 1}, {3, 3, 2, 3, 2, 2, 3, 2}};

constexpr int32_t kSpinsHintTutorial = 4, kFirstSpinTutorial = 6, kFirstCoinsTutorial = 8, kFirstGemsTutorial = 9,
                  kFreeGemsTutorial = 10;
constexpr int32_t kPerkLimitPopup = 23;
constexpr int32_t kLegendaryClass = 3;
constexpr int32_t kLegendaryPost = 8;
// The image category of perk icons.
constexpr int32_t kPerkIconImages = 7;
// The touch phases that preUpdate accepts as a tap. Releases after a pan or a hold are included,
// which is why it also checks where the touch began.
constexpr int32_t kTouchPhases[4] = {UiInput::kDoubleTap, UiInput::kTap, UiInput::kPanReleased, UiInput::kHeldReleased};

float reelsClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Without a flow manager this gives a default-built result that lives for the whole run, so
// callers can hold the reference without a null test.
const UiRaceResult& reelsRaceResult() {
  static const UiRaceResult none;
  const UiFlowManager* flow = UiFlowManager::instance();
  return flow != nullptr ? flow->raceResult : none;
}

using overlay_helpers::inSession;

// Base 0 lets strtoul pick the base from the prefix: "31" and "0x1F" both give 31, but a leading
// zero means octal, so "010" gives 8. Text that is no number gives 0, which counts as no perk.
const PerkDescription* perkOfId(const GameValueEntry* idText) {
  // the id is kept as text: decimal, or hexadecimal after 0x
  const uint32_t id = static_cast<uint32_t>(std::strtoul(game_value_reads::textOf(idText), nullptr, 0));
  return id != 0 ? PerkDatabase::findDescription(id) : nullptr;
}
} // namespace

// Each button is given its reel kind, and preUpdate expects the button's update to return that
// same number when pressed.
OP_ResultsReels::OP_ResultsReels(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator,
                                 const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name),
      m_buttons{{this, kFree, kButtonStyles[kFree], "lng_spin", true, false, false},
                {this, kCoins, kButtonStyles[kCoins], "lng_spin", true, false, false},
                {this, kGems, kButtonStyles[kGems], "lng_spin", true, false, false}} {
  setChildTable(kChildCount, m_controls, kReelsChildren);
}

void OP_ResultsReels::onUiInit() {
  OverlayPage::onUiInit();
  // If this fails, the page still runs. reel gives null for controls of another class, and the
  // prize is then taken from m_prize.
  if (const KtErrorCode code = overlay_helpers::registerControlType<UiControlResultsReel>(*this); code != 0)
    KtLog::warning("GAME", "op_results_reels: control class CRRR not registered (code %d)\n", static_cast<int>(code));
}

// Keeps the entries and not their numbers; value reads the number at each use. A null duration
// entry belongs to a sub-state without a tweakable of its own.
void OP_ResultsReels::loadTweakables() {
  for (int32_t s = 0; s < kSubStates; ++s) m_durations[s] = kReelsDurationNames[s] != nullptr ? GameValueDatabase::findValue(kReelsDurationNames[s]) : nullptr;
  m_spinDecrement = GameValueDatabase::findValue("ui.op_results_reels.subStateSpinDecrement");
  m_frameRootStart = GameValueDatabase::findValue("ui.op_results_reels.frameRootStart");
  m_frameRootEnd = GameValueDatabase::findValue("ui.op_results_reels.frameRootEnd");
  m_timeOut = GameValueDatabase::findValue("ui.op_results_reels.multiplayerTimeOut");
  for (int32_t i = 0; i < 7; ++i) m_motion[i] = GameValueDatabase::findValue(kMotionNames[i]);
  for (int32_t k = 0; k < kReels; ++k) m_firstReels[k] = GameValueDatabase::findValue(kFirstReelNames[k]);
}

float OP_ResultsReels::value(const GameValueEntry* entry) const { return GameValueFloat::readEntryNumber(entry); }

float OP_ResultsReels::duration(int32_t subState) const { return value(m_durations[subState]); }

// Null for a kind out of range, a missing control or a control of another class, so every caller
// has to test it. The type code is compared before the cast because a static_cast checks nothing.
UiControlResultsReel* OP_ResultsReels::reel(int32_t kind) const {
  UiControl* control = kind >= 0 && kind < kReels ? m_controls[kReelFree + kind] : nullptr;
  return control != nullptr && control->getTypeCode() == UiControlResultsReel::kTypeCode ? static_cast<UiControlResultsReel*>(control)
                                                                                        : nullptr;
}

void OP_ResultsReels::show(int32_t child, bool shown) { ui_children::show(m_controls[child], shown); }
void OP_ResultsReels::frame(int32_t child, float seconds) { ui_children::frame(m_controls[child], seconds); }
void OP_ResultsReels::alpha(int32_t child, float v) { ui_children::alpha(m_controls[child], v); }
void OP_ResultsReels::text(int32_t child, const char* v, bool localise) { ui_children::text(m_controls[child], v, localise); }

// A result of -1 means not offered, 0 means free, and anything else is the price with its fraction
// cut off, so 99.9 becomes 99. Callers must test for 0 or more before they use the number as a
// price.
int32_t OP_ResultsReels::reelPrice(int32_t kind) const {
  if (kind == kFree) return 0;
  const GameValueEntry* entry =
      UiCommon::getTweakable(kind == kCoins ? "unlocks.perks.resultsReelsCoinsPrice" : "unlocks.perks.resultsReelGemsPrice");
  // a missing price would make the reel free: such a reel is not offered
  if (entry == nullptr || entry->value == nullptr) return -1;
  const float price = value(entry);
  return price > 0.0f ? static_cast<int32_t>(price) : 0;
}

// Resets what the last visit left behind, binds the buttons and then enters kTransitionOn, which
// already needs m_spinsTotal.
void OP_ResultsReels::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  m_hintShown = false;
  m_prize = nullptr;
  // Everything starts hidden; each sub-state shows the children it needs.
  for (int32_t c = 0; c < kChildCount; ++c) show(c, false);
  for (int32_t k = 0; k < kReels; ++k) {
    UiControlResultsReel* r = reel(k);
    m_buttons[k].setControl(r != nullptr ? dynamic_cast<UiControlButton*>(r->getChild(UiControlResultsReel::kButton)) : nullptr);
    const bool offered = reelPrice(k) >= 0;
    if (!offered) KtLog::warning("GAME", "op_results_reels: reel %d has no price value, not offered\n", k);
    m_buttons[k].setShown(offered);
    // Buttons may be visible during the opening but do not work until setupWaiting enables them.
    m_buttons[k].setEnabled(false);
  }
  if (reelPrice(kCoins) >= 0) m_buttons[kCoins].setPrice(static_cast<float>(reelPrice(kCoins)), 0);
  if (reelPrice(kGems) >= 0) m_buttons[kGems].setPrice(static_cast<float>(reelPrice(kGems)), 1);
  for (auto& strip : m_strips)
    for (PerkDescription*& entry : strip) entry = nullptr;
  const UiRaceResult& result = reelsRaceResult();
  m_spinsTotal = result.spinsTotal > 0 ? result.spinsTotal : 0;
  // Starts at the full total, while the number on screen starts lower and counts up. Leaving
  // halfway through that count therefore loses no spins.
  m_spinsLeft = m_spinsTotal;
  // From here until deactivate, writeSpins may write to the profile.
  m_keepSpins = true;
  enterSubState(kTransitionOn);
  AnalyticsSystem::postTrigger(kOpenedTrigger);
  KtLog::outputArgs("GAME", "op_results_reels: %d spins (%d new)\n", m_spinsTotal, result.spinsNew);
}

void OP_ResultsReels::deactivate(int32_t nextPage, uint8_t parameter) {
  // Must come before m_keepSpins is cleared, since writeSpins does nothing without that flag.
  writeSpins();
  m_keepSpins = false;
  for (auto& strip : m_strips)
    for (PerkDescription*& entry : strip) entry = nullptr;
  // Unbinds the buttons, as activate looks their controls up afresh.
  for (UiButtonDefault& button : m_buttons) button.setControl(nullptr), button.setShown(false);
  for (int32_t c = 0; c < kChildCount; ++c) show(c, false);
  m_prize = nullptr;
  OverlayPage::deactivate(nextPage, parameter);
}

void OP_ResultsReels::writeSpins() {
  // the spins not used stay the player's, however the screen is left
  PlayerProfile* profile = UiCommon::getLeadProfile();
  if (profile == nullptr || !m_keepSpins) return;
  const uint32_t left = static_cast<uint32_t>(m_spinsLeft > 0 ? m_spinsLeft : 0);
  // An unchanged number needs no save. This makes it cheap to call from both leave and deactivate.
  if (profile->unlocks.numSpins == left) return;
  profile->unlocks.numSpins = left;
  KtLog::outputArgs("GAME", "op_results_reels: %u spins kept\n", left);
  if (SaveSystem* saves = SaveSystem::get()) saves->save();
}

void OP_ResultsReels::hintAt(const char* key, int32_t node, int32_t style) {
  const KtVector4* point = m_controls[node] != nullptr ? m_controls[node]->getNodeScreenPosition(0, false) : nullptr;
  // Copied into a member, so that the address passed on is still valid after this method returns.
  // Without the node the hint is shown with no point.
  if (point != nullptr) m_hintPoint = *point;
  if (OverlayPageManager* manager = getOverlayManager())
    manager->showHelpHint(key, point != nullptr ? &m_hintPoint : nullptr, nullptr, 1, style, 0, -1, 0, -1, 10);
}

// Starts one step of the count: the duplicate, holding the next number, fades in over the current
// one. m_spins itself goes up only when step finishes the animation.
void OP_ResultsReels::counterStep() {
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playReelCue404();
  (void)KtString::format(m_nextSpinsText, sizeof(m_nextSpinsText), "%d", m_spins + 1);
  show(kSpinsValueDuplicateAnim, true);
  frame(kSpinsValueDuplicateAnim, 0.0f);
  alpha(kSpinsValueDuplicateAnim, 0.0f);
  show(kSpinsValueDuplicate, true);
  text(kSpinsValueDuplicate, m_nextSpinsText, false);
  m_subState = kSpinIncrement, m_timer = 0.0f;
}

// Called when the opening ends and after each counted spin, so it repeats counterStep until the
// new spins are all in. With 5 spins of which 2 are new, the count starts at 3, runs twice and
// then the wait begins.
void OP_ResultsReels::afterCount() {
  if (m_spins < m_spinsTotal) return counterStep();
  // shown without a spin to use (the race asked for the reels, no spin was earned): nothing to wait for
  if (m_spins <= 0) {
    KtLog::outputArgs("GAME", "op_results_reels: no spins, leaving\n");
    return enterSubState(kTransitionOff);
  }
  // Remembers that a hint is open, so that the next tap closes it instead of choosing a reel.
  m_hintShown = UiTutorials::shouldShow(kSpinsHintTutorial) == 1;
  enterSubState(kWaiting);
}

// The state and timer are set before the entry work, so entry code may itself move on to another
// sub-state. A few places set m_subState directly, and those skip the log line and the work below.
void OP_ResultsReels::enterSubState(int32_t subState) {
  m_subState = subState, m_timer = 0.0f;
  KtLog::outputArgs("GAME", "op_results_reels: sub-state %d\n", subState);
  UiAudioCues* cues = UiAudioCues::get();
  switch (subState) {
  case kTransitionOn: {
    if (cues != nullptr) cues->playCue262();
    if (OverlayPageManager* manager = getOverlayManager()) manager->showHelpButtons(nullptr, 0), manager->showOverlay(OverlayPageManager::kCurrency);
    // The time limit is set only here, so in a session it covers the whole visit and not each
    // wait.
    m_timeOutLeft = value(m_timeOut), m_timeOutFraction = 1.0f;
    static const uint32_t kHashes[2] = {0xee1e94c6u, 0x08f44b76u};
    static const char* const kTexts[2] = {"{s:reels_title_icon}A{s:reels_title}", "{s:reels_title_icon}B{s:reels_title}"};
    // The two hashes and the two texts are paired by index. The result goes into a member buffer
    // because the title control keeps reading it.
    UiCommon::substitutePlaceholders(UiCommon::localised("lng_results_reels_title"), 2, kHashes, kTexts, m_title,
                                     static_cast<int32_t>(sizeof(m_title)));
    show(kReelsRoot, true);
    // The tweakable counts frames at 60 per second while the control takes seconds, so 30 becomes
    // 0.5.
    frame(kReelsRoot, value(m_frameRootStart) / 60.0f);
    show(kTextTitle, true);
    text(kTextTitle, m_title, false);
    for (int32_t c : {kSpinAgainAnim, kSpinAgainText, kSpinAgainFrame}) show(c, false);
    // Shows the spins the player had before this race. The clamp covers a result that reports more
    // new spins than the total.
    m_spins = m_spinsTotal - reelsRaceResult().spinsNew;
    if (m_spins < 0) m_spins = 0;
    show(kSpinsRoot, true);
    show(kSpinsTitle, true);
    text(kSpinsTitle, "lng_results_reels_spins", true);
    show(kSpinsValueAnim, true);
    frame(kSpinsValueAnim, 0.0f);
    (void)KtString::format(m_spinsText, sizeof(m_spinsText), "%d", m_spins);
    show(kSpinsValue, true);
    text(kSpinsValue, m_spinsText, false);
    // Has to come before the loop below, which hands the strips to the reels.
    fillStrips();
    for (int32_t k = 0; k < kReels; ++k) {
      UiControlResultsReel* r = reel(k);
      if (r == nullptr) continue;
      r->setShown(1);
      r->setDrawLayer(1);
      // An entry is null when its class holds no perk, and its id is then passed as 0.
      r->setStrip(m_strips[k], 2, m_strips[k][0] != nullptr ? m_strips[k][0]->AddrId : 0,
                  m_strips[k][1] != nullptr ? m_strips[k][1]->AddrId : 0, m_strips[k][2] != nullptr ? m_strips[k][2]->AddrId : 0);
      r->setOverrideName(kFrameStyles[k]);
    }
    break;
  }
  case kWaiting: setupWaiting(); break;
  case kSpinning: startSpin(); break;
  case kShowingCard: win(); break;
  case kSpinAgainOn:
    if (cues != nullptr) cues->playReelCue406();
    show(kSpinAgainAnim, true);
    frame(kSpinAgainAnim, 0.0f);
    show(kSpinAgainFrame, true);
    ui_children::layer(m_controls[kSpinAgainFrame], 31);
    show(kSpinAgainText, true);
    ui_children::layer(m_controls[kSpinAgainText], 32);
    text(kSpinAgainText, "lng_reels_spin_again", true);
    break;
  case kSpinAgainOff:
    if (cues != nullptr) cues->playReelCue407();
    break;
  case kTransitionOff: leave(); break;
  case kDone:
    if (OverlayPageManager* manager = getOverlayManager()) manager->cancelPopup(kPerkLimitPopup);
    transitionOff(-1, 1);
    break;
  default: break;
  }
}

// Hides the shared currency display and help buttons, then stores the unused spins before the
// closing animation, so they are already written if the page is cut short.
void OP_ResultsReels::leave() {
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue263();
  show(kScreenFade, false);
  if (OverlayPageManager* manager = getOverlayManager()) manager->hideOverlay(OverlayPageManager::kCurrency), manager->hideHelpButtons();
  writeSpins();
  m_subState = kTransitionOff, m_timer = 0.0f;
}

void OP_ResultsReels::leaveReels(UiPopupButtonAnswer*) {
  // The answer to a popup can arrive once the screen is already closing. The test keeps it from
  // starting the closing animation a second time.
  if (m_subState != kTransitionOff && m_subState != kDone) enterSubState(kTransitionOff);
}

// Runs at the start of every wait, the first one and those after a spin. At most one of the two
// messages is raised: the free gem offer comes first, and the warning waits until the spins hint
// no longer has to be shown.
void OP_ResultsReels::setupWaiting() {
  if (UiTutorials::shouldShow(kFreeGemsTutorial) != 0) {
    // Changes only the price shown on the button. spinGems checks the same tutorial again to
    // decide what is really charged.
    m_buttons[kGems].setPrice(0.0f, 1);
    hintAt("lng_tutorial_gem_reel", kNodeFreeSpin, 5);
  } else if (UiTutorials::shouldShow(kSpinsHintTutorial) == 0) {
    const UiPopupButtonCallback close = UiPopupButtonCallback::fromMember(this, &OP_ResultsReels::leaveReels);
    UiCommon::warnTooManyPerks(&close);
  }
  for (int32_t c : {kSpinAgainAnim, kSpinAgainText, kSpinAgainFrame}) show(c, false);
  for (int32_t k = 0; k < kReels; ++k) {
    // Puts the reels back on the layer they had when the screen opened.
    if (UiControlResultsReel* r = reel(k)) r->setDrawLayer(1);
    m_buttons[k].setEnabled(reelPrice(k) >= 0);
  }
}

// The prize and the reel must already be chosen. Both counters drop at once, but the number on
// screen changes later, when step has played the decrement animation.
void OP_ResultsReels::startSpin() {
  --m_spins, --m_spinsLeft;
  // Stops a second reel from being taken while this one turns; setupWaiting enables the buttons
  // again.
  for (UiButtonDefault& button : m_buttons) button.setEnabled(false);
  // The fade starts fully transparent and step raises it during the spin.
  if (UiControl* fade = m_controls[kScreenFade]) fade->setDrawLayer(18), fade->setShown(1), fade->setAlpha(0.0f);
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playSpinStart();
  ReelMotion motion;
  float* fields[7] = {&motion.speedSpin,     &motion.speedDampening, &motion.delayDampening, &motion.speedMin,
                      &motion.snapTolerance, &motion.bounceTime,     &motion.bounceScale};
  for (int32_t i = 0; i < 7; ++i) *fields[i] = value(m_motion[i]);
  // With no reel to turn, nothing starts here, and step goes on to kDelay on its next pass.
  if (UiControlResultsReel* r = reel(m_chosenReel)) r->startSpin(m_prize, motion);
  KtLog::outputArgs("GAME", "op_results_reels: spin of reel %d toward perk %u, %d spins left\n", m_chosenReel,
                    m_prize != nullptr ? m_prize->AddrId : 0u, m_spins);
}

// Grants the perk in the middle of the stopped reel, which is the one the player sees. The card is
// shown even when the debug switch holds back the grant.
void OP_ResultsReels::win() {
  const UiControlResultsReel* r = reel(m_chosenReel);
  // without the reel on screen the chosen prize is what was won
  const uint32_t perk = r != nullptr ? r->getMiddlePerk() : m_prize != nullptr ? m_prize->AddrId : 0u;
  const UiDebugOptions* debug = UiDebugOptions::instance();
  if (debug != nullptr && debug->reelWinsOff != 0) {
    KtLog::outputArgs("GAME", "op_results_reels: perk %u shown, not granted (debug switch)\n", perk);
  } else {
    Player* player = UiCommon::getLeadPlayer();
    UnlockSystem* unlocks = UnlockSystem::instance();
    if (player != nullptr && unlocks != nullptr) (void)unlocks->perkRarity.givePerk(player, perk);
    // Written next to the grant so that a single save holds both the perk and the spent spin.
    // writeSpins then finds the number unchanged and does not save again.
    if (player != nullptr && player->profile != nullptr) player->profile->unlocks.numSpins = static_cast<uint32_t>(m_spinsLeft);
    if (SaveSystem* saves = SaveSystem::get()) saves->save();
    AnalyticsSystem::postTrigger(kGrantedTrigger);
    KtLog::outputArgs("GAME", "op_results_reels: perk %u granted, %d spins kept, save requested\n", perk, m_spinsLeft);
  }
  if (OP_PerkInfo* card = static_cast<OP_PerkInfo*>(getOverlayManager() != nullptr ? getOverlayManager()->getOverlay(OverlayPageManager::kPerkInfo) : nullptr))
    card->showPerk(perk, nullptr, 32);
}

// Waits for the card to close and then picks the next sub-state: the share request for a perk of
// the top class, leaving when no spins remain, otherwise the spin-again banner.
void OP_ResultsReels::stepShowingCard() {
  const OverlayPage* card = getOverlayManager() != nullptr ? getOverlayManager()->getOverlay(OverlayPageManager::kPerkInfo) : nullptr;
  // In this state the screen fade follows the card's own, so the two go away together.
  if (card != nullptr && card->getState() == kOff) alpha(kScreenFade, static_cast<const OP_PerkInfo*>(card)->getFadeAlpha());
  // Without a card there is nothing to wait for and the choice is made at once.
  if (card != nullptr && card->getState() != kIdle) return;
  const UiControlResultsReel* r = reel(m_chosenReel);
  const PerkDescription* won = PerkDatabase::findDescription(r != nullptr ? r->getMiddlePerk() : 0u);
  if (won != nullptr && won->Rarity == kLegendaryClass) {
    if (UiFacebookFlow* social = UiFacebookFlow::instance()) social->requestPost(kLegendaryPost, nullptr, 0);
    m_subState = kShareWait, m_timer = 0.0f;
  } else if (m_spins <= 0) {
    enterSubState(kTransitionOff);
  } else {
    enterSubState(kSpinAgainOn);
  }
}

// The only place where a reel is chosen, and only during kWaiting on an active page with no popup
// open. A reel can be taken by its button or by a tap on its panel.
void OP_ResultsReels::preUpdate() {
  if (m_subState != kWaiting || getState() != kActive) return;
  OverlayPageManager* manager = getOverlayManager();
  if (manager != nullptr && manager->isPopupShown()) return;
  UiInput* input = getInput();
  UiTouch touch;
  const bool touched = input != nullptr && input->findTouchOfPhases(kTouchPhases, 4, touch, true);
  bool touchUsed = false;
  // The tap that closes the hint is marked as used, so it does not also take the panel beneath it.
  // Buttons are still polled below.
  if (m_hintShown && touched) {
    dismissSpinsHint();
    touchUsed = true;
  }
  if (manager != nullptr && manager->getPressedHelpButton() != -1) return;
  for (int32_t k = 0; k < kReels; ++k) {
    // The button is polled only when it is shown and enabled, which holds only for reels that have
    // a price.
    const bool button = m_buttons[k].getShown() && m_buttons[k].isEnabled() && m_buttons[k].update() == k;
    bool panelTapped = false;
    if (!button && touched && !touchUsed && reelPrice(k) >= 0) {
      const UiControlResultsReel* r = reel(k);
      const UiControl* panel = r != nullptr ? r->getChild(UiControlResultsReel::kPanelFrame) : nullptr;
      // The touch must both begin and end on the panel, so a drag that merely finishes there takes
      // nothing.
      panelTapped = panel != nullptr && panel->hitTest(touch.startPosition.x, touch.startPosition.y) &&
                    panel->hitTest(touch.position.x, touch.position.y);
    }
    // takeReel fails when the player cannot pay, and the loop then goes on to the next reel. After
    // a success the method returns at once, as the page is no longer waiting.
    if ((button || panelTapped) && takeReel(k)) {
      KtLog::outputArgs("GAME", "op_results_reels: reel %d taken by %s\n", k, button ? "its button" : "a tap on its panel");
      return;
    }
  }
  if (touched && !touchUsed)
    KtLog::outputArgs("GAME", "op_results_reels: a tap at (%.3f, %.3f) takes no reel\n", static_cast<double>(touch.position.x),
                      static_cast<double>(touch.position.y));
}

void OP_ResultsReels::dismissSpinsHint() {
  if (OverlayPageManager* manager = getOverlayManager()) manager->hideHelp();
  if (UiTutorials::shouldShow(kSpinsHintTutorial) != 0) UiTutorials::markDone(kSpinsHintTutorial);
  m_hintShown = false;
}

// Puts the real price back on the gem button and ends the offer. The coin and free reels call this
// too, so the offer lapses with the first spin whichever reel is used.
void OP_ResultsReels::gemOfferTaken() {
  m_buttons[kGems].setPrice(static_cast<float>(reelPrice(kGems)), 1);
  if (OverlayPageManager* manager = getOverlayManager()) manager->hideHelp();
  UiTutorials::markDone(kFreeGemsTutorial);
}

// True when a spin has begun. The free reel cannot be refused, while the other two fail without a
// profile or enough currency.
bool OP_ResultsReels::takeReel(int32_t kind) {
  if (kind == kGems) return spinGems();
  if (kind == kCoins) return spinCoins();
  spinFree();
  return true;
}

bool OP_ResultsReels::spinGems() {
  Player* player = UiCommon::getLeadPlayer();
  if (player == nullptr || player->profile == nullptr) return false;
  PlayerProfile& profile = *player->profile;
  // Read once at the start, because gemOfferTaken marks the tutorial as done and a later test
  // would give the other answer.
  const bool offer = UiTutorials::shouldShow(kFreeGemsTutorial) != 0;
  // reelPrice can be -1, but preUpdate only lets a reel through with a price of 0 or more, so the
  // cast does not wrap. A new caller must keep to that.
  const uint32_t price = offer ? 0u : static_cast<uint32_t>(reelPrice(kGems));
  const uint32_t gems = profile.experience.getResource(4);
  // The popup is told only what is missing: a price of 50 with 30 gems asks for 20. No spin is
  // used, since the counters change in startSpin.
  if (gems < price) {
    profile.analytics.lastShortfallKind = 2;
    (void)KtString::copyBounded(profile.analytics.lastShortfallItem, "Reel", sizeof(profile.analytics.lastShortfallItem));
    if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestNotEnoughGems(static_cast<int32_t>(price - gems), 0);
    return false;
  }
  m_chosenReel = kGems;
  // Must come before kSpinning is entered, whose entry work passes m_prize to the reel.
  choosePrize(kGems);
  // A spin on the offer costs nothing, so neither a payment nor a paid spin is recorded.
  if (!offer) {
    (void)profile.experience.spendResource(4, price, false);
    AnalyticsEvents::logCurrencyChange(player, 1, -static_cast<float>(price), -1, kSpinReason, false);
    AnalyticsEvents::logReelSpin(player, AnalyticsEvents::kGemReel, "Gems", m_spins);
  }
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playPurchase(), cues->playCurrencySpent();
  if (offer) gemOfferTaken();
  UiTutorials::markDone(kFreeGemsTutorial);
  enterSubState(kSpinning);
  return true;
}

// Follows the same path as spinGems but has no free offer. All checks come before the first
// change, so a refused spin leaves coins, tutorials and counters as they were.
bool OP_ResultsReels::spinCoins() {
  Player* player = UiCommon::getLeadPlayer();
  if (player == nullptr || player->profile == nullptr) return false;
  PlayerProfile& profile = *player->profile;
  const uint32_t price = static_cast<uint32_t>(reelPrice(kCoins));
  const uint32_t coins = profile.experience.getResource(3);
  if (coins < price) {
    if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestNotEnoughCoins(static_cast<int32_t>(price - coins), 0);
    return false;
  }
  if (UiTutorials::shouldShow(kFreeGemsTutorial) != 0) gemOfferTaken();
  (void)profile.experience.spendResource(3, price, false);
  AnalyticsEvents::logCurrencyChange(player, 0, -static_cast<float>(price), -1, kSpinReason, false);
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playPurchase();
  m_chosenReel = kCoins;
  choosePrize(kCoins);
  enterSubState(kSpinning);
  AnalyticsEvents::logReelSpin(player, AnalyticsEvents::kCoinReel, "Coins", m_spins);
  UiTutorials::markDone(kFreeGemsTutorial);
  return true;
}

void OP_ResultsReels::spinFree() {
  if (UiTutorials::shouldShow(kFreeGemsTutorial) != 0) gemOfferTaken();
  PlayerProfile* profile = UiCommon::getLeadProfile();
  // A missing profile only skips this count; the spin still takes place.
  if (profile != nullptr) ++profile->tutorials.numPerkFreeSpins;
  m_chosenReel = kFree;
  choosePrize(kFree);
  enterSubState(kSpinning);
  AnalyticsEvents::logReelSpin(UiCommon::getLeadPlayer(), AnalyticsEvents::kFreeReel, "Free", m_spins);
}

// Picks a random perk by walking n links from the head of the class list. With a null avoid the
// first draw is kept; otherwise it draws again while the result equals avoid, up to kMaxRedraws
// times. Null means that the class is empty or that there is no random source.
const PerkDescription* OP_ResultsReels::drawFromClass(int32_t perkClass, const PerkDescription* avoid) {
  const PerkDatabase* perks = PerkDatabase::get();
  UiCommon* common = UiCommon::instance();
  uint32_t count = 0;
  const PerkDescription* head = perks != nullptr ? perks->getClassList(perkClass, &count) : nullptr;
  if (head == nullptr || count == 0 || common == nullptr) {
    KtLog::warning("GAME", "op_results_reels: perk class %d holds no perk, nothing drawn\n", perkClass);
    return nullptr;
  }
  const PerkDescription* drawn = nullptr;
  // a class holding only the last prize would never give another: after a bound, a repeat is let through
  for (int32_t tries = 0; tries < kMaxRedraws && (drawn == nullptr || drawn == avoid); ++tries) {
    int32_t n = common->random.rangeInt(0, static_cast<int32_t>(count));
    // The walk also stops at the last perk, so an n beyond the end of the list gives the tail and
    // not null.
    drawn = head;
    while (n-- > 0 && drawn->nextOfRarity != nullptr) drawn = drawn->nextOfRarity;
  }
  return drawn;
}

// The first spin ever gives the fixed perk of its reel. After that, the first coin spin draws from
// class 2 and the first gem spin from class 3, and later spins go by the weights. The first spin
// ever does not use up these two, so a player who starts on coins still gets the class 2 draw on
// the next coin spin.
void OP_ResultsReels::choosePrize(int32_t kind) {
  if (!UiTutorials::isDone(kFirstSpinTutorial)) {
    UiTutorials::markDone(kFirstSpinTutorial);
    m_prize = perkOfId(m_firstReels[kind]);
    return;
  }
  int32_t perkClass;
  if (kind == kCoins && !UiTutorials::isDone(kFirstCoinsTutorial)) {
    UiTutorials::markDone(kFirstCoinsTutorial);
    perkClass = 2;
  } else if (kind == kGems && !UiTutorials::isDone(kFirstGemsTutorial)) {
    UiTutorials::markDone(kFirstGemsTutorial);
    perkClass = 3;
  } else {
    perkClass = pickPerkClass(UiCommon::getTweakable(kWeightingNames[kind]));
  }
  // The last prize is passed as the one to avoid, so two spins in a row seldom give the same perk.
  m_prize = drawFromClass(perkClass, m_prize);
}

// Lays the weights end to end and returns the class whose stretch holds a random point. With
// weights 70, 20, 10 and 0 the total is 100; a point at 75 lies past the first stretch and inside
// 70 to 90, so class 1 is drawn.
int32_t OP_ResultsReels::pickPerkClass(const GameValueEntry* weighting) {
  float w[4] = {};
  float total = 0.0f;
  // A shorter list leaves the remaining weights at 0, and entries after the fourth are ignored.
  for (uint32_t i = 0; i < 4 && i < game_value_reads::floatListSize(weighting); ++i) {
    w[i] = game_value_reads::floatListAt(weighting, i);
    // Negative weights are left out of the total and skipped again in the loop below, so both
    // passes cover the same stretches.
    if (w[i] > 0.0f) total += w[i];
  }
  UiCommon* common = UiCommon::instance();
  // With no positive weight there is nothing to choose between, and class 0 is used.
  if (common == nullptr || !(total > 0.0f)) return 0;
  const float r = common->random.rangeFloat(0.0f, total);
  float s = 0.0f;
  for (int32_t c = 0; c < 4; ++c) {
    if (!(w[c] > 0.0f)) continue;
    if (s <= r && r <= s + w[c]) return c;
    s += w[c];
  }
  return 0;
}

// Draws a perk that is not yet among the first count entries of the strip. From a random start it
// walks the class list in a ring until it finds a new one. In a class of two perks, the third draw
// for a strip finds both taken and repeats its first pick.
PerkDescription* OP_ResultsReels::drawStripPerk(int32_t perkClass, int32_t strip, int32_t count) {
  const PerkDescription* first = drawFromClass(perkClass, nullptr);
  if (first == nullptr) return nullptr;
  const PerkDatabase* perks = PerkDatabase::get();
  const PerkDescription* head = perks->getClassList(perkClass);
  const PerkDescription* candidate = first;
  const auto taken = [&](const PerkDescription* p) {
    for (int32_t i = 0; i < count; ++i)
      if (m_strips[strip][i] == p) return true;
    return false;
  };
  // a class with fewer perks than the strip needs runs out of new ones: once every perk has
  // been tried the first draw is kept
  while (taken(candidate)) {
    // Wraps from the tail to the head, so the perks before the starting point are tried as well.
    candidate = candidate->nextOfRarity != nullptr ? candidate->nextOfRarity : head;
    if (candidate == first) break;
  }
  return const_cast<PerkDescription*>(candidate);
}

// Entry i passes i as the count, so it is compared only with the entries already drawn for the
// same strip. Perks may repeat between strips, since the coin and gem strips both draw from class
// 2.
void OP_ResultsReels::fillStrips() {
  for (int32_t k = 0; k < kReels; ++k)
    for (int32_t i = 0; i < kStrip; ++i) m_strips[k][i] = drawStripPerk(kStripClasses[k][i], k, i);
}

void OP_ResultsReels::update(float dt) {
  OverlayPage::update(dt);
  if (getState() == kIdle) return;
  // The reels move before the page steps, so a reel that stops in this frame is seen as idle in
  // the same frame.
  for (int32_t k = 0; k < kReels; ++k)
    if (UiControlResultsReel* r = reel(k)) r->step(dt);
  step(dt);
  requestIcons();
}

void OP_ResultsReels::requestIcons() const {
  UiTextureLoader* loader = UiTextureLoader::instance();
  const char* folder = UiCommon::getImageFolder(kPerkIconImages);
  if (loader == nullptr || folder == nullptr) return;
  // asked every frame, so the icons load before a reel shows them and stay while it might
  const auto ask = [&](const PerkDescription* perk) {
    const PerkClass* perkClass = perk != nullptr ? perk->getPerkClass() : nullptr;
    if (perkClass != nullptr && perkClass->IconTga != nullptr && perkClass->IconTga[0] != 0) (void)loader->getTexture(folder, perkClass->IconTga);
  };
  // The prize is asked for separately because it need not be on any strip.
  ask(m_prize);
  for (const auto& strip : m_strips)
    for (const PerkDescription* perk : strip) ask(perk);
}

// Slides the root between two frame numbers and converts to seconds: from 0 to 30 at t = 0.5 gives
// frame 15, or 0.25 seconds. When done, it opens the hint and lets afterCount choose between
// counting, waiting and leaving.
void OP_ResultsReels::stepTransitionOn(float t, bool done) {
  const float start = value(m_frameRootStart), end = value(m_frameRootEnd);
  frame(kReelsRoot, ((1.0f - t) * start + t * end) / 60.0f);
  alpha(kReelsRoot, t);
  if (!done) return;
  if (UiTutorials::shouldShow(kSpinsHintTutorial) == 1) hintAt("lng_fe_tutorial_update_reels", kNodeSpins, 4);
  afterCount();
}

void OP_ResultsReels::step(float dt) {
  m_timer += dt;
  // The limit runs in every sub-state of a session but is acted on only in kWaiting, so it never
  // interrupts a spin or a card.
  if (inSession()) {
    const float limit = value(m_timeOut);
    m_timeOutLeft = m_timeOutLeft - dt > 0.0f ? m_timeOutLeft - dt : 0.0f;
    // A limit of 0 gives a fraction of 0, so the page leaves at its first wait.
    m_timeOutFraction = limit > 0.0f ? reelsClamp01(m_timeOutLeft / limit) : 0.0f;
  }
  const float d = m_subState < kSubStates ? duration(m_subState) : 0.0f;
  // a negative duration never completes its sub-state
  const bool done = d >= 0.0f && m_timer >= d;
  // t is the progress from 0 to 1. A duration of 0 counts as complete at once, and a negative one
  // holds t at 0.
  const float t = d > 0.0f ? reelsClamp01(m_timer / d) : (d < 0.0f ? 0.0f : 1.0f);
  switch (m_subState) {
  case kTransitionOn: stepTransitionOn(t, done); break;
  case kSpinIncrement:
    frame(kSpinsValueDuplicateAnim, 0.5f * t);
    alpha(kSpinsValueDuplicateAnim, t);
    if (!done) break;
    // The number goes up only now that the duplicate is fully in. The real counter takes over the
    // same text and the duplicate is hidden, so the swap does not show.
    ++m_spins;
    show(kSpinsValueAnim, true);
    frame(kSpinsValueAnim, 0.0f);
    (void)KtString::format(m_spinsText, sizeof(m_spinsText), "%d", m_spins);
    text(kSpinsValue, m_spinsText, false);
    show(kSpinsValueDuplicateAnim, false);
    afterCount();
    break;
  case kWaiting:
    if (inSession() && m_timeOutFraction <= 0.0f) {
      enterSubState(kTransitionOff);
    } else if (UiAutomation::isRunning() && m_timer >= UiAutomation::kDrawInterval) {
      // a game that plays itself has nobody to choose: it moves on, and the spins stay the player's
      KtLog::outputArgs("GAME", "op_results_reels: nobody to choose (the game plays itself), %d spins kept\n", m_spins);
      if (m_hintShown) dismissSpinsHint();
      enterSubState(kTransitionOff);
    }
    break;
  case kSpinning: {
    alpha(kScreenFade, t);
    const float d2 = value(m_spinDecrement);
    // The counter's decrement has its own duration, apart from the fade above, and its text
    // changes once that has passed.
    const float t2 = d2 > 0.0f ? reelsClamp01(m_timer / d2) : 1.0f;
    frame(kSpinsValueAnim, 0.5f * t2);
    if (t2 >= 1.0f) {
      (void)KtString::format(m_spinsText, sizeof(m_spinsText), "%d", m_spins);
      text(kSpinsValue, m_spinsText, false);
    }
    const UiControlResultsReel* r = reel(m_chosenReel);
    // The spin ends when the reel comes to rest and not when the timer runs out, as the duration
    // here only paces the fade.
    if (r == nullptr || r->isIdle()) enterSubState(kDelay);
    break;
  }
  case kDelay:
    if (done) enterSubState(kShowingCard);
    break;
  case kShowingCard: stepShowingCard(); break;
  case kSpinAgainOn:
    frame(kSpinAgainAnim, t / 6.0f);
    if (done) enterSubState(kSpinAgainDelay);
    break;
  case kSpinAgainDelay:
    if (!done) break;
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playReelCue407();
    // Set directly because the cue has just been played; enterSubState would play it a second
    // time.
    m_subState = kSpinAgainOff, m_timer = 0.0f;
    break;
  case kSpinAgainOff:
    // Carries on where kSpinAgainOn stopped, from 1/6 to 1/3 of a second in the same animation;
    // halfway through it stands at 0.25.
    frame(kSpinAgainAnim, (1.0f - t) / 6.0f + t / 3.0f);
    if (done) enterSubState(kWaiting);
    break;
  // Waits until the share flow is no longer busy, or not at all when there is none. It then goes
  // straight to the next wait without the spin-again banner.
  case kShareWait: {
    const UiFacebookFlow* social = UiFacebookFlow::instance();
    if (social != nullptr && social->isBusy()) break;
    if (m_spins <= 0) enterSubState(kTransitionOff);
    else enterSubState(kWaiting);
    break;
  }
  // The opening played backwards: at t = 0 the root stands at the end frame, and at t = 1 it is
  // back at the start frame and transparent.
  case kTransitionOff: {
    const float start = value(m_frameRootStart), end = value(m_frameRootEnd);
    frame(kReelsRoot, ((1.0f - t) * end + t * start) / 60.0f);
    alpha(kReelsRoot, 1.0f - t);
    if (done) enterSubState(kDone);
    break;
  }
  default: break;
  }
}
