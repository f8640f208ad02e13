// Handling file writer over the shared entry table.
#include "vehicle/kt_handling_file_writer.h"

#include "physics/vehicle/kt_handling_entries.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {
// Emits the least significant byte first whatever the host's byte order: 0x12345678 becomes 78 56
// 34 12.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Copies the bit pattern rather than converting the number, so 1.0f goes out as 0x3F800000, not as
// 1.
void putFloat(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  memcpy(&bits, &f, 4);
  put32(out, bits);
}

// Base 0 lets the prefix choose the radix: "0x10" gives 16 and "010" gives 8. Parsing stops at the
// first unusable character, so "2.5" gives 2; text with no leading number, including empty text,
// gives the fallback.
int32_t intOf(const std::string& text, int32_t fallback) {
  if (text == "true") return 1;
  if (text == "false") return 0;
  char* end = nullptr;
  const long v = strtol(text.c_str(), &end, 0);
  return end == text.c_str() ? fallback : static_cast<int32_t>(v);
}
} // namespace

bool KtHandlingFileWriter::set(const std::string& name, const std::string& value) {
  const int32_t index = KtHandlingEntries::find(name.c_str());
  if (index < 0) return false;
  m_values[static_cast<size_t>(index)] = value;
  // Kept apart from the text so that an explicitly empty value still counts as given. Setting a
  // name again replaces its earlier value.
  m_given[static_cast<size_t>(index)] = true;
  return true;
}

bool KtHandlingFileWriter::parseLine(const std::string& line, std::string& error) {
  const size_t start = line.find_first_not_of(" \t\r");
  // A '#' starts a comment only as the first non-blank character; later in a line it belongs to
  // the name or value.
  if (start == std::string::npos || line[start] == '#') return true;
  const size_t gap = line.find_first_of(" \t", start);
  const std::string name = line.substr(start, gap == std::string::npos ? std::string::npos : gap - start);
  std::string value;
  const size_t valueAt = gap == std::string::npos ? gap : line.find_first_not_of(" \t", gap);
  if (valueAt != std::string::npos) value = line.substr(valueAt);
  while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
  // Taken before the table lookup. The version may follow the entries it governs, because presence
  // is decided only in write().
  if (name == "version") {
    char* end = nullptr;
    const long v = strtol(value.c_str(), &end, 10);
    if (end == value.c_str()) {
      error = "version \"" + value + "\" is not a number";
      return false;
    }
    m_version = static_cast<int32_t>(v);
    return true;
  }
  if (!set(name, value)) {
    error = "no entry named \"" + name + "\"";
    return false;
  }
  return true;
}

std::vector<uint8_t> KtHandlingFileWriter::write() const {
  std::vector<uint8_t> out;
  put32(out, 0);
  put32(out, static_cast<uint32_t>(m_version));
  bool padLockTablePresent = false;
  for (uint32_t i = 0; i < KtHandlingEntries::kCount; ++i) {
    const KtHandlingEntry& e = KtHandlingEntries::get(i);
    const std::string& text = m_values[i];
    const bool given = m_given[i];
    // Evaluated before the flag is updated below, so a change to it affects only later entries in
    // table order.
    const bool present = KtHandlingEntries::isPresent(i, m_version, padLockTablePresent);
    if (i == KtHandlingEntries::kPadLockTablePresent)
      padLockTablePresent = present && intOf(given ? text : "", static_cast<int32_t>(e.defaultValue)) != 0;
    // A value given for an entry this version lacks is dropped without an error.
    if (!present) continue;
    switch (e.kind) {
      case KtHandlingEntryKind::kFloat:
        putFloat(out, given ? strtof(text.c_str(), nullptr) : e.defaultValue);
        break;
      case KtHandlingEntryKind::kInt:
        put32(out, static_cast<uint32_t>(intOf(given ? text : "", static_cast<int32_t>(e.defaultValue))));
        break;
      case KtHandlingEntryKind::kBool:
        // Any nonzero number is stored as 1, in a full four-byte word.
        put32(out, intOf(given ? text : "", static_cast<int32_t>(e.defaultValue)) != 0 ? 1 : 0);
        break;
      case KtHandlingEntryKind::kText:
        // An entry not given has empty text, leaving just the terminator. No padding follows, so
        // later words may be unaligned.
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
        break;
      case KtHandlingEntryKind::kArray: {
        std::vector<float> values;
        float extra = 0.0f;
        if (given) {
          std::istringstream in(text);
          in >> extra;
          for (float v; in >> v;) values.push_back(v);
        } else {
          values.assign(i == KtHandlingEntries::kPadLockTable ? 25 : 32, 0.0f);
        }
        // The count leaves out the extra word: "0.5 1 2 3" writes 3, then 0.5, then 1, 2, 3.
        put32(out, static_cast<uint32_t>(values.size()));
        putFloat(out, extra);
        for (float v : values) putFloat(out, v);
        break;
      }
    }
  }
  return out;
}
