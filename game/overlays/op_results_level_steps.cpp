// op_results_level: the per-frame steps, the level bar and the next-level panel.
#include "overlays/op_results_level.h"

#include "base/core/kt_string.h"
#include "base/math/kt_matrix4.h"
#include "framework/gamevalues/game_value.h"
#include "overlays/op_effects.h"
#include "overlays/overlay_helpers.h"
#include "overlays/overlay_page_manager.h"
#include "progression/tables/player_level_table.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_control.h"
#include "ui/system/ui_facebook_flow.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_tutorial_flags.h"

#include <cmath>
#include <cstring>

namespace {
// Indexes into m_values, one per entry of that eleven-element array. A new name needs a matching
// slot in the array, and the order has to agree with the order in which the entries are loaded.
enum LevelValue : int32_t {
  kTimeNextArrow, kEffectScale, kEffectSpeed, kPipScale, kNumBarFlash, kCcTransitionLength, kSkipLevelDisplayAfter,
  kSkipLevelPulseSpeed, kSkipLevelPulseScale, kStarFlashAlpha, kTapAlpha
};
// Indexes into m_frames, passed to frameValue. They come in start and end pairs: a step blends
// from start to end to bring an element in, and for the flag root, panel and ceremony it swaps the
// two to take it out again.
enum LevelFrame : int32_t {
  kFlagRootStart, kFlagRootEnd, kObjectInStart, kObjectInEnd, kObjectOutStart, kObjectOutEnd, kPanelStart, kPanelEnd,
  kCeremonyStart, kCeremonyEnd, kLevelStart, kLevelEnd, kNextStart, kNextEnd
};
constexpr float kTwoPi = 6.28318530718f;

float levelLerp(float a, float b, float t) { return a + (b - a) * t; }

// Without a flow manager this returns a shared default result, so the steps can read its fields
// with no null check.
const UiRaceResult& stepRaceResult() {
  static const UiRaceResult none;
  const UiFlowManager* flow = UiFlowManager::instance();
  return flow != nullptr ? flow->raceResult : none;
}
} // namespace

// The timer advances before step, so this frame's progress already includes dt. stepNextPanel
// comes last because it draws the level bar from m_displayedXp and the sub-state, both of which
// step may have just changed.
void OP_ResultsLevel::update(float dt) {
  OverlayPage::update(dt);
  if (getState() != kActive) return;
  text(kTextContinue, overlay_helpers::continueKey(getInput()), true);
  alpha(kTextContinue, GameValueFloat::readEntryNumber(m_values[kTapAlpha]));
  m_timer += dt;
  step(dt);
  stepNextPanel(dt);
}

// Starts the next stretch of the bar, or the first pip tutorial in its place when the level has
// pips and the tutorial is still due. In that case kBarUpdate is not entered from here.
void OP_ResultsLevel::barStart() {
  const PlayerLevelTable* table = PlayerLevelTable::get();
  const uint32_t level = levelOf(m_barEnd);
  const bool pips = table != nullptr && table->getNumPips(level + 1, -1) > 0;
  if (level <= 28 && pips && UiTutorials::shouldShow(31) != 0) {
    setSubState(kPipTutorial1, true);
    return;
  }
  setSubState(kBarUpdate, true);
}

