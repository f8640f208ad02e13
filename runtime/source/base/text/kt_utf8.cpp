// UTF-8 <-> UTF-16. Every reader stops at the text's terminator: runs of ASCII are taken eight
// bytes at a time only inside the measured length, a sequence is read byte by byte, and a 0 byte
// is never a continuation byte.
#include "base/text/kt_utf8.h"

#include "base/core/kt_log.h"
#include "base/text/kt_utf8_char.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// The high bit of each of eight bytes: a word with none of them set is eight ASCII characters.
constexpr uint64_t kHighBits = 0x8080808080808080ull;
// The same for four UTF-16 units: none of them set (bits 7 to 15 clear) means four ASCII units.
constexpr uint64_t kUnitHighBits = 0xFF80FF80FF80FF80ull;

uint64_t load64(const void* p) {
  uint64_t word;
  memcpy(&word, p, sizeof word);
  return word;
}

// How many ASCII bytes come first in memory, given a word's high bits (at least one set).
int asciiBytesFirst(uint64_t highBits) {
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(highBits) >> 3;
  return std::countl_zero(highBits) >> 3;
}

bool isContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Bytes after the lead: 1, 2 or 3 (0 for a one-byte character or a continuation byte).
int followerCount(uint8_t lead) {
  if (lead >= 0xF0) return 3;
  if (lead >= 0xE0) return 2;
  if (lead >= 0xC0) return 1;
  return 0;
}

uint32_t leadBits(uint8_t lead, int followers) {
  static const uint8_t kMask[] = {0x7F, 0x1F, 0x0F, 0x0F};
  return lead & kMask[followers];
}

