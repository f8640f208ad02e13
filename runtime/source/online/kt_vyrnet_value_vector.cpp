// The ordered list of online values and its "valvect" body.
#include "online/kt_vyrnet_value_vector.h"

#include "kt_vyrnet_wire.h"
#include "online/kt_vyrnet_serialiser_handle.h"

namespace {
KtVyrnetKindType<KtVyrnetKind::Vector> s_vector("valvect");
// The least an element takes on the wire: a type id and a one-byte body.
constexpr uint64_t kMinElementBytes = 5;
} // namespace

KtVyrnetValueVector::KtVyrnetValueVector(KtIAllocPool* allocator) : m_allocator(allocator), m_items(allocator) {}

KtErrorCode KtVyrnetValueVector::reserve(uint32_t n) {
  if (n <= m_items.capacity()) return 0;
  if (n > kMaxElements) return KtError::setLast(KtErr::kNoMemory);
  return m_items.setCapacity(n, kMaxElements);
}

KtErrorCode KtVyrnetValueVector::append(KtVyrnetValue* value) {
  uint32_t n = m_items.count();
  if (n == m_items.capacity()) {
    uint32_t grown = n == 0 ? 1 : (n > kMaxElements / 2 ? kMaxElements : n * 2);
    if (n == grown) return KtError::setLast(KtErr::kNoMemory);
    if (KtErrorCode code = reserve(grown)) return code;
  }
  return m_items.append(value);
}

void KtVyrnetValueVector::clear() {
  for (KtVyrnetValue* value : m_items) ktVyrnetFree(m_allocator, value);
  m_items.clear();
  (void)m_items.setCapacity(0, kMaxElements);
}

KtErrorCode KtVyrnetValueVector::assign(const KtVyrnetValueVector& other) {
  if (&other == this) return 0;
  clear();
  if (KtErrorCode code = reserve(other.size())) return code;
  KtErrorCode result = 0;
  for (uint32_t i = 0; i < other.size(); ++i) {
    KtVyrnetValue* copy = other.at(i) != nullptr ? other.at(i)->clone(m_allocator) : nullptr;
    if (copy == nullptr || append(copy) != 0) {
      ktVyrnetFree(m_allocator, copy);
      result = KtErr::kNoMemory;  // skipped, and said so once the rest is in
    }
  }
  return result != 0 ? KtError::setLast(result) : 0;
}

KtErrorCode KtVyrnetValueVector::writeBinary(const KtVyrnetValue& value, KtStream& stream, uint32_t byteOrder) {
  if (value.getTypeId() != KtVyrnetKind::Vector::kId) return KtError::setLast(KtErr::kFailed);
  return KtVyrnetKind::Vector::write(*static_cast<const KtVyrnetValueVector*>(value.getConstData()), stream,
                                     byteOrder);
}

// The count is checked against the array's limit and against what the stream still holds
// before the array is sized from it.
KtErrorCode KtVyrnetValueVector::readBinary(KtVyrnetValueVector& vector, KtStream& stream, uint32_t byteOrder) {
  KtVyrnetWire::NestingGuard level;
  KT_FAIL_IF(!level.ok(), KtErr::kIoError, "online payload nests deeper than %u", KtVyrnetWire::kMaxNesting);
  uint32_t count = 0;
  if (KtErrorCode code = KtVyrnetSerialiserHandle::readU32(byteOrder, stream, count)) return code;
  KT_FAIL_IF(count > kMaxElements || count * kMinElementBytes > KtVyrnetWire::bytesLeft(stream), KtErr::kIoError,
             "online valvect of %u elements is longer than its payload", count);
  vector.clear();
  // A stream of unknown size gets no room ahead for more than it has shown.
  uint32_t ahead = KtVyrnetWire::bytesLeft(stream) == ~0ull && count > 256 ? 256 : count;
  if (KtErrorCode code = vector.reserve(ahead)) return code;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = 0;
    if (KtErrorCode code = KtVyrnetSerialiserHandle::readTypeId(id, stream)) return code;
    const KtVyrnetValueType* type = KtVyrnetValueType::findById(id);
    KtVyrnetValue* value = type != nullptr ? type->createValue(vector.m_allocator) : nullptr;
    KT_FAIL_IF(value == nullptr, KtErr::kIoError, "online valvect element %u of kind %08x cannot be made", i, id);
    KtErrorCode code = type->readBinary(*value, stream, byteOrder);
    if (code == 0) code = vector.append(value);
    if (code != 0) {
      ktVyrnetFree(vector.m_allocator, value);
      return code;
    }
  }
  return 0;
}

const KtVyrnetValueType& KtVyrnetKind::Vector::type() { return s_vector; }

KtErrorCode KtVyrnetKind::Vector::write(const Payload& vector, KtStream& stream, uint32_t byteOrder) {
  if (KtErrorCode code = KtVyrnetSerialiserHandle::writeU32(byteOrder, stream, vector.size())) return code;
  for (uint32_t i = 0; i < vector.size(); ++i) {
    if (KtErrorCode code = KtVyrnetSerialiserHandle::writeValue(byteOrder, stream, *vector.at(i))) return code;
  }
  return 0;
}
