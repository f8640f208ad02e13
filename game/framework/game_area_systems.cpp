// The installed makers of the game areas' systems.
#include "game_area_systems.h"

#include "base/core/kt_string.h"

namespace {
const GameAreaSystemMaker* s_makers = nullptr;
uint32_t s_count = 0;
} // namespace

namespace GameAreaSystems {
void install(const GameAreaSystemMaker* makers, uint32_t count) {
  // A null table or a zero count clears both fields, so find never indexes a null table.
  s_makers = count != 0 ? makers : nullptr;
  s_count = makers != nullptr ? count : 0;
}

const GameAreaSystemMaker* find(const char* name) {
  // A null name ends the loop before its first pass; of two entries with one name the earlier
  // wins.
  for (uint32_t i = 0; name != nullptr && i < s_count; ++i)
    if (KtString::compare(s_makers[i].name, name) == 0) return &s_makers[i];
  return nullptr;
}
} // namespace GameAreaSystems
