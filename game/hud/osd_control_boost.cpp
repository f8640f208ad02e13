// The boost gauge: fade in with the grid start, stage images, pressed frames, tutorial depths.
#include "hud/osd_control_boost.h"

#include "kart/kart.h"
#include "progression/entrants/entrant.h"
#include "ui/kt_ui_element_base.h"

#include <algorithm>

namespace {
// Each update first advances a four-state fade from the race flow and the entrant's finish, then
// poses the parts while the gauge is not hidden, and finally sets the tutorial depths. The pose
// reads the battery level and charge from the kart and the button's place and pressed state from
// the race state. Names, child pointers and focus depths share one index, so the arrays must stay
// in step.
const char* const kBoostChildren[OsdControlBoostBase::kChildren] = {
    "anim", "nto_background", "background", "button_anim", "button", "boost_gauge", "left_node", "right_node"};
// Element depths while the tutorial points at the button; -1 keeps the child's own.
constexpr int32_t kFocusDepth[OsdControlBoostBase::kChildren] = {-1, 118, 117, 116, 115, -1, -1, 0};
}  // namespace

OsdControlBoostBase::OsdControlBoostBase(KtIUIServices* provider) : OsdControlParts(provider, kTypeCode, kBoostChildren) {}

const char* OsdControlBoostBase::buttonName(int32_t stage) {
  static const char* const kNames[4] = {"BoostStates.DisabledState", "BoostStates.BlueState", "BoostStates.YellowState",
                                        "BoostStates.RedState"};
  return kNames[std::clamp(stage, 0, 3)];
}

// Stage 0 has no gauge image and yields null, so pose skips the call for it. Other stages need not
// have three distinct images: stage 2 gives "BoostGauge.YellowB" for level 1 and level 2 alike.
const char* OsdControlBoostBase::gaugeName(int32_t stage, int32_t chargeLevel) {
  static const char* const kNames[4][3] = {{nullptr, nullptr, nullptr},
                                           {"BoostGauge.Blue", "BoostGauge.Blue", "BoostGauge.Blue"},
                                           {"BoostGauge.YellowA", "BoostGauge.YellowB", "BoostGauge.YellowB"},
                                           {"BoostGauge.RedA", "BoostGauge.RedB", "BoostGauge.RedC"}};
  return kNames[std::clamp(stage, 0, 3)][std::clamp(chargeLevel, 0, 2)];
}

// The result is an animation time for the button, one per stage; a stage beyond the range is
// clamped, so 5 gives 0.5 like stage 3.
float OsdControlBoostBase::pressedFrame(int32_t stage) {
  static const float kFrames[4] = {0.0f, 0.16666667f, 0.33333334f, 0.5f};
  return kFrames[std::clamp(stage, 0, 3)];
}

// Without an entrant the state and the fade stay frozen where they are. Otherwise at most one
// transition happens per call.
void OsdControlBoostBase::stepState(float dt) {
  const Entrant* entrant = target();
  if (entrant == nullptr) return;
  const int32_t flow = race().raceFlowState;
  const bool racing = flow == OsdRaceState::kRaceStarting || flow == OsdRaceState::kRaceRunning;
  const bool finished = entrant->score.finished != 0;
  switch (m_state) {
    case kHidden:
      // The fade starts at 0 and dt is first added on the next update.
      if (racing && !finished) m_state = kFadingIn, m_fade = 0.0f;
      break;
    case kFadingIn:
      m_fade += dt;
      // Clamped because m_fade is also the time given to the "anim" child; a long frame must not
      // push it past the end.
      if (m_fade >= kFadeTime) m_fade = kFadeTime, m_state = kShown;
      break;
    case kShown:
      // Tested only once fully shown, so a finish during the fade-in lets that fade complete
      // first. The fade-out then runs the same animation time backwards from kFadeTime.
      if (finished || !racing) m_fade = kFadeTime, m_state = kFadingOut;
      break;
    // This is the fade-out; a race that starts meanwhile is noticed only after kHidden is reached.
    default:
      m_fade -= dt;
      if (m_fade <= 0.0f) m_fade = 0.0f, m_state = kHidden;
      break;
  }
}

