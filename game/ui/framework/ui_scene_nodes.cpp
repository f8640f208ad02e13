// The game's stage, scene, camera and target nodes: what each hands to the UI system, its page
// or the UI camera director.
#include "ui/framework/ui_scene_nodes.h"

#include "base/text/kt_hash.h"
#include "ui/framework/ui_page.h"
#include "ui/kt_ui_signal_router.h"
#include "ui/kt_ui_node_record.h"
#include "ui/system/ui_system.h"

namespace {
// The page of the screen a control sits directly under, null when there is none.
UiPage* pageOfParent(const KtUINodeBase& node) {
  const KtUINodeBase* parent = node.getParent();
  // The exact type code is what makes the cast below valid. Only the direct parent is looked at,
  // so a control nested deeper under a screen gets null, as does one whose parent has another type
  // code.
  if (parent == nullptr || parent->getTypeCode() != UiScreen::kTypeCode) return nullptr;
  return static_cast<const UiScreen*>(parent)->getPage();
}
} // namespace

KtErrorCode UiStage::loadProperties(const KtUINodeRecord& record) {
  const KtErrorCode result = KtUIStage::loadProperties(record);
  (void)record.readU32("stageId", m_stageId);
  // Id 0, also the field's default, means the stage is not offered. The offer does not depend on
  // the base load: its error code is kept and returned afterwards.
  if (m_stageId != 0)
    if (UiSystem* system = UiSystem::instance()) system->setMainStage(m_stageId, this);
  return result;
}

KtErrorCode UiScene::loadProperties(const KtUINodeRecord& record) {
  const KtErrorCode result = KtUIScene::loadProperties(record);
  uint32_t instance = 0;
  // Read through a local so that a failed read keeps -1, which selects the main scene below. A
  // stored 0xFFFFFFFF also casts to -1, while 0 is a HUD scene's instance.
  if (record.readU32("sceneInstanceId", instance) == 0) m_sceneInstanceId = static_cast<int32_t>(instance);
  (void)record.readU32("sceneId", m_sceneId);
  UiSystem* system = UiSystem::instance();
  // Both ids are already stored here, so the getters answer even when nothing is offered.
  if (m_sceneId == 0 || system == nullptr) return result;
  if (m_sceneInstanceId == -1) {
    system->setMainScene(m_sceneId, this);
  } else {
    system->setHudScene(m_sceneId, m_sceneInstanceId, this);
  }
  return result;
}

KtErrorCode UiControlCamera::loadProperties(const KtUINodeRecord& record) {
  const KtErrorCode result = KtUICameraNode::loadProperties(record);
  (void)record.readU32("controlId", m_controlId);
  return result;
}

KtErrorCode UiControlCamera::onLoaded() {
  // Registers only a direct child of a screen. activate still does nothing until setOwnerPage has
  // supplied a page, since m_ownerPage is not set here.
  if (UiPage* page = m_controlId != 0 ? pageOfParent(*this) : nullptr) page->registerCamera(m_controlId, this);
  return KtUINodeBase::onLoaded();
}

void UiControlCamera::handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                                   uint32_t cause) {
  static const uint32_t kComplete = KtHash::djb2("complete");
  // The base class handles the signal first, so isActive() can still be true while it runs.
  KtUICameraNode::handleSignal(connection, sender, source, cause);
  if (cause == kComplete) m_active = 0;
}

void UiControlCamera::activate() {
  if (m_ownerPage == nullptr) return;
  if (KtUICameraDirector* director = ktUICameraDirectorOf(*this)) director->activate(getElementId(), this);
  m_active = 1;
}

KtErrorCode UiControlTarget::loadProperties(const KtUINodeRecord& record) {
  const KtErrorCode result = KtUICameraTargetNode::loadProperties(record);
  (void)record.readU32("controlId", m_controlId);
  return result;
}

KtErrorCode UiControlTarget::onLoaded() {
  // Same condition as the camera: a non-zero id and a screen as direct parent, otherwise the page
  // never learns of this target.
  if (UiPage* page = m_controlId != 0 ? pageOfParent(*this) : nullptr) page->registerTarget(m_controlId, this);
  return KtUINodeBase::onLoaded();
}

void UiControlTarget::activate() {
  if (m_ownerPage == nullptr) return;
  // The director gets only the element id, not the node as with a camera. No active flag is kept,
  // because there is no blend here to wait for.
  if (KtUICameraDirector* director = ktUICameraDirectorOf(*this)) director->setTarget(getElementId());
}
