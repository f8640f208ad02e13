// Field reads of the store's game-value rows, shared by the catalogue's sources: a missing field
// reads 0, false or the empty text.
#pragma once

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"

#include <cstdint>

namespace store_reads {
inline int32_t intOf(const GameValueCollection& row, const char* field) { return GameValueInt::read(row.getField(field)->value, 0); }
inline bool boolOf(const GameValueCollection& row, const char* field) { return GameValueBool::read(row.getField(field)->value, false); }
inline const char* textOf(const GameValueCollection& row, const char* field) {
  const char* text = GameValueString::read(row.getField(field)->value);
  return text != nullptr ? text : "";
}
// A price field as an unsigned amount (a negative value reads 0).
inline uint32_t amountOf(const GameValueCollection& row, const char* field) {
  const int32_t value = intOf(row, field);
  return value > 0 ? static_cast<uint32_t>(value) : 0u;
}
} // namespace store_reads
