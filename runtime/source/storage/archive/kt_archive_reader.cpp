// The archive reader: the writer's elements read back with a check of each.
#include "storage/archive/kt_archive_reader.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"

namespace {
// Bytes the stream still holds, or UINT64_MAX when it cannot tell.
uint64_t remaining(KtStream& stream) {
  uint64_t size = stream.getSize(), at = stream.tell();
  // A size of zero or a position past the end counts as unknown. The length check in readBlob then
  // lets everything through, and readExact is left to detect a short stream.
  return size >= at && size != 0 ? size - at : UINT64_MAX;
}

// Spells a tag for the log, lowest byte first, so 0x44434241 reads "ABCD". Unprintable bytes
// become '?', as a damaged stream can hold anything.
void tagText(uint32_t tag, char (&out)[5]) {
  for (int i = 0; i < 4; ++i) {
    char c = char((tag >> (8 * i)) & 0xFF);
    out[i] = c >= 0x20 && c < 0x7F ? c : '?';
  }
  out[4] = 0;
}
} // namespace

KtErrorCode KtArchiveReader::checkStream() const {
  if (m_stream != nullptr) return KtErr::kOk;
  KtLog::outputArgs("Archive", "read without a stream");
  return KtError::setLast(KtErr::kIoError);
}

KtErrorCode KtArchiveReader::readBlob(KtMemoryBlock& out, KtIAllocPool& allocator) {
  // Cleared first, so every failing return leaves the caller an empty block.
  out = {};
  if (KtErrorCode err = checkStream(); err != KtErr::kOk) return err;
  uint32_t length = 0;
  if (KtErrorCode err = m_stream->readExact(&length, sizeof(length)); err != KtErr::kOk) {
    KtLog::outputArgs("Archive", "blob length cut off");
    return err;
  }
  // An empty blob is a success with no allocation; out keeps its null data.
  if (length == 0) return KtErr::kOk;
  // The length is outside data: never allocate for bytes the stream does not hold.
  if (uint64_t(length) > remaining(*m_stream)) {
    KtLog::outputArgs("Archive", "blob of %u bytes runs past the end", length);
    return KtError::setLast(KtErr::kOverflow);
  }
  void* block = allocator.allocateAligned(length, 1);
  if (block == nullptr) return KtError::setLast(KtErr::kNoMemory);
  KtErrorCode err = m_stream->readExact(block, length);
  if (err != KtErr::kOk) {
    // A failed read holds nothing: the caller would not know to free a partial blob.
    ktPoolFree(&allocator, block);
    KtLog::outputArgs("Archive", "blob of %u bytes cut off", length);
    return err;
  }
  // The block now belongs to the caller, to be freed through the same allocator.
  out = {block, length};
  return KtErr::kOk;
}

KtErrorCode KtArchiveReader::readTag(uint32_t tag, const char* where) {
  static const KtValueType* const s_uint32 = KtValueType::findByName(KtShortName("uint32"));
  uint32_t stored = 0;
  // The tag is read through the "uint32" value type, as the writer writes it, so both sides share
  // one encoding.
  KtValueRef value(*s_uint32, &stored);
  char want[5];
  tagText(tag, want);
  if (KtErrorCode err = readValue(value); err != KtErr::kOk) {
    KtLog::outputArgs("Archive", "%s of chunk '%s' cut off", where, want);
    return err;
  }
  if (stored == tag) return KtErr::kOk;
  char got[5];
  tagText(stored, got);
  KtLog::outputArgs("Archive", "%s of chunk '%s' found '%s'", where, want, got);
  return KtError::setLast(KtErr::kIoError);
}

// A chunk is framed by the same tag at start and end, with no length stored. It therefore cannot
// be skipped: the caller must read exactly the elements that were written, in order, or endChunk
// meets other data and fails.
KtErrorCode KtArchiveReader::beginChunk(uint32_t tag) { return readTag(tag, "start"); }

KtErrorCode KtArchiveReader::endChunk(uint32_t tag) { return readTag(tag, "end"); }

KtErrorCode KtArchiveReader::readValue(KtValue& value) {
  if (KtErrorCode err = checkStream(); err != KtErr::kOk) return err;
  // The type's own error is passed on unchanged, while checkName turns a short read into kIoError.
  return value.getType()->read(value, *m_stream);
}

// The stream holds only a hash, so a name cannot be read back, just compared with the one the
// caller expects.
KtErrorCode KtArchiveReader::checkName(const KtShortName& name) {
  if (KtErrorCode err = checkStream(); err != KtErr::kOk) return err;
  uint32_t stored = 0;
  if (m_stream->readExact(&stored, sizeof(stored)) != KtErr::kOk) {
    KtLog::outputArgs("Archive", "name '%.16s' cut off", name.text);
    return KtError::setLast(KtErr::kIoError);
  }
  if (stored == ktArchiveNameHash(name)) return KtErr::kOk;
  KtLog::outputArgs("Archive", "name '%.16s' does not match the stored hash %08x", name.text, stored);
  return KtError::setLast(KtErr::kIoError);
}
