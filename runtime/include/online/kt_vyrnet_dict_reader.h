// Fills a record from a dictionary read out of a response payload.
#pragma once

#include "online/kt_vyrnet_field_archive.h"

class KtVyrnetValue;

// Must not outlive its dictionary; a string filled by fieldStringRef views the dictionary's text.
class KtVyrnetDictReader final : public KtVyrnetFieldArchive {
public:
  explicit KtVyrnetDictReader(KtVyrnetValueDict& dict) : m_dict(&dict) {}

  int isReading() const override { return 1; }
  // A missing field is 87 and a field of another kind 88; the caller's field stays as it was.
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
  // The caller's view shares the dictionary's buffer.
  void fieldStringRef(KtStringRef& field, const KtShortName& name) override;
  void fieldValueVector(KtVyrnetValueVector& field, const KtShortName& name) override;
  void fieldValueDict(KtVyrnetValueDict& field, const KtShortName& name) override;
  // These five report a missing field or one of another kind as 72.
  void fieldDynamicString(KtDynamicString& field, const KtShortName& name) override;
  void fieldText(char* text, uint32_t capacity, const KtShortName& name) override;
  void fieldBlob(void* data, uint32_t size, const KtShortName& name) override;
  void object(const KtVyrnetRecordDelegate& record, const KtShortName& name) override;
  // Calls resize with the payload's count, then 1 when count has room for it (else 84 and 0).
  int arrayHeader(const KtVyrnetCountDelegate& count, const KtVyrnetResizeDelegate& resize,
                  const KtShortName& name) override;
  void arrayElement(const KtVyrnetRecordDelegate& record, const KtShortName& name, uint32_t index) override;

private:
  // The value under name when it is of kind id; else null, with missingCode or 88 reported.
  KtVyrnetValue* lookUp(const KtShortName& name, uint32_t id, KtErrorCode missingCode, KtErrorCode wrongCode);
  template <class Kind, class Field>
  void copyField(Field& field, const KtShortName& name);
  void describeNested(const KtVyrnetRecordDelegate& record, KtVyrnetValueDict& nested);

  KtVyrnetValueDict* m_dict;  // the current level, not owned
};
