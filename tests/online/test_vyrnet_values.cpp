// The online value kinds: lookup by id, text forms, copies of each payload, and the containers.
#include "online/kt_blob.h"
#include "online/kt_vyrnet_utc_timestamp.h"
#include "online/kt_vyrnet_value_dict.h"
#include "online/kt_vyrnet_value_kinds.h"
#include "online/kt_vyrnet_value_vector.h"
#include "online/kt_vyrnet_test_support.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_system.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {
using namespace KtVyrnetKind;

// An owning value freed through its pool at the end of the test's scope.
struct Owned {
  // The constructor keeps the pool's address because a value must be freed through the pool that
  // made it. An Owned must not be copied, or both copies would free the same value.
  Owned(KtIAllocPool& pool, const KtVyrnetValueType& type) : pool(&pool), value(type.createValue(&pool)) {}
  ~Owned() { ktVyrnetFree(pool, value); }
  template <class T>
  T& as() {
    // The cast is unchecked: T has to be the payload type that belongs to the kind given to the
    // constructor, such as KtVector3 for Vector3.
    return *static_cast<T*>(value->getData());
  }
  KtIAllocPool* pool;
  KtVyrnetValue* value;
};

std::string textOf(KtVyrnetValue& value) {
  char out[512];
  EXPECT_EQ(value.toText(out, sizeof(out)), KtErr::kOk);
  return out;
}

struct VyrnetValues : ::testing::Test {
  VyrnetValues() : pool(KtMemorySystem::getDefault()) {}
  ~VyrnetValues() override { EXPECT_TRUE(ktPoolIsEmpty(pool)); }
  KtFailingPool pool;
};
} // namespace

TEST_F(VyrnetValues, FindByIdKnowsEveryKindAndNothingElse) {
  EXPECT_EQ(KtVyrnetValueType::findById(ktVyrnetTypeId("none")), nullptr);
  const KtVyrnetValueType* dict = KtVyrnetValueType::findById(ktVyrnetTypeId("vdic"));
  ASSERT_NE(dict, nullptr);
  EXPECT_STREQ(dict->getName().text, "valdict");
  // Compares addresses: a kind is one shared object, so the lookup by id and Dict::type() give the
  // same one.
  EXPECT_EQ(dict, &Dict::type());
  // The id's first character is its lowest byte.
  EXPECT_EQ(ktVyrnetTypeId("vdic"), 0x63696476u);
  const struct {
    const char* name;
    char id[5];
  } kinds[] = {{"int8", "si08"}, {"uint8", "ui08"}, {"int16", "si16"}, {"uint16", "ui16"}, {"int32", "si32"},
               {"uint32", "ui32"}, {"int64", "si64"}, {"uint64", "ui64"}, {"bool", "bool"}, {"float", "fp32"},
               {"double", "fp64"}, {"vector3", "vec3"}, {"vector4", "vec4"}, {"matrix4", "mat4"}, {"quat", "quat"},
               {"shortname", "shnm"}, {"sstring", "sstr"}, {"dstring", "dstr"}, {"UTC Timestamp", "tutc"},
               {"valdict", "vdic"}, {"valvect", "vvtr"}, {"Binary Object", "blob"}};
  for (const auto& kind : kinds) {
    const KtVyrnetValueType* type = KtVyrnetValueType::findById(ktVyrnetTypeId(kind.id));
    ASSERT_NE(type, nullptr) << kind.name;
    EXPECT_STREQ(type->getName().text, kind.name);
    Owned value(pool, *type);
    ASSERT_NE(value.value, nullptr) << kind.name;
    EXPECT_EQ(value.value->getTypeId(), ktVyrnetTypeId(kind.id));
  }
}

