// The camera registry's cameras and their named events.
#include "camera_audio/cameras/camera_registry.h"

#include <cstring>

namespace {
// The registry constructed last, or null once that one is destroyed.
GameCameraRegistry* g_registry = nullptr;
} // namespace

GameCameraRegistry::GameCameraRegistry() { g_registry = this; }

GameCameraRegistry::~GameCameraRegistry() {
  // Destroying an older registry leaves a newer one in place.
  if (g_registry == this) g_registry = nullptr;
}

GameCameraRegistry* GameCameraRegistry::get() { return g_registry; }

GameCameraRegistry::Camera* GameCameraRegistry::bind(const uint8_t key[16]) {
  // Binding a known key again returns the same camera with its flag, logics and event count
  // untouched, even when the table is full.
  if (Camera* known = find(key)) return known;
  if (m_count == kMaxCameras) return nullptr;
  Camera& camera = m_cameras[m_count++];
  camera = Camera{};
  std::memcpy(camera.key, key, sizeof(camera.key));
  return &camera;
}

GameCameraRegistry::Camera* GameCameraRegistry::find(const uint8_t key[16]) {
  for (uint32_t i = 0; i < m_count; ++i)
    if (std::memcmp(m_cameras[i].key, key, sizeof(m_cameras[i].key)) == 0) return &m_cameras[i];
  return nullptr;
}

bool GameCameraRegistry::playEvent(Camera& camera, const char* name) {
  for (int32_t logic : camera.logics) {
    if (logic != kChase3) continue;
    // The pointer is kept, not the text, so the name has to outlive its use here, as a string
    // literal does.
    camera.lastEvent = name;
    ++camera.events;
    return true;
  }
  return false;
}
