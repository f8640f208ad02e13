// The audio viewport router: the emitter list and the per-frame audio switch of every kart.
#include "camera_audio/audio/audio_viewport_router.h"

#include "camera_audio/audio/audio_event_player.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"

namespace {
AudioViewportRouter* g_router = nullptr;
} // namespace

AudioViewportRouter::AudioViewportRouter(AudioEventPlayer& player) : m_player(player) { g_router = this; }

AudioViewportRouter::~AudioViewportRouter() {
  if (g_router == this) g_router = nullptr;
}

AudioViewportRouter* AudioViewportRouter::get() { return g_router; }

KtErrorCode AudioViewportRouter::addEmitter(AudioSoundObject* object, int32_t category) {
  if (object == nullptr || hasEmitter(object)) return 0;
  if (m_count == kMaxEmitters) return KT_FAIL(KtErr::kNoMemory, "Audio router: %u emitters already; \"%s\" is not routed", kMaxEmitters, object->name);
  m_emitters[m_count++] = Emitter{object, category};
  return 0;
}

KtErrorCode AudioViewportRouter::removeEmitter(AudioSoundObject* object, int32_t category) {
  (void)category;  // an object is listed once, whatever its category
  for (uint32_t i = 0; i < m_count; ++i) {
    if (m_emitters[i].object != object) continue;
    m_emitters[i] = m_emitters[--m_count];
    return 0;
  }
  return KtErr::kNotFound;
}

bool AudioViewportRouter::hasEmitter(const AudioSoundObject* object) const {
  for (uint32_t i = 0; i < m_count; ++i)
    if (m_emitters[i].object == object) return true;
  return false;
}

void AudioViewportRouter::update() {
  int32_t nearby = 0;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    Kart& kart = *it.current;
    const bool shown = kart.entrant != nullptr && kart.entrant->viewportMask != 0;
    const bool on = shown || m_player.nearestListenerDistanceSq(kart.physics.getTransform().col[3]) < kActiveDistanceSq;
    if (on != kart.audio.active) kart.audio.setActive(on);
    if (on && !shown) ++nearby;
  }
  m_nearby = nearby;
}
