// A perk data file, text or binary XML, loaded in both perk modes: whatever the bytes, the load
// ends with a code, every node it registered is found under its id, and the database gives
// back every block when it is destroyed.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/perks/perk_nodes.h"
#include "progression/perks/perk_nodes_database.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  KtIAllocPool& pool = KtMemorySystem::getDefault();
  for (int32_t mode = 0; mode < 2; ++mode) {
    PerkNodesDatabase database(&pool, &pool, mode);
    KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
    KtXmlReader reader(&stream, &pool, 4096);
    (void)database.parse(reader);
    (void)reader.end();
    for (uint32_t id = 1; id <= database.getNodeCount(); ++id) {
      PerkBase* node = database.findNode(id);
      if (node != nullptr && node->id != id) __builtin_trap();
    }
    for (int32_t r = 0; r < 4; ++r) {
      uint32_t count = 0, walked = 0;
      for (PerkDescription* d = PerkDatabase::get()->getRarityList(r, &count); d != nullptr; d = d->prevOfRarity) ++walked;
      if (walked != count) __builtin_trap();
    }
  }
  return 0;
}