TEST_F(VyrnetValues, TextFormsFollowEachKindsRules) {
  // A bool is 1 for "true" in either case shown or for a non-zero number, so "yes" gives 0. An
  // unsigned number takes its base from the prefix, 010 being 8, while a signed one is decimal and
  // stops at the x of 0x10. Narrow kinds keep the low bits: 70000 - 65536 = 4464. A short name is
  // cut after 15 characters without an error.
  const struct {
    char id[5];
    const char* text;
    const char* printed;
  } cases[] = {
      {"bool", "TRUE", "1"},       {"bool", "yes", "0"},          {"bool", "2", "1"},
      {"bool", "0", "0"},          {"bool", "true", "1"},         {"ui32", "0x10", "16"},
      {"si32", "0x10", "0"},      {"ui32", "010", "8"},        {"si32", "-7", "-7"},
      {"si16", "70000", "4464"},  {"ui16", "65537", "1"},      {"fp32", "1.5", "1.5"},
      {"fp64", "0.25", "0.25"},  {"vec3", "1,2,3", "1,2,3"}, {"vec4", "1,2,3,4", "1,2,3,4"},
      {"quat", "0,0,0,1", "0,0,0,1"}, {"shnm", "Speed", "Speed"},
      {"shnm", "a_name_longer_than_15", "a_name_longer_t"}, {"dstr", "hello", "hello"},
  };
  for (const auto& c : cases) {
    Owned value(pool, ktVyrnetKind(c.id));
    ASSERT_EQ(value.value->fromText(c.text), KtErr::kOk) << c.id << " " << c.text;
    EXPECT_EQ(textOf(*value.value), c.printed) << c.id << " " << c.text;
  }
}

TEST_F(VyrnetValues, Vector3FromTextZeroesTheFourthWord) {
  Owned value(pool, Vector3::type());
  // All four words start as 9, so the 0 checked below can come just from fromText.
  value.as<KtVector3>() = {9, 9, 9, 9};
  ASSERT_EQ(value.value->fromText("1,2,3"), KtErr::kOk);
  const KtVector3& v = value.as<KtVector3>();
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.y, 2.0f);
  EXPECT_EQ(v.z, 3.0f);
  EXPECT_EQ(v.pad, 0.0f);
  // A text short of numbers never reads a missing token: the rest stays.
  ASSERT_EQ(value.value->fromText("5"), KtErr::kOk);
  EXPECT_EQ(v.x, 5.0f);
  EXPECT_EQ(v.y, 2.0f);
}

TEST_F(VyrnetValues, Matrix4TextIsRowByRowAndReadsInStorageOrder) {
  Owned value(pool, Matrix4::type());
  ASSERT_EQ(value.value->fromText("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"), KtErr::kOk);
  const KtMatrix4& m = value.as<KtMatrix4>();
  EXPECT_EQ(m.col[0].x, 1.0f);
  EXPECT_EQ(m.col[0].w, 4.0f);
  EXPECT_EQ(m.col[1].x, 5.0f);
  // Reading fills one column after another, while printing goes across them: the first four
  // numbers printed are the x of each column, 1, 5, 9 and 13. Feeding printed text back therefore
  // gives the transposed matrix, not the same one.
  EXPECT_EQ(textOf(*value.value), "1,5,9,13,2,6,10,14,3,7,11,15,4,8,12,16");
}

TEST_F(VyrnetValues, KindsWithoutTextFormAnswer76AndChangeNothing) {
  const char ids[][5] = {"si08", "ui08", "si64", "ui64", "tutc", "vdic", "vvtr", "blob"};
  for (const auto& id : ids) {
    const KtVyrnetValueType* type = KtVyrnetValueType::findById(ktVyrnetTypeId(id));
    ASSERT_NE(type, nullptr) << id;
    Owned value(pool, *type);
    char out[16] = "unchanged";
    // The refusal comes before the output is touched, so a caller's buffer keeps its old text and
    // must not be taken for the value's.
    EXPECT_EQ(value.value->toText(out, sizeof(out)), KtErr::kOperationUnavailable) << id;
    EXPECT_STREQ(out, "unchanged");
    EXPECT_EQ(value.value->fromText("1"), KtErr::kOperationUnavailable) << id;
  }
}

TEST_F(VyrnetValues, StringViewsReport84WhenTheTextIsCut) {
  Owned value(pool, SString::type());
  EXPECT_EQ(value.value->fromText("x"), KtErr::kOverflow);  // an owning view has no buffer yet
  // Six bytes hold "hello" and its terminator exactly. "toolong" needs eight, so it is reported as
  // cut.
  char buffer[6] = "";
  ASSERT_TRUE(ktVyrnetViewString(value.as<KtStringRef>(), buffer, sizeof(buffer)));
  EXPECT_EQ(value.value->fromText("hello"), KtErr::kOk);
  EXPECT_STREQ(buffer, "hello");
  EXPECT_EQ(value.value->fromText("toolong"), KtErr::kOverflow);
  char small[4];
  EXPECT_EQ(value.value->toText(small, sizeof(small)), KtErr::kOverflow);
  // A dynamic string is cut silently.
  Owned dynamic(pool, DString::type());
  ASSERT_EQ(dynamic.value->fromText("a longer text"), KtErr::kOk);
  EXPECT_EQ(dynamic.value->toText(small, sizeof(small)), KtErr::kOk);
  // Three characters and the terminator fill the four bytes. As the code is kOk, a caller who
  // needs the whole text has to compare the lengths itself.
  EXPECT_STREQ(small, "a l");
}

