/*
 * Links a loaded UI node to the game and translates its virtual getters into engine state. Loading
 * reads the control id first, and the loaded step then uses it to register with a page or parent
 * control. Each frame, update pushes visibility and a held animation frame before the base class
 * runs. Text and override queries read the same getters, so a subclass changes what is drawn by
 * overriding them. The override query also writes to a record shared by name in the UI system. The
 * placement helpers compute matrices from a display's element and a target, and fall back to the
 * identity.
 */
#include "ui/framework/ui_control.h"

#include "base/text/kt_hash.h"

#include "ui/framework/ui_page.h"
#include "ui/framework/ui_requests.h"
#include "ui/kt_shared_string.h"
#include "ui/kt_ui_camera.h"
#include "ui/kt_ui_data_binding.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_element_override.h"
#include "ui/kt_ui_element_set.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_system.h"
#include "ui/kt_ui_node_record.h"

#include <cmath>

KtErrorCode UiControl::loadProperties(const KtUINodeRecord& record) {
  // The base's code is the one returned; a record without "controlId" is no error, and id 0 later
  // means the control registers nowhere.
  const KtErrorCode result = KtUIControl::loadProperties(record);
  (void)record.readU32("controlId", m_controlId);
  return result;
}

KtErrorCode UiControl::onLoaded() {
  if (m_controlId != 0) {
    KtUINodeBase* parent = getParent();
    // The type code is checked before the static_cast, which does no check of its own; a screen
    // without a page registers nothing.
    if (parent != nullptr && parent->getTypeCode() == UiScreen::kTypeCode) {
      if (UiPage* page = static_cast<UiScreen*>(parent)->getPage()) page->registerControl(m_controlId, this);
    } else if (auto* control = dynamic_cast<UiControl*>(parent)) {
      // any game control may be a composite that binds its children by name
      control->registerChild(m_controlId, this);
    }
  }
  return KtUIControl::onLoaded();
}

void UiControl::update(const KtUIFrameRecord& frame) {
  const uint8_t shown = getShown();
  setVisible(shown != 0);
  const float animationFrame = getAnimationFrame();
  // Equal start and end hold the animation on one frame. Only the shown value 1 does this: other
  // non-zero values make the node visible but leave its animation alone, as does a negative frame.
  if (shown == 1 && animationFrame >= 0.0f) playAnimation(animationFrame, animationFrame);
  KtUIControl::update(frame);
}

bool UiControl::getText(KtSharedString& out) const {
  const char* key = getTextKey();
  if (!isShown() || key == nullptr) return false;
  if (isTextLocalised()) {
    uiLocalise(key, out);
  } else {
    (void)out.assign(key);
  }
  return true;
}

bool UiControl::hitTest(float x, float y) const {
  const KtUIElementSet* set = getElementSet();
  const KtUIElementBase* element = set != nullptr ? set->getElement(0, true) : nullptr;
  if (element == nullptr) return false;
  if (element->is2D()) return element->hitTest(x, y);
  KtUISystem* system = getServices() != nullptr ? getServices()->getUISystem() : nullptr;
  KtUICamera* camera = system != nullptr ? system->findCamera("camera0") : nullptr;
  if (camera == nullptr) return false;
  KtVector4 origin, direction, point;
  // A 3D element is tested in world space: the screen point becomes a ray, which is tried against
  // the bounds under the element's world matrix for display 0. The hit point itself is not used.
  KtUICameraTable::screenPointToRay(*camera, x, y, origin, direction);
  KtMatrix4 world;
  element->getWorldMatrix(world, 0);
  return element->rayHitsBounds(world, origin, direction, point);
}

namespace ui_control {
float axisLength(const KtVector4& axis) { return std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z); }
// An axis of length zero leaves the value undivided, so a collapsed element gives no infinity or
// NaN.
float divided(float value, float length) { return length > 0.0f ? value / length : value; }
}  // namespace ui_control

KtUIElementBase* UiControl::getDisplayElement(int32_t display) const {
  const KtUIElementSet* set = getElementSet();
  // The sign is tested before the cast, since a negative display would turn into a huge unsigned
  // index.
  return set != nullptr && display >= 0 ? set->getElement(static_cast<uint32_t>(display), false) : nullptr;
}

void UiControl::playAnimation(float from, float to) {
  lastPlayFrom = from, lastPlayTo = to;
  for (int32_t display = 0; display < 4; ++display) {
    if (KtUIElementBase* element = getDisplayElement(display)) {
      element->setAnimationTimeAndEnd(from, to);
      element->playAnimation();
    }
  }
}

bool UiControl::hasBoundPropertyAt(uint32_t) const {
  const KtUIDataBinding* binding = getDataBinding();
  return binding != nullptr && binding->isBound();
}

bool UiControl::hasBoundProperty() const {
  const KtUINodeDataRef* ref = getDataRef();
  return ref != nullptr && ref->binding != nullptr && ref->binding->isBound();
}

bool UiControl::isAnimationPlaying() const {
  bool playing = false;
  for (int32_t display = 0; display < 4; ++display)
    if (const KtUIElementBase* element = getDisplayElement(display)) playing = !element->isAnimationFinished();
  return playing;
}

void UiControl::setAlpha(float alpha) {
  if (KtUIElementSet* set = getElementSet()) set->setAlpha(alpha);
}

uint8_t UiControl::layerKey(int32_t layer) {
  // Layer 0 gives 127 and key 254, layer 10 gives 117 and key 234, layer 127 gives key 0. Layer
  // 128 gives -1, which falls back to 254. The value is cut to one byte first, so layers far
  // outside 0 to 127 wrap round.
  const int8_t distance = static_cast<int8_t>(static_cast<uint8_t>(127 - layer));
  return distance < 0 ? 254 : static_cast<uint8_t>(distance * 2);
}

