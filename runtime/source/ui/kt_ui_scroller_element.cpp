// The scroller's slide and viewport, the stacker's flow of its children and its growing box.
#include "ui/kt_ui_scroller_element.h"

#include "ui/kt_ui_element_description.h"
#include "ui/kt_ui_resolution.h"

#include <cmath>

namespace {
KtVector4 add(const KtVector4& a, const KtVector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
KtVector4 subtract(const KtVector4& a, const KtVector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
KtVector4 scale(const KtVector4& a, const KtVector4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
// Returns a reference so that one axis can be written in place; axis values other than 0 and 1
// mean z.
float& lane(KtVector4& v, int32_t axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Only the last column is set, since that is where a matrix keeps its offset here.
KtMatrix4 translation(const KtVector4& t) {
  KtMatrix4 m;
  m.col[3] = {t.x, t.y, t.z, 1.0f};
  return m;
}

KtVector4 extentOf(const KtBox& box) { return {box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z, 0}; }
} // namespace

KtErrorCode KtUIScrollerElement::load(const KtUIElementDescription& description) {
  const KtUINodeRecord& object = description.object;
  char type[16] = {};
  // The first letter alone decides; anything but 'h' keeps the default type and axis.
  if (object.readText("scrollerType", type, sizeof(type)) == 0 && type[0] == 'h') {
    m_scrollerType = 1;
    m_axis = {1, 0, 0, 0};
  }
  double number = 0;
  if (object.readNumber("length", number) == 0) m_length = float(number);
  if (object.readNumber("width", number) == 0) m_width = float(number);
  const KtErrorCode code = KtUIElementBase::load(description);
  // Read after the base load, so that it is the position as loaded. With w at 0 it can be added
  // and subtracted as a plain offset.
  m_rest = m_localMatrix.col[3];
  m_rest.w = 0;
  return code;
}

// Sets up a slide that draw() carries out. With rest at 100 and a step of 40, the target is 60 and
// the start 100; scrollBack() gives target 100 and start 60.
int32_t KtUIScrollerElement::scrollForward() {
  m_target = subtract(m_rest, m_step);
  // A running slide keeps the start it already has.
  if (m_moving == 0) m_start = add(m_target, m_step);
  m_forward = 1;
  m_startPending = 1;
  ++m_stepCount;
  return 1;
}

int32_t KtUIScrollerElement::scrollBack() {
  m_target = m_rest;
  if (m_moving == 0) m_start = subtract(m_target, m_step);
  m_forward = 0;
  m_startPending = 1;
  // Forward and back steps cancel here, so draw() sees the net count since the last frame.
  --m_stepCount;
  return 1;
}

// Each draw covers a fifth of the distance left: from 100 towards 60 it goes to 92, then 85.6. The
// pace therefore depends on draws, not on time.
void KtUIScrollerElement::slide() {
  KtVector4& t = m_localMatrix.col[3];
  t = {t.x * 0.8f + m_target.x * 0.2f, t.y * 0.8f + m_target.y * 0.2f, t.z * 0.8f + m_target.z * 0.2f, t.w};
  const float dx = t.x - m_target.x, dy = t.y - m_target.y, dz = t.z - m_target.z;
  // The square is compared, so the slide ends within 0.01 of the target. It then snaps there,
  // since shrinking steps alone would only creep closer.
  if (dx * dx + dy * dy + dz * dz < 0.0001f) {
    t = {m_target.x, m_target.y, m_target.z, t.w};
    m_moving = 0;
  }
}

void KtUIScrollerElement::draw(const KtUIDrawContext& context) {
  if (m_hidden || !m_shown) return;
  // The context's resolution record wins; the shared one serves when there is none.
  const uint8_t flags = context.resolution != nullptr ? context.resolution->flags : KtUIResolution::record().flags;
  if (getDisplayMaskFor(flags) == 0) return;
  if (m_stepCount >= -1 && m_stepCount <= 1) {
    if (m_moving != 0) slide();
    // The slide lives in the local matrix. Without layouts that matrix is already the layout,
    // so only layouts (fixed at load) need the slide's offset after them: the translation
    // must count once.
    const KtMatrix4 offset = translation(subtract(m_localMatrix.col[3], m_rest));
    // The copy points at the local offset, which is valid only until the draw call below returns.
    KtUIDrawContext sliding = context;
    sliding.postMatrix = hasLayouts() ? &offset : nullptr;
    sliding.postMatrix1 = sliding.postMatrix;
    KtUIElementBase::draw(sliding);
    // Applied after drawing, so this frame still shows the old position and the next draw makes
    // the first move from m_start.
    if (m_startPending != 0) {
      m_localMatrix.col[3] = {m_start.x, m_start.y, m_start.z, m_localMatrix.col[3].w};
      m_startPending = 0;
      m_moving = 1;
    }
  } else {
    // Several net steps since the last draw: this frame does not slide.
    KtUIElementBase::draw(context);
  }
  // After a skipped slide the count is back in range, so the next draw picks up the pending start.
  m_stepCount = 0;
}

// The box comes from the loaded width and length, not from the children: 200 by 600 gives
// -100..100 and -300..300 around the origin. Mode 1 recomputes it even when it is not dirty and
// also records it as the design size.
bool KtUIScrollerElement::computeBounds(const KtMatrix4&, KtBox& box, int32_t mode) {
  if (m_boundsDirty || mode == 1) {
    setBounds(KtBox{{-m_width / 2, -m_length / 2, 0, 1}, {m_width / 2, m_length / 2, 0, 1}}, false);
    m_boundsDirty = false;
    m_hasBounds = true;
    if (mode == 1) m_designSize = {m_width, m_length, 0, 0};
  }
  KtBox placed;
  KtBox::transform(placed, KtBox{m_boundsMin, m_boundsMax}, getOwnLayoutMatrix(0));
  KtBox::merge(box, placed);
  return true;
}

KtErrorCode KtUIStackerElement::load(const KtUIElementDescription& description) {
  const KtErrorCode code = KtUIElementBase::load(description);
  char type[32] = {};
  if (description.object.readText("stackerType", type, sizeof(type)) == 0) setStackerType(type);
  double number = 0;
  if (description.object.readNumber("gap", number) == 0) m_gap = float(number);
  return code;
}

// The first letter picks the axis and direction. Null or an unknown letter keeps the values set
// before the loop, which are those of 'l'.
void KtUIStackerElement::setStackerType(const char* type) {
  const struct {
    char first;
    int32_t axis, reverse;
    KtVector4 direction;
  } kTypes[] = {{'b', 1, 0, {0, 1, 0, 0}}, {'t', 1, 1, {0, -1, 0, 0}}, {'l', 0, 0, {1, 0, 0, 0}},
                {'n', 0, 0, {1, 0, 0, 0}}, {'r', 0, 1, {-1, 0, 0, 0}}, {'i', 2, 0, {0, 0, 1, 0}},
                {'o', 2, 1, {0, 0, -1, 0}}};
  m_stackAxis = 0, m_reverse = 0, m_direction = {1, 0, 0, 0};
  for (const auto& t : kTypes)
    if (type != nullptr && type[0] == t.first) m_stackAxis = t.axis, m_reverse = t.reverse, m_direction = t.direction;
}

KtVector4 KtUIStackerElement::gapVector() const {
  KtVector4 v;
  lane(v, m_stackAxis) = m_gap;
  return v;
}

// The box is taken through the child's local matrix, so a scaled child takes up its scaled size.
KtVector4 KtUIStackerElement::placedExtent(const KtUIElementBase& child) {
  KtBox box;
  KtMatrix4 local;
  child.getBounds(box);
  child.getLocalMatrix(local, 0);
  KtBox::transform(box, box, local);
  return extentOf(box);
}

// Only the stacking axis flows: a row of children must not make the box as tall as their sum.
KtVector4 KtUIStackerElement::flowTotal(const KtVector4& sum, bool anyShown) const {
  KtVector4 total = m_designSize;
  // One gap was added after each shown child, so the last is taken off: two children of 30 with a
  // gap of 5 sum to 70 and give 65. With none shown there is no gap to remove.
  KtVector4 flow = anyShown ? subtract(sum, gapVector()) : sum;
  lane(total, m_stackAxis) = lane(flow, m_stackAxis);
  return total;
}

void KtUIStackerElement::measure() {
  const KtVector4 gap = gapVector();
  KtVector4 sum;
  bool anyShown = false;
  for (uint32_t i = 0; i < getChildCount(); ++i) {
    const KtUIElementBase& child = *getChild(i);
    // Hidden children take up neither room nor a gap.
    if (!child.isShown()) continue;
    sum = add(add(sum, placedExtent(child)), gap);
    anyShown = true;
  }
  m_total = flowTotal(sum, anyShown);
}

// The first pass in mode 1 captures the design box; later passes measure how far the flow has
// moved away from it.
bool KtUIStackerElement::computeBounds(const KtMatrix4& parentMatrix, KtBox& box, int32_t mode) {
  const bool capturing = mode == 1 && m_designCaptured == 0;
  KtBox own{m_boundsMin, m_boundsMax};
  // A hidden stacker that already has bounds keeps them instead of recomputing.
  if ((m_boundsDirty || mode == 1) && !(m_hidden && m_hasBounds)) {
    KtMatrix4 world;
    KtMatrix4::multiply(world, parentMatrix, getOwnLayoutMatrix(0));
    own = KtBox{};
    for (uint8_t i = 0; i < m_geometryCount; ++i) {
      KtBox::merge(own, m_geometries[i]->box);
      m_hasBounds = true;
    }
    // The |= does not short-circuit, and must not: each child has to merge its box into own, even
    // once m_hasBounds is true.
    for (uint32_t i = 0; i < getChildCount(); ++i) m_hasBounds |= getChild(i)->computeBounds(world, own, capturing ? 1 : 0);
    m_boundsDirty = false;
    if (capturing) setBounds(own, true);
  }
  if (m_hasBounds) {
    KtBox placed;
    KtBox::transform(placed, own, getOwnLayoutMatrix(0));
    KtBox::merge(box, placed);
  }
  if (capturing)
    m_total = m_designSize;
  else
    measure();
  return m_hasBounds;
}

// Grows the stored box at one end only. A design height of 60 with a total of 90 moves max.y up by
// 30, or min.y down by 30 when reversed. Other axes stay put, because flowTotal() copies them from
// the design.
void KtUIStackerElement::getBounds(KtBox& out) const {
  const KtVector4 delta = subtract(m_total, m_designSize);
  out = {m_boundsMin, m_boundsMax};
  if (m_reverse == 0)
    out.max = add(out.max, delta);
  else
    out.min = subtract(out.min, delta);
  // The arithmetic above also touched w, which must be 1 again for corners that get transformed as
  // points.
  out.min.w = 1.0f;
  out.max.w = 1.0f;
}

// Shifts each child by the difference between the real run (ext) and the designed run (acc). Take
// three children of 30, a gap of 5 and the second hidden: after it acc is 70 and ext 35, so the
// third moves by -35 and closes the hole.
void KtUIStackerElement::draw(const KtUIDrawContext& context) {
  if (m_hidden || !m_shown) return;
  computeDrawMatrices(context);
  const KtVector4 gap = gapVector();
  KtVector4 acc, ext, previous;
  bool anyShown = false;
  for (uint32_t i = 0; i < getChildCount(); ++i) {
    KtUIElementBase* child = getChild(i);
    // Hidden children count in the designed run, since the layout left room for them.
    acc = add(add(acc, child->getDesignSize()), gap);
    if (child->isShown()) {
      ext = add(add(ext, placedExtent(*child)), gap);
      anyShown = true;
    }
    KtVector4 offset;
    if (m_reverse != 0) {
      KtBox own;
      child->getBounds(own);
      // A reversed child that grew by 10 has ext 10 larger and min 10 smaller. The two cancel, so
      // only the growth of earlier children moves it.
      offset = {-own.min.x, -own.min.y, -own.min.z, 0};
    }
    const KtVector4 position = scale(subtract(subtract(ext, acc), offset), m_direction);
    // In normal order a child's own growth affects only those after it, so it uses the shift
    // worked out before it.
    const KtMatrix4 moved = translation(m_reverse != 0 ? position : previous);
    KtMatrix4 matrix, matrix1;
    KtMatrix4::multiply(matrix, m_drawMatrix, moved);
    if (m_hasSecondDrawMatrix) KtMatrix4::multiply(matrix1, m_drawMatrix1, moved);
    // A fresh context: the parent's post matrices are not handed on, and the matrix pointers hold
    // only during this child's draw.
    KtUIDrawContext placed;
    placed.parentMatrix = &matrix;
    placed.parentMatrix1 = m_hasSecondDrawMatrix ? &matrix1 : nullptr;
    placed.depth = context.depth + 1;
    placed.resolution = context.resolution;
    placed.sink = context.sink;
    child->draw(placed);
    previous = position;
  }
  const KtVector4 total = flowTotal(ext, anyShown);
  const KtVector4 d = subtract(total, m_total);
  // The small tolerance keeps rounding noise from marking the bounds dirty on every draw.
  if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > 5e-05f) {
    m_total = total;
    markBoundsDirty();
  }
}
