// Binding and reading of "!pkg" value package images.
#include "base/value/kt_value_package.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/kt_string_ref.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"

#include <cstring>

namespace {
// Validates a package image in memory and reads it in place, so the image must stay alive while
// the package is used. bind checks the buckets first, then walks the tree of dictionaries and
// lists from the root, checking each handle and recording how much of each bucket is used. Later
// reads go through views opened by root or openSection, whose tag and size are checked again
// before entries are read. Entries lead to nested sections or to handles, which visitHandle and
// copyValue resolve.
constexpr uint32_t kTagPkg = ktValueTypeCode("!pkg");
constexpr uint32_t kTagVca = ktValueTypeCode("!vca");
constexpr uint32_t kTagSbi = ktValueTypeCode("!sbi");
constexpr uint32_t kTagVbi = ktValueTypeCode("!vbi");
constexpr uint32_t kTagIdi = ktValueTypeCode("!idi");
constexpr uint32_t kTagIli = ktValueTypeCode("!ili");
constexpr uint32_t kMaxDepth = 64;

uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

KtErrorCode malformed(const char* what, uint32_t at) {
  KtLog::outputArgs("ValuePackage", "malformed image: %s at offset %u", what, at);
  return KtError::setLast(KtErr::kMissingObject);
}

// Stores the text of the visited (string) value as a short name.
class ShortNameVisitor final : public KtValueVisitor {
public:
  explicit ShortNameVisitor(KtShortName& out) : m_out(out) {}
  // visitHandle compares this kind for buckets other than 0, so a name handle that points at
  // numbers is refused before visit reads the payload as a string.
  const KtValueType* getType() const override { return KtValueType::findByName(KtShortName("sstring")); }
  void visit(KtValue& value) override {
    const KtStringRef* s = static_cast<const KtStringRef*>(value.getConstData());
    m_out.set(s->c_str());
  }

private:
  KtShortName& m_out;
};
} // namespace

// No range check here: the offset must already have passed inImage or lie in the 16-byte header.
uint32_t KtValuePackage::word(uint32_t offset) const { return load32(m_image + offset); }

uint32_t KtValuePackage::bucketOffset(uint32_t bucket) const {
  // Skips the array's tag and count and masks the word down to its offset: with m_buckets at 16,
  // bucket 2 has its word at 32.
  return word(m_buckets + 8 + 4 * bucket) & kOffsetMask;
}

KtErrorCode KtValuePackage::bind(uint8_t* image, uint32_t size) {
  // Reset first, so a failed bind leaves the package unbound, not tied to the previous image.
  m_image = nullptr;
  m_bucketCount = 0;
  std::memset(m_elementCounts, 0, sizeof(m_elementCounts));
  if (image == nullptr) return KtError::setLast(KtErr::kMissingObject);
  if (size < 16 || load32(image) != kTagPkg) {
    KtLog::outputArgs("ValuePackage", "not a value package");
    return KtError::setLast(KtErr::kIoError);
  }
  m_image = image;
  m_size = size;
  KtErrorCode err = bindBuckets();
  uint32_t budget = size / 8 + 1;  // a tree without shared sections visits at most this many
  // Buckets are bound first because checkHandle needs them. A package without a root is accepted;
  // root() then gives an empty view and the element counts stay 0.
  if (err == KtErr::kOk && (word(8) & kPresent) != 0) err = checkSection(word(8), 0, budget);
  if (err != KtErr::kOk) {
    m_image = nullptr;
    m_bucketCount = 0;
  }
  return err;
}

