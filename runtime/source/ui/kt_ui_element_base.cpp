// Layouts, matrices, bounds, visibility, drawing and picking of the visual element base.
#include "ui/kt_ui_element_base.h"

#include "base/containers/kt_vector.h"
#include "base/core/memory/kt_pool_new.h"
#include "ui/kt_ui_element_override.h"
#include "ui/kt_ui_element_set.h"
#include "ui/kt_ui_node_base.h"
#include "ui/kt_ui_resolution.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_signal_router.h"
#include "ui/kt_ui_system.h"

#include <cmath>
#include <new>

namespace {
// One walk draws at a time (the UI system's draw holds its lock), so one value serves.
float s_drawAlpha = 1.0f;

const KtMatrix4 kIdentity{};

// Gives an index into the three layouts. A class outside 0 to 2 falls back to 2, so the array is
// not read past its end.
int32_t classOfDisplay(int32_t display) {
  const KtUIResolutionRecord& record = KtUIResolution::record();
  const int32_t c = display == 1 ? record.classOfSlot1 : record.classOfSlot0;
  return c >= 0 && c <= 2 ? c : 2;
}

KtMatrix4 product(const KtMatrix4& a, const KtMatrix4& b) {
  KtMatrix4 out;
  KtMatrix4::multiply(out, a, b);
  return out;
}

// Null at any step, so callers can run before the services exist or after the system has gone.
KtUISignalRouter* routerOf(KtIUIServices* services) {
  KtUISystem* system = services != nullptr ? services->getUISystem() : nullptr;
  return system != nullptr ? system->getSignalRouter() : nullptr;
}
} // namespace

KtUIElementBase::~KtUIElementBase() {
  // A touch request must not outlive the element it names.
  if (KtUINodeBase::getFocusRequest() == this) KtUINodeBase::setFocusRequest(nullptr);
  // The router is told only about elements that joined a set; one that lost its slot to another
  // has no set here and nothing to withdraw.
  if (m_elementSet != nullptr)
    if (KtUISignalRouter* router = routerOf(m_services)) router->removeElement(this);
  // Deletes the list, not the children in it, and returns it to the pool it came from, which need
  // not be the UI pool.
  if (m_children != nullptr) ktPoolDelete(m_childrenPool, m_children);
  releaseItems();
  if (m_layouts != nullptr) ktPoolFree(m_services->getUIPool(), m_layouts);
}

float KtUIElementBase::getDrawAlpha() { return s_drawAlpha; }

void KtUIElementBase::setDrawAlpha(float alpha) { s_drawAlpha = alpha; }

void KtUIElementBase::makeCanvasMatrix(KtMatrix4& out, float aspect) {
  // The canvas is 1280 x 720 with its centre at (640, 360); up to 4:3 the height is what fits.
  const bool narrow = aspect <= 1.3333334f;
  // At 16:9 both factors are 1000. At 4:3 the narrow branch gives 1111.1 by 833.3; in either
  // branch sx / sy is 16:9 divided by the aspect, so shapes keep their proportions on the display.
  const float sx = narrow ? 1280.0f / (aspect * 864.0f) * 1000.0f : 1.7777778f / aspect * 1000.0f;
  const float sy = narrow ? 833.3333f : 1000.0f;
  out = KtMatrix4{};
  out.col[0].x = sx;
  out.col[1].y = sy;
  out.col[2].z = 1000.0f;
  out.col[3] = {640.0f, 360.0f, 0.0f, 1.0f};
}

// The list is created with the first child, so leaves carry none. On failure the child keeps its
// old parent pointer and is not in the list.
bool KtUIElementBase::addChild(KtUIElementBase* child, KtIAllocPool* allocator) {
  if (m_children == nullptr) {
    m_children = ktPoolNew<KtVector<KtUIElementBase*>>(allocator, allocator);
    if (m_children == nullptr) {
      (void)KT_FAIL(KtErr::kNoMemory, "UI: no room for the children of an element");
      return false;
    }
    // Kept for the destructor, which must free the list through the same allocator.
    m_childrenPool = allocator;
    if (m_children->setCapacity(4, KtVector<KtUIElementBase*>::kUnbounded) != 0) return false;
  }
  if (m_children->append(child) != 0) return false;  // the vector has recorded 12
  child->m_parent = this;
  if (child->isCameraElement()) m_hasCameraChild = true;
  return true;
}

