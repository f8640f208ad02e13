// The progress bar's travel, pulse and colours, and the scroll bar's nub.
#include "ui/controls/ui_progress_bar.h"

#include "ui/controls/ui_button.h"
#include "ui/controls/ui_control_children.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_element_set.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_resolution.h"

#include <cmath>

namespace {
// Slides a meter's bar and glow by a matrix, pulses the glow, and stretches a scroll bar's nub
// between its end pieces. Children arrive one at a time through registerChild and land in the slot
// of their name, so the order of the two name tables must match the child enums. The bar's
// progress, pulse and colour calls do nothing until all ten children are bound; update then
// advances the pulse from the frame the glow itself holds. The scroll bar checks only the pieces
// each call needs and takes its lengths from marker nodes.
const char* const kBarChildren[UiProgressBar::kChildren] = {
    "bar_move",  "glow_move", "null_empty", "null_full", "bar_main_material_override", "bar_end_material_override",
    "bar_start_material_override", "glow_main_pulse_anim", "glow_end_pulse_anim", "glow_start_pulse_anim"};
const char* const kScrollChildren[UiControlScroll::kChildren] = {"nub_left",       "nub_middle",     "nub_right",
                                                                 "null_nub_left", "null_nub_right", "null_scroller_right"};
const char* const kPlaced = "DefaultPosition";

struct BarColour {
  const char* bar;
  const char* glow;
};
// Code 2 (index 0) is silver; codes 3 to 9 follow.
const BarColour kBarColours[8] = {
    {"XpBarColours.Silver", "XpBarColours.SilverGlow"}, {"XpBarColours.Green", "XpBarColours.GreenGlow"},
    {"XpBarColours.Turq", "XpBarColours.TurqGlow"},     {"XpBarColours.Blue", "XpBarColours.BlueGlow"},
    {"XpBarColours.Yellow", "XpBarColours.YellowGlow"}, {"XpBarColours.Orange", "XpBarColours.OrangeGlow"},
    {"XpBarColours.Red", "XpBarColours.RedGlow"},       {"XpBarColours.Gold", "XpBarColours.GoldGlow"}};

// The marker's own translation in the layout of a display's resolution class (the default element
// when the package has none for the class); false without an element.
bool markerX(const UiControl* marker, int32_t display, float& x) {
  const KtUIElementSet* set = marker->getElementSet();
  if (set == nullptr) return false;
  const auto index = static_cast<uint32_t>(KtUIResolution::elementIndexForClass(KtUIResolution::getResolutionClass(display)));
  const KtUIElementBase* element = set->getElement(index, true);
  if (element == nullptr) return false;
  // its own layout, in its parent's units: the units the moved pieces' matrices act in
  x = element->getOwnLayoutMatrix(display).col[3].x;
  return true;
}

// The default element's translation for display 0; false without a marker or element.
bool markerTranslation(const UiControl* marker, KtVector4& t) {
  const KtUIElementBase* element = marker != nullptr ? marker->getDisplayElement(0) : nullptr;
  if (element == nullptr) return false;
  t = element->getOwnLayoutMatrix(0).col[3];
  return true;
}

float lengthOf(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }
} // namespace

// ---- progress bar ----

void UiProgressBar::registerChild(uint32_t id, UiControl* child) {
  // An id outside the name table gives a negative slot and is ignored.
  const int32_t slot = ui_children::slotOf(kBarChildren, kChildren, id);
  if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
}

bool UiProgressBar::complete() const {
  for (const UiControl* child : m_children)
    if (child == nullptr) return false;
  return true;
}

bool UiProgressBar::ready() { return ui_children::allBound(m_children, kBarChildren, kChildren, "UiProgressBar", m_reported); }

// The stored flag is untouched by a missing child, so a bar told to show early reports shown once
// the last child is bound.
uint8_t UiProgressBar::getShown() const { return complete() ? UiControl::getShown() : 0; }

