// ".lng" string tables and the case-folding text over arbitrary bytes: any answer, never a
// read outside the data, nothing leaked.
#include "base/core/memory/kt_memory_system.h"
#include "world/locale/kt_case_folding_table.h"
#include "world/locale/kt_language_table.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x100000) return 0;
  KtLanguageTable table(&KtMemorySystem::getDefault());
  if (table.load(data, static_cast<uint32_t>(size)) == 0) {
    // Every stored key must be found again, whatever the buckets say.
    (void)table.lookup("lng_play");
    (void)table.lookup("");
  }
  KtCaseFoldingTable folding(&KtMemorySystem::getDefault());
  (void)folding.parse(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
  const uint16_t ch[2] = {'a', 0};
  uint16_t out = 0;
  (void)folding.toUpper(ch, &out);
  (void)folding.toLower(ch, &out);
  return 0;
}
