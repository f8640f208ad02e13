// The online service's typed values: kind descriptors found by four-character id, the value
// objects, and the owning and referring value classes that every kind shares.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_short_name.h"

#include <cstdint>

class KtIAllocPool;
class KtStream;
class KtVyrnetValue;

// The id's four characters as one word, the first the lowest byte: little-endian bytes spell it.
constexpr uint32_t ktVyrnetTypeId(const char (&id)[5]) {
  return uint32_t(uint8_t(id[0])) | uint32_t(uint8_t(id[1])) << 8 | uint32_t(uint8_t(id[2])) << 16 |
         uint32_t(uint8_t(id[3])) << 24;
}

// One kind. Descriptors are static objects linked into one list at static initialisation.
class KtVyrnetValueType {
public:
  explicit KtVyrnetValueType(const char* name);
  virtual ~KtVyrnetValueType();
  KtVyrnetValueType(const KtVyrnetValueType&) = delete;
  KtVyrnetValueType& operator=(const KtVyrnetValueType&) = delete;

  // A new owning value from allocator; null when it has no room.
  virtual KtVyrnetValue* createValue(KtIAllocPool* allocator) const = 0;
  virtual uint32_t getTypeId() const = 0;
  // 76 (nothing changed) for kinds without a text form.
  [[nodiscard]] virtual KtErrorCode toText(const KtVyrnetValue& value, char* buffer, uint32_t capacity) const;
  [[nodiscard]] virtual KtErrorCode fromText(KtVyrnetValue& value, const char* text) const;
  // The payload body after the type id; 88 for a value of another kind.
  [[nodiscard]] virtual KtErrorCode writeBinary(const KtVyrnetValue& value, KtStream& stream,
                                                uint32_t byteOrder) const = 0;
  [[nodiscard]] virtual KtErrorCode readBinary(KtVyrnetValue& value, KtStream& stream, uint32_t byteOrder) const = 0;

  const KtShortName& getName() const { return m_name; }
  // The first registered kind with the id, null when none has it.
  static const KtVyrnetValueType* findById(uint32_t id);

protected:
  // A kind whose id is fixed when compiled hands it here, so that lookups compare a word
  // instead of calling each kind.
  KtVyrnetValueType(const char* name, uint32_t id);

private:
  KtShortName m_name;
  uint32_t m_id = 0;  // 0: ask getTypeId
  KtVyrnetValueType* m_next;
};

class KtVyrnetValue {
public:
  virtual ~KtVyrnetValue() = default;
  virtual const KtVyrnetValueType& getType() const = 0;
  // A new value of the same class from allocator; null when any allocation fails.
  virtual KtVyrnetValue* clone(KtIAllocPool* allocator) const = 0;
  [[nodiscard]] KtErrorCode fromText(const char* text) { return getType().fromText(*this, text); }
  [[nodiscard]] KtErrorCode toText(char* buffer, uint32_t capacity) const {
    return getType().toText(*this, buffer, capacity);
  }
  virtual void* getData() = 0;
  virtual const void* getConstData() const = 0;
  // Copies the payload of a value of the same kind (88 for another kind).
  [[nodiscard]] virtual KtErrorCode set(const KtVyrnetValue& source) = 0;

  uint32_t getTypeId() const { return getType().getTypeId(); }
};

// Destroys a value and gives it back to the allocator it came from; null does nothing.
inline void ktVyrnetFree(KtIAllocPool* allocator, KtVyrnetValue* value) { ktPoolDelete(allocator, value); }

// A kind is a traits record: Payload, kId, type(), and optionally the hooks the value classes
// call below (the pool a copy's payload lives on, its set-up after creation, its copy).
namespace KtVyrnetPayload {
template <class Kind>
typename Kind::Payload make(KtIAllocPool* allocator) {
  using P = typename Kind::Payload;
  if constexpr (requires { Kind::make(allocator); }) return Kind::make(allocator);
  else if constexpr (requires { P(allocator); }) return P(allocator);
  else return P{};
}
template <class Kind>
KtIAllocPool* poolOf(const typename Kind::Payload& payload, KtIAllocPool* fallback) {
  if constexpr (requires { Kind::poolOf(payload); }) return Kind::poolOf(payload);
  else return fallback;
}
template <class Kind>
[[nodiscard]] KtErrorCode copy(typename Kind::Payload& to, const typename Kind::Payload& from) {
  if (&to == &from) return 0;
  if constexpr (requires { Kind::copy(to, from); }) return Kind::copy(to, from);
  else {
    to = from;
    return 0;
  }
}
} // namespace KtVyrnetPayload

// The owning value: the payload lives in the object.
template <class Kind>
class KtVyrnetTypedValue final : public KtVyrnetValue {
public:
  using Payload = typename Kind::Payload;
  // The payload's own memory (strings, containers, blobs) comes from payloadPool.
  explicit KtVyrnetTypedValue(KtIAllocPool* payloadPool) : m_payload(KtVyrnetPayload::make<Kind>(payloadPool)) {}