// The flag set in addChild spares the walk for elements without a camera child. Only direct
// children are searched.
KtUIElementBase* KtUIElementBase::findCameraChild() const {
  if (!m_hasCameraChild) return nullptr;
  for (uint32_t i = 0; i < getChildCount(); ++i)
    if (getChild(i)->isCameraElement()) return getChild(i);
  return nullptr;
}

KtUICameraContext* KtUIElementBase::findChildCameraHandle() const {
  for (uint32_t i = 0; i < getChildCount(); ++i)
    if (KtUICameraContext* handle = getChild(i)->getCameraHandle()) return handle;
  return nullptr;
}

uint32_t KtUIElementBase::getChildCount() const { return m_children != nullptr ? m_children->count() : 0; }

// The index must be below getChildCount, which also covers the case without a list: the count is
// then 0 and loops do not get here.
KtUIElementBase* KtUIElementBase::getChild(uint32_t index) const { return (*m_children)[index]; }

void KtUIElementBase::setLayoutMatrix(const KtMatrix4& m, int32_t display) {
  (m_layouts != nullptr ? m_layouts[classOfDisplay(display)] : m_localMatrix) = m;
}

void KtUIElementBase::resetLayoutMatrix() { setLayoutMatrix(KtMatrix4{}, 0); }

const KtMatrix4& KtUIElementBase::getOwnLayoutMatrix(int32_t display) const {
  return m_layouts != nullptr ? m_layouts[classOfDisplay(display)] : m_localMatrix;
}

// Combines the plain layouts up to the root. Animations and overrides are left out; getWorldMatrix
// includes the animations, and getWorldMatrixWithOverrides includes both.
void KtUIElementBase::getLayoutMatrix(KtMatrix4& out, int32_t display) const {
  if (m_parent == nullptr) {
    out = getOwnLayoutMatrix(display);
    return;
  }
  KtMatrix4 parent;
  m_parent->getLayoutMatrix(parent, display);
  KtMatrix4::multiply(out, parent, getOwnLayoutMatrix(display));
}

void KtUIElementBase::getWorldMatrix(KtMatrix4& out, int32_t display) const {
  KtMatrix4 local;
  getLocalMatrix(local, display);
  if (m_parent == nullptr) {
    out = local;
    return;
  }
  KtMatrix4 parent;
  m_parent->getWorldMatrix(parent, display);
  KtMatrix4::multiply(out, parent, local);
}

void KtUIElementBase::getLocalMatrixWithOverrides(KtMatrix4& out, int32_t display) const {
  getLocalMatrix(out, display);
  const KtUIElementOverride* record = drawOverride();
  if (record == nullptr) return;
  // On display 1 the second transform replaces the ordinary one. When the record has none, that
  // display falls back to the ordinary transform.
  if (display == 1 && (record->flags & KtUIElementOverride::kSecondTransform) != 0)
    KtMatrix4::multiply(out, out, record->secondTransform);
  else if ((record->flags & KtUIElementOverride::kTransform) != 0)
    KtMatrix4::multiply(out, out, record->transform);
}

void KtUIElementBase::getWorldMatrixWithOverrides(KtMatrix4& out, int32_t display) const {
  KtMatrix4 local;
  getLocalMatrixWithOverrides(local, display);
  if (m_parent == nullptr) {
    out = local;
    return;
  }
  KtMatrix4 parent;
  m_parent->getWorldMatrixWithOverrides(parent, display);
  KtMatrix4::multiply(out, parent, local);
}

// The element's own override is left out while those of its ancestors count, which gives the
// placement its own override would start from.
void KtUIElementBase::getWorldMatrixParentOverrides(KtMatrix4& out, int32_t display) const {
  getLocalMatrix(out, display);
  if (m_parent == nullptr) return;
  KtMatrix4 parent;
  m_parent->getWorldMatrixWithOverrides(parent, display);
  KtMatrix4::multiply(out, parent, out);
}

