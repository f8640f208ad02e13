// The camera element's settings and context, and the centre element's re-centring.
#include "ui/kt_ui_camera_element.h"

#include "base/core/kt_log.h"
#include "ui/kt_ui_element_description.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_resolution.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_system.h"

#include <climits>

// Loads camera elements, each with a lens, an optional target matrix and at most one camera
// context made by the UI system, and runs centre elements, which shift their children so that
// their common box sits on the origin. A camera's hidden state follows its active flag, which the
// camera director switches. A centre element does its work while drawing, before the base draws
// the children, so a shift shows in the same draw.
KtUICameraElement::~KtUICameraElement() {
  if (KtUISystem* system = KtIUIServices::systemOf(m_services)) system->destroyCamera(m_cameraHandle);
}

KtErrorCode KtUICameraElement::load(const KtUIElementDescription& description) {
  if (KtErrorCode code = KtUIElementBase::load(description)) return code;
  const KtUINodeRecord& object = description.object;
  bool ortho = false;
  // The lens fields are required: the first one missing ends the load with its error, before any
  // camera context is made.
  if (KtErrorCode code = object.readFloat("fov", m_fov)) return KT_FAIL(code, "UI: camera element without \"fov\"");
  if (KtErrorCode code = object.readFloat("aspect", m_aspect))
    return KT_FAIL(code, "UI: camera element without \"aspect\"");
  if (KtErrorCode code = object.readBool("isortho", ortho))
    return KT_FAIL(code, "UI: camera element without \"isortho\"");
  m_isOrtho = ortho ? 1 : 0;
  m_hasTarget = 0;
  m_targetMatrix = KtMatrix4{};
  // Sixteen floats are read in one run from the first column on, so the matrix columns must lie
  // next to each other. A failed read may have written some of them, hence the second reset.
  if (object.readFloats("targtrans", &m_targetMatrix.col[0].x, 16) == 0) m_hasTarget = 1;
  else m_targetMatrix = KtMatrix4{};
  // One camera context per parent: a second camera under it shares the first's.
  const KtUIElementBase* parent = description.parent;
  if (parent != nullptr && parent->findChildCameraHandle() != nullptr) return 0;
  if (KtUISystem* system = KtIUIServices::systemOf(m_services)) m_cameraHandle = system->createCamera(this, m_isOrtho != 0);
  return 0;
}

KtErrorCode KtUICameraElement::onLoaded() {
  const KtErrorCode code = KtUIElementBase::onLoaded();
  // Needed here because setActive returns early when nothing changes: an element that starts
  // inactive would otherwise stay visible.
  setHidden(m_active == 0);
  return code;
}

void KtUICameraElement::setActive(bool on) {
  if ((m_active != 0) == on) return;
  m_active = on ? 1 : 0;
  setHidden(!on);
}

KtErrorCode KtUICentreElement::load(const KtUIElementDescription& description) {
  bool axes[3] = {false, false, false};
  const char* const keys[3] = {"centreX", "centreY", "centreZ"};
  for (int i = 0; i < 3; ++i)
    if (description.object.readBool(keys[i], axes[i]) != 0) axes[i] = false;
  setAxes(axes[0], axes[1], axes[2]);
  return KtUIElementBase::load(description);
}

// The flags are kept as factors of 1 or 0 that recentre multiplies into its offset, so an axis
// that is off does not move.
void KtUICentreElement::setAxes(bool x, bool y, bool z) {
  m_centreAxes.x = x ? 1.0f : 0.0f;
  m_centreAxes.y = y ? 1.0f : 0.0f;
  m_centreAxes.z = z ? 1.0f : 0.0f;
}

void KtUICentreElement::draw(const KtUIDrawContext& context) {
  if (isHidden() || !isShown()) return;
  const KtUIResolutionRecord& record = context.resolution != nullptr ? *context.resolution : KtUIResolution::record();
  if (getDisplayMaskFor(record.flags) == 0) return;
  // A positive count re-centres for that many draws and then stops: 3 gives three. Without a node,
  // or while enabled, it happens on every draw that gets this far.
  if (m_triggerFrames >= 1 || getNode() == nullptr || m_enabled != 0) {
    // Counts on below 0 while enabled, but never past the end of its range.
    if (m_triggerFrames > INT_MIN) --m_triggerFrames;
    // The low three flag bits select the layout of display 0, the next three that of display 1.
    if ((record.flags & 0x07) != 0) recentre(0);
    if ((record.flags & 0x38) != 0) recentre(1);
  }
  KtUIElementBase::draw(context);
}

// Moves the children by minus the centre of their merged box. A box from 10 to 30 in x with that
// axis on gives an offset of -20, and the box then runs from -10 to 10.
void KtUICentreElement::recentre(int32_t display) {
  const uint32_t count = getChildCount();
  if (count == 0) return;
  // An empty box (no shown child with bounds) has corners +-FLT_MAX that cancel: no offset.
  KtBox box;
  for (uint32_t i = 0; i < count; ++i) {
    const KtUIElementBase* child = getChild(i);
    // Hidden children do not count towards the box, but the second loop moves them too, so they
    // keep their place among the others.
    if (!child->isShown() || child->isHidden()) continue;
    KtBox own;
    KtBox placed;
    child->getBounds(own);
    KtBox::transform(placed, own, child->getOwnLayoutMatrix(display));
    KtBox::merge(box, placed);
  }
  const KtVector4 offset{-(box.min.x + box.max.x) * 0.5f * m_centreAxes.x,
                         -(box.min.y + box.max.y) * 0.5f * m_centreAxes.y,
                         -(box.min.z + box.max.z) * 0.5f * m_centreAxes.z, 0.0f};
  // A squared length, so shifts up to about 0.0003 are dropped. Children already centred are not
  // written and marked dirty again on each draw.
  if (offset.x * offset.x + offset.y * offset.y + offset.z * offset.z <= 1e-7f) return;
  for (uint32_t i = 0; i < count; ++i) {
    KtUIElementBase* child = getChild(i);
    KtMatrix4 layout = child->getOwnLayoutMatrix(display);
    layout.col[3].x += offset.x;
    layout.col[3].y += offset.y;
    layout.col[3].z += offset.z;
    child->setLayoutMatrix(layout, display);
    child->markBoundsDirty();
  }
}
