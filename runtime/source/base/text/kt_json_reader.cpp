// The bounded JSON reader: recursive descent over the text with a depth limit, strings decoded
// (escapes and \u surrogate pairs into UTF-8) into one buffer; the flat walk over the result.
#include "base/text/kt_json_reader.h"

#include "base/core/kt_string.h"

#include <cstdlib>
#include <cstring>

namespace {

// Parses JSON text into one flat list of values, linked to each other by index, with all decoded
// strings in one buffer addressed by offset. The parser and the read helpers share a cursor that
// moves forward through the text and remembers the first error. A value that opens a container
// recurses through its children and links them in text order. Any failure unwinds to parse, which
// empties both stores. The flat walk then follows the links and hands scalars to a sink under
// dotted paths.
struct Cursor {
  const char* begin;
  const char* at;
  const char* end;
  KtErrorCode error = 0;
  size_t errorAt = 0;

  // Only the first error and its position are kept, so callers may fail again while unwinding
  // without hiding the cause. The false result lets them return the call directly.
  bool fail(KtErrorCode code) {
    if (error == 0) error = code, errorAt = static_cast<size_t>(at - begin);
    return false;
  }
  void skipBlanks() {
    while (at < end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r')) ++at;
  }
  // Blanks are skipped even when c does not follow, so after a miss the cursor stands on the next
  // token or at the end.
  bool take(char c) {
    skipBlanks();
    if (at < end && *at == c) return ++at, true;
    return false;
  }
  bool literal(const char* word) {
    const size_t length = std::strlen(word);
    // The length is tested first so that memcmp stays inside the text. What follows the word is
    // left to the caller: "truex" fails when no comma, closing bracket or end is found.
    if (static_cast<size_t>(end - at) < length || std::memcmp(at, word, length) != 0) return fail(KtErr::kMalformed);
    at += length;
    return true;
  }
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool readHex4(Cursor& in, uint32_t& out) {
  if (in.end - in.at < 4) return in.fail(KtErr::kMalformed);
  out = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hexDigit(in.at[i]);
    if (digit < 0) return in.fail(KtErr::kMalformed);
    out = out * 16 + static_cast<uint32_t>(digit);
  }
  in.at += 4;
  return true;
}

// Writes one to four bytes by size of the code: 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC.
// Lone surrogates do not get here, as readString refuses them.
void appendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A quoted string (the cursor on its opening quote) decoded onto strings; its offset in offset.
// A NUL (raw or escaped) would cut the text short, so it is refused.
bool readString(Cursor& in, std::string& strings, int32_t& offset) {
  if (!in.take('"')) return in.fail(KtErr::kMalformed);
  // An offset stays right when the buffer grows and moves, which a pointer would not.
  offset = static_cast<int32_t>(strings.size());
  while (in.at < in.end) {
    const unsigned char c = static_cast<unsigned char>(*in.at++);
    if (c == '"') {
      strings += '\0';
      return true;
    }
    if (c < 0x20) return in.fail(KtErr::kMalformed);
    if (c != '\\') {
      strings += static_cast<char>(c);
      continue;
    }
    if (in.at >= in.end) break;
    const char escape = *in.at++;
    uint32_t code = 0;
    switch (escape) {
      case '"': strings += '"'; break;
      case '\\': strings += '\\'; break;
      case '/': strings += '/'; break;
      case 'b': strings += '\b'; break;
      case 'f': strings += '\f'; break;
      case 'n': strings += '\n'; break;
      case 'r': strings += '\r'; break;
      case 't': strings += '\t'; break;
      case 'u':
        if (!readHex4(in, code)) return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
          uint32_t low = 0;
          if (in.end - in.at < 2 || in.at[0] != '\\' || in.at[1] != 'u') return in.fail(KtErr::kMalformed);
          in.at += 2;
          if (!readHex4(in, low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) return in.fail(KtErr::kMalformed);
          // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if ((code >= 0xDC00 && code <= 0xDFFF) || code == 0) {
          return in.fail(KtErr::kMalformed);
        }
        appendUtf8(strings, code);
        break;
      default: return in.fail(KtErr::kMalformed);
    }
  }
  return in.fail(KtErr::kMalformed);  // no closing quote
}

// The JSON grammar is checked by hand because strtod also takes forms such as hex and "inf". Any
// character that starts no other value ends up here too and fails for want of a digit.
bool readNumber(Cursor& in, double& out) {
  const char* start = in.at;
  if (in.at < in.end && *in.at == '-') ++in.at;
  const char* digits = in.at;
  while (in.at < in.end && *in.at >= '0' && *in.at <= '9') ++in.at;
  // "0" and "-0" pass; "-" has no digits and "01" has a leading zero, so both are refused.
  if (in.at == digits || (*digits == '0' && in.at - digits > 1)) return in.fail(KtErr::kMalformed);
  if (in.at < in.end && *in.at == '.') {
    const char* fraction = ++in.at;
    while (in.at < in.end && *in.at >= '0' && *in.at <= '9') ++in.at;
    if (in.at == fraction) return in.fail(KtErr::kMalformed);
  }
  if (in.at < in.end && (*in.at == 'e' || *in.at == 'E')) {
    ++in.at;
    if (in.at < in.end && (*in.at == '+' || *in.at == '-')) ++in.at;
    const char* exponent = in.at;
    while (in.at < in.end && *in.at >= '0' && *in.at <= '9') ++in.at;
    if (in.at == exponent) return in.fail(KtErr::kMalformed);
  }
  // strtod needs a terminated copy; a number longer than this is no number a service sends
  char copy[64];
  const size_t length = static_cast<size_t>(in.at - start);
  if (length >= sizeof(copy)) return in.fail(KtErr::kMalformed);
  std::memcpy(copy, start, length);
  copy[length] = 0;
  out = std::strtod(copy, nullptr);
  return true;
}

class Parser {
public:
  Parser(Cursor& in, std::vector<KtJsonValue>& values, std::string& strings) : m_in(in), m_values(values), m_strings(strings) {}

