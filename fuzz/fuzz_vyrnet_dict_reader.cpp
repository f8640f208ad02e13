// A record of every field kind, with an object and an array, read through the dictionary
// reader archive from a "valdict" payload of arbitrary bytes.
#include "online/kt_vyrnet_dict_reader.h"
#include "online/kt_vyrnet_serialiser_handle.h"
#include "online/kt_vyrnet_utc_timestamp.h"
#include "online/kt_vyrnet_value_dict.h"
#include "online/kt_vyrnet_value_kinds.h"
#include "online/kt_vyrnet_value_vector.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"

#include <cstddef>
#include <cstdint>

namespace {
// Decodes a value from the input and, if it is a dictionary, reads it into a Record through the
// archive interface. Record::describe names each field in turn, hands the nested object and array
// elements to Element::describe through delegates, and lets the archive size the array through
// room and resize. The decoded value must outlive the reader, which works on its dictionary.
struct Element {
  int32_t time = 0;
  bool best = false;
  KtShortName track;
  void describe(KtVyrnetFieldArchive& a) {
    a.fieldInt32(time, KtShortName("time"));
    a.fieldBool(best, KtShortName("best"));
    a.fieldShortName(track, KtShortName("track"));
  }
};

struct Record {
  explicit Record(KtIAllocPool* pool) : name(pool), values(pool), extras(pool) {}
  int8_t i8 = 0;
  uint16_t u16 = 0;
  int32_t i32 = 0;
  uint32_t u32 = 0;
  uint64_t u64 = 0;
  double d = 0;
  KtVector3 v3;
  KtMatrix4 m;
  KtQuaternion q;
  KtVyrnetUtcTimestamp when;
  char viewed[8] = "";
  // Built over viewed, so the view's storage is the record's own eight bytes.
  KtStringRef view{viewed, sizeof(viewed)};
  KtDynamicString name;
  char text[16] = "";
  uint8_t bytes[8] = {};
  KtVyrnetValueVector values;
  KtVyrnetValueDict extras;
  Element inner;
  Element elements[4];
  uint32_t used = 0;

  uint32_t room() { return 4; }
  // Clamps the requested count to the four elements that exist: a request for 6 stores 4, and
  // describe then visits indices 0 to 3.
  void resize(uint32_t n) { used = n < 4 ? n : 4; }
  void describe(KtVyrnetFieldArchive& a) {
    a.fieldInt8(i8, KtShortName("i8"));
    a.fieldUInt16(u16, KtShortName("u16"));
    a.fieldInt32(i32, KtShortName("i32"));
    a.fieldUInt32(u32, KtShortName("u32"));
    a.fieldUInt64(u64, KtShortName("u64"));
    a.fieldDouble(d, KtShortName("d"));
    a.fieldVector3(v3, KtShortName("v3"));
    a.fieldMatrix4(m, KtShortName("m"));
    a.fieldQuaternion(q, KtShortName("q"));
    a.fieldTimestamp(when, KtShortName("when"));
    a.fieldStringRef(view, KtShortName("view"));
    a.fieldDynamicString(name, KtShortName("name"));
    a.fieldText(text, sizeof(text), KtShortName("text"));
    a.fieldBlob(bytes, sizeof(bytes), KtShortName("bytes"));
    a.fieldValueVector(values, KtShortName("values"));
    a.fieldValueDict(extras, KtShortName("extras"));
    a.object(KtVyrnetRecordDelegate::fromMember(&inner, &Element::describe), KtShortName("inner"));
    // The elements are described only if the header is accepted, and the loop runs to used, not to
    // a count taken from the payload.
    if (a.arrayHeader(KtVyrnetCountDelegate::fromMember(this, &Record::room),
                      KtVyrnetResizeDelegate::fromMember(this, &Record::resize), KtShortName("list"))) {
      for (uint32_t i = 0; i < used; ++i) {
        a.arrayElement(KtVyrnetRecordDelegate::fromMember(&elements[i], &Element::describe), KtShortName("list"), i);
      }
    }
  }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
  KtVyrnetValue* value = nullptr;
  if (KtVyrnetSerialiserHandle::readValue(1, stream, pool, value) != 0) return 0;
  // The top-level value may be of another kind, so the type id is checked before the cast to a
  // dictionary.
  if (value->getTypeId() == KtVyrnetKind::Dict::kId) {
    Record record(pool);
    KtVyrnetDictReader reader(*static_cast<KtVyrnetValueDict*>(value->getData()));
    record.describe(reader);
    (void)reader.getError();
  }
  // Reached for every kind of value, after the reader and record have gone out of scope.
  ktVyrnetFree(pool, value);
  return 0;
}
