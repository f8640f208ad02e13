// Writes "PV" visibility sets: named objects with their bits, a grid box with its cell counts,
// and the cells that have bit strings; and the blob that names the kind to the resource
// registry. Shared by the track writer, the tests and the fuzz seeds.
#pragma once

#include "kt_blob_bytes.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct KtPvsObjectSource {
  std::string name;
  uint32_t firstBit = 0;
  uint32_t bitCount = 1;
  uint32_t areaPadding = 0;  // bytes of the name area after the name
};

struct KtPvsCellSource {
  uint32_t index = 0;
  float cellVector[3] = {};
  std::vector<uint8_t> bits;  // stored as is; every record keeps the first record's stored size
};

struct KtPvsSource {
  std::vector<KtPvsObjectSource> objects;
  float cornerA[3] = {1, 1, 1};
  float cornerB[3] = {0, 0, 0};
  uint32_t counts[3] = {1, 1, 1};
  float gridVector[3] = {};
  std::vector<KtPvsCellSource> cells;
  uint32_t storedSize = 0;  // bytes stored per cell (the cells' strings are padded or cut to it)
  uint32_t copySize = 0;    // bytes of each string the reader copies

  static void put(std::vector<uint8_t>& out, const void* data, size_t size) { KtBlobBytes::put(out, data, size); }
  static void put32(std::vector<uint8_t>& out, uint32_t v) { KtBlobBytes::put32(out, v); }

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out(12, 0);
    put32(out, uint32_t(objects.size()));
    for (const KtPvsObjectSource& o : objects) {
      const uint32_t area = uint32_t(o.name.size()) + o.areaPadding;
      put32(out, area);
      put32(out, uint32_t(o.name.size()));
      put(out, o.name.data(), o.name.size());
      out.resize(out.size() + o.areaPadding, 0);
      put32(out, o.firstBit);
      put32(out, o.bitCount);
    }
    put(out, cornerA, 12);
    put(out, cornerB, 12);
    put(out, counts, 12);
    put(out, gridVector, 12);
    put32(out, uint32_t(cells.size()));
    for (const KtPvsCellSource& c : cells) {
      put32(out, c.index);
      put(out, c.cellVector, 12);
      put32(out, copySize);
      put32(out, storedSize);
      std::vector<uint8_t> stored(c.bits);
      stored.resize(storedSize, 0);
      put(out, stored.data(), stored.size());
    }
    return out;
  }

  // The registry's blob for a "PV" asset: {kind key, header size 0}.
  static std::vector<uint8_t> blob() { return KtBlobBytes::kindBlob('P', 'V'); }
};
