// mp_fe_buy_modifiers: the daily spinner that opens every visit. A due spin shuffles the
// daily-spinner icons, lands on the prize the table rolled before, shows the amount, flies it to
// the bar and pays; otherwise the frame shows a locked placeholder.
#include "frontend/mp_buy_modifiers.h"

#include "base/core/kt_log.h"
#include "base/time/kt_time.h"
#include "framework/analytics/analytics_system.h"
#include "framework/analytics_events.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "frontend/driver_pages.h"
#include "overlays/overlay_page_manager.h"
#include "progression/tables/game_value_reads.h"
#include "progression/unlocks/unlock_system.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_button_default.h"
#include "ui/controls/ui_control_children.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_tutorial_flags.h"
#include "ui/kt_ui_resolution.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
namespace dp = driver_pages;
// Runs the spinner as a chain of timed sub-states. startSpinner picks two icons, decides whether a
// spin is due and enters kExpand; a due spin goes on through kSpin, kShowValue, kValueToBar and
// kToNormal, while a locked one passes from kExpand straight to finishSpinner. The sub-state
// updaters add dt to m_subStateTime and hand over once their tuned duration is reached. Icon texts
// live in two member buffers, A and B, and the prize row is looked up again whenever it is needed.
// startSpinner disables the race button and finishSpinner enables it again.
constexpr int32_t kSpinnerTutorial = 2;
constexpr const char* kLockedIcon = "SpinnerIcons.Pack0";
constexpr float kFourThirds = 1.3333334f;
// Animation positions are written in sixtieths: the amount is fully shown at 20/60, about 0.333.
constexpr float kTextShown = 20.0f / 60.0f;
constexpr float kFlashEnd = 70.0f / 60.0f;
constexpr float kFrameOpen = 10.0f / 60.0f;
constexpr int32_t kMaxDraws = 64;

GameValueCollection spinnerRows() {
  return GameValueCollection(GameValueDatabase::instance(), "unlocks.dailyspinner", "DailySpinner");
}

bool spinnerTutorialDue() { return UiTutorials::shouldShow(kSpinnerTutorial) != 0; }

void spinCue(void (UiAudioCues::*cue)()) {
  if (UiAudioCues* cues = UiAudioCues::get()) (cues->*cue)();
}

// Truncates to the buffer and always terminates; a null icon becomes an empty text. Source and
// target must not be the same buffer, since snprintf may not read what it writes.
void copyIcon(char* out, size_t size, const char* icon) { std::snprintf(out, size, "%s", icon != nullptr ? icon : ""); }

// The calendar day of now is later than that of then (local time).
bool laterDay(int32_t now, int32_t then) {
  // A failed conversion counts as no later day, so no free spin follows from it. The year is
  // compared before the day of the year: from 31 December to 1 January tm_yday falls from 364 or
  // 365 to 0, yet the result is true. A clock set back to an earlier day gives false.
  tm today{}, last{};
  if (KtTime::toLocalTime(now, today) == 0 || KtTime::toLocalTime(then, last) == 0) return false;
  return last.tm_year < today.tm_year || (last.tm_year == today.tm_year && last.tm_yday < today.tm_yday);
}

int32_t currentTime() {
  const UiCommon* common = UiCommon::instance();
  return common != nullptr ? common->getCurrentTime() : KtTime::getSeconds();
}

KtRandom* uiRandom() {
  UiCommon* common = UiCommon::instance();
  // Null without UiCommon; the callers then pick a row without drawing.
  return common != nullptr ? &common->random : nullptr;
}

const KtMatrix4& nodeMatrix(UiControl* control) {
  const KtMatrix4* matrix = control != nullptr ? control->getNodeWorldMatrix(0) : nullptr;
  return matrix != nullptr ? *matrix : KtMatrix4::kIdentity;
}

// Only the three diagonal terms are set, so the carrier is scaled evenly on all axes. The override
// name and matrix go together; updateToNormal clears the name when the labels are done.
void placeScaled(UiControl* carrier, float scale) {
  if (carrier == nullptr) return;
  KtMatrix4 matrix;
  matrix.col[0].x = matrix.col[1].y = matrix.col[2].z = scale;
  carrier->setOverrideName("RandomSpinner.Position");
  carrier->setOverrideMatrix(matrix);
}

