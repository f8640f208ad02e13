// The game system that ties cameras to the screen's viewports: the table from viewport index to
// camera, the cameras stepped every frame, every camera that exists, and the chase components.
// Each frame it steps the active cameras and copies each viewport's camera into its record.
#pragma once

#include "base/containers/kt_vector.h"
#include "framework/game_subsystem.h"
#include "framework/viewport_camera_binder.h"
#include "ui/system/ui_camera_viewports.h"
#include "world/camera/kt_camera_component.h"

#include <cstdint>

class CameraChaseComponent;
class CameraParamTriggerComponent;
class CameraTriggerComponent;
class Entrant;
class KtGameObjectDefinitions;
class KtEventNodeRegistry;
class KtIAllocPool;
class KtViewportManagerModule;
class KtWorldObjectModule;
class MultiplayerManagerSystem;

// The menus' camera component type: registered so templates may name it; it has no instances.
class CameraUIComponent : public KtGameComponent {
  KT_DECLARE_TYPE()
};

class CameraSystem : public GameSubsystem, public UiCameraViewports, public ViewportCameraBinder {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  CameraSystem();
  ~CameraSystem() override;
  // The maker the program installs for GameModule's "CameraSystem"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  // The process's camera system, null when none exists.
  static CameraSystem* get();

  // The pools "CAMERA", "SYSTEM_MODULES" and "CAMERA_RESIDENT" of map "UPDATE" (14 without the first two).
  [[nodiscard]] KtErrorCode initialise() override;
  // initialise over given pools (resident null: the camera pool); 14 when camera or modules is null.
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* camera, KtIAllocPool* modules, KtIAllocPool* resident);
  // Registers the component factories with the object definitions and the "Viewport" node.
  [[nodiscard]] KtErrorCode postInitialise() override;
  // "CameraChase", "CameraUI" (makes nothing), "CamParamTrigger", "CameraTrigger", "AnimCamera", and "Camera" and
  // "CameraEvent", whose cameras are announced to the process's camera system.
  [[nodiscard]] KtErrorCode registerFactories(KtGameObjectDefinitions& definitions);
  // The "Viewport" node: a world object's camera onto a viewport.
  [[nodiscard]] KtErrorCode registerNodes(KtEventNodeRegistry& nodes);
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // The entrant shown in the viewport (bit viewport of its mask); null when none.
  static Entrant* findEntrantInViewport(uint32_t viewport);
  // The chase component driving the viewport's camera; null when none.
  CameraChaseComponent* getViewportCamera(uint32_t viewport) const;
  CameraChaseComponent* findChaseComponentForTarget(const uint8_t id[16]) const;
  // Grows the table with null entries as needed (14 without a table, 12 without memory).
  [[nodiscard]] KtErrorCode setViewportCamera(KtICamera* camera, uint32_t viewport) override;
  // The camera of the live world object with the id: 14 without the world objects, 87 when the
  // object or its camera component is missing.
  [[nodiscard]] KtErrorCode resolveCameraById(const uint8_t id[16], KtICamera*& out) const;
  [[nodiscard]] KtErrorCode setViewportCameraById(const uint8_t id[16], uint32_t viewport);
  // The multiplayer manager's camera layer objects reach the viewports through it (installed at
  // initialise).
  [[nodiscard]] KtErrorCode bindViewportCamera(uint32_t viewport, const KtWorldObjectId& object) override {
    return setViewportCameraById(object.bytes, viewport);
  }
  const KtWorldObjectId* findObject(const char* name) const override;
  [[nodiscard]] KtErrorCode setCameraActiveById(const uint8_t id[16], bool active);
  KtICamera* getViewportEntry(uint32_t viewport) const;
  uint32_t getViewportTableSize() const { return m_viewportCameras != nullptr ? m_viewportCameras->count() : 0; }
  // Appends (1 when listed already) or removes (1 when not listed).
  [[nodiscard]] KtErrorCode setCameraActive(KtICamera* camera, bool active) override;
  bool isCameraActive(const KtICamera* camera) const override;
  uint32_t getActiveCount() const { return m_activeCameras != nullptr ? m_activeCameras->count() : 0; }
  [[nodiscard]] KtErrorCode addCamera(KtICamera* camera) override;
  // Nulls its viewport entries, leaves the active and known lists (2 when it was not known).
  [[nodiscard]] KtErrorCode removeCamera(KtICamera* camera) override;
  // The viewport step, each camera refreshed first (after a camera was placed by hand).
  void pushViewportCameras();
  [[nodiscard]] KtErrorCode addChaseComponent(CameraChaseComponent* component);
  // 2 when it is not listed.
  [[nodiscard]] KtErrorCode removeChaseComponent(CameraChaseComponent* component);

  // The menus' camera components (the factory makes none, so the list stays empty); removal of
  // an absent one is 2.
  [[nodiscard]] KtErrorCode removeUiComponent(CameraUIComponent* component);
  uint32_t getUiComponentCount() const { return m_uiComponents != nullptr ? m_uiComponents->count() : 0; }

  // The zones the factories made, stepped after the viewports each frame; removal of an absent one is 2.
  [[nodiscard]] KtErrorCode addCameraTrigger(CameraTriggerComponent* component);
  [[nodiscard]] KtErrorCode removeCameraTrigger(CameraTriggerComponent* component);
  [[nodiscard]] KtErrorCode addParamTrigger(CameraParamTriggerComponent* component);
  [[nodiscard]] KtErrorCode removeParamTrigger(CameraParamTriggerComponent* component);
  uint32_t getCameraTriggerCount() const { return m_cameraTriggers != nullptr ? m_cameraTriggers->count() : 0; }

  // "tbcammode": 0 fixed angle, 1 orientation tracking, 2 per-zone settings (the default); any
  // other value is ignored (22). Nothing here reads it yet: no shared single-screen camera.
  [[nodiscard]] KtErrorCode setSharedCameraMode(int32_t mode);
  int32_t getSharedCameraMode() const { return m_sharedMode; }
  // "tbcamset": the shared-camera settings group; every chase component reloads its settings.
  void selectSharedSettings(int32_t group);
  int32_t getSharedSettingsGroup() const { return m_sharedGroup; }

  KtViewportManagerModule* viewports = nullptr;  // from the owner at initialise; a test may set it
  KtWorldObjectModule* worldObjects = nullptr;    // likewise
  MultiplayerManagerSystem* multiplayer = nullptr;  // likewise; it binds viewports through this

