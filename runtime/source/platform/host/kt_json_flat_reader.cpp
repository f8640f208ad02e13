// Recursive descent over a cursor that never reads past the text's end; the depth is bounded,
// so hostile nesting costs neither the stack nor memory.
#include "platform/host/kt_json_flat_reader.h"

#include "base/core/kt_log.h"

#include <cstdlib>
#include <initializer_list>
#include <cstring>

namespace {
class Reader {
public:
  Reader(const char* text, size_t length, KtJsonFlatSink& sink) : m_at(text), m_end(text + length), m_sink(sink) {}

  KtErrorCode run() {
    char path[KtJsonFlatReader::kPathCapacity] = {};
    value(path, true, 0);
    skipSpace();
    if (m_code == 0 && m_at != m_end) m_code = KtErr::kMalformed;
    return m_code;
  }

private:
  bool fail(KtErrorCode code) {
    if (m_code == 0) m_code = code;
    return false;
  }
  void skipSpace() {
    while (m_at < m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r')) ++m_at;
  }
  bool take(char c) {
    skipSpace();
    if (m_at == m_end || *m_at != c) return false;
    ++m_at;
    return true;
  }
  bool literal(const char* word) {
    const size_t n = std::strlen(word);
    if (static_cast<size_t>(m_end - m_at) < n || std::memcmp(m_at, word, n) != 0) return fail(KtErr::kMalformed);
    m_at += n;
    return true;
  }

  // One value at path; emit false inside arrays.
  bool value(const char* path, bool emit, uint32_t depth) {
    skipSpace();
    if (m_at == m_end) return fail(KtErr::kMalformed);
    switch (*m_at) {
    case '{': return object(path, emit, depth + 1);
    case '[': return array(depth + 1);
    case '"':
      if (!string(m_text, sizeof(m_text))) return false;
      if (emit) m_sink.onString(path, m_text);
      return true;
    case 't':
      if (!literal("true")) return false;
      if (emit) m_sink.onNumber(path, 1.0);
      return true;
    case 'f':
      if (!literal("false")) return false;
      if (emit) m_sink.onNumber(path, 0.0);
      return true;
    case 'n': return literal("null");
    default: return number(path, emit);
    }
  }

  bool object(const char* path, bool emit, uint32_t depth) {
    if (depth > KtJsonFlatReader::kMaxDepth) return fail(KtErr::kOutOfRange);
    ++m_at;
    if (take('}')) return true;
    do {
      skipSpace();
      char key[KtJsonFlatReader::kPathCapacity];
      if (m_at == m_end || *m_at != '"' || !string(key, sizeof(key))) return fail(KtErr::kMalformed);
      if (!take(':')) return fail(KtErr::kMalformed);
      // the key alone at the top; the whole path is cut to 63 characters
      char child[KtJsonFlatReader::kPathCapacity];
      size_t used = 0;
      for (const char* part : {path, path[0] != 0 ? "." : "", static_cast<const char*>(key)})
        for (; *part != 0 && used + 1 < sizeof(child); ++part) child[used++] = *part;
      child[used] = 0;
      if (!value(child, emit, depth)) return false;
    } while (take(','));
    return take('}') || fail(KtErr::kMalformed);
  }

  bool array(uint32_t depth) {
    if (depth > KtJsonFlatReader::kMaxDepth) return fail(KtErr::kOutOfRange);
    ++m_at;
    if (take(']')) return true;
    do {
      if (!value("", false, depth)) return false;
    } while (take(','));
    return take(']') || fail(KtErr::kMalformed);
  }

  static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  bool hex4(uint32_t& out) {
    if (m_end - m_at < 4) return fail(KtErr::kMalformed);
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hexValue(*m_at++);
      if (digit < 0) return fail(KtErr::kMalformed);
      out = out << 4 | static_cast<uint32_t>(digit);
    }
    return true;
  }
  // Appends while there is room; the rest of a long text is read and dropped.
  static void put(char* out, size_t capacity, size_t& used, const char* bytes, size_t n) {
    if (used + n >= capacity) return;
    std::memcpy(out + used, bytes, n);
    used += n;
  }
  static size_t utf8(uint32_t code, char* out) {
    if (code < 0x80) return out[0] = static_cast<char>(code), 1;
    if (code < 0x800) return out[0] = static_cast<char>(0xC0 | code >> 6), out[1] = static_cast<char>(0x80 | (code & 0x3F)), 2;
    if (code < 0x10000) {
      out[0] = static_cast<char>(0xE0 | code >> 12);
      out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out[2] = static_cast<char>(0x80 | (code & 0x3F));
      return 3;
    }
    out[0] = static_cast<char>(0xF0 | code >> 18);
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
  }

