// Test support: ".lng" files built from key and text pairs, with the chunk tags replaceable.
#pragma once

#include "world/locale/kt_language_table.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The defaults give a well-formed file. Changing a tag, the bucket count or the hash values before
// build() yields a variant, and repeated keys are written as they are, without merging.
struct KtLanguageFile {
  std::vector<std::pair<std::string, std::string>> pairs;
  uint32_t buckets = 7;
  uint32_t seed = 5381;
  uint32_t multiplier = 33;
  std::string tags[6] = {"LNGT", "HSHS", "HSHT", "SIDA", "SIDB", "LNGB"};

  // Lowest byte first, whatever the host's byte order: 5381 is 0x1505 and becomes 05 15 00 00.
  static void word(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
  }
  std::string build() const {
    // Zero buckets would mean a division by zero below, so the pairs go into one bucket. The
    // header still says 0 and the table is emptied later.
    std::vector<std::vector<uint32_t>> byBucket(buckets == 0 ? 1 : buckets);
    for (uint32_t i = 0; i < pairs.size(); ++i)
      byBucket[KtLanguageTable::hashKey(pairs[i].first.c_str(), seed, multiplier) % byBucket.size()].push_back(i);
    std::string keys, texts, entries, table;
    uint32_t first = 0;
    for (const auto& bucket : byBucket) {
      // Each bucket is stored as its first entry and its entry count. Sizes 2, 0 and 1 give (0,2),
      // (2,0) and (2,1).
      word(table, first);
      word(table, static_cast<uint32_t>(bucket.size()));
      for (uint32_t index : bucket) {
        // Both offsets are taken before the strings are appended, so they point at the start of
        // this pair's key and text.
        word(entries, static_cast<uint32_t>(keys.size()));
        word(entries, static_cast<uint32_t>(texts.size()));
        keys += pairs[index].first + '\0';
        texts += pairs[index].second + '\0';
      }
      first += static_cast<uint32_t>(bucket.size());
    }
    if (buckets == 0) table.clear();
    std::string out = tags[0];
    word(out, 1);
    out += tags[1];
    word(out, 0);
    word(out, buckets);
    word(out, seed);
    word(out, multiplier);
    out += tags[2];
    word(out, 0);
    out += table + tags[3];
    word(out, 0);
    word(out, static_cast<uint32_t>(pairs.size()));
    out += entries + tags[4];
    word(out, static_cast<uint32_t>(keys.size()));
    out += keys + tags[5];
    word(out, static_cast<uint32_t>(texts.size()));
    return out + texts;
  }
};
