// The game module's camera registry, as far as the karts use it: cameras bound to world objects
// by their 16-byte object keys, each with an active flag and up to four camera logics, of which
// a chase logic plays named camera events (recorded until the camera logics land).
#pragma once

#include <cstdint>

class GameCameraRegistry {
public:
  static constexpr uint32_t kMaxCameras = 8;
  static constexpr uint32_t kMaxLogics = 4;
  enum LogicKind : int32_t { kNoLogic = 0, kChase3 = 1, kOtherLogic = 2 };
  struct Camera {
    uint8_t key[16] = {};
    bool active = false;
    int32_t logics[kMaxLogics] = {};
    const char* lastEvent = nullptr;  // the chase logic's last named event
    uint32_t events = 0;
  };

  // The registry becomes the process's.
  GameCameraRegistry();
  ~GameCameraRegistry();
  GameCameraRegistry(const GameCameraRegistry&) = delete;
  GameCameraRegistry& operator=(const GameCameraRegistry&) = delete;
  static GameCameraRegistry* get();

  // Null when kMaxCameras are bound already.
  Camera* bind(const uint8_t key[16]);
  // The camera bound to the key; null when none.
  Camera* find(const uint8_t key[16]);
  // The first chase logic of the camera plays the event; false without one.
  static bool playEvent(Camera& camera, const char* name);

private:
  Camera m_cameras[kMaxCameras];
  uint32_t m_count = 0;
};