// Prepares one segment of the fill. A segment stops at the next pip or level boundary or at the
// race's final experience, whichever comes first, so a large gain is played as a chain of
// segments. With a pip running from 100 to 200 and a race going from 150 to 400, the first segment
// is 150 to 200 and the next one starts at 200.
void OP_ResultsLevel::enterBarUpdate() {
  const PlayerLevelTable* table = PlayerLevelTable::get();
  const UiRaceResult& result = stepRaceResult();
  // The first segment starts from the experience held before the race; later ones carry on from
  // where the last one ended.
  m_barStart = m_barStarted != 0 ? m_barEnd : result.levelXpBefore;
  uint32_t end = m_barStart;
  float fraction = 0.0f;
  const uint32_t next = table != nullptr ? table->getNextPipXp(m_barStart, -1) : PlayerLevelTable::kNoPip;
  // at the last level there is no boundary to fill towards: the bar stays
  if (next != PlayerLevelTable::kNoPip && next > m_barStart) {
    end = result.levelXpAfter < next ? result.levelXpAfter : next;
    // Keeps a final value below the start from wrapping the unsigned subtraction that follows.
    if (end < m_barStart) end = m_barStart;
    const uint32_t pipFrom = table->getPipProgress(m_barStart, -1).second;
    // The share is taken of the whole pip, not of what is left of it, so the bar fills a given pip
    // at one speed wherever it starts. For 150 to 200 in a pip of 100 to 200 it is 0.5, and the
    // segment lasts half of the full duration.
    fraction = next > pipFrom ? static_cast<float>(end - m_barStart) / static_cast<float>(next - pipFrom) : 0.0f;
  }
  m_barEnd = end;
  m_segmentDuration = fraction * duration(kBarUpdate);
  m_barStarted = 1;
  // Nothing to fill: the glow and the loop sound are left out, and stepBar treats the zero length
  // as already complete.
  if (m_segmentDuration <= 0.0f) {
    frame(kLevelBarGlow, 0.0f);
    m_emptySegment = 1;
    return;
  }
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playProgressLoop(fraction);
  frame(kLevelBarGlow, 10.0f);
}

// Decides what follows once the ceremony has gone. A bought skip closes the screen without filling
// further; otherwise the bar either rests, having reached the final experience, or goes on with
// its next segment.
void OP_ResultsLevel::afterLevelDown() {
  if (m_skipBought != 0) {
    finish();
  } else if (m_barEnd >= stepRaceResult().levelXpAfter) {
    setSubState(kBarDelay, true);
  } else {
    barStart();
  }
}

// A boss race takes precedence over stars, and practice or a race without stars goes straight to
// the experience count.
void OP_ResultsLevel::afterPanelSettle() {
  const UiRaceResult& result = stepRaceResult();
  if (result.bossRace != 0) {
    text(kPanelBossTextResult, result.won != 0 ? "lng_boss_won" : "lng_boss_lost", true);
    show(kPanelBossAnimResult, true), frame(kPanelBossAnimResult, 0.0f), alpha(kPanelBossAnimResult, 0.0f);
    setSubState(kBossResult, true);
  } else if (result.stars <= 0 || result.practice != 0) {
    setSubState(kExperience, true);
  } else {
    // stepStarResult reads this as a one-based count and does nothing while it is zero, so the
    // index has to be raised on entry to kStarResult before a star can play.
    m_starIndex = 0;
    setSubState(kStarResult, true);
  }
}

// Runs the opening chain, where each sub-state hands over to the next when its progress reaches 1.
// The title text comes in with the flag, goes out in kFlagDown and comes in again in kFlagUp,
// before the panel appears.
void OP_ResultsLevel::stepFlagAndPanel(float p) {
  const bool end = p >= 1.0f;
  switch (m_subState) {
  case kFlagOn:
    frame(kFlagIconAnim, levelLerp(frameValue(kObjectInStart), frameValue(kObjectInEnd), p));
    frame(kFlagTextAnim, levelLerp(frameValue(kObjectInStart), frameValue(kObjectInEnd), p));
    alpha(kFlagRootAnim, p);
    if (end) setSubState(kTitleDelay, true);
    break;
  case kTitleDelay:
    if (end) setSubState(kFlagDown, true);
    break;
  case kFlagDown:
    frame(kFlagTextAnim, levelLerp(frameValue(kObjectOutStart), frameValue(kObjectOutEnd), p));
    if (end) setSubState(kFlagUp, true);
    break;
  case kFlagUp:
    frame(kFlagTextAnim, levelLerp(frameValue(kObjectInStart), frameValue(kObjectInEnd), p));
    if (end) setSubState(kPanelOn, true);
    break;
  case kPanelOn:
    frame(kFlagRootAnim, levelLerp(frameValue(kFlagRootStart), frameValue(kFlagRootEnd), p));
    frame(kPanelRootAnim, levelLerp(frameValue(kPanelStart), frameValue(kPanelEnd), p));
    alpha(kPanelRootAnim, p);
    if (end) setSubState(kPanelSettle, true);
    break;
  case kPanelSettle:
    if (end) afterPanelSettle();
    break;
  default: break;
  }
}

