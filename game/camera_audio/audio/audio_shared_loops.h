// Loops heard once however many viewports ask for them (a HUD loop of two local players): each
// entry keeps the union of the viewports that want it and whether its play event is out.
#pragma once

#include <cstdint>

struct SharedLoopEntry {
  uint8_t raw = 0;  // 1: raw engine ids, 0: game sound ids
  uint32_t playId = 0, stopId = 0;
  uint32_t mask = 0;  // the viewports that want the loop
  int32_t category = 0, level = 0;
  uint8_t active = 0;  // played and not yet stopped
};

class AudioSharedLoops {
public:
  static constexpr uint32_t kMax = 6;
  static constexpr uint32_t kNoneGame = 409;

  // A start request (a stop id given) or a stop request (play id only). viewport -1 takes the
  // whole mask. Start: 1 when an entry with the play id gained the bits, 0 when a new entry was
  // appended with mask or refused (a seventh loop is logged and dropped). Stop: 0 as soon as an entry's
  // mask empties, else 1. Entries are never removed: an empty one is silenced by the refresh.
  int32_t request(uint8_t raw, uint32_t playId, uint32_t stopId, int32_t category, int32_t level, uint32_t mask,
                  int32_t viewport);
  SharedLoopEntry* get(uint32_t i) { return i < m_count ? &m_entries[i] : nullptr; }
  const SharedLoopEntry* get(uint32_t i) const { return i < m_count ? &m_entries[i] : nullptr; }
  uint32_t count() const { return m_count; }
  void clear() { m_count = 0; }

private:
  SharedLoopEntry m_entries[kMax];
  uint32_t m_count = 0;
};
