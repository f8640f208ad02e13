// The mask element's clip rectangles and the scaler element's stretch.
#include "ui/kt_ui_mask_element.h"

#include "base/core/kt_log.h"
#include "ui/kt_ui_camera.h"
#include "ui/kt_ui_element_description.h"
#include "ui/kt_ui_resolution.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_system.h"

#include <cstdio>

namespace ktUIMaskElement {
float lower(float a, float b) { return b < a ? b : a; }
float higher(float a, float b) { return b > a ? b : a; }
} // namespace ktUIMaskElement

// A failure in the base load ends the load here. A missing or malformed clip text is not treated
// as a failure.
KtErrorCode KtUIMaskElement::load(const KtUIElementDescription& description) {
  if (KtUIElementBase::load(description) != 0) return KT_FAIL(KtErr::kIoError, "UI: mask element not loaded");
  bool use = false;
  if (description.object.readBool("eMaskSettings.useCustomClipMask", use) != 0) use = false;
  m_useCustomClip = use ? 1 : 0;
  char text[128] = {};
  float r[4];
  if (use && description.object.readText("eMaskSettings.customClipMask", text, sizeof(text)) == 0) {
    // The text is parsed into r first, so a partial match such as "0.1, 0.2" leaves m_customClip
    // whole. The order is left, top, right, bottom in screen fractions: "0.25, 0, 0.75, 1" keeps
    // the middle half of the width.
    if (std::sscanf(text, " %f , %f , %f , %f ", &r[0], &r[1], &r[2], &r[3]) == 4)
      for (int i = 0; i < 4; ++i) m_customClip[i] = r[i];
    else
      (void)KT_FAIL(KtErr::kInvalid, "UI: mask clip \"%s\" is not four numbers; the full screen is kept", text);
  }
  return 0;
}

void KtUIMaskElement::setCustomClip(bool use, const float (&rect)[4]) {
  m_useCustomClip = use ? 1 : 0;
  for (int i = 0; i < 4; ++i) m_customClip[i] = rect[i];
}

// Copies what the last draw stored. A draw that finds no clip for the display leaves the older
// rectangle in place. The & 1 keeps the index inside the two displays.
void KtUIMaskElement::getClip(uint32_t display, float (&rect)[4]) const {
  for (int i = 0; i < 4; ++i) rect[i] = m_clip[display & 1][i];
}

// Finds the mask's rectangle in screen fractions, with y running down from the top. False means
// that draw sets no clip for this display. The result may reach past 0..1, because draw does the
// clamping. A custom rectangle is returned as it is, without the off-screen test at the end.
bool KtUIMaskElement::clipRectangle(uint32_t display, float (&rect)[4]) const {
  using namespace ktUIMaskElement;
  if (m_useCustomClip) {
    for (int i = 0; i < 4; ++i) rect[i] = m_customClip[i];
    return true;
  }
  const KtUIGeometryItem* item = getGeometry(0);
  if (item == nullptr) return false;  // nothing to clip to: the children are not drawn
  KtMatrix4 m;
  // The item's own matrix applies first and the element's draw matrix after it, so
  // computeDrawMatrices must already have run for this frame.
  KtMatrix4::multiply(m, getDrawMatrix(int32_t(display)), item->matrix);
  KtVector4 corners[2];
  KtMatrix4::transformVector4(corners[0], m, KtVector4{item->box.min.x, item->box.min.y, item->box.min.z, 1});
  KtMatrix4::transformVector4(corners[1], m, KtVector4{item->box.max.x, item->box.max.y, item->box.max.z, 1});
  float p[2][2];
  if (is2D()) {
    // where the UI camera draws the corners, as touches and hit tests measure them
    for (int k = 0; k < 2; ++k) layoutToScreen(corners[k].x, corners[k].y, p[k][0], p[k][1], int32_t(display));
  } else {
    KtUISystem* system = m_services != nullptr ? m_services->getUISystem() : nullptr;
    const KtUICamera* camera = system != nullptr ? system->findCamera(display == 1 ? "camera0Ex" : "camera0") : nullptr;
    if (camera == nullptr) return false;
    // 1.7777778 is 16/9. On a display of that aspect k is 1 and x is unchanged. On one twice as
    // wide k is 0.5, so an ndc.x of 1 lands at 0.75 instead of 1.
    const float k = 1.7777778f / KtUIResolution::getDisplayAspect(int32_t(display));
    for (int c = 0; c < 2; ++c) {
      KtVector4 ndc;
      KtUICameraTable::projectPoint(ndc, *camera, corners[c].x, corners[c].y, corners[c].z);
      // Maps -1..1 to 0..1 and turns y over: ndc (0, 1), the middle of the top edge, becomes (0.5,
      // 0).
      p[c][0] = (k * ndc.x + 1.0f) * 0.5f, p[c][1] = (1.0f - ndc.y) * 0.5f;
    }
  }
  // The y flip or a mirroring matrix can swap the two corners, so each axis is sorted again.
  rect[0] = lower(p[0][0], p[1][0]), rect[1] = lower(p[0][1], p[1][1]);
  rect[2] = higher(p[0][0], p[1][0]), rect[3] = higher(p[0][1], p[1][1]);
  // A rectangle that merely touches a screen edge from outside, such as one whose left side is
  // exactly 1, counts as off screen.
  return !(rect[0] >= 1 || rect[1] >= 1 || rect[2] <= 0 || rect[3] <= 0);
}

