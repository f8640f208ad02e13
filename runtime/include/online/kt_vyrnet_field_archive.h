// The field-by-field archive through which the online requests describe a record once and have
// it written into a payload or filled from one.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/core/kt_error.h"
#include "base/value/kt_short_name.h"

#include <cstdint>

class KtDynamicString;
class KtStringRef;
class KtVyrnetFieldArchive;
class KtVyrnetValueDict;
class KtVyrnetValueVector;
struct KtMatrix4;
struct KtQuaternion;
struct KtVector3;
struct KtVector4;
struct KtVyrnetUtcTimestamp;

// The string, blob, object and array operations of the reader report a missing field, or one
// of another kind, with this code.
inline constexpr KtErrorCode kKtVyrnetFieldMismatch = 72;

// Describes a nested record (an object or one array element) to the archive it is given.
using KtVyrnetRecordDelegate = KtDelegate<void(KtVyrnetFieldArchive&)>;
// The elements the caller has (writing, counting) or can take (reading).
using KtVyrnetCountDelegate = KtDelegate<uint32_t()>;
// Called by the reader with the payload's element count, before the count, to make room.
using KtVyrnetResizeDelegate = KtDelegate<void(uint32_t)>;

// Every operation reports its failure in the archive's error, which keeps the first one; the
// caller reads it once after the record's description has run.
class KtVyrnetFieldArchive {
public:
  virtual ~KtVyrnetFieldArchive() = default;

  virtual int isReading() const = 0;
  virtual void fieldInt8(int8_t& field, const KtShortName& name) = 0;
  virtual void fieldUInt8(uint8_t& field, const KtShortName& name) = 0;
  virtual void fieldInt16(int16_t& field, const KtShortName& name) = 0;
  virtual void fieldUInt16(uint16_t& field, const KtShortName& name) = 0;
  virtual void fieldInt32(int32_t& field, const KtShortName& name) = 0;
  virtual void fieldUInt32(uint32_t& field, const KtShortName& name) = 0;
  virtual void fieldInt64(int64_t& field, const KtShortName& name) = 0;
  virtual void fieldUInt64(uint64_t& field, const KtShortName& name) = 0;
  virtual void fieldBool(bool& field, const KtShortName& name) = 0;
  virtual void fieldFloat(float& field, const KtShortName& name) = 0;
  virtual void fieldDouble(double& field, const KtShortName& name) = 0;
  virtual void fieldVector3(KtVector3& field, const KtShortName& name) = 0;
  virtual void fieldVector4(KtVector4& field, const KtShortName& name) = 0;
  virtual void fieldMatrix4(KtMatrix4& field, const KtShortName& name) = 0;
  virtual void fieldQuaternion(KtQuaternion& field, const KtShortName& name) = 0;
  virtual void fieldTimestamp(KtVyrnetUtcTimestamp& field, const KtShortName& name) = 0;
  virtual void fieldShortName(KtShortName& field, const KtShortName& name) = 0;
  virtual void fieldStringRef(KtStringRef& field, const KtShortName& name) = 0;
  virtual void fieldDynamicString(KtDynamicString& field, const KtShortName& name) = 0;
  // A text in a caller's buffer of capacity bytes, terminator included; travels as "dstring".
  virtual void fieldText(char* text, uint32_t capacity, const KtShortName& name) = 0;
  // size bytes at data (reading: the room there); travels as "Binary Object".
  virtual void fieldBlob(void* data, uint32_t size, const KtShortName& name) = 0;
  virtual void fieldValueVector(KtVyrnetValueVector& field, const KtShortName& name) = 0;
  virtual void fieldValueDict(KtVyrnetValueDict& field, const KtShortName& name) = 0;
  // A nested record, described by the delegate to the archive it is handed.
  virtual void object(const KtVyrnetRecordDelegate& record, const KtShortName& name) = 0;
  // An array of records: 1 when the caller goes on to describe its elements, else 0.
  virtual int arrayHeader(const KtVyrnetCountDelegate& count, const KtVyrnetResizeDelegate& resize,
                          const KtShortName& name) = 0;
  virtual void arrayElement(const KtVyrnetRecordDelegate& record, const KtShortName& name, uint32_t index) = 0;

  KtErrorCode getError() const { return m_error; }
  // Keeps the first failure: a code is stored only while the error is 0.
  void setError(KtErrorCode code) {
    if (m_error == 0) m_error = code;
  }

private:
  KtErrorCode m_error = 0;
};