  // createValue's body: a fresh value, set up by the kind where it needs memory of its own.
  static KtVyrnetValue* create(KtIAllocPool* allocator) {
    auto* value = ktPoolNew<KtVyrnetTypedValue>(allocator, allocator);
    if constexpr (requires(Payload& p) { Kind::setUp(p); }) {
      if (value != nullptr && Kind::setUp(value->m_payload) != 0) {
        ktPoolDelete(allocator, value);
        return nullptr;
      }
    }
    return value;
  }

  const KtVyrnetValueType& getType() const override { return Kind::type(); }
  KtVyrnetValue* clone(KtIAllocPool* allocator) const override {
    auto* value = ktPoolNew<KtVyrnetTypedValue>(allocator, KtVyrnetPayload::poolOf<Kind>(m_payload, allocator));
    if (value != nullptr && KtVyrnetPayload::copy<Kind>(value->m_payload, m_payload) != 0) {
      ktPoolDelete(allocator, value);
      return nullptr;
    }
    return value;
  }
  void* getData() override { return &m_payload; }
  const void* getConstData() const override { return &m_payload; }
  [[nodiscard]] KtErrorCode set(const KtVyrnetValue& source) override {
    if (source.getTypeId() != Kind::kId) return KtError::setLast(KtErr::kFailed);
    return KtVyrnetPayload::copy<Kind>(m_payload, *static_cast<const Payload*>(source.getConstData()));
  }

  Payload& payload() { return m_payload; }

private:
  Payload m_payload;
};

// A value viewing a payload its caller owns (usually a record's field, on the stack).
template <class Kind>
class KtVyrnetValueRef final : public KtVyrnetValue {
public:
  using Payload = typename Kind::Payload;
  explicit KtVyrnetValueRef(Payload* payload) : m_payload(payload) {}

  const KtVyrnetValueType& getType() const override { return Kind::type(); }
  // Another view of the same payload.
  KtVyrnetValue* clone(KtIAllocPool* allocator) const override {
    return ktPoolNew<KtVyrnetValueRef>(allocator, m_payload);
  }
  void* getData() override { return m_payload; }
  const void* getConstData() const override { return m_payload; }
  // The payload is the caller's: a view never writes it through set.
  [[nodiscard]] KtErrorCode set(const KtVyrnetValue&) override { return 0; }

private:
  Payload* m_payload;
};

// The descriptor of a kind: text forms and bodies come from the kind's traits; a kind without
// toText / fromText answers 76.
template <class Kind>
class KtVyrnetKindType final : public KtVyrnetValueType {
public:
  using Payload = typename Kind::Payload;
  explicit KtVyrnetKindType(const char* name) : KtVyrnetValueType(name, Kind::kId) {}

  KtVyrnetValue* createValue(KtIAllocPool* allocator) const override {
    return KtVyrnetTypedValue<Kind>::create(allocator);
  }
  uint32_t getTypeId() const override { return Kind::kId; }
  [[nodiscard]] KtErrorCode toText(const KtVyrnetValue& value, char* buffer, uint32_t capacity) const override {
    if constexpr (requires(const Payload& p) { Kind::toText(p, buffer, capacity); }) {
      if (value.getTypeId() != Kind::kId) return KtError::setLast(KtErr::kFailed);
      return Kind::toText(*static_cast<const Payload*>(value.getConstData()), buffer, capacity);
    } else {
      return KtVyrnetValueType::toText(value, buffer, capacity);
    }
  }
  [[nodiscard]] KtErrorCode fromText(KtVyrnetValue& value, const char* text) const override {
    if (text == nullptr) text = "";
    if constexpr (requires(Payload& p) { Kind::fromText(p, text); }) {
      if (value.getTypeId() != Kind::kId) return KtError::setLast(KtErr::kFailed);
      return Kind::fromText(*static_cast<Payload*>(value.getData()), text);
    } else {
      return KtVyrnetValueType::fromText(value, text);
    }
  }
  [[nodiscard]] KtErrorCode writeBinary(const KtVyrnetValue& value, KtStream& stream,
                                        uint32_t byteOrder) const override {
    if (value.getTypeId() != Kind::kId) return KtError::setLast(KtErr::kFailed);
    return Kind::write(*static_cast<const Payload*>(value.getConstData()), stream, byteOrder);
  }
  [[nodiscard]] KtErrorCode readBinary(KtVyrnetValue& value, KtStream& stream, uint32_t byteOrder) const override {
    if (value.getTypeId() != Kind::kId) return KtError::setLast(KtErr::kFailed);
    return Kind::read(*static_cast<Payload*>(value.getData()), stream, byteOrder);
  }
};