// Falls back to the first matrix when no second was made, so a caller may ask for display 1 at any
// time after a draw.
const KtMatrix4& KtUIElementBase::getDrawMatrix(int32_t display) const {
  return display == 1 && m_hasSecondDrawMatrix ? m_drawMatrix1 : m_drawMatrix;
}

void KtUIElementBase::computeDrawMatrices(const KtUIDrawContext& context) {
  const KtMatrix4& parent = context.parentMatrix != nullptr ? *context.parentMatrix : kIdentity;
  KtMatrix4::multiply(m_drawMatrix, parent, getOwnLayoutMatrix(0));
  if (context.postMatrix != nullptr) KtMatrix4::multiply(m_drawMatrix, m_drawMatrix, *context.postMatrix);
  // The flag still holds the last draw's answer, so it is cleared before the early returns below.
  m_hasSecondDrawMatrix = false;
  const uint8_t flags = context.resolution != nullptr ? context.resolution->flags : 0;
  // Bits 3 to 5 carry the classes of the second display, as getDisplayMaskFor reads them. With
  // none set, one matrix is enough.
  if ((flags & 0x38) == 0) return;
  if (context.parentMatrix1 != nullptr)
    KtMatrix4::multiply(m_drawMatrix1, *context.parentMatrix1, getOwnLayoutMatrix(1));
  else if (m_layouts != nullptr)
    KtMatrix4::multiply(m_drawMatrix1, parent, m_layouts[classOfDisplay(1)]);
  else
    return;
  m_hasSecondDrawMatrix = true;
  // A post matrix given only for the first display applies to the second one too.
  const KtMatrix4* post = context.postMatrix1 != nullptr ? context.postMatrix1 : context.postMatrix;
  if (post != nullptr) KtMatrix4::multiply(m_drawMatrix1, m_drawMatrix1, *post);
}

// Returns 1 for the first display, 2 for the second, 3 for both. Flags 0x12 have bits 1 and 4 set,
// so an element of resolution id 2 gets 3, while one of id 1 gets 0 and is not drawn. Id 0 matches
// whatever class is set.
uint8_t KtUIElementBase::getDisplayMaskFor(uint8_t classFlags) const {
  if (m_resolutionId == 0) return ((classFlags & 0x07) ? 1 : 0) | ((classFlags & 0x38) ? 2 : 0);
  const uint8_t bit = static_cast<uint8_t>(1u << (m_resolutionId - 1));
  return ((classFlags & bit) ? 1 : 0) | ((classFlags & (bit << 3)) ? 2 : 0);
}

void KtUIElementBase::applyCanvasLayouts() {
  KtMatrix4 canvas;
  if (m_resolutionId != 0) {
    // Converted once for its own device; drawn only on displays of that class.
    makeCanvasMatrix(canvas, KtUIResolution::getAspectForResolutionId(m_resolutionId));
    // The canvas matrix is multiplied into the stored one, so this has to run once per element; a
    // repeat would scale it again.
    m_localMatrix = product(canvas, m_localMatrix);
    return;
  }
  // Without the block the element goes on with its local matrix for every display.
  KtIAllocPool* pool = m_services != nullptr ? m_services->getUIPool() : nullptr;
  void* block = pool != nullptr ? pool->allocateAligned(3 * sizeof(KtMatrix4), alignof(KtMatrix4)) : nullptr;
  if (block == nullptr) return;
  m_layouts = new (block) KtMatrix4[3];
  for (int32_t c = 0; c < 3; ++c) {
    // Resolution ids run from 1 to 3 and layout classes from 0 to 2, hence the offset of one.
    makeCanvasMatrix(canvas, KtUIResolution::getAspectForResolutionId(c + 1));
    m_layouts[c] = product(canvas, m_localMatrix);
  }
}

void KtUIElementBase::joinElementSet() {
  KtUISignalRouter* router = routerOf(m_services);
  if (router == nullptr) return;
  // Only an element that took its slot follows the set: a second one of the same display
  // class would keep a set that the first frees when it goes.
  KtUIElementSet* set = router->addElement(this, m_elementId);
  m_elementSet = set != nullptr && set->getElement(m_resolutionId, false) == this ? set : nullptr;
}

