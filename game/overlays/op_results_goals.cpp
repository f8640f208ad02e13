// op_results_goals: the goal pills after a race.
#include "overlays/op_results_goals.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "framework/analytics/analytics_system.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "overlays/overlay_helpers.h"
#include "overlays/overlay_page_manager.h"
#include "progression/unlocks/unlock_system.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_goal_pill.h"
#include "ui/framework/ui_control.h"
#include "ui/system/ui_tutorial_flags.h"

#include <algorithm>

// Sequences three goal pills through sub-states: entry, an optional tutorial hint, progress, the
// swap to new goals, a hold and a fade-out. activate resets the run, update advances one shared
// timer and calls step, and preUpdate handles the taps that cut a wait short. Both routes meet in
// nextPill, which starts the next pill or, after the last, uses m_achieved to choose between the
// swap and the hold. setSubState restarts the timer, except when a tap ends the hold. The pills
// play their own animations, and this class reads their state to learn when to move on.
OVERLAY_DEFINE_TYPE(OP_ResultsGoals);

namespace {
// The order must match enum Child, because the controls are read by those indexes. The three goals
// must stay adjacent, since pill() looks up kGoal0 + i.
const UiPageName kGoalsChildren[OP_ResultsGoals::kChildCount] = {
    uiPageName("tap_to_continue"), uiPageName("goals_container_anim"),
    uiPageName("goal[0]"),         uiPageName("goal[1]"),
    uiPageName("goal[2]"),         uiPageName("tutorial_point_goal")};

constexpr int32_t kGoalsResultsTrigger = 35;
constexpr int32_t kGoalsTutorial = 5;
constexpr uint8_t kHintLayer = 10;

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
} // namespace

OP_ResultsGoals::OP_ResultsGoals(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator,
                                 const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name) {
  setChildTable(kChildCount, m_controls, kGoalsChildren);
}

void OP_ResultsGoals::loadTweakables() {
  // The entries are looked up once here; value() reads the number again at each use.
  m_transition = GameValueDatabase::findValue("ui.op_results_goals.screen_transition_duration");
  m_stagger = GameValueDatabase::findValue("ui.op_results_goals.screen_enter_pill_stagger");
  m_newGoalStagger = GameValueDatabase::findValue("ui.op_results_goals.stagger_new_goals_time");
  m_hold = GameValueDatabase::findValue("ui.op_results_goals.hold_end_screen");
  m_offTime = GameValueDatabase::findValue("ui.op_results_goals.goals_transition_off_time");
  m_tapAlpha = GameValueDatabase::findValue("ui.op_results.tapToContinueAlpha");
}

float OP_ResultsGoals::value(const GameValueEntry* entry) const { return GameValueFloat::readEntryNumber(entry); }

// Takes 0 to 2. The result is null for an absent control or one of another type, so callers test
// it before use.
UiControlGoalPill* OP_ResultsGoals::pill(int32_t i) const {
  UiControl* control = m_controls[kGoal0 + i];
  // a control of another class under a pill's name is no pill
  return control != nullptr && control->getTypeCode() == UiControlGoalPill::kTypeCode ? static_cast<UiControlGoalPill*>(control)
                                                                                      : nullptr;
}

void OP_ResultsGoals::show(int32_t child, bool shown) {
  if (m_controls[child] != nullptr) m_controls[child]->setShown(shown ? 1 : 0);
}

void OP_ResultsGoals::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  AnalyticsSystem::postTrigger(kGoalsResultsTrigger);
  if (UiControl* container = m_controls[kContainer]) {
    container->setShown(1);
    container->setAnimationFrame(0.0f);
  }
  for (int32_t i = 0; i < kPills; ++i) {
    if (UiControlGoalPill* p = pill(i)) {
      p->setGoalIndex(i);
      // Frame numbers are divided by 60 before they are passed on, so frame 10 becomes about
      // 0.167.
      p->setEnterFrame(kPillOutFrame / 60.0f);
    }
    // Left over from an earlier showing, these flags would skip the entry cue, swap goals that
    // were not achieved or count a reveal as finished.
    m_achieved[i] = 0, m_entered[i] = 0, m_revealDone[i] = 0;
  }
  m_current = 0;
  setSubState(kEnter);
}

void OP_ResultsGoals::deactivate(int32_t nextPage, uint8_t parameter) {
  for (int32_t i = 0; i < kChildCount; ++i) show(i, false);
  OverlayPage::deactivate(nextPage, parameter);
}

void OP_ResultsGoals::setSubState(uint32_t s) {
  m_subState = s;
  m_timer = 0.0f;
  KtLog::outputArgs("GAME", "op_results_goals: sub-state %u\n", s);
}

void OP_ResultsGoals::enterWithPrompt(uint32_t s) {
  show(kTapToContinue, true);
  setSubState(s);
}

