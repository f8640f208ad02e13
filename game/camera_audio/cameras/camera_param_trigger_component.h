// A zone that names two chase parameter sets, a normal and a boost one, and offers the normal set
// to the chase camera of every local player's kart inside it.
#pragma once

#include "camera_audio/cameras/chase_camera_params.h"
#include "world/kt_game_component.h"

#include <cstdint>

class CameraSystem;
class GameValueDatabase;
class Kart;
class KtStaticPhysicsComponent;
struct KtComponentPropertySources;

class CameraParamTriggerComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr const char* kSetType = "chaseparams2";

  CameraParamTriggerComponent(CameraSystem* cameras, KtIAllocPool* pool);
  ~CameraParamTriggerComponent() override;
  // Reads the sets from the process's game values; see readSets.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // The six names in order: a missing one ends the read with 87, an empty one with 0 (later ones
  // unread, no zone looked up); a set loads only when its template is "chaseparams2". 88 without a zone.
  [[nodiscard]] KtErrorCode readSets(const KtComponentPropertySources& sources, const GameValueDatabase* database,
                                     int32_t tier);
  [[nodiscard]] KtErrorCode activate() override {
    active = true;
    return 0;
  }
  [[nodiscard]] KtErrorCode deactivate() override {
    active = false;
    return 0;
  }
  // The camera system is going: the zone acts for nobody from here on.
  void forgetCameras() { m_cameras = nullptr; }
  // Once a frame from the camera system: the karts in the zone.
  void update();
  // Offers the normal set to the first chase logic of each kart's viewport camera.
  void step(Kart* const* karts, uint32_t count);

  bool active = false;
  ChaseCameraParams params;
  ChaseCameraParams boostParams;
  KtStaticPhysicsComponent* zone = nullptr;

private:
  CameraSystem* m_cameras;
};

// Makes parameter zones from the camera pool and lists them with the camera system.
class CameraParamTriggerFactory : public KtGameComponentFactory {
public:
  CameraParamTriggerFactory();
  KtGameComponent* createComponent() override;
  CameraSystem* cameras = nullptr;
};