void UiProgressBar::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  for (int32_t child : {kBarMain, kBarEnd, kBarStart}) ui_children::show(m_children[child], true);
}

void UiProgressBar::setProgress(float progress) {
  if (!ready()) return;
  UiControl* bar = m_children[kBarMove];
  UiControl* glow = m_children[kGlowMove];
  // Zero is handled ahead of the equality test because m_progress starts at 0, and the pieces must
  // hide even when the value has not changed. Storing 0 also lets the earlier value pass that test
  // again: 0.5, 0, 0.5 ends with the bar shown.
  if (progress == 0.0f) {
    bar->setShown(0), glow->setShown(0);
    m_progress = 0.0f;
    return;
  }
  if (progress == m_progress) return;
  m_progress = progress;
  bar->clearOverrideMatrix(), glow->clearOverrideMatrix();
  for (int32_t display = 0; display < 2; ++display) {
    float full = 0.0f, empty = 0.0f;
    // a display whose markers have no element keeps the bar where it was
    if (!markerX(m_children[kNullFull], display, full) || !markerX(m_children[kNullEmpty], display, empty)) continue;
    KtMatrix4 moved;
    // The pieces' unmoved place is the full bar, so the offset runs from minus the marker distance
    // up to 0. With empty at 100, full at 300 and progress 0.25 it is -0.75 * 200 = -150.
    moved.col[3].x = (progress - 1.0f) * (full - empty);
    for (UiControl* piece : {bar, glow}) {
      // Each display has its own marker distance, so the two offsets are kept apart: display 0 in
      // the matrix, display 1 in the override matrix.
      if (display == 0) {
        piece->setMatrix(moved);
      } else {
        piece->setOverrideMatrix(moved);
      }
      piece->setOverrideName(kPlaced);
      piece->setShown(1);
    }
  }
}

// Callers must have passed ready(), as the children are used without a null check. A negative
// shown changes the frame and leaves visibility alone.
void UiProgressBar::glowFrames(float frame, int32_t shown) {
  for (int32_t child : {kGlowMain, kGlowEnd, kGlowStart}) {
    m_children[child]->setAnimationFrame(frame);
    if (shown >= 0) m_children[child]->setShown(static_cast<uint8_t>(shown));
  }
}

// Calling this during a pulse restarts it from frame 0, rising.
void UiProgressBar::startPulse() {
  if (!ready()) return;
  glowFrames(0.0f, 1);
  m_pulsing = true, m_rising = true;
}

void UiProgressBar::stopPulse() {
  if (!ready()) return;
  glowFrames(0.0f, 0);
  m_pulsing = false;
}

// The pulse has to end here, or the next stepPulse would move the glow off the held frame.
void UiProgressBar::setGlowHeld(bool held) {
  if (!ready()) return;
  m_pulsing = false;
  glowFrames(held ? kPulseTop : 0.0f, held ? 1 : 0);
}

void UiProgressBar::setColourCode(int32_t code) {
  if (!ready()) return;
  // Codes 3 to 9 map to indices 1 to 7 and the rest fall to index 0, which keeps the index inside
  // the eight entries. Code 5 gives index 3, blue.
  const BarColour& colour = kBarColours[code >= 3 && code <= 9 ? code - 2 : 0];
  m_children[kBarMain]->setOverrideName(colour.bar);
  m_children[kGlowMain]->setOverrideName(colour.glow);
}

// Tier 3 becomes code 5, blue; tier 0 or 8 becomes code 2, silver.
void UiProgressBar::setColourForTier(int32_t tier) { setColourCode(tier >= 1 && tier <= 7 ? tier + 2 : 2); }

