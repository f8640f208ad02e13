// Binding and walking "!pkg" value package images, and the malformed images bind refuses.
#include "base/value/kt_value.h"
#include "base/value/kt_value_package.h"
#include "base/value/kt_value_type.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// Or-ed with a byte offset, this flag makes a word that refers to a section. A word without it is
// a value handle: bucket number in the top byte, element index below, so (1u << 24) | 1 is element
// 1 of bucket 1.
constexpr uint32_t kPackageWord = KtValuePackage::kPresent;

// Lays out: header, bucket array {strings, int32 bucket, vector3 bucket}, root dictionary
// {"Speed" -> int32[1], "tint" -> vector3[0], "Items" -> list, "speed" -> int32[0]}, list {int32[0], "kart"}.
struct Image {
  std::vector<uint8_t> bytes;
  // Appends one word and returns its offset, which lets a placeholder be patched once its target
  // has been laid out. The memcpy avoids any demand on the alignment of the byte vector.
  uint32_t put(uint32_t w) {
    uint32_t at = uint32_t(bytes.size());
    bytes.resize(at + 4);
    std::memcpy(&bytes[at], &w, 4);
    return at;
  }
  void set(uint32_t at, uint32_t w) { std::memcpy(&bytes[at], &w, 4); }
  uint32_t get(uint32_t at) const {
    uint32_t w;
    std::memcpy(&w, &bytes[at], 4);
    return w;
  }
  uint32_t strings = 0, vca = 0, root = 0, list = 0, intBucket = 0;
  uint32_t sSpeed = 0, sTint = 0, sItems = 0, sLower = 0, sKart = 0;

  // Stores a length byte, the text and a terminator, and returns the offset from base. "Speed"
  // takes 1 + 5 + 1 = 7 bytes, so it lies at 0 and "tint" at 7. The length byte limits a string to
  // 255 characters.
  uint32_t addString(const char* s, uint32_t base) {
    uint32_t at = uint32_t(bytes.size());
    bytes.push_back(uint8_t(std::strlen(s)));
    bytes.insert(bytes.end(), s, s + std::strlen(s) + 1);
    return at - base;
  }

  Image() {
    put(ktValueTypeCode("!pkg"));
    put(0);
    // Placeholders at offsets 8 and 12, filled at the end of the constructor. The malformed cases
    // rely on the bucket array word being at 12.
    uint32_t rootWord = put(0), bucketWord = put(0);
    vca = put(ktValueTypeCode("!vca"));
    put(3);
    uint32_t b0 = put(0), b1 = put(0), b2 = put(0);
    strings = put(ktValueTypeCode("!sbi"));
    put(0);
    uint32_t base = strings + 8;
    sSpeed = addString("Speed", base);
    sTint = addString("tint", base);
    sItems = addString("Items", base);
    sLower = addString("speed", base);
    sKart = addString("kart", base);
    while (bytes.size() % 16) bytes.push_back(0);
    // The strings end at byte 77 and the padding brings that to 80. The four header words then put
    // the first int32 at 96, again a multiple of 16.
    intBucket = put(ktValueTypeCode("!vbi"));
    put(ktValueTypeCode("si32"));
    put(0);
    put(0);
    put(uint32_t(-7));
    put(42);
    uint32_t vecBucket = put(ktValueTypeCode("!vbi"));
    put(ktValueTypeCode("vec3"));
    put(0);
    put(0);
    float v[4] = {1, 2, 3, 0};
    for (float f : v) {
      uint32_t w;
      std::memcpy(&w, &f, 4);
      put(w);
    }
    list = put(ktValueTypeCode("!ili"));
    put(2);
    put((1u << 24) | 0);
    // A string handle is the string's offset within bucket 0, so the top byte is zero and the bare
    // offset serves as the handle.
    put(sKart);
    // The root comes after the list because its "Items" entry needs the list's offset.
    root = put(ktValueTypeCode("!idi"));
    put(4);
    // An entry is two words, the name's string offset and then the value word. Counting from the
    // root, the first entry is at 8 and 12, and the value word of "Items" is at 28.
    put(sSpeed), put((1u << 24) | 1);
    put(sTint), put((2u << 24) | 0);
    put(sItems), put(kPackageWord | list);
    put(sLower), put((1u << 24) | 0);
    set(rootWord, kPackageWord | root);
    set(bucketWord, kPackageWord | vca);
    set(b0, kPackageWord | strings);
    set(b1, kPackageWord | intBucket);
    set(b2, kPackageWord | vecBucket);
  }
};