void KtUIMaskElement::draw(const KtUIDrawContext& context) {
  using namespace ktUIMaskElement;
  if (m_hidden || !m_shown) return;
  const uint8_t flags = context.resolution != nullptr ? context.resolution->flags : KtUIResolution::record().flags;
  if (getDisplayMaskFor(flags) == 0) return;
  // Must come before clipRectangle, which reads the draw matrices.
  computeDrawMatrices(context);
  for (uint32_t i = 0; i < 2; ++i) {
    // Cleared before the tests that skip a display. The pop loop below and the masks drawn further
    // down therefore see this frame's state.
    m_clipActive[i] = 0;
    // The low three flag bits belong to display 0 and the next three to display 1.
    if ((flags & (i == 0 ? 0x07 : 0x38)) == 0) continue;
    float r[4];
    if (!clipRectangle(i, r)) continue;
    for (int k = 0; k < 2; ++k) r[k] = higher(r[k], 0.0f), r[k + 2] = lower(r[k + 2], 1.0f);
    // The nearest mask above already holds the intersection with its own ancestors.
    for (KtUIElementBase* e = getParent(); e != nullptr; e = e->getParent()) {
      // The type key test is what makes the cast below valid.
      if (e->getTypeKey() != kTypeKey) continue;
      // An inner span of 0.5..1 under an outer span of 0.2..0.8 becomes 0.5..0.8.
      const auto* outer = static_cast<const KtUIMaskElement*>(e);
      if (outer->m_clipActive[i])
        for (int k = 0; k < 2; ++k)
          r[k] = higher(r[k], outer->m_clip[i][k]), r[k + 2] = lower(r[k + 2], outer->m_clip[i][k + 2]);
      break;
    }
    m_clipActive[i] = 1;
    for (int k = 0; k < 4; ++k) m_clip[i][k] = r[k];
    if (context.sink != nullptr) context.sink->pushClip(i, r);
  }
  // With no clip on either display the children are skipped altogether.
  if (!m_clipActive[0] && !m_clipActive[1]) return;
  drawChildren(context);
  // Uses the same condition as the push, so each pushed clip is popped once, after the children.
  for (uint32_t i = 0; i < 2; ++i)
    if (m_clipActive[i] && context.sink != nullptr) context.sink->popClip(i);
}

// The margins and axes are read even when the base load fails, and its code is returned at the
// end. A key that is absent keeps the member's present value.
KtErrorCode KtUIScalerElement::load(const KtUIElementDescription& description) {
  const KtErrorCode code = KtUIElementBase::load(description);
  // Margins go in pairs by axis, x then y then z. draw and setMargins rely on this order.
  const char* const margins[6] = {"leftmargin", "rightmargin", "topmargin", "bottommargin", "inmargin", "outmargin"};
  double number = 0;
  for (int i = 0; i < 6; ++i)
    if (description.object.readNumber(margins[i], number) == 0) m_margins[i] = float(number);
  const char* const axes[3] = {"scaleX", "scaleY", "scaleZ"};
  for (int i = 0; i < 3; ++i) {
    bool on = false;
    if (description.object.readBool(axes[i], on) == 0) m_scale[i] = on;
  }
  return code;
}

void KtUIScalerElement::setMargins(float left, float right, float top, float bottom, float in, float out) {
  const float m[6] = {left, right, top, bottom, in, out};
  for (int i = 0; i < 6; ++i) m_margins[i] = m[i];
}

// The first child marked as scalee wins. Without a mark the second child is taken, and a lone
// unmarked child leaves m_scalee null, so nothing is stretched.
void KtUIScalerElement::chooseScalee() {
  m_scalee = nullptr;
  for (uint32_t i = 0; i < getChildCount() && m_scalee == nullptr; ++i)
    if (getChild(i)->isScalee()) m_scalee = getChild(i);
  if (m_scalee == nullptr && getChildCount() >= 2) m_scalee = getChild(1);
}

KtErrorCode KtUIScalerElement::onLoaded() {
  // The subtree needs its layouts, element sets and visibility like any other.
  const KtErrorCode code = KtUIElementBase::onLoaded();
  chooseScalee();
  return code;
}

