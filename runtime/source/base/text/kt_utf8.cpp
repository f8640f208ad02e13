// UTF-8 <-> UTF-16. Every reader stops at the text's terminator: a sequence is only read
// byte by byte, and a 0 byte is never a continuation byte.
#include "base/text/kt_utf8.h"

#include "base/core/kt_log.h"
#include "base/text/kt_utf8_char.h"

namespace {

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

bool isEncodedSurrogate(const uint8_t* p) {
  return p[0] == 0xED && p[1] >= 0xA0 && p[1] <= 0xBF && isContinuation(p[2]);
}

bool isEncodedNonCharacter(const uint8_t* p) {
  return p[0] == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF);
}

uint32_t decodeChecked(const uint8_t* p, int n) {
  uint32_t cp = leadBits(p[0], n);
  for (int i = 1; i <= n; ++i) cp = (cp << 6) | (p[i] & 0x3F);
  return cp;
}

// Also rejects well-formed sequences of code points that are not valid (above 0x10FFFE),
// so malformed text of any kind writes nothing.
bool validUtf8(const uint8_t* p) {
  for (; *p; ++p) {
    if (*p < 0x80) continue;
    if (isEncodedSurrogate(p) || isEncodedNonCharacter(p)) return false;
    const uint8_t* lead = p;
    if (!KtUtf8::isValidLead(p)) return false;
    if (!KtUtf8::isValidCodePoint(decodeChecked(lead, followerCount(*lead)))) return false;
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

KtErrorCode toUtf16(uint16_t* out, size_t capacity, const char* text) {
  if (text == nullptr || out == nullptr) return KtError::setLast(KtErr::kEINVAL);
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  if (!validUtf8(p)) return KtError::setLast(KtErr::kEINVAL);
  size_t written = 0;
  KtErrorCode result = 0;
  while (*p) {
    int n = followerCount(*p);
    uint32_t cp = decodeChecked(p, n);
    p += n + 1;
    if (!putUnits(out, capacity, written, cp)) {
      result = KtError::setLast(KtErr::kERANGE);
      break;
    }
  }
  // Terminated even on failure: a caller that ignores the code never reads past the text.
  out[written] = 0;
  return result;
}

KtErrorCode fromUtf16(char* out, size_t capacity, const uint16_t* text) {
  if (text == nullptr || out == nullptr) return KtError::setLast(KtErr::kEINVAL);
  for (const uint16_t* u = text; *u; ++u) {
    uint32_t cp = *u;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (u[1] < 0xDC00 || u[1] > 0xDFFF) return KtError::setLast(KtErr::kEINVAL);
      cp = 0x10000 + ((cp & 0x3FF) << 10) + (u[1] & 0x3FF);
      ++u;
    }
    if (!isValidCodePoint(cp)) return KtError::setLast(KtErr::kEINVAL);
  }
  size_t written = 0;
  KtErrorCode result = 0;
  for (const uint16_t* u = text; *u; ++u) {
    uint32_t cp = *u;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      cp = 0x10000 + ((cp & 0x3FF) << 10) + (u[1] & 0x3FF);
      ++u;
    }
    uint8_t bytes[4];
    size_t n = static_cast<size_t>(encode(cp, bytes));
    if (capacity - written < n) {
      result = KtError::setLast(KtErr::kERANGE);
      break;
    }
    for (size_t i = 0; i < n; ++i) out[written++] = static_cast<char>(bytes[i]);
  }
  out[written] = 0;
  return result;
}

void toUtf16Lenient(uint16_t* out, size_t capacity, const char* text, const char* replacement, bool quiet) {
  if (out == nullptr) {
    KtError::setLast(KtErr::kEINVAL);
    return;
  }
  size_t written = 0;
  bool replaced = false;
  const auto* p = reinterpret_cast<const uint8_t*>(text ? text : "");
  if (text == nullptr) KtError::setLast(KtErr::kEINVAL);
  while (*p) {
    uint32_t cp = 0;
    size_t used = decodeLenient(p, cp);
    if (used == 0) {
      replaced = true;  // cut short by the terminator: the text ends here
      break;
    }
    p += used;
    if (!isValidCodePoint(cp)) {
      replaced = true;
      cp = firstReplacement(replacement);
      if (!isValidCodePoint(cp)) continue;
    }
    if (!putUnits(out, capacity, written, cp)) {
      out[written] = 0;
      KtError::setLast(KtErr::kERANGE);
      return;
    }
  }
  out[written] = 0;
  if (replaced && !quiet) {
    KtLog::outputArgs("utf8", "malformed UTF-8 sequence replaced in \"%.32s\"", text);
    KtError::setLast(KtErr::kEBADARCH);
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