// Plays the flash of one star, then re-enters the same sub-state for the next star or moves on to
// the experience count.
void OP_ResultsLevel::stepStarResult(float p) {
  const int32_t star = static_cast<int32_t>(m_starIndex) - 1;
  if (star < 0 || star > 2) return;
  // Full opacity for the first half, then a straight fade to zero: p of 0.25 gives 1, p of 0.75
  // gives 0.5.
  const float a = (1.0f - p < 0.5f ? 1.0f - p : 0.5f) * 2.0f;
  for (int32_t c : {kPanelStarExAnim, kPanelStarExAnim2, kPanelStarExFlash, kPanelStarExFlash2}) show(c + star, true);
  frame(kPanelStarExAnim + star, 20.0f * p), frame(kPanelStarExAnim2 + star, 20.0f * p);
  alpha(kPanelStarExAnim + star, a);
  alpha(kPanelStarExAnim2 + star, a * GameValueFloat::readEntryNumber(m_values[kStarFlashAlpha]));
  // The star's own time being up is not enough; the effects overlay must also have finished before
  // the next star starts.
  if (p < 1.0f || !effectsIdle()) return;
  for (int32_t c : {kPanelStarExAnim, kPanelStarExAnim2, kPanelStarExFlash, kPanelStarExFlash2}) show(c + star, false);
  const int32_t stars = stepRaceResult().stars;
  // The panel has three stars, so a higher result is capped. With two stars, index 1 plays another
  // and index 2 leaves for the experience count.
  if (static_cast<int32_t>(m_starIndex) < (stars > 3 ? 3 : stars)) {
    setSubState(kStarResult, true);
  } else {
    setSubState(kExperience, true);
  }
}

// Counts up the earned and VIP experience, then loops through bar segments. A segment ending on a
// boundary flashes and leads to a pip award or a level-up; one ending elsewhere goes to the next
// segment or to the closing delay.
void OP_ResultsLevel::stepBar(float p) {
  const PlayerLevelTable* table = PlayerLevelTable::get();
  UiAudioCues* cues = UiAudioCues::get();
  const UiRaceResult& result = stepRaceResult();
  switch (m_subState) {
  case kExperience:
    (void)KtString::format(m_xpText, sizeof(m_xpText), "%d", static_cast<int32_t>(p * static_cast<float>(result.experienceGained)));
    text(kPanelXpValue, m_xpText, false);
    if (p < 1.0f) break;
    if (cues != nullptr) cues->playCue339();
    if (result.experienceVip > 0) setSubState(kVip, true);
    else barStart();
    break;
  case kVip:
    (void)KtString::format(m_vipText, sizeof(m_vipText), "+ %d %s", static_cast<int32_t>(p * static_cast<float>(result.experienceVip)),
                           UiCommon::localised("lng_xp"));
    text(kPanelVipText, m_vipText, false);
    if (p < 1.0f) break;
    if (cues != nullptr) cues->playCue339();
    barStart();
    break;
  case kBarUpdate: {
    // Timed by m_segmentDuration instead of p, because a partly filled pip takes just its share of
    // the full duration. A zero length counts as done, which also avoids a division by zero.
    const float q = m_segmentDuration > 0.0f ? (m_timer < m_segmentDuration ? m_timer / m_segmentDuration : 1.0f) : 1.0f;
    m_displayedXp = static_cast<uint32_t>(levelLerp(static_cast<float>(m_barStart), static_cast<float>(m_barEnd), q));
    if (q < 1.0f) {
      if (cues != nullptr && table != nullptr) cues->setProgressParameter(table->getPipProgress(m_displayedXp, -1).first);
      break;
    }
    // Sets the exact end, since the float blend above can lose the low digits of a large value.
    m_displayedXp = m_barEnd;
    const bool boundary = table != nullptr && (table->isLevelStart(m_barEnd, -1) || table->isPipStart(m_barEnd, -1));
    if (!boundary) {
      if (cues != nullptr) cues->playCue234();
      if (m_displayedXp < result.levelXpAfter) barStart();
      else setSubState(kBarDelay, true);
      break;
    }
    if (cues != nullptr) cues->setProgressParameter(1.0f), cues->playCue234();
    // Holds the display one point short of the boundary. setBarGraphics derives level and pip from
    // this value, so at the boundary itself the bar would jump to the empty start of the next pip
    // during the flash. With a boundary at 200 it shows 199, the nearly full old pip.
    m_displayedXp = m_barEnd - 1;
    setSubState(kBarFlash, true);
    break;
  }
  case kBarFlash: {
    // Turns a sine into a glow between 0 and 1, with as many cycles as the tweakable says. It
    // starts from the middle, at frame 5 of 10.
    const float s = (std::sin(p * GameValueFloat::readEntryNumber(m_values[kNumBarFlash]) * kTwoPi) + 1.0f) * 0.5f;
    frame(kLevelBarGlow, 10.0f * s);
    if (p < 1.0f) break;
    // The level test comes first, so a boundary that starts a new level gets the ceremony rather
    // than a plain pip award.
    if (table != nullptr && table->isLevelStart(m_barEnd, -1)) setSubState(kLevelUp, true);
    else setSubState(kPip, true);
    break;
  }
  case kBarDelay: {
    if (p < 1.0f) break;
    const float after = GameValueFloat::readEntryNumber(m_values[kSkipLevelDisplayAfter]);
    // The skip offer needs three things: a level at or above the tweakable threshold, a next level
    // of at most 29, and a price from the level table. Otherwise the screen finishes.
    if (static_cast<float>(result.levelAfter) >= after && result.nextLevel <= 29 && computeSkipPrice() != kNoSkip) {
      if (cues != nullptr) cues->playPanelClose();
      setSubState(kBarOff, false);
    } else {
      finish();
    }
    break;
  }
  default: break;
  }
}

