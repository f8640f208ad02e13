// The audio viewport router: listener karts, the per-frame sound switch of every other kart, the
// nearby intensity and the emitters' viewports.
#include "camera_audio/audio/audio_viewport_router.h"

#include "camera_audio/audio/audio_event_player.h"
#include "framework/kart_view.h"
#include "progression/entrants/entrant.h"

namespace {
AudioViewportRouter* g_router = nullptr;

// The fourth column of the body transform holds the translation.
KtVector4 positionOf(const Kart& kart) { return KartView::get()->bodyTransformOf(kart).col[3]; }

float distanceSq(const KtVector4& a, const KtVector4& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}
} // namespace

AudioViewportRouter::AudioViewportRouter(AudioEventPlayer& player) : m_player(player) {
  g_router = this;
  m_player.setRouter(this);
}

AudioViewportRouter::~AudioViewportRouter() {
  m_player.setRouter(nullptr);
  // A router made current later stays current when an older one is destroyed.
  if (g_router == this) g_router = nullptr;
}

AudioViewportRouter* AudioViewportRouter::get() { return g_router; }

void AudioViewportRouter::setCurrent(AudioViewportRouter* router) { g_router = router; }

KtErrorCode AudioViewportRouter::addEmitter(AudioSoundObject* object, int32_t category) {
  if (object == nullptr) return 0;
  // The pair is the key: one object under two categories takes two records. This runs before the
  // capacity check, so repeating a listed pair succeeds even when the table is full.
  for (uint32_t i = 0; i < m_count; ++i)
    if (m_emitters[i].object == object && m_emitters[i].category == category) return 0;
  if (m_count == kMaxEmitters) return KT_FAIL(KtErr::kNoMemory, "Audio router: %u emitters already; \"%s\" is not routed", kMaxEmitters, object->name);
  m_emitters[m_count++] = Emitter{object, category, -1};
  return 0;
}

KtErrorCode AudioViewportRouter::removeEmitter(AudioSoundObject* object, int32_t category) {
  for (uint32_t i = 0; i < m_count; ++i) {
    if (m_emitters[i].object != object || m_emitters[i].category != category) continue;
    // Emitter order is not kept, so an index used with emitterViewport may name another emitter
    // after a removal.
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

int32_t AudioViewportRouter::nearestListener(const KtVector4& position, float& best) const {
  int32_t nearest = -1;
  best = -1.0f;
  for (uint32_t i = 0; i < m_listenerCount; ++i) {
    const float d = distanceSq(position, positionOf(*m_listeners[i]));
    // The test on nearest admits the first listener; best starts at -1, which no squared distance
    // could beat.
    if (nearest < 0 || d < best) best = d, nearest = static_cast<int32_t>(i);
  }
  return nearest;
}

float AudioViewportRouter::distanceSquaredToNearestListener(const KtVector4& position) const {
  float best = -1.0f;
  (void)nearestListener(position, best);
  return best;
}

int32_t AudioViewportRouter::nearestViewport(const KtVector4& position) const {
  float best = 0.0f;
  const int32_t i = nearestListener(position, best);
  const Entrant* entrant = i >= 0 ? KartView::get()->entrantOf(*m_listeners[i]) : nullptr;
  if (entrant == nullptr) return -1;
  return entrant->getPrimaryViewport();
}

void AudioViewportRouter::update() {
  // The listeners are rebuilt during the same pass that measures the other karts, so a kart is
  // compared only with the local karts that come before it among the entrants.
  m_listenerCount = 0;
  uint32_t n = 0;
  float sum = 0.0f;
  for (EntrantIterator it = EntrantIterator::begin(); Entrant* entrant = it.get(); it.next()) {
    Kart* kart = entrant->kart;
    const KartView* view = KartView::get();
    if (kart != nullptr && entrant->viewportMask != 0) {
      // Local karts beyond the fourth keep their sound but are not listeners.
      if (m_listenerCount < kMaxListeners) m_listeners[m_listenerCount++] = kart;
      if (!view->isAudioActive(*kart)) view->setAudioActive(*kart, true);
    } else if (kart != nullptr) {
      // Before the first local kart is known every kart counts as near.
      const float d = distanceSquaredToNearestListener(positionOf(*kart));
      if (d < kActiveDistanceSq) {
        if (!view->isAudioActive(*kart)) view->setAudioActive(*kart, true);
        if (d < kIntensityDistanceSq) ++n, sum += d;
      } else if (view->isAudioActive(*kart)) {
        view->setAudioActive(*kart, false);
      }
    }
    // One minus the mean squared distance over the limit: karts at 30 m and 40 m give 900 + 1600 =
    // 2500, a mean of 1250 and a target of 0.5. The test on n avoids dividing by zero.
    const float target = n < 1 ? 0.0f : 1.0f - (sum / static_cast<float>(n)) / kIntensityDistanceSq;
    // Moves a tenth of the way to the target, so 0 becomes 0.05 for a target of 0.5. It runs once
    // per entrant with the sums so far, so the pace of the smoothing depends on the number of
    // entrants.
    m_intensity += (target - m_intensity) * kSmoothing;
  }
  // Comes after the loop because the assignments need the full listener list.
  routeEmitters();
}

void AudioViewportRouter::forgetKart(const Kart* kart) {
  uint32_t kept = 0;
  // The list holds raw pointers that distance queries follow between updates, so a departing kart
  // has to be dropped here. The rest keep their order, which decides ties.
  for (uint32_t i = 0; i < m_listenerCount; ++i)
    if (m_listeners[i] != kart) m_listeners[kept++] = m_listeners[i];
  for (uint32_t i = kept; i < m_listenerCount; ++i) m_listeners[i] = nullptr;
  m_listenerCount = kept;
}

void AudioViewportRouter::routeEmitters() {
  // The routing-event table holds no events: only the assignments change.
  if (viewportLayout == 0) return;
  for (uint32_t i = 0; i < m_count; ++i) {
    if (m_emitters[i].object == nullptr) continue;
    // Gives -1 when there is no listener, which clears an earlier assignment.
    const int32_t v = nearestViewport(m_emitters[i].object->position);
    if (v != m_emitters[i].viewport) m_emitters[i].viewport = v;
  }
}
