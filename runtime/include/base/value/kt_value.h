// Typed values: an owning value with its payload inline, and a reference value over a payload
// held elsewhere (an element of a packed array).
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;
class KtValueType;

class KtValue {
public:
  explicit KtValue(const KtValueType& type) : m_type(&type) {}
  virtual ~KtValue() = default;
  KtValue(const KtValue&) = delete;
  KtValue& operator=(const KtValue&) = delete;

  const KtValueType* getType() const { return m_type; }
  // Sets this value from other, which must be of the same kind (not checked).
  KtValue& copyFrom(const KtValue& other);
  [[nodiscard]] KtErrorCode fromText(const char* text);
  [[nodiscard]] KtErrorCode toText(char* buffer, uint32_t capacity) const;
  virtual void* getData() = 0;
  virtual const void* getConstData() const = 0;
  // Copies in a payload of this value's kind.
  void set(const void* payload);

private:
  const KtValueType* m_type;
};

// Owns its payload inline, aligned for the widest kind, and starts with the kind's initial payload.
class KtOwnedValue final : public KtValue {
public:
  // pool serves the storage of a "dstring" payload (the system pool when null); others ignore it.
  explicit KtOwnedValue(const KtValueType& type, KtIAllocPool* pool = nullptr);
  ~KtOwnedValue() override;
  void* getData() override { return m_payload; }
  const void* getConstData() const override { return m_payload; }

private:
  alignas(16) unsigned char m_payload[64];
};

// Views a payload held elsewhere; writes through it change that payload.
class KtValueRef final : public KtValue {
public:
  KtValueRef(const KtValueType& type, void* payload) : KtValue(type), m_payload(payload) {}
  void* getData() override { return m_payload; }
  const void* getConstData() const override { return m_payload; }
  void repoint(void* payload) { m_payload = payload; }

private:
  void* m_payload;
};
