// Typed reads from a UI node's record; a value of the wrong kind is an error, never a guess.
#include "ui/kt_ui_node_record.h"

#include "base/value/kt_short_name.h"
#include "base/value/kt_value_type.h"

#include <algorithm>
#include <cstring>

namespace {
// A value handle is one 32-bit word. With kPresent set it names a section; otherwise the top byte
// is a bucket number and the low 24 bits are an offset. The kPresent test has to come first,
// because the other helpers take the top byte for a bucket.
bool isSection(uint32_t word) { return (word & KtValuePackage::kPresent) != 0; }
// Bucket 0 is the string bucket: 0x00000010 is a string at offset 16, while 0x03000010 belongs to
// bucket 3 and has that bucket's value type.
bool isString(uint32_t word) { return !isSection(word) && word >> 24 == 0; }

// Size of the element a value handle names; 0 for strings, sections and unknown kinds.
uint32_t sizeOf(const KtValuePackage& package, uint32_t word) {
  if (isSection(word) || isString(word)) return 0;
  const KtValueType* kind = package.getBucketType(word >> 24);
  return kind != nullptr ? kind->getSize() : 0;
}

// Integer kinds read as numbers and flags: a float's bits are never taken for an id.
bool isInteger(const KtValuePackage& package, uint32_t word) {
  // Sections and strings have no value type to ask for, so they are ruled out before the bucket
  // lookup.
  if (isSection(word) || isString(word)) return false;
  const KtValueType* kind = package.getBucketType(word >> 24);
  if (kind == nullptr) return false;
  const uint32_t code = kind->getTypeCode();
  return code == ktValueTypeCode("ui32") || code == ktValueTypeCode("si32") || code == ktValueTypeCode("ui08") ||
         code == ktValueTypeCode("si08") || code == ktValueTypeCode("bool");
}

// Turns a string handle into a pointer inside the package, one byte past the item's offset.
// Nothing is copied, so the text lasts only as long as the package's data. The caller checks
// isString() first, as a handle from another bucket would be read as an offset into bucket 0.
const char* textOf(const KtValuePackage& package, uint32_t handle) {
  // Bound packages hold only terminated string items (checked at bind).
  return reinterpret_cast<const char*>(package.getBucketData(0) + (handle & 0xFFFFFFu) + 1);
}
} // namespace

KtUINodeRecord::KtUINodeRecord(const KtValuePackageSection& section) {
  // A section that is no dictionary leaves an empty record rather than an error. itemOf() and
  // openRecord() test isEmpty() on the result to report it.
  if (section.package == nullptr || KtValuePackage::getIdSection(section, dict) != 0) {
    // getIdSection() may have been given dict to fill before it failed, so it is reset here.
    dict = {};
    return;
  }
  uint32_t word = 0;
  // The node type is optional: a record without one keeps typeCode at its initial value and stays
  // readable.
  if (KtValuePackage::findHandleByName(dict, KtShortName("type"), word) != 0) return;
  if (isString(word)) {
    // The type may be four characters of text or a four-byte integer. Text of another length is
    // ignored and leaves typeCode as it was.
    const char* text = textOf(*dict.package, word);
    if (std::strlen(text) == 4) std::memcpy(&typeCode, text, 4);  // "UISC" in reading order
  } else if (isInteger(*dict.package, word) && sizeOf(*dict.package, word) == 4) {
    (void)dict.package->copyValue(word, &typeCode, 4);
  }
}

// Every keyed reader follows this order: an empty record or absent key gives kNoSuchEntry, a value
// of the wrong kind gives kMissingObject. Callers use the difference to tell optional fields from
// bad ones.
KtErrorCode KtUINodeRecord::readU32(const char* key, uint32_t& out) const {
  uint32_t word = 0;
  if (isEmpty() || KtValuePackage::findHandleByName(dict, KtShortName(key), word) != 0) return KtErr::kNoSuchEntry;
  // One-byte integers are refused here, not widened. A signed "si32" passes with its bits
  // unchanged, so -1 reads as 4294967295.
  if (!isInteger(*dict.package, word) || sizeOf(*dict.package, word) != 4) return KtErr::kMissingObject;
  return dict.package->copyValue(word, &out, 4) == 0 ? 0 : KtErr::kMissingObject;
}