void OP_ResultsGoals::startCurrentPill() {
  if (UiControlGoalPill* p = pill(m_current)) p->startProgress();
}

void OP_ResultsGoals::resetPills() {
  for (int32_t i = 0; i < kPills; ++i)
    if (UiControlGoalPill* p = pill(i)) p->reset();
}

// Reached when a pill has finished, or from a tap that has moved m_current past the end. At 0 or 1
// it goes on to the next pill; at 2 or 3 it closes the progress phase.
void OP_ResultsGoals::nextPill() {
  if (m_current < kPills - 1) {
    ++m_current;
    startCurrentPill();
    setSubState(kProgress);
    return;
  }
  const bool any = std::any_of(m_achieved, m_achieved + kPills, [](uint8_t a) { return a != 0; });
  if (!any) {
    enterWithPrompt(kHold);
    return;
  }
  for (int32_t i = 0; i < kPills; ++i)
    if (UiControlGoalPill* p = pill(i)) p->hold();
  // The refresh comes before the first reveal starts, and after every pill has been put on hold.
  if (UnlockSystem* unlocks = UnlockSystem::instance()) unlocks->refreshGoals(UiCommon::getLeadPlayer(), true, true);
  setSubState(kNewGoals);
  // Just the first achieved pill starts here; stepNewGoals starts the others by the stagger. With
  // flags 0, 1, 1, pill 1 begins now and pill 2 one stagger later. A pill that cannot start is
  // marked done, so the reveal does not wait for it.
  for (int32_t i = 0; i < kPills; ++i) {
    if (m_achieved[i] == 0) continue;
    UiControlGoalPill* p = pill(i);
    if (p != nullptr) p->startNewGoalIntro();
    if (p == nullptr || p->state != UiControlGoalPill::kExchanging) m_revealDone[i] = 1;
    break;
  }
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue310();
}

void OP_ResultsGoals::preUpdate() {
  OverlayPage::preUpdate();
  if (getState() != kActive) return;
  const bool tapped = m_subState == kTutorial ? overlay_helpers::isHintDismissed(getInput()) : overlay_helpers::isTapped(getInput());
  if (!tapped) return;
  switch (m_subState) {
  case kTutorial:
    if (OverlayPageManager* manager = getOverlayManager()) manager->hideHelp();
    startCurrentPill();
    enterWithPrompt(kProgress);
    break;
  case kProgress:
    // every pill finishes at once; the profile says which goals the race achieved
    if (UiAudioCues* cues = UiAudioCues::get()) cues->stopGoalLoop();
    // One past the last pill, so nextPill skips its start-another branch.
    m_current = kPills;
    resetPills();
    // Pills cut short did not reach the point in stepProgress that sets their flag, so all three
    // are read again. This must precede nextPill, which tests the flags and then refreshes the
    // goals.
    for (int32_t i = 0; i < kPills; ++i) m_achieved[i] = UiCommon::isGoalAchieved(i) ? 1 : 0;
    nextPill();
    break;
  case kNewGoals:
    // The goal refresh was already requested in nextPill, so a tap here cuts the animation short
    // without cancelling it.
    resetPills();
    enterWithPrompt(kHold);
    break;
  case kHold:
    show(kTapToContinue, false);
    m_subState = kExit;  // the exit keeps the hold's timer
    KtLog::outputArgs("GAME", "op_results_goals: sub-state %u\n", m_subState);
    break;
  default: break;
  }
}

void OP_ResultsGoals::update(float dt) {
  OverlayPage::update(dt);
  if (getState() != kActive) return;
  if (m_subState == kDone) {
    m_timer += dt;
    return;
  }
  if (UiControl* prompt = m_controls[kTapToContinue]) {
    // The wording depends on the current input, so it is set again on each active update until
    // kDone.
    prompt->setText(overlay_helpers::continueKey(getInput()), true);
    prompt->setAlpha(value(m_tapAlpha));
  }
  m_timer += dt;
  step();
}