// Encodes a code point in shortest form; the byte count (1 to 4).
int encode(uint32_t cp, uint8_t* out) {
  if (cp < 0x80) {
    out[0] = static_cast<uint8_t>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
    out[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
    out[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<uint8_t>(0xF0 | (cp >> 18));
  out[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
  return 4;
}

// Writes cp as one or two units; false (nothing written) when it does not fit.
bool putUnits(uint16_t* out, size_t capacity, size_t& written, uint32_t cp) {
  size_t needed = cp >= 0x10000 ? 2 : 1;
  if (capacity - written < needed) return false;
  if (needed == 1) {
    out[written++] = static_cast<uint16_t>(cp);
  } else {
    cp -= 0x10000;
    out[written++] = static_cast<uint16_t>(0xD800 | (cp >> 10));
    out[written++] = static_cast<uint16_t>(0xDC00 | (cp & 0x3FF));
  }
  return true;
}

// Copies eight ASCII bytes into eight units. Through local copies, so that the compiler need not
// fear the stores overwriting the input and widens them in one vector step.
void widenAscii8(const uint8_t* in, uint16_t* out) {
  uint8_t bytes[8];
  memcpy(bytes, in, sizeof bytes);
  uint16_t units[8];
  for (int i = 0; i < 8; ++i) units[i] = bytes[i];
  memcpy(out, units, sizeof units);
}

// The reverse for four ASCII units, through local copies for the same reason.
void narrowAscii4(const uint16_t* in, char* out) {
  uint16_t units[4];
  memcpy(units, in, sizeof units);
  char bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(units[i]);
  memcpy(out, bytes, sizeof bytes);
}

// Length (2 to 4) of the valid multi-byte sequence at p, 0 when it is malformed: a stray or
// overlong lead, a missing continuation byte (the terminator is none, so a cut sequence stops
// there), or a code point that is not valid (surrogates, U+FFFE, U+FFFF, above U+10FFFE).
int validSequence(const uint8_t* p) {
  const uint32_t lead = p[0];
  if (lead < 0xC2 || lead > 0xF4 || !isContinuation(p[1])) return 0;
  if (lead < 0xE0) return 2;
  if (!isContinuation(p[2])) return 0;
  if (lead < 0xF0) {
    const uint32_t cp = ((lead & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF) || cp >= 0xFFFE) return 0;
    return 3;
  }
  if (!isContinuation(p[3])) return 0;
  const uint32_t cp = ((lead & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
  return cp >= 0x10000 && cp <= 0x10FFFE ? 4 : 0;
}

// Checks the whole text before anything is written, so malformed text of any kind writes nothing.
bool validUtf8(const uint8_t* p, size_t length) {
  size_t i = 0;
  while (i < length) {
    if (length - i >= 8) {
      // Skips the ASCII bytes that lead the word; stops on the first other byte.
      const uint64_t high = load64(p + i) & kHighBits;
      if (high == 0) {
        i += 8;
        continue;
      }
      i += static_cast<size_t>(asciiBytesFirst(high));
    } else if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const int n = validSequence(p + i);
    if (n == 0) return false;
    i += static_cast<size_t>(n);
  }
  return true;
}

// Decodes without checking the continuation bytes' high bits. Returns the bytes consumed,
// 0 when the sequence is cut short by the terminator. Stray bytes give an invalid value.
size_t decodeLenient(const uint8_t* p, uint32_t& cp) {
  uint8_t lead = p[0];
  if (lead < 0x80 || lead == 0xA0) {
    cp = lead;  // a lone 0xA0 stands for the no-break space
    return 1;
  }
  if (lead < 0xC0) {
    cp = 0xFFFFFFFFu;
    return 1;
  }
  int n = followerCount(lead);
  uint32_t value = leadBits(lead, n);
  for (int i = 1; i <= n; ++i) {
    if (p[i] == 0) return 0;
    value = (value << 6) | (p[i] & 0x3F);
  }
  // An overlong zero would end the text early in the output: treat it as malformed.
  cp = value == 0 ? 0xFFFFFFFFu : value;
  return static_cast<size_t>(n) + 1;
}

uint32_t firstReplacement(const char* replacement) {
  if (replacement == nullptr || replacement[0] == 0) return 0xFFFFFFFFu;
  uint32_t cp = 0;
  if (decodeLenient(reinterpret_cast<const uint8_t*>(replacement), cp) == 0) return 0xFFFFFFFFu;
  return cp;
}

// Length in units of valid UTF-16 text, or SIZE_MAX when it is malformed (a surrogate out of
// its pair, U+FFFE, U+FFFF, U+10FFFF).
size_t validUtf16Length(const uint16_t* text) {
  size_t i = 0;
  for (;; ++i) {
    const uint32_t unit = text[i];
    if (unit == 0) return i;
    if (unit < 0xD800) continue;
    if (unit >= 0xFFFE || (unit >= 0xDC00 && unit <= 0xDFFF)) return SIZE_MAX;
    if (unit > 0xDBFF) continue;
    const uint32_t low = text[i + 1];
    if (low < 0xDC00 || low > 0xDFFF) return SIZE_MAX;
    if (unit == 0xDBFF && low == 0xDFFF) return SIZE_MAX;
    ++i;
  }
}

} // namespace

namespace KtUtf8 {

bool isValidCodePoint(uint32_t cp) {
  return cp <= 0x10FFFE && (cp < 0xD800 || cp > 0xDFFF) && cp != 0xFFFE && cp != 0xFFFF;
}

int isValidLead(const uint8_t*& cursor) {
  const uint8_t* p = cursor;
  uint8_t lead = p[0];
  if (lead < 0xC0) return 0;
  int n = followerCount(lead);
  if ((lead == 0xC0 || lead == 0xC1) && isContinuation(p[1])) return 0;
  if (lead == 0xE0 && p[1] >= 0x80 && p[1] <= 0x9F) return 0;
  if (lead == 0xF0 && p[1] >= 0x80 && p[1] <= 0x8F) return 0;
  for (int i = 1; i <= n; ++i)
    if (!isContinuation(p[i])) return 0;
  cursor = p + n;
  return 1;
}

[[nodiscard]] KtErrorCode toUtf16(uint16_t* out, size_t capacity, const char* text) {
  if (text == nullptr || out == nullptr) return KtError::setLast(KtErr::kInvalid);
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  const size_t length = strlen(text);
  if (!validUtf8(p, length)) return KtError::setLast(KtErr::kInvalid);
  // The text is valid from here on, so sequences decode without further checks.
  const uint8_t* const end = p + length;
  uint16_t* o = out;
  size_t room = capacity;
  KtErrorCode result = 0;
  while (p != end) {
    // Where eight bytes remain and eight units fit, a word tells how many ASCII bytes lead.
    if (end - p >= 8 && room >= 8) {
      const uint64_t high = load64(p) & kHighBits;
      if (high == 0) {
        widenAscii8(p, o);
        p += 8;
        o += 8;
        room -= 8;
        continue;
      }
      const int ascii = asciiBytesFirst(high);
      for (int k = 0; k < ascii; ++k) o[k] = p[k];
      p += ascii;
      o += ascii;
      room -= static_cast<size_t>(ascii);
    }
    const uint32_t lead = p[0];
    const size_t units = lead >= 0xF0 ? 2 : 1;
    if (room < units) {
      result = KtError::setLast(KtErr::kOutOfRange);
      break;
    }
    if (lead < 0x80) {
      *o = static_cast<uint16_t>(lead);
      p += 1;
    } else if (lead < 0xE0) {
      *o = static_cast<uint16_t>(((lead & 0x1F) << 6) | (p[1] & 0x3Fu));
      p += 2;
    } else if (lead < 0xF0) {
      *o = static_cast<uint16_t>(((lead & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu));
      p += 3;
    } else {
      const uint32_t cp = (((lead & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu)) - 0x10000;
      o[0] = static_cast<uint16_t>(0xD800 | (cp >> 10));
      o[1] = static_cast<uint16_t>(0xDC00 | (cp & 0x3FF));
      p += 4;
    }
    o += units;
    room -= units;
  }
  // Terminated even on failure: a caller that ignores the code never reads past the text.
  *o = 0;
  return result;
}

[[nodiscard]] KtErrorCode fromUtf16(char* out, size_t capacity, const uint16_t* text) {
  if (text == nullptr || out == nullptr) return KtError::setLast(KtErr::kInvalid);
  const size_t length = validUtf16Length(text);
  if (length == SIZE_MAX) return KtError::setLast(KtErr::kInvalid);
  size_t i = 0;
  size_t written = 0;
  KtErrorCode result = 0;
  while (i < length) {
    if (length - i >= 4 && capacity - written >= 4 && (load64(text + i) & kUnitHighBits) == 0) {
      narrowAscii4(text + i, out + written);
      i += 4;
      written += 4;
      continue;
    }
    uint32_t cp = text[i++];
    if (cp >= 0xD800 && cp <= 0xDBFF) cp = 0x10000 + ((cp & 0x3FF) << 10) + (text[i++] & 0x3FFu);
    uint8_t bytes[4];
    size_t n = static_cast<size_t>(encode(cp, bytes));
    if (capacity - written < n) {
      result = KtError::setLast(KtErr::kOutOfRange);
      break;
    }
    for (size_t k = 0; k < n; ++k) out[written++] = static_cast<char>(bytes[k]);
  }
  out[written] = 0;
  return result;
}

void toUtf16Lenient(uint16_t* out, size_t capacity, const char* text, const char* replacement, bool quiet) {
  if (out == nullptr) {
    KtError::setLast(KtErr::kInvalid);
    return;
  }
  size_t written = 0;
  bool replaced = false;
  uint32_t substitute = 0;
  bool substituteKnown = false;
  const auto* p = reinterpret_cast<const uint8_t*>(text ? text : "");
  if (text == nullptr) KtError::setLast(KtErr::kInvalid);
  const uint8_t* const end = p + strlen(reinterpret_cast<const char*>(p));
  while (p < end) {
    if (end - p >= 8 && capacity - written >= 8 && (load64(p) & kHighBits) == 0) {
      widenAscii8(p, out + written);
      p += 8;
      written += 8;
      continue;
    }
    uint32_t cp = 0;
    size_t used = decodeLenient(p, cp);
    if (used == 0) {
      replaced = true;  // cut short by the terminator: the text ends here
      break;
    }
    p += used;
    if (!isValidCodePoint(cp)) {
      replaced = true;
      if (!substituteKnown) {
        substitute = firstReplacement(replacement);
        substituteKnown = true;
      }
      cp = substitute;
      if (!isValidCodePoint(cp)) continue;
    }
    if (!putUnits(out, capacity, written, cp)) {
      out[written] = 0;
      KtError::setLast(KtErr::kOutOfRange);
      return;
    }
  }
  out[written] = 0;
  if (replaced && !quiet) {
    KtLog::outputArgs("utf8", "malformed UTF-8 sequence replaced in \"%.32s\"", text);
    KtError::setLast(KtErr::kMalformed);
  }
}

void encodeCodePoint(KtUtf8Char& record, uint32_t codePoint) {
  if (!isValidCodePoint(codePoint)) return;
  uint8_t bytes[4] = {};
  encode(codePoint, bytes);
  for (int i = 0; i < 4; ++i) record.bytes[i] = bytes[i];
  record.codePoint = codePoint;
  record.valid = true;
}

} // namespace KtUtf8
