// op_results_xp: the driver-level reveal (sub-states 23 to 37). After the licence part, when the
// race moved the driver's experience, the driver bar fills level by level; each level reached
// gets a short ceremony (the head and level number turning over, the new level's text and the
// equipment it brings), then the bar carries on from empty with the new number.
#include "overlays/op_results_xp.h"

#include "base/core/kt_string.h"
#include "framework/gamevalues/game_value_database.h"
#include "progression/tables/game_value_reads.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/controls/ui_progress_bar.h"

namespace {
// x to y over d at t: the end value once t reaches d (or d is missing).
float driverOver(float x, float y, float t, float d) { return d > 0.0f && t < d ? x + (y - x) * t / d : y; }

// The ceremony's pieces, in the order they are taken down.
constexpr int32_t kCeremonyChildren[] = {
    OP_ResultsXP::kDriverHeadTransitionAnim, OP_ResultsXP::kDriverHeadTransition, OP_ResultsXP::kDriverTextTransitionAnim,
    OP_ResultsXP::kDriverTextTransition,     OP_ResultsXP::kDriverValueTransition, OP_ResultsXP::kDriverFlashTransitionAnim,
    OP_ResultsXP::kNewDriverTextAnim,        OP_ResultsXP::kNewDriverText,          OP_ResultsXP::kNewDriverEquipmentAnim,
    OP_ResultsXP::kNewDriverOutfit,          OP_ResultsXP::kNewDriverKart,          OP_ResultsXP::kNewDriverPerkSlot};
} // namespace

// Index of the last level, counted from zero: a list of 50 thresholds gives 49. An empty list
// gives -1, and then the reveal does not show.
int32_t OP_ResultsXP::maxDriverLevel() const {
  return static_cast<int32_t>(game_value_reads::listSize(
             GameValueDatabase::findValue("unlocks.experience.driverlevels.required_experience"))) - 1;
}

// A change in either the experience or the level is enough. A driver who was already at the last
// level before the race gets no reveal, whatever experience was added.
bool OP_ResultsXP::driverRevealShows() const {
  const ExperienceAwardRecord& r = m_record;
  const bool moved = r.driverXpBefore != r.driverXpAfter || r.driverLevelBefore != r.driverLevelAfter;
  // The level is cast to signed because the maximum can be -1. In an unsigned comparison -1 would
  // become a huge number and the test would pass for an empty list.
  return moved && static_cast<int32_t>(r.driverLevelBefore) < maxDriverLevel();
}

// Common exit of the licence steps and of the taps in them. The sub-state test lets the driver
// reveal start only from a sub-state before 23, so a call from within it goes to the hold and
// cannot start it again.
void OP_ResultsXP::toHold() {
  if (m_subState < kDriverWait && driverRevealShows()) {
    // Has to be set before the first fill, because driverFillRange picks its ends by comparing the
    // shown level with the record.
    m_shownDriverLevel = m_record.driverLevelBefore;
    setSubState(kDriverWait);
    return;
  }
  show(kTapToContinue, true);
  setSubState(kHold);
}

// Ends of the fill for the level now shown. From level 3 at 0.6 to level 5 at 0.2 the bar makes
// three fills: 0.6 to 1 at level 3, 0 to 1 at level 4, and 0 to 0.2 at level 5. When the level
// does not change, both comparisons hold and there is a single fill between the two fractions.
void OP_ResultsXP::driverFillRange(float& start, float& target) const {
  const ExperienceAwardRecord& r = m_record;
  start = m_shownDriverLevel == r.driverLevelBefore ? r.driverFractionBefore : 0.0f;
  target = m_shownDriverLevel == r.driverLevelAfter ? r.driverFractionAfter : 1.0f;
}

// Levels count from zero in the record and from one on screen, so level 4 reads "5".
void OP_ResultsXP::setDriverLevelText(uint32_t level) {
  (void)KtString::format(m_driverLevelText, sizeof(m_driverLevelText), "%u", level + 1);
  text(kDriverBarLevelValue, m_driverLevelText, false);
}