// Runs from the parent down, after the tree is linked. The order matters: the resolution id picks
// both the canvas conversion and the slot in the element set, so it has to be settled before those
// two and before the children inherit it.
KtErrorCode KtUIElementBase::onLoaded() {
  // Everything below a device-specific element is device-specific too.
  if (m_parent != nullptr && m_parent->m_resolutionId != 0) m_resolutionId = m_parent->m_resolutionId;
  if ((m_explicitFlags & 1) != 0 && is2D()) applyCanvasLayouts();
  if (m_elementId != 0 && m_elementId != kNoElementId) joinElementSet();
  // The children go first so that the hidden ones have already been counted in m_hiddenChildren
  // when this element settles its own state.
  for (uint32_t i = 0; i < getChildCount(); ++i) (void)getChild(i)->onLoaded();
  if (m_elementSet != nullptr) {
    const bool visible = m_elementSet->isVisible();
    if (m_shown != visible) m_shown = visible;
    if (!visible) onHidden();
    setHidden(!m_shown);
  }
  // The mask comes from the nearest element, starting with this one, whose set has a node. Without
  // such an ancestor the mask stays as it was.
  for (KtUIElementBase* e = this; e != nullptr; e = e->m_parent)
    if (KtUINodeBase* node = e->getNode()) {
      m_displayMask = node->getDisplayMask();
      break;
    }
  return 0;
}

// m_shown is what was asked for and m_hidden is the state in effect. They can differ, because a
// container may be hidden merely because its children are.
void KtUIElementBase::setShown(bool shown) {
  if (m_shown != shown) {
    m_shown = shown;
    if (!shown) onHidden();
  }
  setHidden(!shown);
}

// Keeps m_hiddenChildren in step up the tree. Take a shown container without geometry and with two
// children: hiding the first makes its count 1, hiding the second makes it 2, so the container
// hides and is counted by its own parent. Showing one child brings the count back to 1, and the
// container reappears.
void KtUIElementBase::setHidden(bool hidden) {
  KtUIElementBase* e = this;
  for (;;) {
    // Leaving when nothing changes also protects the counts: hiding an element twice must not
    // count it twice in its parent.
    if (e->m_hidden == hidden) return;
    if (hidden) {
      e->m_hidden = true;
      e->onHidden();
    } else {
      // A container with no drawing of its own stays hidden while all its children are.
      if (!e->m_shown) return;
      if (e->m_geometryCount == 0 && !e->isTextElement() && e->m_hiddenChildren == e->getChildCount()) return;
      e->m_hidden = false;
    }
    KtUIElementBase* p = e->m_parent;
    if (p == nullptr) return;
    if (!hidden) {
      // Shown again: each hidden container above that holds it comes back with it.
      for (; p != nullptr; p = p->m_parent) {
        if (p->m_hiddenChildren > 0) --p->m_hiddenChildren;
        // The climb ends at the first ancestor that was visible anyway, was itself asked to hide,
        // or still has no visible child. Those above it never counted a change, so their totals
        // stay right.
        if (!p->m_hidden || !p->m_shown || p->m_hiddenChildren == p->getChildCount()) return;
        p->m_hidden = false;
      }
      return;
    }
    ++p->m_hiddenChildren;
    if (p->m_hiddenChildren != p->getChildCount()) return;
    // An element with geometry or text of its own still has something to draw when its last child
    // is hidden.
    if (p->m_geometryCount > 0 || p->isTextElement()) return;
    e = p;
  }
}

// A parent's box includes its children's, so a change here makes the cached box of each ancestor
// stale.
void KtUIElementBase::markBoundsDirty() {
  for (KtUIElementBase* e = this; e != nullptr; e = e->m_parent) e->m_boundsDirty = true;
}

