// Writes "TX" textures: the texels of every level as the asset's data, the kind and its header
// (dimension, format, size, level count, sampling flags) as the blob. Shared by the tests and
// the bundle writers.
#pragma once

#include "kt_blob_bytes.h"

#include <cstdint>
#include <vector>

struct KtTextureSource {
  uint32_t dimension = 2;  // 1, 2, 3 or 4 (cube)
  uint32_t format = 0;     // a device format; the caller's texels are in it
  uint32_t width = 1, height = 1, depth = 0;
  uint32_t levels = 1;
  // bits 0-3 filter, 4-5 and 6-7 the U and V address modes, 8 and 9 the two switches
  uint16_t flags = 0;
  std::vector<uint8_t> data;  // every level, largest first

  // A 2D texture of one level, rows of four-byte texels.
  static KtTextureSource plain2D(uint32_t format, uint32_t width, uint32_t height, const std::vector<uint32_t>& texels) {
    KtTextureSource t;
    t.format = format;
    t.width = width;
    t.height = height;
    KtBlobBytes::put(t.data, texels.data(), texels.size() * 4);
    return t;
  }

  // The 32-byte header: a reserved word, then the fields in their reading order.
  std::vector<uint8_t> header() const {
    std::vector<uint8_t> h;
    for (uint32_t w : {0u, dimension, format, width, height, depth, levels}) KtBlobBytes::put32(h, w);
    KtBlobBytes::put32(h, flags);
    return h;
  }
  std::vector<uint8_t> blob() const { return KtBlobBytes::kindBlob('T', 'X', header()); }
};