// Besides hiding, this rewinds the frames and sets alpha back to 1. The fade at the end of a
// ceremony leaves the pieces at alpha 0, and several are shown again for the next level without
// their alpha being set, so they would stay invisible.
void OP_ResultsXP::hideDriverCeremony() {
  for (int32_t child : kCeremonyChildren) show(child, false), frame(child, 0.0f), alpha(child, 1.0f);
}

// One step of the reveal. The fill leads either to the settle or, through the pulse, to the
// ceremony (sub-states 27 to 33, handled by the default case). After a ceremony comes the next
// level, its bounce, and then another fill or the settle. The comparisons take m_stateTime as the
// time spent in the current sub-state.
void OP_ResultsXP::stepDriver() {
  const float t = m_stateTime;
  UiAudioCues* cues = UiAudioCues::get();
  switch (m_subState) {
  case kDriverWait:
    if (t >= tweak(kDriverPause)) {
      for (int32_t child : {kDriverBarHeadAnim, kDriverXpFlash, kDriverXpFlare, kDriverXpFlare1}) show(child, true);
      if (cues != nullptr) cues->playCue235();
      setSubState(kDriverToBar);
    }
    break;
  case kDriverToBar: stepDriverToBar(); break;
  case kDriverFill: stepDriverFill(); break;
  case kDriverBarPulse:
    if (t >= tweak(kDriverPulse)) {
      // The glow switched on by the first fill step is kept through the pulse after a full bar and
      // let go here.
      if (UiProgressBar* driverBar = bar(kDriverBarMain)) driverBar->setGlowHeld(false);
      m_driverCeremonyCue = 0;
      setSubState(kDriverToCeremony);
    }
    break;
  case kDriverNextLevel: {
    // the bar starts again empty under the next level's number
    ++m_shownDriverLevel;
    // The level was raised first because the number, the choice after the bounce and the next fill
    // range are all read from it.
    setDriverLevelText(m_shownDriverLevel);
    if (UiProgressBar* driverBar = bar(kDriverBarMain)) driverBar->setProgress(0.0f);
    show(kDriverBarLevelAnim, true);
    setSubState(kDriverLevelBounce);
    break;
  }
  case kDriverLevelBounce:
    frame(kDriverBarLevelAnim, driverOver(0.0f, 20.0f, t, tweak(kPulseTime)));
    if (t < tweak(kPulseTime)) break;
    frame(kDriverBarLevelAnim, 0.0f);
    // Another fill is needed if more levels follow or the last one has a fraction to show.
    // Reaching level 5 with a final fraction of 0 goes straight to the settle, without a fill from
    // 0 to 0.
    if (m_shownDriverLevel < m_record.driverLevelAfter || m_record.driverFractionAfter > 0.0f) {
      m_driverFillCue = 0;
      setSubState(kDriverFill);
    } else {
      setSubState(kDriverSettle);
    }
    break;
  case kDriverSettle:
    if (t >= tweak(kPulsePause)) setSubState(kDriverDone);
    break;
  case kDriverDone: endDriverReveal(); break;
  default: stepDriverCeremony(); break;
  }
}

// The head and the three flash pieces run frames 0 to 60 together. At the end the head is rewound
// but stays on screen, while the flash pieces are hidden.
void OP_ResultsXP::stepDriverToBar() {
  const float R = tweak(kReactTime);
  for (int32_t child : {kDriverBarHeadAnim, kDriverXpFlash, kDriverXpFlare, kDriverXpFlare1})
    frame(child, driverOver(0.0f, 60.0f, m_stateTime, R));
  if (m_stateTime < R) return;
  frame(kDriverBarHeadAnim, 0.0f);
  for (int32_t child : {kDriverXpFlash, kDriverXpFlare, kDriverXpFlare1}) show(child, false), frame(child, 0.0f);
  // Makes the first step of the coming fill switch on the glow and start the sound.
  m_driverFillCue = 0;
  setSubState(kDriverFill);
}