// Stays between 1.0 and 1.1: angle 0 gives 1.0, a quarter turn gives 1.1 and a half turn is back
// at 1.0. The absolute cosine makes every half turn one full bounce.
float bounceScaleOf(float angle) { return (1.0f - std::fabs(std::cos(angle))) * 0.1f + 1.0f; }
} // namespace

DailySpinnerTable& MP_BuyModifiers::spinnerTable() {
  if (UnlockSystem* unlocks = UnlockSystem::instance()) return unlocks->dailySpinner;
  return m_ownSpinner;
}

// Zero without a database and never negative, so callers can use it as a loop limit and cast it to
// unsigned.
int32_t MP_BuyModifiers::spinnerRowCount() const {
  return GameValueDatabase::instance() != nullptr ? std::max(spinnerRows().getCount(), 0) : 0;
}

// Any row outside the table, including the -1 used for "no prize", shows the locked icon, so
// callers need not check first.
const char* MP_BuyModifiers::spinnerIcon(int32_t row) const {
  if (row < 0 || row >= spinnerRowCount()) return kLockedIcon;
  return game_value_reads::rowText(spinnerRows().getInstance(row), "icon");
}

// Picks a random row other than the two given; pass -1 to exclude nothing. With rows 0 and 1,
// current 0 and prize 1, no candidate is left and 0 is returned, so the icon repeats for one
// cycle. An empty table gives -1.
int32_t MP_BuyModifiers::drawRowExcept(int32_t first, int32_t second) {
  const int32_t count = spinnerRowCount();
  int32_t candidates = 0;
  for (int32_t row = 0; row < count; ++row) candidates += row != first && row != second ? 1 : 0;
  // too few rows to differ: the current icon stays
  if (candidates == 0) return first >= 0 && first < count ? first : (count > 0 ? 0 : -1);
  KtRandom* random = uiRandom();
  // Drawing and rejecting keeps the remaining rows equally likely. The cap bounds the loop, and
  // without a generator it is skipped and the scan below decides.
  for (int32_t draw = 0; random != nullptr && draw < kMaxDraws; ++draw) {
    const int32_t row = random->rangeInt(0, count);
    if (row != first && row != second) return row;
  }
  // a generator that keeps answering the same: the first candidate
  for (int32_t row = 0; row < count; ++row)
    if (row != first && row != second) return row;
  return -1;
}

// Gives the row the spin must land on, or -1 if there is none. While the tutorial is due, the row
// is the one named by the kFirstSpinnerBonus value and the table's result is not consulted.
int32_t MP_BuyModifiers::prizeRow() {
  if (spinnerTutorialDue()) {
    GameValueCollection rows = spinnerRows();
    return rows.indexOfInstance(dp::readText(m_values[kFirstSpinnerBonus]));
  }
  Player* lead = UiCommon::getLeadPlayer();
  if (lead == nullptr) return -1;
  const uint32_t row = spinnerTable().getResult(*lead, nullptr);
  // The unsigned comparison rejects any result past the last row, such as 0xFFFFFFFF, before the
  // cast to a signed row.
  return row < uint32_t(spinnerRowCount()) ? int32_t(row) : -1;
}

// ----- the intro's start -----

void MP_BuyModifiers::onTransitionOnComplete() {
  // While the tutorial is due, the first call only shows the hint and the spinner does not start.
  // m_hintShown makes the next call go straight to startSpinner.
  if (!spinnerTutorialDue() || m_hintShown) return startSpinner();
  UiControl* point = m_children[kTutorialPointList];
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.showBackingFade(9);
  overlays.showHelpHint("lng_fe_tutorial_first_playassist_select_assist", dp::anchorOf(point, 0), dp::anchorOf(point, 1), 0,
                        3, 1, -1, 0, 0, 10);
  AnalyticsEvents::reportTutorialStep(UiCommon::getLeadPlayer(), AnalyticsEvents::kBonusTutorial);
  AnalyticsSystem::postTrigger(16);
  m_hintShown = true;
}