KtErrorCode KtUINodeRecord::readBool(const char* key, bool& out) const {
  uint32_t word = 0;
  if (isEmpty() || KtValuePackage::findHandleByName(dict, KtShortName(key), word) != 0) return KtErr::kNoSuchEntry;
  const uint32_t size = sizeOf(*dict.package, word);
  if (!isInteger(*dict.package, word)) return KtErr::kMissingObject;
  // Starts at zero because a one-byte flag fills only part of it. The test against zero below then
  // holds whichever byte was written.
  uint32_t value = 0;
  if (dict.package->copyValue(word, &value, size) != 0) return KtErr::kMissingObject;
  out = value != 0;
  return 0;
}

KtErrorCode KtUINodeRecord::readText(const char* key, char* out, uint32_t capacity) const {
  uint32_t word = 0;
  if (isEmpty() || KtValuePackage::findHandleByName(dict, KtShortName(key), word) != 0) return KtErr::kNoSuchEntry;
  // A capacity of 0 is refused before the subtraction below, where capacity - 1 would wrap to a
  // huge length.
  if (!isString(word) || capacity == 0) return KtErr::kMissingObject;
  const char* text = textOf(*dict.package, word);
  // Longer text is cut without an error: with a capacity of 8, "background" is stored as "backgro"
  // and a terminator.
  const size_t length = std::min<size_t>(std::strlen(text), capacity - 1);
  std::memcpy(out, text, length);
  out[length] = 0;
  return 0;
}

// Reads any listed numeric kind as a double, which holds all 32-bit integers exactly. 64-bit
// integers are not among the kinds and give kMissingObject; readU64() takes those.
KtErrorCode KtUINodeRecord::readNumber(const char* key, double& out) const {
  uint32_t word = 0;
  if (isEmpty() || KtValuePackage::findHandleByName(dict, KtShortName(key), word) != 0) return KtErr::kNoSuchEntry;
  const uint32_t code = typeCodeOf(word);
  uint8_t bytes[8] = {};
  const uint32_t size = sizeOf(*dict.package, word);
  // A size of 0 stands for a string, a section or an unknown kind. The upper limit keeps
  // copyValue() inside the eight-byte buffer.
  if (size == 0 || size > sizeof(bytes) || dict.package->copyValue(word, bytes, size) != 0) return KtErr::kMissingObject;
  // The argument only selects the type; its value is overwritten from the bytes. The same byte
  // 0xFF gives -1.0 as "si08" and 255.0 as "ui08".
  auto as = [&](auto value) {
    std::memcpy(&value, bytes, sizeof(value));
    out = double(value);
    return KtErrorCode(0);
  };
  if (code == ktValueTypeCode("fp64")) return as(double());
  if (code == ktValueTypeCode("fp32")) return as(float());
  if (code == ktValueTypeCode("si32")) return as(int32_t());
  if (code == ktValueTypeCode("ui32")) return as(uint32_t());
  if (code == ktValueTypeCode("si08")) return as(int8_t());
  if (code == ktValueTypeCode("ui08") || code == ktValueTypeCode("bool")) return as(uint8_t());
  return KtErr::kMissingObject;
}

KtErrorCode KtUINodeRecord::readFloat(const char* key, float& out) const {
  double value = 0.0;
  // Any non-zero code is passed on before out is written, so the caller's default survives a
  // failed read.
  if (KtErrorCode code = readNumber(key, value)) return code;
  out = static_cast<float>(value);
  return 0;
}

KtErrorCode KtUINodeRecord::readVec4(const char* key, float (&out)[4]) const { return readFloats(key, out, 4); }