void OP_ResultsLevel::animatePipStar(float p) {
  const PlayerLevelTable* table = PlayerLevelTable::get();
  // The star belongs to the level that was being filled. After a level-up m_barEnd is already the
  // first point of the new level, so the point before it is looked up; zero is kept from wrapping.
  const int32_t pips = table != nullptr ? table->getNumPips(levelOf(m_barEnd > 0 ? m_barEnd - 1 : 0) + 1, -1) : 0;
  // pip star k of a level with n pips is the child numbered n - k
  const int32_t child = pips - static_cast<int32_t>(m_pipAwarded);
  // With four pips and pip 1 awarded, child 3 is animated. Numbers outside 1 to 6 have no star
  // control and are skipped, as happens for a level without pips.
  if (child >= 1 && child <= 6) frame(kLevelPipStar + child - 1, 20.0f * p);
}

// Follows the effects overlay as much as its own timer: the overlay's prize sub-state drives the
// cc count and the fades. Earned levels leave through kLevelGems and kCeremonyOut, bought ones
// through kLevelDown.
void OP_ResultsLevel::stepCeremony(float dt, float p) {
  OverlayPageManager* manager = getOverlayManager();
  auto* effects = manager != nullptr ? static_cast<OP_Effects*>(manager->getOverlay(OverlayPageManager::kEffects)) : nullptr;
  const int32_t effect = effectsSubState();
  switch (m_subState) {
  case kLevelUp:
    alpha(kScreenFade, p);
    frame(kCeremonyRootAnim, levelLerp(frameValue(kCeremonyStart), frameValue(kCeremonyEnd), p));
    animatePipStar(p);
    // one more frame at the end so the last pose is drawn
    if (p >= 1.0f && m_latch++ != 0) setSubState(kLevelDelay, true);
    break;
  case kLevelDelay: {
    // A bought level keeps its ceremony visible here, because kLevelDown still has to play its
    // exit animation.
    if (effect == OP_Effects::kPrizeOff && m_skipBought == 0 && effects != nullptr) alpha(kCeremonyRootAnim, effects->getAlpha());
    const float length = GameValueFloat::readEntryNumber(m_values[kCcTransitionLength]);
    // The cc count has its own timer, which advances only while the prize is on show, so time
    // spent in other phases of the overlay does not use it up.
    if (effect == OP_Effects::kPrizeShown) {
      m_ccTimer += dt;
      const float t = length > 0.0f ? (m_ccTimer < length ? m_ccTimer / length : 1.0f) : 1.0f;
      (void)KtString::format(m_ceremonyCcText, sizeof(m_ceremonyCcText), "%d %s",
                             static_cast<int32_t>(levelLerp(static_cast<float>(m_ccFrom), static_cast<float>(m_ccTo), t)),
                             UiCommon::localised("lng_cc"));
      text(kCeremonyTextCc, m_ceremonyCcText, false);
      const uint32_t level = levelOf(m_barEnd);
      // Levels 1 to 3 map to tutorials 21 to 23. The hint waits until the cc count has run its
      // full length.
      if (m_ccTimer >= length && level >= 1 && level <= 3 && !UiTutorials::isDone(20 + static_cast<int32_t>(level))) {
        static const char* const kPad[3] = {"lng_fe_tutorial_levelup_1_pad", "lng_fe_tutorial_levelup_2_pad", "lng_fe_tutorial_levelup_3_pad"};
        static const char* const kTouch[3] = {"lng_fe_tutorial_levelup_1", "lng_fe_tutorial_levelup_2", "lng_fe_tutorial_levelup_3"};
        // Pausing the overlay stops the prize from leaving while the hint is up.
        if (effects != nullptr) effects->setPaused(true);
        const bool pad = std::strcmp(overlay_helpers::continueKey(getInput()), "lng_press_a_to_continue") == 0;
        showHint((pad ? kPad : kTouch)[level - 1], kTutorialPointLevel);
        setSubState(kLevelTutorial, false);
        break;
      }
    } else if (effect == OP_Effects::kPrizeOff) {
      (void)KtString::format(m_ceremonyCcText, sizeof(m_ceremonyCcText), "%d %s", m_ccTo, UiCommon::localised("lng_cc"));
      // Writes the final cc value, in case the prize goes off before the count has finished.
      text(kCeremonyTextCc, m_ceremonyCcText, false);
    }
    // The second argument runs the entry actions of kLevelGems for an earned level, while
    // kLevelDown is entered without its own.
    if (effectsIdle()) setSubState(m_skipBought != 0 ? kLevelDown : kLevelGems, m_skipBought == 0);
    break;
  }
  case kLevelGems:
    if (effect == OP_Effects::kPrizeOff) setSubState(kCeremonyOut, true);
    break;
  case kCeremonyOut: {
    // Progress is read from the overlay instead of m_timer, to stay in step with it; with no
    // overlay it counts as finished.
    const float q = effects != nullptr ? effects->getProgress() : 1.0f;
    alpha(kScreenFade, q);
    alpha(kCeremonyRootAnim, 1.0f - q);
    // The comma keeps both calls under the condition, so the bar does not resume until the effects
    // are idle.
    if (effectsIdle()) show(kScreenFade, false), afterLevelDown();
    break;
  }
  case kLevelDown:
    alpha(kScreenFade, 1.0f - p);
    // The same frames as in kLevelUp, played backwards.
    frame(kCeremonyRootAnim, levelLerp(frameValue(kCeremonyEnd), frameValue(kCeremonyStart), p));
    if (p >= 1.0f) show(kScreenFade, false), afterLevelDown();
    break;
  default: break;
  }
}