// The state is stepped first so that visibility matches it in the same frame. Depths are applied
// even while hidden, so a released tutorial focus is undone in any state.
void OsdControlBoostBase::onPageUpdate(float dt) {
  stepState(dt);
  setShown(m_state != kHidden ? 1 : 0);
  if (m_state != kHidden) pose();
  applyTutorialDepths();
}

void OsdControlBoostBase::pose() {
  const Entrant* entrant = target();
  const Kart* kart = entrant != nullptr ? entrant->kart : nullptr;
  if (kart == nullptr) return;
  const OsdRaceState& state = race();
  const RacingLineBatteryPoint& battery = kart->getBatteryPoint();
  const int32_t stage = std::clamp(battery.battery.level, 0, 3);

  // placed on the touch button: canvas point from its normalised position
  m_matrix = KtMatrix4{};
  m_matrix.col[3].x = 1280.0f * state.boost.x;
  // Y is flipped because the normalised position grows upwards and the canvas downwards: a button
  // at (0.25, 0.25) lands at (320, 540).
  m_matrix.col[3].y = 720.0f - 720.0f * state.boost.y;
  m_overrideName = "Boost.Position";
  m_hasOverride = false;

  if (UiControl* background = m_children[kNtoBackground]) {
    background->setShown(state.secondDisplay ? 1 : 0);
    if (state.secondDisplay) background->setDisplayMask(1);
  }
  frame(kAnim, m_fade);
  if (m_children[kButtonAnim] != nullptr && m_children[kButton] != nullptr) {
    const bool pressed = state.boost.pressed != 0;
    frame(kButtonAnim, pressed ? 1.8333334f : 1.6666667f);
    frame(kButton, pressed ? pressedFrame(stage) : 0.0f);
  }
  name(kButton, buttonName(stage));
  if (m_children[kGauge] != nullptr) {
    // The gauge is hidden at stage 0. Otherwise the level picks the image: at stage 3, a charge at
    // or above the medium threshold gives level 2 and "BoostGauge.RedC".
    show(kGauge, stage != 0);
    // the medium test first
    const int32_t level = battery.charge >= battery.getMediumThreshold() ? 2 : battery.charge >= battery.getLowThreshold() ? 1 : 0;
    if (stage != 0) name(kGauge, gaugeName(stage, level));
  }
}

void OsdControlBoostBase::applyTutorialDepths() {
  for (int32_t i = 0; i < kChildren; ++i) {
    if (kFocusDepth[i] < 0 || m_children[i] == nullptr) continue;
    KtUIElementBase* element = m_children[i]->getDisplayElement(0);
    if (element == nullptr) continue;
    // the depth as first seen, so the focus can be given back
    if (m_capturedDepth[i] == 255) m_capturedDepth[i] = static_cast<uint8_t>(element->getPassLayer() >> 1);
    const int32_t depth = m_tutorialFocus ? kFocusDepth[i] : m_capturedDepth[i];
    // The layer runs opposite to the depth: focus depth 118 becomes layer 9, and depth 0 becomes
    // layer 127.
    element->setLayer(127 - depth, true);
  }
}

const KtVector4* OsdControlBoostBase::getNodeScreenPosition(int32_t display, bool refresh) {
  const int32_t slot = display == 1 ? 1 : 0;
  // A button on the right half of the screen uses the left node and one on the left half the right
  // node; exactly 0.5 counts as left.
  UiControl* node = m_children[race().boost.x > 0.5f ? kLeftNode : kRightNode];
  const KtVector4* position = node != nullptr ? node->getNodeScreenPosition(slot, refresh) : nullptr;
  if (position == nullptr) return nullptr;
  // Copied into a buffer per display, so asking for display 1 leaves the position returned for
  // display 0 intact.
  m_nodePosition[slot] = *position;
  return &m_nodePosition[slot];
}