KtErrorCode KtUINodeRecord::readFloats(const char* key, float* out, uint32_t count) const {
  uint32_t word = 0;
  if (isEmpty() || KtValuePackage::findHandleByName(dict, KtShortName(key), word) != 0) return KtErr::kNoSuchEntry;
  // The whole array is one element of its bucket, so its size must match exactly: 16 floats need
  // an element of 64 bytes. A count of 0 is refused, since it would otherwise match the size 0
  // that sizeOf() gives for strings and sections.
  if (count == 0 || sizeOf(*dict.package, word) != count * sizeof(float)) return KtErr::kMissingObject;
  return dict.package->copyValue(word, out, count * sizeof(float)) == 0 ? 0 : KtErr::kMissingObject;
}

KtErrorCode KtUINodeRecord::readU64(const char* key, uint64_t& out) const {
  uint32_t word = 0;
  if (isEmpty() || KtValuePackage::findHandleByName(dict, KtShortName(key), word) != 0) return KtErr::kNoSuchEntry;
  // A full-width value is taken directly; anything else goes through readU32(), whose checks and
  // error codes then apply.
  if (typeCodeOf(word) == ktValueTypeCode("ui64"))
    return dict.package->copyValue(word, &out, sizeof(out)) == 0 ? 0 : KtErr::kMissingObject;
  uint32_t narrow = 0;
  if (KtErrorCode code = readU32(key, narrow)) return code;
  out = narrow;
  return 0;
}

KtErrorCode KtUINodeRecord::openList(const char* key, KtValuePackageSection& out) const {
  uint32_t word = 0;
  if (isEmpty() || KtValuePackage::findHandleByName(dict, KtShortName(key), word) != 0) return KtErr::kNoSuchEntry;
  if (!isSection(word)) return KtErr::kMissingObject;
  // The handle may name a section that is not a list; getItemListSection() decides that, and its
  // code is returned as it is.
  return KtValuePackage::getItemListSection(dict.package->openSection(word), out);
}

KtErrorCode KtUINodeRecord::openRecord(const char* key, KtUINodeRecord& out) const {
  uint32_t word = 0;
  if (isEmpty() || KtValuePackage::findHandleByName(dict, KtShortName(key), word) != 0) return KtErr::kNoSuchEntry;
  if (!isSection(word)) return KtErr::kMissingObject;
  // out is replaced even when the section turns out to be no dictionary, so on an error the caller
  // holds an empty record, not its earlier one.
  out = KtUINodeRecord(dict.package->openSection(word));
  return out.isEmpty() ? KtErr::kMissingObject : 0;
}

// The list counterpart of openRecord(): the item is picked by position, and an index the list
// refuses comes back with the list's own code.
KtErrorCode KtUINodeRecord::itemOf(const KtValuePackageSection& list, uint32_t index, KtUINodeRecord& out) {
  uint32_t word = 0;
  if (KtErrorCode code = KtValuePackage::getListHandle(list, index, word)) return code;
  if (!isSection(word)) return KtErr::kMissingObject;
  out = KtUINodeRecord(list.package->openSection(word));
  return out.isEmpty() ? KtErr::kMissingObject : 0;
}

// A section that was never opened counts as zero, so loops over it simply do not run.
uint32_t KtUINodeRecord::countOf(const KtValuePackageSection& section) {
  return section.section != nullptr ? KtValuePackage::getCount(section) : 0;
}

// Walks a dictionary by position for callers that do not know its keys. name points into the
// package, and valueWord is a raw handle that can be passed to typeCodeOf().
KtErrorCode KtUINodeRecord::entryAt(uint32_t index, const char*& name, uint32_t& valueWord) const {
  uint32_t nameHandle = 0;
  if (isEmpty()) return KtErr::kOutOfRange;
  if (KtErrorCode code = KtValuePackage::getEntryAt(dict, index, nameHandle, valueWord)) return code;
  if (!isString(nameHandle)) return KtErr::kMissingObject;
  name = textOf(*dict.package, nameHandle);
  return 0;
}

// Gives 0 for strings, sections and unknown buckets, which matches none of the numeric codes the
// readers compare with.
uint32_t KtUINodeRecord::typeCodeOf(uint32_t valueWord) const {
  if (isEmpty() || isSection(valueWord) || isString(valueWord)) return 0;
  const KtValueType* kind = dict.package->getBucketType(valueWord >> 24);
  return kind != nullptr ? kind->getTypeCode() : 0;
}
