// The event-select map's event badge: its refresh from the logic, and the press on its icon.
#include "ui/controls/ui_event_select_node.h"

#include "ui/controls/ui_control_children.h"
#include "ui/framework/ui_page.h"
#include "ui/kt_ui_element_base.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_input.h"

#include <cstdio>

// Shows one event badge on the map and turns touches on its icon into a button result. The logic
// gathers the badge's state, and applyToControl has the control's refresh copy it to the children
// in one go. Override name and matrices skip that step and reach a bound control at once, while
// event number, head and star flashes wait for applyToControl. Each update the logic looks for a
// touch itself, tests it against the icon child and moves the control's selected state.
KT_DEFINE_TYPE(UiButtonEventSelectNode, "UiButtonEventSelectNode", &UiButton::s_typeInfo);

namespace {
// Indexed by the control's Child enumerators. The star pieces stand in runs of three, star 1 to 3,
// because refresh and setDrawLayer reach them as the run's first index plus 0, 1 or 2. Breaking up
// a run would mix the stars.
const char* const kNodeChildren[29] = {
    "anim",       "sparkles",   "event_text", "time_text",  "icon",        "lock",        "head",        "gloss",
    "ring",       "tick",       "tick_icon",  "star1_root", "star2_root",  "star3_root",  "star1_icon",  "star2_icon",
    "star3_icon", "star1_flash", "star2_flash", "star3_flash", "star1_flash_icon", "star2_flash_icon", "star3_flash_icon",
    "star1_flash2", "star2_flash2", "star3_flash2", "star1_flash2_icon", "star2_flash2_icon", "star3_flash2_icon"};
// Fixed frame, 40/60, at which the star icons and the icons of both flashes are held.
constexpr float kStarPose = 2.0f / 3.0f;
// Phases that press the icon, most recent first: down, held, tap, double tap, hold released.
constexpr int32_t kNodePhases[] = {UiInput::kPressing, UiInput::kHeld, UiInput::kTap, UiInput::kDoubleTap, UiInput::kHeldReleased};
} // namespace

UiControlEventSelectNode::UiControlEventSelectNode(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<29>(provider, typeCode, kNodeChildren) {}

// Null when no button is bound or the bound one is of another type; callers test for that before
// reading.
const UiButtonEventSelectNode* UiControlEventSelectNode::logic() const {
  return dynamic_cast<const UiButtonEventSelectNode*>(getButton());
}

// refresh hands m_reported to its check of the children; while it is set the badge counts as
// hidden, whatever setShown was given.
uint8_t UiControlEventSelectNode::getShown() const { return m_reported ? 0 : UiControlButton::getShown(); }

void UiControlEventSelectNode::setButton(UiButton* button) {
  UiControlButton::setButton(button);
  const UiButtonEventSelectNode* b = logic();
  if (b == nullptr) return;
  // These three are not part of refresh, so a new binding has to copy them here or the badge would
  // keep the last button's name and place.
  m_override = b->m_override;
  m_matrix = b->m_matrix;
  m_second = b->m_second;
  refresh();
}

// Only the anim and icon follow this flag directly; the other children get their visibility from
// the logic's flags in refresh.
void UiControlEventSelectNode::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  ui_children::show(m_children[kAnim], shown != 0);
  ui_children::show(m_children[kIcon], shown != 0);
}

void UiControlEventSelectNode::setDrawLayer(int32_t layer) {
  UiControlButton::setDrawLayer(layer);
  // The anim, sparkles, tick, star roots and flash pieces are not handed the layer here.
  for (int32_t child : {kIcon, kEventText, kTimeText, kRing, kLock, kGloss, kHead, kTickIcon}) ui_children::layer(m_children[child], layer);
  for (int32_t star = 0; star < 3; ++star)
    for (int32_t child : {kStarIcon, kStarFlashIcon, kStarFlash2Icon}) ui_children::layer(m_children[child + star], layer);
}

void UiControlEventSelectNode::refresh() {
  const UiButtonEventSelectNode* b = logic();
  if (b == nullptr) return;
  // Everything below uses the children without null checks, so this must stay first.
  if (!ui_children::allBound(m_children, kNodeChildren, kChildren, "UiControlEventSelectNode", m_reported)) return;
  UiControl* const* c = m_children;
  c[kAnim]->setAnimationFrame(b->m_animFrame);
  c[kLock]->setShown(b->m_locked);
  c[kIcon]->setOverrideName(b->m_iconOverride);
  c[kIcon]->setColour(b->m_iconColour);
  c[kTick]->setShown(b->m_tickShown);
  c[kTick]->setAnimationFrame(b->m_tickFrame);
  c[kTick]->setAlpha(b->m_tickAlpha);
  c[kTickIcon]->setShown(b->m_tickShown);
  c[kEventText]->setShown(b->m_eventTextShown);
  c[kEventText]->setText(b->m_eventText, false);
  // A null time text is the signal to hide the child; there is no separate flag for it.
  c[kTimeText]->setShown(b->timeText != nullptr);
  c[kTimeText]->setText(b->timeText, false);
  c[kHead]->setShown(b->m_headShown);
  c[kHead]->setOverrideName(b->m_headOverride);
  c[kHead]->setTextureParams(b->m_headPlaceholder, b->m_headFolder, b->m_headFile);
  c[kHead]->setColour(b->m_headColour);
  for (int32_t i = 0; i < 3; ++i) {
    c[kStarRoot + i]->setShown(b->m_starsShown);
    c[kStarIcon + i]->setShown(b->m_starsShown);
    // With 2 stars earned, i = 0 and 1 pass (2 >= 1, 2 >= 2) and the third fails (2 >= 3), giving
    // on, on, off.
    c[kStarIcon + i]->setOverrideName(b->m_starsEarned >= static_cast<uint32_t>(i + 1) ? "EventStar.On" : "EventStar.Off");
    c[kStarIcon + i]->setAnimationFrame(kStarPose);
    const bool flash = b->m_flashShown[i];
    // The icons inside a flash stay in the fixed pose; the movement comes from the flash pieces
    // below, which take the star's own frame.
    for (int32_t icon : {kStarFlashIcon, kStarFlash2Icon}) c[icon + i]->setShown(flash), c[icon + i]->setAnimationFrame(kStarPose);
    for (int32_t piece : {kStarFlash, kStarFlash2}) c[piece + i]->setShown(flash), c[piece + i]->setAnimationFrame(b->m_flashFrame[i]);
  }
  if (b->m_gloss) {
    c[kGloss]->setShown(1);
    c[kGloss]->setOverrideName("LocationFlag.Gloss");
  } else {
    c[kGloss]->setShown(0);
  }
  c[kRing]->setShown(b->ringShown);
  c[kSparkles]->setShown(b->m_sparkles);
}