// Stretches one child, the scalee, to the joint size of its visible siblings plus the margins. The
// siblings are measured first, since the scale must be known before the scalee is drawn.
void KtUIScalerElement::draw(const KtUIDrawContext& context) {
  if (m_hidden || !m_shown) return;
  computeDrawMatrices(context);
  if (getChildCount() == 0) return;
  if (m_scalee == nullptr) chooseScalee();
  KtBox reference;
  for (uint32_t i = 0; i < getChildCount(); ++i) {
    KtUIElementBase* child = getChild(i);
    if (child == m_scalee || !child->isShown()) continue;
    KtBox b;
    child->getBounds(b);
    // Brings each box into the scaler's own space, where the sizes can be compared.
    KtBox::transform(b, b, child->getOwnLayoutMatrix(0));
    KtBox::merge(reference, b);
  }
  const float target[3] = {reference.max.x - reference.min.x + m_margins[0] + m_margins[1],
                           reference.max.y - reference.min.y + m_margins[2] + m_margins[3],
                           reference.max.z - reference.min.z + m_margins[4] + m_margins[5]};
  KtUIDrawContext child;
  child.parentMatrix = &m_drawMatrix;
  child.parentMatrix1 = m_hasSecondDrawMatrix ? &m_drawMatrix1 : nullptr;
  child.depth = context.depth + 1;
  child.resolution = context.resolution;
  child.sink = context.sink;
  // Drawing in child order keeps the scalee's place between its siblings, for example as a
  // background behind later ones.
  for (uint32_t i = 0; i < getChildCount(); ++i) {
    KtUIElementBase* c = getChild(i);
    if (c != m_scalee) {
      c->draw(child);
      continue;
    }
    if (!c->isShown()) continue;
    KtBox b;
    c->getBounds(b);
    KtBox::transform(b, b, c->getOwnLayoutMatrix(0));
    const float s[3] = {b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z};
    m_scaleMatrix = KtMatrix4{};
    float* diagonal[3] = {&m_scaleMatrix.col[0].x, &m_scaleMatrix.col[1].y, &m_scaleMatrix.col[2].z};
    // A reference 200 wide with margins of 10 and 10 gives a target of 220, so a scalee 110 wide
    // gets factor 2. An axis that is switched off, or whose size is within 0.001 of zero, keeps
    // factor 1, which avoids a division by nearly nothing.
    for (int a = 0; a < 3; ++a) *diagonal[a] = m_scale[a] && (s[a] >= 0.001f || s[a] <= -0.001f) ? target[a] / s[a] : 1.0f;
    KtUIDrawContext stretched = child;
    stretched.postMatrix = &m_scaleMatrix;
    stretched.postMatrix1 = m_hasSecondDrawMatrix ? &m_scaleMatrix : nullptr;
    c->draw(stretched);
  }
}

// Mode 1 forces a fresh pass and takes the scalee's box as the scaler's own bounds. The result is
// merged into the caller's box, not written over it.
bool KtUIScalerElement::computeBounds(const KtMatrix4& parentMatrix, KtBox& box, int32_t mode) {
  if (m_boundsDirty || mode == 1) {
    KtMatrix4 world;
    KtMatrix4::multiply(world, parentMatrix, getOwnLayoutMatrix(0));
    KtBox scaleeBox;
    for (uint32_t i = 0; i < getChildCount(); ++i) {
      KtBox childBox;
      const bool has = getChild(i)->computeBounds(world, childBox, mode);
      m_hasBounds |= has;
      if (has && getChild(i) == m_scalee) scaleeBox = childBox;
    }
    if (mode == 1 && m_scalee != nullptr) setBounds(scaleeBox, true);
    m_boundsDirty = false;
  }
  if (!m_hasBounds) return false;
  KtBox placed;
  KtBox::transform(placed, KtBox{m_boundsMin, m_boundsMax}, getOwnLayoutMatrix(0));
  KtBox::merge(box, placed);
  return true;
}

// Stretches the stored box from its minimum corner, which stays put: 10..30 with factor 2 on that
// axis becomes 10..50.
void KtUIScalerElement::getBounds(KtBox& out) const {
  const KtVector4 d{m_boundsMax.x - m_boundsMin.x, m_boundsMax.y - m_boundsMin.y, m_boundsMax.z - m_boundsMin.z, 0};
  const KtMatrix4& s = m_scaleMatrix;
  out.min = m_boundsMin;
  out.max = {m_boundsMin.x + s.col[0].x * d.x + s.col[1].x * d.y + s.col[2].x * d.z,
             m_boundsMin.y + s.col[0].y * d.x + s.col[1].y * d.y + s.col[2].y * d.z,
             m_boundsMin.z + s.col[0].z * d.x + s.col[1].z * d.y + s.col[2].z * d.z, 1.0f};
}
