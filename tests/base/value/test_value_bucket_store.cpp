// The value bucket store, its buckets and bucket containers, by hand and from "!pkg" images.
#include "base/core/memory/kt_memory_system.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_bucket.h"
#include "base/value/kt_value_bucket_container.h"
#include "base/value/kt_value_bucket_store.h"
#include "base/value/kt_value_package.h"
#include "base/value/kt_value_type.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// Marks a word as the byte offset of a section. A word without it is a value handle, with the
// bucket in the top 8 bits and the element in the low 24.
constexpr uint32_t P = KtValuePackage::kPresent;

// A null value becomes a text of its own, so a failed lookup shows up as a mismatch in the calling
// test instead of a crash.
std::string text(const KtValue* v) {
  if (v == nullptr) return "(none)";
  char buf[300];
  EXPECT_EQ(v->toText(buf, sizeof(buf)), KtErr::kOk);
  return buf;
}

// The kinds the tests give their stores, with the template definitions' capacities.
const char* const kKinds[11] = {"int32", "uint32", "float", "bool", "vector3", "vector4",
                                "quat",  "rgba",   "shortname", "assetguid", "matrix4"};

// The string bucket has to be added first and becomes bucket 0, so kKinds[i] lands in bucket i +
// 1: int32 in 1, float in 3, vector3 in 5, shortname in 9. The first error ends the loop and is
// returned.
KtErrorCode fillStandard(KtValueBucketStore& store) {
  KtErrorCode err = store.addStringBucket();
  for (uint32_t i = 0; i < 11 && err == KtErr::kOk; ++i)
    err = store.addBucket(KtValueType::named(kKinds[i]), KtValueBucketStore::kBucketCapacities[i]);
  return err;
}

// Lays out: buckets {strings, int32 [5, -7, 9, 99], vector3 [(1,2,3)], shortname ["alias"]};
// root {"speed" -> int32[1], "tint" -> vector3[0], "label" -> "kart", "child" -> {"speed" ->
// int32[2]}, shortname[0] -> int32[0]}; a dictionary "loop" outside the tree refers to itself.
// No handle reaches int32[3].
struct Package {
  std::vector<uint8_t> b;
  // Byte offsets of the sections from the start of the image, which the tests use to spoil single
  // words.
  uint32_t vca = 0, strings = 0, ints = 0, vecs = 0, names = 0, root = 0, child = 0, loop = 0;
  // String offsets count from the first item of the string section, not from the start of the
  // image, and serve directly as handles into bucket 0.
  uint32_t sSpeed = 0, sTint = 0, sLabel = 0, sKart = 0, sChild = 0;

  // Appends one word and returns its offset, so that a placeholder can be filled in later with
  // set.
  uint32_t put(uint32_t w) {
    uint32_t at = uint32_t(b.size());
    b.resize(at + 4);
    std::memcpy(&b[at], &w, 4);
    return at;
  }
  void set(uint32_t at, uint32_t w) { std::memcpy(&b[at], &w, 4); }
  void putFloat(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    put(w);
  }
  // An item is a length byte, the characters and a terminating zero. The 8 skipped bytes are the
  // section's header, so "speed" gets offset 0 and, after its 7 bytes, "tint" gets 7. The member
  // strings must be set before the first call.
  uint32_t addString(const char* s) {
    uint32_t at = uint32_t(b.size());
    b.push_back(uint8_t(std::strlen(s)));
    b.insert(b.end(), s, s + std::strlen(s) + 1);
    return at - (strings + 8);
  }
  // Pads to a 16-byte boundary first; as the header is 16 bytes too, the elements also start on
  // such a boundary. The code must be a literal of four characters, because the cast reads it as
  // an array of five with the terminator.
  uint32_t bucket(const char* code) {
    while (b.size() % 16) b.push_back(0);
    uint32_t at = put(ktValueTypeCode("!vbi"));
    put(ktValueTypeCode(*reinterpret_cast<const char(*)[5]>(code)));
    put(0), put(0);
    return at;
  }