// The roll must come before the availability check: a locked spinner overwrites the rolled icons
// with the locked one, and in the other order the random icons would cover it.
void MP_BuyModifiers::startSpinner() {
  rollSpinnerIcons();
  refreshSpinnerAvailability();
  if (m_raceButton != nullptr) m_raceButton->setEnabled(false);
  m_bounceAngle = 0.0f;
  setSubState(kExpand);
}

void MP_BuyModifiers::rollSpinnerIcons() {
  // Stays -1 for an empty table, which spinnerIcon and drawRowExcept both accept.
  m_spinnerRow = -1;
  const int32_t count = spinnerRowCount();
  if (count == 0) {
    KtLog::warning("GAME", "mp_fe_buy_modifiers: \"unlocks.dailyspinner\" has no rows; the spinner stays locked\n");
    copyIcon(m_spinnerIconA, sizeof(m_spinnerIconA), kLockedIcon);
    copyIcon(m_spinnerIconB, sizeof(m_spinnerIconB), kLockedIcon);
  } else {
    KtRandom* random = uiRandom();
    const int32_t a = random != nullptr ? random->rangeInt(0, count) : 0;
    copyIcon(m_spinnerIconA, sizeof(m_spinnerIconA), spinnerIcon(a));
    // one row: both icons show it, with nothing to shuffle
    m_spinnerRow = count == 1 ? a : drawRowExcept(a, -1);
    copyIcon(m_spinnerIconB, sizeof(m_spinnerIconB), spinnerIcon(m_spinnerRow));
  }
  for (int32_t icon : {kRandomIcon0, kRandomIcon1}) {
    ui_children::overrideName(m_children[icon], icon == kRandomIcon0 ? m_spinnerIconA : m_spinnerIconB);
    ui_children::show(m_children[icon], true);
  }
  ui_children::show(m_children[kContainerAnim], true);
}

void MP_BuyModifiers::refreshSpinnerAvailability() {
  // Starts as locked, so a missing player, an empty table or a table that reports no spin all end
  // in the locked display.
  m_freeSpin = false;
  const bool vip = UiCommon::isVip();
  Player* lead = UiCommon::getLeadPlayer();
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  // A VIP is due on every visit; other players only on a later local day than their last free
  // spin.
  const bool due = vip || (profile != nullptr && laterDay(currentTime(), profile->unlocks.lastFreeSpin));
  if (due && lead != nullptr && spinnerRowCount() > 0) {
    int32_t spun = 0;
    (void)spinnerTable().getResult(*lead, &spun);
    m_freeSpin = spun != 0;
  }
  // The bouncing labels advertise the daily free spin, so a VIP spins without them. updateBounce
  // uses the carriers' shown state as its switch.
  const bool labels = m_freeSpin && !vip;
  for (int32_t child : {kFreeTopMatrix, kFreeBottomMatrix, kFreeTop, kFreeBottom}) ui_children::show(m_children[child], labels);
  if (labels) {
    ui_children::text(m_children[kFreeTop], "lng_spinner_free", true);
    ui_children::text(m_children[kFreeBottom], "lng_spinner_spin", true);
  }
  if (m_freeSpin) {
    ui_children::show(m_children[kVipLocked], false);
    ui_children::show(m_children[kFreeMiddle], false);
    return;
  }
  ui_children::show(m_children[kVipLocked], vip);
  ui_children::show(m_children[kFreeMiddle], !vip);
  // Both elements show text A here. Buffer B keeps its rolled icon, which stays unseen because a
  // locked spinner never calls shuffleStep.
  copyIcon(m_spinnerIconA, sizeof(m_spinnerIconA), kLockedIcon);
  ui_children::overrideName(m_children[kRandomIcon0], m_spinnerIconA);
  ui_children::overrideName(m_children[kRandomIcon1], m_spinnerIconA);
}

// ----- the shuffle -----

