// The per-entrant counter rows and the process-wide column counts.
#include "progression/unlocks/entrant_unlock_counters.h"

#include "base/core/kt_log.h"

#include <algorithm>
#include <cstring>

// Hands out runs of counter words and stores each entrant's words under the same row and column
// numbers. Rows 0 and 1 are sized when an entrant's counters are built, so their runs must be
// reserved before that; a later run reads 0 and drops its writes. Goal rows have a fixed length,
// and a run that would pass it is refused with out untouched. Floats and bits share the same words
// through read and write, which do the bounds checks. Awards are kept apart in a plain list.
int32_t UnlockCounterSlots::reserve(uint32_t row, uint32_t n, CounterSlotRef& out) {
  if (row >= kRows) return kNoRoom;
  // a goal row is all a goal's entry, monitors and requirements get: a run past it has no storage
  if (row >= 2 && s_counts[row] + n > kGoalRowWords) {
    KtLog::warning("GAME", "UnlockCounterSlots: row %u holds %u of %u words, %u more do not fit\n", row, s_counts[row],
                   kGoalRowWords, n);
    return kNoRoom;
  }
  // The run starts at the old count: with 10 words taken, a run of 3 gets column 10 and the count
  // becomes 13.
  out.column = s_counts[row];
  out.row = row;
  s_counts[row] += n;
  return 0;
}

EntrantUnlockCounters::EntrantUnlockCounters(uint32_t rowMask) {
  for (uint32_t r = 0; r < UnlockCounterSlots::kRows; ++r) {
    if ((rowMask >> r & 1u) == 0) continue;
    m_rows[r].assign(r >= 2 ? UnlockCounterSlots::kGoalRowWords : UnlockCounterSlots::count(r), 0u);
  }
}

uint32_t EntrantUnlockCounters::read(uint32_t row, uint32_t column) const {
  return row < UnlockCounterSlots::kRows && column < m_rows[row].size() ? m_rows[row][column] : 0u;
}

void EntrantUnlockCounters::write(uint32_t row, uint32_t column, uint32_t value) {
  if (row < UnlockCounterSlots::kRows && column < m_rows[row].size()) m_rows[row][column] = value;
}

float EntrantUnlockCounters::readFloat(uint32_t row, uint32_t column) const {
  const uint32_t bits = read(row, column);
  float value;
  // Copies the bits without converting the number, so a word written as a float must be read as
  // one. A cleared word is 0 either way.
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

void EntrantUnlockCounters::writeFloat(uint32_t row, uint32_t column, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  write(row, column, bits);
}

void EntrantUnlockCounters::setBit(uint32_t row, uint32_t column, bool on, uint32_t bit) {
  // Shifting a 32-bit word by 32 or more is undefined.
  if (bit > 31) return;
  const uint32_t word = read(row, column);
  // With word 5, switching bit 1 on gives 7. The other bits are kept.
  write(row, column, on ? word | 1u << bit : word & ~(1u << bit));
}

bool EntrantUnlockCounters::testBit(uint32_t row, uint32_t column, uint32_t bit) const {
  return bit <= 31 && (read(row, column) >> bit & 1u) != 0;
}

void EntrantUnlockCounters::clearRow(uint32_t row) {
  // Zeroes the words but keeps the row's length, so its runs stay valid.
  if (row < UnlockCounterSlots::kRows) std::fill(m_rows[row].begin(), m_rows[row].end(), 0u);
}

// Each pair of category and id is listed once: adding 2 and then 3 of the same pair leaves one
// award of 5.
void EntrantUnlockCounters::addAward(uint32_t category, uint32_t id, uint32_t n) {
  for (UnlockAward& award : awards)
    if (award.category == category && award.id == id) {
      award.count += n;
      return;
    }
  awards.push_back({n, category, id});
}

uint32_t EntrantUnlockCounters::countAwards(uint32_t category) const {
  uint32_t n = 0;
  for (const UnlockAward& award : awards)
    if (award.category == category) n += award.count;
  return n;
}

std::vector<UnlockAward> EntrantUnlockCounters::listAwards(uint32_t category) const {
  std::vector<UnlockAward> list;
  for (const UnlockAward& award : awards)
    if (award.category == category) list.push_back(award);
  return list;
}
