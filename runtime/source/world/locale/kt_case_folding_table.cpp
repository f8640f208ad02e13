// The case-folding records and the mapping of one UTF-16 character.
#include "world/locale/kt_case_folding_table.h"

#include "base/text/kt_utf8.h"

#include <cstdlib>
#include <cstring>

namespace {
// The code point of one UTF-16 character; a lone surrogate stays as it is (and is invalid).
uint32_t decode(const uint16_t* ch) {
  if (ch[0] >= 0xD800 && ch[0] <= 0xDBFF && ch[1] >= 0xDC00 && ch[1] <= 0xDFFF)
    return 0x10000 + ((static_cast<uint32_t>(ch[0]) - 0xD800) << 10) + (ch[1] - 0xDC00);
  return ch[0];
}

// The first UTF-16 unit of a character record; "_" for an invalid one.
uint16_t firstUnit(const KtUtf8Char& c) {
  if (!c.valid) return '_';
  if (c.codePoint < 0x10000) return static_cast<uint16_t>(c.codePoint);
  return static_cast<uint16_t>(0xD800 + ((c.codePoint - 0x10000) >> 10));
}

bool sameCharacter(const KtUtf8Char& a, const KtUtf8Char& b) {
  return (!a.valid && !b.valid) || (a.valid && b.valid && a.codePoint == b.codePoint);
}

// A field with its leading spaces removed, up to the next ";" or the end.
const char* field(const char*& at, const char* end, uint32_t& length) {
  while (at < end && *at == ' ') ++at;
  const char* start = at;
  while (at < end && *at != ';') ++at;
  length = static_cast<uint32_t>(at - start);
  if (at < end) ++at;
  return start;
}

bool hexValue(const char* text, uint32_t length, uint32_t& out) {
  if (length == 0 || length > 8) return false;
  out = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const char c = text[i];
    const uint32_t digit = c >= '0' && c <= '9' ? static_cast<uint32_t>(c - '0')
                           : c >= 'a' && c <= 'f' ? static_cast<uint32_t>(c - 'a' + 10)
                           : c >= 'A' && c <= 'F' ? static_cast<uint32_t>(c - 'A' + 10)
                                                  : 16;
    if (digit == 16) return false;
    out = out << 4 | digit;
  }
  return true;
}
} // namespace

KtCaseFoldingTable::KtCaseFoldingTable(KtIAllocPool* allocator) : m_records(allocator) {
  (void)m_records.setCapacity(0, KtVector<Record>::kUnbounded);  // no buffer yet: cannot fail
}

uint32_t KtCaseFoldingTable::parse(const char* text, uint32_t size) {
  m_records.clear();
  if (text == nullptr || size > kMaxFileSize) return 0;
  const char* end = text + size;
  for (const char* line = text; line < end;) {
    const char* stop = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
    if (stop == nullptr) stop = end;
    // A NUL ends the text, as it would in the terminated work buffer.
    const char* nul = static_cast<const char*>(std::memchr(line, 0, static_cast<size_t>(stop - line)));
    parseLine(line, static_cast<uint32_t>((nul != nullptr ? nul : stop) - line));
    if (nul != nullptr) break;
    line = stop + 1;
  }
  return m_records.count();
}

void KtCaseFoldingTable::parseLine(const char* line, uint32_t length) {
  if (length <= 1 || line[0] == '#') return;
  const char* at = line;
  const char* end = line + length;
  uint32_t codeLength = 0, statusLength = 0, foldedLength = 0;
  const char* code = field(at, end, codeLength);
  const char* status = field(at, end, statusLength);
  const char* folded = field(at, end, foldedLength);
  if (statusLength != 1 || (status[0] != 'C' && status[0] != 'S')) return;
  uint32_t codePoint = 0, foldedPoint = 0;
  if (!hexValue(code, codeLength, codePoint) || !hexValue(folded, foldedLength, foldedPoint)) return;
  Record record;
  KtUtf8::encodeCodePoint(record.folded, foldedPoint);
  KtUtf8::encodeCodePoint(record.unfolded, codePoint);
  (void)m_records.append(record);  // a record that finds no room is left out
}

int32_t KtCaseFoldingTable::map(const uint16_t* ch, uint16_t* out, bool upper) const {
  KtUtf8Char wanted;
  KtUtf8::encodeCodePoint(wanted, decode(ch));
  for (const Record& record : m_records) {
    if (!sameCharacter(upper ? record.folded : record.unfolded, wanted)) continue;
    *out = firstUnit(upper ? record.unfolded : record.folded);
    return 1;
  }
  *out = ch[0];
  return 0;
}

int32_t KtCaseFoldingTable::toUpper(const uint16_t* ch, uint16_t* out) const { return map(ch, out, true); }
int32_t KtCaseFoldingTable::toLower(const uint16_t* ch, uint16_t* out) const { return map(ch, out, false); }