TEST_F(VyrnetValues, ACloneOfAnSStringSharesItsTextAndOfADStringDoesNot) {
  char buffer[16] = "shared";
  Owned view(pool, SString::type());
  ASSERT_TRUE(ktVyrnetViewString(view.as<KtStringRef>(), buffer, sizeof(buffer)));
  // The clone is a second value object over the same characters, so a text set through it shows up
  // in the original. Freeing the clone leaves the buffer alone, but the buffer has to outlive
  // both.
  KtVyrnetValue* viewClone = view.value->clone(&pool);
  ASSERT_NE(viewClone, nullptr);
  ASSERT_EQ(viewClone->fromText("changed"), KtErr::kOk);
  EXPECT_STREQ(view.as<KtStringRef>().c_str(), "changed");
  ktVyrnetFree(&pool, viewClone);

  Owned own(pool, DString::type());
  ASSERT_EQ(own.value->fromText("mine"), KtErr::kOk);
  KtVyrnetValue* ownClone = own.value->clone(&pool);
  ASSERT_NE(ownClone, nullptr);
  ASSERT_EQ(ownClone->fromText("theirs"), KtErr::kOk);
  EXPECT_STREQ(own.as<KtDynamicString>().c_str(), "mine");
  EXPECT_STREQ(static_cast<KtDynamicString*>(ownClone->getData())->c_str(), "theirs");
  ktVyrnetFree(&pool, ownClone);
}

TEST_F(VyrnetValues, ReferencesViewTheCallersFieldAndSetNeverWritesIt) {
  int32_t field = 5;
  KtVyrnetValueRef<Int32> ref(&field);
  EXPECT_EQ(ref.getTypeId(), ktVyrnetTypeId("si32"));
  ASSERT_EQ(ref.fromText("12"), KtErr::kOk);
  EXPECT_EQ(field, 12);
  Owned other(pool, Int32::type());
  other.as<int32_t>() = 99;
  // Setting a reference answers kOk without storing the 99, so the code does not tell whether the
  // field was written. fromText, by contrast, does write through the reference.
  EXPECT_EQ(ref.set(*other.value), KtErr::kOk);
  EXPECT_EQ(field, 12);
  // The clone of a reference is another reference to the same field, not an owning copy. Just the
  // small value object comes from the pool, and freeing it leaves the field on the stack
  // untouched.
  KtVyrnetValue* again = ref.clone(&pool);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->getData(), &field);
  ktVyrnetFree(&pool, again);
  // An owning value takes a payload of its own kind only.
  EXPECT_EQ(other.value->set(ref), KtErr::kOk);
  EXPECT_EQ(other.as<int32_t>(), 12);
  Owned wrong(pool, Int64::type());
  EXPECT_EQ(other.value->set(*wrong.value), KtErr::kFailed);
}

TEST_F(VyrnetValues, InsertingANameTwiceAnswers17AndKeepsTheFirst) {
  KtVyrnetValueDict dict(&pool);
  KtVyrnetValue* first = Int32::type().createValue(&pool);
  *static_cast<int32_t*>(first->getData()) = 1;
  ASSERT_EQ(dict.insert(KtShortName("Id"), first), KtErr::kOk);
  KtVyrnetValue* second = Int32::type().createValue(&pool);
  // insert takes the value over on success alone. After a refusal the caller has to free it, or it
  // leaks.
  EXPECT_EQ(dict.insert(KtShortName("Id"), second), KtErr::kAlreadyExists);
  ktVyrnetFree(&pool, second);  // still the caller's
  EXPECT_EQ(dict.find(KtShortName("Id")), first);
  // Names are compared with their case, so "id" does not find "Id".
  EXPECT_EQ(dict.find(KtShortName("id")), nullptr);
  EXPECT_EQ(dict.count(), 1u);
}

