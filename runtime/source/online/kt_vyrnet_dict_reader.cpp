// The archive that fills a record from a response's dictionary.
#include "online/kt_vyrnet_dict_reader.h"

#include "online/kt_blob.h"
#include "online/kt_vyrnet_utc_timestamp.h"
#include "online/kt_vyrnet_value_dict.h"
#include "online/kt_vyrnet_value_kinds.h"
#include "online/kt_vyrnet_value_vector.h"

#include "base/core/kt_string.h"

#include <cstring>

using namespace KtVyrnetKind;

KtVyrnetValue* KtVyrnetDictReader::lookUp(const KtShortName& name, uint32_t id, KtErrorCode missingCode,
                                                KtErrorCode wrongCode) {
  KtVyrnetValue* value = m_dict->find(name);
  if (value == nullptr) {
    setError(KT_FAIL(missingCode, "online field \"%.16s\" missing", name.text));
    return nullptr;
  }
  if (value->getTypeId() != id) {
    setError(KT_FAIL(wrongCode, "online field \"%.16s\" of kind %08x where %08x was asked", name.text,
                     value->getTypeId(), id));
    return nullptr;
  }
  return value;
}

template <class Kind, class Field>
void KtVyrnetDictReader::copyField(Field& field, const KtShortName& name) {
  const KtVyrnetValue* value = lookUp(name, Kind::kId, KtErr::kBadNumber, KtErr::kFailed);
  if (value != nullptr) field = *static_cast<const typename Kind::Payload*>(value->getConstData());
}

void KtVyrnetDictReader::fieldInt8(int8_t& field, const KtShortName& name) { copyField<Int8>(field, name); }
void KtVyrnetDictReader::fieldUInt8(uint8_t& field, const KtShortName& name) { copyField<UInt8>(field, name); }
void KtVyrnetDictReader::fieldInt16(int16_t& field, const KtShortName& name) { copyField<Int16>(field, name); }
void KtVyrnetDictReader::fieldUInt16(uint16_t& field, const KtShortName& name) { copyField<UInt16>(field, name); }
void KtVyrnetDictReader::fieldInt32(int32_t& field, const KtShortName& name) { copyField<Int32>(field, name); }
void KtVyrnetDictReader::fieldUInt32(uint32_t& field, const KtShortName& name) { copyField<UInt32>(field, name); }
void KtVyrnetDictReader::fieldInt64(int64_t& field, const KtShortName& name) { copyField<Int64>(field, name); }
void KtVyrnetDictReader::fieldUInt64(uint64_t& field, const KtShortName& name) { copyField<UInt64>(field, name); }
void KtVyrnetDictReader::fieldFloat(float& field, const KtShortName& name) { copyField<Float>(field, name); }
void KtVyrnetDictReader::fieldDouble(double& field, const KtShortName& name) { copyField<Double>(field, name); }
void KtVyrnetDictReader::fieldVector3(KtVector3& field, const KtShortName& name) { copyField<Vector3>(field, name); }
void KtVyrnetDictReader::fieldVector4(KtVector4& field, const KtShortName& name) { copyField<Vector4>(field, name); }
void KtVyrnetDictReader::fieldMatrix4(KtMatrix4& field, const KtShortName& name) { copyField<Matrix4>(field, name); }
void KtVyrnetDictReader::fieldQuaternion(KtQuaternion& field, const KtShortName& name) {
  copyField<Quat>(field, name);
}
void KtVyrnetDictReader::fieldTimestamp(KtVyrnetUtcTimestamp& field, const KtShortName& name) {
  copyField<Timestamp>(field, name);
}
void KtVyrnetDictReader::fieldShortName(KtShortName& field, const KtShortName& name) {
  copyField<ShortName>(field, name);
}

// Any byte but 0 is true; a C++ bool holds only 0 or 1.
void KtVyrnetDictReader::fieldBool(bool& field, const KtShortName& name) {
  uint8_t byte = field ? 1 : 0;
  copyField<Bool>(byte, name);
  field = byte != 0;
}

void KtVyrnetDictReader::fieldStringRef(KtStringRef& field, const KtShortName& name) {
  const KtVyrnetValue* value = lookUp(name, SString::kId, KtErr::kBadNumber, KtErr::kFailed);
  if (value == nullptr) return;
  const auto& text = *static_cast<const KtStringRef*>(value->getConstData());
  if (!ktVyrnetViewString(field, const_cast<char*>(text.c_str()), text.getCapacity())) {
    setError(KT_FAIL(KtErr::kInvalid, "online field \"%.16s\" cannot view text from a dynamic string", name.text));
  }
}

void KtVyrnetDictReader::fieldValueVector(KtVyrnetValueVector& field, const KtShortName& name) {
  const KtVyrnetValue* value = lookUp(name, Vector::kId, KtErr::kBadNumber, KtErr::kFailed);
  if (value != nullptr) setError(field.assign(*static_cast<const KtVyrnetValueVector*>(value->getConstData())));
}

