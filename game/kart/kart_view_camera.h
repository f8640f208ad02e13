// Viewport 0's chase camera on the kart its player drives: listed with the camera system while a
// race has its karts, whichever way the race was started (the menus or the program's options).
#pragma once

#include "camera_audio/cameras/camera_chase_component.h"
#include "camera_audio/cameras/camera_system.h"

#include <cstdint>

class GameModule;
class Kart;
class KartSystem;

class KartViewCamera {
public:
  // On: the chase camera follows kart into viewport 0, stepped by the camera system after the
  // karts (and, on the starting grid, the grid camera sweeps about the kart first). Off: it leaves
  // the camera system and viewport 0. Nothing when already so.
  void list(GameModule* game, Kart* kart, bool on);
  bool listed() const { return m_listed; }
  // Follows another kart (the viewport's entrant changed); nothing when unlisted.
  void retarget(Kart* kart);
  // Every 30th frame logs where the camera is against the kart it follows.
  void logFollow(const Kart* kart);
  CameraChaseComponent& component() { return m_view; }

  // The kart viewport 0 shows: its entrant's kart, else kart 0; null when the race has none.
  static Kart* viewportKart(KartSystem& system);

private:
  CameraChaseComponent m_view;
  ChaseCameraRig m_camera{m_view};
  KtICamera* m_previous = nullptr;  // viewport 0's camera before the race's
  bool m_listed = false;
  const Kart* m_target = nullptr;
  KtVector4 m_kartAt;  // the kart's place when the camera was last stepped
  uint32_t m_frames = 0;
};
