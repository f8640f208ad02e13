// The game's sound-event player: a fixed table of sound objects and a ring of the calls made.
#include "camera_audio/audio/audio_event_player.h"

#include "base/core/kt_log.h"
#include "base/math/kt_vector3.h"
#include "world/audio/kt_sound_system.h"

#include <cmath>
#include <cstring>

namespace {
AudioEventPlayer* g_player = nullptr;

const char* callName(AudioEventPlayer::Call call) {
  static constexpr const char* kNames[] = {"create", "release", "post", "post_raw", "parameter", "switch"};
  return kNames[static_cast<uint32_t>(call)];
}
} // namespace

AudioEventPlayer::AudioEventPlayer(KtSoundSystem* kit) : m_kit(kit) { g_player = this; }

AudioEventPlayer::~AudioEventPlayer() {
  for (AudioSoundObject& object : m_objects)
    if (object.live) releaseSoundObject(&object);
  if (g_player == this) g_player = nullptr;
}

AudioEventPlayer* AudioEventPlayer::get() { return g_player; }

AudioEventPlayer::Record& AudioEventPlayer::record(Call call, uint32_t entrant, const AudioSoundObject* object) {
  Record& r = m_calls[m_callCount++ % kKept];
  r = Record{};
  r.call = call;
  r.entrant = entrant;
  r.object = object;
  return r;
}

const AudioEventPlayer::Record* AudioEventPlayer::getCall(uint32_t i) const {
  return i < m_callCount && m_callCount - i <= kKept ? &m_calls[i % kKept] : nullptr;
}

uint32_t AudioEventPlayer::liveObjects() const {
  uint32_t n = 0;
  for (const AudioSoundObject& object : m_objects) n += object.live ? 1 : 0;
  return n;
}

AudioSoundObject* AudioEventPlayer::createSoundObject(const char* name, int32_t option, uint32_t word0, uint32_t word1) {
  (void)option, (void)word0, (void)word1;
  for (AudioSoundObject& object : m_objects) {
    if (object.live) continue;
    object = AudioSoundObject{};
    std::snprintf(object.name, sizeof(object.name), "%s", name != nullptr ? name : "");
    object.live = true;
    // Without the kit's object the sounds are still recorded.
    if (m_kit != nullptr && m_kit->createSoundObject(object.name, KtSoundObjectOptions{}, &object.kit) != 0) object.kit = nullptr;
    record(Call::Create, 0, &object);
    return &object;
  }
  KtLog::warning("GAME", "Audio: no room for sound object \"%s\" (%u in use)\n", name != nullptr ? name : "", kObjects);
  return nullptr;
}

void AudioEventPlayer::releaseSoundObject(AudioSoundObject* object) {
  if (object == nullptr || !object->live) return;
  record(Call::Release, 0, object);
  if (m_kit != nullptr && object->kit != nullptr) (void)m_kit->destroySoundObject(&object->kit, 0);
  object->kit = nullptr;
  object->live = false;
}

int32_t AudioEventPlayer::postEvent(const int32_t events[4], int32_t reservoir, int32_t priorityA, int32_t priorityB,
                                    uint32_t entrant, const KtVector4* position, uint8_t flag, AudioSoundObject* object) {
  if (events[0] == kNone && events[1] == kNone && events[2] == kNone && events[3] == kNone) return 0;
  Record& r = record(Call::Post, entrant, object);
  std::memcpy(r.events, events, sizeof(r.events));
  r.routing[0] = reservoir, r.routing[1] = priorityA, r.routing[2] = priorityB;
  r.flag = flag;
  if (position != nullptr && object != nullptr) object->position = *position;
  return 1;
}

int32_t AudioEventPlayer::postRawEvent(const uint32_t ids[4], int32_t reservoir, int32_t priorityA, int32_t priorityB,
                                       uint32_t entrant, const KtVector4* position, uint8_t flag, AudioSoundObject* object) {
  if (ids[0] == 0 && ids[1] == 0 && ids[2] == 0 && ids[3] == 0) return 0;
  Record& r = record(Call::PostRaw, entrant, object);
  std::memcpy(r.raw, ids, sizeof(r.raw));
  r.routing[0] = reservoir, r.routing[1] = priorityA, r.routing[2] = priorityB;
  r.flag = flag;
  if (position != nullptr && object != nullptr) object->position = *position;
  if (object != nullptr && object->kit != nullptr)
    for (int32_t i = 0; i < 4; ++i)
      if (ids[i] != 0) (void)object->kit->postEvent(ids[i], nullptr, nullptr, 0, false);  // the kit logs a refusal
  return 1;
}

