// op_transitions: the shared root transitions.
#include "overlays/op_transitions.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "ui/framework/ui_control.h"

// Drives two independent runs, one intro and one outro, each moving an animation control through
// time while pages read the paired node's matrix. startIntro and startOutro pick the control pair
// and rewind the run; update then advances both through step until the end frame is reached and
// the running flag drops. The frame and speed entries are looked up once in loadTweakables but
// read again on use, so a changed number affects a run already under way.
OVERLAY_DEFINE_TYPE(OP_Transitions);

namespace {
// The index arithmetic relies on this order: four entries per kind, intro pair then outro pair,
// with each animation directly before its node.
const UiPageName kTransitionChildren[OP_Transitions::kControls] = {
    uiPageName("horizontal_intro_anim"), uiPageName("horizontal_intro_node"),
    uiPageName("horizontal_outro_anim"), uiPageName("horizontal_outro_node"),
    uiPageName("vertical_intro_anim"),   uiPageName("vertical_intro_node"),
    uiPageName("vertical_outro_anim"),   uiPageName("vertical_outro_node"),
    uiPageName("bounce_intro_anim"),     uiPageName("bounce_intro_node"),
    uiPageName("bounce_outro_anim"),     uiPageName("bounce_outro_node")};

// Frame numbers are whole frames at 60 a second.
float transitionFrameTime(const GameValueEntry* entry) {
  // The cast drops any fraction before dividing: 30.9 becomes frame 30, which is 0.5 seconds.
  return static_cast<float>(static_cast<int32_t>(GameValueFloat::readEntryNumber(entry))) / 60.0f;
}
} // namespace

OP_Transitions::OP_Transitions(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name) {
  setChildTable(kControls, m_controls, kTransitionChildren);
}

void OP_Transitions::loadTweakables() {
  m_introValues.startFrame = GameValueDatabase::findValue("ui.root_transitions.introStartFrame");
  m_introValues.endFrame = GameValueDatabase::findValue("ui.root_transitions.introEndFrame");
  m_introValues.speed = GameValueDatabase::findValue("ui.root_transitions.introSpeed");
  m_outroValues.startFrame = GameValueDatabase::findValue("ui.root_transitions.outroStartFrame");
  m_outroValues.endFrame = GameValueDatabase::findValue("ui.root_transitions.outroEndFrame");
  m_outroValues.speed = GameValueDatabase::findValue("ui.root_transitions.outroSpeed");
}

void OP_Transitions::start(Run& run, const Values& values, int32_t animation, const char* direction) {
  run.running = 1;
  run.time = transitionFrameTime(values.startFrame);
  run.animation = animation;
  // The node follows its animation in the table, so bounce intro animation 8 gives node 9.
  run.node = animation + 1;
  if (UiControl* control = m_controls[run.animation]) control->setShown(1), control->setAnimationFrame(run.time);
  if (UiControl* control = m_controls[run.node]) control->setShown(1);
  // A speed that is missing or not positive would never reach the end frame and would strand
  // every page waiting on it: the transition ends at once instead.
  const float speed = GameValueFloat::readEntryNumber(values.speed);
  if (speed > 0.0f) return;
  KtLog::outputArgs("GAME", "OP_Transitions: %s speed %g is not positive; the transition ends at once\n", direction,
                    static_cast<double>(speed));
  run.running = 0;
  run.time = transitionFrameTime(values.endFrame);
  if (UiControl* control = m_controls[run.animation]) control->setAnimationFrame(run.time);
}

// Picks the first index of the kind's block of four: 4 for vertical, 8 for bounce, otherwise 0.
// The outro below adds 2 to each.
void OP_Transitions::startIntro(int32_t kind) { start(m_intro, m_introValues, kind == 3 ? 4 : kind == 4 ? 8 : 0, "intro"); }

void OP_Transitions::startOutro(int32_t kind) { start(m_outro, m_outroValues, kind == 3 ? 6 : kind == 4 ? 10 : 2, "outro"); }

void OP_Transitions::step(Run& run, const Values& values, float dt, int32_t firstIdleControl, const char* direction) {
  if (run.running == 0) {
    // a finished run held its end frame for one update; from here its animations rest at 0
    for (int32_t i = firstIdleControl; i < static_cast<int32_t>(kControls); i += 4)
      if (m_controls[i] != nullptr) m_controls[i]->setAnimationFrame(0.0f);
    return;
  }
  const float speed = GameValueFloat::readEntryNumber(values.speed);
  const float end = transitionFrameTime(values.endFrame);
  // Speed scales the clock: at speed 2, a dt of 0.016 advances the animation by 0.032 seconds.
  run.time += dt * speed;
  if (run.time >= end || speed <= 0.0f) {
    // the speed changed under a running transition: it ends here too
    if (speed <= 0.0f)
      KtLog::outputArgs("GAME", "OP_Transitions: %s speed %g is not positive; the transition ends at once\n", direction,
                        static_cast<double>(speed));
    // Clamping makes the last pose land exactly on the end frame, however far a long dt overshot
    // it.
    run.time = end;
    run.running = 0;
  }
  if (UiControl* control = m_controls[run.animation]) control->setAnimationFrame(run.time);
}

void OP_Transitions::update(float dt) {
  OverlayPage::update(dt);
  // While the overlay is idle both runs stand still and keep their running flags, so a started
  // transition advances only once the overlay leaves idle.
  if (getState() == kIdle) return;
  step(m_intro, m_introValues, dt, 0, "intro");
  step(m_outro, m_outroValues, dt, 2, "outro");
}

const KtMatrix4* OP_Transitions::nodeMatrix(const Run& run) const {
  // Uses the node of the latest start; before any start, both runs point at index 1, the
  // horizontal intro node.
  UiControl* node = m_controls[run.node];
  return node != nullptr ? node->getNodeWorldMatrix(0) : nullptr;
}

const KtMatrix4* OP_Transitions::getIntroNode() const { return nodeMatrix(m_intro); }

const KtMatrix4* OP_Transitions::getOutroNode() const { return nodeMatrix(m_outro); }
