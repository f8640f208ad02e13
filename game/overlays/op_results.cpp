// op_results: the finish screen of a network race or a daily challenge.
#include "overlays/op_results.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/text/kt_hash.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "overlays/overlay_helpers.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_star_effects.h"
#include "ui/framework/ui_control.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/utils/utils_text.h"

// Plays the finish sequence as a chain of timed sub-states. setSubState() runs a stage's entry
// actions and zeroes m_timer; update() advances the timer while the page is kActive, and step()
// poses the controls from it and picks the next stage. A race passes from the finish caption to
// the position text and, if it qualifies, a trophy; a daily challenge goes from kFlagRest straight
// to kFlagOut and gets no trophy. Both end in kDone, which starts the page's transition off. The
// race result is fetched again at each use, so a change to it in mid-sequence would show.
OVERLAY_DEFINE_TYPE(OP_Results);

namespace {
// These names share their indexes with m_controls, so a name moved here without its constant would
// drive the wrong control.
const UiPageName kResultsChildren[OP_Results::kChildCount] = {
    uiPageName("tap_to_continue"),       uiPageName("finish_text"),
    uiPageName("position_text"),         uiPageName("won_text"),
    uiPageName("lost_text"),             uiPageName("flag_anim"),
    uiPageName("flag_text_anim"),        uiPageName("stars_box"),
    uiPageName("stars_text"),            uiPageName("stars_count"),
    uiPageName("trophy_anim"),           uiPageName("trophy_override"),
    uiPageName("trophy_text_anim"),      uiPageName("trophy_text"),
    uiPageName("trophy_vfx_rays"),       uiPageName("trophy_vfx_star_burst"),
    uiPageName("trophy_vfx_star_radial"), uiPageName("time_target_anim"),
    uiPageName("time_target_title"),     uiPageName("time_target_body"),
    uiPageName("time_current_anim"),     uiPageName("time_current_title"),
    uiPageName("time_current_body")};

using overlay_helpers::kSixth;
using overlay_helpers::kThird;

const UiRaceResult& raceResult() {
  // Stands in when there is no flow manager, so callers can use the reference without a test;
  // being static, it outlives the call.
  static const UiRaceResult none;
  const UiFlowManager* flow = UiFlowManager::instance();
  return flow != nullptr ? flow->raceResult : none;
}

// Gold for the winner, silver for second and third, bronze after.
int32_t trophyTier(int32_t position) { return position <= 0 ? 0 : (position <= 2 ? 1 : 2); }

void formatResultTime(float t, char* buffer, size_t size) {
  const UiCommon* common = UiCommon::instance();
  Utils::formatRaceTimeMinutes(t, buffer, size, 0, 0, nullptr, common != nullptr ? common->getSecondsSeparator() : nullptr, 0.0f);
}
} // namespace

OP_Results::OP_Results(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name) {
  setChildTable(kChildCount, m_controls, kResultsChildren);
}

void OP_Results::loadTweakables() {
  m_pauseAtEnd = GameValueDatabase::findValue("ui.op_results.longerPauseAtEndOfScreen");
  m_trophyTextTime = GameValueDatabase::findValue("ui.op_results.trophyTextTime");
  m_tapAlpha = GameValueDatabase::findValue("ui.op_results.tapToContinueAlpha");
  m_dailyFlagDelay = GameValueDatabase::findValue("ui.op_results.dailyFlagDelay");
}

void OP_Results::show(int32_t child, bool shown) {
  // A control the page did not bind is skipped, here and in the three helpers below. The index
  // itself is not tested and must be below kChildCount.
  if (m_controls[child] != nullptr) m_controls[child]->setShown(shown ? 1 : 0);
}

void OP_Results::frame(int32_t child, float frame60) {
  // Callers count in sixtieths of a second: frame 30 sets the animation to 0.5.
  if (m_controls[child] != nullptr) m_controls[child]->setAnimationFrame(frame60 / 60.0f);
}

void OP_Results::alpha(int32_t child, float value) {
  if (m_controls[child] != nullptr) m_controls[child]->setAlpha(value);
}

void OP_Results::text(int32_t child, const char* key, bool localise) {
  if (m_controls[child] != nullptr) m_controls[child]->setText(key, localise);
}

bool OP_Results::dailyChallenge() const { return raceResult().challengeRace != 0; }

