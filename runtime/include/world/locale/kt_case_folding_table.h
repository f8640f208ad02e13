// The UI's case mapping: fold records read from "system/ui_case_folding.txt" (code point; status;
// folded code point; comment), of which the simple foldings ("C" and "S") are kept.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/text/kt_utf8_char.h"

#include <cstdint>

class KtIAllocPool;

class KtCaseFoldingTable {
public:
  static constexpr uint32_t kMaxFileSize = 65535;

  explicit KtCaseFoldingTable(KtIAllocPool* allocator);
  // Replaces the records by those of the text; a text over 65535 bytes leaves the table empty.
  // The number of records kept.
  uint32_t parse(const char* text, uint32_t size);
  // One UTF-16 character (a surrogate pair counts as one) to one unit: 1 when a record maps it,
  // else 0 and the character's first unit. The first record in file order wins.
  int32_t toUpper(const uint16_t* ch, uint16_t* out) const;
  int32_t toLower(const uint16_t* ch, uint16_t* out) const;
  uint32_t getCount() const { return m_records.count(); }

private:
  struct Record {
    KtUtf8Char folded;
    KtUtf8Char unfolded;
  };
  int32_t map(const uint16_t* ch, uint16_t* out, bool upper) const;
  void parseLine(const char* line, uint32_t length);

  KtVector<Record> m_records;
};
