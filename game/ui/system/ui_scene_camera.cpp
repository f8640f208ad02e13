// The UI system's scene camera: the menus' 3D camera from its making to its release.
#include "ui/system/ui_scene_camera.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "ui/framework/ui_control_registry.h"
#include "ui/framework/ui_scene_nodes.h"
#include "ui/kt_ui_system.h"
#include "ui/system/ui_camera_viewports.h"
#include "ui/system/ui_directed_camera.h"
#include "world/ui/kt_ui_component_type.h"

namespace {
// Ties one pool-allocated camera to its users: the viewport system, which steps and shows it, and
// the UI's camera director, which has it as listener. initialise makes these links, reattach
// renews the viewport part, and shutdown undoes them before the camera is freed. The director is
// looked up through the UI module each time, and a missing module, UI system or director gives
// null.
KtUICameraDirector* directorOf(KtUIModule* module) {
  KtUISystem* ui = module != nullptr ? module->getUISystem() : nullptr;
  return ui != nullptr ? ui->getCameraDirector() : nullptr;
}
} // namespace

void UiSceneCamera::initialise(KtUIModule* uiModule, UiCameraViewports* cameras, KtIAllocPool* allocator) {
  m_uiModule = uiModule;
  m_cameras = cameras;
  m_allocator = allocator;
  m_camera = ktPoolNew<UiDirectedCamera>(allocator);
  if (m_camera == nullptr) (void)KT_FAIL(KtErr::kNoMemory, "UiSceneCamera: no memory for the camera");
  if (m_camera != nullptr && cameras != nullptr) {
    (void)cameras->addCamera(m_camera);
    // stepped each frame, so the director's blends run
    (void)cameras->setCameraActive(m_camera, true);
    (void)cameras->setViewportCamera(m_camera, 0);
    (void)cameras->setViewportCamera(m_camera, 1);
  }
  // Runs even when no camera could be made, in which case the director's listener is set to null.
  if (KtUICameraDirector* director = directorOf(uiModule)) director->setListener(m_camera);
}

void UiSceneCamera::registerTypes() {
  // The module is the one stored by initialise, so types can be registered only between initialise
  // and shutdown.
  if (m_uiModule == nullptr) return;
  (void)m_uiModule->registerComponentType<UiControlCamera>(0);
  (void)m_uiModule->registerComponentType<UiControlTarget>(0);
}

void UiSceneCamera::reattach() {
  if (m_camera == nullptr || m_cameras == nullptr) return;
  (void)m_cameras->setViewportCamera(m_camera, 0);
  (void)m_cameras->setViewportCamera(m_camera, 1);
}

void UiSceneCamera::shutdown() {
  if (m_camera != nullptr && m_cameras != nullptr) {
    (void)m_cameras->removeCamera(m_camera);  // its viewport entries too
    if (m_cameras->isCameraActive(m_camera)) (void)m_cameras->setCameraActive(m_camera, false);
  }
  // The director must let go of the camera before it is deleted, and it is found through
  // m_uiModule, so this precedes the clearing below.
  if (KtUICameraDirector* director = directorOf(m_uiModule)) director->setListener(nullptr);
  ktPoolDelete(m_allocator, m_camera);
  // With the pointers null, later calls to reattach and registerTypes return early.
  m_camera = nullptr;
  m_uiModule = nullptr;
  m_cameras = nullptr;
  m_allocator = nullptr;
}