void OP_Results::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  // Starts from a blank page, because the stages mostly show what they need and rely on the rest
  // being hidden.
  for (int32_t i = 0; i < kChildCount; ++i) show(i, false);
  setSubState(kFlagIn);
}

void OP_Results::deactivate(int32_t nextPage, uint8_t parameter) {
  for (int32_t i = 0; i < kChildCount; ++i) show(i, false);
  OverlayPage::deactivate(nextPage, parameter);
}

float OP_Results::getSubStateProgress(float duration) const {
  // A zero or negative duration counts as finished once any time has passed, which also avoids the
  // division.
  if (duration <= 0.0f) return m_timer > 0.0f ? 1.0f : 0.0f;
  const float p = m_timer / duration;
  // The clamp lets a stage that overshoots still land on its exact last frame: 0.6 s of 0.5 gives
  // 1, not 1.2.
  return p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
}

void OP_Results::enterStart() {
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playResultsCue21();
  // Both time panels begin at frame 20, where the kFlagIn ramp picks them up and carries them to
  // 50.
  frame(kTimeTargetAnim, 20.0f);
  frame(kTimeCurrentAnim, 20.0f);
  frame(kFlagAnim, 0.0f);
  frame(kFlagTextAnim, 0.0f);
  text(kFinishText, "lng_hud_msg_finish", true);
  text(kLostText, "lng_lose", true);
  text(kWonText, "lng_win", true);
  text(kTimeTargetTitle, "lng_target_time", true);
  text(kTimeCurrentTitle, "lng_your_time", true);
  // position counts from zero: 0 makes "lng_hud_pos1" and 2 makes "lng_hud_pos3", while a negative
  // value is treated as 0. The key is built now and put on screen in kPosition.
  const UiRaceResult& result = raceResult();
  (void)KtString::format(m_positionText, sizeof(m_positionText), "lng_hud_pos%u",
                         static_cast<uint32_t>(result.position < 0 ? 0 : result.position) + 1u);
  show(kFlagAnim, true);
  show(kFlagTextAnim, true);
  // A race shows only the finish caption; the time panels stay hidden as activate() left them.
  if (result.challengeRace == 0) {
    show(kFinishText, true);
    return;
  }
  formatResultTime(result.dailyTargetTime, m_targetTime, sizeof(m_targetTime));
  show(kTimeTargetAnim, true);
  show(kTimeTargetTitle, true);
  show(kTimeTargetBody, true);
  text(kTimeTargetBody, m_targetTime, false);
  // A failed challenge shows the target time alone; the player's own time appears only after a
  // pass.
  if (result.challengePassed == 0) {
    show(kLostText, true);
    return;
  }
  formatResultTime(result.dailyPlayerTime, m_playerTime, sizeof(m_playerTime));
  show(kWonText, true);
  show(kTimeCurrentAnim, true);
  show(kTimeCurrentTitle, true);
  show(kTimeCurrentBody, true);
  text(kTimeCurrentBody, m_playerTime, false);
}

void OP_Results::enterTrophy() {
  static const char* const kIcons[3] = {"TrophyIcons.Gold", "TrophyIcons.Silver", "TrophyIcons.Bronze"};
  const int32_t tier = trophyTier(raceResult().position);
  show(kTrophyAnim, true);
  // Shown but transparent, since kTrophyIn fades it in from zero.
  alpha(kTrophyAnim, 0.0f);
  frame(kTrophyAnim, 0.0f);
  show(kTrophyOverride, true);
  if (m_controls[kTrophyOverride] != nullptr) m_controls[kTrophyOverride]->setOverrideName(kIcons[tier]);
  // Presets 9, 8, 7 and cues 383, 384, 385 for gold, silver, bronze.
  if (UiControl* burst = m_controls[kTrophyStarBurst];
      burst != nullptr && burst->getTypeCode() == UiControlVfxStarBurst::kTypeCode)
    static_cast<UiControlVfxStarBurst*>(burst)->setColourIndex(9 - tier);
  // Controls are bound by name, so the type code is checked before the static cast; a control of
  // another class keeps its colours.
  if (UiControl* radial = m_controls[kTrophyStarRadial];
      radial != nullptr && radial->getTypeCode() == UiControlVfxStarRadial::kTypeCode)
    static_cast<UiControlVfxStarRadial*>(radial)->setColourIndex(9 - tier);
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue382Plus(1 + tier);
  show(kTrophyText, true);
  text(kTrophyText, "lng_trophy_awarded", true);
  // The burst waits for kTrophyRest, whereas the radial is already visible at frame 0 and moves
  // during kTrophyIn.
  show(kTrophyStarBurst, false);
  frame(kTrophyStarBurst, 0.0f);
  show(kTrophyStarRadial, true);
  frame(kTrophyStarRadial, 0.0f);
  m_raysShown = 0;
}

