// Reads a compiled "!pkg" value package in place: a string bucket, one packed bucket per value
// kind, and dictionaries and lists of 32-bit handles into them.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtValuePackage;
class KtValueType;
class KtValueVisitor;
struct KtShortName;

// A section of a bound package; section is null when the offset word named none.
struct KtValuePackageSection {
  const KtValuePackage* package = nullptr;
  const uint8_t* section = nullptr;
};

class KtValuePackage {
public:
  static constexpr uint32_t kPresent = 0x80000000u;
  static constexpr uint32_t kOffsetMask = 0x007FFFFFu;

  // Checks the whole image of size bytes before anything is read from it: header, bucket array,
  // every section reachable from the root, tags, kinds, handles, string items and element
  // bounds. The image is never written. 14 for a malformed image, 5 for a foreign one.
  [[nodiscard]] KtErrorCode bind(uint8_t* image, uint32_t size);

  KtValuePackageSection openSection(uint32_t offsetWord) const;
  // The root dictionary's section (header word 8).
  KtValuePackageSection root() const;
  // 14 unless the section is a dictionary ("!idi") / list ("!ili").
  [[nodiscard]] static KtErrorCode getIdSection(const KtValuePackageSection& view, KtValuePackageSection& out);
  [[nodiscard]] static KtErrorCode getItemListSection(const KtValuePackageSection& view, KtValuePackageSection& out);
  // Entries of a dictionary or handles of a list.
  static uint32_t getCount(const KtValuePackageSection& section);
  // The item word: a handle, or an offset word (kPresent) of a nested section. 34 when index is
  // not below the list's count.
  [[nodiscard]] static KtErrorCode getListHandle(const KtValuePackageSection& list, uint32_t index, uint32_t& out);

  // Strings are handed over as temporary "sstring" values over the image, elements as reference
  // values; 14 for a handle outside the package or a kind other than the visitor's.
  [[nodiscard]] KtErrorCode visitHandle(uint32_t handle, KtValueVisitor& visitor) const;
  // Copies a value element's bytes (nothing for a string handle); 84 when out is too small.
  [[nodiscard]] KtErrorCode copyValue(uint32_t handle, void* out, uint32_t capacity) const;
  // First entry whose name equals name ignoring case; 3 when none does.
  [[nodiscard]] static KtErrorCode visitValueByName(const KtValuePackageSection& dictionary, const KtShortName& name,
                                                    KtValueVisitor& visitor);
  // Stores the entry's value word (a handle or an offset word); 3 and out unchanged when absent.
  [[nodiscard]] static KtErrorCode findHandleByName(const KtValuePackageSection& dictionary, const KtShortName& name,
                                                    uint32_t& out);
  // The raw words of dictionary entry index: its name handle and its value word.
  [[nodiscard]] static KtErrorCode getEntryAt(const KtValuePackageSection& dictionary, uint32_t index,
                                              uint32_t& nameHandle, uint32_t& valueWord);
  [[nodiscard]] static KtErrorCode getNameAt(const KtValuePackageSection& dictionary, uint32_t index,
                                             KtShortName& out);

  uint32_t getBucketCount() const { return m_bucketCount; }
  // Bytes of the bound image (0 when unbound).
  uint32_t getImageSize() const { return m_image != nullptr ? m_size : 0; }
  // The image stores no element count per bucket: a bound package answers how many elements
  // its own handles reach (1 + the highest index any dictionary or list under the root uses;
  // for the string bucket, bytes up to the end of the last item used). 0 when unbound.
  uint32_t getElementCount(uint32_t bucket) const;
  // The bucket's kind ("sstring" for bucket 0); null when unbound or out of range.
  const KtValueType* getBucketType(uint32_t bucket) const;
  // The first element (first string byte) of a bucket; getElementCount elements follow in the image.
  const uint8_t* getBucketData(uint32_t bucket) const;

private:
  uint32_t word(uint32_t offset) const;
  bool inImage(uint64_t offset, uint64_t length) const { return offset + length <= m_size; }
  [[nodiscard]] KtErrorCode bindBuckets();
  [[nodiscard]] KtErrorCode checkHandle(uint32_t handle) const;
  [[nodiscard]] KtErrorCode checkSection(uint32_t offsetWord, uint32_t depth, uint32_t& budget);
  void noteHandle(uint32_t handle);
  uint32_t bucketOffset(uint32_t bucket) const;
  // The section's entries (stride bytes each) lie inside the image.
  bool sectionFits(const uint8_t* section, uint32_t stride) const;

  uint8_t* m_image = nullptr;
  uint32_t m_size = 0;
  uint32_t m_buckets = 0;      // offset of the bucket array
  uint32_t m_bucketCount = 0;
  uint32_t m_elementCounts[256] = {};
};
