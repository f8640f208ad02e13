// Text XML scanning: markup recognition, content up to the end string, attributes parsed
// and entities decoded in place in the record.
#include "base/xml/kt_xml_text_reader.h"

#include "base/core/kt_string.h"
#include "base/io/kt_stream.h"

#include <cstring>

namespace {

// Takes an int so that getChar's -1 can be passed in; it is not a blank and so ends a loop that
// skips blanks.
inline bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Names are limited to ASCII: a byte above 127 is refused here and makes the whole name invalid.
inline bool isNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ':' || c == '_';
}

inline bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

bool validName(const char* begin, const char* end) {
  // Refusing an empty name also catches an attribute that starts directly with '='.
  if (begin == end || !isNameStart(*begin)) return false;
  for (const char* c = begin + 1; c < end; ++c) {
    if (!isNameChar(*c)) return false;
  }
  return true;
}

// The five predefined entities in place. An unknown entity, or an '&' with no ';' within
// six characters, is kept as written; nothing is read past length. Answers the new length.
uint32_t decodeEntities(char* text, uint32_t length) {
  static const struct {
    const char* name;
    uint32_t size;
    char value;
  } kEntities[] = {{"amp", 3, '&'}, {"lt", 2, '<'}, {"gt", 2, '>'}, {"quot", 4, '"'}, {"apos", 4, '\''}};
  char* firstAmp = static_cast<char*>(memchr(text, '&', length));
  if (!firstAmp) return length;
  uint32_t w = static_cast<uint32_t>(firstAmp - text);
  // The write position never passes the read position, since a decoded entity is shorter than its
  // source. No terminator is set here; the caller must write it at the new length.
  uint32_t r = w;
  while (r < length) {
    char c = text[r];
    if (c == '&') {
      uint32_t limit = r + 7 < length ? r + 7 : length;
      uint32_t semi = r + 1;
      while (semi < limit && text[semi] != ';') ++semi;
      if (semi < limit) {
        const char* name = text + r + 1;
        uint32_t size = semi - r - 1;
        bool known = false;
        for (const auto& e : kEntities) {
          if (e.size == size && memcmp(e.name, name, size) == 0) {
            text[w++] = e.value;
            // Reading goes on behind the ';', so a decoded '&' is not examined again: the text
            // &amp;lt; becomes &lt; and stays that way.
            r = semi + 1;
            known = true;
            break;
          }
        }
        if (known) continue;
      }
    }
    text[w++] = c;
    ++r;
  }
  return w;
}

// Splits "name a='1' b = \"2\"" in place into "name\0a\0001\0b\0002\0"; the payload is
// content[0, length) followed by a 0. Answers 86 for a malformed attribute.
[[nodiscard]] KtErrorCode parseAttributes(char* content, uint32_t length, uint32_t& count, uint32_t& newLength) {
  char* end = content + length;
  char* r = content;
  count = 0;
  while (r < end && !isSpace(*r)) ++r;
  if (r == end) {
    newLength = length;
    return KtErr::kOk;
  }
  *r++ = 0;
  char* w = r;
  for (;;) {
    while (r < end && isSpace(*r)) ++r;
    if (r >= end) break;
    char* nameBegin = r;
    while (r < end && !isSpace(*r) && *r != '=') ++r;
    char* nameEnd = r;
    while (r < end && isSpace(*r)) ++r;
    // Blanks may surround the '=', but a name without one is malformed.
    if (r >= end || *r != '=' || !validName(nameBegin, nameEnd)) return KtErr::kMalformed;
    ++r;
    while (r < end && isSpace(*r)) ++r;
    if (r >= end) return KtErr::kMalformed;
    char quote = *r++;
    while (r < end && isSpace(*r)) ++r;
    // Blanks after the opening quote have been skipped and are not part of the value, while those
    // before the closing quote are kept.
    char* valueBegin = r;
    while (r < end && *r != quote) ++r;
    if (r >= end) return KtErr::kMalformed;
    char* valueEnd = r++;
    // The writer never overtakes the reader: '=', the quotes and the dropped blanks outweigh the terminators.
    size_t nameSize = static_cast<size_t>(nameEnd - nameBegin);
    // Source and target can overlap, as the write position lies only a little behind, so memcpy
    // would not do.
    memmove(w, nameBegin, nameSize);
    w += nameSize;
    *w++ = 0;
    uint32_t valueSize = static_cast<uint32_t>(valueEnd - valueBegin);
    memmove(w, valueBegin, valueSize);
    w += decodeEntities(w, valueSize);
    *w++ = 0;
    ++count;
  }
  // The last terminator is not counted: the content a b='1' becomes a, 0, b, 0, 1, 0, which is 6
  // bytes and a new length of 5.
  newLength = static_cast<uint32_t>(w - content) - 1;
  return KtErr::kOk;
}

