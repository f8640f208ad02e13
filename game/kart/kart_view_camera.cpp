// Viewport 0's chase camera on the kart its player drives.
#include "kart/kart_view_camera.h"

#include "base/app/kt_application.h"
#include "base/core/kt_log.h"
#include "framework/gamevalues/game_value_database.h"
#include "game_module.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"

#include <cmath>

Kart* KartViewCamera::viewportKart(KartSystem& system) {
  for (int32_t i = 0; i < system.getKartCount(); ++i) {
    Kart* kart = system.getKart(i);
    if (kart != nullptr && kart->getEntrant() != nullptr && (kart->getEntrant()->viewportMask & 1u) != 0) return kart;
  }
  return system.getKart(0);
}

void KartViewCamera::list(GameModule* game, Kart* kart, bool on) {
  CameraSystem* cameras = CameraSystem::get();
  if (cameras == nullptr || on == m_listed) return;
  m_listed = on;
  if (!on) {
    (void)cameras->setCameraActive(&m_camera, false);
    (void)cameras->removeChaseComponent(&m_view);
    // the menus' scene camera back where the race took it over (a camera gone since is not active)
    if (cameras->getViewportEntry(0) == &m_camera)
      (void)cameras->setViewportCamera(m_previous != nullptr && cameras->isCameraActive(m_previous) ? m_previous : nullptr, 0);
    m_previous = nullptr;
    m_view.setTarget(nullptr);
    m_target = nullptr;
    return;
  }
  m_view.setUp(GameValueDatabase::instance(), KtApplication::performanceTier());
  m_view.viewports = game != nullptr ? game->getKtViewportManagerModule() : nullptr;
  m_view.setTarget(kart);
  m_target = kart;
  m_frames = 0;
  if (kart != nullptr) m_kartAt = kart->getPhysics().getTransform().col[3];
  // the camera system steps it after the karts, every frame, and copies it into viewport 0 (over
  // the menus' scene camera, which the race leaves to the menus)
  m_previous = cameras->getViewportEntry(0);
  if (cameras->addChaseComponent(&m_view) != 0 || cameras->setViewportCamera(&m_camera, 0) != 0 ||
      cameras->setCameraActive(&m_camera, true) != 0)
    KtLog::warning("GAME", "KartSystem: viewport 0 gets no chase camera\n");
  else
    KtLog::outputArgs("GAME", "KartSystem: viewport 0's chase camera follows kart %d\n", kart != nullptr ? kart->getIndex() : -1);
}

void KartViewCamera::retarget(Kart* kart) {
  if (!m_listed || kart == m_target) return;
  m_view.setTarget(kart);
  m_target = kart;
  if (kart != nullptr) m_kartAt = kart->getPhysics().getTransform().col[3];
}

void KartViewCamera::logFollow(const Kart* kart) {
  if (!m_listed || kart == nullptr) return;
  // the camera system steps the camera after the karts: its place is the one for last frame's kart
  const KtVector4 p = m_kartAt;
  m_kartAt = kart->getPhysics().getTransform().col[3];
  if (m_frames++ % 30 != 0) return;
  // the grid and the start in the plain log; every place for the whole race with --log-frames
  constexpr uint32_t kPlainPlaces = 20;
  if (!KtLog::frameTraces() && m_frames > 30 * kPlainPlaces) {
    if (m_frames <= 30 * kPlainPlaces + 1)
      KtLog::outputArgs("GAME", "chase camera: further places with --log-frames\n");
    return;
  }
  const KtVector4 c = m_view.getCameraTransform().col[3];
  const float dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
  KtLog::outputArgs("GAME", "chase camera: kart %d at (%.1f, %.1f, %.1f), camera0 at (%.1f, %.1f, %.1f), %.1f m away\n",
                    kart->getIndex(), static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z),
                    static_cast<double>(c.x), static_cast<double>(c.y), static_cast<double>(c.z),
                    static_cast<double>(std::sqrt(dx * dx + dy * dy + dz * dz)));
}