  Package() {
    // The last two header words stay zero until the root and the bucket list have offsets; the end
    // of the constructor fills them in.
    put(ktValueTypeCode("!pkg")), put(0), put(0), put(0);
    vca = put(ktValueTypeCode("!vca"));
    // Four buckets, then one empty slot for each, at vca + 8 to vca + 20. Their order here sets
    // the bucket numbers that the image's handles use.
    put(4), put(0), put(0), put(0), put(0);
    strings = put(ktValueTypeCode("!sbi"));
    put(0);
    sSpeed = addString("speed"), sTint = addString("tint"), sLabel = addString("label");
    sKart = addString("kart"), sChild = addString("child");
    ints = bucket("si32");
    for (int32_t v : {5, -7, 9, 99}) put(uint32_t(v));
    vecs = bucket("vec3");
    // A vector3 element takes four floats in the image, the last being filler.
    for (float f : {1.0f, 2.0f, 3.0f, 0.0f}) putFloat(f);
    names = bucket("shnm");
    KtShortName alias("alias");
    b.insert(b.end(), alias.text, alias.text + 16);
    // A dictionary is its tag, an entry count and then pairs of name and value. This one comes
    // before the root because the root's entry needs its offset.
    child = put(ktValueTypeCode("!idi"));
    put(1), put(sSpeed), put(1u << 24 | 2);
    root = put(ktValueTypeCode("!idi"));
    // Four names are plain string offsets. The fifth is a handle to shortname[0], so a loader has
    // to resolve names from either bucket. Only the "child" value carries the present flag, which
    // makes it a nested dictionary instead of a value.
    put(5);
    put(sSpeed), put(1u << 24 | 1);
    put(sTint), put(2u << 24 | 0);
    put(sLabel), put(sKart);
    put(sChild), put(P | child);
    put(3u << 24 | 0), put(1u << 24 | 0);
    // Its single entry points back to its own offset. Nothing under the root refers to it, so it
    // does not disturb the loads that start there.
    loop = put(ktValueTypeCode("!idi"));
    put(1), put(sChild), put(P | loop);
    set(8, P | root), set(12, P | vca);
    set(vca + 8, P | strings), set(vca + 12, P | ints), set(vca + 16, P | vecs), set(vca + 20, P | names);
  }
  KtErrorCode bind(KtValuePackage& pkg) { return pkg.bind(b.data(), uint32_t(b.size())); }
};
} // namespace

