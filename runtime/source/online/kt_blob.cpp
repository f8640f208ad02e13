// Binary objects: the blob, its dynamic buffer, and the "Binary Object" kind (u32 size, bytes).
#include "online/kt_blob.h"

#include "kt_vyrnet_wire.h"
#include "online/kt_vyrnet_serialiser_handle.h"

#include <cstring>

// Stores a blob's bytes in a replaceable buffer object and moves them over a stream as a u32 size
// followed by the raw bytes. KtBlob owns its buffer through m_allocator, and the dynamic buffer
// owns its byte block through its own allocator. A blob needs a buffer before it can be read into,
// and setUpDynamic gives it one.
KtObjectTypeInfo KtBlob::BufferInterface::s_typeInfo;
KtObjectTypeInfo KtBlobBufferStatic::s_typeInfo;
KtObjectTypeInfo KtBlobBufferDynamic::s_typeInfo;

namespace {
// The buffer family's records, parents first, with the kind itself.
[[maybe_unused]] KtObjectTypeInfo* const s_bufferRecords[] = {
    KtObjectTypeInfo::registerType(&KtBlob::BufferInterface::s_typeInfo, "BlobBuffer", "KtBlob::BufferInterface",
                                   &KtOtiNullClass),
    KtObjectTypeInfo::registerType(&KtBlobBufferStatic::s_typeInfo, "BlobBufStatic", "KtBlobBufferStatic",
                                   &KtBlob::BufferInterface::s_typeInfo),
    KtObjectTypeInfo::registerType(&KtBlobBufferDynamic::s_typeInfo, "BlobBufDynamic", "KtBlobBufferDynamic",
                                   &KtBlob::BufferInterface::s_typeInfo),
};
KtVyrnetKindType<KtVyrnetKind::Blob> s_blob("Binary Object");
} // namespace

KtErrorCode KtBlob::setUpDynamic() {
  releaseBuffer();
  m_buffer = ktPoolNew<KtBlobBufferDynamic>(m_allocator, m_allocator);
  return m_buffer != nullptr ? 0 : KtError::setLast(KtErr::kNoMemory);
}

// Without the self check, releaseBuffer would destroy the very buffer to be cloned. The old
// contents go first, so a failed clone leaves this blob without a buffer, as does copying from a
// source that has none.
KtErrorCode KtBlob::copyFrom(const KtBlob& source) {
  if (&source == this) return 0;
  releaseBuffer();
  if (source.m_buffer == nullptr) return 0;
  m_buffer = source.m_buffer->clone(m_allocator);
  return m_buffer != nullptr ? 0 : KtError::setLast(KtErr::kNoMemory);
}

void KtBlob::releaseBuffer() {
  ktPoolDelete(m_allocator, m_buffer);
  m_buffer = nullptr;
}

KtBlobBufferDynamic::~KtBlobBufferDynamic() { ktPoolFree(m_allocator, m_data); }

// The new object comes from the given allocator, while this buffer's own allocator is passed to
// its constructor. m_size is set last because reserve resets it to 0.
KtBlob::BufferInterface* KtBlobBufferDynamic::clone(KtIAllocPool* allocator) const {
  auto* copy = ktPoolNew<KtBlobBufferDynamic>(allocator, m_allocator);
  if (copy == nullptr) return nullptr;
  if (copy->reserve(m_size) != 0) {
    ktPoolDelete(allocator, copy);
    return nullptr;
  }
  if (m_size != 0) std::memcpy(copy->m_data, m_data, m_size);
  copy->m_size = m_size;
  return copy;
}

// Makes room but does not keep the contents: m_size is 0 afterwards even when the block is reused.
// With a capacity of 64, reserve(16) keeps the block, while reserve(100) frees it before
// allocating 100 bytes.
KtErrorCode KtBlobBufferDynamic::reserve(uint32_t n) {
  if (m_capacity < n) {
    ktPoolFree(m_allocator, m_data);
    m_data = static_cast<uint8_t*>(m_allocator->allocateAligned(n, 1));
    if (m_data == nullptr) {
      m_capacity = m_size = 0;
      return KtError::setLast(KtErr::kNoMemory);
    }
    m_capacity = n;
  }
  m_size = 0;
  return 0;
}

const KtVyrnetValueType& KtVyrnetKind::Blob::type() { return s_blob; }

// Three bytes take seven on the stream; an empty blob takes only the four of its size and
// getBuffer() is not touched.
KtErrorCode KtVyrnetKind::Blob::write(const Payload& blob, KtStream& stream, uint32_t byteOrder) {
  uint32_t size = blob.getSize();
  if (KtErrorCode code = KtVyrnetSerialiserHandle::writeU32(byteOrder, stream, size)) return code;
  return size != 0 ? KtVyrnetWire::write(stream, blob.getBuffer()->getConstData(), size) : 0;
}

// The size is checked against what the stream still holds before any room is reserved.
KtErrorCode KtVyrnetKind::Blob::read(Payload& blob, KtStream& stream, uint32_t byteOrder) {
  uint32_t size = 0;
  if (KtErrorCode code = KtVyrnetSerialiserHandle::readU32(byteOrder, stream, size)) return code;
  KT_FAIL_IF(size > KtVyrnetWire::bytesLeft(stream), KtErr::kIoError,
             "online blob of %u bytes is longer than its payload", size);
  KtBlob::BufferInterface* buffer = blob.getBuffer();
  if (buffer == nullptr) return KtError::setLast(KtErr::kNoMemory);
  if (KtErrorCode code = buffer->reserve(size)) return code;
  if (size != 0) {
    if (KtErrorCode code = KtVyrnetWire::read(stream, buffer->getData(), size)) return code;
  }
  // Set only after the bytes have arrived, because reserve left a dynamic buffer's size at 0; a
  // failed read therefore does not pass for a full blob.
  buffer->setSize(size);
  return 0;
}
