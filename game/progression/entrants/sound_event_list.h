// The persistent sounds of an entrant (or of the sound-event player itself): loops that must be
// stopped, moved to another viewport or posted again when sound comes back on.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

struct AudioSoundObject;

// One persistent sound; ids are game sound ids (kind 0, 409 none) or raw engine ids (kind 1, 0 none).
struct SoundEventRecord {
  uint8_t kind = 0;
  uint8_t shared = 0;  // posted with the shared flag
  uint32_t playId = 0, stopId = 0;            // viewport variant
  uint32_t otherPlayId = 0, otherStopId = 0;  // no-viewport variant
  int32_t category = 0;
  int32_t level = 0, otherLevel = 0;
  AudioSoundObject* object = nullptr;  // may be null
};

// At most kMax records; two records are the same sound when kind, both stop ids and object match.
class SoundEventList {
public:
  static constexpr uint32_t kMax = 12;

  // Null past the count.
  SoundEventRecord* get(uint32_t i) { return i < m_count ? &m_records[i] : nullptr; }
  // Appends unless the same sound is listed (0 either way); a full list refuses it with kNoRoom
  // and a log line.
  KtErrorCode add(const SoundEventRecord& record);
  // Removes the first record with these values, the last moving into its place; true when found.
  bool remove(uint8_t kind, uint32_t stopId, uint32_t otherStopId, const AudioSoundObject* object);
  // Removes every record that names object.
  void removeObject(const AudioSoundObject* object);
  // Takes record i out (the last moving into its place).
  void removeAt(uint32_t i);
  uint32_t count() const { return m_count; }

private:
  SoundEventRecord m_records[kMax];
  uint32_t m_count = 0;
};