void UiProgressBar::stepPulse(float dt) {
  if (!m_pulsing || !ready()) return;
  // The main glow's frame is the pulse's only clock, so setting that frame elsewhere shifts the
  // pulse. The other two glows are set to the same frame below.
  float frame = m_children[kGlowMain]->getAnimationFrame();
  if (m_rising) {
    frame += dt;
    // The overshoot is folded back instead of cut off, which keeps the pulse's period independent
    // of the frame rate. From 0.160 a step of 0.017 reaches 0.177, past the top of 0.167, and
    // becomes about 0.156, falling.
    if (frame >= kPulseTop) m_rising = false, frame = kPulseTop - (frame - kPulseTop);
  } else {
    frame -= dt;
    if (frame <= 0.0f) m_rising = true, frame = -frame;
  }
  glowFrames(frame, -1);
}

void UiProgressBar::update(const KtUIFrameRecord& frame) {
  UiControl::update(frame);
  stepPulse(frame.frameTime);
}

// ---- scroll bar ----

KtErrorCode UiControlScroll::loadProperties(const KtUINodeRecord& record) {
  // Only the base's result is returned; a failed read of either property below does not fail the
  // load.
  const KtErrorCode result = UiControlMatrix::loadProperties(record);
  (void)record.readU32("listId", m_listId);
  (void)record.readBool("vertical", m_vertical);
  return result;
}

void UiControlScroll::registerChild(uint32_t id, UiControl* child) {
  const int32_t slot = ui_children::slotOf(kScrollChildren, kChildren, id);
  if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
}

void UiControlScroll::setShown(uint8_t shown) {
  UiControlMatrix::setShown(shown);
  for (UiControl* child : m_children) ui_children::show(child, shown != 0);
}

void UiControlScroll::setDrawLayer(int32_t layer) {
  UiControlMatrix::setDrawLayer(layer);
  for (UiControl* child : m_children) ui_children::layer(child, layer);
}

// A missing marker or element gives 0, which makes setNubSize place the right piece with no
// offset.
float UiControlScroll::getNubSpan() const {
  KtVector4 a, b;
  if (!markerTranslation(m_children[kNullNubLeft], a) || !markerTranslation(m_children[kNullNubRight], b)) return 0.0f;
  return lengthOf(b.x - a.x, b.y - a.y, b.z - a.z);
}

// Measured from the origin of the marker's parent, as it is the length of the marker's own
// translation.
float UiControlScroll::getScrollerLength() const {
  KtVector4 t;
  return markerTranslation(m_children[kNullScrollerRight], t) ? lengthOf(t.x, t.y, t.z) : 0.0f;
}

void UiControlScroll::setNubSize(float size) {
  m_nubSize = size;
  UiControl* middle = m_children[kNubMiddle];
  UiControl* right = m_children[kNubRight];
  if (middle == nullptr || right == nullptr) {
    // a trimmed package: nothing to stretch, and no half-drawn nub
    if (!m_reported) KtLog::warning("GAME", "UiControlScroll: package lacks its nub pieces; hidden\n");
    m_reported = true;
    UiControlMatrix::setShown(0);
    return;
  }
  const float span = getNubSpan();
  KtMatrix4 placed;
  // With no middle to draw, the right piece moves back by the whole span. This is the formula of
  // the other branch at size 0, and negative sizes stop here too.
  if (size <= 0.0f) {
    middle->setShown(0);
    placed.col[3].x = -span;
  } else {
    KtMatrix4 scaled;
    scaled.col[0].x = size;
    middle->setOverrideName(kPlaced);
    middle->setMatrix(scaled);
    middle->setShown(1);
    // Size 1 is the nub as laid out and needs no offset. With a span of 40, size 2.5 stretches the
    // middle to 2.5 times its width and moves the right piece by 1.5 * 40 = 60.
    placed.col[3].x = (size - 1.0f) * span;
  }
  right->setOverrideName(kPlaced);
  right->setMatrix(placed);
}

// The stretch is stored even when a piece is missing, but setNubSize is then not called, so this
// path neither logs nor hides the control.
void UiControlScroll::setNubStretch(float stretch) {
  m_nubStretch = stretch;
  if (m_children[kNubMiddle] != nullptr && m_children[kNubRight] != nullptr) setNubSize(stretch);
}