TEST_F(VyrnetValues, ADictionaryHoldsAtMost65535Entries) {
  KtVyrnetValueDict dict(&pool);
  char name[16];
  for (uint32_t i = 0; i < 65535; ++i) {
    // The counter makes every name different, n0 to n65534, so no insert is refused as a duplicate
    // and the next refusal can be put down to the limit.
    KtString::format(name, sizeof(name), "n%u", i);
    ASSERT_EQ(dict.insert(KtShortName(name), UInt8::type().createValue(&pool)), KtErr::kOk);
  }
  KtVyrnetValue* extra = UInt8::type().createValue(&pool);
  // The entry after 65535 is refused with a code other than the one for duplicates, and as with
  // those, the value stays with the caller.
  EXPECT_EQ(dict.insert(KtShortName("extra"), extra), KtErr::kNoRoom);
  ktVyrnetFree(&pool, extra);
  dict.clear();
  EXPECT_EQ(dict.count(), 0u);
  EXPECT_EQ(dict.find(KtShortName("n1")), nullptr);
}

TEST_F(VyrnetValues, ContainersCopyDeeplyOnTheirOwnAllocator) {
  Owned source(pool, Dict::type());
  auto& dict = source.as<KtVyrnetValueDict>();
  KtVyrnetValue* list = Vector::type().createValue(&pool);
  auto& vector = *static_cast<KtVyrnetValueVector*>(list->getData());
  for (const char* text : {"a", "bb"}) {
    KtVyrnetValue* s = DString::type().createValue(&pool);
    ASSERT_EQ(s->fromText(text), KtErr::kOk);
    ASSERT_EQ(vector.append(s), KtErr::kOk);
  }
  ASSERT_EQ(dict.insert(KtShortName("list"), list), KtErr::kOk);
  KtVyrnetValue* blob = Blob::type().createValue(&pool);
  KtBlob::BufferInterface* buffer = static_cast<KtBlob*>(blob->getData())->getBuffer();
  ASSERT_EQ(buffer->reserve(3), KtErr::kOk);
  std::memcpy(buffer->getData(), "xyz", 3);
  buffer->setSize(3);
  ASSERT_EQ(dict.insert(KtShortName("blob"), blob), KtErr::kOk);

  // A deep copy has to reach through three levels here: the dictionary, the list in it and the
  // strings in the list. The checks below compare addresses as well as contents, since a shared
  // pointer would have the right contents too.
  KtVyrnetValue* copy = source.value->clone(&pool);
  ASSERT_NE(copy, nullptr);
  auto& copied = *static_cast<KtVyrnetValueDict*>(copy->getData());
  EXPECT_EQ(copied.count(), 2u);
  auto* copiedList = static_cast<KtVyrnetValueVector*>(copied.find(KtShortName("list"))->getData());
  ASSERT_EQ(copiedList->size(), 2u);
  EXPECT_NE(copiedList->at(1), vector.at(1));
  EXPECT_STREQ(static_cast<KtDynamicString*>(copiedList->at(1)->getData())->c_str(), "bb");
  // The list has two elements, so index 2 is the first one past the end. at() answers null there,
  // and a caller may walk until it does.
  EXPECT_EQ(copiedList->at(2), nullptr);
  auto* copiedBlob = static_cast<KtBlob*>(copied.find(KtShortName("blob"))->getData());
  ASSERT_NE(copiedBlob->getBuffer(), buffer);
  EXPECT_EQ(copiedBlob->getSize(), 3u);
  EXPECT_EQ(std::memcmp(copiedBlob->getBuffer()->getConstData(), "xyz", 3), 0);
  ktVyrnetFree(&pool, copy);
}

