// The value bucket store: per-kind buckets addressed by 32-bit handles.
#include "base/value/kt_value_bucket_store.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_bucket.h"
#include "base/value/kt_value_package.h"
#include "base/value/kt_value_type.h"
#include "kt_packed_value_bucket.h"
#include "kt_string_value_bucket.h"


// Keeps one bucket per value kind and hands out 32-bit handles, with the bucket number in the top
// 8 bits and the index in the low 24. Bucket 0 must be the string bucket, so addStringBucket comes
// first and addBucket refuses an empty store. Adding and attaching find their bucket by type code,
// while getValue needs only the handle. attachPackage fills empty buckets from a bound package in
// three passes: check, reserve, copy.
KT_DEFINE_TYPE(KtValueBucketStore, "ValBucketStore", &KtOtiNullClass);

namespace {
constexpr uint32_t kMaxBuckets = 256;  // handles carry an 8-bit bucket number
// One more than the largest 24-bit index, 0xFFFFFF, so a bucket of exactly this capacity can still
// be fully addressed.
constexpr uint32_t kMaxIndex = 0x1000000;

bool isStringCode(uint32_t code) { return code == ktValueTypeCode("sstr") || code == ktValueTypeCode("dstr"); }

KtErrorCode noBucket(const KtValueType& kind) {
  KtLog::outputArgs("ValueBucketStore", "no bucket holds %s values", kind.name.text);
  return KtError::setLast(KtErr::kNotFound);
}
} // namespace

KtValueBucketStore::KtValueBucketStore(KtIAllocPool* pool) : pool(pool), buckets(pool) {
  // A refusal is reported by the pool; the first append asks again.
  (void)buckets.setCapacity(16, KtVector<KtValueBucket*>::kUnbounded);
}

KtValueBucketStore::~KtValueBucketStore() {
  for (KtValueBucket* bucket : buckets) ktPoolDelete(pool, bucket);
}

// Owns the bucket from the call on: it is either appended or deleted here, so callers must not
// touch it after a failure. A bucket that is not ready is never appended, and both failures answer
// kNoMemory.
KtErrorCode KtValueBucketStore::appendBucket(KtValueBucket* bucket, bool ready) {
  KtErrorCode err = ready ? buckets.append(bucket) : KtErr::kNoMemory;
  if (err != KtErr::kOk) {
    ktPoolDelete(pool, bucket);
    return KtError::setLast(KtErr::kNoMemory);
  }
  return KtErr::kOk;
}

KtErrorCode KtValueBucketStore::addStringBucket(uint32_t bytes) {
  if (!buckets.isEmpty() || bytes > kMaxIndex) return KtError::setLast(KtErr::kInvalid);
  auto* bucket = ktPoolNew<KtStringValueBucket>(pool, pool, bytes);
  if (bucket == nullptr) return KtError::setLast(KtErr::kNoMemory);
  return appendBucket(bucket, bucket->isReady());
}

KtErrorCode KtValueBucketStore::addBucket(const KtValueType& kind, uint32_t capacity) {
  // The 64-bit product keeps the bucket's byte size within 32 bits: 0x1000000 elements of 255
  // bytes pass, but of 256 bytes they make 0x100000000 and are refused.
  if (buckets.isEmpty() || isStringCode(kind.getTypeCode()) || capacity > kMaxIndex ||
      uint64_t(capacity) * kind.getSize() > 0xFFFFFFFFu)
    return KtError::setLast(KtErr::kInvalid);
  // A second bucket of the same kind would never be reached, because findBucket stops at the first
  // match.
  if (findBucket(kind) >= 0) return KtError::setLast(KtErr::kAlreadyExists);
  if (buckets.count() >= kMaxBuckets) return KtError::setLast(KtErr::kNoRoom);
  auto* bucket = ktPoolNew<KtPackedValueBucket>(pool, pool, kind, capacity);
  if (bucket == nullptr) return KtError::setLast(KtErr::kNoMemory);
  return appendBucket(bucket, bucket->isReady());
}

