// Bounded string helpers: every copy into a fixed buffer in the engine goes through here.
#include "base/core/kt_string.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace KtString {

int compare(const char* a, const char* b) { return strcmp(a, b); }
int compareN(const char* a, const char* b, size_t n) { return strncmp(a, b, n); }
int compareNoCase(const char* a, const char* b) { return strcasecmp(a, b); }
int compareNoCaseN(const char* a, const char* b, size_t n) { return strncasecmp(a, b, n); }

size_t length(const char* text) { return text ? strlen(text) : 0; }
size_t lengthBounded(const char* text, size_t bound) { return text ? strnlen(text, bound) : 0; }

char* find(char* text, const char* part) { return strstr(text, part); }
const char* findConst(const char* text, const char* part) { return strstr(text, part); }
char* findChar(char* text, int character) { return strchr(text, character); }
const char* findCharConst(const char* text, int character) { return strchr(text, character); }

int startsWith(const char* text, const char* prefix) {
  if (!prefix || !*prefix) return 1;
  if (!text) return 0;
  return strncmp(text, prefix, strlen(prefix)) == 0 ? 1 : 0;
}

namespace {

// The pattern is run as a set of live positions over the text (one pass per text byte), so
// patterns with many stars stay linear instead of backtracking exponentially.
enum : uint8_t { kStar, kOptional, kAny, kLiteral };

struct Element {
  uint8_t kind;
  char literal;
};

constexpr size_t kMaxElements = 1024;

size_t compile(const char* p, Element* out) {
  size_t n = 0;
  while (*p) {
    if (n == kMaxElements) return SIZE_MAX;
    switch (*p) {
    case '*': out[n++] = {kStar, 0}; ++p; break;
    case '?': out[n++] = {kOptional, 0}; ++p; break;
    case '!': out[n++] = {kAny, 0}; ++p; break;
    case '\\':
      // A trailing backslash stands for the terminator, which no text byte equals.
      out[n++] = {kLiteral, p[1]};
      p += p[1] ? 2 : 1;
      break;
    default: out[n++] = {kLiteral, *p}; ++p;
    }
  }
  return n;
}

// Stars and optionals may match nothing: their successors are live too.
void close(const Element* e, size_t n, bool* live) {
  for (size_t i = 0; i < n; ++i)
    if (live[i] && (e[i].kind == kStar || e[i].kind == kOptional)) live[i + 1] = true;
}

bool match(const char* pattern, const char* text) {
  Element elements[kMaxElements];
  const size_t n = compile(pattern, elements);
  if (n == SIZE_MAX) return false;
  bool a[kMaxElements + 1] = {}, b[kMaxElements + 1];
  bool* live = a;
  bool* next = b;
  live[0] = true;
  close(elements, n, live);
  for (; *text; ++text) {
    bool any = false;
    for (size_t i = 0; i <= n; ++i) next[i] = false;
    for (size_t i = 0; i < n; ++i) {
      if (!live[i]) continue;
      const Element& e = elements[i];
      if (e.kind == kStar) next[i] = true;
      else if (e.kind != kLiteral || e.literal == *text) next[i + 1] = true;
    }
    close(elements, n, next);
    for (size_t i = 0; i <= n; ++i) any |= next[i];
    if (!any) return false;
    bool* t = live;
    live = next;
    next = t;
  }
  return live[n];
}

} // namespace

int matchWildcard(const char* pattern, const char* text) {
  if (!pattern) pattern = "";
  if (!text) text = "";
  return match(pattern, text) ? 1 : 0;
}

int copyBounded(char* destination, const char* source, size_t capacity) {
  if (capacity == 0 || !destination) return 0;
  if (!source) {
    destination[0] = 0;
    return 1;
  }
  size_t n = strnlen(source, capacity);
  if (n < capacity) {
    memcpy(destination, source, n + 1);
    return 1;
  }
  memcpy(destination, source, capacity - 1);
  destination[capacity - 1] = 0;
  return 0;
}

int appendBounded(char* destination, const char* text, size_t capacity) {
  if (!text) return 1;
  if (!destination) return 0;
  size_t used = strnlen(destination, capacity);
  if (used >= capacity) return 0;  // no room for a terminator: leave it alone
  size_t room = capacity - used - 1;
  size_t n = strnlen(text, room + 1);
  if (n <= room) {
    memcpy(destination + used, text, n + 1);
    return 1;
  }
  memcpy(destination + used, text, room);
  destination[used + room] = 0;
  return 0;
}

int formatArgs(char* buffer, size_t capacity, const char* fmt, va_list args) {
  if (!buffer || capacity == 0) return -1;
  int n = vsnprintf(buffer, capacity, fmt, args);
  buffer[capacity - 1] = 0;
  if (n < 0 || static_cast<size_t>(n) >= capacity) return -1;
  return n;
}

int format(char* buffer, size_t capacity, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int n = formatArgs(buffer, capacity, fmt, args);
  va_end(args);
  return n;
}

