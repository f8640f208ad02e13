// The archive writer: tags as u32 values, names as hashes, blobs length-prefixed.
#include "storage/archive/kt_archive_writer.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"

// Writes an archive as a plain sequence of elements, each method first checking that a stream is
// set and then returning the stream's or the value type's result. Chunk tags go through the
// "uint32" value type, and names are reduced to the hash computed here, which the reader also uses
// for its comparison. That hash covers the whole fixed text array, including bytes behind the end
// of a short name.
uint32_t ktArchiveNameHash(const KtShortName& name) { return KtHash::djb2Bytes(name.text, sizeof(name.text)); }

KtErrorCode KtArchiveWriter::checkStream() const {
  if (m_stream != nullptr) return KtErr::kOk;
  KtLog::outputArgs("Archive", "write without a stream");
  return KtError::setLast(KtErr::kIoError);
}

KtErrorCode KtArchiveWriter::writeBlob(const KtMemoryBlock& blob) {
  if (KtErrorCode err = checkStream(); err != KtErr::kOk) return err;
  // Null data counts as empty whatever its size says, so the stored length always matches the
  // bytes that follow. Five bytes of data take nine in the stream.
  uint32_t length = blob.data != nullptr ? blob.size : 0;
  KtErrorCode lengthErr = m_stream->write(&length, sizeof(length));
  if (length == 0 || lengthErr != KtErr::kOk) return lengthErr;
  return m_stream->write(blob.data, length);
}

KtErrorCode KtArchiveWriter::writeTag(uint32_t tag) {
  static const KtValueType* const s_uint32 = KtValueType::findByName(KtShortName("uint32"));
  KtValueRef value(*s_uint32, &tag);
  return writeValue(value);
}

KtErrorCode KtArchiveWriter::beginChunk(uint32_t tag) { return writeTag(tag); }

// Repeats the start tag, which lets the reader notice a chunk read out of step.
KtErrorCode KtArchiveWriter::endChunk(uint32_t tag) { return writeTag(tag); }

KtErrorCode KtArchiveWriter::writeValue(const KtValue& value) {
  if (KtErrorCode err = checkStream(); err != KtErr::kOk) return err;
  return value.getType()->write(value, *m_stream);
}

KtErrorCode KtArchiveWriter::writeName(const KtShortName& name) {
  if (KtErrorCode err = checkStream(); err != KtErr::kOk) return err;
  uint32_t hash = ktArchiveNameHash(name);
  return m_stream->write(&hash, sizeof(hash));
}