  bool string(char* out, size_t capacity) {
    ++m_at;  // the opening quote
    size_t used = 0;
    while (true) {
      if (m_at == m_end) return fail(KtErr::kMalformed);
      const char c = *m_at++;
      if (c == '"') break;
      if (static_cast<unsigned char>(c) < 0x20) return fail(KtErr::kMalformed);
      if (c != '\\') {
        put(out, capacity, used, &c, 1);
        continue;
      }
      if (m_at == m_end) return fail(KtErr::kMalformed);
      const char e = *m_at++;
      static const char kEscapes[] = "\"\\/bfnrt";
      static const char kDecoded[] = "\"\\/\b\f\n\r\t";
      const char* simple = e != 0 ? std::strchr(kEscapes, e) : nullptr;
      if (simple != nullptr) {
        put(out, capacity, used, &kDecoded[simple - kEscapes], 1);
        continue;
      }
      if (e != 'u') return fail(KtErr::kMalformed);
      uint32_t code = 0;
      if (!hex4(code)) return false;
      if (code >= 0xD800 && code < 0xDC00 && m_end - m_at >= 6 && m_at[0] == '\\' && m_at[1] == 'u') {
        m_at += 2;
        uint32_t low = 0;
        if (!hex4(low)) return false;
        code = low >= 0xDC00 && low < 0xE000 ? 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00) : 0xFFFD;
      } else if (code >= 0xD800 && code < 0xE000) {
        code = 0xFFFD;  // a lone surrogate
      }
      char bytes[4];
      put(out, capacity, used, bytes, utf8(code, bytes));
    }
    out[used] = 0;
    return true;
  }

  bool number(const char* path, bool emit) {
    const char* start = m_at;
    if (m_at < m_end && *m_at == '-') ++m_at;
    const char* digits = m_at;
    while (m_at < m_end && *m_at >= '0' && *m_at <= '9') ++m_at;
    if (m_at == digits) return fail(KtErr::kMalformed);
    if (m_at < m_end && *m_at == '.') {
      const char* fraction = ++m_at;
      while (m_at < m_end && *m_at >= '0' && *m_at <= '9') ++m_at;
      if (m_at == fraction) return fail(KtErr::kMalformed);
    }
    if (m_at < m_end && (*m_at == 'e' || *m_at == 'E')) {
      ++m_at;
      if (m_at < m_end && (*m_at == '+' || *m_at == '-')) ++m_at;
      const char* exponent = m_at;
      while (m_at < m_end && *m_at >= '0' && *m_at <= '9') ++m_at;
      if (m_at == exponent) return fail(KtErr::kMalformed);
    }
    if (!emit) return true;
    // a number longer than this is read by its first 63 characters: no real answer has one
    char text[64];
    const size_t n = static_cast<size_t>(m_at - start) < sizeof(text) - 1 ? static_cast<size_t>(m_at - start) : sizeof(text) - 1;
    std::memcpy(text, start, n);
    text[n] = 0;
    m_sink.onNumber(path, std::strtod(text, nullptr));
    return true;
  }

  const char* m_at;
  const char* m_end;
  KtJsonFlatSink& m_sink;
  KtErrorCode m_code = 0;
  char m_text[KtJsonFlatReader::kStringCapacity];  // strings do not nest: one buffer serves all
};
} // namespace

KtErrorCode KtJsonFlatReader::read(const char* text, size_t length, KtJsonFlatSink& sink) {
  KT_FAIL_IF(text == nullptr && length != 0, KtErr::kInvalid, "JSON: no text");
  const KtErrorCode code = Reader(text, length, sink).run();
  if (code == KtErr::kOutOfRange) return KT_FAIL(code, "JSON: nested deeper than %u levels", kMaxDepth);
  return code != 0 ? KT_FAIL(code, "JSON: malformed text of %zu bytes", length) : 0;
}