  // Appends one value (and its children) and answers its index, -1 on failure.
  int32_t value(uint32_t depth) {
    if (m_values.size() >= KtJsonReader::kMaxValues) return m_in.fail(KtErr::kOverflow), -1;
    m_in.skipBlanks();
    if (m_in.at >= m_in.end) return m_in.fail(KtErr::kMalformed), -1;
    const int32_t index = static_cast<int32_t>(m_values.size());
    // The slot is taken before any child is read, so a parent's index is lower than its
    // children's: [1,[2]] stores the outer array at 0, 1 at 1, the inner array at 2 and its 2 at
    // 3.
    m_values.emplace_back();
    KtJsonValue v;
    bool ok = true;
    bool scalar = true;
    switch (*m_in.at) {
      case '{': scalar = false, ok = container(index, depth, true); break;
      case '[': scalar = false, ok = container(index, depth, false); break;
      case '"': v.kind = KtJsonValue::kString, ok = readString(m_in, m_strings, v.text); break;
      case 't': v.kind = KtJsonValue::kBool, v.boolean = true, ok = m_in.literal("true"); break;
      case 'f': v.kind = KtJsonValue::kBool, ok = m_in.literal("false"); break;
      case 'n': ok = m_in.literal("null"); break;
      default: v.kind = KtJsonValue::kNumber, ok = readNumber(m_in, v.number); break;
    }
    if (!ok) return -1;
    // A container has already written its kind and first child into the slot, and copying v over
    // it would lose them.
    if (scalar) m_values[static_cast<size_t>(index)] = v;
    return index;
  }

private:
  // depth counts the containers around this one
  bool container(int32_t index, uint32_t depth, bool object) {
    // The outermost container has depth 0, so exactly kMaxDepth nested containers are accepted.
    // This also bounds the recursion.
    if (depth >= KtJsonReader::kMaxDepth) return m_in.fail(KtErr::kOutOfRange);
    ++m_in.at;  // '{' or '['
    // The slot is looked up by index each time, since reading children can grow the vector and
    // leave a held reference dangling.
    m_values[static_cast<size_t>(index)].kind = object ? KtJsonValue::kObject : KtJsonValue::kArray;
    const char close = object ? '}' : ']';
    if (m_in.take(close)) return true;
    int32_t last = -1;
    for (;;) {
      int32_t key = -1;
      if (object) {
        m_in.skipBlanks();
        if (!readString(m_in, m_strings, key)) return false;
        if (!m_in.take(':')) return m_in.fail(KtErr::kMalformed);
      }
      const int32_t child = value(depth + 1);
      if (child < 0) return false;
      // Set only after value returns, because value overwrites a scalar's whole slot. Array
      // elements get -1.
      m_values[static_cast<size_t>(child)].key = key;
      if (last < 0) m_values[static_cast<size_t>(index)].firstChild = child;
      else m_values[static_cast<size_t>(last)].next = child;
      last = child;
      // After a comma another item must follow: in "[1,]" the bracket is read as a value and
      // refused.
      if (m_in.take(',')) continue;
      if (m_in.take(close)) return true;
      return m_in.fail(KtErr::kMalformed);
    }
  }