TEST(ValueBucketStore, AddsPacksAndSharesValuesByKind) {
  // The pool is declared outside the block so that the store is gone before the pool is checked
  // for leftovers.
  KtFailingPool pool(KtMemorySystem::getDefault());
  {
    KtValueBucketStore store(&pool);
    ASSERT_EQ(fillStandard(store), KtErr::kOk);
    EXPECT_STREQ(store.getType()->shortName, "ValBucketStore");
    // Both string kinds resolve to the one string bucket, while a kind without a bucket gives -1.
    EXPECT_EQ(store.findBucket(KtValueType::named("sstring")), 0);
    EXPECT_EQ(store.findBucket(KtValueType::named("dstring")), 0);
    EXPECT_EQ(store.findBucket(KtValueType::named("int32")), 1);
    EXPECT_EQ(store.findBucket(KtValueType::named("int8")), -1);

    uint32_t a = 0, b = 0, s = 0, d = 0, again = 0;
    ASSERT_EQ(store.addValueFromText(KtValueType::named("int32"), a, "41"), KtErr::kOk);
    ASSERT_EQ(store.addValueFromText(KtValueType::named("int32"), b, "42"), KtErr::kOk);
    EXPECT_EQ(a, 1u << 24 | 0);
    EXPECT_EQ(b, 1u << 24 | 1);
    // Each getValue on a bucket redirects the same reference value, so its text has to be read
    // before the next lookup in that bucket.
    KtValue* first = store.getValue(a);
    KtValue* second = store.getValue(b);
    EXPECT_EQ(first, second);  // the bucket's one reference value, now at the second element
    EXPECT_EQ(text(second), "42");

    // Texts are stored once; the index is the item's byte offset.
    ASSERT_EQ(store.addValueFromText(KtValueType::named("sstring"), s, "kart"), KtErr::kOk);
    KtOwnedValue dynamic(KtValueType::named("dstring"));
    ASSERT_EQ(dynamic.fromText("wheel"), KtErr::kOk);
    ASSERT_EQ(store.addValue(dynamic, d), KtErr::kOk);  // a "dstring" lands in the "sstring" bucket
    ASSERT_EQ(store.addValueFromText(KtValueType::named("sstring"), again, "kart"), KtErr::kOk);
    EXPECT_EQ(s, 0u);
    // "kart" takes 1 + 4 + 1 = 6 bytes, so "wheel" starts at 6 and, with its own 7 bytes, brings
    // the bucket's count to 13. For strings the count is in bytes, not items.
    EXPECT_EQ(d, 6u);
    EXPECT_EQ(again, s);
    EXPECT_EQ(store.getBucket(0)->getCount(), 13u);
    EXPECT_EQ(text(store.getValue(d)), "wheel");
    EXPECT_EQ(store.getValue(3), nullptr);  // inside an item, not its start
    KtOwnedValue copied(KtValueType::named("dstring"));
    ASSERT_EQ(store.getBucket(0)->copyElement(6, copied), KtErr::kOk);
    EXPECT_EQ(text(&copied), "wheel");

    // Equal names share one element.
    uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(store.addValueFromText(KtValueType::named("shortname"), n1, "wheel"), KtErr::kOk);
    ASSERT_EQ(store.addValueFromText(KtValueType::named("shortname"), n2, "wheel"), KtErr::kOk);
    EXPECT_EQ(n1, n2);

    KtCaptureLog log;
    // A recognisable start value: the three refused adds below must leave the caller's handle as
    // it was.
    uint32_t h = 0xDEAD;
    EXPECT_EQ(store.addValueFromText(KtValueType::named("int8"), h, "1"), KtErr::kNotFound);
    EXPECT_EQ(store.addValueFromText(KtValueType::named("int32"), h, "x"), KtErr::kInvalid);  // the kind's code
    EXPECT_EQ(store.addValueFromText(KtValueType::named("sstring"), h, std::string(256, 'a').c_str()), KtErr::kOverflow);
    EXPECT_EQ(h, 0xDEADu);
    // The store has buckets 0 to 11, so 12 is the first number past the end.
    EXPECT_EQ(store.getValue(12u << 24), nullptr);
    EXPECT_EQ(store.getValue(1u << 24 | 2), nullptr);
    // The destination must already be of the bucket's kind; an int32 is not converted to a float.
    KtOwnedValue f(KtValueType::named("float"));
    EXPECT_EQ(store.getBucket(1)->copyElement(0, f), KtErr::kInvalid);
    KtOwnedValue i(KtValueType::named("int32"));
    EXPECT_EQ(store.getBucket(1)->copyElement(2, i), KtErr::kOutOfRange);
    ASSERT_EQ(store.getBucket(1)->copyElement(0, i), KtErr::kOk);
    EXPECT_EQ(text(&i), "41");
  }
  EXPECT_TRUE(ktPoolIsEmpty(pool));
}

TEST(ValueBucketStore, EqualValuesShareOneElementByTheirKindsEquality) {
  KtValueBucketStore store(&KtMemorySystem::getDefault());
  ASSERT_EQ(fillStandard(store), KtErr::kOk);
  // The two zeros differ in their bits yet compare equal, so sharing cannot rest on a comparison
  // of bytes. A vector3 is read from four numbers but its equality skips the fourth, which a
  // vector4 does count.
  const struct {
    const char* kind;
    const char* first;
    const char* second;
    bool shared;
  } cases[] = {
      {"float", "0.0", "-0.0", true},
      {"int32", "7", "7", true},
      {"vector3", "1,2,3,4", "1,2,3,9", true},
      {"vector4", "1,2,3,4", "1,2,3,9", false},
  };
  for (const auto& c : cases) {
    uint32_t a = 0, b = 0;
    ASSERT_EQ(store.addValueFromText(KtValueType::named(c.kind), a, c.first), KtErr::kOk) << c.kind;
    ASSERT_EQ(store.addValueFromText(KtValueType::named(c.kind), b, c.second), KtErr::kOk) << c.kind;
    EXPECT_EQ(a == b, c.shared) << c.kind << " " << c.first << " " << c.second;
  }
  uint32_t h = 0;
  // 127 is the largest value a signed length byte can hold, so this text is the longest one
  // accepted.
  EXPECT_EQ(store.addValueFromText(KtValueType::named("sstring"), h, std::string(127, 'a').c_str()), KtErr::kOk);
  EXPECT_EQ(store.addValueFromText(KtValueType::named("sstring"), h, std::string(128, 'a').c_str()), KtErr::kOverflow)
      << "a length byte is signed: longer texts are refused, not cut";
}