// Awards a pip inside a level: the star animation, the second pip tutorial if it is due, then the
// gem effect, after which the bar rests or fills on.
void OP_ResultsLevel::stepAwards(float p) {
  OverlayPageManager* manager = getOverlayManager();
  auto* effects = manager != nullptr ? static_cast<OP_Effects*>(manager->getOverlay(OverlayPageManager::kEffects)) : nullptr;
  switch (m_subState) {
  case kPip:
    animatePipStar(p);
    if (p < 1.0f) break;
    if (UiTutorials::shouldShow(32) != 0) setSubState(kPipTutorial2, true);
    else setSubState(kPipGems, true);
    break;
  case kPipGems:
    alpha(kScreenFade, effects != nullptr ? effects->getProgress() : 1.0f);
    if (!effectsIdle()) break;
    show(kScreenFade, false);
    if (m_barEnd >= stepRaceResult().levelXpAfter) {
      frame(kLevelBarGlow, 0.0f);
      setSubState(kBarDelay, true);
    } else {
      // Releases the point held back for the flash, so the next segment begins at the start of the
      // new pip. kBarUpdate is entered directly, not through barStart, so the first pip tutorial
      // is not considered here.
      m_displayedXp = m_barEnd;
      setSubState(kBarUpdate, true);
    }
    break;
  default: break;
  }
}