int formatSize(char* buffer, size_t capacity, uint32_t byteCount) {
  const float count = static_cast<float>(byteCount);
  if (byteCount < 1024u) return format(buffer, capacity, "%ubytes", byteCount);
  if (byteCount < (1u << 20)) return format(buffer, capacity, "%.1fkb", static_cast<double>(count * (1.0f / 1024.0f)));
  if (byteCount < (1u << 30))
    return format(buffer, capacity, "%.1fmb", static_cast<double>(count * (1.0f / 1048576.0f)));
  return format(buffer, capacity, "%.1fgb", static_cast<double>(count * (1.0f / 1073741824.0f)));
}

void toUpper(char* text) {
  if (!text) return;
  for (; *text; ++text) {
    unsigned char c = static_cast<unsigned char>(*text);
    if (c < 0x80) *text = static_cast<char>(toupper(c));
  }
}

void toLower(char* text) {
  if (!text) return;
  for (; *text; ++text) {
    unsigned char c = static_cast<unsigned char>(*text);
    if (c < 0x80) *text = static_cast<char>(tolower(c));
  }
}

// strtol's long is 64 bits here: values beyond 32 bits saturate rather than wrap.
int32_t toInt(const char* text, char** end, int base) {
  const long v = strtol(text, end, base);
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}
uint32_t toUInt(const char* text, char** end, int base) { return static_cast<uint32_t>(strtoul(text, end, base)); }
int64_t toInt64(const char* text, char** end, int base) { return strtoll(text, end, base); }
uint64_t toUInt64(const char* text, char** end, int base) { return strtoull(text, end, base); }
float toFloat(const char* text) { return static_cast<float>(atof(text)); }
double toDouble(const char* text) { return atof(text); }

[[nodiscard]] KtErrorCode parseSize(const char* text, uint32_t& out) {
  if (!text) return KtError::setLast(KtErr::kInvalid);
  const size_t len = strlen(text);
  if (len >= 2 && text[0] == '0' && text[1] == 'x') {
    // "0x" with no digits, or trailing junk, is malformed rather than a silent 0.
    char* end = nullptr;
    errno = 0;
    unsigned long v = strtoul(text + 2, &end, 16);
    if (end == text + 2 || *end != 0 || !isxdigit(static_cast<unsigned char>(text[2])))
      return KtError::setLast(KtErr::kBadNumber);
    if (errno == ERANGE || v > UINT32_MAX) return KtError::setLast(KtErr::kOutOfRange);
    out = static_cast<uint32_t>(v);
    return 0;
  }
  if (len >= 2 && !isdigit(static_cast<unsigned char>(text[len - 1]))) {
    double factor;
    switch (text[len - 1]) {
    case 'K': factor = 1024.0; break;
    case 'M': factor = 1048576.0; break;
    case 'G': factor = 1073741824.0; break;
    default: return KtError::setLast(KtErr::kBadNumber);
    }
    char number[64];
    size_t n = len - 1 < sizeof(number) - 1 ? len - 1 : sizeof(number) - 1;
    memcpy(number, text, n);
    number[n] = 0;
    char* end = nullptr;
    double v = strtod(number, &end);
    // "abcK" would read as 0 through atof, and "2KG" as 2G: a number part that is not one whole
    // number is refused instead of answering a wrong size.
    if (end == number || *end != 0) return KtError::setLast(KtErr::kInvalid);
    double bytes = v * factor + 0.5;
    if (!(bytes >= 0.0) || bytes >= 4294967296.0) return KtError::setLast(KtErr::kOutOfRange);
    out = static_cast<uint32_t>(bytes);
    return 0;
  }
  char* end = nullptr;
  errno = 0;
  unsigned long v = strtoul(text, &end, 0);
  // Nothing may follow the number: "1.5" or "08" would otherwise read as 1 and 0.
  if (end == text || *end != 0) return KtError::setLast(KtErr::kInvalid);
  // strtoul wraps negative texts and may exceed 32 bits: a size that does not fit is an error.
  if (errno == ERANGE || v > UINT32_MAX || memchr(text, '-', static_cast<size_t>(end - text)))
    return KtError::setLast(KtErr::kOutOfRange);
  out = static_cast<uint32_t>(v);
  return 0;
}

[[nodiscard]] KtErrorCode parseBool(const char* text, bool& out) {
  if (!text) return KtError::setLast(KtErr::kNotAllowed);
  if (text[0] == '0' || text[0] == '1') {
    if (text[1] != 0) return KtErr::kInvalid;  // "10": answered, not reported; out left as it was
    out = text[0] == '1';
    return 0;
  }
  if (strcmp(text, "true") == 0) {
    out = true;
    return 0;
  }
  if (strcmp(text, "false") == 0) {
    out = false;
    return 0;
  }
  out = false;
  // Only a text beginning like one of the words ("tru", "falsey") is reported; others are just answered.
  if (text[0] != 't' && text[0] != 'f') return KtErr::kInvalid;
  return KtError::setLast(KtErr::kInvalid);
}

} // namespace KtString

namespace KtMemory {
void* copy(void* destination, const void* source, size_t byteCount) {
  return byteCount ? memcpy(destination, source, byteCount) : destination;
}
} // namespace KtMemory
