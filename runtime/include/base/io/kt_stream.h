// The byte-stream interface under files, memory blocks, XML and binary data.
// Operations a kind does not provide answer 78; offsets and sizes are 64-bit.
#pragma once

#include "base/core/kt_error.h"
#include "base/sync/kt_waitable.h"

#include <cstdint>

// A {data, size} pair handed to and by the memory streams.
struct KtMemoryBlock {
  void* data = nullptr;
  uint32_t size = 0;
};

// A waitable: waiting on a stream waits for its asynchronous operation. Its wait handle
// is of kind -1 (none) unless a stream kind gives it one.
class KtStream : public KtWaitable {
public:
  KtStream() = default;
  ~KtStream() override;

  // Asynchronous completion; the base has nothing pending.
  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) override;
  [[nodiscard]] KtErrorCode poll() override;

  // Exactly length bytes, else 84 (whatever read itself answered); 78 when the kind has no read.
  [[nodiscard]] virtual KtErrorCode readExact(void* buffer, uint32_t length);
  // Up to length bytes; count is set to the number read (0 on failure).
  [[nodiscard]] virtual KtErrorCode read(void* buffer, uint32_t length, uint32_t& count);
  [[nodiscard]] virtual KtErrorCode readByte(uint8_t& out);
  [[nodiscard]] virtual KtErrorCode write(const void* data, uint32_t length);
  [[nodiscard]] virtual KtErrorCode copyFrom(KtStream& source, uint32_t length);
  [[nodiscard]] virtual KtErrorCode writeByte(uint32_t value);
  [[nodiscard]] virtual KtErrorCode skip(int64_t offset);
  [[nodiscard]] virtual KtErrorCode rewind();
  [[nodiscard]] virtual KtErrorCode flush();
  [[nodiscard]] virtual KtErrorCode close();

  // May answer 36 and finish later through wait, poll or completeAsync.
  [[nodiscard]] virtual KtErrorCode readExactAsync(void* buffer, uint32_t length);
  [[nodiscard]] virtual KtErrorCode readAsync(void* buffer, uint32_t length, uint32_t& request);
  [[nodiscard]] virtual KtErrorCode writeAsync(const void* data, uint32_t length);
  [[nodiscard]] virtual KtErrorCode copyFromAsync(KtStream& source, uint32_t length);
  [[nodiscard]] virtual KtErrorCode completeAsync();
  // Abandons the operation in progress: its result, or 0 when nothing is pending (the base).
  [[nodiscard]] virtual KtErrorCode cancelAsync();

  virtual uint64_t getSize();
  virtual uint64_t tell();
  virtual int isOpen();
  virtual int isSeekable();
  // Readers of XML and binary data refuse a stream that answers 0.
  virtual int isReadable();
  virtual int isWritable();
};