TEST(ValueBucketStore, BucketsHaveFixedCapacities) {
  KtValueBucketStore store(&KtMemorySystem::getDefault());
  KtCaptureLog log;
  EXPECT_EQ(store.addBucket(KtValueType::named("int32"), 4), KtErr::kInvalid);  // the string bucket comes first
  ASSERT_EQ(store.addStringBucket(8), KtErr::kOk);
  EXPECT_EQ(store.addStringBucket(8), KtErr::kInvalid);
  EXPECT_EQ(store.addBucket(KtValueType::named("dstring"), 4), KtErr::kInvalid);
  // A handle has 24 bits for the element, enough for 0x1000000 of them; this asks for one more.
  EXPECT_EQ(store.addBucket(KtValueType::named("int32"), 0x1000001), KtErr::kInvalid);
  ASSERT_EQ(store.addBucket(KtValueType::named("int32"), 2), KtErr::kOk);
  // A kind has at most one bucket, since lookups by kind must have a single answer.
  EXPECT_EQ(store.addBucket(KtValueType::named("int32"), 2), KtErr::kAlreadyExists);

  uint32_t h = 0;
  ASSERT_EQ(store.addValueFromText(KtValueType::named("int32"), h, "1"), KtErr::kOk);
  KtValue* element = store.getValue(h);
  // The address of the element itself is kept, because the reference value is shared and moves on
  // to other elements.
  void* address = element->getData();
  ASSERT_EQ(store.addValueFromText(KtValueType::named("int32"), h, "2"), KtErr::kOk);
  EXPECT_EQ(store.addValueFromText(KtValueType::named("int32"), h, "3"), KtErr::kNoMemory);
  EXPECT_EQ(store.getValue(1u << 24)->getData(), address);  // elements never move
  ASSERT_EQ(store.addValueFromText(KtValueType::named("sstring"), h, "abcd"), KtErr::kOk);  // 6 of 8 bytes
  // "x" needs 3 bytes with its length and terminator, and only 2 of the 8 are left.
  EXPECT_EQ(store.addValueFromText(KtValueType::named("sstring"), h, "x"), KtErr::kNoMemory);
  // A text already held is found before room is asked for, so a full bucket still answers for it.
  ASSERT_EQ(store.addValueFromText(KtValueType::named("sstring"), h, "abcd"), KtErr::kOk);  // already held
}

TEST(ValueBucketContainer, HoldsNamedValuesAndChildrenInTheStore) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  {
    KtValueBucketStore store(&pool);
    ASSERT_EQ(fillStandard(store), KtErr::kOk);
    KtValueBucketContainer* root = nullptr;
    // Room for two values and one child; the refusals below depend on these exact limits.
    ASSERT_EQ(KtValueBucketContainer::create(&pool, &store, 2, 1, root), KtErr::kOk);
    ASSERT_EQ(root->addValueFromText(KtShortName("averyveryverylongname"), KtValueType::named("float"), "1.5"), KtErr::kOk);
    KtOwnedValue label(KtValueType::named("sstring"));
    char buffer[16] = "kart";
    // The value only refers to this buffer, while addValueCopy puts the text into the store's
    // string bucket.
    KtStringRef ref(buffer, sizeof(buffer));
    label.set(&ref);
    ASSERT_EQ(root->addValueCopy(KtShortName("label"), label), KtErr::kOk);
    // A short name keeps 15 characters, so the longer name given above is found under its cut
    // form.
    EXPECT_EQ(text(root->findValue(KtShortName("averyveryverylo"))), "1.5");
    EXPECT_EQ(text(root->findValue(KtShortName("label"))), "kart");
    EXPECT_EQ(root->findValue(KtShortName("absent")), nullptr);

    // Buckets 1 and 3 hold the int32 and float values. A full container has to refuse before it
    // stores the value, or the store would keep an element that no name reaches.
    uint32_t before = store.getBucket(1)->getCount() + store.getBucket(3)->getCount();
    KtCaptureLog log;
    EXPECT_EQ(root->addValueFromText(KtShortName("x"), KtValueType::named("int32"), "1"), KtErr::kNoMemory);  // full
    EXPECT_EQ(store.getBucket(1)->getCount() + store.getBucket(3)->getCount(), before);  // nothing stored

    KtIValueContainer* child = nullptr;
    ASSERT_EQ(root->createContainer(1, 0, child), KtErr::kOk);
    ASSERT_EQ(child->addValueFromText(KtShortName("c"), KtValueType::named("bool"), "1"), KtErr::kOk);
    ASSERT_EQ(root->addContainer(KtShortName("b"), child), KtErr::kOk);  // a temporary name is kept
    KtIValueContainer* other = nullptr;
    ASSERT_EQ(root->createContainer(0, 0, other), KtErr::kOk);
    EXPECT_EQ(root->addContainer(KtShortName("d"), other), KtErr::kNoMemory);
    // A refused child still belongs to the caller and must be destroyed here. The accepted one
    // goes with the root, as the empty pool at the end confirms.
    other->destroy();
    KtIValueContainer* found = root->findContainer(KtShortName("b"));
    // The container keeps the child pointer itself and makes no copy.
    ASSERT_EQ(found, child);
    EXPECT_EQ(text(found->findValue(KtShortName("c"))), "1");
    root->destroy();
  }
  EXPECT_TRUE(ktPoolIsEmpty(pool));
}