void KtUIElementBase::setDisplayMask(uint32_t mask) {
  m_displayMask = mask;
  // Children that a node of their own governs keep what that node says.
  for (uint32_t i = 0; i < getChildCount(); ++i) {
    KtUIElementBase* child = getChild(i);
    if (child->m_elementSet == nullptr || child->m_elementSet->getNode() == nullptr) child->setDisplayMask(mask);
  }
}

KtUINodeBase* KtUIElementBase::getNode() const { return m_elementSet != nullptr ? m_elementSet->getNode() : nullptr; }

// Bit 0 of m_explicitFlags marks a pass that was given, which propagatePass then leaves alone and
// onLoaded requires for the canvas conversion.
void KtUIElementBase::setPass(bool twoD, bool given) {
  m_passLayer = static_cast<uint8_t>((m_passLayer & ~kPass2D) | (twoD ? kPass2D : 0));
  if (given) m_explicitFlags |= 1;
}

void KtUIElementBase::setLayer(int32_t layer, bool given) {
  // Unsigned: a layer near INT32_MIN from a package must wrap to its 7 bits, not overflow.
  const uint32_t key = (127u - static_cast<uint32_t>(layer)) & 0x7Fu;
  m_passLayer = static_cast<uint8_t>((m_passLayer & kPass2D) | (key << 1));
  if (given) m_explicitFlags |= 4;
}

// Pass and layer are inherited separately, each only where the child was not given its own. The
// walk continues from the child's resulting value, so a given one carries on to the elements below
// it.
void KtUIElementBase::propagatePass() {
  for (uint32_t i = 0; i < getChildCount(); ++i) {
    KtUIElementBase* child = getChild(i);
    if ((child->m_explicitFlags & 1) == 0)
      child->m_passLayer = static_cast<uint8_t>((child->m_passLayer & ~kPass2D) | (m_passLayer & kPass2D));
    if ((child->m_explicitFlags & 4) == 0)
      child->m_passLayer = static_cast<uint8_t>((child->m_passLayer & kPass2D) | (m_passLayer & ~kPass2D));
    child->propagatePass();
  }
}

void KtUIElementBase::inheritTextLayers() {
  const auto key = static_cast<uint8_t>(m_passLayer >> 1);
  for (uint32_t i = 0; i < getChildCount(); ++i) {
    KtUIElementBase* child = getChild(i);
    // A key one lower means one layer higher: under a parent on layer 10, key 117, the text gets
    // 116, that is layer 11. Key 0 has no room below it and is skipped, since it would wrap. This
    // must come after propagatePass, which writes the parent's key into the same children.
    if (child->isTextElement() && (child->m_explicitFlags & 4) == 0 && key != 0)
      child->m_passLayer = static_cast<uint8_t>((child->m_passLayer & kPass2D) | ((key - 1) << 1));
    child->inheritTextLayers();
  }
}

// Only the pointer is kept, so the array and its items must outlive their use here. A null array
// forces the count to 0, whatever count was passed.
void KtUIElementBase::setGeometry(const KtUIGeometryItem* const* items, uint8_t count) {
  m_geometries = items;
  m_geometryCount = items != nullptr ? count : 0;
}

void KtUIElementBase::draw(const KtUIDrawContext& context) {
  if (m_hidden || !m_shown) return;
  const uint8_t flags = context.resolution != nullptr ? context.resolution->flags : KtUIResolution::record().flags;
  const uint8_t mask = getDisplayMaskFor(flags);
  // Returning here skips the children as well, so a subtree for another display class costs
  // nothing further.
  if (mask == 0) return;
  computeDrawMatrices(context);
  KtUIColourSet colours;
  const float saved = s_drawAlpha;
  float alpha = saved;
  // The set holds its alpha as 16 bits, with 65535 as opaque. It multiplies what came from above:
  // an inherited 0.5 and a stored 32768 give about 0.25.
  if (m_elementSet != nullptr) alpha *= static_cast<float>(m_elementSet->getAlpha()) / 65535.0f;
  // without a sink the overrides' colours and matrices reach nothing: only the layout matters
  const KtUIElementOverride* record = drawsOverrideItself() || context.sink == nullptr ? nullptr : drawOverride();
  if (record != nullptr) applyOverrideColours(*record, colours, alpha);
  // Published before the children are drawn, so they inherit the combined alpha.
  s_drawAlpha = alpha;
  // Runs after the override's colours, so an animated colour parameter writes over the value the
  // override set.
  if (m_animationCount != 0) applyAnimations(context, colours);
  // after the animations: a control moves an element from wherever its animation puts it
  if (record != nullptr) applyOverrideMatrices(*record, flags);
  if (m_geometryCount > 0) {
    if (s_drawAlpha != 1.0f) colours.tint.w *= s_drawAlpha;
    if (record != nullptr) colours.texture = overrideTexture(*record);
    submitGeometry(context, colours, mask);
  }
  drawChildren(context);
  // Siblings drawn next must start from the parent's alpha, not from this element's.
  s_drawAlpha = saved;
}