void OP_ResultsXP::stepDriverFill() {
  float start = 0.0f, target = 0.0f;
  driverFillRange(start, target);
  UiProgressBar* driverBar = bar(kDriverBarMain);
  UiAudioCues* cues = UiAudioCues::get();
  // Runs once per fill. Whoever enters kDriverFill has to clear the flag first, or the bar would
  // fill without its sound and glow.
  if (m_driverFillCue == 0) {
    m_driverFillCue = 1;
    if (driverBar != nullptr) driverBar->setGlowHeld(true);
    if (cues != nullptr) cues->startBarFill(target - start);
  }
  const float G = tweak(kFillTime);
  // The first test also covers a fill time of 0, so there is no division by zero. From 0.6 to 1.0
  // over 2 seconds, the value after 0.5 seconds is 0.7.
  const float value = m_stateTime >= G ? target : start + (target - start) * m_stateTime / G;
  if (cues != nullptr) cues->setProgressParameter(value);
  if (driverBar != nullptr) driverBar->setProgress(value);
  if (m_stateTime >= G) endDriverFill();
}

// Decides what a finished fill leads to: the settle, or the pulse that opens a level ceremony.
void OP_ResultsXP::endDriverFill() {
  float start = 0.0f, target = 0.0f;
  driverFillRange(start, target);
  UiProgressBar* driverBar = bar(kDriverBarMain);
  UiAudioCues* cues = UiAudioCues::get();
  // With a last level of 49, a full bar at level 48 still earns the ceremony for 49, while a full
  // bar at 49 has no next level and settles.
  if (target < 1.0f || static_cast<int32_t>(m_shownDriverLevel) + 1 > maxDriverLevel()) {
    // the race's experience ends inside this level (or at the last one)
    if (driverBar != nullptr) driverBar->setGlowHeld(false);
    if (cues != nullptr) cues->playCue234();
    setSubState(kDriverSettle);
    return;
  }
  if (driverBar != nullptr) driverBar->startPulse();
  if (cues != nullptr) cues->playCue402();
  setSubState(kDriverBarPulse);
}