// Entry actions run before m_subState changes, and the timer then restarts from zero, so time by
// which the last stage overran is not carried over. Entering a stage again replays its actions.
void OP_Results::setSubState(uint32_t s) {
  switch (s) {
  case kFlagIn: enterStart(); break;
  case kPosition:
    show(kFinishText, false);
    show(kPositionText, true);
    text(kPositionText, m_positionText, true);
    break;
  // Lets stepFlagOut() play the caption's exit once in this run.
  case kFlagOut: m_captionOut = 0; break;
  case kTrophyIn: enterTrophy(); break;
  case kTrophyRest:
    frame(kTrophyAnim, 20.0f);
    // The fade in kTrophyIn stops at the last update before kSixth, perhaps at 0.9, so full
    // opacity has to be set here.
    alpha(kTrophyAnim, 1.0f);
    alpha(kTrophyTextAnim, 0.0f);
    frame(kTrophyTextAnim, 0.0f);
    show(kTrophyTextAnim, true);
    show(kTrophyStarBurst, true);
    show(kTapToContinue, true);
    break;
  case kTrophyOut: show(kTapToContinue, false); break;
  case kDone: transitionOff(-1, 1); break;
  default: break;
  }
  m_subState = s;
  m_timer = 0.0f;
  KtLog::outputArgs("GAME", "op_results: sub-state %u\n", s);
}

void OP_Results::preUpdate() {
  OverlayPage::preUpdate();
  // A tap counts only while the trophy rests; during the earlier stages it skips nothing.
  if (getState() != kActive || m_subState != kTrophyRest) return;
  if (overlay_helpers::isTapped(getInput())) setSubState(kTrophyOut);
}

void OP_Results::update(float dt) {
  OverlayPage::update(dt);
  if (getState() != kActive) return;
  // Chosen again on each update from the current input, though the prompt is visible only during
  // kTrophyRest.
  text(kTapToContinue, overlay_helpers::continueKey(getInput()), true);
  alpha(kTapToContinue, GameValueFloat::readEntryNumber(m_tapAlpha));
  // Time counts only in kActive, so the first stage holds its opening pose until then.
  m_timer += dt;
  step(dt);
}

void OP_Results::stepFlagOut() {
  // Two ramps share one timer here: the caption leaves in 0.25 s, the flag and time panels in
  // kThird. The flag stops the caption branch from running again, since p stays at 1 once reached.
  if (m_captionOut == 0) {
    const float p = getSubStateProgress(0.25f);
    frame(kFlagTextAnim, 50.0f + 15.0f * p);
    if (p >= 1.0f) {
      frame(kFlagTextAnim, 0.0f);
      show(kFlagTextAnim, false);
      m_captionOut = 1;
    }
  }
  const float q = getSubStateProgress(kThird);
  frame(kFlagAnim, 50.0f + 20.0f * q);
  // Reverses kFlagIn: the time panels go back from frame 50 to 20 while fading out.
  frame(kTimeTargetAnim, 50.0f - 30.0f * q);
  frame(kTimeCurrentAnim, 50.0f - 30.0f * q);
  alpha(kTimeTargetAnim, 1.0f - q);
  alpha(kTimeCurrentAnim, 1.0f - q);
  if (q < 1.0f) return;
  frame(kFlagAnim, 0.0f);
  show(kFlagAnim, false);
  frame(kFlagTextAnim, 0.0f);
  // A trophy needs all three: not a daily challenge, no active network session, and a non-zero
  // eventProgress. Otherwise the page closes from here.
  const bool trophy = !dailyChallenge() && !NetworkMessaging::get().isSessionActive() && raceResult().eventProgress != 0;
  setSubState(trophy ? kTrophyIn : kDone);
}

