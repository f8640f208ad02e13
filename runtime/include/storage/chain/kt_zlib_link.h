// Link kinds 8 and 9: raw deflate and inflate (no zlib header, no checksum) through zlib,
// whose allocations go to the engine allocator.
#pragma once

#include "storage/chain/kt_stream_link.h"

class KtIAllocPool;
struct KtZlibState;

class KtZlibLink : public KtStreamLink {
public:
  ~KtZlibLink() override;

  bool hasState() const { return m_state != nullptr; }

  [[nodiscard]] KtErrorCode resetState() override;
  [[nodiscard]] KtErrorCode process(uint8_t* dst, uint32_t size, uint32_t& got) override;
  [[nodiscard]] KtErrorCode finish(uint8_t* dst, uint32_t size, uint32_t& got) override;

protected:
  explicit KtZlibLink(bool deflating) : m_deflating(deflating) {}
  // 12 without memory; zlib's own failures keep the state (uninitialised, later calls fail with 22).
  [[nodiscard]] KtErrorCode createState(KtIAllocPool* allocator, KtIAllocPool* inflateAllocator, int level, int windowBits,
                          int memLevel);

private:
  [[nodiscard]] KtErrorCode run(uint8_t* dst, uint32_t size, uint32_t& got, bool finishing);

  KtZlibState* m_state = nullptr;
  bool m_deflating;
};

class KtDeflateLink final : public KtZlibLink {
public:
  KtDeflateLink() : KtZlibLink(true) {}
  // level -1..9, windowBits 8..15, memLevel 1..9; 22 outside them. zlib refuses a raw window
  // of 8 bits, so 8 deflates with 9: its matches reach at most 250 bytes back, which any
  // 8-bit inflater reads.
  [[nodiscard]] KtErrorCode createDeflateState(KtIAllocPool* allocator, int level, int windowBits, int memLevel);
};

class KtInflateLink final : public KtZlibLink {
public:
  KtInflateLink() : KtZlibLink(false) {}
  // windowBits 8..15; 22 outside. The state keeps inflateAllocator but takes nothing from it.
  [[nodiscard]] KtErrorCode createInflateState(KtIAllocPool* allocator, KtIAllocPool* inflateAllocator,
                                               int windowBits);
};
