// What the unlock entries, requirements and monitors count per entrant: five rows of 32-bit
// words (row 0 positive actions, row 1 achievements, rows 2 to 4 the goal slots), addressed by
// (row, column) runs reserved once from a process-wide count per row, so every entrant's storage
// has the same layout; and the awards of the current race.
#pragma once

#include <cstdint>
#include <vector>

// One word, or the first of a run, of a counter row; row 5 is no row (a monitor not yet placed).
struct CounterSlotRef {
  static constexpr uint32_t kNoRow = 5;
  uint32_t column = 0;
  uint32_t row = kNoRow;
};

// The five running column counts. Rows 0 and 1 only grow; a goal row starts again at 0 for each
// goal built in it and holds kGoalRowWords.
class UnlockCounterSlots {
public:
  static constexpr uint32_t kRows = 5;
  static constexpr uint32_t kGoalRowWords = 128;
  static constexpr int32_t kNoRoom = 28;

  // Takes n words of row: the run's ref (its column the row's count), or kNoRoom (and a log line,
  // the count unchanged) when row is no row or a goal row would pass its 128 words.
  static int32_t reserve(uint32_t row, uint32_t n, CounterSlotRef& out);
  static uint32_t count(uint32_t row) { return row < kRows ? s_counts[row] : 0; }
  // A goal row starts again (the goal builder), or every row (tests, the unlock system's start).
  static void resetRow(uint32_t row) {
    if (row < kRows) s_counts[row] = 0;
  }
  static void resetAll() {
    for (uint32_t& c : s_counts) c = 0;
  }

private:
  static inline uint32_t s_counts[kRows] = {};
};

// One unlock of the race: how many, of which category and id.
struct UnlockAward {
  uint32_t count = 0;
  uint32_t category = 0;
  uint32_t id = 0;
};

class EntrantUnlockCounters {
public:
  static constexpr uint32_t kAllRows = 31;

  // Arrays for the rows of rowMask (bit r: row r): rows 0 and 1 as long as their reserved counts
  // now, goal rows 128 words; all 0.
  explicit EntrantUnlockCounters(uint32_t rowMask = kAllRows);
  virtual ~EntrantUnlockCounters() = default;
  virtual void clearAwards() { awards.clear(); }

  bool hasRow(uint32_t row) const { return row < UnlockCounterSlots::kRows && !m_rows[row].empty(); }
  // A word past its row, or of an absent row, reads 0 and ignores writes.
  uint32_t read(uint32_t row, uint32_t column) const;
  void write(uint32_t row, uint32_t column, uint32_t value);
  int32_t readInt(uint32_t row, uint32_t column) const { return static_cast<int32_t>(read(row, column)); }
  void writeInt(uint32_t row, uint32_t column, int32_t value) { write(row, column, static_cast<uint32_t>(value)); }
  float readFloat(uint32_t row, uint32_t column) const;
  void writeFloat(uint32_t row, uint32_t column, float value);
  void setBit(uint32_t row, uint32_t column, bool on, uint32_t bit);
  bool testBit(uint32_t row, uint32_t column, uint32_t bit) const;
  void clearRow(uint32_t row);
  // Adds n to the award of that category and id, or lists a new one.
  void addAward(uint32_t category, uint32_t id, uint32_t n);
  // The sum of the counts of the category's awards.
  uint32_t countAwards(uint32_t category) const;
  // The category's awards in the order they were first made.
  std::vector<UnlockAward> listAwards(uint32_t category) const;

  std::vector<UnlockAward> awards;
  uint32_t startStars = 0;
  uint32_t startExperience = 0;

private:
  std::vector<uint32_t> m_rows[UnlockCounterSlots::kRows];
};