void MP_BuyModifiers::shuffleStep() {
  const float D = tweakable(kSpinDuration), t = m_subStateTime;
  if (spinnerRowCount() < 2) return;  // one row shows without shuffling
  // The distance left, in tenths of a cycle, falls as a square, so the shuffle starts fast and
  // slows to a stop at D. With 4 spins it starts at 40 and is down to 10 at half of D, so the last
  // cycle takes the whole second half. With D at zero or below nothing remains.
  UiControl* shuffle = m_children[kShuffleAnim];
  // the frame last given, not the element's: a package's control need not answer its frame
  const float current = m_shuffleFrame;
  const float spins = float(int32_t(tweakable(kNumberOfSpins)));
  const float remaining = D > 0.0f ? spins * 10.0f / (D * D) * (t - D) * (t - D) : 0.0f;
  // Turns the distance into a position that climbs from 0 to 10/60 in each cycle. A remaining
  // distance of 12.5 has a fraction of 0.25, giving 7.5/60 = 0.125. Whole spins make the motion
  // end exactly at a cycle's end.
  const float cycle = (10.0f - 10.0f * (remaining / 10.0f - std::floor(remaining / 10.0f))) / 60.0f;
  // A position below the last one means a new cycle has begun. The icon that was coming in becomes
  // the outgoing A, and B gets a new row.
  if (cycle < current) {
    copyIcon(m_spinnerIconA, sizeof(m_spinnerIconA), m_spinnerIconB);
    if (m_subState == kExpand) {
      m_spinnerRow = drawRowExcept(m_spinnerRow, -1);
    } else {
      const int32_t prize = prizeRow();
      // The last cycle brings in the prize. The cycle before avoids it, so that the prize does not
      // show up early and then have to follow itself; earlier cycles only avoid repeating the
      // current icon.
      if (remaining <= 10.0f) m_spinnerRow = prize;
      else if (remaining <= 20.0f) m_spinnerRow = drawRowExcept(m_spinnerRow, prize);
      else m_spinnerRow = drawRowExcept(m_spinnerRow, -1);
    }
    copyIcon(m_spinnerIconB, sizeof(m_spinnerIconB), spinnerIcon(m_spinnerRow));
  }
  m_shuffleFrame = cycle;
  ui_children::frame(shuffle, cycle);
  ui_children::overrideName(m_children[kRandomIcon0], m_spinnerIconA);
  ui_children::overrideName(m_children[kRandomIcon1], m_spinnerIconB);
}

void MP_BuyModifiers::updateExpand(float dt) {
  m_subStateTime += dt;
  const float E = tweakable(kExpandDuration);
  // A duration of zero or less skips this branch, so the division below never sees zero.
  if (m_subStateTime < E) {
    const float frame = m_subStateTime / E * kFrameOpen;
    ui_children::frame(m_children[kSlotsAnim], frame);
    ui_children::frame(m_children[kContainerAnim], frame);
    // The icons already shuffle while the frame opens; in kExpand the rows are plain random ones
    // and the prize is not consulted.
    if (m_freeSpin) shuffleStep();
    return;
  }
  // The last tick can overshoot, so the open position is set exactly.
  ui_children::frame(m_children[kSlotsAnim], kFrameOpen);
  ui_children::frame(m_children[kContainerAnim], kFrameOpen);
  // A locked spinner ends here: no cue, no amount and no payment.
  if (!m_freeSpin) return finishSpinner();
  spinCue(&UiAudioCues::playSpinStart);
  setSubState(kSpin);
}

void MP_BuyModifiers::updateSpin(float dt) {
  m_subStateTime += dt;
  if (m_subStateTime < tweakable(kSpinDuration)) return shuffleStep();
  const int32_t row = prizeRow();
  if (spinnerTutorialDue()) {
    if (PlayerProfile* profile = UiCommon::getLeadProfile()) profile->driver.spinnerLifetime = 1;
  }
  // the last cycle has shown the prize already; a spin too short or too slow to reach that
  // cycle still lands on it, so the icon matches the amount shown
  if (row >= 0) copyIcon(m_spinnerIconB, sizeof(m_spinnerIconB), spinnerIcon(row));
  endSpin(row);
}

// Lands at once on the table's row. Without a player the result is 0xFFFFFFFF, which fails the
// range check and becomes -1: the locked icon with an amount of 0.
void MP_BuyModifiers::skipSpin() {
  Player* lead = UiCommon::getLeadPlayer();
  const uint32_t result = lead != nullptr ? spinnerTable().getResult(*lead, nullptr) : 0xFFFFFFFFu;
  const int32_t row = result < uint32_t(spinnerRowCount()) ? int32_t(result) : -1;
  copyIcon(m_spinnerIconB, sizeof(m_spinnerIconB), spinnerIcon(row));
  endSpin(row);
}

