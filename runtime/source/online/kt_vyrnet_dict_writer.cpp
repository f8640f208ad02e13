// The archive that writes a record as a "valdict" payload with the counts of a counting pass.
#include "online/kt_vyrnet_dict_writer.h"

#include "kt_vyrnet_wire.h"
#include "online/kt_blob.h"
#include "online/kt_vyrnet_field_counter.h"
#include "online/kt_vyrnet_serialiser_handle.h"
#include "online/kt_vyrnet_utc_timestamp.h"
#include "online/kt_vyrnet_value_dict.h"
#include "online/kt_vyrnet_value_kinds.h"
#include "online/kt_vyrnet_value_vector.h"

#include "base/core/kt_string.h"

using namespace KtVyrnetKind;
using Handle = KtVyrnetSerialiserHandle;

KtVyrnetDictWriter::KtVyrnetDictWriter(KtStream& stream, KtVyrnetFieldCounter& counter, uint32_t byteOrder)
    : m_stream(&stream), m_counter(&counter), m_byteOrder(byteOrder) {
  if (check(Handle::writeDictType(stream))) (void)check(Handle::writeU32(byteOrder, stream, counter.getCount()));
}

bool KtVyrnetDictWriter::check(KtErrorCode code) {
  setError(code);
  return code == 0;
}

void KtVyrnetDictWriter::namedValue(const KtShortName& name, const KtVyrnetValue& value) {
  if (check(Handle::writeShortName(*m_stream, name))) (void)check(Handle::writeValue(m_byteOrder, *m_stream, value));
}

// The caller's field, viewed as a value of the operation's kind.
#define KT_VYRNET_WRITE_FIELD(Operation, Type, Kind)                                                       \
  void KtVyrnetDictWriter::Operation(Type& field, const KtShortName& name) {                              \
    namedValue(name, KtVyrnetValueRef<Kind>(&field));                                                     \
  }
KT_VYRNET_WRITE_FIELD(fieldInt8, int8_t, Int8)
KT_VYRNET_WRITE_FIELD(fieldUInt8, uint8_t, UInt8)
KT_VYRNET_WRITE_FIELD(fieldInt16, int16_t, Int16)
KT_VYRNET_WRITE_FIELD(fieldUInt16, uint16_t, UInt16)
KT_VYRNET_WRITE_FIELD(fieldInt32, int32_t, Int32)
KT_VYRNET_WRITE_FIELD(fieldUInt32, uint32_t, UInt32)
KT_VYRNET_WRITE_FIELD(fieldInt64, int64_t, Int64)
KT_VYRNET_WRITE_FIELD(fieldUInt64, uint64_t, UInt64)
KT_VYRNET_WRITE_FIELD(fieldFloat, float, Float)
KT_VYRNET_WRITE_FIELD(fieldDouble, double, Double)
KT_VYRNET_WRITE_FIELD(fieldVector3, KtVector3, Vector3)
KT_VYRNET_WRITE_FIELD(fieldVector4, KtVector4, Vector4)
KT_VYRNET_WRITE_FIELD(fieldMatrix4, KtMatrix4, Matrix4)
KT_VYRNET_WRITE_FIELD(fieldQuaternion, KtQuaternion, Quat)
KT_VYRNET_WRITE_FIELD(fieldTimestamp, KtVyrnetUtcTimestamp, Timestamp)
KT_VYRNET_WRITE_FIELD(fieldShortName, KtShortName, ShortName)
KT_VYRNET_WRITE_FIELD(fieldStringRef, KtStringRef, SString)
KT_VYRNET_WRITE_FIELD(fieldDynamicString, KtDynamicString, DString)
KT_VYRNET_WRITE_FIELD(fieldValueVector, KtVyrnetValueVector, Vector)
KT_VYRNET_WRITE_FIELD(fieldValueDict, KtVyrnetValueDict, Dict)
#undef KT_VYRNET_WRITE_FIELD

void KtVyrnetDictWriter::fieldBool(bool& field, const KtShortName& name) {
  uint8_t byte = field ? 1 : 0;
  namedValue(name, KtVyrnetValueRef<Bool>(&byte));
}

void KtVyrnetDictWriter::fieldText(char* text, uint32_t capacity, const KtShortName& name) {
  size_t length = text != nullptr ? KtString::lengthBounded(text, capacity) : 0;
  if (text == nullptr || length >= capacity) {
    setError(KT_FAIL(KtErr::kOverflow, "online text \"%.16s\" does not fit its %u bytes", name.text, capacity));
    return;
  }
  if (check(Handle::writeShortName(*m_stream, name)) && check(Handle::writeTypeId(DString::kId, *m_stream)) &&
      check(Handle::writeU32(m_byteOrder, *m_stream, static_cast<uint32_t>(length))) && length != 0) {
    (void)check(KtVyrnetWire::write(*m_stream, text, static_cast<uint32_t>(length)));
  }
}

void KtVyrnetDictWriter::fieldBlob(void* data, uint32_t size, const KtShortName& name) {
  if (check(Handle::writeShortName(*m_stream, name)) && check(Handle::writeTypeId(Blob::kId, *m_stream)) &&
      check(Handle::writeU32(m_byteOrder, *m_stream, size)) && size != 0) {
    (void)check(KtVyrnetWire::write(*m_stream, data, size));
  }
}

void KtVyrnetDictWriter::describeNested(const KtVyrnetRecordDelegate& record, KtVyrnetFieldCounter& nested) {
  KtVyrnetFieldCounter* outer = m_counter;
  m_counter = &nested;
  record(*this);
  m_counter = outer;
}

void KtVyrnetDictWriter::object(const KtVyrnetRecordDelegate& record, const KtShortName& name) {
  if (record.isEmpty()) return setError(KtError::setLast(KtErr::kInvalid));
  KtVyrnetFieldCounter* nested = m_counter->findElement(name, 0);
  if (nested == nullptr) {
    return setError(KT_FAIL(KtErr::kNotFound, "online object \"%.16s\" was not counted", name.text));
  }
  if (check(Handle::writeShortName(*m_stream, name)) && check(Handle::writeDictType(*m_stream)) &&
      check(Handle::writeU32(m_byteOrder, *m_stream, nested->getCount()))) {
    describeNested(record, *nested);
  }
}

// A stream failure here becomes the error too: without it a cut header could pass as a whole
// payload when later, smaller writes succeed.
int KtVyrnetDictWriter::arrayHeader(const KtVyrnetCountDelegate& count, const KtVyrnetResizeDelegate&,
                                    const KtShortName& name) {
  if (count.isEmpty()) return 0;
  return check(Handle::writeShortName(*m_stream, name)) && check(Handle::writeTypeId(Vector::kId, *m_stream)) &&
                 check(Handle::writeU32(m_byteOrder, *m_stream, count()))
             ? 1
             : 0;
}

void KtVyrnetDictWriter::arrayElement(const KtVyrnetRecordDelegate& record, const KtShortName& name, uint32_t index) {
  if (record.isEmpty()) return setError(KtError::setLast(KtErr::kInvalid));
  KtVyrnetFieldCounter* element = m_counter->findElement(name, index);
  if (element == nullptr) {
    return setError(KT_FAIL(KtErr::kNotFound, "online array \"%.16s\" element %u was not counted", name.text, index));
  }
  if (check(Handle::writeDictType(*m_stream)) && check(Handle::writeU32(m_byteOrder, *m_stream, element->getCount()))) {
    describeNested(record, *element);
  }
}
