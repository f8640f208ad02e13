// Writes "VB" vertex buffers and "IB" index buffers: the bytes as the asset's data, the kind and
// its header (size, streams, layout; size and index format) as the blob. Shared by the track
// writer and the tests.
#pragma once

#include "kt_blob_bytes.h"

#include <cstdint>
#include <vector>

struct KtVertexBufferSource {
  struct Stream {
    uint32_t stride = 0, offset = 0;
  };
  std::vector<Stream> streams;
  std::vector<uint32_t> layout = {1};
  std::vector<uint8_t> data;

  template <class T>
  void append(const T* values, size_t count) {
    KtBlobBytes::put(data, values, count * sizeof(T));
  }

  // The header after its 8 reserved bytes: size, stream and layout counts, the streams, the layout.
  std::vector<uint8_t> blob() const {
    std::vector<uint8_t> h(8, 0);
    KtBlobBytes::put32(h, uint32_t(data.size()));
    KtBlobBytes::put32(h, uint32_t(streams.size()));  // the stream count; no second buffer
    KtBlobBytes::put32(h, uint32_t(layout.size()));
    for (const Stream& s : streams) {
      KtBlobBytes::put32(h, 0);
      KtBlobBytes::put32(h, 0);
      KtBlobBytes::put32(h, s.offset);
      KtBlobBytes::put32(h, s.stride);
    }
    for (uint32_t w : layout) KtBlobBytes::put32(h, w);
    return KtBlobBytes::kindBlob('V', 'B', h);
  }
};

struct KtIndexBufferSource {
  bool wide = true;  // 32-bit indices, else 16-bit
  std::vector<uint8_t> data;

  void append(uint32_t index) {
    if (wide) {
      KtBlobBytes::put32(data, index);
      return;
    }
    const uint16_t narrow = uint16_t(index);
    KtBlobBytes::put(data, &narrow, 2);
  }

  std::vector<uint8_t> blob() const {
    std::vector<uint8_t> h(8, 0);
    KtBlobBytes::put32(h, uint32_t(data.size()));
    KtBlobBytes::put32(h, wide ? 2u : 1u);  // the device's 32- and 16-bit index formats
    return KtBlobBytes::kindBlob('I', 'B', h);
  }
};
