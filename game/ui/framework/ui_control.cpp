#include "ui/framework/ui_control.h"

#include "ui/framework/ui_page.h"
#include "ui/framework/ui_requests.h"
#include "ui/kt_shared_string.h"
#include "ui/kt_ui_camera.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_element_set.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_system.h"
#include "ui/kt_ui_node_record.h"

KtErrorCode UiControl::loadProperties(const KtUINodeRecord& record) {
  const KtErrorCode result = KtUIControl::loadProperties(record);
  (void)record.readU32("controlId", m_controlId);
  return result;
}

KtErrorCode UiControl::onLoaded() {
  if (m_controlId != 0) {
    KtUINodeBase* parent = getParent();
    if (parent != nullptr && parent->getTypeCode() == UiScreen::kTypeCode) {
      if (UiPage* page = static_cast<UiScreen*>(parent)->getPage()) page->registerControl(m_controlId, this);
    } else if (parent != nullptr && parent->getTypeCode() == kTypeCode) {
      static_cast<UiControl*>(parent)->registerChild(m_controlId, this);
    }
  }
  return KtUIControl::onLoaded();
}

void UiControl::update(const KtUIFrameRecord& frame) {
  const uint8_t shown = getShown();
  setVisible(shown != 0);
  const float animationFrame = getAnimationFrame();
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
  KtUICameraTable::screenPointToRay(*camera, x, y, origin, direction);
  KtMatrix4 world;
  element->getWorldMatrix(world, 0);
  return element->rayHitsBounds(world, origin, direction, point);
}

void UiControl::playAnimation(float from, float to) {
  // The elements' animation playback is the element engine's; the span is kept for it.
  lastPlayFrom = from, lastPlayTo = to;
}

void UiControl::setAlpha(float alpha) {
  if (KtUIElementSet* set = getElementSet()) set->setAlpha(alpha);
}

uint8_t UiControl::layerKey(int32_t layer) {
  const int8_t distance = static_cast<int8_t>(static_cast<uint8_t>(127 - layer));
  return distance < 0 ? 254 : static_cast<uint8_t>(distance * 2);
}

void UiControl::setDrawLayer(int32_t layer) { m_drawLayerKey = layerKey(layer); }
