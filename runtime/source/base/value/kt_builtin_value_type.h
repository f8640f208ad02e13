// Private: the built-in value kinds, one descriptor object per kind sharing one class.
#pragma once

#include "base/value/kt_value_type.h"

// Two final classes describe built-in values through the KtValueType interface, one for the kinds
// listed in Kind and one for strings. A descriptor holds no value itself, only facts about its
// kind; its methods work on the KtValue or raw payload passed in. They are const, so a
// descriptor's own fields stay as constructed.
class KtBuiltinValueType final : public KtValueType {
public:
  // Numbered from 0 in this order, apart from the type code, which the constructor receives
  // separately.
  enum Kind : uint8_t {
    kInt8, kUInt8, kInt16, kUInt16, kInt32, kUInt32, kInt64, kUInt64, kBool, kFloat, kDouble,
    kRgba, kVector3, kVector4, kMatrix4, kQuat, kShortName, kAssetGuid, kWorldObjectId
  };

  // Code, size and alignment are stored as given and not derived from the kind, so they have to
  // agree with the payload type that the kind stands for.
  KtBuiltinValueType(const char* kindName, Kind kind, uint32_t code, uint32_t size, uint32_t alignment)
      : KtValueType(kindName), m_kind(kind), m_code(code), m_size(size), m_alignment(alignment) {}

  uint32_t getTypeCode() const override { return m_code; }
  uint32_t getSize() const override { return m_size; }
  uint32_t getStorageSize() const override { return m_size; }
  uint32_t getAlignment() const override { return m_alignment; }
  void elementAccessor(KtValueVisitor& visitor, void* base, uint32_t index) const override;
  void copyOut(void* destination, const KtValue& source) const override;
  void copyPayload(void* destination, const void* source) const override;
  void initPayload(void* payload, KtIAllocPool* pool) const override;
  // The calls that can fail return an error code marked nodiscard, so the compiler warns when a
  // caller drops it.
  [[nodiscard]] KtErrorCode format(const KtValue& value, char* buffer, uint32_t capacity) const override;
  [[nodiscard]] KtErrorCode parse(KtValue& value, const char* text) const override;
  [[nodiscard]] KtErrorCode write(const KtValue& value, KtStream& stream) const override;
  [[nodiscard]] KtErrorCode read(KtValue& value, KtStream& stream) const override;
  [[nodiscard]] KtErrorCode writeBinary(const KtValue& value, KtBinaryWriter& writer) const override;
  [[nodiscard]] KtErrorCode readBinary(KtValue& value, KtBinaryReader& reader) const override;

private:
  Kind m_kind;
  uint32_t m_code;
  uint32_t m_size;
  uint32_t m_alignment;
};

// "sstring" (a KtStringRef over a caller's buffer) and "dstring" (a KtDynamicString from a pool).
class KtStringValueType final : public KtValueType {
public:
  // The dynamic flag selects the string form: true for "dstring", false for "sstring".
  KtStringValueType(const char* kindName, bool dynamic, uint32_t code)
      : KtValueType(kindName), m_dynamic(dynamic), m_code(code) {}

  uint32_t getTypeCode() const override { return m_code; }
  uint32_t getSize() const override;
  // Follows getSize, so the two sizes cannot drift apart.
  uint32_t getStorageSize() const override { return getSize(); }
  uint32_t getAlignment() const override { return 8; }
  void elementAccessor(KtValueVisitor& visitor, void* base, uint32_t index) const override;
  void copyOut(void* destination, const KtValue& source) const override;
  void copyPayload(void* destination, const void* source) const override;
  void initPayload(void* payload, KtIAllocPool* pool) const override;
  // Overridden here but not in KtBuiltinValueType, which keeps the inherited behaviour.
  void destroyPayload(void* payload) const override;
  [[nodiscard]] KtErrorCode format(const KtValue& value, char* buffer, uint32_t capacity) const override;
  [[nodiscard]] KtErrorCode parse(KtValue& value, const char* text) const override;
  [[nodiscard]] KtErrorCode write(const KtValue& value, KtStream& stream) const override;
  [[nodiscard]] KtErrorCode read(KtValue& value, KtStream& stream) const override;
  [[nodiscard]] KtErrorCode writeBinary(const KtValue& value, KtBinaryWriter& writer) const override;
  [[nodiscard]] KtErrorCode readBinary(KtValue& value, KtBinaryReader& reader) const override;

private:
  bool m_dynamic;
  uint32_t m_code;
};
