// The online payload format's primitives and the base of the argument and result handles.
#include "online/kt_vyrnet_serialiser_handle.h"

#include "kt_vyrnet_wire.h"
#include "online/kt_vyrnet_value.h"
#include "online/kt_vyrnet_value_dict.h"

#include <cstring>

KT_DEFINE_TYPE(KtVyrnetSerialiserHandle, "KtVyrnetSerHdl", &KtOtiNullClass);

KtErrorCode KtVyrnetSerialiserHandle::writeTypeId(uint32_t id, KtStream& stream) {
  return KtVyrnetWire::write(stream, &id, 4);
}

KtErrorCode KtVyrnetSerialiserHandle::readTypeId(uint32_t& id, KtStream& stream) {
  return KtVyrnetWire::read(stream, &id, 4);
}

KtErrorCode KtVyrnetSerialiserHandle::writeDictType(KtStream& stream) {
  return writeTypeId(KtVyrnetKind::Dict::kId, stream);
}

KtErrorCode KtVyrnetSerialiserHandle::writeU32(uint32_t byteOrder, KtStream& stream, uint32_t value) {
  return KtVyrnetWire::writeNumber(byteOrder, stream, value);
}

KtErrorCode KtVyrnetSerialiserHandle::readU32(uint32_t byteOrder, KtStream& stream, uint32_t& value) {
  return KtVyrnetWire::readNumber(byteOrder, stream, value);
}

KtErrorCode KtVyrnetSerialiserHandle::writeShortName(KtStream& stream, const KtShortName& name) {
  uint8_t length = 0;
  while (length < 15 && name.text[length] != 0) ++length;
  if (KtErrorCode code = KtVyrnetWire::write(stream, &length, 1)) return code;
  return length != 0 ? KtVyrnetWire::write(stream, name.text, length) : 0;
}

KtErrorCode KtVyrnetSerialiserHandle::readShortName(KtStream& stream, KtShortName& name) {
  uint8_t length = 0;
  if (KtErrorCode code = KtVyrnetWire::read(stream, &length, 1, kReadWaitMs)) return code;
  KT_FAIL_IF(length > 15, KtErr::kIoError, "online short name of %u bytes", unsigned(length));
  std::memset(name.text, 0, sizeof(name.text));
  return length != 0 ? KtVyrnetWire::read(stream, name.text, length, kReadWaitMs) : 0;
}

KtErrorCode KtVyrnetSerialiserHandle::writeValue(uint32_t byteOrder, KtStream& stream, const KtVyrnetValue& value) {
  const KtVyrnetValueType& type = value.getType();
  if (KtErrorCode code = writeTypeId(type.getTypeId(), stream)) return code;
  return type.writeBinary(value, stream, byteOrder);
}

KtErrorCode KtVyrnetSerialiserHandle::readValue(uint32_t byteOrder, KtStream& stream, KtIAllocPool* allocator,
                                                KtVyrnetValue*& value) {
  uint32_t id = 0;
  if (KtErrorCode code = readTypeId(id, stream)) return code;
  const KtVyrnetValueType* type = KtVyrnetValueType::findById(id);
  KT_FAIL_IF(type == nullptr, KtErr::kIoError, "online value of unknown kind %08x", id);
  KtVyrnetValue* made = type->createValue(allocator);
  if (made == nullptr) return KtError::setLast(KtErr::kNoMemory);
  if (KtErrorCode code = type->readBinary(*made, stream, byteOrder)) {
    ktVyrnetFree(allocator, made);
    return code;
  }
  value = made;
  return 0;
}

KtErrorCode KtVyrnetSerialiserHandle::serialiseBound(KtVyrnetValue& bound, KtStream& stream,
                                                     uint32_t byteOrder) const {
  if (m_direction == kArgument) return writeValue(byteOrder, stream, bound);
  uint32_t id = 0;
  if (KtErrorCode code = readTypeId(id, stream)) return code;
  KT_FAIL_IF(KtVyrnetValueType::findById(id) == nullptr || id != bound.getTypeId(), KtErr::kNotSupported,
             "online result of kind %08x where %08x was declared", id, bound.getTypeId());
  return bound.getType().readBinary(bound, stream, byteOrder);
}