KtErrorCode KtValuePackage::bindBuckets() {
  uint32_t w = word(12);
  if ((w & kPresent) == 0) return malformed("no bucket array", 12);
  uint32_t at = w & kOffsetMask;
  if (!inImage(at, 8)) return malformed("bucket array outside the image", at);
  if (word(at) != kTagVca) {
    KtLog::outputArgs("ValuePackage", "bucket array tag missing at offset %u", at);
    return KtError::setLast(KtErr::kIoError);
  }
  uint32_t count = word(at + 4);
  // Handles carry an 8-bit bucket number, so more buckets could never be reached.
  if (count == 0 || count > 256 || !inImage(uint64_t(at) + 8, uint64_t(count) * 4))
    return malformed("bucket count", at + 4);
  m_buckets = at;
  m_bucketCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t entry = word(at + 8 + 4 * i);
    uint32_t section = entry & kOffsetMask;
    // The string bucket has an 8-byte header; the others have 16 bytes, with the kind's code at
    // offset 4.
    if ((entry & kPresent) == 0 || !inImage(section, i == 0 ? 8 : 16)) return malformed("bucket section", at + 8 + 4 * i);
    if (word(section) != (i == 0 ? kTagSbi : kTagVbi)) return malformed("bucket tag", section);
    if (i == 0) continue;
    const KtValueType* type = KtValueType::findByCode(word(section + 4));
    // String payloads hold pointers and never come from an image.
    if (type == nullptr || type->getTypeCode() == ktValueTypeCode("sstr") || type->getTypeCode() == ktValueTypeCode("dstr"))
      return malformed("value kind", section + 4);
  }
  return KtErr::kOk;
}

// Checks that what a handle addresses lies in the image. The index counts elements, except in
// bucket 0, where it is a byte offset to a string item.
KtErrorCode KtValuePackage::checkHandle(uint32_t handle) const {
  uint32_t bucket = handle >> 24, index = handle & 0xFFFFFF;
  if (bucket >= m_bucketCount) return malformed("handle bucket", handle);
  uint64_t at = uint64_t(bucketOffset(bucket));
  if (bucket == 0) {
    uint64_t item = at + 8 + index;
    if (!inImage(item, 1)) return malformed("string handle", index);
    uint32_t n = m_image[item];
    // An item is a length byte, the text and a closing zero: "abc" has n = 3, takes 5 bytes and
    // has its zero at item + 4.
    if (!inImage(item, n + 2) || m_image[item + 1 + n] != 0) return malformed("string item", uint32_t(item));
    return KtErr::kOk;
  }
  const KtValueType* type = KtValueType::findByCode(word(uint32_t(at) + 4));
  // With 12-byte elements, index 3 starts 36 bytes after the 16-byte header. The 64-bit arithmetic
  // keeps a large index from wrapping round.
  if (!inImage(at + 16 + uint64_t(index) * type->getSize(), type->getSize())) return malformed("element index", index);
  return KtErr::kOk;
}

// Raises the bucket's count to cover the handle, so the count ends as the highest used index plus
// one. For strings it is in bytes: a 3-character item at index 10 ends at 15.
// KtValueBucketStore::attachPackage reserves by these counts.
void KtValuePackage::noteHandle(uint32_t handle) {
  uint32_t bucket = handle >> 24, index = handle & 0xFFFFFF;
  uint32_t end = index + 1;
  if (bucket == 0) end = index + m_image[bucketOffset(0) + 8 + index] + 2;  // checked by checkHandle
  if (end > m_elementCounts[bucket]) m_elementCounts[bucket] = end;
}

// Walks a section and the sections below it, checking each handle and noting it. budget is shared
// by the whole walk, so it bounds the total number of visits, while depth bounds the recursion; a
// section that contains itself runs into one of the two.
KtErrorCode KtValuePackage::checkSection(uint32_t offsetWord, uint32_t depth, uint32_t& budget) {
  uint32_t at = offsetWord & kOffsetMask;
  if (depth > kMaxDepth || budget-- == 0) return malformed("sections nested too deep or shared in a loop", at);
  if (!inImage(at, 8)) return malformed("section outside the image", at);
  uint32_t tag = word(at), count = word(at + 4);
  bool dictionary = tag == kTagIdi;
  if (!dictionary && tag != kTagIli) return malformed("section tag", at);
  uint64_t stride = dictionary ? 8 : 4;
  // Checked before the loop, so that word() below stays in the image.
  if (!inImage(uint64_t(at) + 8, uint64_t(count) * stride)) return malformed("section count", at + 4);
  for (uint32_t i = 0; i < count; ++i) {
    // A dictionary entry is a name handle followed by a value word: in a section at 100, entry 2
    // is at 124 and its value at 128.
    uint32_t entry = at + 8 + uint32_t(i * stride);
    KtErrorCode err = KtErr::kOk;
    uint32_t handle = word(entry);
    // A list item may be a section of its own (a list of dictionaries or of lists).
    if (!dictionary && (handle & kPresent) != 0) {
      if ((err = checkSection(handle, depth + 1, budget)) != KtErr::kOk) return err;
      continue;
    }
    err = checkHandle(handle);
    if (err != KtErr::kOk) return err;
    noteHandle(handle);
    if (!dictionary) continue;
    uint32_t value = word(entry + 4);
    if ((value & kPresent) != 0) {
      err = checkSection(value, depth + 1, budget);
    } else if ((err = checkHandle(value)) == KtErr::kOk) {
      noteHandle(value);
    }
    if (err != KtErr::kOk) return err;
  }
  return KtErr::kOk;
}

