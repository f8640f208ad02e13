// A read stream over a buffer owned by a pool, which can load a whole file into it.
#pragma once

#include "base/io/kt_memory_read_stream.h"

class KtIAllocPool;

class KtMemoryBufferStream : public KtMemoryReadStream {
public:
  explicit KtMemoryBufferStream(KtIAllocPool* pool) : m_pool(pool) {}
  ~KtMemoryBufferStream() override;

  // Reads the file (documents folder first, then resources) into a buffer of its size plus
  // padBytes zero bytes (1 gives a terminated text). The open's code, 12 when the pool
  // refuses, or the read's code; the stream is unchanged on failure. 17 when a buffer is held.
  [[nodiscard]] virtual KtErrorCode loadFile(const char* path, uint32_t padBytes);
  // Gives the buffer back to the pool.
  [[nodiscard]] KtErrorCode close() override;

private:
  KtIAllocPool* m_pool;
};