void MP_BuyModifiers::endSpin(int32_t prize) {
  spinCue(&UiAudioCues::playSpinCue1);
  spinCue(&UiAudioCues::playSpinCue2);
  // The landed icon is in B. It moves to icon 0, the shuffle animation rewinds and icon 1 is
  // hidden, so a single still icon remains.
  copyIcon(m_spinnerIconA, sizeof(m_spinnerIconA), m_spinnerIconB);
  ui_children::overrideName(m_children[kRandomIcon0], m_spinnerIconA);
  ui_children::show(m_children[kRandomIcon0], true);
  ui_children::frame(m_children[kShuffleAnim], 0.0f);
  // Must be rewound together with the element, as the next shuffle detects a new cycle by
  // comparing against this value.
  m_shuffleFrame = 0.0f;
  ui_children::show(m_children[kRandomIcon1], false);
  m_subStateTime = 0.0f;
  ui_children::frame(m_children[kTextAnim], 0.0f);
  ui_children::show(m_children[kTextAnim], true);
  // Puts the amount back at its resting place, since updateValueToBar moves this same container
  // towards the bar.
  if (UiControl* container = m_children[kTextContainer]) {
    container->setShown(1);
    container->setOverrideName("DefaultPosition");
    container->setOverrideMatrix(KtMatrix4::kIdentity);
  }
  for (int32_t flash : {kFlashAnim0, kFlashAnim1}) {
    ui_children::show(m_children[flash], true);
    ui_children::frame(m_children[flash], 0.0f);
  }
  // No prize or a negative entry shows 0.
  const int32_t stars = prize >= 0 ? game_value_reads::rowInt(spinnerRows().getInstance(prize), "stars") : 0;
  std::snprintf(m_prizeText, sizeof(m_prizeText), "%u", unsigned(stars > 0 ? stars : 0));
  ui_children::text(m_children[kPrizeTextControl], m_prizeText, false);
  ui_children::show(m_children[kPrizeTextControl], true);
  setSubState(kShowValue);
}

// ----- the amount -----

void MP_BuyModifiers::updateShowValue(float dt) {
  m_subStateTime += dt;
  const float t = m_subStateTime, H = tweakable(kHoldDuration), V = tweakable(kShowValueTime);
  if (t < H) {
    // The amount opens during V and then holds, while the flashes run over the whole of H. With H
    // = 2, V = 0.5 and t = 0.25 the text is at 10/60 and the flashes at an eighth of 70/60. The
    // division only runs for t < V, so V is above zero there.
    ui_children::frame(m_children[kTextAnim], t < V ? t / V * kTextShown : kTextShown);
    for (int32_t flash : {kFlashAnim0, kFlashAnim1}) ui_children::frame(m_children[flash], t / H * kFlashEnd);
    return;
  }
  for (int32_t flash : {kFlashAnim0, kFlashAnim1}) {
    ui_children::show(m_children[flash], false);
    ui_children::frame(m_children[flash], 0.0f);
  }
  setSubState(kValueToBar);
}

void MP_BuyModifiers::updateValueToBar(float dt) {
  m_subStateTime += dt;
  const float t = m_subStateTime, B = tweakable(kToBarTime), K = tweakable(kShrinkValueTime);
  if (t < B) {
    // Displays of 4:3 or narrower have their own end point.
    const int32_t end = KtUIResolution::getAspectRatio() <= kFourThirds ? kTextPosEndIpad : kTextPosEndIphone;
    KtMatrix4 matrix;
    UiCommon::lerpMatrix(matrix, nodeMatrix(m_children[kTextPosNormal]), nodeMatrix(m_children[end]), t / B);
    if (UiControl* container = m_children[kTextContainer]) {
      container->setOverrideName("DefaultPosition");
      container->setOverrideMatrix(matrix);
    }
    // From K on, the opening animation runs backwards and reaches 0 as the flight ends. With B =
    // 1, K = 0.6 and t = 0.8 half is left, 10/60. K is below B whenever this division runs.
    ui_children::frame(m_children[kTextAnim], t < K ? kTextShown : (1.0f - (t - K) / (B - K)) * kTextShown);
    return;
  }
  ui_children::frame(m_children[kTextAnim], 0.0f);
  ui_children::show(m_children[kTextAnim], false);
  const int32_t prize = prizeRow();
  Player* lead = UiCommon::getLeadPlayer();
  if (lead != nullptr && lead->profile != nullptr) {
    // The day is stamped whether or not there is a prize row, so a player who is not a VIP is not
    // due again until the next local day.
    lead->profile->unlocks.lastFreeSpin = currentTime();
    // paid only while the profile's counter still equals the spin's duration
    if (prize >= 0) (void)spinnerTable().claim(*lead, uint32_t(prize));
  }
  // Freezes the labels' current bounce size, so that updateToNormal shrinks them from where they
  // are instead of jumping to 1.0.
  m_bounceScale = bounceScaleOf(m_bounceAngle);
  refreshCostLabels();
  setSubState(kToNormal);
}

