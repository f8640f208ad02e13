// Builds "!pkg" value package images for tests: strings, typed elements, dictionaries and item
// lists; sections refer to each other by the words dict() and list() return.
#pragma once

#include "base/value/kt_short_name.h"
#include "base/value/kt_value_package.h"
#include "base/value/kt_value_type.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Gathers strings, typed elements and sections in separate stores and hands out a word for each,
// which later dictionaries and lists use to refer to it. Words for strings and elements are final
// at once, but a section's word holds only its index, because its place is unknown until finish()
// has laid out everything before it. finish() changes none of the stores, so it can be called
// again with another root.
class KtValuePackageWriter {
public:
  using Entry = std::pair<std::string, uint32_t>;

  // A string item's handle (bucket 0); equal texts share one item.
  uint32_t text(const std::string& s) {
    for (const auto& [at, item] : m_texts)
      if (item == s) return at;
    uint32_t at = uint32_t(m_strings.size());
    // A handle is the offset of this length byte: "ab" takes 4 bytes with its length and closing
    // zero, so after it at 0 the next text is at 4. The length has to fit one byte, so a text may
    // have at most 255 bytes.
    m_strings.push_back(uint8_t(s.size()));
    m_strings.insert(m_strings.end(), s.begin(), s.end());
    m_strings.push_back(0);
    m_texts.emplace_back(at, s);
    return at;
  }
  // An element of the named kind, its bytes copied from value.
  uint32_t value(const char* kindName, const void* value) {
    const KtValueType* kind = KtValueType::findByName(KtShortName(kindName));
    uint32_t bucket = 0;
    while (bucket < m_kinds.size() && m_kinds[bucket] != kind) ++bucket;
    if (bucket == m_kinds.size()) {
      m_kinds.push_back(kind);
      m_elements.emplace_back();
    }
    std::vector<uint8_t>& bytes = m_elements[bucket];
    uint32_t index = uint32_t(bytes.size() / kind->getSize());
    bytes.insert(bytes.end(), static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + kind->getSize());
    // The top byte is the bucket, raised by one because bucket 0 holds the strings, and the rest
    // counts elements, not bytes: the second element of the first kind is 0x01000001.
    return (bucket + 1) << 24 | index;
  }
  uint32_t boolean(bool on) {
    uint8_t b = on ? 1 : 0;
    return value("bool", &b);
  }
  uint32_t int32(int32_t v) { return value("int32", &v); }
  // A dictionary of name -> handle or section word.
  uint32_t dict(const std::vector<Entry>& entries) {
    Section s{true, {}};
    for (const Entry& e : entries) {
      // Key and value words alternate; a repeated name is kept as a further pair, in the order
      // given.
      s.words.push_back(text(e.first));
      s.words.push_back(e.second);
    }
    return addSection(std::move(s));
  }
  uint32_t list(const std::vector<uint32_t>& items) { return addSection(Section{false, items}); }
  uint32_t textList(const std::vector<std::string>& items) {
    std::vector<uint32_t> handles;
    for (const std::string& s : items) handles.push_back(text(s));
    return list(handles);
  }

  // The image with root (a dict() or list() word) as its root section.
  std::vector<uint8_t> finish(uint32_t root) {
    const uint32_t bucketCount = uint32_t(m_kinds.size()) + 1;
    // The 16-byte header, then the bucket table with 8 bytes and one word a bucket: with one kind
    // besides the strings the first bucket starts at 32.
    uint32_t at = 16 + 8 + 4 * bucketCount;
    std::vector<uint32_t> bucketAt;
    bucketAt.push_back(at);
    at = align(at + 8 + uint32_t(m_strings.size()));
    for (const std::vector<uint8_t>& bytes : m_elements) {
      bucketAt.push_back(at);
      at = align(at + 16 + uint32_t(bytes.size()));
    }
    std::vector<uint32_t> sectionAt;
    for (const Section& s : m_sections) {
      sectionAt.push_back(at);
      at += 8 + 4 * uint32_t(s.words.size());
    }
    // Zeroes the whole image, so padding and unwritten header words are 0 and nothing remains of
    // an earlier finish().
    m_image.assign(at, 0);
    // Has to be set before the first resolve(), which looks the offsets up here.
    m_sectionAt = sectionAt;
    put(0, ktValueTypeCode("!pkg"));
    put(8, resolve(root));
    put(12, P | 16);
    put(16, ktValueTypeCode("!vca"));
    put(20, bucketCount);
    for (uint32_t i = 0; i < bucketCount; ++i) put(24 + 4 * i, P | bucketAt[i]);
    put(bucketAt[0], ktValueTypeCode("!sbi"));
    std::copy(m_strings.begin(), m_strings.end(), m_image.begin() + bucketAt[0] + 8);
    for (uint32_t i = 0; i < m_kinds.size(); ++i) {
      put(bucketAt[i + 1], ktValueTypeCode("!vbi"));
      put(bucketAt[i + 1] + 4, m_kinds[i]->getTypeCode());
      std::copy(m_elements[i].begin(), m_elements[i].end(), m_image.begin() + bucketAt[i + 1] + 16);
    }
    for (uint32_t i = 0; i < m_sections.size(); ++i) {
      const Section& s = m_sections[i];
      put(sectionAt[i], ktValueTypeCode(s.dictionary ? "!idi" : "!ili"));
      // Dictionaries count pairs and lists count words: 4 words are 2 dictionary entries but 4
      // list items.
      put(sectionAt[i] + 4, uint32_t(s.dictionary ? s.words.size() / 2 : s.words.size()));
      for (uint32_t w = 0; w < s.words.size(); ++w) put(sectionAt[i] + 8 + 4 * w, resolve(s.words[w]));
    }
    return m_image;
  }

private:
  static constexpr uint32_t P = KtValuePackage::kPresent;
  // Section words before layout: kSection | index in m_sections.
  static constexpr uint32_t kSection = P | 0x40000000u;
  struct Section {
    bool dictionary;
    std::vector<uint32_t> words;
  };

  // Rounds up to a multiple of 16: 33 becomes 48, and 32 stays.
  static uint32_t align(uint32_t at) { return (at + 15) & ~15u; }
  uint32_t addSection(Section s) {
    m_sections.push_back(std::move(s));
    return kSection | uint32_t(m_sections.size() - 1);
  }
  uint32_t resolve(uint32_t word) const {
    // Only a word with both marks of kSection is a section reference, and its low 24 bits are the
    // index; handles pass through unchanged.
    return (word & kSection) == kSection ? P | m_sectionAt[word & 0xFFFFFF] : word;
  }
  void put(uint32_t at, uint32_t w) { std::memcpy(&m_image[at], &w, 4); }

  std::vector<std::pair<uint32_t, std::string>> m_texts;
  std::vector<uint8_t> m_strings;
  std::vector<const KtValueType*> m_kinds;
  std::vector<std::vector<uint8_t>> m_elements;
  std::vector<Section> m_sections;
  std::vector<uint32_t> m_sectionAt;
  std::vector<uint8_t> m_image;
};