// Plays one level's ceremony in stages, each waiting for its own time before it prepares the
// pieces of the next. The shown level stays the old one until kDriverNextLevel, after the bars are
// back.
void OP_ResultsXP::stepDriverCeremony() {
  const float t = m_stateTime, W = tweak(kCeremonySwapTime), V = tweak(kRevealTime), N = tweak(kNameTime);
  UiAudioCues* cues = UiAudioCues::get();
  switch (m_subState) {
  case kDriverToCeremony:
    // the bars and the total make way, as for a new licence
    swapOut(W > 0.0f && t < W ? t / W : 1.0f);
    // At the end of this swap the bars and the total are at alpha 0 but still shown, so the swap
    // back only has to raise their alpha.
    if (t < W) break;
    for (int32_t child : {kDriverHeadTransitionAnim, kDriverHeadTransition}) show(child, true), frame(child, 0.0f);
    setSubState(kDriverHeadReveal);
    break;
  case kDriverHeadReveal:
    frame(kDriverHeadTransitionAnim, driverOver(0.0f, 60.0f, t, V));
    if (t < V) break;
    (void)KtString::format(m_newDriverLevelText, sizeof(m_newDriverLevelText), "%u", m_shownDriverLevel + 2);
    for (int32_t child : {kDriverTextTransitionAnim, kDriverTextTransition, kDriverValueTransition, kDriverFlashTransitionAnim})
      show(child, true), frame(child, 0.0f);
    text(kDriverTextTransition, "lng_driver_level", true);
    // The number was formatted as the shown level plus 2: one for the level just reached, one
    // because the screen counts from one. Leaving level 4, which reads "5", announces "6".
    text(kDriverValueTransition, m_newDriverLevelText, false);
    if (cues != nullptr && m_driverCeremonyCue == 0) cues->playCue249();
    // Set even when there is no cue player; kDriverBarPulse clears it again for the next ceremony.
    m_driverCeremonyCue = 1;
    setSubState(kDriverLevelReveal);
    break;
  case kDriverLevelReveal:
    for (int32_t child : {kDriverTextTransitionAnim, kDriverFlashTransitionAnim}) frame(child, driverOver(0.0f, 60.0f, t, V));
    if (t < V) break;
    // Starts at alpha 0 so that the text does not flash up before the next sub-state fades it in.
    show(kNewDriverTextAnim, true), frame(kNewDriverTextAnim, 0.0f), alpha(kNewDriverTextAnim, 0.0f);
    show(kNewDriverText, true), text(kNewDriverText, "lng_driver_level", true);
    setSubState(kDriverTextReveal);
    break;
  case kDriverTextReveal:
    frame(kNewDriverTextAnim, driverOver(0.0f, 30.0f, t, N)), alpha(kNewDriverTextAnim, driverOver(0.0f, 1.0f, t, N));
    if (t < N) break;
    for (int32_t child : {kNewDriverEquipmentAnim, kNewDriverOutfit, kNewDriverKart, kNewDriverPerkSlot}) show(child, true);
    frame(kNewDriverEquipmentAnim, 0.0f);
    if (cues != nullptr) cues->playSuccess();
    setSubState(kDriverEquipment);
    break;
  case kDriverEquipment:
    frame(kNewDriverEquipmentAnim, driverOver(0.0f, 30.0f, t, V));
    if (t >= V) setSubState(kDriverRest);
    break;
  case kDriverRest:
    if (t >= tweak(kRestTime)) setSubState(kDriverFromCeremony);
    break;
  case kDriverFromCeremony:
    // The ceremony fades out over the same swap time in which the bars fade in.
    for (int32_t child : kCeremonyChildren) alpha(child, driverOver(1.0f, 0.0f, t, W));
    swapIn(W > 0.0f && t < W ? t / W : 1.0f);
    if (t < W) break;
    hideDriverCeremony();
    swapIn(1.0f);
    setSubState(kDriverNextLevel);
    break;
  default: break;
  }
}

// Reached both when the reveal runs to its end and when a tap cuts it. Releasing the glow matters
// for the tap, which can come during a fill or pulse while it is still held.
void OP_ResultsXP::endDriverReveal() {
  if (UiProgressBar* driverBar = bar(kDriverBarMain)) driverBar->setGlowHeld(false);
  show(kTapToContinue, true);
  setSubState(kHold);
}

// A tap jumps over all the remaining levels at once and shows the final level and fraction,
// without the ceremonies in between.
void OP_ResultsXP::skipDriver() {
  const uint32_t s = m_subState;
  // a ceremony already on screen finishes its swap back by itself
  if (s == kDriverFromCeremony || s == kDriverDone) return;
  m_skipped = 1;
  // A tap during the fill plays the same cue that endDriverFill plays when a fill ends inside a
  // level.
  if (s == kDriverFill)
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue234();
  hideDriverCeremony();
  // Whatever stage the swap was in, this puts the total at frame 100, the bars at frame 50 and all
  // three at alpha 1.
  swapIn(1.0f);
  for (int32_t child : {kDriverXpFlash, kDriverXpFlare, kDriverXpFlare1}) show(child, false), frame(child, 0.0f);
  frame(kDriverBarHeadAnim, 0.0f), frame(kDriverBarLevelAnim, 0.0f);
  // the bar as the race left it
  m_shownDriverLevel = m_record.driverLevelAfter;
  setDriverLevelText(m_shownDriverLevel);
  // At the last level the bar is shown full, whatever fraction the record holds.
  const bool last = static_cast<int32_t>(m_shownDriverLevel) >= maxDriverLevel();
  if (UiProgressBar* driverBar = bar(kDriverBarMain)) driverBar->setProgress(last ? 1.0f : m_record.driverFractionAfter);
  endDriverReveal();
}
