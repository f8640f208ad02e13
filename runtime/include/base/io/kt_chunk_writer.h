// The writing side of the tagged binary chunk format; implemented by the archives that use it.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtStream;

class KtChunkWriter {
public:
  KtChunkWriter() = default;
  virtual ~KtChunkWriter() {}
  KtChunkWriter(const KtChunkWriter&) = delete;
  KtChunkWriter& operator=(const KtChunkWriter&) = delete;

  // The byte count as u32, then the bytes.
  [[nodiscard]] virtual KtErrorCode writeBuffer(const void* data, uint32_t size) = 0;
  [[nodiscard]] virtual KtErrorCode writeTag(const char tag[4]) = 0;
  [[nodiscard]] virtual KtErrorCode writeSecondTag(const char tag[4]) = 0;
  [[nodiscard]] virtual KtErrorCode writeObject(const void* object) = 0;
  // The djb2 hash of a 16-byte name as u32.
  [[nodiscard]] virtual KtErrorCode writeNameHash(const char name[16]) = 0;
  [[nodiscard]] virtual KtErrorCode finish() = 0;

  KtStream* stream = nullptr;  // set by the implementation
};
