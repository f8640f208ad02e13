// The save text's writer and the reader over a parsed tree.
#include "save_tree.h"

#include "framework/save/save_tree_parser.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {
// Turns typed values into indented text lines and reads them back by name from the tree a parser
// made of such text. On the way out, each write call ends in append, the one place that stores a
// character and notes a full buffer. On the way back, the reader keeps a stack of block heads:
// beginBlock pushes one, endBlock pops it, and find searches only the block on top. Blocks must
// therefore be opened and closed in pairs on both sides. Errors gather in one flag per object, so
// a caller can run a whole section and check once at the end.
bool mustEscape(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '\\'; }
} // namespace

// The overflow flag is tested along with the space left, so the output is always an unbroken
// prefix of the full text. A null buffer has capacity 0 and is never touched. No terminating zero
// is stored: length() alone tells where the text ends.
void SaveTreeWriter::append(char c) {
  if (m_overflow == 0 && m_length < m_capacity) {
    m_buffer[m_length++] = c;
    return;
  }
  m_overflow = 1;
}

void SaveTreeWriter::appendText(const char* text) {
  for (; *text != '\0'; ++text) append(*text);
}

// At most 63 printed characters from at most 63 of the source; an escaped character that
// would not fit whole is cut with its backslash, so the text still parses.
void SaveTreeWriter::appendEscaped(const char* text) {
  if (text == nullptr) return;
  uint32_t printed = 0;
  for (uint32_t i = 0; i < 63 && text[i] != '\0'; ++i) {
    const uint32_t width = mustEscape(text[i]) ? 2 : 1;
    // Counts printed characters, not source ones: after 62 plain characters a space would need 2
    // and make 64, so the text ends at 62.
    if (printed + width > 63) break;
    if (width == 2) append('\\');
    append(text[i]);
    printed += width;
  }
}

void SaveTreeWriter::indent() {
  for (uint32_t i = 0; i < m_depth * 3; ++i) append(' ');
}

// The text goes out unescaped, which suits the numbers and fixed words passed here; writeString
// builds its own line because its value needs escaping.
void SaveTreeWriter::value(const char* name, const char* keyword, const char* text) {
  indent();
  appendEscaped(name);
  appendText(" = ");
  appendText(keyword);
  append(' ');
  appendText(text);
  append('\n');
}

void SaveTreeWriter::beginBlock(const char* name) {
  indent();
  appendEscaped(name);
  appendText(" {\n");
  ++m_depth;
}

// The depth drops before the indent, so the brace lines up with the line that opened the block.
// Without the check, an extra call would wrap the unsigned depth to 4294967295.
void SaveTreeWriter::endBlock() {
  if (m_depth == 0) return;
  --m_depth;
  indent();
  appendText("}\n");
}

void SaveTreeWriter::writeBool(const char* name, bool v) { value(name, "bool", v ? "true" : "false"); }

void SaveTreeWriter::writeInt(const char* name, int32_t v, int32_t, int32_t) {
  char text[63];
  std::snprintf(text, sizeof(text), "%d", v);
  value(name, "int", text);
}

void SaveTreeWriter::writeUInt(const char* name, uint32_t v, uint32_t, uint32_t) {
  char text[63];
  std::snprintf(text, sizeof(text), "%u", v);
  value(name, "uint", text);
}

void SaveTreeWriter::writeUInt64(const char* name, uint64_t v, uint64_t, uint64_t) {
  char text[63];
  std::snprintf(text, sizeof(text), "%" PRIu64, v);
  value(name, "uint64", text);
}

void SaveTreeWriter::writeFloat(const char* name, float v, float, float) {
  char text[63];
  // Nine significant digits tell any two floats apart: 0.1f is printed as 0.100000001.
  std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(v));
  value(name, "float", text);
}

void SaveTreeWriter::writeString(const char* name, const char* v) {
  if (v == nullptr || v[0] == '\0') return writeEmpty(name);
  indent();
  appendEscaped(name);
  appendText(" = string ");
  appendEscaped(v);
  append('\n');
}

// Uses its own keyword, so only readTime accepts the entry; readInt refuses it although the digits
// look the same.
void SaveTreeWriter::writeTime(const char* name, int32_t seconds) {
  char text[63];
  std::snprintf(text, sizeof(text), "%d", seconds);
  value(name, "time", text);
}

void SaveTreeWriter::writeEmpty(const char* name) {
  indent();
  appendEscaped(name);
  appendText(" = empty\n");
}

// Keeps the pointer and copies nothing, so the parser must outlive the reader. Only the root slot
// is set here; beginBlock fills each deeper slot before it is used.
SaveTreeReader::SaveTreeReader(const SaveTreeParser* tree) : m_tree(tree) {
  m_blocks[0] = tree != nullptr && tree->hasTree() ? 0 : -1;
}

// Comparing stops after 63 characters, as printing does, so a plain name of 70 characters still
// finds the entry written under its first 63.
int32_t SaveTreeReader::find(const char* name) const {
  if (m_tree == nullptr || name == nullptr) return -1;
  for (int32_t at = m_tree->firstOf(m_blocks[m_depth]); at >= 0; at = m_tree->entry(at).next)
    if (std::strncmp(m_tree->entry(at).name, name, 63) == 0) return at;
  return -1;
}

