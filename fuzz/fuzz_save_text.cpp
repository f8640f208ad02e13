// Save texts: the parser takes or refuses any bytes, and the reader walks whatever tree it built,
// asking every entry for every kind, into blocks and out again, always balanced by its own count.
#include "framework/profile/save_tree.h"
#include "framework/save/save_tree_parser.h"

#include "base/core/memory/kt_memory_system.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}

// The entry a reader finds by that name in the block: the first of the list (the last in the text).
int32_t firstNamed(const SaveTreeParser& parser, int32_t block, const char* name) {
  for (int32_t at = parser.firstOf(block); at >= 0; at = parser.entry(at).next)
    if (std::strncmp(parser.entry(at).name, name, 63) == 0) return at;
  return -1;
}

// Reads every entry of the block as each kind, entering blocks down to the reader's limit. The
// reader stands in the same block unless a name repeated in the text led it elsewhere (exact).
void walk(const SaveTreeParser& parser, SaveTreeReader& reader, int32_t block, uint32_t depth, bool exact) {
  for (int32_t at = parser.firstOf(block); at >= 0; at = parser.entry(at).next) {
    const SaveTreeEntry& entry = parser.entry(at);
    check(strnlen(entry.name, sizeof(entry.name)) < sizeof(entry.name));
    uint8_t b;
    int32_t i;
    uint32_t u;
    uint64_t w;
    float f;
    char text[64];
    if (exact) check(reader.hasValue(entry.name));
    reader.readBool(entry.name, b, 0);
    reader.readInt(entry.name, i, 0, -100, 100);
    reader.readUInt(entry.name, u, 0);
    reader.readUInt64(entry.name, w, 0);
    reader.readFloat(entry.name, f, 0.0f, -1.0f, 1.0f);
    reader.readString(entry.name, text, sizeof(text), "default");
    reader.readTime(entry.name, i);
    if (entry.kind == kSaveBlock && depth < SaveTreeReader::kMaxDepth) {
      reader.beginBlock(entry.name);
      walk(parser, reader, entry.reference, depth + 1, exact && firstNamed(parser, block, entry.name) == at);
      reader.endBlock();
    }
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SaveTreeParser parser(&KtMemorySystem::getDefault());
  if (size > 200000) return 0;
  if (parser.parse(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size)) != 0) {
    check(!parser.hasTree());
    return 0;
  }
  SaveTreeReader reader(&parser);
  walk(parser, reader, 0, 0, true);
  check(reader.isBalanced());
  return 0;
}