void OP_Results::stepTrophyRest() {
  const float e = getSubStateProgress(GameValueFloat::readEntryNumber(m_pauseAtEnd));
  // Runs from frame 3 to 106 over the whole pause; 3 is also what the kTrophyIn ramp gives at
  // twice kSixth.
  frame(kTrophyStarRadial, 3.0f + 103.0f * e);
  const float burst = UiControlVfxStarBurst::getDuration();
  // A duration of zero goes to the other branch, so the division is never reached with it; the
  // same holds for textTime below.
  if (m_timer < burst) {
    frame(kTrophyStarBurst, 70.0f * m_timer / burst);
  } else {
    frame(kTrophyStarBurst, 0.0f);
    show(kTrophyStarBurst, false);
  }
  const float textTime = GameValueFloat::readEntryNumber(m_trophyTextTime);
  if (m_timer < textTime) {
    const float f = m_timer / textTime;
    frame(kTrophyTextAnim, 15.0f * f);
    alpha(kTrophyTextAnim, f);
  } else {
    frame(kTrophyTextAnim, 15.0f);
    alpha(kTrophyTextAnim, 1.0f);
  }
  // The pause running out leads to the same exit as a tap in preUpdate().
  if (e >= 1.0f) setSubState(kTrophyOut);
}

void OP_Results::step(float) {
  switch (m_subState) {
  case kFlagIn: {
    const float p = getSubStateProgress(0.5f);
    // Thirty frames in half a second, so the animation plays at its natural 60 per second.
    frame(kFlagAnim, 30.0f * p);
    frame(kFlagTextAnim, 30.0f * p);
    frame(kTimeTargetAnim, 20.0f + 30.0f * p);
    frame(kTimeCurrentAnim, 20.0f + 30.0f * p);
    alpha(kTimeTargetAnim, p);
    alpha(kTimeCurrentAnim, p);
    if (p >= 1.0f) setSubState(kFlagRest);
    break;
  }
  case kFlagRest:
    // A daily challenge has no position to announce, so it waits for its own delay and skips the
    // caption stages.
    if (dailyChallenge()) {
      if (m_timer >= GameValueFloat::readEntryNumber(m_dailyFlagDelay)) setSubState(kFlagOut);
    } else if (m_timer >= kThird) {
      setSubState(kCaptionIn);
    }
    break;
  case kCaptionIn: {
    const float p = getSubStateProgress(0.25f);
    // Frames 50 to 65 take the finish caption away; at 65 setSubState() swaps in the position
    // text, which kPosition brings on from 65 to 90. stepFlagOut() later reuses 50 to 65 to remove
    // it.
    frame(kFlagTextAnim, 50.0f + 15.0f * p);
    if (p >= 1.0f) setSubState(kPosition);
    break;
  }
  case kPosition: {
    const float p = getSubStateProgress(25.0f / 60.0f);
    frame(kFlagTextAnim, 65.0f + 25.0f * p);
    if (p >= 1.0f) setSubState(kPositionRest);
    break;
  }
  case kPositionRest:
    if (m_timer >= 0.5f) setSubState(kFlagOut);
    break;
  case kFlagOut: stepFlagOut(); break;
  case kTrophyIn: {
    const float p = getSubStateProgress(kThird);
    frame(kTrophyAnim, 20.0f * p);
    if (m_timer < kSixth) {
      alpha(kTrophyAnim, m_timer / kSixth);
    } else {
      // The rays appear once, at the first update past kSixth, when the trophy's fade is over.
      if (m_raysShown == 0) show(kTrophyRays, true), m_raysShown = 1;
      frame(kTrophyStarRadial, 3.0f * (m_timer - kSixth) / kSixth);
    }
    if (p >= 1.0f) setSubState(kTrophyRest);
    break;
  }
  case kTrophyRest: stepTrophyRest(); break;
  case kTrophyOut: {
    const float p = getSubStateProgress(kThird);
    frame(kTrophyAnim, 50.0f + 20.0f * p);
    // These four are faded one by one while the trophy itself plays frames 50 to 70.
    for (int32_t child : {kTrophyTextAnim, kTrophyStarRadial, kTrophyStarBurst, kTrophyRays}) alpha(child, 1.0f - p);
    if (p >= 1.0f) setSubState(kDone);
    break;
  }
  // kDone lands here: the page is already on its way out and has nothing left to pose.
  default: break;
  }
}
