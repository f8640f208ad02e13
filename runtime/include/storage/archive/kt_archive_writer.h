// Writes the tagged binary archive (chunks, name hashes, blobs, typed values) to a stream.
#pragma once

#include "base/core/kt_error.h"
#include "base/io/kt_stream.h"
#include "storage/archive/kt_archive_tag.h"

class KtValue;

// The stream is not owned; every write without one answers 5.
class KtArchiveWriter {
public:
  KtArchiveWriter() = default;
  explicit KtArchiveWriter(KtStream* stream) : m_stream(stream) {}
  virtual ~KtArchiveWriter() = default;
  KtArchiveWriter(const KtArchiveWriter&) = delete;
  KtArchiveWriter& operator=(const KtArchiveWriter&) = delete;

  // u32 length (0 for a null pointer), then the bytes.
  [[nodiscard]] virtual KtErrorCode writeBlob(const KtMemoryBlock& blob);
  [[nodiscard]] virtual KtErrorCode beginChunk(uint32_t tag);
  [[nodiscard]] virtual KtErrorCode endChunk(uint32_t tag);
  // The value kind's binary form.
  [[nodiscard]] virtual KtErrorCode writeValue(const KtValue& value);
  // The u32 hash of all 16 bytes of the name.
  [[nodiscard]] virtual KtErrorCode writeName(const KtShortName& name);
  [[nodiscard]] virtual KtErrorCode finish() { return KtErr::kOk; }
  [[nodiscard]] virtual KtErrorCode setStream(KtStream* stream) {
    m_stream = stream;
    return KtErr::kOk;
  }
  [[nodiscard]] virtual KtErrorCode close() { return KtErr::kOk; }

  KtStream* getStream() const { return m_stream; }

private:
  [[nodiscard]] KtErrorCode writeTag(uint32_t tag);
  [[nodiscard]] KtErrorCode checkStream() const;

  KtStream* m_stream = nullptr;
};