// Overrides are found through the node that governs the element's set, so an element without a set
// or node has none. The record is looked up afresh for each call.
const KtUIElementOverride* KtUIElementBase::drawOverride() const {
  KtUINodeBase* node = getNode();
  KtUISystem* system = KtIUIServices::systemOf(m_services);
  uint32_t id = 0;
  if (node == nullptr || system == nullptr || !node->getOverrideId(id)) return nullptr;
  return system->getOverrides().findOverride(id);
}

const void* KtUIElementBase::overrideTexture(const KtUIElementOverride& record) const {
  // a control's own texture wins over the one its package names
  if ((record.flags & KtUIElementOverride::kGameTexture) != 0) return record.gameTexture;
  if ((record.flags & KtUIElementOverride::kTexture) == 0) return nullptr;
  KtUISystem* system = KtIUIServices::systemOf(m_services);
  return system != nullptr ? system->getGeometryCache()->findTexture(record.textureGuid) : nullptr;
}

void KtUIElementBase::applyOverrideColours(const KtUIElementOverride& record, KtUIColourSet& colours, float& alpha) {
  if ((record.flags & KtUIElementOverride::kTint) != 0) {
    const uint8_t* t = record.tint;
    // The tint replaces both colours, turning bytes 0 to 255 into 0 to 1, whereas the alpha below
    // is multiplied into what was inherited.
    colours.tint = colours.second = KtVector4{t[0] / 255.0f, t[1] / 255.0f, t[2] / 255.0f, t[3] / 255.0f};
  }
  if ((record.flags & KtUIElementOverride::kAlpha) != 0) alpha *= record.alpha;
}

void KtUIElementBase::applyOverrideMatrices(const KtUIElementOverride& record, uint8_t classFlags) {
  bool second = false;
  if ((classFlags & 0x38) != 0 && (record.flags & KtUIElementOverride::kSecondTransform) != 0) {
    // Has to be read before m_drawMatrix takes the first transform below, or display 1 would get
    // both transforms. With no second matrix yet, display 1 starts from the first display's
    // placement.
    const KtMatrix4 base = m_hasSecondDrawMatrix ? m_drawMatrix1 : m_drawMatrix;
    KtMatrix4::multiply(m_drawMatrix1, base, record.secondTransform);
    m_hasSecondDrawMatrix = second = true;
  }
  if ((record.flags & KtUIElementOverride::kTransform) == 0) return;
  KtMatrix4::multiply(m_drawMatrix, m_drawMatrix, record.transform);
  // An override with a transform but no second one moves the element on both displays alike.
  if (m_hasSecondDrawMatrix && !second) KtMatrix4::multiply(m_drawMatrix1, m_drawMatrix1, record.transform);
}

void KtUIElementBase::submitGeometry(const KtUIDrawContext& context, const KtUIColourSet& colours, uint8_t mask) {
  if (context.sink == nullptr) return;
  const auto n = static_cast<uint8_t>(m_displayMask & 0xFF);
  for (uint8_t i = 0; i < m_geometryCount; ++i) {
    const KtUIGeometryItem& item = *m_geometries[i];
    // One matrix serves both displays in a single submission. With two, each display named in the
    // mask gets its own, limited by the node's display mask.
    if (!m_hasSecondDrawMatrix) {
      context.sink->submitGeometry(item, m_drawMatrix, colours, m_passLayer, n & mask);
      continue;
    }
    if (mask & 1) context.sink->submitGeometry(item, m_drawMatrix, colours, m_passLayer, n & 1);
    if (mask & 2) context.sink->submitGeometry(item, m_drawMatrix1, colours, m_passLayer, n & 2);
  }
}