// A node too large for the work buffer: the open scopes learn the closer reason (84), while the
// scan answers 5 like every other node it cannot finish, which is what its callers branch on.
KtErrorCode noRoom() {
  KtError::setLast(KtErr::kOverflow);
  return KtErr::kIoError;
}

struct KindInfo {
  const char* endString;
  uint32_t endSize;
};

// The order must follow the values of the node kinds, because scanContent uses the kind as the
// index.
const KindInfo kKinds[] = {
    {">", 1},    // element
    {"<", 1},    // text
    {"]]>", 3},  // CDATA
    {"-->", 3},  // comment
    {"?>", 2},   // processing instruction
    {">", 1},    // end tag
};

} // namespace

// Two buffers are at work: bufferSize sizes the base class's record buffer, while m_input holds up
// to kInputSize raw bytes read ahead from the stream. Characters pass through getChar from the
// second into the first.
KtXmlTextReader::KtXmlTextReader(KtStream* stream, KtIAllocPool* pool, uint32_t bufferSize)
    : KtXmlRecordReader(stream, pool, bufferSize) {}

void KtXmlTextReader::setStream(KtStream* stream) {
  m_stream = stream;
  // Bytes read ahead came from the old stream and are dropped.
  m_inputPosition = 0;
  m_inputAvailable = 0;
}

void KtXmlTextReader::reset() {
  // The line and column are left alone, so the position of a failure can still be asked for; begin
  // clears them.
  KtXmlRecordReader::reset();
  m_inputPosition = 0;
  m_inputAvailable = 0;
}

uint32_t KtXmlTextReader::getLine() { return m_line + 1; }
uint32_t KtXmlTextReader::getColumn() { return m_column + 1; }

uint64_t KtXmlTextReader::tell() {
  if (!m_stream) return 0;
  // The stream is ahead by the bytes that are buffered but not yet consumed.
  return m_stream->tell() - (m_inputAvailable - m_inputPosition);
}

KtErrorCode KtXmlTextReader::prime(const void* bytes, uint32_t count) {
  uint32_t held = m_inputAvailable - m_inputPosition;
  if (held + count > kInputSize) return KtError::setLast(KtErr::kOverflow);
  // Unread bytes stay in front and the new ones follow them, ahead of whatever the stream delivers
  // next.
  memmove(m_input, m_input + m_inputPosition, held);
  memcpy(m_input + held, bytes, count);
  m_inputPosition = 0;
  m_inputAvailable = held + count;
  return KtErr::kOk;
}

// Answers the byte as 0 to 255, or -1 when the stream is absent, fails or has nothing more. A
// refill overwrites the buffer, but the byte just taken is still in it, so one putBack is possible
// after a successful call.
inline int KtXmlTextReader::getChar() {
  if (m_inputPosition == m_inputAvailable) {
    uint32_t count = 0;
    if (!m_stream || m_stream->read(m_input, kInputSize, count) != KtErr::kOk) count = 0;
    m_inputPosition = 0;
    m_inputAvailable = count;
    if (count == 0) return -1;
  }
  int c = m_input[m_inputPosition++];
  if (c == '\n') {
    ++m_line;
    m_column = 0;
  } else if (c != '\r') {
    ++m_column;
  }
  return c;
}

void KtXmlTextReader::putBack() {
  if (m_inputPosition == 0) {
    KtError::setLast(KtErr::kIoError);
    return;
  }
  int c = m_input[--m_inputPosition];
  if (c == '\n') {
    // The column before the newline is no longer known, so only the line is restored.
    --m_line;
  } else if (c != '\r' && m_column) {
    --m_column;
  }
}

void KtXmlTextReader::fillAtLeast(uint32_t count) {
  uint32_t held = m_inputAvailable - m_inputPosition;
  memmove(m_input, m_input + m_inputPosition, held);
  m_inputPosition = 0;
  m_inputAvailable = held;
  // One read may deliver less than asked, so it is repeated. The stream can still end early, so
  // the caller must check m_inputAvailable afterwards.
  while (m_inputAvailable < count && m_stream) {
    uint32_t got = 0;
    if (m_stream->read(m_input + m_inputAvailable, kInputSize - m_inputAvailable, got) != KtErr::kOk || got == 0)
      break;
    m_inputAvailable += got;
  }
}

