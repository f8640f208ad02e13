// Reads through kept game-value handles: every read takes the value the handle shows now, so an
// override written into the entry takes effect at the next query. A missing entry or value reads
// as 0, an int list as empty.
#pragma once

#include <cstdint>

struct GameValueEntry;
class GameValueCollection;

namespace game_value_reads {
// The handle of name in the process's database (the shared empty entry without one).
const GameValueEntry* handle(const char* name);
int32_t intOf(const GameValueEntry* entry);
float floatOf(const GameValueEntry* entry);
bool boolOf(const GameValueEntry* entry);
const char* textOf(const GameValueEntry* entry);
uint32_t listSize(const GameValueEntry* entry);
// Entry i of an int list, 0 past its end.
int32_t listAt(const GameValueEntry* entry, uint32_t i);
uint32_t floatListSize(const GameValueEntry* entry);
float floatListAt(const GameValueEntry* entry, uint32_t i);
// Fields of a collection row.
int32_t rowInt(const GameValueCollection& row, const char* field);
float rowFloat(const GameValueCollection& row, const char* field);
bool rowBool(const GameValueCollection& row, const char* field);
const char* rowText(const GameValueCollection& row, const char* field);
// The row of a collection whose display name is name ignoring case, -1 when none or empty.
int32_t rowNamed(const char* path, const char* type, const char* name);
} // namespace game_value_reads