// Takes the level bar away, brings in the skip offer and finally plays the exit. The pip and skip
// tutorials and kDone also arrive here but have no case, so they stay put until something outside
// these steps changes the sub-state.
void OP_ResultsLevel::stepClosing(float p) {
  switch (m_subState) {
  case kBarOff:
    frame(kLevelRootAnim, levelLerp(frameValue(kLevelStart), frameValue(kLevelEnd), p));
    if (p >= 1.0f) setSubState(kSkipOn, true);
    break;
  case kSkipOn:
    frame(kNextRootAnim, levelLerp(frameValue(kNextStart), frameValue(kNextEnd), p));
    if (p < 1.0f) break;
    show(kTextContinue, true);
    // The skip hint appears until tutorial 24 is marked done; after that the offer goes straight
    // to its delay.
    if (UiTutorials::isDone(24)) {
      setSubState(kSkipDelay, true);
    } else {
      showHint("lng_fe_tutorial_levelup_skip", kTutorialPointSkip);
      setSubState(kSkipTutorial, true);
    }
    break;
  case kSkipDelay: {
    // the delay waits while the screen fades
    const OverlayPageManager* manager = getOverlayManager();
    if (manager != nullptr && manager->isScreenFadeActive()) m_timer = 0.0f;
    // Compares the timer itself, since p was worked out before the reset above and would be out of
    // date.
    if (m_timer >= duration(kSkipDelay)) finish();
    break;
  }
  case kSocialPost: {
    const UiFacebookFlow* social = UiFacebookFlow::instance();
    // With no social flow there is nothing to wait for, so the exit starts at once.
    if (social == nullptr || !social->isBusy()) setSubState(kOff, true);
    break;
  }
  case kOff:
    frame(kFlagIconAnim, levelLerp(frameValue(kObjectOutStart), frameValue(kObjectOutEnd), p));
    frame(kFlagTextAnim, levelLerp(frameValue(kObjectOutStart), frameValue(kObjectOutEnd), p));
    frame(kFlagRootAnim, levelLerp(frameValue(kFlagRootEnd), frameValue(kFlagRootStart), p));
    alpha(kFlagRootAnim, 1.0f - p);
    frame(kPanelRootAnim, levelLerp(frameValue(kPanelEnd), frameValue(kPanelStart), p));
    alpha(kPanelRootAnim, 1.0f - p);
    if (p >= 1.0f) setSubState(kDone, true);
    break;
  default: break;
  }
}

// Chooses the handler by ranges of SubState, so the enum's order matters: a value inserted inside
// a range goes to that range's handler, and one outside them all falls to stepClosing. Progress is
// read once, before a handler can change the sub-state.
void OP_ResultsLevel::step(float dt) {
  const float p = progress(m_subState);
  if (m_subState <= kPanelSettle) {
    stepFlagAndPanel(p);
  } else if (m_subState == kStarResult) {
    stepStarResult(p);
  } else if (m_subState == kBossResult) {
    alpha(kPanelBossText, 1.0f - p);
    frame(kPanelBossAnimResult, 30.0f * p), alpha(kPanelBossAnimResult, p);
    if (p >= 1.0f) setSubState(kExperience, true);
  } else if (m_subState >= kExperience && m_subState <= kBarDelay) {
    stepBar(p);
  } else if (m_subState >= kLevelUp && m_subState <= kLevelDown) {
    stepCeremony(dt, p);
  } else if (m_subState == kPip || m_subState == kPipGems) {
    stepAwards(p);
  } else {
    stepClosing(p);
  }
}