void KtVyrnetDictReader::fieldValueDict(KtVyrnetValueDict& field, const KtShortName& name) {
  const KtVyrnetValue* value = lookUp(name, Dict::kId, KtErr::kBadNumber, KtErr::kFailed);
  if (value != nullptr) setError(field.assign(*static_cast<const KtVyrnetValueDict*>(value->getConstData())));
}

void KtVyrnetDictReader::fieldDynamicString(KtDynamicString& field, const KtShortName& name) {
  const KtVyrnetValue* value = lookUp(name, DString::kId, kKtVyrnetFieldMismatch, kKtVyrnetFieldMismatch);
  if (value == nullptr) return;
  const auto& text = *static_cast<const KtDynamicString*>(value->getConstData());
  uint32_t length = static_cast<uint32_t>(KtString::length(text.c_str()));
  if (field.reserve(length + 1) != 0 || field.reserve(text.getCapacity()) != 0) {
    setError(KtError::setLast(KtErr::kNoMemory));
    return;
  }
  KtString::copyBounded(field.data(), text.c_str(), field.getCapacity());
}

void KtVyrnetDictReader::fieldText(char* text, uint32_t capacity, const KtShortName& name) {
  const KtVyrnetValue* value = lookUp(name, DString::kId, kKtVyrnetFieldMismatch, kKtVyrnetFieldMismatch);
  if (value == nullptr) return;
  const char* source = static_cast<const KtDynamicString*>(value->getConstData())->c_str();
  size_t length = KtString::length(source);
  if (text == nullptr || length >= capacity) {
    setError(KT_FAIL(KtErr::kOverflow, "online text \"%.16s\" of %zu bytes does not fit %u", name.text, length, capacity));
    return;
  }
  std::memcpy(text, source, length);
  text[length] = 0;
}

void KtVyrnetDictReader::fieldBlob(void* data, uint32_t size, const KtShortName& name) {
  const KtVyrnetValue* value = lookUp(name, Blob::kId, kKtVyrnetFieldMismatch, kKtVyrnetFieldMismatch);
  if (value == nullptr) return;
  const KtBlob::BufferInterface* buffer = static_cast<const KtBlob*>(value->getConstData())->getBuffer();
  if (buffer == nullptr || buffer->getSize() > size) {
    setError(KT_FAIL(KtErr::kNoMemory, "online blob \"%.16s\" does not fit %u bytes", name.text, size));
    return;
  }
  if (buffer->getSize() != 0) std::memcpy(data, buffer->getConstData(), buffer->getSize());
}

void KtVyrnetDictReader::describeNested(const KtVyrnetRecordDelegate& record, KtVyrnetValueDict& nested) {
  KtVyrnetValueDict* outer = m_dict;
  m_dict = &nested;
  record(*this);
  m_dict = outer;
}

void KtVyrnetDictReader::object(const KtVyrnetRecordDelegate& record, const KtShortName& name) {
  if (record.isEmpty()) return setError(KtError::setLast(KtErr::kInvalid));
  KtVyrnetValue* value = lookUp(name, Dict::kId, kKtVyrnetFieldMismatch, kKtVyrnetFieldMismatch);
  if (value != nullptr) describeNested(record, *static_cast<KtVyrnetValueDict*>(value->getData()));
}

int KtVyrnetDictReader::arrayHeader(const KtVyrnetCountDelegate& count, const KtVyrnetResizeDelegate& resize,
                                    const KtShortName& name) {
  if (count.isEmpty()) {
    setError(KtError::setLast(KtErr::kInvalid));
    return 0;
  }
  const KtVyrnetValue* value = lookUp(name, Vector::kId, kKtVyrnetFieldMismatch, kKtVyrnetFieldMismatch);
  if (value == nullptr) return 0;
  uint32_t size = static_cast<const KtVyrnetValueVector*>(value->getConstData())->size();
  if (!resize.isEmpty()) resize(size);
  if (count() >= size) return 1;
  setError(KT_FAIL(KtErr::kOverflow, "online array \"%.16s\" of %u elements has no room", name.text, size));
  return 0;
}

void KtVyrnetDictReader::arrayElement(const KtVyrnetRecordDelegate& record, const KtShortName& name, uint32_t index) {
  if (record.isEmpty()) return setError(KtError::setLast(KtErr::kInvalid));
  const KtVyrnetValue* value = lookUp(name, Vector::kId, kKtVyrnetFieldMismatch, kKtVyrnetFieldMismatch);
  if (value == nullptr) return;
  const auto& vector = *static_cast<const KtVyrnetValueVector*>(value->getConstData());
  if (index >= vector.size()) {
    setError(KT_FAIL(KtErr::kOverflow, "online array \"%.16s\" has no element %u", name.text, index));
    return;
  }
  KtVyrnetValue* element = vector.at(index);
  if (element == nullptr || element->getTypeId() != Dict::kId) {
    setError(KT_FAIL(kKtVyrnetFieldMismatch, "online array \"%.16s\" element %u is no record", name.text, index));
    return;
  }
  describeNested(record, *static_cast<KtVyrnetValueDict*>(element->getData()));
}
