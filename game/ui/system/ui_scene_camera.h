// The UI system's hold on the menus' 3D camera: it makes the camera, puts it on viewports 0 and 1
// (the device and an external screen), hands it to the UI camera director, and registers the
// camera and target control types.
#pragma once

#include "base/core/kt_error.h"

class KtIAllocPool;
class KtUIModule;
class UiCameraViewports;
class UiDirectedCamera;

class UiSceneCamera {
public:
  UiSceneCamera() = default;
  // Releases nothing: shutdown does.
  ~UiSceneCamera() = default;
  UiSceneCamera(const UiSceneCamera&) = delete;
  UiSceneCamera& operator=(const UiSceneCamera&) = delete;

  // Makes the camera in the UI system's pool, adds it to the camera system and its viewports 0
  // and 1, and makes it the director's listener. Without memory the camera stays null (logged).
  // Any of the three may be null: the steps that need it are skipped.
  void initialise(KtUIModule* uiModule, UiCameraViewports* cameras, KtIAllocPool* allocator);
  // "CCMB" then "CCTB"; the second runs even when the first fails.
  void registerTypes();
  // Viewports 0 and 1 again, once the world's viewports were rebuilt.
  void reattach();
  void onUiShutdown() {}
  // The camera leaves the camera system and the director and goes back to its pool.
  void shutdown();
  UiDirectedCamera* getCamera() const { return m_camera; }

private:
  KtUIModule* m_uiModule = nullptr;
  KtIAllocPool* m_allocator = nullptr;
  UiCameraViewports* m_cameras = nullptr;
  UiDirectedCamera* m_camera = nullptr;
};
