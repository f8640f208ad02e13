// The reader facade: picks the binary or the text reader from the first five bytes.
#include "base/xml/kt_xml_reader.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_stream.h"
#include "base/xml/kt_xml_binary_reader.h"
#include "base/xml/kt_xml_text_reader.h"

#include <cstring>

// Inspects the first five bytes of a stream, creates the matching reader in the pool and forwards
// the cursor calls to it. The concrete reader lives from a successful begin to the following end;
// outside that span the node and attribute calls answer kIoError. The stream and the comment
// setting are kept here as well, so both may be given before begin.
KtXmlReader::KtXmlReader(KtStream* stream, KtIAllocPool* pool, uint32_t workSize)
    : m_stream(stream), m_pool(pool), m_workSize(workSize) {}

KtXmlReader::~KtXmlReader() { destroyReader(); }

void KtXmlReader::destroyReader() {
  ktPoolDelete(m_pool, m_reader);
  m_reader = nullptr;
}

void KtXmlReader::setStream(KtStream* stream) {
  m_stream = stream;
  if (m_reader) m_reader->setStream(stream);
}

KtStream* KtXmlReader::getStream() { return m_stream; }

KtErrorCode KtXmlReader::begin() {
  // A live reader means a document is still open; creating another would lose the one held in
  // m_reader.
  if (m_reader) return KtError::setLast(KtErr::kAlreadyStarted);
  if (!m_stream || !m_stream->isReadable()) return KtError::setLast(KtErr::kInvalid);
  uint8_t header[5];
  uint32_t count = 0;
  if (m_stream->read(header, sizeof(header), count) != KtErr::kOk || count < sizeof(header)) return KtErr::kMalformed;
  // Byte 0 is the byte order handed to the binary reader, so the signature is looked for from byte
  // 1.
  bool binary = memcmp(header + 1, "BXML", 4) == 0;
  uint32_t overhead = binary ? kBinaryOverhead : kTextOverhead;
  // A work size within the overhead gives a buffer of 0 instead of wrapping around. The text
  // reader then has no record buffer, and its begin answers kNoMemory.
  uint32_t bufferSize = m_workSize > overhead ? m_workSize - overhead : 0;
  KtErrorCode code;
  if (binary) {
    auto* reader = ktPoolNew<KtXmlBinaryReader>(m_pool, m_stream, m_pool, bufferSize);
    if (!reader) return KtError::setLast(KtErr::kNoMemory);
    m_reader = reader;
    reader->setSkipComments(m_skipComments);
    code = reader->beginWithByteOrder(static_cast<int8_t>(header[0]));
  } else {
    auto* reader = ktPoolNew<KtXmlTextReader>(m_pool, m_stream, m_pool, bufferSize);
    if (!reader) return KtError::setLast(KtErr::kNoMemory);
    m_reader = reader;
    // This must precede begin, which already reads the first node and could otherwise deliver a
    // comment there.
    reader->setSkipComments(m_skipComments);
    // The five bytes are gone from the stream, so they are handed over to be read again as the
    // start of the document.
    code = reader->prime(header, sizeof(header));
    if (code == KtErr::kOk) code = reader->begin();
  }
  // A reader that could not begin is of no further use: the stream has moved on.
  if (code != KtErr::kOk) destroyReader();
  return code;
}

KtErrorCode KtXmlReader::end() {
  if (!m_reader) return KtError::setLast(KtErr::kIoError);
  KtErrorCode code = m_reader->end();
  // The reader is dropped whatever its end answered, so begin can be called again.
  destroyReader();
  return code;
}

// Expands to two statements ending in a return, so it fits only as the last part of a method body.
#define KT_FORWARD(call) \
  if (!m_reader) return KtError::setLast(KtErr::kIoError); \
  return m_reader->call

KtErrorCode KtXmlReader::nextNode(KtXmlReaderNode& out) { KT_FORWARD(nextNode(out)); }
KtErrorCode KtXmlReader::findNode(KtXmlReaderNode& out, uint32_t kind, const char* text) { KT_FORWARD(findNode(out, kind, text)); }
KtErrorCode KtXmlReader::findNodeOfType(KtXmlReaderNode& out, uint32_t kind) { KT_FORWARD(findNodeOfType(out, kind)); }
KtErrorCode KtXmlReader::getCurrentNode(KtXmlReaderNode& out) { KT_FORWARD(getCurrentNode(out)); }
KtErrorCode KtXmlReader::leaveNode() { KT_FORWARD(leaveNode()); }
KtErrorCode KtXmlReader::rewindAttributes() { KT_FORWARD(rewindAttributes()); }
KtErrorCode KtXmlReader::nextAttribute(KtXmlAttribute& out) { KT_FORWARD(nextAttribute(out)); }
KtErrorCode KtXmlReader::findAttribute(KtXmlAttribute& out, const char* name) { KT_FORWARD(findAttribute(out, name)); }
KtErrorCode KtXmlReader::getCurrentAttribute(KtXmlAttribute& out) { KT_FORWARD(getCurrentAttribute(out)); }

#undef KT_FORWARD

// The queries answer 5 (reported) while there is no reader, as the slot table's operations do.
uint32_t KtXmlReader::getDepth() { return m_reader ? m_reader->getDepth() : static_cast<uint32_t>(KtError::setLast(KtErr::kIoError)); }
uint32_t KtXmlReader::getLine() { return m_reader ? m_reader->getLine() : static_cast<uint32_t>(KtError::setLast(KtErr::kIoError)); }
uint32_t KtXmlReader::getColumn() { return m_reader ? m_reader->getColumn() : static_cast<uint32_t>(KtError::setLast(KtErr::kIoError)); }
uint64_t KtXmlReader::tell() { return m_reader ? m_reader->tell() : static_cast<uint64_t>(KtError::setLast(KtErr::kIoError)); }

void KtXmlReader::setSkipComments(bool skip) {
  m_skipComments = skip ? 1 : 0;
  if (m_reader) m_reader->setSkipComments(skip);
}

// The reader object stays in place, so begin keeps answering kAlreadyStarted until end has dropped
// it.
void KtXmlReader::reset() {
  if (m_reader) m_reader->reset();
}