// ---- logic ----

void UiButtonEventSelectNode::setControl(UiControlButton* control) {
  // The setters and update below work through this pointer; it stays null for a control of another
  // type, and values are then only stored.
  m_typed = dynamic_cast<UiControlEventSelectNode*>(control);
  UiButton::setControl(control);
}

// Returns -1 for no press. An unbound, hidden or disabled badge leaves before the automation check
// too, so automation cannot press it either.
int32_t UiButtonEventSelectNode::update(const UiInput& input) {
  if (m_typed == nullptr || !isShown() || !isEnabled()) return -1;
  int32_t result = -1;
  UiTouch touch;
  const UiControl* icon = m_typed->getChild(UiControlEventSelectNode::kIcon);
  // The 5 is the length of kNodePhases and must change with it. The hit test uses the icon child,
  // not the whole badge.
  if (icon != nullptr && input.findTouchOfPhases(kNodePhases, 5, touch, true) && icon->hitTest(touch.position.x, touch.position.y)) {
    m_typed->setSelected(true);
    // Down and held only mark the badge as selected; a tap, double tap or released hold ends the
    // press, clears the mark and calls onPressed.
    if (touch.phase == UiInput::kTap || touch.phase == UiInput::kDoubleTap || touch.phase == UiInput::kHeldReleased) {
      m_typed->setSelected(false);
      result = onPressed();
    }
  }
  const char* page = getOwnerPage() != nullptr ? getOwnerPage()->getPageName() : nullptr;
  // An automated press returns the id directly, without onPressed, and takes precedence over the
  // touch result.
  return UiAutomation::isPressed(page, getButtonId()) != 0 ? getButtonId() : result;
}

void UiButtonEventSelectNode::setOverrideName(const char* name) {
  m_override = name;
  if (m_typed != nullptr) m_typed->setOverrideName(name);
}

void UiButtonEventSelectNode::setMatrix(const KtMatrix4& matrix) {
  m_matrix = matrix;
  if (m_typed != nullptr) m_typed->setMatrix(matrix);
}

void UiButtonEventSelectNode::setOverrideMatrix(const KtMatrix4& matrix) {
  m_second = matrix;
  if (m_typed != nullptr) m_typed->setOverrideMatrix(matrix);
}

// Gives an identity matrix when there is no bound control or it has no element for the display, so
// out is always written.
void UiButtonEventSelectNode::getControlWorldMatrix(KtMatrix4& out, int32_t display) const {
  out = KtMatrix4();
  const KtUIElementBase* element = m_typed != nullptr ? m_typed->getDisplayElement(display) : nullptr;
  if (element != nullptr) element->getWorldMatrix(out, display);
}

// Formats the number even when it is hidden. The change is seen after the next applyToControl.
void UiButtonEventSelectNode::setEventNumber(bool shown, int32_t number) {
  m_eventTextShown = shown;
  std::snprintf(m_eventText, sizeof(m_eventText), "%d", static_cast<int>(number));
}

void UiButtonEventSelectNode::setHead(bool shown, const KtColourRgba& colour, const char* overrideName, const char* placeholder,
                                      const char* folder, const char* file) {
  m_headShown = shown, m_headColour = colour, m_headOverride = overrideName;
  m_headPlaceholder = placeholder, m_headFolder = folder, m_headFile = file;
}

void UiButtonEventSelectNode::setStarFlash(int32_t star, bool shown, float frame) {
  // Stars count from 0 to 2 here; another index is ignored and does not write past the arrays.
  if (star < 0 || star > 2) return;
  m_flashShown[star] = shown, m_flashFrame[star] = frame;
}

// Frames go back to 0 as well, so a flash shown later does not start from an old pose.
void UiButtonEventSelectNode::clearStarFlashes() {
  for (int32_t star = 0; star < 3; ++star) m_flashShown[star] = false, m_flashFrame[star] = 0.0f;
}

// The choice is not stored, so it is lost without a bound control and must be repeated after
// binding a new one.
void UiButtonEventSelectNode::setLayerRaised(bool raised) {
  if (m_typed != nullptr) m_typed->setDrawLayer(raised ? 2 : 0);
}

// Call once after a group of stored changes; with no control bound nothing is lost, since binding
// refreshes as well.
void UiButtonEventSelectNode::applyToControl() {
  if (m_typed != nullptr) m_typed->refresh();
}
