// Private: the store's string bucket: each distinct text once as a length byte, the text and a
// terminator; an element's index is the byte offset of its item.
#pragma once

#include "base/core/kt_string_ref.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_bucket.h"

class KtIAllocPool;

class KtStringValueBucket final : public KtValueBucket {
public:
  // Takes bytes of text storage from pool at once (check isReady); texts never move afterwards.
  KtStringValueBucket(KtIAllocPool* pool, uint32_t bytes);
  ~KtStringValueBucket() override;
  KtStringValueBucket(const KtStringValueBucket&) = delete;
  KtStringValueBucket& operator=(const KtStringValueBucket&) = delete;

  bool isReady() const { return m_ready; }

  const KtValueType* getType() const override { return m_ref.getType(); }
  uint32_t getCount() const override { return m_used; }
  // Formats value (any kind) into 256 characters and adds that text.
  int32_t add(const KtValue& value) override;
  int32_t addFromText(const char* text) override;
  [[nodiscard]] KtErrorCode copyElement(uint32_t index, KtValue& value) override;
  KtValue* getValue(uint32_t index) override;
  [[nodiscard]] KtErrorCode attach(const KtValuePackage& package, uint32_t bucket) override;
  uint32_t getCapacity() const override { return m_capacity; }
  [[nodiscard]] KtErrorCode reserve(uint32_t capacity) override;

private:
  // Length of the item at offset, or -1 when no whole item starts there.
  int32_t itemLength(uint32_t offset) const;
  // Points m_text at the item at offset (checked by the caller).
  void pointAt(uint32_t offset, uint32_t length);

  KtIAllocPool* m_pool;
  unsigned char* m_bytes = nullptr;
  uint32_t m_used = 0;
  uint32_t m_capacity;
  bool m_ready;  // the storage was given
  KtStringRef m_text;
  KtValueRef m_ref;
};
