// Which local player is nearest to a point, the smoothed count of karts close to the local
// players, the sound of karts without a viewport switched on within 200 m of a local kart and
// off beyond, and the positional emitters with the viewport each is assigned to.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class AudioEventPlayer;
class Kart;
struct AudioSoundObject;

class AudioViewportRouter {
public:
  static constexpr uint32_t kMaxEmitters = 24;
  static constexpr uint32_t kMaxListeners = 4;
  static constexpr float kActiveDistanceSq = 40000.0f;    // 200 m: other karts are heard
  static constexpr float kIntensityDistanceSq = 2500.0f;  // 50 m: they count as nearby
  static constexpr float kSmoothing = 0.1f;

  // The router becomes the process's.
  explicit AudioViewportRouter(AudioEventPlayer& player);
  ~AudioViewportRouter();
  AudioViewportRouter(const AudioViewportRouter&) = delete;
  AudioViewportRouter& operator=(const AudioViewportRouter&) = delete;
  static AudioViewportRouter* get();
  static void setCurrent(AudioViewportRouter* router);

  // Lists the pair with no viewport; 12 when 24 are listed (logged), a listed pair changes nothing.
  [[nodiscard]] KtErrorCode addEmitter(AudioSoundObject* object, int32_t category);
  // 2 when the pair is not listed; the last record moves into its place.
  [[nodiscard]] KtErrorCode removeEmitter(AudioSoundObject* object, int32_t category);
  void clear() { m_count = 0; }
  bool hasEmitter(const AudioSoundObject* object) const;
  uint32_t emitterCount() const { return m_count; }
  // The viewport emitter i is assigned to (-1 none or past the count).
  int32_t emitterViewport(uint32_t i) const { return i < m_count ? m_emitters[i].viewport : -1; }

  // The smallest squared distance to a listener kart, -1 without one (the first wins ties).
  float distanceSquaredToNearestListener(const KtVector4& position) const;
  // The primary viewport of the nearest listener kart's entrant: 0 or -1 (also without one).
  int32_t nearestViewport(const KtVector4& position) const;
  // The listener karts from the entrants, every other kart's sound on or off, the intensity,
  // then the emitters' viewports (only in a split layout).
  void update();
  // A kart going away leaves the listeners at once, not at the next update.
  void forgetKart(const Kart* kart);
  // Smoothed 0-1 measure of karts within 50 m of the local karts.
  float nearbyIntensity() const { return m_intensity; }
  uint32_t listenerCount() const { return m_listenerCount; }

  int32_t viewportLayout = 0;  // the viewport manager's layout, 0 for a single view

private:
  struct Emitter {
    AudioSoundObject* object;
    int32_t category;
    int32_t viewport;
  };
  int32_t nearestListener(const KtVector4& position, float& distanceSq) const;
  void routeEmitters();

  AudioEventPlayer& m_player;
  Emitter m_emitters[kMaxEmitters] = {};
  uint32_t m_count = 0;
  Kart* m_listeners[kMaxListeners] = {};
  uint32_t m_listenerCount = 0;
  float m_intensity = 0.0f;
};