// Rebuilds the bar and its stars from m_displayedXp alone, apart from the star being awarded,
// whose frame was set earlier in the same update and would be overwritten here.
void OP_ResultsLevel::setBarGraphics() {
  const PlayerLevelTable* table = PlayerLevelTable::get();
  if (table == nullptr) return;
  const uint32_t level = levelOf(m_displayedXp);
  const int32_t pips = table->getNumPips(level + 1, -1);
  // Counts segments rather than pips: n pips cut the level into n + 1 stretches. A negative count
  // from the table is treated as no pips.
  m_pipCount = static_cast<uint32_t>(pips < 0 ? 0 : pips) + 1u;
  m_pipIndex = table->getPipForXp(level, m_displayedXp, -1);
  const float fraction = table->getPipProgress(m_displayedXp, -1).first;
  // the bar and its nodes run one second of animation from empty to full
  frame(kLevelBar, 60.0f * fraction);
  frame(kLevelBarNodeEmpty, 60.0f * fraction);
  frame(kLevelBarNodeFull, 60.0f * fraction);
  // without the bar's animation the nodes still show the fill: they meet at the fraction
  placeAlongBar(kLevelBarNodeFull, 0.0f, fraction);
  placeAlongBar(kLevelBarNodeEmpty, fraction, 1.0f);
  for (uint32_t i = 1; i <= 6; ++i) {
    // Shows the one base graphic whose number equals the pip count, or none for a level without
    // pips.
    show(kLevelPipBase + static_cast<int32_t>(i) - 1, i == m_pipCount - 1);
    // star i counts from the end of the row: it stands for pip (pips - i)
    const int32_t pip = pips - static_cast<int32_t>(i);
    show(kLevelPipStar + static_cast<int32_t>(i) - 1, i + 1 <= m_pipCount);
    // the star being awarded plays its own animation
    if ((m_subState == kLevelUp || m_subState == kPip) && pip == static_cast<int32_t>(m_pipAwarded)) continue;
    // Stars for pips already passed are lit. With three pips and m_pipIndex at 1, star 3 stands
    // for pip 0 and is lit, while stars 1 and 2 stay dark.
    frame(kLevelPipStar + static_cast<int32_t>(i) - 1, pip >= 0 && static_cast<uint32_t>(pip) < m_pipIndex ? 10.0f : 0.0f);
  }
}

void OP_ResultsLevel::placeAlongBar(int32_t child, float from, float to) {
  UiControl* node = m_controls[child];
  if (node == nullptr) return;
  // the node's own span is the bar's length, centred: it keeps the part from..to of it
  KtMatrix4 placed;
  placed.col[0].x = to - from;
  // Moves the centre of the scaled node. Going from 0.25 to 1 gives a scale of 0.75 and an offset
  // of 0.125, so a unit-wide node covers -0.25 to 0.5, the last three quarters of the bar.
  placed.col[3].x = 0.5f * (from + to) - 0.5f;
  node->setMatrix(placed);
  node->setOverrideName("DefaultPosition");
}

// Animates the skip offer and also refreshes the level bar. The arrow timer runs even while the
// offer is hidden; the pulse advances only while it is shown.
void OP_ResultsLevel::stepNextPanel(float dt) {
  m_arrowTimer += dt;
  if (m_arrowTimer > GameValueFloat::readEntryNumber(m_values[kTimeNextArrow])) {
    // The surplus time is dropped, so a long frame moves the arrows on by one place at most.
    m_arrowTimer = 0.0f;
    m_arrowIndex = (m_arrowIndex + 1) % 3;
  }
  if (m_controls[kNextRootAnim] != nullptr && m_controls[kNextRootAnim]->getShown() != 0) {
    for (uint32_t i = 0; i < 3; ++i) {
      show(kNextArrowOn + static_cast<int32_t>(i), i == m_arrowIndex);
      show(kNextArrowOff + static_cast<int32_t>(i), i != m_arrowIndex);
    }
    m_pulseAngle += GameValueFloat::readEntryNumber(m_values[kSkipLevelPulseSpeed]) * dt;
    // The panel swings around its normal size by the tweakable amount: 0.05 would give scales
    // between 0.95 and 1.05.
    const float scale = 1.0f + std::sin(m_pulseAngle) * GameValueFloat::readEntryNumber(m_values[kSkipLevelPulseScale]);
    if (UiControl* panel = m_controls[kNextPanelRoot]) {
      KtMatrix4 m;
      m.col[0].x = m.col[1].y = m.col[2].z = scale;
      panel->setMatrix(m);
    }
  }
  // While the bar is hidden this is skipped, so m_pipCount and m_pipIndex are not refreshed from
  // here until it is shown again.
  if (m_controls[kLevelRootAnim] != nullptr && m_controls[kLevelRootAnim]->getShown() != 0) setBarGraphics();
}
