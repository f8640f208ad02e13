// A read stream over caller memory (not owned); the base of the write and buffer streams.
#pragma once

#include "base/io/kt_stream.h"

class KtMemoryReadStream : public KtStream {
public:
  KtMemoryReadStream() = default;
  KtMemoryReadStream(const void* data, uint32_t size);
  explicit KtMemoryReadStream(const KtMemoryBlock& block);

  [[nodiscard]] KtErrorCode read(void* buffer, uint32_t length, uint32_t& count) override;
  [[nodiscard]] KtErrorCode write(const void* data, uint32_t length) override;
  [[nodiscard]] KtErrorCode copyFrom(KtStream& source, uint32_t length) override;
  [[nodiscard]] KtErrorCode writeByte(uint32_t value) override;
  // 5 and no move when the new position would leave [0, size].
  [[nodiscard]] KtErrorCode skip(int64_t offset) override;
  [[nodiscard]] KtErrorCode rewind() override;
  [[nodiscard]] KtErrorCode flush() override;
  // Forgets the memory: data, size and position become 0.
  [[nodiscard]] KtErrorCode close() override;

  uint64_t getSize() override;
  uint64_t tell() override;
  int isOpen() override;
  int isSeekable() override;
  int isReadable() override;
  int isWritable() override;

  virtual KtMemoryBlock getBlock();
  virtual void* getData();
  virtual void* getCurrentPointer();
  virtual uint64_t getRemaining();

protected:
  // Writable only through the write stream, which hands in writable memory.
  uint8_t* m_data = nullptr;
  uint32_t m_size = 0;
  uint32_t m_position = 0;
};
