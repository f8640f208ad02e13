// The debug cameras' view of the running game.
#include "camera_audio/cameras/debug_camera_world.h"

#include "base/core/memory/kt_pool_new.h"
#include "framework/game_module.h"
#include "framework/kart_view.h"
#include "logic/input/kt_input_system.h"
#include "logic/input/kt_input_system_module.h"
#include "world/camera/kt_camera_component.h"
#include "world/camera/kt_viewport_manager_module.h"

// Carries out the debug cameras' reads and writes on the running game, looking up the kart view
// and the viewport manager afresh in each call. The module pointer is all it keeps, so karts and
// viewports may come and go between calls. A missing kart, module or viewport makes a read return
// false, zero or a default matrix, and makes a write do nothing.
DebugCameraWorld* DebugCameraGameWorld::make(KtIAllocPool* pool, GameModule* module) {
  return ktPoolNew<DebugCameraGameWorld>(pool, module);
}

KtInputActionSource* DebugCameraGameWorld::inputOf(GameModule* module) {
  KtInputSystemModule* input = module != nullptr ? module->getKtInputSystemModule() : nullptr;
  return input != nullptr ? input->getInputSystem() : nullptr;
}

int32_t DebugCameraGameWorld::kartCount() const { return KartView::count(); }

// On false, out is left as the caller had it, so the result must be tested before out is used.
bool DebugCameraGameWorld::kartTransform(int32_t kart, KtMatrix4& out) const {
  const Kart* found = KartView::at(kart);
  if (found == nullptr) return false;
  out = KartView::get()->worldTransformOf(*found);
  return true;
}

void DebugCameraGameWorld::placeKart(int32_t kart, const KtMatrix4& transform) {
  if (Kart* found = KartView::at(kart)) KartView::get()->resetTo(*found, transform);
}

void DebugCameraGameWorld::setDriverActive(int32_t kart, bool active) {
  if (const KartView* view = KartView::get()) view->setDriverActive(kart, active);
}

uint32_t DebugCameraGameWorld::viewportCount() const {
  const KtViewportManagerModule* viewports = m_module != nullptr ? m_module->getKtViewportManagerModule() : nullptr;
  return viewports != nullptr ? viewports->getViewportCount() : 0;
}

void DebugCameraGameWorld::setLayout(uint32_t layout) {
  if (KtViewportManagerModule* viewports = m_module != nullptr ? m_module->getKtViewportManagerModule() : nullptr)
    viewports->setLayout(layout);
}

KtMatrix4 DebugCameraGameWorld::viewportTransform(uint32_t viewport) const {
  KtViewportManagerModule* viewports = m_module != nullptr ? m_module->getKtViewportManagerModule() : nullptr;
  // Indices run from 0 to the count less one: with 2 viewports, index 2 already gets the default
  // matrix.
  if (viewports == nullptr || viewport >= viewports->getViewportCount()) return KtMatrix4();
  const KtViewport& record = *viewports->getViewport(viewport);
  return KtCameraMath::matrixOf(record.rotation, record.position);
}

void DebugCameraGameWorld::applyToViewport(uint32_t viewport, const KtMatrix4& transform, float fieldOfViewRadians) {
  KtViewportManagerModule* viewports = m_module != nullptr ? m_module->getKtViewportManagerModule() : nullptr;
  if (viewports == nullptr || viewport >= viewports->getViewportCount()) return;
  KtViewport& record = *viewports->getViewport(viewport);
  // Column 3 is the translation. Position and rotation are stored apart, and viewportTransform
  // joins them again.
  record.position = transform.col[3];
  record.rotation = KtCameraMath::quaternionOf(transform);
  // Radians here, while a debug camera keeps degrees: its default of 45 must arrive as about
  // 0.785.
  record.lens.setFieldOfView(fieldOfViewRadians);
}