void AudioEventPlayer::setParameter(int32_t index, float value, uint32_t entrant, AudioSoundObject* object) {
  Record& r = record(Call::Parameter, entrant, object);
  r.index = index;
  r.value = value;
  if (object != nullptr && object->kit != nullptr) object->kit->setParameter(static_cast<uint32_t>(index), value);
}

void AudioEventPlayer::setSwitch(int32_t group, uint32_t value, uint32_t entrant, AudioSoundObject* object) {
  Record& r = record(Call::Switch, entrant, object);
  r.index = group;
  r.word = value;
  if (object != nullptr && object->kit != nullptr) object->kit->setSwitch(static_cast<uint32_t>(group), value);
}

void AudioEventPlayer::moveSoundObject(AudioSoundObject* object, const KtVector4& position) {
  if (object == nullptr) return;
  object->position = position;
  if (object->kit != nullptr) (void)object->kit->setPositionOnly(KtVector3{position.x, position.y, position.z});
}

void AudioEventPlayer::setListener(uint32_t index, const KtVector4& position) {
  if (index < kListeners) m_listeners[index] = position;
}

float AudioEventPlayer::nearestListenerDistanceSq(const KtVector4& position) const {
  float best = 3.4028235e38f;
  for (uint32_t i = 0; i < m_listenerCount; ++i) {
    const float dx = m_listeners[i].x - position.x, dy = m_listeners[i].y - position.y, dz = m_listeners[i].z - position.z;
    best = std::fmin(best, dx * dx + dy * dy + dz * dz);
  }
  return best;
}

float AudioEventPlayer::speedTowardListener(const KtVector4& position, const KtVector4& velocity) const {
  const KtVector4* nearest = nullptr;
  float best = 3.4028235e38f;
  for (uint32_t i = 0; i < m_listenerCount; ++i) {
    const float dx = m_listeners[i].x - position.x, dy = m_listeners[i].y - position.y, dz = m_listeners[i].z - position.z;
    const float d = dx * dx + dy * dy + dz * dz;
    if (d < best) best = d, nearest = &m_listeners[i];
  }
  if (nearest == nullptr || !(best > 0.0f)) return 0.0f;
  const float n = std::sqrt(best);
  return (velocity.x * (nearest->x - position.x) + velocity.y * (nearest->y - position.y) + velocity.z * (nearest->z - position.z)) / n;
}

void AudioEventPlayer::writeCall(const Record& r) const {
  std::fprintf(m_log, "{\"call\":\"%s\",\"object\":\"%s\",\"entrant\":%u", callName(r.call),
               r.object != nullptr ? r.object->name : "", r.entrant);
  switch (r.call) {
  case Call::Post:
    std::fprintf(m_log, ",\"events\":[%d,%d,%d,%d],\"routing\":[%d,%d,%d],\"flag\":%u", r.events[0], r.events[1], r.events[2],
                 r.events[3], r.routing[0], r.routing[1], r.routing[2], r.flag);
    break;
  case Call::PostRaw:
    std::fprintf(m_log, ",\"raw\":[%u,%u,%u,%u],\"routing\":[%d,%d,%d],\"flag\":%u", r.raw[0], r.raw[1], r.raw[2], r.raw[3],
                 r.routing[0], r.routing[1], r.routing[2], r.flag);
    break;
  case Call::Parameter: std::fprintf(m_log, ",\"index\":%d,\"value\":%.4f", r.index, static_cast<double>(r.value)); break;
  case Call::Switch: std::fprintf(m_log, ",\"group\":%d,\"value\":%u", r.index, r.word); break;
  default: break;
  }
  std::fputc('}', m_log);
}

void AudioEventPlayer::endFrame(float time) {
  if (m_log == nullptr) {
    m_flushed = m_callCount;
    return;
  }
  // Calls beyond the ring's reach are gone: the line says how many.
  const uint32_t first = m_callCount - m_flushed > kKept ? m_callCount - kKept : m_flushed;
  std::fprintf(m_log, "{\"time\":%.4f,\"lost\":%u,\"calls\":[", static_cast<double>(time), first - m_flushed);
  for (uint32_t i = first; i < m_callCount; ++i) {
    if (i != first) std::fputc(',', m_log);
    writeCall(m_calls[i % kKept]);
  }
  std::fputs("]}\n", m_log);
  m_flushed = m_callCount;
}
