// The online service's ordered list of values ("valvect"); elements may be of any kinds.
#pragma once

#include "base/containers/kt_vector.h"
#include "online/kt_vyrnet_value.h"

#include <cstdint>

// Owns its elements: they come from, and go back to, the vector's allocator.
class KtVyrnetValueVector {
public:
  // The array's limit: its storage in bytes must fit 32 bits.
  static constexpr uint32_t kMaxElements = 0x3FFFFFFFu;

  explicit KtVyrnetValueVector(KtIAllocPool* allocator);
  ~KtVyrnetValueVector() { clear(); }
  KtVyrnetValueVector(const KtVyrnetValueVector&) = delete;
  KtVyrnetValueVector& operator=(const KtVyrnetValueVector&) = delete;

  uint32_t size() const { return m_items.count(); }
  // The element, null when index is not below the size.
  KtVyrnetValue* at(uint32_t index) const { return index < m_items.count() ? m_items[index] : nullptr; }
  // Takes the value on success; the array doubles when full (from 1). 12 when it cannot grow.
  [[nodiscard]] KtErrorCode append(KtVyrnetValue* value);
  // Room for n elements in all; 12 when the allocator refuses.
  [[nodiscard]] KtErrorCode reserve(uint32_t n);
  // Destroys every element and frees the array.
  void clear();
  // A deep copy of other on this vector's allocator. An element that cannot be copied is
  // skipped, and then 12 says so once every other element is in.
  [[nodiscard]] KtErrorCode assign(const KtVyrnetValueVector& other);
  KtIAllocPool* getAllocator() const { return m_allocator; }

  // The "valvect" body: the count, then each element's typed value.
  [[nodiscard]] static KtErrorCode writeBinary(const KtVyrnetValue& value, KtStream& stream, uint32_t byteOrder);
  // Replaces the elements with those of a body; the elements read before a failure stay.
  [[nodiscard]] static KtErrorCode readBinary(KtVyrnetValueVector& vector, KtStream& stream, uint32_t byteOrder);

private:
  KtIAllocPool* m_allocator;
  KtVector<KtVyrnetValue*> m_items;
};

namespace KtVyrnetKind {
struct Vector {
  using Payload = KtVyrnetValueVector;
  static constexpr uint32_t kId = ktVyrnetTypeId("vvtr");
  static const KtVyrnetValueType& type();
  static KtIAllocPool* poolOf(const KtVyrnetValueVector& source) { return source.getAllocator(); }
  static KtErrorCode copy(KtVyrnetValueVector& to, const KtVyrnetValueVector& from) { return to.assign(from); }
  [[nodiscard]] static KtErrorCode write(const Payload& payload, KtStream& stream, uint32_t byteOrder);
  [[nodiscard]] static KtErrorCode read(Payload& payload, KtStream& stream, uint32_t byteOrder) {
    return KtVyrnetValueVector::readBinary(payload, stream, byteOrder);
  }
};
} // namespace KtVyrnetKind