// Accepts one kind, given by name, and keeps the text of the last value visited. A refused visit
// leaves the earlier text in place.
struct Recorder final : KtValueVisitor {
  explicit Recorder(const char* kind) : type(KtValueType::findByName(KtShortName(kind))) {}
  const KtValueType* getType() const override { return type; }
  void visit(KtValue& v) override {
    char buf[128];
    (void)v.toText(buf, sizeof(buf));
    text = buf;
  }
  const KtValueType* type;
  std::string text;
};
} // namespace

TEST(ValuePackage, BindAndWalkWithoutWritingTheImage) {
  Image img;
  // Kept for comparison at the end, to show that binding, lookups and visits wrote nothing into
  // the image.
  const std::vector<uint8_t> before = img.bytes;
  KtValuePackage pkg;
  ASSERT_EQ(pkg.bind(img.bytes.data(), uint32_t(img.bytes.size())), KtErr::kOk);
  KtValuePackageSection root, again;
  ASSERT_EQ(KtValuePackage::getIdSection(pkg.root(), root), KtErr::kOk);
  ASSERT_EQ(KtValuePackage::getIdSection(pkg.root(), again), KtErr::kOk);  // opened twice: same section
  EXPECT_EQ(root.section, again.section);

  Recorder ints("int32");
  // "SPEED" matches "Speed" first, whose handle is element 1 of the int32 bucket, 42. Had the
  // later "speed" entry won, the result would be -7.
  EXPECT_EQ(KtValuePackage::visitValueByName(root, KtShortName("SPEED"), ints), KtErr::kOk);
  EXPECT_EQ(ints.text, "42");  // names differing only in case: the first entry wins
  Recorder vec("vector3");
  EXPECT_EQ(KtValuePackage::visitValueByName(root, KtShortName("tint"), vec), KtErr::kOk);
  EXPECT_EQ(vec.text, "1,2,3");
  EXPECT_EQ(KtValuePackage::visitValueByName(root, KtShortName("tint"), ints), KtErr::kMissingObject);  // kind mismatch

  // A marker value, to prove that a failed search leaves the output word alone.
  uint32_t word = 0xDEAD;
  EXPECT_EQ(KtValuePackage::findHandleByName(root, KtShortName("absent"), word), KtErr::kNoSuchEntry);
  EXPECT_EQ(word, 0xDEADu);
  ASSERT_EQ(KtValuePackage::findHandleByName(root, KtShortName("items"), word), KtErr::kOk);
  KtValuePackageSection list;
  // The word found under "items" has to be opened as a section before it can be read as a list.
  ASSERT_EQ(KtValuePackage::getItemListSection(pkg.openSection(word), list), KtErr::kOk);
  ASSERT_EQ(KtValuePackage::getCount(list), 2u);
  uint32_t h = 0;
  ASSERT_EQ(KtValuePackage::getListHandle(list, 1, h), KtErr::kOk);
  Recorder strings("sstring");
  ASSERT_EQ(pkg.visitHandle(h, strings), KtErr::kOk);
  EXPECT_EQ(strings.text, "kart");
  // The list has two items, so index 2 is the first one out of range.
  EXPECT_EQ(KtValuePackage::getListHandle(list, 2, h), KtErr::kOutOfRange);

  KtShortName name;
  ASSERT_EQ(KtValuePackage::getNameAt(root, 1, name), KtErr::kOk);
  EXPECT_STREQ(name.text, "tint");
  int32_t value = 0;
  ASSERT_EQ(pkg.copyValue((1u << 24) | 0, &value, sizeof(value)), KtErr::kOk);
  EXPECT_EQ(value, -7);
  // Two bytes cannot hold a four-byte int32, so the copy is refused rather than cut.
  EXPECT_EQ(pkg.copyValue((1u << 24) | 0, &value, 2), KtErr::kOverflow);
  EXPECT_EQ(pkg.visitHandle(3u << 24, ints), KtErr::kMissingObject);  // bucket 3 of 3
  EXPECT_EQ(img.bytes, before);
  // Binding never changes the image, so a second bind succeeds alike.
  EXPECT_EQ(pkg.bind(img.bytes.data(), uint32_t(img.bytes.size())), KtErr::kOk);
}

