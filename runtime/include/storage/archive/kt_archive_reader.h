// Reads the tagged binary archive back; every check of outside data answers a code, never reads
// past the stream's end and allocates a blob only when the stream still holds its bytes.
#pragma once

#include "base/core/kt_error.h"
#include "base/io/kt_stream.h"
#include "storage/archive/kt_archive_tag.h"

class KtIAllocPool;
class KtValue;

// The stream is not owned; every read without one answers 5.
class KtArchiveReader {
public:
  KtArchiveReader() = default;
  explicit KtArchiveReader(KtStream* stream) : m_stream(stream) {}
  virtual ~KtArchiveReader() = default;
  KtArchiveReader(const KtArchiveReader&) = delete;
  KtArchiveReader& operator=(const KtArchiveReader&) = delete;

  // Length 0 gives {null, 0} without allocating; otherwise the bytes in a block from allocator
  // (alignment 1) that the caller frees there. On any failure out is {null, 0} and nothing is held.
  [[nodiscard]] virtual KtErrorCode readBlob(KtMemoryBlock& out, KtIAllocPool& allocator);
  // 5 when the stored tag differs.
  [[nodiscard]] virtual KtErrorCode beginChunk(uint32_t tag);
  [[nodiscard]] virtual KtErrorCode endChunk(uint32_t tag);
  [[nodiscard]] virtual KtErrorCode readValue(KtValue& value);
  // 5 when the read fails or the stored hash is not the name's.
  [[nodiscard]] virtual KtErrorCode checkName(const KtShortName& name);
  [[nodiscard]] virtual KtErrorCode finish() { return KtErr::kOk; }
  [[nodiscard]] virtual KtErrorCode setStream(KtStream* stream) {
    m_stream = stream;
    return KtErr::kOk;
  }
  [[nodiscard]] virtual KtErrorCode close() { return KtErr::kOk; }

  KtStream* getStream() const { return m_stream; }

private:
  [[nodiscard]] KtErrorCode readTag(uint32_t tag, const char* where);
  [[nodiscard]] KtErrorCode checkStream() const;

  KtStream* m_stream = nullptr;
};