TEST(ValueBucketContainer, LoadsAttachedPackages) {
  Package image;
  // Kept to show at the end that neither attaching nor loading writes into the image.
  const std::vector<uint8_t> original = image.b;
  KtValuePackage pkg;
  ASSERT_EQ(image.bind(pkg), KtErr::kOk);
  // The image stores no counts: a bucket holds what the package's handles reach.
  EXPECT_EQ(pkg.getElementCount(0), 33u);  // through the end of "child"
  EXPECT_EQ(pkg.getElementCount(1), 3u);   // int32[3] is reached by no handle
  EXPECT_EQ(pkg.getElementCount(2), 1u);
  EXPECT_EQ(pkg.getElementCount(3), 1u);

  KtFailingPool pool(KtMemorySystem::getDefault());
  {
    KtValueBucketStore store(&pool);
    ASSERT_EQ(fillStandard(store), KtErr::kOk);
    ASSERT_EQ(store.attachPackage(pkg), KtErr::kOk);
    EXPECT_EQ(store.getBucket(1)->getCount(), 3u);
    KtValueBucketContainer* root = nullptr;
    // Created with no room at all: the load has to size the container from the dictionary.
    ASSERT_EQ(KtValueBucketContainer::create(&pool, &store, 0, 0, root), KtErr::kOk);
    ASSERT_EQ(root->loadFromPackage(pkg.root()), KtErr::kOk);
    // The root's five entries split into four values and the one nested dictionary.
    EXPECT_EQ(root->getValueCount(), 4u);
    EXPECT_EQ(root->getContainerCount(), 1u);
    EXPECT_EQ(text(root->findValue(KtShortName("speed"))), "-7");
    // The image calls its vector3 bucket number 2, but in this store vector3 is bucket 5. The load
    // must therefore translate bucket numbers by kind and cannot use the image's handles as they
    // are.
    EXPECT_EQ(text(root->findValue(KtShortName("tint"))), "1,2,3");
    EXPECT_EQ(text(root->findValue(KtShortName("label"))), "kart");
    EXPECT_EQ(text(root->findValue(KtShortName("alias"))), "5");  // a name from the name bucket
    KtIValueContainer* child = root->findContainer(KtShortName("child"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(text(child->findValue(KtShortName("speed"))), "9");
    // Names are shared through the store: "speed" of root and child is one element.
    EXPECT_EQ(root->getValueEntry(0).name,
              static_cast<KtValueBucketContainer*>(child)->getValueEntry(0).name);
    // The container goes before the store, which holds its names and values.
    root->destroy();
  }
  EXPECT_TRUE(ktPoolIsEmpty(pool));
  EXPECT_EQ(image.b, original);
}

TEST(ValueBucketStore, RefusedAttachLeavesTheStoreEmpty) {
  struct Case {
    const char* name;
    bool bind;
    // Changes the image before it is bound, whereas prepare changes the store before the attach.
    void (*spoil)(Package&);
    void (*prepare)(KtValueBucketStore&);
    KtErrorCode code;
  };
  // The word at vecs + 4 is the bucket's kind code. Replacing it gives either a kind the store has
  // no bucket for, or a second int32 bucket. Both images still bind, so it is the attach that has
  // to refuse them.
  const Case cases[] = {
      {"unbound package", false, [](Package&) {}, [](KtValueBucketStore&) {}, KtErr::kMissingObject},
      {"kind without a bucket", true, [](Package& p) { p.set(p.vecs + 4, ktValueTypeCode("si08")); },
       [](KtValueBucketStore&) {}, KtErr::kNotFound},
      {"two buckets of one kind", true, [](Package& p) { p.set(p.vecs + 4, ktValueTypeCode("si32")); },
       [](KtValueBucketStore&) {}, KtErr::kMissingObject},
      {"bucket already holds values", true, [](Package&) {},
       [](KtValueBucketStore& s) {
         uint32_t h;
         ASSERT_EQ(s.addValueFromText(KtValueType::named("vector3"), h, "0,0,0"), KtErr::kOk);
       },
       KtErr::kAlreadyExists},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Package image;
    c.spoil(image);
    KtValuePackage pkg;
    if (c.bind) {
      ASSERT_EQ(image.bind(pkg), KtErr::kOk);
    }
    KtValueBucketStore store(&KtMemorySystem::getDefault());
    ASSERT_EQ(fillStandard(store), KtErr::kOk);
    c.prepare(store);
    KtCaptureLog log;
    EXPECT_EQ(store.attachPackage(pkg), c.code);
    EXPECT_FALSE(log.lines().empty());
    // Strings and int32 come ahead of the vector3 bucket that causes the refusals, so an attach
    // that copied while it checked would leave values in these two.
    EXPECT_EQ(store.getBucket(0)->getCount(), 0u);  // checked before anything was copied
    EXPECT_EQ(store.getBucket(1)->getCount(), 0u);
  }
}

// Buckets smaller than the package's grow to take it (their first sizes are only a start); a
// pool that refuses the growth gives 12 and the store stays empty.
TEST(ValueBucketStore, ASmallBucketGrowsToThePackagesOrAnswers12Empty) {
  Package image;
  KtValuePackage pkg;
  ASSERT_EQ(image.bind(pkg), KtErr::kOk);
  // The package needs 33 string bytes and 3 int32 elements against the 8 and 2 given here, so
  // exactly these two buckets must grow; the vector3 and shortname buckets are large enough.
  const auto smallStore = [](KtValueBucketStore& store) {
    ASSERT_EQ(store.addStringBucket(8), KtErr::kOk);
    ASSERT_EQ(store.addBucket(KtValueType::named("int32"), 2), KtErr::kOk);
    ASSERT_EQ(store.addBucket(KtValueType::named("vector3"), 2), KtErr::kOk);
    ASSERT_EQ(store.addBucket(KtValueType::named("shortname"), 2), KtErr::kOk);
  };
  KtFailingPool pool(KtMemorySystem::getDefault());
  {
    KtValueBucketStore store(&pool);
    smallStore(store);
    ASSERT_EQ(store.attachPackage(pkg), KtErr::kOk);
    EXPECT_EQ(store.getBucket(0)->getCount(), 33u);
    EXPECT_GE(store.getBucket(0)->getCapacity(), 33u);
    EXPECT_EQ(store.getBucket(1)->getCount(), 3u);
    EXPECT_EQ(text(store.getValue(1u << 24 | 2)), "9") << "the last int32 the package holds";
  }
  EXPECT_TRUE(ktPoolIsEmpty(pool)) << "the first storage went back when the bucket grew";
  // One pass for each of the two growths. When the second is refused, the first bucket has already
  // grown and must still report no elements.
  for (int64_t refused : {0, 1}) {
    SCOPED_TRACE(refused);
    KtValueBucketStore store(&pool);
    smallStore(store);
    // Armed only after the small buckets exist, so that the refusal hits the attach and not the
    // setup.
    pool.failAt(refused);
    KtCaptureLog log;
    EXPECT_EQ(store.attachPackage(pkg), KtErr::kNoMemory);
    EXPECT_TRUE(log.contains("no room for")) << log.text();
    for (uint32_t b = 0; b < 4; ++b) EXPECT_EQ(store.getBucket(b)->getCount(), 0u) << b;
    // The pool serves both passes, so it must stop refusing before the next one sets up its store.
    pool.failAt(KtFailingPool::kNever);
  }
}

TEST(ValueBucketContainer, MalformedPackageLoadsAnswerTheirCode) {
  struct Case {
    const char* name;
    bool attach;
    uint32_t (*section)(Package&);  // offset word of the dictionary to load
    void (*spoil)(Package&);
    KtErrorCode code;
  };
  // Every spoiled image still binds and attaches, so the load itself has to notice the fault. The
  // word at root + 8 is the first entry's name, here turned into a handle to an int32. The word at
  // loop + 12 is that entry's value: int32[3] is present in the image, but only three elements
  // were counted from the root, so index 3 is past the bucket's end. The self-referring dictionary
  // must end in an error instead of endless recursion.
  const Case cases[] = {
      {"store not attached", false, [](Package& p) { return P | p.root; }, [](Package&) {}, KtErr::kMissingObject},
      {"list, not a dictionary", true, [](Package& p) { return P | p.ints; }, [](Package&) {}, KtErr::kMissingObject},
      {"absent section", true, [](Package&) { return 0u; }, [](Package&) {}, KtErr::kMissingObject},
      {"dictionary loop", true, [](Package& p) { return P | p.loop; }, [](Package&) {}, KtErr::kMissingObject},
      {"name of a value kind", true, [](Package& p) { return P | p.root; },
       [](Package& p) { p.set(p.root + 8, 1u << 24 | 0); }, KtErr::kMissingObject},
      {"handle outside the tree", true, [](Package& p) { return P | p.loop; },
       [](Package& p) { p.set(p.loop + 12, 1u << 24 | 3); }, KtErr::kMissingObject},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Package image;
    c.spoil(image);
    KtValuePackage pkg;
    ASSERT_EQ(image.bind(pkg), KtErr::kOk);
    KtFailingPool pool(KtMemorySystem::getDefault());
    {
      KtValueBucketStore store(&pool);
      ASSERT_EQ(fillStandard(store), KtErr::kOk);
      if (c.attach) {
        ASSERT_EQ(store.attachPackage(pkg), KtErr::kOk);
      }
      KtValueBucketContainer* root = nullptr;
      ASSERT_EQ(KtValueBucketContainer::create(&pool, &store, 0, 0, root), KtErr::kOk);
      KtCaptureLog log;
      EXPECT_EQ(root->loadFromPackage(pkg.openSection(c.section(image))), c.code);
      EXPECT_FALSE(log.lines().empty());
      // A failed load leaves the container for the caller to destroy, and whatever it had taken by
      // then must go back to the pool.
      root->destroy();
    }
    EXPECT_TRUE(ktPoolIsEmpty(pool));
  }
  // Only an empty container is loaded.
  Package image;
  KtValuePackage pkg;
  ASSERT_EQ(image.bind(pkg), KtErr::kOk);
  KtValueBucketStore store(&KtMemorySystem::getDefault());
  ASSERT_EQ(fillStandard(store), KtErr::kOk);
  ASSERT_EQ(store.attachPackage(pkg), KtErr::kOk);
  KtValueBucketContainer* root = nullptr;
  ASSERT_EQ(KtValueBucketContainer::create(&KtMemorySystem::getDefault(), &store, 1, 0, root), KtErr::kOk);
  // A single value is enough to make the load refuse, and the code differs from the one for a
  // malformed package.
  ASSERT_EQ(root->addValueFromText(KtShortName("a"), KtValueType::named("int32"), "1"), KtErr::kOk);
  KtCaptureLog log;
  EXPECT_EQ(root->loadFromPackage(pkg.root()), KtErr::kInvalid);
  root->destroy();
}

TEST(ValueBucketContainer, EveryRefusedAllocationAnswers12AndGivesBack) {
  Package image;
  KtValuePackage pkg;
  ASSERT_EQ(image.bind(pkg), KtErr::kOk);
  // Repeats the whole sequence of store, attach, container and load, with a different allocation
  // refused in each run.
  int64_t runs = ktRunWithEachAllocationFailing(
      KtMemorySystem::getDefault(),
      [&](KtIAllocPool& pool) -> KtErrorCode {
        KtValueBucketStore store(&pool);
        // A constructor cannot return a code, so a missing capacity is the sign that its
        // reservation failed.
        if (store.buckets.capacity() == 0) return KtErr::kNoMemory;  // the reservation was refused
        KtErrorCode err = fillStandard(store);
        if (err == KtErr::kOk) err = store.attachPackage(pkg);
        KtValueBucketContainer* root = nullptr;
        if (err == KtErr::kOk) err = KtValueBucketContainer::create(&pool, &store, 0, 0, root);
        // The root exists only if create succeeded. It is destroyed whether or not the load
        // worked, and before the store leaves scope.
        if (err == KtErr::kOk) {
          err = root->loadFromPackage(pkg.root());
          root->destroy();
        }
        return err;
      },
      [] { return ::testing::AssertionSuccess(); });
  // A lower bound, so the test cannot pass with only a few allocations tried.
  EXPECT_GT(runs, 14);
}