void MP_BuyModifiers::updateToNormal(float dt) {
  m_subStateTime += dt;
  const float t = m_subStateTime, M = tweakable(kToNormalTime);
  if (t < M) {
    // Drives both fade and size: halfway through, a label frozen at 1.1 has alpha 0.5 and scale
    // 0.55.
    const float alpha = 1.0f - std::min(std::max(t / M, 0.0f), 1.0f);
    ui_children::alpha(m_children[kFreeTop], alpha);
    ui_children::alpha(m_children[kFreeBottom], alpha);
    placeScaled(m_children[kFreeTopMatrix], alpha * m_bounceScale);
    placeScaled(m_children[kFreeBottomMatrix], alpha * m_bounceScale);
    return;
  }
  for (int32_t label : {kFreeTop, kFreeBottom}) {
    ui_children::show(m_children[label], false);
    // The alpha is restored once the labels are hidden, so the next free spin does not start with
    // invisible ones.
    ui_children::alpha(m_children[label], 1.0f);
  }
  for (int32_t carrier : {kFreeTopMatrix, kFreeBottomMatrix}) {
    ui_children::show(m_children[carrier], false);
    ui_children::overrideName(m_children[carrier], nullptr);
  }
  finishSpinner();
}

void MP_BuyModifiers::updateBounce(float dt) {
  UiControl* top = m_children[kFreeTopMatrix];
  UiControl* bottom = m_children[kFreeBottomMatrix];
  // Does nothing once either carrier is hidden or missing, so the angle also stops advancing.
  if (top == nullptr || bottom == nullptr || top->getShown() == 0 || bottom->getShown() == 0) return;
  ui_children::text(m_children[kFreeTop], "lng_spinner_free", true);
  ui_children::text(m_children[kFreeBottom], "lng_spinner_spin", true);
  m_bounceAngle += dt * tweakable(kBounceSpeed);
  const float scale = bounceScaleOf(m_bounceAngle);
  placeScaled(top, scale);
  placeScaled(bottom, scale);
}

// ----- the end -----

void MP_BuyModifiers::finishSpinner() {
  if (m_raceButton != nullptr) m_raceButton->setEnabled(true);
  UiPopupRequester* popups = UiPopupRequester::instance();
  if (!UiAutomation::isRunning() && popups != nullptr) {
    if (spinnerTutorialDue()) {
      const UiPopupButtonCallback closed = UiPopupButtonCallback::fromMember(this, &MP_BuyModifiers::onTutorialPopupClosed);
      popups->requestDoubleCoinsOffer(&closed);
    } else if (!NetworkMessaging::get().isSessionActive() && !m_freeSpin && UiCommon::instance() != nullptr &&
               UiCommon::instance()->isVipTutorialDue()) {
      popups->requestVipDetails();
      if (PlayerProfile* profile = UiCommon::getLeadProfile()) {
        // The time and the count are recorded when the offer is requested, not when the player
        // answers it.
        profile->tutorials.lastVipOfferDisplay = uint32_t(currentTime());
        profile->tutorials.shownVipOfferCount += 1;
      }
    }
  }
  refreshListPrices();
  setSubState(kChoosing);
}

// Both displays are refreshed whatever the answer was.
void MP_BuyModifiers::onTutorialPopupClosed(UiPopupButtonAnswer*) {
  refreshListPrices();
  refreshCostLabels();
}
