// Packed storage of named values for many bucket containers: bucket 0 holds texts, every other
// bucket one kind; a handle is bucket << 24 | element index.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_object_type_info.h"

class KtValue;
class KtValueBucket;
class KtValuePackage;
class KtValueType;

class KtValueBucketStore {
  KT_DECLARE_ROOT_TYPE()

public:
  static constexpr uint32_t kNoHandle = 0xFFFFFFFFu;
  // What the game-object template definitions give their store: texts, then eleven kinds.
  static constexpr uint32_t kStringBucketBytes = 0x8000;
  static constexpr uint32_t kBucketCapacities[11] = {128, 64, 64, 64, 64, 64, 64, 64, 256, 128, 128};

  explicit KtValueBucketStore(KtIAllocPool* pool);
  virtual ~KtValueBucketStore();
  KtValueBucketStore(const KtValueBucketStore&) = delete;
  KtValueBucketStore& operator=(const KtValueBucketStore&) = delete;

  // Makes the string bucket; it must come first. 22 when buckets exist, 12 when the pool fails.
  [[nodiscard]] KtErrorCode addStringBucket(uint32_t bytes = kStringBucketBytes);
  // Makes the bucket of one fixed-size kind with room for capacity elements. 22 before the string
  // bucket, for a string kind or a capacity beyond 24-bit indices; 17 when the kind has a bucket;
  // 28 past 256 buckets; 12 when the pool fails.
  [[nodiscard]] KtErrorCode addBucket(const KtValueType& kind, uint32_t capacity);

  // Index of the bucket holding kind ("dstring" lives in the "sstring" bucket), -1 when none.
  int32_t findBucket(const KtValueType& kind) const;
  // 2 when no bucket holds the kind, 12 when it is full.
  [[nodiscard]] KtErrorCode addValue(const KtValue& value, uint32_t& handle);
  // As addValue; a text the kind cannot parse answers the kind's code.
  [[nodiscard]] KtErrorCode addValueFromText(const KtValueType& kind, uint32_t& handle, const char* text);
  // The bucket's shared reference value over the element: valid until the next getValue on the
  // same bucket. Null for a handle that names no element.
  KtValue* getValue(uint32_t handle);

  // Copies every bucket of a bound package into the store's bucket of the same kind, so that a
  // package handle's index is the store's. Everything is checked before anything is copied: 14
  // unbound or two package buckets of one kind, 2 a kind without a bucket here, 17 a bucket that
  // already holds elements (they would be overwritten), 12 a bucket too small.
  [[nodiscard]] KtErrorCode attachPackage(const KtValuePackage& package);

  uint32_t getBucketCount() const { return buckets.count(); }
  KtValueBucket* getBucket(uint32_t index) { return index < buckets.count() ? buckets[index] : nullptr; }

  KtIAllocPool* pool;
  KtVector<KtValueBucket*> buckets;

private:
  [[nodiscard]] KtErrorCode appendBucket(KtValueBucket* bucket, bool ready);
  [[nodiscard]] KtErrorCode checkAttach(const KtValuePackage& package, int32_t* targets) const;
};
