// Store buckets of fixed-size value kinds.
#include "kt_packed_value_bucket.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_value_package.h"
#include "base/value/kt_value_type.h"

#include <cstring>

// Keeps the values of one fixed-size kind in a packed array and hands out an element's position as
// its index. Values enter through add, through addFromText, which parses and then calls add, or in
// bulk through attach, which replaces the contents with a package's elements. Equal values share
// one element, as equalElements decides. Storage is taken up front and can be enlarged by reserve
// only while the bucket is empty. getValue shows elements through the one shared m_ref.
KtPackedValueBucket::KtPackedValueBucket(KtIAllocPool* pool, const KtValueType& type, uint32_t capacity)
    : m_pool(pool), m_size(type.getSize()), m_capacity(capacity),
      m_ref(type, nullptr) {
  uint32_t alignment = type.getAlignment() < 4 ? 4 : type.getAlignment();
  if (capacity != 0) m_elements = static_cast<unsigned char*>(pool->allocateAligned(capacity * m_size, alignment));
  // A capacity of 0 counts as ready without storage. After a refused allocation the capacity drops
  // to 0, so add reports a full bucket instead of writing through a null pointer.
  m_ready = capacity == 0 || m_elements != nullptr;
  if (!m_ready) m_capacity = 0;
}

// Growth is refused once elements exist, because getValue hands out views straight into the
// storage and moving it would leave them dangling.
KtErrorCode KtPackedValueBucket::reserve(uint32_t capacity) {
  if (capacity <= m_capacity) return KtErr::kOk;
  if (m_count != 0) return KtError::setLast(KtErr::kAlreadyExists);
  const uint64_t bytes = uint64_t(capacity) * m_size;
  const uint32_t alignment = getType()->getAlignment() < 4 ? 4 : getType()->getAlignment();
  // The pool takes a 32-bit size, so the product is formed in 64 bits and a larger one is treated
  // like a refused allocation. The old storage is freed only after this succeeds, so a failure
  // leaves the bucket as it was.
  void* grown = bytes <= UINT32_MAX ? m_pool->allocateAligned(uint32_t(bytes), alignment) : nullptr;
  if (grown == nullptr)
    return KT_FAIL(KtErr::kNoMemory, "ValueBucket: no room for %u %s values", capacity, getType()->name.text);
  if (m_elements != nullptr) ktPoolFree(m_pool, m_elements);
  m_elements = static_cast<unsigned char*>(grown);
  m_capacity = capacity;
  m_ready = true;
  return KtErr::kOk;
}

KtPackedValueBucket::~KtPackedValueBucket() {
  if (m_elements != nullptr) ktPoolFree(m_pool, m_elements);
}

int32_t KtPackedValueBucket::add(const KtValue& value) {
  if (value.getType()->getTypeCode() != getType()->getTypeCode()) {
    KtLog::outputArgs("ValueBucket", "a %s value offered to the %s bucket", value.getType()->name.text,
                      getType()->name.text);
    KtError::setLast(KtErr::kInvalid);
    return -1;
  }
  // The search runs before the capacity test, so a value that is already stored gets its index
  // even from a full bucket. The cost grows with the number of elements.
  for (uint32_t i = 0; i < m_count; ++i)
    if (equalElements(element(i), value.getConstData())) return int32_t(i);
  if (m_count >= m_capacity) {
    KtLog::outputArgs("ValueBucket", "the %s bucket is full (%u)", getType()->name.text, m_capacity);
    KtError::setLast(KtErr::kNoMemory);
    return -1;
  }
  getType()->copyOut(element(m_count), value);
  return int32_t(m_count++);
}

bool KtPackedValueBucket::equalElements(const void* a, const void* b) const {
  const uint32_t code = getType()->getTypeCode();
  // Float kinds compare as numbers (0.0 equals -0.0, a NaN never matches); a vector3's
  // fourth float is padding.
  uint32_t floats = 0;
  if (code == ktValueTypeCode("fp32")) floats = 1;
  else if (code == ktValueTypeCode("vec3")) floats = 3;
  else if (code == ktValueTypeCode("vec4") || code == ktValueTypeCode("quat")) floats = 4;
  else if (code == ktValueTypeCode("mat4")) floats = 16;
  // The other kinds match only when all m_size bytes agree, including any padding bytes they have.
  if (floats == 0) return std::memcmp(a, b, m_size) == 0;
  for (uint32_t i = 0; i < floats; ++i) {
    float x = 0, y = 0;
    std::memcpy(&x, static_cast<const unsigned char*>(a) + i * 4, 4);
    std::memcpy(&y, static_cast<const unsigned char*>(b) + i * 4, 4);
    // Since a NaN is unequal even to itself, adding the same NaN twice takes two elements.
    if (!(x == y)) return false;
  }
  return true;
}

int32_t KtPackedValueBucket::addFromText(const char* text) {
  KtOwnedValue parsed(*getType());
  if (parsed.fromText(text) != KtErr::kOk) return -1;  // the kind reported why
  return add(parsed);
}

// Neither failure touches value: the index is checked first, then the kind.
KtErrorCode KtPackedValueBucket::copyElement(uint32_t index, KtValue& value) {
  if (index >= m_count) return KtError::setLast(KtErr::kOutOfRange);
  if (value.getType()->getTypeCode() != getType()->getTypeCode()) return KtError::setLast(KtErr::kInvalid);
  value.set(element(index));
  return KtErr::kOk;
}

// Each call repoints the same m_ref, so an earlier result then shows the new element. A caller
// that needs two elements at once must copy one out.
KtValue* KtPackedValueBucket::getValue(uint32_t index) {
  if (index >= m_count) return nullptr;
  m_ref.repoint(element(index));
  return &m_ref;
}

// Package bucket 0 holds text and is refused here. On success the old elements are overwritten and
// element i of the package becomes index i, so package indexes stay valid; equal elements are not
// merged.
KtErrorCode KtPackedValueBucket::attach(const KtValuePackage& package, uint32_t bucket) {
  const KtValueType* kind = package.getBucketType(bucket);
  if (bucket == 0 || kind == nullptr || kind->getTypeCode() != getType()->getTypeCode()) {
    KtLog::outputArgs("ValueBucket", "package bucket %u does not hold %s values", bucket, getType()->name.text);
    return KtError::setLast(KtErr::kMissingObject);
  }
  uint32_t count = package.getElementCount(bucket);
  if (count > m_capacity) {
    KtLog::outputArgs("ValueBucket", "%u %s values do not fit a bucket of %u", count, getType()->name.text,
                      m_capacity);
    return KtError::setLast(KtErr::kNoMemory);
  }
  if (count != 0) std::memcpy(m_elements, package.getBucketData(bucket), size_t(count) * m_size);
  m_count = count;
  return KtErr::kOk;
}