void OP_ResultsGoals::stepEnter() {
  const float t = value(m_transition), s = value(m_stagger);
  if (m_timer < t) {
    for (int32_t i = 0; i < kPills; ++i) {
      UiControlGoalPill* p = pill(i);
      if (p == nullptr) continue;
      // Starts are staggered forwards and ends backwards, so each pill moves for t - 2s. With t =
      // 1.0 and s = 0.1 the pills run 0 to 0.8, 0.1 to 0.9 and 0.2 to 1.0.
      const float start = s * float(i), settle = t - s * float(kPills - 1 - i);
      if (m_timer <= start) {
        p->setEnterFrame(kPillOutFrame / 60.0f);
        p->setShown(0);
        continue;
      }
      if (m_entered[i] == 0) {
        if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue310();
        p->setShown(1);
        m_entered[i] = 1;
      }
      // A stagger of half the transition or more leaves no time to move; the pill then jumps to
      // its end position instead of dividing by zero or a negative span.
      const float q = m_timer >= settle || settle <= start ? 1.0f : clamp01((m_timer - start) / (settle - start));
      p->setEnterFrame((kPillOutFrame + (kPillInFrame - kPillOutFrame) * q) / 60.0f);
      p->setAlpha(q);
    }
    return;
  }
  for (int32_t i = 0; i < kPills; ++i) {
    UiControlGoalPill* p = pill(i);
    if (p == nullptr) continue;
    // an entry too short to have shown a pill still leaves all three on screen
    if (m_entered[i] == 0) p->setShown(1), m_entered[i] = 1;
    p->setEnterFrame(kPillInFrame / 60.0f);
    p->setAlpha(1.0f);
  }
  // The hint is left out while the first tutorial is still open, and once its own flag is set.
  if (!UiCommon::isFirstTutorialDone() || UiTutorials::isDone(kGoalsTutorial)) {
    startCurrentPill();
    setSubState(kProgress);
    return;
  }
  const KtVector4* anchor = nullptr;
  if (UiControl* point = m_controls[kTutorialPoint]) anchor = point->getNodeScreenPosition(0, false);
  if (anchor != nullptr) m_hintAnchor = *anchor;
  if (OverlayPageManager* manager = getOverlayManager())
    manager->showHelpHint("lng_tutorial_goals_loading", anchor != nullptr ? &m_hintAnchor : nullptr, nullptr, 0, 0, 0, 0, 0,
                          -1, kHintLayer);
  enterWithPrompt(kTutorial);
}

void OP_ResultsGoals::stepProgress() {
  UiControlGoalPill* p = pill(m_current);
  // a missing pill has nothing to play
  const int32_t state = p != nullptr ? p->state : UiControlGoalPill::kIdle;
  // A missing pill reads as kIdle, so p cannot be null in this branch.
  if (state == UiControlGoalPill::kAchievedIdle) {
    p->reset();
    m_achieved[m_current] = 1;
  } else if (state == UiControlGoalPill::kIdle || state == UiControlGoalPill::kNoProgressIdle) {
    if (p != nullptr) p->reset();
  } else {
    // The pill is still playing; the next update looks again.
    return;
  }
  nextPill();
}

void OP_ResultsGoals::stepNewGoals() {
  const float g = value(m_newGoalStagger);
  int32_t rank = 0;
  bool allDone = true;
  for (int32_t i = 0; i < kPills; ++i) {
    if (m_achieved[i] == 0) continue;
    UiControlGoalPill* p = pill(i);
    // The flag also guards p: both tests below check it before they read p->state.
    if (p == nullptr) m_revealDone[i] = 1;
    if (m_revealDone[i] == 0 && m_timer >= g * float(rank) && p->state != UiControlGoalPill::kExchanging &&
        p->state != UiControlGoalPill::kExchangedIdle) {
      p->startNewGoalIntro();
      // a pill whose package lacks parts cannot play the exchange: not waited for
      if (p->state != UiControlGoalPill::kExchanging) m_revealDone[i] = 1;
    }
    if (m_revealDone[i] == 0 && p->state != UiControlGoalPill::kExchangedIdle) allDone = false;
    // The rank counts achieved pills, not positions, so a goal that was not achieved leaves no gap
    // in the stagger.
    ++rank;
  }
  if (!allDone) return;
  resetPills();
  enterWithPrompt(kHold);
}

void OP_ResultsGoals::step() {
  switch (m_subState) {
  case kEnter: stepEnter(); break;
  case kProgress: stepProgress(); break;
  case kNewGoals: stepNewGoals(); break;
  case kHold:
    if (m_timer >= value(m_hold)) {
      show(kTapToContinue, false);
      setSubState(kExit);
    }
    break;
  case kExit: {
    const float d = value(m_offTime);
    UiControl* container = m_controls[kContainer];
    // An off time of zero fails this test, so the divisions are not reached. With d = 0.5 and the
    // timer at 0.25, the container is at frame 10 with alpha 0.5.
    if (m_timer < d) {
      if (container != nullptr) container->setAnimationFrame(20.0f * m_timer / d / 60.0f), container->setAlpha(1.0f - m_timer / d);
      break;
    }
    // Alpha goes back to 1 while the container is hidden, because activate shows it again without
    // setting alpha.
    if (container != nullptr) container->setAlpha(1.0f), container->setShown(0);
    // kDone is set before the transition starts, so later updates no longer call step.
    setSubState(kDone);
    transitionOff(-1, 1);
    break;
  }
  default: break;  // the tutorial waits for a tap
  }
}
