// Counts the fields of a record, and of each nested record and array element, so that a
// payload can carry every count before its entries.
#pragma once

#include "base/containers/kt_vector.h"
#include "online/kt_vyrnet_field_archive.h"

class KtVyrnetFieldCounter final : public KtVyrnetFieldArchive {
public:
  explicit KtVyrnetFieldCounter(KtIAllocPool* allocator);
  ~KtVyrnetFieldCounter() override;
  KtVyrnetFieldCounter(const KtVyrnetFieldCounter&) = delete;
  KtVyrnetFieldCounter& operator=(const KtVyrnetFieldCounter&) = delete;

  int isReading() const override { return 0; }
  void fieldInt8(int8_t&, const KtShortName&) override { ++m_count; }
  void fieldUInt8(uint8_t&, const KtShortName&) override { ++m_count; }
  void fieldInt16(int16_t&, const KtShortName&) override { ++m_count; }
  void fieldUInt16(uint16_t&, const KtShortName&) override { ++m_count; }
  void fieldInt32(int32_t&, const KtShortName&) override { ++m_count; }
  void fieldUInt32(uint32_t&, const KtShortName&) override { ++m_count; }
  void fieldInt64(int64_t&, const KtShortName&) override { ++m_count; }
  void fieldUInt64(uint64_t&, const KtShortName&) override { ++m_count; }
  void fieldBool(bool&, const KtShortName&) override { ++m_count; }
  void fieldFloat(float&, const KtShortName&) override { ++m_count; }
  void fieldDouble(double&, const KtShortName&) override { ++m_count; }
  void fieldVector3(KtVector3&, const KtShortName&) override { ++m_count; }
  void fieldVector4(KtVector4&, const KtShortName&) override { ++m_count; }
  void fieldMatrix4(KtMatrix4&, const KtShortName&) override { ++m_count; }
  void fieldQuaternion(KtQuaternion&, const KtShortName&) override { ++m_count; }
  void fieldTimestamp(KtVyrnetUtcTimestamp&, const KtShortName&) override { ++m_count; }
  void fieldShortName(KtShortName&, const KtShortName&) override { ++m_count; }
  void fieldStringRef(KtStringRef&, const KtShortName&) override { ++m_count; }
  void fieldDynamicString(KtDynamicString&, const KtShortName&) override { ++m_count; }
  void fieldText(char*, uint32_t, const KtShortName&) override { ++m_count; }
  void fieldBlob(void*, uint32_t, const KtShortName&) override { ++m_count; }
  void fieldValueVector(KtVyrnetValueVector&, const KtShortName&) override { ++m_count; }
  void fieldValueDict(KtVyrnetValueDict&, const KtShortName&) override { ++m_count; }
  // 37 for a name already described as an object or array, 12 without memory.
  void object(const KtVyrnetRecordDelegate& record, const KtShortName& name) override;
  int arrayHeader(const KtVyrnetCountDelegate& count, const KtVyrnetResizeDelegate& resize,
                  const KtShortName& name) override;
  // 84 for an index beyond the counted elements.
  void arrayElement(const KtVyrnetRecordDelegate& record, const KtShortName& name, uint32_t index) override;

  // Fields described at this level.
  uint32_t getCount() const { return m_count; }
  // The counter of element index of the object or array described under name (an object is
  // element 0); null when there is none.
  KtVyrnetFieldCounter* findElement(const KtShortName& name, uint32_t index) const;

private:
  // An object is a shape of one element counter, an array one of n, in one block.
  struct Shape {
    KtShortName name;
    KtVyrnetFieldCounter* elements;
    uint32_t count;
  };
  // 37, 12 or 0 with the shape's element counters made and stored under name.
  KtErrorCode addShape(const KtShortName& name, uint32_t count, KtVyrnetFieldCounter*& elements);
  uint32_t lowerBound(const KtShortName& name) const;
  void destroyShape(Shape& shape);

  KtIAllocPool* m_allocator;
  uint32_t m_count = 0;
  KtVector<Shape> m_shapes;  // ordered by name
};