private:
  void copyViewports(bool refresh);

  KtIAllocPool* m_cameraPool = nullptr;
  KtIAllocPool* m_modulePool = nullptr;
  KtIAllocPool* m_residentPool = nullptr;
  KtVector<KtICamera*>* m_viewportCameras = nullptr;
  KtVector<KtICamera*>* m_activeCameras = nullptr;
  KtVector<KtICamera*>* m_knownCameras = nullptr;
  KtVector<CameraChaseComponent*>* m_chaseComponents = nullptr;
  KtVector<CameraUIComponent*>* m_uiComponents = nullptr;
  KtVector<CameraParamTriggerComponent*>* m_paramTriggers = nullptr;
  KtVector<CameraTriggerComponent*>* m_cameraTriggers = nullptr;
  int32_t m_sharedMode = 2;
  int32_t m_sharedGroup = 0;
};

// An engine camera driven by one chase component, for views that have no camera object of their
// own (the sample race's viewport 0): its update steps the component into its state.
class ChaseCameraRig : public KtICamera {
public:
  explicit ChaseCameraRig(CameraChaseComponent& component);
  [[nodiscard]] KtErrorCode update(double dt) override;
  KtCameraState* getState(uint32_t) override { return &m_state; }
  void commit() override {}
  void getWorldObjectId(KtWorldObjectId&) override {}

private:
  CameraChaseComponent& m_component;
  KtCameraState m_state;
};
