// Routes positional sounds to the nearest listener and switches each kart's audio on or off
// every frame: on for karts shown in a viewport, for the others on below a squared distance of
// 40000 to the nearest listener and off at or above it. It also keeps the nearby-kart value the
// karts of local players send as a sound parameter.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class AudioEventPlayer;
struct AudioSoundObject;

class AudioViewportRouter {
public:
  static constexpr uint32_t kMaxEmitters = 24;
  static constexpr float kActiveDistanceSq = 40000.0f;

  // The router becomes the process's.
  explicit AudioViewportRouter(AudioEventPlayer& player);
  ~AudioViewportRouter();
  AudioViewportRouter(const AudioViewportRouter&) = delete;
  AudioViewportRouter& operator=(const AudioViewportRouter&) = delete;
  static AudioViewportRouter* get();

  // 12 when 24 emitters are listed; an object already listed changes nothing.
  [[nodiscard]] KtErrorCode addEmitter(AudioSoundObject* object, int32_t category);
  // 2 when the object is not listed.
  [[nodiscard]] KtErrorCode removeEmitter(AudioSoundObject* object, int32_t category);
  bool hasEmitter(const AudioSoundObject* object) const;
  uint32_t emitterCount() const { return m_count; }
  // Every kart's audio on or off (only when it changes), then the nearby-kart value.
  void update();
  // Opponent karts (not shown in a viewport) whose audio is on.
  int32_t nearbyKartValue() const { return m_nearby; }

  int32_t viewportLayout = 0;  // the viewport manager's layout, 0 for a single view

private:
  struct Emitter {
    AudioSoundObject* object;
    int32_t category;
  };
  AudioEventPlayer& m_player;
  Emitter m_emitters[kMaxEmitters] = {};
  uint32_t m_count = 0;
  int32_t m_nearby = 0;
};