KtErrorCode KtXmlTextReader::begin() {
  if (KtErrorCode code = checkCanBegin()) return code;
  m_begun = 1;
  m_line = 0;
  m_column = 0;
  fillAtLeast(3);
  if (m_inputAvailable < 3) {
    reset();
    return KtError::setLast(KtErr::kMalformed);
  }
  // The UTF-8 byte order mark is not content and is stepped over.
  if (m_input[0] == 0xEF && m_input[1] == 0xBB && m_input[2] == 0xBF) m_inputPosition = 3;
  KtXmlReaderNode node;
  KtErrorCode code = nextNodeQuiet(node);
  if (code == KtErr::kOk) {
    if (node.type != KtXmlReaderNode::kProcessingInstruction) {
      m_pending = 1;  // delivered again by the first nextNode
      // With the record pending and no element open, the depth is 0 again, so nextNodeQuiet takes
      // the record from the stack instead of reading another.
      m_openElement = nullptr;
      return KtErr::kOk;
    }
    // A processing instruction in first place must begin with xml; it is consumed here and not
    // delivered to the caller.
    if (KtString::compareN(node.text, "xml", 3) == 0 && leaveQuiet() == KtErr::kOk) return KtErr::kOk;
  } else if (code == KtErr::kNoItemLeft && nextNodeQuiet(node) == KtErr::kNoItemLeft) {
    // Nothing but the end of the document was found. Its record stays pending, so the second call
    // confirms it without reading.
    return KtErr::kOk;
  }
  reset();
  return KtError::setLast(KtErr::kMalformed);
}

// Entering a node and leaving it again passes over one sibling together with its subtree.
KtErrorCode KtXmlTextReader::skipNode() {
  KtXmlReaderNode node;
  KtErrorCode code = nextNode(node);
  if (code != KtErr::kOk) return code;
  return leaveNode();
}

bool KtXmlTextReader::endTagMatches(const char* endPayload, const char* elementPayload) {
  // The element's payload has its attributes behind the name, but the comparison stops at the 0
  // that ends the name.
  return KtString::compare(endPayload, elementPayload) == 0;
}

// Markup start after whitespace: '<' begins a tag, "</" an end tag, "<?" a processing
// instruction, "<!--" a comment, "<![CDATA[" a CDATA section; anything else is text.
KtErrorCode KtXmlTextReader::recogniseKind(int first, uint32_t& kind) {
  if (first != '<') {
    // The character belongs to the text itself, so scanContent has to read it again.
    putBack();
    kind = KtXmlReaderNode::kText;
    return KtErr::kOk;
  }
  int c = getChar();
  if (c <= 0) return KtErr::kIoError;
  if (c == '/') {
    kind = KtXmlReaderNode::kEndTag;
  } else if (c == '?') {
    kind = KtXmlReaderNode::kProcessingInstruction;
  } else if (c == '!') {
    const char* rest = nullptr;
    c = getChar();
    if (c <= 0) return KtErr::kIoError;
    if (c == '-') {
      rest = "-";
      kind = KtXmlReaderNode::kComment;
    } else if (c == '[') {
      rest = "CDATA[";
      kind = KtXmlReaderNode::kCData;
    } else {
      return KtErr::kMalformed;  // a document type declaration or other markup
    }
    for (const char* r = rest; *r; ++r) {
      c = getChar();
      if (c <= 0) return KtErr::kIoError;
      if (c != *r) return KtErr::kMalformed;
    }
  } else {
    // This character is already the first of the element's name and must reach the payload.
    putBack();
    kind = KtXmlReaderNode::kElement;
  }
  return KtErr::kOk;
}

KtErrorCode KtXmlTextReader::skipComment() {
  // The two characters before the current one start at 0, so the dashes that opened the comment do
  // not count towards its end. Nothing is stored, so the record buffer does not limit a skipped
  // comment.
  int a = 0, b = 0;
  for (;;) {
    int c = getChar();
    if (c < 0) return KtErr::kIoError;
    if (c == '>' && a == '-' && b == '-') return KtErr::kOk;
    a = b;
    b = c;
  }
}

// Copies characters into the payload at offset until the kind's end string; size is the
// content length without the end string.
KtErrorCode KtXmlTextReader::scanContent(uint32_t kind, uint32_t offset, uint32_t& size) {
  const KindInfo& info = kKinds[kind];
  char* payload = payloadAt(offset);
  // readRecord has checked that the header ends inside the buffer; without that the subtraction
  // would wrap around.
  uint64_t room = static_cast<uint64_t>(m_capacity) - offset - kHeaderSize;
  // The length field counts the header and the terminator too.
  if (room > 0xFFFFu - 4) room = 0xFFFFu - 4;
  // One byte is held back for the terminator. With room at its cap of 65531 the limit is 65530
  // characters; the payload of 65531 plus 4 then gives a length of 65535, which just fits 16 bits.
  uint32_t limit = room > 0 ? static_cast<uint32_t>(room - 1) : 0;
  uint32_t n = 0;
  if (info.endSize == 1) {
    const int endChar = info.endString[0];
    for (;;) {
      int c = getChar();
      if (c <= 0) return KtErr::kIoError;
      if (c == endChar) break;
      if (n >= limit) return noRoom();
      payload[n++] = static_cast<char>(c);
    }
    // The '<' that ends a text also starts the next markup, so it is returned to the input.
    if (kind == KtXmlReaderNode::kText) putBack();
  } else {
    for (;;) {
      int c = getChar();
      if (c <= 0) return KtErr::kIoError;
      if (n >= limit) return noRoom();
      payload[n++] = static_cast<char>(c);
      // A longer end string is collected with the content and cut off afterwards, so it needs room
      // in the buffer as well.
      if (n >= info.endSize && memcmp(payload + n - info.endSize, info.endString, info.endSize) == 0) break;
    }
    n -= info.endSize;
  }
  payload[n] = 0;
  size = n;
  return KtErr::kOk;
}

