// The text bucket of a value bucket store.
#include "kt_string_value_bucket.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_value_package.h"
#include "base/value/kt_value_type.h"

#include <cstring>
#include <new>

namespace {
// Stores texts back to back in one byte array, each as a length byte, the characters and a zero,
// and uses the item's byte offset as its index. add formats a value of any kind and passes the
// text to addFromText, which reuses an equal item or appends a new one; attach replaces the whole
// array with a package's text. Lookups check the offset with itemLength, then pointAt aims the
// shared m_text at the item, which m_ref presents as a value.
const KtValueType& sstring() { return *KtValueType::findByCode(ktValueTypeCode("sstr")); }
// Both string kinds can receive an element, because KtStringValueType::copyPayload reads its
// source as a KtStringRef for either one.
bool isString(const KtValue& value) {
  uint32_t code = value.getType()->getTypeCode();
  return code == ktValueTypeCode("sstr") || code == ktValueTypeCode("dstr");
}
} // namespace

KtStringValueBucket::KtStringValueBucket(KtIAllocPool* pool, uint32_t bytes)
    : m_pool(pool), m_capacity(bytes), m_text(nullptr, 0), m_ref(sstring(), &m_text) {
  if (bytes != 0) m_bytes = static_cast<unsigned char*>(pool->allocateAligned(bytes, 4));
  m_ready = bytes == 0 || m_bytes != nullptr;
  if (!m_ready) m_capacity = 0;
}

// Capacity is counted in bytes, not texts. Growth is refused once text is stored, since views
// handed out point into the array.
KtErrorCode KtStringValueBucket::reserve(uint32_t bytes) {
  if (bytes <= m_capacity) return KtErr::kOk;
  if (m_used != 0) return KtError::setLast(KtErr::kAlreadyExists);
  void* grown = m_pool->allocateAligned(bytes, 4);
  if (grown == nullptr) return KT_FAIL(KtErr::kNoMemory, "ValueBucket: no room for %u bytes of text", bytes);
  if (m_bytes != nullptr) ktPoolFree(m_pool, m_bytes);
  m_bytes = static_cast<unsigned char*>(grown);
  m_capacity = bytes;
  m_ready = true;
  return KtErr::kOk;
}

KtStringValueBucket::~KtStringValueBucket() {
  if (m_bytes != nullptr) ktPoolFree(m_pool, m_bytes);
}

// Attached bytes are not checked on arrival, so every access is checked here. "abc" at offset 0 is
// stored as 3, a, b, c, 0 and needs 5 used bytes with a zero at offset 4.
int32_t KtStringValueBucket::itemLength(uint32_t offset) const {
  if (offset >= m_used) return -1;
  uint32_t n = m_bytes[offset];
  if (uint64_t(offset) + n + 2 > m_used || m_bytes[offset + 1 + n] != 0) return -1;
  return int32_t(n);
}

// Skips the length byte and counts the terminator in the capacity. m_text is rebuilt in place
// because m_ref holds its address; every earlier result of getValue therefore changes to this
// item.
void KtStringValueBucket::pointAt(uint32_t offset, uint32_t length) {
  m_text.~KtStringRef();
  new (&m_text) KtStringRef(reinterpret_cast<char*>(m_bytes + offset + 1), length + 1);
}

int32_t KtStringValueBucket::add(const KtValue& value) {
  char text[256];
  if (value.toText(text, sizeof(text)) != KtErr::kOk) return -1;  // the kind reported why
  return addFromText(text);
}

int32_t KtStringValueBucket::addFromText(const char* source) {
  // A null source is stored as the empty text, which takes 2 bytes.
  const char* text = source != nullptr ? source : "";
  size_t length = KtString::length(text);
  // The item's length byte is a signed 8-bit number: a longer text cannot be held, and is
  // refused rather than cut.
  if (length > 127) {
    KtLog::outputArgs("ValueBucket", "text of %zu characters does not fit a string item", length);
    KtError::setLast(KtErr::kOverflow);
    return -1;
  }
  // Items are walked from the start; attached bytes that are no item end the walk safely.
  for (uint32_t at = 0; at < m_used;) {
    int32_t n = itemLength(at);
    if (n < 0) break;
    if (size_t(n) == length && std::memcmp(m_bytes + at + 1, text, length) == 0) return int32_t(at);
    // Even an empty item advances the walk by 2, so the loop ends.
    at += uint32_t(n) + 2;
  }
  if (uint64_t(m_used) + length + 2 > m_capacity) {
    KtLog::outputArgs("ValueBucket", "the string bucket is full (%u bytes)", m_capacity);
    KtError::setLast(KtErr::kNoMemory);
    return -1;
  }
  // Adding "ab" and then "xyz" to an empty bucket returns 0 and 4 and leaves m_used at 9.
  uint32_t at = m_used;
  m_bytes[at] = uint8_t(length);
  std::memcpy(m_bytes + at + 1, text, length);
  m_bytes[at + 1 + length] = 0;
  m_used += uint32_t(length) + 2;
  return int32_t(at);
}

KtErrorCode KtStringValueBucket::copyElement(uint32_t index, KtValue& value) {
  int32_t n = itemLength(index);
  if (n < 0) return KtError::setLast(KtErr::kOutOfRange);
  if (!isString(value)) return KtError::setLast(KtErr::kInvalid);
  pointAt(index, uint32_t(n));
  value.set(&m_text);
  return KtErr::kOk;
}

KtValue* KtStringValueBucket::getValue(uint32_t index) {
  int32_t n = itemLength(index);
  if (n < 0) return nullptr;
  pointAt(index, uint32_t(n));
  return &m_ref;
}

// Only package bucket 0, the text bucket, is accepted. Its element count is a number of bytes, and
// copying it to the start of the array keeps the package's offsets valid as indexes here.
KtErrorCode KtStringValueBucket::attach(const KtValuePackage& package, uint32_t bucket) {
  if (bucket != 0 || package.getBucketType(0) == nullptr) {
    KtLog::outputArgs("ValueBucket", "package bucket %u is not the string bucket", bucket);
    return KtError::setLast(KtErr::kMissingObject);
  }
  uint32_t count = package.getElementCount(0);
  if (count > m_capacity) {
    KtLog::outputArgs("ValueBucket", "%u bytes of text do not fit a bucket of %u", count, m_capacity);
    return KtError::setLast(KtErr::kNoMemory);
  }
  if (count != 0) std::memcpy(m_bytes, package.getBucketData(0), count);
  m_used = count;
  return KtErr::kOk;
}
