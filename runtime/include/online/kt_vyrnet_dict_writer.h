// Writes a record as a "valdict" payload, taking every count from a counter that was given the
// same description first.
#pragma once

#include "online/kt_vyrnet_field_archive.h"

class KtStream;
class KtVyrnetFieldCounter;
class KtVyrnetValue;

// Must not outlive its counter. Stream failures become the error; 36 is waited out.
class KtVyrnetDictWriter final : public KtVyrnetFieldArchive {
public:
  // Writes the payload's head at once: "vdic" and the counter's count.
  KtVyrnetDictWriter(KtStream& stream, KtVyrnetFieldCounter& counter, uint32_t byteOrder);

  int isReading() const override { return 0; }
  void fieldInt8(int8_t& field, const KtShortName& name) override;
  void fieldUInt8(uint8_t& field, const KtShortName& name) override;
  void fieldInt16(int16_t& field, const KtShortName& name) override;
  void fieldUInt16(uint16_t& field, const KtShortName& name) override;
  void fieldInt32(int32_t& field, const KtShortName& name) override;
  void fieldUInt32(uint32_t& field, const KtShortName& name) override;
  void fieldInt64(int64_t& field, const KtShortName& name) override;
  void fieldUInt64(uint64_t& field, const KtShortName& name) override;
  void fieldBool(bool& field, const KtShortName& name) override;
  void fieldFloat(float& field, const KtShortName& name) override;
  void fieldDouble(double& field, const KtShortName& name) override;
  void fieldVector3(KtVector3& field, const KtShortName& name) override;
  void fieldVector4(KtVector4& field, const KtShortName& name) override;
  void fieldMatrix4(KtMatrix4& field, const KtShortName& name) override;
  void fieldQuaternion(KtQuaternion& field, const KtShortName& name) override;
  void fieldTimestamp(KtVyrnetUtcTimestamp& field, const KtShortName& name) override;
  void fieldShortName(KtShortName& field, const KtShortName& name) override;
  void fieldStringRef(KtStringRef& field, const KtShortName& name) override;
  void fieldDynamicString(KtDynamicString& field, const KtShortName& name) override;
  // 84, nothing written, for a null text or one that does not fit its capacity.
  void fieldText(char* text, uint32_t capacity, const KtShortName& name) override;
  void fieldBlob(void* data, uint32_t size, const KtShortName& name) override;
  void fieldValueVector(KtVyrnetValueVector& field, const KtShortName& name) override;
  void fieldValueDict(KtVyrnetValueDict& field, const KtShortName& name) override;
  // 2 for an object or element the counting pass did not see.
  void object(const KtVyrnetRecordDelegate& record, const KtShortName& name) override;
  // Writes the name, "vvtr" and the count: 1 when all of it was written.
  int arrayHeader(const KtVyrnetCountDelegate& count, const KtVyrnetResizeDelegate& resize,
                  const KtShortName& name) override;
  void arrayElement(const KtVyrnetRecordDelegate& record, const KtShortName& name, uint32_t index) override;

private:
  // The name, then the field as a typed value; a failure becomes the error.
  void namedValue(const KtShortName& name, const KtVyrnetValue& value);
  // A stream operation's code into the error; true when it succeeded.
  bool check(KtErrorCode code);
  void describeNested(const KtVyrnetRecordDelegate& record, KtVyrnetFieldCounter& nested);

  KtStream* m_stream;
  KtVyrnetFieldCounter* m_counter;  // the level being written, not owned
  uint32_t m_byteOrder;
};