void UiControl::setDrawLayer(int32_t layer) {
  // The layer is taken back out of the key, so elements get the same fallback as the key: 234 >> 1
  // is 117 and 127 - 117 is layer 10 again, while layer 128 reaches them as 0.
  m_drawLayerKey = layerKey(layer);
  // the element keeps its pass bit and takes (127 - its layer) in bits 1 to 7
  for (int32_t display = 0; display < 4; ++display)
    if (KtUIElementBase* element = getDisplayElement(display)) element->setLayer(127 - (m_drawLayerKey >> 1), true);
}

KtMatrix4 UiControl::offsetMatrix(const KtMatrix4& target, const KtMatrix4& world) {
  using ui_control::axisLength, ui_control::divided;
  KtMatrix4 out;
  // The distance is expressed in units of the element's own axis: with the target at x 10, the
  // element at x 4 and an axis length of 2, the offset is 3.
  out.col[3].x = divided(target.col[3].x - world.col[3].x, axisLength(world.col[0]));
  out.col[3].y = divided(target.col[3].y - world.col[3].y, axisLength(world.col[1]));
  out.col[3].z = divided(target.col[3].z - world.col[3].z, axisLength(world.col[2]));
  return out;
}

void UiControl::getOffsetMatrixForDisplay(KtMatrix4& out, const KtMatrix4* target, int32_t display) const {
  // Reset first, so that both early returns below leave the identity and not the caller's old
  // values.
  out = KtMatrix4();
  const KtUIElementBase* element = getDisplayElement(display);
  if (element == nullptr || target == nullptr) return;
  KtMatrix4 world;
  element->getWorldMatrix(world, display);
  out = offsetMatrix(*target, world);
}

void UiControl::getOffsetMatrixWithOverrides(KtMatrix4& out, const KtMatrix4* target) const {
  out = KtMatrix4();
  const KtUIElementBase* element = getDisplayElement(0);
  if (element == nullptr || target == nullptr) return;
  // measured from where the parents' overrides have moved the element, not where the package put it
  KtMatrix4 world;
  element->getWorldMatrixParentOverrides(world, 0);
  out = offsetMatrix(*target, world);
}

void UiControl::getScaledOffsetMatrixForDisplay(KtMatrix4& out, const KtMatrix4* target, int32_t display) const {
  getOffsetMatrixForDisplay(out, target, display);
  // The same test as in the call above: when that left the identity, no scale may be written over
  // it.
  if (getDisplayElement(display) == nullptr || target == nullptr) return;
  // The scale is the target's own axis length, not its ratio to the element's.
  out.col[0].x = ui_control::axisLength(target->col[0]);
  out.col[1].y = ui_control::axisLength(target->col[1]);
  out.col[2].z = ui_control::axisLength(target->col[2]);
}

bool UiControl::getOverrideId(uint32_t& id) const {
  const char* name = getOverrideName();
  if (!isShown() || name == nullptr) return KtUIControl::getOverrideId(id);
  id = KtHash::djb2(name);
  KtUISystem* system = getServices() != nullptr ? getServices()->getUISystem() : nullptr;
  const KtUIElementOverride* found = system != nullptr ? system->getOverrides().findOverride(id) : nullptr;
  // No record to adjust, yet the name's hash still stands as the id. Past this line system cannot
  // be null, because found came from it.
  if (found == nullptr) return true;
  // Edits go to a copy, which is stored under the name only once it is complete.
  KtUIElementOverride record = *found;
  // The record is shared by every control of the name: what another control set for its own
  // draw (its colour, placement, a texture since released, a handle) must not reach this one's;
  // a tint the package gave stays.
  if ((record.flags & KtUIElementOverride::kControlTint) != 0)
    record.flags &= uint16_t(~(KtUIElementOverride::kTint | KtUIElementOverride::kControlTint));
  record.flags &= uint16_t(~(KtUIElementOverride::kTransform | KtUIElementOverride::kGameTexture | KtUIElementOverride::kHandle));
  // kControlTint marks the tint as a control's own, so the next control of this name knows to
  // strip it.
  if (const KtColourRgba* colour = getColour()) {
    record.flags |= KtUIElementOverride::kTint | KtUIElementOverride::kControlTint;
    record.tint[0] = colour->r, record.tint[1] = colour->g, record.tint[2] = colour->b, record.tint[3] = colour->a;
  }
  if (const KtMatrix4* matrix = getMatrix()) record.flags |= KtUIElementOverride::kTransform, record.transform = *matrix;
  if (const KtMatrix4* second = getOverrideMatrix()) {
    record.flags |= KtUIElementOverride::kSecondTransform, record.secondTransform = *second;
  } else {
    record.flags &= uint16_t(~KtUIElementOverride::kSecondTransform);
  }
  // While the texture is missing only the returned id changes; the record is still stored under
  // the control's own name, without the game texture flag.
  if (hasTexture()) {
    if (const void* texture = requestTexture()) {
      record.flags |= KtUIElementOverride::kGameTexture, record.gameTexture = texture;
    } else {
      // the placeholder's override draws until the texture is there
      const char* placeholder = getPlaceholderName();
      id = KtHash::djb2(placeholder != nullptr ? placeholder : "");
    }
  }
  // An object wins over a handle word. For the word its address is stored, not its value, so it
  // must outlive the record's use.
  if (const void* object = getHandleObject()) {
    record.flags |= KtUIElementOverride::kHandle, record.handle = object;
  } else if (const uint32_t* handle = getHandle()) {
    record.flags |= KtUIElementOverride::kHandle, record.handle = handle;
  }
  (void)system->getOverrides().setOverride(name, record);
  return true;
}
