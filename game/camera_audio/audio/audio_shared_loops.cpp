// The shared-loop table: fixed entries, masks joined on start and cut on stop.
#include "camera_audio/audio/audio_shared_loops.h"

#include "base/core/kt_log.h"

int32_t AudioSharedLoops::request(uint8_t raw, uint32_t playId, uint32_t stopId, int32_t category, int32_t level, uint32_t mask,
                                  int32_t viewport) {
  const uint32_t bits = viewport >= 0 && viewport < 32 ? 1u << viewport : mask;
  const uint32_t none = raw != 0 ? 0u : kNoneGame;
  if (stopId != none) {
    for (uint32_t i = 0; i < m_count; ++i) {
      if (m_entries[i].playId != playId) continue;
      m_entries[i].mask |= bits;
      return 1;
    }
    // The table is a fixed array: a seventh loop would write past it.
    if (m_count == kMax) {
      KtLog::warning("GAME", "Audio: %u shared loops already; loop %u is not played\n", kMax, playId);
      return 0;
    }
    m_entries[m_count++] = SharedLoopEntry{raw, playId, stopId, mask, category, level, 0};
    return 0;
  }
  for (uint32_t i = 0; i < m_count; ++i) {
    if (m_entries[i].stopId != playId) continue;
    m_entries[i].mask &= ~bits;
    if (m_entries[i].mask == 0) return 0;
  }
  return 1;
}
