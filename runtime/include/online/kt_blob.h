// Binary objects ("Binary Object" values): a blob over a buffer interface, and the dynamic
// buffer whose bytes come from a pool.
#pragma once

#include "base/core/kt_object_type_info.h"
#include "online/kt_vyrnet_value.h"

#include <cstdint>

class KtBlob {
public:
  class BufferInterface {
    KT_DECLARE_ROOT_TYPE()

  public:
    virtual ~BufferInterface() = default;
    // A copy of the buffer object from allocator; null when any step fails.
    virtual BufferInterface* clone(KtIAllocPool* allocator) const = 0;
    // Room for n bytes; the size becomes 0.
    [[nodiscard]] virtual KtErrorCode reserve(uint32_t n) = 0;
    virtual void* getData() = 0;
    virtual const void* getConstData() const = 0;
    virtual uint32_t getCapacity() const = 0;
    virtual uint32_t getSize() const = 0;
    virtual void setSize(uint32_t n) = 0;
  };

  explicit KtBlob(KtIAllocPool* allocator) : m_allocator(allocator) {}
  ~KtBlob() { releaseBuffer(); }
  KtBlob(const KtBlob&) = delete;
  KtBlob& operator=(const KtBlob&) = delete;

  // Gives the blob an empty dynamic buffer on its allocator; 12 when it has no room.
  [[nodiscard]] KtErrorCode setUpDynamic();
  // Destroys the blob's buffer, then holds a clone of source's (none when source has none).
  [[nodiscard]] KtErrorCode copyFrom(const KtBlob& source);
  BufferInterface* getBuffer() const { return m_buffer; }
  KtIAllocPool* getAllocator() const { return m_allocator; }
  uint32_t getSize() const { return m_buffer != nullptr ? m_buffer->getSize() : 0; }

private:
  void releaseBuffer();

  KtIAllocPool* m_allocator;
  BufferInterface* m_buffer = nullptr;  // from m_allocator
};

// Buffers over memory the blob does not own: only the type record exists here.
struct KtBlobBufferStatic {
  static KtObjectTypeInfo s_typeInfo;
};

class KtBlobBufferDynamic final : public KtBlob::BufferInterface {
  KT_DECLARE_TYPE()

public:
  explicit KtBlobBufferDynamic(KtIAllocPool* allocator) : m_allocator(allocator) {}
  ~KtBlobBufferDynamic() override;

  // The copy keeps this buffer's allocator for its bytes.
  BufferInterface* clone(KtIAllocPool* allocator) const override;
  // Below n: frees the old bytes and takes n (12, capacity and size 0, when refused).
  [[nodiscard]] KtErrorCode reserve(uint32_t n) override;
  void* getData() override { return m_data; }
  const void* getConstData() const override { return m_data; }
  uint32_t getCapacity() const override { return m_capacity; }
  uint32_t getSize() const override { return m_size; }
  void setSize(uint32_t n) override { m_size = n <= m_capacity ? n : m_capacity; }

private:
  KtIAllocPool* m_allocator;
  uint8_t* m_data = nullptr;
  uint32_t m_capacity = 0;
  uint32_t m_size = 0;
};

namespace KtVyrnetKind {
struct Blob {
  using Payload = KtBlob;
  static constexpr uint32_t kId = ktVyrnetTypeId("blob");
  static const KtVyrnetValueType& type();
  static KtIAllocPool* poolOf(const KtBlob& source) { return source.getAllocator(); }
  static KtErrorCode setUp(KtBlob& blob) { return blob.setUpDynamic(); }
  static KtErrorCode copy(KtBlob& to, const KtBlob& from) { return to.copyFrom(from); }
  [[nodiscard]] static KtErrorCode write(const Payload& payload, KtStream& stream, uint32_t byteOrder);
  [[nodiscard]] static KtErrorCode read(Payload& payload, KtStream& stream, uint32_t byteOrder);
};
} // namespace KtVyrnetKind
