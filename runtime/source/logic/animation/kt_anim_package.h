// Small readers of the animation assets' value packages: words, floats, texts and lists by name.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/kt_string.h"
#include "base/core/kt_string_ref.h"
#include "base/value/kt_short_name.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_package.h"
#include "base/value/kt_value_type.h"

#include <cstdint>
#include <cstring>

namespace KtAnimPackage {

// A four-byte value (u32, i32 or f32 bits) of the dictionary; 3 when absent, 14 for another size.
inline KtErrorCode readWord(const KtValuePackage& package, const KtValuePackageSection& dict, const char* name,
                            void* out) {
  uint32_t handle = 0;
  if (KtErrorCode code = KtValuePackage::findHandleByName(dict, KtShortName(name), handle)) return code;
  // With kPresent clear, the top byte of a handle selects the type bucket: 0x03000005 belongs to
  // bucket 3. A handle with kPresent set is not looked up at all and ends as an error below.
  const KtValueType* kind = (handle & KtValuePackage::kPresent) == 0 ? package.getBucketType(handle >> 24) : nullptr;
  // Bucket 0 is refused because readTextHandle takes its handles as strings. Only the size is
  // compared, not the type, so the caller must know whether the four bytes are an integer or a
  // float.
  if (kind == nullptr || handle >> 24 == 0 || kind->getSize() != 4) return KtError::setLast(KtErr::kMissingObject);
  return package.copyValue(handle, out, 4);
}

// The text of a string handle into out (cut to capacity - 1); 14 when it names no string.
inline KtErrorCode readTextHandle(const KtValuePackage& package, uint32_t handle, char* out, uint32_t capacity) {
  // Adapter that copies the text while the package is showing it. getType names the one type it
  // accepts, which is what makes the cast in visit valid.
  class TextVisitor final : public KtValueVisitor {
  public:
    TextVisitor(char* text, uint32_t room) : m_out(text), m_capacity(room) {}
    const KtValueType* getType() const override { return KtValueType::findByName(KtShortName("sstring")); }
    void visit(KtValue& value) override {
      const auto* text = static_cast<const KtStringRef*>(value.getConstData());
      (void)KtString::copyBounded(m_out, text->c_str(), m_capacity);
      done = true;
    }
    // Set only after the copy, so the caller can tell a visit that happened from one that did not.
    bool done = false;

  private:
    char* m_out;
    uint32_t m_capacity;
  };
  if ((handle & KtValuePackage::kPresent) != 0 || handle >> 24 != 0) return KtError::setLast(KtErr::kMissingObject);
  TextVisitor visitor(out, capacity);
  // A zero result alone does not prove that out was written, so done must be true as well.
  if (package.visitHandle(handle, visitor) != 0 || !visitor.done) return KtError::setLast(KtErr::kMissingObject);
  return 0;
}

inline KtErrorCode readText(const KtValuePackage& package, const KtValuePackageSection& dict, const char* name,
                            char* out, uint32_t capacity) {
  uint32_t handle = 0;
  // A failed lookup returns its own code and leaves out untouched.
  if (KtErrorCode code = KtValuePackage::findHandleByName(dict, KtShortName(name), handle)) return code;
  return readTextHandle(package, handle, out, capacity);
}

// The item list a dictionary entry names.
inline KtErrorCode openList(const KtValuePackage& package, const KtValuePackageSection& dict, const char* name,
                            KtValuePackageSection& out) {
  uint32_t word = 0;
  if (KtErrorCode code = KtValuePackage::findHandleByName(dict, KtShortName(name), word)) return code;
  // The entry's handle opens a section, and the item list of that section becomes out. The result
  // of this last step is passed on unchanged.
  return KtValuePackage::getItemListSection(package.openSection(word), out);
}

// The dictionary item index of a list names.
inline KtErrorCode openItemDict(const KtValuePackage& package, const KtValuePackageSection& list, uint32_t index,
                                KtValuePackageSection& out) {
  uint32_t word = 0;
  if (KtErrorCode code = KtValuePackage::getListHandle(list, index, word)) return code;
  // An item without kPresent holds a plain value and has no section to open, so it cannot be a
  // dictionary.
  if ((word & KtValuePackage::kPresent) == 0) return KtError::setLast(KtErr::kMissingObject);
  return KtValuePackage::getIdSection(package.openSection(word), out);
}

// A 64-bit asset identifier item: a "assetguid" element, or a list of two u32 words (low, high).
inline KtErrorCode readGuidItem(const KtValuePackage& package, const KtValuePackageSection& list, uint32_t index,
                                uint64_t& out) {
  // The kPresent bit decides between the two stored forms: set means a nested list of words, clear
  // means a single eight-byte value.
  uint32_t word = 0;
  if (KtErrorCode code = KtValuePackage::getListHandle(list, index, word)) return code;
  if ((word & KtValuePackage::kPresent) != 0) {
    KtValuePackageSection pair;
    uint32_t low = 0, high = 0, lowHandle = 0, highHandle = 0;
    // The order matters: the || chain stops at the first failure, so a handle is used only after
    // it has been read. The list must hold exactly two items, and out is not written unless both
    // words were copied.
    if (KtValuePackage::getItemListSection(package.openSection(word), pair) != 0 || KtValuePackage::getCount(pair) != 2 ||
        KtValuePackage::getListHandle(pair, 0, lowHandle) != 0 || KtValuePackage::getListHandle(pair, 1, highHandle) != 0 ||
        package.copyValue(lowHandle, &low, 4) != 0 || package.copyValue(highHandle, &high, 4) != 0)
      return KtError::setLast(KtErr::kMissingObject);
    // high is widened before the shift, since shifting a 32-bit value by 32 is undefined. A low
    // word of 0x89ABCDEF and a high word of 0x01234567 give 0x0123456789ABCDEF.
    out = static_cast<uint64_t>(high) << 32 | low;
    return 0;
  }
  const KtValueType* kind = word >> 24 != 0 ? package.getBucketType(word >> 24) : nullptr;
  // The type's name is not compared; any type of eight bytes passes, and copyValue then fills out
  // whole.
  if (kind == nullptr || kind->getSize() != 8) return KtError::setLast(KtErr::kMissingObject);
  return package.copyValue(word, &out, 8);
}

} // namespace KtAnimPackage
