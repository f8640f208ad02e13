// Binary XML records: length, kind, open flag, attribute count and the payload strings,
// checked against each other before the record joins the stack.
#include "base/xml/kt_xml_binary_reader.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/io/kt_binary_reader.h"
#include "base/io/kt_stream.h"

#include <cstring>

// Length-prefixed binary records are read from the stream into the work buffer of the base class,
// one for each readRecord call. One of the two begin methods must run first, since it fixes the
// byte order used to decode the numbers. A record is written above the top of the stack, checked
// there, and joins the stack only at the final push, so a rejected one leaves the stack as it was.
KtXmlBinaryReader::KtXmlBinaryReader(KtStream* stream, KtIAllocPool* pool, uint32_t bufferSize)
    : KtXmlRecordReader(stream, pool, bufferSize) {}

// The header is one byte-order byte, 0 or 1, followed by the four letters BXML. Its bytes are
// consumed even when it is rejected.
KtErrorCode KtXmlBinaryReader::begin() {
  if (KtErrorCode code = checkCanBegin()) return code;
  uint8_t header[5];
  uint32_t count = 0;
  if (m_stream->read(header, sizeof(header), count) != KtErr::kOk || count < sizeof(header)) return KtErr::kMalformed;
  if (memcmp(header + 1, "BXML", 4) != 0 || header[0] > 1) return KtError::setLast(KtErr::kIoError);
  m_byteOrder = header[0];
  m_begun = 1;
  return KtErr::kOk;
}

// For input without a header: nothing is read from the stream, and any value other than 1 selects
// order 0.
KtErrorCode KtXmlBinaryReader::beginWithByteOrder(int8_t byteOrder) {
  if (KtErrorCode code = checkCanBegin()) return code;
  m_byteOrder = byteOrder == 1 ? 1 : 0;
  m_begun = 1;
  return KtErr::kOk;
}

uint32_t KtXmlBinaryReader::getLine() { return 0; }
uint32_t KtXmlBinaryReader::getColumn() { return 0; }
uint64_t KtXmlBinaryReader::tell() { return m_stream ? m_stream->tell() : 0; }

namespace {
// The payload must end in a 0 and hold the name and every attribute's name and value.
bool payloadHoldsStrings(const char* payload, uint32_t size, uint32_t attributeCount) {
  // The closing 0 guarantees that walking the strings stops inside the payload.
  if (size == 0 || payload[size - 1] != 0) return false;
  uint32_t strings = 0;
  for (uint32_t i = 0; i < size; ++i) strings += payload[i] == 0;
  // With two attributes at least five terminators are needed: the name, then two names and two
  // values. Extra ones are accepted.
  return strings >= 1 + 2 * attributeCount;
}
} // namespace

KtErrorCode KtXmlBinaryReader::readRecord() {
  KtBinaryReader in(m_stream, m_byteOrder);
  // The loop repeats only after a skipped comment.
  for (;;) {
    uint16_t length = 0;
    if (in.readUInt16(length) != KtErr::kOk) {
      return KtError::setLast(KtErr::kIoError);
    }
    if (length == 0) {
      // A zero length marks the end of the input and becomes an end-of-document record. If that
      // does not fit, the caller gets kIoError while the last error holds kOverflow.
      if (pushEndOfDocument()) return KtErr::kOk;
      KtError::setLast(KtErr::kOverflow);
      return KtErr::kIoError;
    }
    uint8_t kind = 0, open = 0;
    uint16_t count = 0;
    if (in.readUInt8(kind) != KtErr::kOk || in.readUInt8(open) != KtErr::kOk || in.readUInt16(count) != KtErr::kOk) {
      return KtErr::kIoError;
    }
    // The length covers kind, flag and count, four bytes together, plus the payload. Without this
    // test a length of 3 would wrap the subtraction below to 4294967295.
    if (length < 4 || kind > KtXmlReaderNode::kEndOfDocument) {
      KtLog::outputArgs("ENGINE", "[KtXmlBinaryReader] bad record: length %u, kind %u\n", length, kind);
      return malformed();
    }
    if (kind == KtXmlReaderNode::kElement) open = 1;
    uint32_t payloadSize = length - 4u;
    if (kind == KtXmlReaderNode::kComment && m_skipComments) {
      if (payloadSize && m_stream->skip(payloadSize) != KtErr::kOk) {
        return KtErr::kIoError;
      }
      continue;
    }
    // An empty payload still gets its terminator in the work buffer.
    uint32_t stored = payloadSize ? payloadSize : 1;
    uint32_t offset = nextOffset();
    // The sum is made in 64 bits so that it cannot wrap and pass the test.
    if (static_cast<uint64_t>(offset) + kHeaderSize + stored > m_capacity) {
      KtError::setLast(KtErr::kOverflow);
      return KtErr::kIoError;
    }
    char* payload = payloadAt(offset);
    // For an empty payload this byte is the whole stored string, which satisfies the string check
    // only when the attribute count is 0.
    payload[0] = 0;
    if (payloadSize && m_stream->readExact(payload, payloadSize) != KtErr::kOk) {
      return KtErr::kIoError;
    }
    if (!payloadHoldsStrings(payload, stored, count)) {
      KtLog::outputArgs("ENGINE", "[KtXmlBinaryReader] record strings do not match its %u attributes\n", count);
      return malformed();
    }
    if (KtErrorCode nesting = checkNesting(kind, 0)) return nesting;
    writeHeader(offset, stored, kind, open, count);
    pushWritten(offset);
    return KtErr::kOk;
  }
}

void KtXmlBinaryReader::describeMalformed() {
  KtLog::output("\n[KtXmlBinaryReader] : %s\n", "Error Stack");
  KtLog::output("-----------------------------\n");
  uint32_t offset = 0;
  for (uint32_t index = 0; index < m_depth; ++index) {
    // A record spans its stored length plus two bytes, so each one is found by stepping over the
    // one before it.
    offset += 2 + recordLength(offset);
    const uint8_t* record = recordAt(offset);
    KtLog::output("%02d: %s, t=%d, o=%s, a=%u\n", static_cast<int>(index), payloadAt(offset), record[2],
                  record[3] ? "true" : "false", attributeCountAt(offset));
  }
  KtLog::output("\n");
}
