// Descriptors of the closed set of value kinds, on one registry list built before main.
#pragma once

#include "base/core/kt_error.h"
#include "base/value/kt_short_name.h"

#include <cstdint>

class KtBinaryReader;
class KtIAllocPool;
class KtBinaryWriter;
class KtStream;
class KtValue;
class KtValueType;

// Handed one element of a packed payload array by KtValueType::elementAccessor.
class KtValueVisitor {
public:
  virtual ~KtValueVisitor() = default;
  virtual const KtValueType* getType() const = 0;
  virtual void visit(KtValue& value) = 0;
};

// Type code: the four characters in memory order, c0 + c1 << 8 + c2 << 16 + c3 << 24.
constexpr uint32_t ktValueTypeCode(const char (&c)[5]) {
  return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
         uint32_t(uint8_t(c[3])) << 24;
}

class KtValueType {
public:
  // Links this descriptor at the head of the registry.
  explicit KtValueType(const char* kindName);
  virtual ~KtValueType() = default;
  KtValueType(const KtValueType&) = delete;
  KtValueType& operator=(const KtValueType&) = delete;

  virtual uint32_t getTypeCode() const = 0;
  virtual uint32_t getSize() const { return 0; }
  virtual uint32_t getStorageSize() const = 0;
  virtual uint32_t getAlignment() const { return 1; }
  // Presents element index of a packed payload array (stride getSize) to the visitor as a value.
  virtual void elementAccessor(KtValueVisitor& visitor, void* base, uint32_t index) const = 0;
  // Copies the payload of source to destination, which holds a payload of this kind.
  virtual void copyOut(void* destination, const KtValue& source) const = 0;
  // Sets the payload at destination from a payload of this kind (what KtValue::set does).
  virtual void copyPayload(void* destination, const void* source) const = 0;
  // Constructs the payload a new value of this kind starts with (strings take their pool).
  virtual void initPayload(void* payload, KtIAllocPool* pool) const = 0;
  // Releases what a payload owns (only "dstring" owns anything).
  virtual void destroyPayload(void* payload) const { (void)payload; }
  // A new owning value from pool (aligned 16), or null when the pool gives nothing (the pool
  // reports). The caller destroys it and gives it back to the same pool.
  KtValue* createValue(KtIAllocPool* pool) const;
  [[nodiscard]] virtual KtErrorCode format(const KtValue& value, char* buffer, uint32_t capacity) const = 0;
  [[nodiscard]] virtual KtErrorCode parse(KtValue& value, const char* text) const = 0;
  [[nodiscard]] virtual KtErrorCode write(const KtValue& value, KtStream& stream) const;
  [[nodiscard]] virtual KtErrorCode read(KtValue& value, KtStream& stream) const;
  [[nodiscard]] virtual KtErrorCode writeBinary(const KtValue& value, KtBinaryWriter& writer) const;
  [[nodiscard]] virtual KtErrorCode readBinary(KtValue& value, KtBinaryReader& reader) const;

  // Exact 16-byte comparison; null on a miss.
  static const KtValueType* findByName(const KtShortName& name);
  // The registered type of that name, which must exist (the built-in kinds do).
  static const KtValueType& named(const char* name) { return *findByName(KtShortName(name)); }
  static const KtValueType* findByCode(uint32_t code);
  static const KtValueType* head();

  KtShortName name;
  const KtValueType* next;
};
