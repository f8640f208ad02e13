// Private: a store bucket of one fixed-size value kind, elements packed with the kind's size.
#pragma once

#include "base/value/kt_value.h"
#include "base/value/kt_value_bucket.h"

class KtIAllocPool;

class KtPackedValueBucket final : public KtValueBucket {
public:
  // Takes capacity elements from pool at once (check isReady); once it holds elements they
  // never move.
  KtPackedValueBucket(KtIAllocPool* pool, const KtValueType& type, uint32_t capacity);
  ~KtPackedValueBucket() override;
  KtPackedValueBucket(const KtPackedValueBucket&) = delete;
  KtPackedValueBucket& operator=(const KtPackedValueBucket&) = delete;

  bool isReady() const { return m_ready; }

  const KtValueType* getType() const override { return m_ref.getType(); }
  uint32_t getCount() const override { return m_count; }
  int32_t add(const KtValue& value) override;
  int32_t addFromText(const char* text) override;
  [[nodiscard]] KtErrorCode copyElement(uint32_t index, KtValue& value) override;
  KtValue* getValue(uint32_t index) override;
  [[nodiscard]] KtErrorCode attach(const KtValuePackage& package, uint32_t bucket) override;
  uint32_t getCapacity() const override { return m_capacity; }
  [[nodiscard]] KtErrorCode reserve(uint32_t capacity) override;

private:
  unsigned char* element(uint32_t index) { return m_elements + uint64_t(index) * m_size; }
  // Equality of the kind: bytes, or floats compared as numbers.
  bool equalElements(const void* a, const void* b) const;

  KtIAllocPool* m_pool;
  unsigned char* m_elements = nullptr;
  uint32_t m_size;
  uint32_t m_count = 0;
  uint32_t m_capacity;
  bool m_ready;  // the storage was given
  KtValueRef m_ref;
};