  Cursor& m_in;
  std::vector<KtJsonValue>& m_values;
  std::string& m_strings;
};

} // namespace

KtErrorCode KtJsonReader::parse(const char* text, size_t length) {
  m_values.clear();
  m_strings.clear();
  KT_FAIL_IF(text == nullptr, KtErr::kInvalid, "JSON: no text");
  KT_FAIL_IF(length > kMaxLength, KtErr::kOverflow, "JSON: text of %zu bytes, at most %zu read", length, kMaxLength);
  Cursor in{text, text, text + length};
  Parser parser(in, m_values, m_strings);
  const int32_t root = parser.value(0);
  in.skipBlanks();
  if (root >= 0 && in.at != in.end) in.fail(KtErr::kMalformed);  // text after the value
  // Every failure is recorded in the cursor, so this one test covers a failed value as well as
  // trailing text. Clearing both stores leaves no half-built tree behind.
  if (in.error != 0) {
    m_values.clear();
    m_strings.clear();
    // Only the depth check raises this code, so it can have its own message.
    if (in.error == KtErr::kOutOfRange)
      return KT_FAIL(in.error, "JSON: nested deeper than %u levels at byte %zu", kMaxDepth, in.errorAt);
    return KT_FAIL(in.error, "JSON: refused at byte %zu", in.errorAt);
  }
  return 0;
}

// The sink is first called after the whole text has parsed, so refused text delivers nothing to
// it.
KtErrorCode KtJsonReader::readFlat(const char* text, size_t length, KtJsonFlatSink& sink) {
  KtJsonReader json;
  const KtErrorCode code = json.parse(text, length);
  if (code != 0) return code;
  json.flatten(sink);
  return 0;
}

void KtJsonReader::flatten(KtJsonFlatSink& sink) const {
  char path[kPathCapacity] = {};
  if (const KtJsonValue* top = root()) flattenValue(*top, path, 0, sink);
}

// path holds used characters; members append ".key" (the key alone at the top), cut to 63.
void KtJsonReader::flattenValue(const KtJsonValue& value, char* path, size_t used, KtJsonFlatSink& sink) const {
  switch (value.kind) {
    case KtJsonValue::kNull:
    // Arrays are dropped with all they contain, including objects inside them.
    case KtJsonValue::kArray: return;
    case KtJsonValue::kBool: sink.onNumber(path, value.boolean ? 1.0 : 0.0); return;
    case KtJsonValue::kNumber: sink.onNumber(path, value.number); return;
    case KtJsonValue::kString: {
      char cut[kStringCapacity];
      KtString::copyBounded(cut, text(value), sizeof(cut));
      sink.onString(path, cut);
      return;
    }
    case KtJsonValue::kObject: break;
  }
  // For {"a":{"b":1}} the path grows to "a", then "a.b", and the sink gets "a.b" with 1.
  for (const KtJsonValue* m = firstChild(value); m != nullptr; m = next(*m)) {
    size_t end = used;
    // The tests on end + 1 keep one byte free for the terminator.
    if (end > 0 && end + 1 < kPathCapacity) path[end++] = '.';
    for (const char* c = key(*m); *c != 0 && end + 1 < kPathCapacity; ++c) path[end++] = *c;
    path[end] = 0;
    flattenValue(*m, path, end, sink);
    // Cuts the path back to the parent's, so the next member starts from the same prefix.
    path[used] = 0;
  }
}

// Members are searched in text order, so the first of several equal keys is found. Null means
// either no match or a value that is not an object.
const KtJsonValue* KtJsonReader::member(const KtJsonValue& object, const char* name) const {
  if (object.kind != KtJsonValue::kObject) return nullptr;
  for (const KtJsonValue* m = firstChild(object); m != nullptr; m = next(*m))
    if (KtString::compare(key(*m), name) == 0) return m;
  return nullptr;
}