// Builds the record above the top of the stack and pushes it as the last step, so a failure on the
// way leaves the stack unchanged. Blanks are dropped before the kind is known, so a text loses its
// leading blanks but keeps the trailing ones.
KtErrorCode KtXmlTextReader::readRecord() {
  for (;;) {
    int c;
    do {
      c = getChar();
    } while (isSpace(c));
    if (c < 0) {
      if (pushEndOfDocument()) return KtErr::kOk;
      KtError::setLast(KtErr::kOverflow);
      return KtErr::kIoError;
    }
    uint32_t startLine = m_line;
    // The first character has been counted already, hence the step back. Failures found after the
    // scan return to this position, so that they point at the start of the node.
    uint32_t startColumn = m_column ? m_column - 1 : 0;
    if (c == 0) return KtErr::kIoError;
    uint32_t kind = 0;
    KtErrorCode code = recogniseKind(c, kind);
    if (code != KtErr::kOk) return code;
    if (kind == KtXmlReaderNode::kComment && m_skipComments) {
      if (skipComment() != KtErr::kOk) return KtErr::kIoError;
      continue;
    }
    uint32_t offset = nextOffset();
    if (offset + kHeaderSize >= m_capacity) {
      KtError::setLast(KtErr::kOverflow);
      return KtErr::kIoError;
    }
    uint32_t size = 0;
    code = scanContent(kind, offset, size);
    if (code != KtErr::kOk) return code;
    char* payload = payloadAt(offset);
    uint32_t open = 0;
    uint32_t count = 0;
    if (kind == KtXmlReaderNode::kElement) {
      open = 1;
      // The content "br/" becomes "br" with open 0, so the element takes no children and no end
      // tag is expected.
      if (size > 0 && payload[size - 1] == '/') {
        payload[--size] = 0;
        open = 0;
      }
    }
    if (kind == KtXmlReaderNode::kElement || kind == KtXmlReaderNode::kProcessingInstruction) {
      // size is both input and output here; the length is passed by value, so storing the new one
      // does not disturb the parsing.
      if (parseAttributes(payload, size, count, size) != KtErr::kOk) {
        m_line = startLine;
        m_column = startColumn;
        return KtErr::kMalformed;
      }
    }
    if (kind == KtXmlReaderNode::kEndTag) {
      uint32_t skip = 0;
      while (skip < size && isSpace(payload[skip])) ++skip;
      uint32_t nameEnd = skip;
      while (nameEnd < size && !isSpace(payload[nameEnd])) ++nameEnd;
      // An end tag with the content " b " is reduced to "b", as endTagMatches compares the names
      // exactly.
      memmove(payload, payload + skip, nameEnd - skip);
      size = nameEnd - skip;
      payload[size] = 0;
    }
    if (kind == KtXmlReaderNode::kElement || kind == KtXmlReaderNode::kEndTag ||
        kind == KtXmlReaderNode::kProcessingInstruction) {
      // The length runs up to the first 0, which takes in the name and leaves out any attributes
      // behind it.
      if (!validName(payload, payload + KtString::length(payload))) {
        m_line = startLine;
        m_column = startColumn;
        return KtErr::kMalformed;
      }
    }
    // CDATA is kept as written, and attribute values were already decoded by parseAttributes.
    if (kind == KtXmlReaderNode::kText || kind == KtXmlReaderNode::kComment) {
      size = decodeEntities(payload, size);
      payload[size] = 0;
    }
    // Lines are counted from 0 internally and from 1 in messages, hence the added 1.
    if (KtErrorCode nesting = checkNesting(kind, startLine + 1)) {
      m_line = startLine;
      m_column = startColumn;
      return nesting;
    }
    // The payload is already in place, and its size includes the terminator.
    writeHeader(offset, size + 1, kind, open, count);
    pushWritten(offset);
    return KtErr::kOk;
  }
}