int32_t KtValueBucketStore::findBucket(const KtValueType& kind) const {
  uint32_t code = kind.getTypeCode();
  // Both string kinds share one bucket, looked up under sstr.
  if (code == ktValueTypeCode("dstr")) code = ktValueTypeCode("sstr");
  for (uint32_t i = 0; i < buckets.count(); ++i)
    if (buckets[i]->getType()->getTypeCode() == code) return int32_t(i);
  return -1;
}

KtErrorCode KtValueBucketStore::addValue(const KtValue& value, uint32_t& handle) {
  int32_t bucket = findBucket(*value.getType());
  if (bucket < 0) return noBucket(*value.getType());
  int32_t index = buckets[uint32_t(bucket)]->add(value);
  if (index < 0) return KtError::setLast(KtErr::kNoMemory);
  // Bucket 2 and index 5 give 0x02000005. The handle is written only on success.
  handle = uint32_t(bucket) << 24 | uint32_t(index);
  return KtErr::kOk;
}

KtErrorCode KtValueBucketStore::addValueFromText(const KtValueType& kind, uint32_t& handle, const char* text) {
  int32_t bucket = findBucket(kind);
  if (bucket < 0) return noBucket(kind);
  KtErrorScope scope;
  int32_t index = buckets[uint32_t(bucket)]->addFromText(text);
  // A parse failure keeps the kind's code; a full bucket reported 12.
  if (index < 0) return KtError::setLast(scope.code != KtErr::kOk ? scope.code : KtErr::kNoMemory);
  handle = uint32_t(bucket) << 24 | uint32_t(index);
  return KtErr::kOk;
}

KtValue* KtValueBucketStore::getValue(uint32_t handle) {
  uint32_t bucket = handle >> 24;
  // Only the bucket number is checked here; the index goes to the bucket as it is.
  if (bucket >= buckets.count()) return nullptr;
  return buckets[bucket]->getValue(handle & 0xFFFFFF);
}

// Maps each package bucket to the store bucket of the same kind and changes nothing in the store.
// targets needs room for every package bucket, and its entries are complete only when kOk is
// returned.
KtErrorCode KtValueBucketStore::checkAttach(const KtValuePackage& package, int32_t* targets) const {
  uint32_t count = package.getBucketCount();
  if (count == 0) {
    KtLog::outputArgs("ValueBucketStore", "package not bound");
    return KtError::setLast(KtErr::kMissingObject);
  }
  for (uint32_t i = 0; i < count; ++i) {
    const KtValueType* kind = package.getBucketType(i);
    int32_t b = findBucket(*kind);
    if (b < 0) return noBucket(*kind);
    // Two package buckets of one kind would land in the same store bucket, so each target may be
    // used once.
    for (uint32_t j = 0; j < i; ++j) {
      if (targets[j] == b) {
        KtLog::outputArgs("ValueBucketStore", "package buckets %u and %u both hold %s values", j, i, kind->name.text);
        return KtError::setLast(KtErr::kMissingObject);
      }
    }
    const KtValueBucket* bucket = buckets[uint32_t(b)];
    if (bucket->getCount() != 0) {
      KtLog::outputArgs("ValueBucketStore", "the %s bucket already holds values", kind->name.text);
      return KtError::setLast(KtErr::kAlreadyExists);
    }
    targets[i] = b;
  }
  return KtErr::kOk;
}

KtErrorCode KtValueBucketStore::attachPackage(const KtValuePackage& package) {
  // KtValuePackage binds at most 256 buckets, so the array has room for each.
  int32_t targets[kMaxBuckets];
  KtErrorCode err = checkAttach(package, targets);
  // Every bucket grows to its package bucket before anything is copied, so a refusal leaves
  // the store as empty as it was.
  for (uint32_t i = 0; err == KtErr::kOk && i < package.getBucketCount(); ++i)
    err = buckets[uint32_t(targets[i])]->reserve(package.getElementCount(i));
  for (uint32_t i = 0; err == KtErr::kOk && i < package.getBucketCount(); ++i)
    err = buckets[uint32_t(targets[i])]->attach(package, i);
  return err;
}