TEST(ValuePackage, OnlyStringBucketBindsAndValueHandlesFail) {
  Image img;
  // Lowers the bucket count from 3 to 1. The other two bucket words remain in the image but now
  // lie past the end of the array.
  img.set(img.vca + 4, 1);
  img.set(img.root + 4, 0);  // no entries refer to the value buckets now
  KtValuePackage pkg;
  ASSERT_EQ(pkg.bind(img.bytes.data(), uint32_t(img.bytes.size())), KtErr::kOk);
  Recorder ints("int32");
  KtCaptureLog log;
  // The bind succeeded, so a handle into a bucket that is not there has to be caught at the visit.
  EXPECT_EQ(pkg.visitHandle(1u << 24, ints), KtErr::kMissingObject);
}

TEST(ValuePackage, MalformedImagesAnswerTheirCode) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers and reach the image
    // through the offsets it recorded.
    void (*spoil)(Image&);
    uint32_t size;  // 0: the whole image; 1: the image less its last word
    KtErrorCode code;
  };
  // A wrong package tag, a size below the 16-byte header and a wrong bucket array tag answer
  // kIoError; the remaining cases answer kMissingObject. Values are chosen to miss their limit
  // clearly: the int32 bucket has 2 elements against index 5000, and a length of 200 from offset
  // 44 runs past the 192-byte image.
  const Case cases[] = {
      {"not a package", [](Image& i) { i.set(0, 0); }, 0, KtErr::kIoError},
      {"too short for a header", [](Image&) {}, 12, KtErr::kIoError},
      {"bucket array tag", [](Image& i) { i.set(i.vca, 0); }, 0, KtErr::kIoError},
      {"no bucket array", [](Image& i) { i.set(12, i.vca); }, 0, KtErr::kMissingObject},
      {"bucket array outside", [](Image& i) { i.set(12, kPackageWord | 0x7FFFF0); }, 0, KtErr::kMissingObject},
      {"bucket count beyond image", [](Image& i) { i.set(i.vca + 4, 100000); }, 0, KtErr::kMissingObject},
      {"string bucket tag", [](Image& i) { i.set(i.strings, 0); }, 0, KtErr::kMissingObject},
      {"unknown kind", [](Image& i) { i.set(i.intBucket + 4, 0x12345678); }, 0, KtErr::kMissingObject},
      {"string kind in image", [](Image& i) { i.set(i.intBucket + 4, ktValueTypeCode("sstr")); }, 0, KtErr::kMissingObject},
      {"dictionary count", [](Image& i) { i.set(i.root + 4, 1000); }, 0, KtErr::kMissingObject},
      {"dictionary tag", [](Image& i) { i.set(i.root, 0); }, 0, KtErr::kMissingObject},
      {"element index", [](Image& i) { i.set(i.root + 12, (1u << 24) | 5000); }, 0, KtErr::kMissingObject},
      {"handle bucket", [](Image& i) { i.set(i.root + 12, 7u << 24); }, 0, KtErr::kMissingObject},
      {"string offset", [](Image& i) { i.set(i.root + 8, 90000); }, 0, KtErr::kMissingObject},
      {"string length", [](Image& i) { i.bytes[i.strings + 8 + i.sSpeed] = 200; }, 0, KtErr::kMissingObject},
      {"list count", [](Image& i) { i.set(i.list + 4, 0x40000000); }, 0, KtErr::kMissingObject},
      {"section loop", [](Image& i) { i.set(i.root + 28, kPackageWord | i.root); }, 0, KtErr::kMissingObject},
      {"list holding its own dictionary", [](Image& i) { i.set(i.list + 8, kPackageWord | i.root); }, 0, KtErr::kMissingObject},
      {"list item section outside", [](Image& i) { i.set(i.list + 8, kPackageWord | 0x7FFFF0); }, 0, KtErr::kMissingObject},
      {"cut image", [](Image& i) { (void)i; }, 1, KtErr::kMissingObject},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case so that one case's damage does not carry over to the next.
    Image img;
    c.spoil(img);
    KtValuePackage pkg;
    KtCaptureLog log;
    uint32_t whole = uint32_t(img.bytes.size());
    // Sizes 0 and 1 are selectors, not lengths. For "cut image" the bind is told 188 of 192 bytes,
    // which cuts off the value word of the last root entry.
    EXPECT_EQ(pkg.bind(img.bytes.data(), c.size == 0 ? whole : c.size == 1 ? whole - 4 : c.size), c.code);
    EXPECT_FALSE(log.lines().empty());
    KtValuePackageSection root;
    // A refused bind must not leave a half-bound package: its root cannot be opened afterwards.
    EXPECT_EQ(KtValuePackage::getIdSection(pkg.root(), root), KtErr::kMissingObject);  // nothing readable
  }
  KtValuePackage pkg;
  EXPECT_EQ(pkg.bind(nullptr, 100), KtErr::kMissingObject);
}
