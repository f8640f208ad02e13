// The persistent-sound list: a fixed array, removal by moving the last record in.
#include "progression/entrants/sound_event_list.h"

#include "base/core/kt_log.h"

namespace {
// Keeps an unordered set of sounds in a fixed array. Adding and removing share this one test,
// which ignores play ids, levels and category, and each removal ends in removeAt, so an index or
// pointer from get may name another record afterwards.
bool sameSound(const SoundEventRecord& r, uint8_t kind, uint32_t stopId, uint32_t otherStopId, const AudioSoundObject* object) {
  return r.kind == kind && r.stopId == stopId && r.otherStopId == otherStopId && r.object == object;
}
} // namespace

KtErrorCode SoundEventList::add(const SoundEventRecord& record) {
  // The record already listed stays as it is, even if the new one differs in play id or level.
  for (uint32_t i = 0; i < m_count; ++i)
    if (sameSound(m_records[i], record.kind, record.stopId, record.otherStopId, record.object)) return 0;
  if (m_count == kMax) {
    KtLog::warning("AUDIO", "SoundEventList: %u persistent sounds held, sound %u is not kept\n", kMax, record.playId);
    return KtErr::kNoRoom;
  }
  m_records[m_count++] = record;
  return 0;
}

bool SoundEventList::remove(uint8_t kind, uint32_t stopId, uint32_t otherStopId, const AudioSoundObject* object) {
  for (uint32_t i = 0; i < m_count; ++i) {
    if (!sameSound(m_records[i], kind, stopId, otherStopId, object)) continue;
    removeAt(i);
    return true;
  }
  return false;
}

void SoundEventList::removeObject(const AudioSoundObject* object) {
  uint32_t i = 0;
  while (i < m_count) {
    // After a removal i stays put, because the record moved into its place has not been tested
    // yet.
    if (m_records[i].object == object) removeAt(i);
    else ++i;
  }
}

void SoundEventList::removeAt(uint32_t i) {
  if (i >= m_count) return;
  // Taking out the last record copies it onto itself, and the lowered count drops it.
  m_records[i] = m_records[--m_count];
}