bool KtValuePackage::sectionFits(const uint8_t* section, uint32_t stride) const {
  // Views carry a bare pointer, so it is turned back into an offset and checked again; the header
  // must fit before its count is read.
  if (m_image == nullptr || section < m_image) return false;
  uint64_t at = uint64_t(section - m_image);
  return inImage(at, 8) && inImage(at + 8, uint64_t(load32(section + 4)) * stride);
}

uint32_t KtValuePackage::getElementCount(uint32_t bucket) const {
  return m_image != nullptr && bucket < m_bucketCount ? m_elementCounts[bucket] : 0;
}

const KtValueType* KtValuePackage::getBucketType(uint32_t bucket) const {
  if (m_image == nullptr || bucket >= m_bucketCount) return nullptr;
  if (bucket == 0) return KtValueType::findByCode(ktValueTypeCode("sstr"));
  return KtValueType::findByCode(word(bucketOffset(bucket) + 4));
}

const uint8_t* KtValuePackage::getBucketData(uint32_t bucket) const {
  if (m_image == nullptr || bucket >= m_bucketCount) return nullptr;
  return m_image + bucketOffset(bucket) + (bucket == 0 ? 8 : 16);
}

// Checks only that the header fits. Tag and entries are checked by getIdSection and
// getItemListSection, which also refuse the null section returned here for a bad word.
KtValuePackageSection KtValuePackage::openSection(uint32_t offsetWord) const {
  if (m_image == nullptr || (offsetWord & kPresent) == 0 || !inImage(offsetWord & kOffsetMask, 8)) return {this, nullptr};
  return {this, m_image + (offsetWord & kOffsetMask)};
}

KtValuePackageSection KtValuePackage::root() const {
  return m_image != nullptr ? openSection(word(8)) : KtValuePackageSection{this, nullptr};
}

KtErrorCode KtValuePackage::getIdSection(const KtValuePackageSection& view, KtValuePackageSection& out) {
  if (view.section == nullptr || load32(view.section) != kTagIdi || !view.package->sectionFits(view.section, 8))
    return KtError::setLast(KtErr::kMissingObject);
  out = view;
  return KtErr::kOk;
}

KtErrorCode KtValuePackage::getItemListSection(const KtValuePackageSection& view, KtValuePackageSection& out) {
  if (view.section == nullptr || load32(view.section) != kTagIli || !view.package->sectionFits(view.section, 4))
    return KtError::setLast(KtErr::kMissingObject);
  out = view;
  return KtErr::kOk;
}

uint32_t KtValuePackage::getCount(const KtValuePackageSection& section) {
  return section.section != nullptr ? load32(section.section + 4) : 0;
}

// The word given back may be a nested section instead of a handle; kPresent tells them apart, and
// openSection takes such a word.
KtErrorCode KtValuePackage::getListHandle(const KtValuePackageSection& list, uint32_t index, uint32_t& out) {
  KtValuePackageSection checked;
  if (getItemListSection(list, checked) != KtErr::kOk) return KtErr::kMissingObject;
  if (index >= getCount(list)) return KtError::setLast(KtErr::kOutOfRange);
  out = load32(list.section + 8 + 4 * index);
  return KtErr::kOk;
}