void KtUIElementBase::drawChildren(const KtUIDrawContext& context) {
  KtUIDrawContext child;
  // The children get pointers to this element's members, not copies, so these matrices must not
  // change until the walk below is done. A post matrix is already multiplied in here and is not
  // handed down again.
  child.parentMatrix = &m_drawMatrix;
  child.parentMatrix1 = m_hasSecondDrawMatrix ? &m_drawMatrix1 : nullptr;
  child.depth = context.depth + 1;
  child.resolution = context.resolution;
  child.sink = context.sink;
  for (uint32_t i = 0; i < getChildCount(); ++i) getChild(i)->draw(child);
}

void KtUIElementBase::setBounds(const KtBox& box, bool designSize) {
  m_boundsMin = box.min;
  m_boundsMax = box.max;
  // The design size is taken only from a full measurement; later refreshes move the box and leave
  // the size alone.
  if (designSize)
    m_designSize = {box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z, 0.0f};
}

// Mode 1 measures the whole subtree from the layouts. Mode 0 rebuilds only where something was
// marked dirty and otherwise places the cached box. The result is merged into the caller's box,
// and false means there was nothing to add.
bool KtUIElementBase::computeBounds(const KtMatrix4& parentMatrix, KtBox& box, int32_t mode) {
  if (m_boundsDirty || mode == 1) {
    // The world matrix is for the children only; leaves skip it.
    KtMatrix4 world;
    if (getChildCount() != 0) KtMatrix4::multiply(world, parentMatrix, getOwnLayoutMatrix(0));
    KtBox own;
    for (uint8_t i = 0; i < m_geometryCount; ++i) {
      KtBox::merge(own, m_geometries[i]->box);
      m_hasBounds = true;
    }
    for (uint32_t i = 0; i < getChildCount(); ++i) {
      KtUIElementBase* child = getChild(i);
      if (mode == 1) {
        // In this mode the child merges its placed box straight into this element's own, so no
        // cached box is consulted.
        m_hasBounds |= child->computeBounds(world, own, 1);
        continue;
      }
      // Refresh from the child's cached box, placed by its current local matrix.
      KtBox scratch;
      // The call is made for its effect on the child's cache; the scratch box itself is dropped,
      // because it was placed by the layout rather than by the animated matrix.
      if (!child->computeBounds(world, scratch, 0)) continue;
      m_hasBounds = true;
      KtBox childBox;
      KtMatrix4 local;
      child->getBounds(childBox);
      child->getLocalMatrix(local, 0);
      KtBox::transform(childBox, childBox, local);
      KtBox::merge(own, childBox);
    }
    m_boundsDirty = false;
    setBounds(own, mode == 1);
  }
  if (!m_hasBounds) return false;
  KtBox placed;
  // The cached box is in the element's own space and is placed by its layout on the way out, so a
  // layout change needs no new measurement of this element.
  KtBox::transform(placed, KtBox{m_boundsMin, m_boundsMax}, getOwnLayoutMatrix(0));
  KtBox::merge(box, placed);
  return true;
}

void KtUIElementBase::getParentSpaceBounds(KtBox& out) const {
  KtBox own;
  getBounds(own);
  const KtMatrix4& m = getOwnLayoutMatrix(0);
  KtMatrix4::transformVector4(out.min, m, own.min);
  KtMatrix4::transformVector4(out.max, m, own.max);
  out.min.w = 1.0f;
  out.max.w = 1.0f;
}

// Visits an element before its children, in list order. The function must leave the element alive,
// since its child list is read right after the call.
void KtUIElementBase::forEachElement(void (*function)(KtUIElementBase* element, void* argument), void* argument) {
  function(this, argument);
  for (uint32_t i = 0; i < getChildCount(); ++i) getChild(i)->forEachElement(function, argument);
}
