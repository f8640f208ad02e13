// Bounded little-endian reading of renderer resource blobs, the render-state blocks that
// shaders and material-type techniques share, and the writer of recorded command lists.
// Private to the renderer's resource readers.
#pragma once

#include "gfx/kt_gfx_types.h"

#include <cstdint>
#include <cstring>

// Unaligned little-endian words where the caller has checked the size.
inline uint32_t ktRnReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint64_t ktRnReadU64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Little-endian reads over [data, data + size) with a sticky failure flag.
class KtRnBlobCursor {
public:
  KtRnBlobCursor(const uint8_t* data, uint32_t size, uint32_t at = 0) : m_data(data), m_size(size), m_at(at) {
    if (at > size) m_failed = true;
  }
  uint32_t word() {
    uint32_t v = 0;
    bytes(&v, 4);
    return v;
  }
  uint16_t half() {
    uint16_t v = 0;
    bytes(&v, 2);
    return v;
  }
  // Copies n bytes, or zeroes out and fails when fewer remain.
  void bytes(void* out, uint32_t n) {
    if (m_failed || m_size - m_at < n) {
      m_failed = true;
      std::memset(out, 0, n);
      return;
    }
    std::memcpy(out, m_data + m_at, n);
    m_at += n;
  }
  // The next n bytes in place, null (failed) when fewer remain.
  const uint8_t* take(uint32_t n) {
    if (m_failed || m_size - m_at < n) {
      m_failed = true;
      return nullptr;
    }
    const uint8_t* p = m_data + m_at;
    m_at += n;
    return p;
  }
  bool failed() const { return m_failed; }

private:
  const uint8_t* m_data;
  uint32_t m_size;
  uint32_t m_at;
  bool m_failed = false;
};

// The rasteriser, depth-stencil and blend blocks, each a present word followed (when set) by
// its words; the stencil reference and the blend word are kept beside the descriptions.
struct KtRnStateBlocks {
  bool hasRasteriser = false, hasDepthStencil = false, hasBlend = false;
  KtGfxRasteriserDesc rasteriser;
  KtGfxDepthStencilDesc depthStencil;
  KtGfxBlendDesc blend;
  uint32_t stencilReference = 0;
  uint32_t blendWord = 0;
};

// Reads the three blocks; a read past the end leaves the cursor failed.
inline void ktRnReadStateBlocks(KtRnBlobCursor& st, KtRnStateBlocks& out) {
  auto flag = [&st] { return uint8_t(st.word() != 0 ? 1 : 0); };
  if ((out.hasRasteriser = st.word() != 0)) {
    out.rasteriser.fill = st.word();
    out.rasteriser.cullMode = st.word();
    out.rasteriser.scissorEnable = flag();
    out.rasteriser.byte = flag();
    out.rasteriser.words[0] = st.word();
    out.rasteriser.words[1] = st.word();
  }
  if ((out.hasDepthStencil = st.word() != 0)) {
    KtGfxDepthStencilDesc& d = out.depthStencil;
    d.depthTest = flag();
    d.depthWrite = flag();
    d.depthCompare = st.word();
    d.stencilTest = flag();
    d.byte = uint8_t(st.word());
    d.stencilWriteMask = uint8_t(st.word());
    uint32_t* ops[8] = {&d.frontFail, &d.frontDepthFail, &d.frontPass, &d.frontCompare,
                        &d.backFail,  &d.backDepthFail,  &d.backPass,  &d.backCompare};
    for (uint32_t* op : ops) *op = st.word();
    out.stencilReference = st.word();
  }
  if ((out.hasBlend = st.word() != 0)) {
    KtGfxBlendDesc& b = out.blend;
    b.byte = flag();
    b.separateAlpha = flag();
    b.blendEnable = flag();
    uint32_t* values[7] = {&b.source, &b.destination, &b.operation, &b.alphaSource,
                           &b.alphaDestination, &b.alphaOperation, &b.writeMask};
    for (uint32_t* value : values) *value = st.word();
    out.blendWord = st.word();
  }
}

// Writes player commands: a u16 opcode at a 4-byte position, then words; pointers two words,
// low first; 16-byte values at the next 16-byte boundary. Without a base it only measures, so
// one pass sizes a list and the next writes it.
struct KtRnCommandWriter {
  uint8_t* base = nullptr;
  uint32_t at = 0;
  void put(const void* v, uint32_t n) {
    if (base != nullptr) std::memcpy(base + at, v, n);
    at += n;
  }
  void op(uint16_t code) {
    const uint32_t word = code;
    put(&word, 4);
  }
  void word(uint32_t w) { put(&w, 4); }
  void pointer(const void* p) {
    const uint64_t v = reinterpret_cast<uintptr_t>(p);
    put(&v, 8);
  }
  void value16(const void* v) {
    const uint32_t aligned = (at + 15u) & ~15u;
    if (base != nullptr && aligned != at) std::memset(base + at, 0, aligned - at);
    at = aligned;
    put(v, 16);
  }
};
