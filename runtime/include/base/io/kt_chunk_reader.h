// The reading side of the tagged binary chunk format; implemented by the archives that use it.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;
class KtStream;

class KtChunkReader {
public:
  KtChunkReader() = default;
  virtual ~KtChunkReader() {}
  KtChunkReader(const KtChunkReader&) = delete;
  KtChunkReader& operator=(const KtChunkReader&) = delete;

  // A u32 byte count, then that many bytes in storage from pool (12 when it fails; 0: empty).
  [[nodiscard]] virtual KtErrorCode readBuffer(KtIAllocPool* pool, void*& data, uint32_t& size) = 0;
  // Four bytes compared with the tag; 5 when they differ (the four bytes stay read).
  [[nodiscard]] virtual KtErrorCode readTag(const char tag[4]) = 0;
  [[nodiscard]] virtual KtErrorCode readSecondTag(const char tag[4]) = 0;
  // The object reads itself through its own serialiser.
  [[nodiscard]] virtual KtErrorCode readObject(void* object) = 0;
  // A u32 compared with the djb2 hash of a 16-byte name; 5 when they differ.
  [[nodiscard]] virtual KtErrorCode readNameHash(const char name[16]) = 0;
  [[nodiscard]] virtual KtErrorCode finish() = 0;

  KtStream* stream = nullptr;  // set by the implementation
};
