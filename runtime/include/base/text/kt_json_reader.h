// The bounded JSON reader for texts that come from outside (service resources, graph answers):
// it parses a whole text into a flat list of values, refusing anything malformed, too deep or too
// large, and can hand the scalars of nested objects to a sink under their dotted paths.
#pragma once

#include "base/core/kt_error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct KtJsonValue {
  enum Kind : uint8_t { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = kNull;
  bool boolean = false;
  double number = 0.0;
  int32_t firstChild = -1;  // arrays and objects: the first element or member, -1 when empty
  int32_t next = -1;        // the next element or member of the parent, -1 at the end
  int32_t key = -1;         // members: offset of the key's text in the reader's strings
  int32_t text = -1;        // strings: offset of the decoded text
};

// Receives the strings, numbers and booleans of nested objects under their dotted paths
// ("data.url"); array contents and nulls never arrive.
class KtJsonFlatSink {
public:
  virtual ~KtJsonFlatSink() = default;
  // path is cut to 63 characters, value to 1,023 bytes.
  virtual void onString(const char* path, const char* value) = 0;
  // Booleans arrive as 1 and 0.
  virtual void onNumber(const char* path, double value) = 0;
};

class KtJsonReader {
public:
  static constexpr uint32_t kMaxDepth = 32;  // arrays and objects nested in one another
  static constexpr uint32_t kMaxValues = 16384;
  static constexpr size_t kMaxLength = 1u << 20;
  static constexpr uint32_t kPathCapacity = 64;
  static constexpr uint32_t kStringCapacity = 1024;

  // 22 without text, 86 (logged with the offset) for malformed text, 84 past kMaxLength or
  // kMaxValues, 34 nested deeper than kMaxDepth. A failed parse leaves no root.
  [[nodiscard]] KtErrorCode parse(const char* text, size_t length);
  // Parses the text and hands its object scalars to the sink; on failure nothing reaches the sink.
  [[nodiscard]] static KtErrorCode readFlat(const char* text, size_t length, KtJsonFlatSink& sink);
  // The parsed root's object scalars to the sink (nothing before a successful parse).
  void flatten(KtJsonFlatSink& sink) const;

  // The root value, null before a successful parse.
  const KtJsonValue* root() const { return m_values.empty() ? nullptr : &m_values[0]; }
  const KtJsonValue* firstChild(const KtJsonValue& value) const { return at(value.firstChild); }
  const KtJsonValue* next(const KtJsonValue& value) const { return at(value.next); }
  // The member's key or the string's text (decoded, NUL-terminated); "" for other values.
  const char* key(const KtJsonValue& value) const { return textAt(value.key); }
  const char* text(const KtJsonValue& value) const { return textAt(value.text); }
  // The first member of an object with that key, null when none (or not an object).
  const KtJsonValue* member(const KtJsonValue& object, const char* name) const;
  size_t valueCount() const { return m_values.size(); }

private:
  void flattenValue(const KtJsonValue& value, char* path, size_t used, KtJsonFlatSink& sink) const;
  const KtJsonValue* at(int32_t index) const { return index >= 0 ? &m_values[static_cast<size_t>(index)] : nullptr; }
  const char* textAt(int32_t offset) const { return offset >= 0 ? m_strings.c_str() + offset : ""; }

  std::vector<KtJsonValue> m_values;
  std::string m_strings;  // every decoded key and string, each NUL-terminated
};