KtErrorCode KtValuePackage::visitHandle(uint32_t handle, KtValueVisitor& visitor) const {
  uint32_t bucket = handle >> 24, index = handle & 0xFFFFFF;
  if (m_image == nullptr || checkHandle(handle) != KtErr::kOk) return KtError::setLast(KtErr::kMissingObject);
  uint32_t at = bucketOffset(bucket);
  if (bucket == 0) {
    uint8_t* item = m_image + at + 8 + index;
    // The string ref and its value live on the stack and point into the image, so a visitor must
    // copy what it wants to keep. The size counts the closing zero: 4 for "abc".
    KtStringRef text(reinterpret_cast<char*>(item + 1), uint32_t(item[0]) + 1);
    KtValueRef value(*KtValueType::findByCode(ktValueTypeCode("sstr")), &text);
    visitor.visit(value);
    return KtErr::kOk;
  }
  const KtValueType* type = KtValueType::findByCode(word(at + 4));
  const KtValueType* wanted = visitor.getType();
  if (wanted == nullptr || wanted->getTypeCode() != type->getTypeCode()) {
    KtLog::outputArgs("ValuePackage", "handle of kind %s visited as another kind", type->name.text);
    return KtError::setLast(KtErr::kMissingObject);
  }
  type->elementAccessor(visitor, m_image + at + 16, index);
  return KtErr::kOk;
}

KtErrorCode KtValuePackage::copyValue(uint32_t handle, void* out, uint32_t capacity) const {
  if (m_image == nullptr || checkHandle(handle) != KtErr::kOk) return KtError::setLast(KtErr::kMissingObject);
  uint32_t bucket = handle >> 24, index = handle & 0xFFFFFF;
  if (bucket == 0) return KtErr::kOk;
  uint32_t at = bucketOffset(bucket);
  uint32_t size = KtValueType::findByCode(word(at + 4))->getSize();
  if (capacity < size) return KtError::setLast(KtErr::kOverflow);
  std::memcpy(out, m_image + at + 16 + uint64_t(index) * size, size);
  return KtErr::kOk;
}

KtErrorCode KtValuePackage::getEntryAt(const KtValuePackageSection& dictionary, uint32_t index, uint32_t& nameHandle,
                                       uint32_t& valueWord) {
  KtValuePackageSection checked;
  if (dictionary.package == nullptr || getIdSection(dictionary, checked) != KtErr::kOk) return KtErr::kMissingObject;
  if (index >= getCount(dictionary)) return KtError::setLast(KtErr::kOutOfRange);
  // Entries are 8 bytes wide: index 2 has its name at 24 and its value at 28 from the section's
  // start.
  nameHandle = load32(dictionary.section + 8 + 8 * index);
  valueWord = load32(dictionary.section + 12 + 8 * index);
  return KtErr::kOk;
}

KtErrorCode KtValuePackage::getNameAt(const KtValuePackageSection& dictionary, uint32_t index, KtShortName& out) {
  KtValuePackageSection checked;
  if (dictionary.package == nullptr || getIdSection(dictionary, checked) != KtErr::kOk) return KtErr::kMissingObject;
  if (index >= getCount(dictionary)) return KtError::setLast(KtErr::kOutOfRange);
  ShortNameVisitor names(out);
  return dictionary.package->visitHandle(load32(dictionary.section + 8 + 8 * index), names);
}

// Scans the entries in order and decodes each name, so the first match wins, and letter case does
// not matter. out receives the value word, which may be a nested section. A missing name answers
// kNoSuchEntry without setting the last error.
KtErrorCode KtValuePackage::findHandleByName(const KtValuePackageSection& dictionary, const KtShortName& name,
                                             uint32_t& out) {
  KtValuePackageSection checked;
  if (dictionary.package == nullptr || getIdSection(dictionary, checked) != KtErr::kOk) return KtErr::kMissingObject;
  uint32_t count = getCount(dictionary);
  for (uint32_t i = 0; i < count; ++i) {
    KtShortName entry;
    KtErrorCode err = getNameAt(dictionary, i, entry);
    if (err != KtErr::kOk) return err;
    if (KtString::compareNoCaseN(entry.text, name.text, sizeof(entry.text)) == 0) {
      out = load32(dictionary.section + 12 + 8 * i);
      return KtErr::kOk;
    }
  }
  return KtErr::kNoSuchEntry;
}

KtErrorCode KtValuePackage::visitValueByName(const KtValuePackageSection& dictionary, const KtShortName& name,
                                             KtValueVisitor& visitor) {
  uint32_t handle = 0;
  // Every lookup failure, a bad dictionary included, is answered as kNoSuchEntry.
  if (findHandleByName(dictionary, name, handle) != KtErr::kOk) return KtErr::kNoSuchEntry;
  return dictionary.package->visitHandle(handle, visitor);
}