TEST_F(VyrnetValues, CopiesThatRunOutOfMemoryFailWithoutLeaking) {
  Owned source(pool, Dict::type());
  auto& dict = source.as<KtVyrnetValueDict>();
  for (const char* name : {"a", "b", "c"}) {
    KtVyrnetValue* s = DString::type().createValue(&pool);
    ASSERT_EQ(s->fromText(name), KtErr::kOk);
    ASSERT_EQ(dict.insert(KtShortName(name), s), KtErr::kOk);
  }
  // The map retries a refused table on its next insert, so a refusal ends in 0 or 12.
  int64_t refused = 0;
  for (int64_t n = 0; n < 1000; ++n) {
    KtFailingPool failing(pool, n);
    KtErrorCode code = 0;
    {
      KtVyrnetValueDict target(&failing);
      code = target.assign(dict);
      // kOk promises a complete copy: even if an allocation was refused on the way, the three
      // entries must be there. The scope around target frees whatever a failed copy has left
      // before the live blocks are counted.
      if (code == 0) {
        EXPECT_EQ(target.count(), 3u);
      }
    }
    EXPECT_TRUE(code == KtErr::kOk || code == KtErr::kNoMemory) << n;
    EXPECT_EQ(failing.liveBlocks(), 0u) << n;
    if (!failing.injected()) break;
    refused += code == KtErr::kNoMemory;
  }
  EXPECT_GT(refused, 3);
}

TEST_F(VyrnetValues, BlobBuffersReserveAfreshAndReportNoRoom) {
  // The cast selects the constructor that wraps another pool. Without it the argument is itself a
  // KtFailingPool, and the copy constructor would be chosen.
  KtFailingPool failing(static_cast<KtIAllocPool&>(pool));
  KtBlobBufferDynamic buffer(&failing);
  ASSERT_EQ(buffer.reserve(4), KtErr::kOk);
  buffer.setSize(4);
  ASSERT_EQ(buffer.reserve(2), KtErr::kOk);  // room enough: only the size goes back to 0
  EXPECT_EQ(buffer.getCapacity(), 4u);
  EXPECT_EQ(buffer.getSize(), 0u);
  // Counting starts again at this call, so 0 means the next allocation, although the pool has
  // already served one for the 4 bytes.
  failing.failAt(0);
  // The old buffer is given up before the larger one is requested. A failed reserve therefore
  // leaves no data and a capacity of 0, not the former 4 bytes.
  EXPECT_EQ(buffer.reserve(8), KtErr::kNoMemory);
  EXPECT_EQ(buffer.getCapacity(), 0u);
  EXPECT_EQ(buffer.getData(), nullptr);
  EXPECT_TRUE(KtObjectTypeInfo::isA(buffer.getType(), &KtBlob::BufferInterface::s_typeInfo));
  EXPECT_TRUE(KtObjectTypeInfo::isA(&KtBlobBufferStatic::s_typeInfo, &KtBlob::BufferInterface::s_typeInfo));
}

TEST_F(VyrnetValues, TimestampsCountSecondsSince1970) {
  KtVyrnetUtcTimestamp stamp;
  EXPECT_EQ(stamp.seconds, 0u);
  uint32_t now = stamp.setNow();
  EXPECT_EQ(stamp.seconds, now);
  // A lower bound in November 2023, which tells seconds since 1970 from a smaller unit or another
  // epoch. The test relies on the machine's clock being set later than that.
  EXPECT_GT(now, 1700000000u);
  stamp.clear();
  EXPECT_EQ(stamp.seconds, 0u);
}

TEST_F(VyrnetValues, AVectorCopySkipsWhatItCannotCopyAndSaysSo) {
  KtVyrnetValueVector source(&pool);
  for (const char* text : {"one", "two", "three"}) {
    KtVyrnetValue* s = DString::type().createValue(&pool);
    ASSERT_EQ(s->fromText(text), KtErr::kOk);
    ASSERT_EQ(source.append(s), KtErr::kOk);
  }
  KtFailingPool failing(static_cast<KtIAllocPool&>(pool));
  KtVyrnetValueVector target(&failing);
  // Allocation 0 is the array, 1 the first copy's object: the first element is skipped.
  failing.failAt(1);
  // The copy goes on after the refusal, so the target holds "two" and "three" and the positions
  // have moved up by one. The code is the sign that something is missing; a non-empty target is
  // not proof of success.
  EXPECT_EQ(target.assign(source), KtErr::kNoMemory);
  ASSERT_EQ(target.size(), 2u);
  EXPECT_STREQ(static_cast<KtDynamicString*>(target.at(0)->getData())->c_str(), "two");
  EXPECT_EQ(target.at(2), nullptr);
  failing.failAt(KtFailingPool::kNever);
  // Assigning again replaces the two elements left from the failed copy instead of adding to them:
  // the size is 3, not 5.
  EXPECT_EQ(target.assign(source), KtErr::kOk);
  EXPECT_EQ(target.size(), 3u);
}