// Kinds are never converted: a value saved as "int" and asked for as uint counts as missing.
int32_t SaveTreeReader::take(const char* name, uint8_t kind) {
  const int32_t at = find(name);
  if (at >= 0 && m_tree->entry(at).kind == kind) return at;
  m_error = 1;
  return -1;
}

bool SaveTreeReader::beginBlock(const char* name) {
  // m_blocks has slots 0 to 32, so at depth 32 a further block is refused before the increment
  // could write past the array.
  if (m_depth == kMaxDepth) return m_error = 1, false;
  const int32_t at = find(name);
  const bool found = at >= 0 && m_tree->entry(at).kind == kSaveBlock;
  if (!found) m_error = 1;
  m_blocks[++m_depth] = found ? m_tree->entry(at).reference : -1;
  return found;
}

void SaveTreeReader::endBlock() {
  if (m_depth == 0) m_error = 1;
  else --m_depth;
}

bool SaveTreeReader::hasValue(const char* name) const { return find(name) >= 0; }

bool SaveTreeReader::readBool(const char* name, uint8_t& out, uint8_t fallback) {
  out = fallback;
  const int32_t at = take(name, kSaveBool);
  if (at < 0) return false;
  out = static_cast<uint8_t>(m_tree->entry(at).bits);
  return true;
}

// Both bounds are inclusive, and a value outside them is refused, not clamped: with fallback 3 and
// range 0 to 10, a saved 11 gives 3, false and the error. The fallback itself is not checked.
bool SaveTreeReader::readInt(const char* name, int32_t& out, int32_t fallback, int32_t min, int32_t max) {
  out = fallback;
  const int32_t at = take(name, kSaveInt);
  if (at < 0) return false;
  const int32_t v = static_cast<int32_t>(m_tree->entry(at).bits);
  if (v < min || v > max) return m_error = 1, false;
  out = v;
  return true;
}

bool SaveTreeReader::readUInt(const char* name, uint32_t& out, uint32_t fallback, uint32_t min, uint32_t max) {
  out = fallback;
  const int32_t at = take(name, kSaveUInt);
  if (at < 0) return false;
  const uint32_t v = static_cast<uint32_t>(m_tree->entry(at).bits);
  if (v < min || v > max) return m_error = 1, false;
  out = v;
  return true;
}

bool SaveTreeReader::readUInt64(const char* name, uint64_t& out, uint64_t fallback, uint64_t min, uint64_t max) {
  out = fallback;
  const int32_t at = take(name, kSaveUInt64);
  if (at < 0) return false;
  const uint64_t v = m_tree->entry(at).bits;
  if (v < min || v > max) return m_error = 1, false;
  out = v;
  return true;
}

bool SaveTreeReader::readFloat(const char* name, float& out, float fallback, float min, float max) {
  out = fallback;
  const int32_t at = take(name, kSaveFloat);
  if (at < 0) return false;
  const float v = m_tree->entry(at).real;
  // a NaN is refused too: no section keeps a value it cannot compare
  if (!(v >= min && v <= max)) return m_error = 1, false;
  out = v;
  return true;
}

// Looks the entry up with find because two kinds are welcome here, while take accepts just one.
// The fallback must not overlap out, since the copy is a memcpy.
bool SaveTreeReader::readString(const char* name, char* out, uint32_t size, const char* fallback) {
  const int32_t at = find(name);
  const bool empty = at >= 0 && m_tree->entry(at).kind == kSaveEmpty;
  const bool found = at >= 0 && (m_tree->entry(at).kind == kSaveString || empty);
  if (!found) m_error = 1;
  const char* source = found ? (empty ? "" : m_tree->string(m_tree->entry(at).reference)) : (fallback != nullptr ? fallback : "");
  // Leaves room for the terminating zero: with size 4, "ABCDE" is kept as "ABC". A size of 0 would
  // wrap the limit.
  const size_t length = strnlen(source, size - 1);
  std::memcpy(out, source, length);
  out[length] = '\0';
  return found;
}

bool SaveTreeReader::readTime(const char* name, int32_t& out) {
  out = 0;
  const int32_t at = take(name, kSaveTime);
  if (at < 0) return false;
  out = static_cast<int32_t>(m_tree->entry(at).bits);
  return true;
}

bool SaveTreeReader::readTimeAsUint64(const char* name, uint32_t& value) {
  uint64_t read = 0;
  const uint32_t current = value;
  if (!readUInt64(name, read, SaveTreeWriter::signExtended(current))) return false;
  // Accepts only what signExtended can produce. All 64 bits set is -1 and passes; 0x80000000 with
  // a zero upper half extends to 0xFFFFFFFF80000000, differs and is refused.
  if (SaveTreeWriter::signExtended(static_cast<uint32_t>(read)) != read) return m_error = 1, false;
  value = static_cast<uint32_t>(read);
  return true;
}
