// The least button logic and the list's row, marker and scroll-bar controls.
#include "ui/controls/ui_button.h"

#include "base/text/kt_hash.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_node_record.h"
#include "ui/framework/ui_page.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_input.h"

UiButton::~UiButton() { setControl(nullptr); }

int32_t UiButton::poll(const UiInput& input) {
  if (!m_shown || !m_enabled) return -1;
  const UiControl* hit = getHitControl() != nullptr ? getHitControl() : m_control;
  UiTouch tap;
  if (hit != nullptr && input.findTouch(UiInput::kTap, tap, true) && hit->hitTest(tap.position.x, tap.position.y)) return m_buttonId;
  // the soak-test walk may press it instead of a finger
  const UiPage* page = m_control != nullptr ? m_control->getOwnerPage() : nullptr;
  return page != nullptr && UiAutomation::isPressed(page->getPageName(), m_buttonId) == 1 ? m_buttonId : -1;
}

void UiButton::setControl(UiControlButton* control) {
  if (m_control == control) return;
  UiControlButton* old = m_control;
  m_control = nullptr;
  if (old != nullptr && old->getButton() == this) old->setButton(nullptr);
  m_control = control;
  if (control != nullptr) control->setButton(this);
}

UiControlButton::~UiControlButton() { setButton(nullptr); }

KtErrorCode UiControlButton::loadProperties(const KtUINodeRecord& record) {
  const KtErrorCode result = UiControlMatrix::loadProperties(record);
  uint32_t id = 0;
  if (record.readU32("buttonId", id) == 0) m_buttonId = static_cast<int32_t>(id);
  return result;
}

void UiControlButton::setButton(UiButton* button) {
  if (m_button == button) return;
  UiButton* old = m_button;
  m_button = button;
  if (old != nullptr && old->getControl() == this) old->setControl(nullptr);
  if (button != nullptr && button->getControl() != this) button->setControl(this);
  setShown(button != nullptr && button->isShown() ? 1 : 0);
}

KtErrorCode UiControlButtonNode::loadProperties(const KtUINodeRecord& record) {
  static const uint32_t kKinds[] = {KtHash::djb2("on"), KtHash::djb2("top"), KtHash::djb2("bottom"),
                                    KtHash::djb2("scroller_top"), KtHash::djb2("scroller_bottom")};
  const KtErrorCode result = UiControlNode::loadProperties(record);
  uint32_t kind = 0;
  if (record.readU32("nodeTypeId", kind) == 0)
    for (int32_t i = 0; i < 5; ++i)
      if (kKinds[i] == kind) m_kind = i;
  uint32_t id = 0;
  if (record.readU32("nodeId", id) == 0) m_nodeId = static_cast<int32_t>(id);
  (void)record.readU32("listId", m_listId);
  (void)record.readU32("updateForce", m_updateForce);
  return result;
}

void UiControlButtonNode::setCachedMatrix(const KtMatrix4& world) {
  m_world = world;
  m_position = KtVector4{world.col[3].x / 1280.0f, 1.0f - world.col[3].y / 720.0f, 0.0f, 0.0f};
  m_measured = true;
}

bool UiControlButtonNode::getScreenPosition(KtVector4& out) {
  if (!m_measured) {
    const KtUIElementBase* element = getDisplayElement(0);
    if (element == nullptr) return false;
    KtMatrix4 world;
    element->getWorldMatrix(world, 0);
    setCachedMatrix(world);
  }
  out = m_position;
  return true;
}

bool UiControlButtonNode::getCachedMatrix(KtMatrix4& out) const {
  if (m_measured) out = m_world;
  return m_measured;
}
