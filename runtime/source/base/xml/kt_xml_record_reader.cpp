// The node-record stack, node and attribute cursors, leaving nodes and ending documents.
#include "base/xml/kt_xml_record_reader.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_stream.h"

#include <cstring>

// Keeps the path from the document's top to the current node as a stack of packed records in one
// buffer, filled by the derived reader's readRecord. nextNode enters the next child and leaveNode
// returns to the parent, so a sibling must be left before the next can be read. m_depth counts the
// records, m_pending marks a top record that was read but not yet consumed, and m_openElement is
// set while the current node can have children. Later nodes reuse the space, so strings handed out
// hold only while their record is on the stack.
KtXmlRecordReader::KtXmlRecordReader(KtStream* stream, KtIAllocPool* pool, uint32_t workSize)
    : m_stream(stream), m_pool(pool) {
  // Room for at least the base record; a smaller work size reads nothing (84 on the first node).
  if (workSize >= 2) m_buffer = static_cast<uint8_t*>(pool->allocateAligned(workSize, 1));
  if (m_buffer) {
    m_capacity = workSize;
    memset(m_buffer, 0, 2);
  }
}

KtXmlRecordReader::~KtXmlRecordReader() {
  if (m_buffer) ktPoolFree(m_pool, m_buffer);
}

void KtXmlRecordReader::setStream(KtStream* stream) { m_stream = stream; }
KtStream* KtXmlRecordReader::getStream() { return m_stream; }

uint32_t KtXmlRecordReader::recordLength(uint32_t offset) const {
  uint16_t length;
  // Records are packed without alignment, hence the copy instead of a direct 16-bit read.
  memcpy(&length, m_buffer + offset, 2);
  return length;
}

void KtXmlRecordReader::writeHeader(uint32_t offset, uint32_t payloadSize, uint32_t kind, uint32_t open,
                                    uint32_t count) {
  // The length leaves out its own two bytes: an element named "a" without attributes has a payload
  // of 2 and a length of 6, and takes 8 bytes in all.
  uint16_t length = static_cast<uint16_t>(payloadSize + 4);
  uint16_t attributes = static_cast<uint16_t>(count);
  uint8_t* record = m_buffer + offset;
  memcpy(record, &length, 2);
  record[2] = static_cast<uint8_t>(kind);
  record[3] = static_cast<uint8_t>(open);
  memcpy(record + 4, &attributes, 2);
}

// The depth is compared before the push, so at the limit a text or an end tag is still accepted
// but another element is not. The caller gets kIoError, while the last error holds kOverflow.
KtErrorCode KtXmlRecordReader::checkNesting(uint32_t kind, uint32_t line) const {
  if (kind != KtXmlReaderNode::kElement || m_depth < kMaxDepth) return KtErr::kOk;
  KtLog::outputArgs("ENGINE", "XML: nesting deeper than %u elements at line %u\n", kMaxDepth, line);
  KtError::setLast(KtErr::kOverflow);
  return KtErr::kIoError;
}

void KtXmlRecordReader::pushWritten(uint32_t offset) {
  m_top = offset;
  ++m_depth;
}

bool KtXmlRecordReader::pushEndOfDocument() {
  if (!m_buffer) return false;
  uint32_t offset = nextOffset();
  // The payload is an empty string, so one byte beyond the header is enough.
  if (offset + kHeaderSize + 1 > m_capacity) return false;
  writeHeader(offset, 1, KtXmlReaderNode::kEndOfDocument, 0, 0);
  payloadAt(offset)[0] = 0;
  pushWritten(offset);
  return true;
}

// Records hold no link back, so the one below the top is found by walking from the base record.
// With records at 2 and 10 and the top at 10, offset goes 0, 2, 10 and previous ends at 2.
void KtXmlRecordReader::popRecord() {
  if (m_depth == 0) return;
  uint32_t offset = 0;
  uint32_t previous = 0;
  while (offset != m_top) {
    previous = offset;
    offset += 2 + recordLength(offset);
  }
  m_top = previous;
  --m_depth;
}

void KtXmlRecordReader::clearAttributes() {
  m_attributeIndex = 0;
  m_attributeCount = 0;
  m_attributeNext = nullptr;
  m_attribute = KtXmlAttribute{};
}

void KtXmlRecordReader::reset() {
  m_begun = 0;
  m_pending = 0;
  // Offset 0 is the base record of length 0, written once by the constructor.
  m_top = 0;
  m_depth = 0;
  m_openElement = nullptr;
  clearAttributes();
}

KtErrorCode KtXmlRecordReader::checkCanBegin() const {
  if (m_begun) return KtError::setLast(KtErr::kAlreadyStarted);
  if (!m_stream || !m_stream->isReadable()) return KtError::setLast(KtErr::kInvalid);
  if (!m_buffer) return KtError::setLast(KtErr::kNoMemory);
  return KtErr::kOk;
}

// By default an end tag closes the open element whatever its payload; the text reader overrides
// this to compare the names.
bool KtXmlRecordReader::endTagMatches(const char*, const char*) { return true; }
void KtXmlRecordReader::describeMalformed() {}

KtErrorCode KtXmlRecordReader::malformed() {
  // Describing must come before reset, while the stack is still there. reset also clears m_begun,
  // so a second call on the way out describes nothing.
  if (m_begun) describeMalformed();
  reset();
  return KtErr::kMalformed;
}

// A pending record is on the stack but has not been entered, so it does not count.
uint32_t KtXmlRecordReader::getDepth() { return m_depth - m_pending; }
void KtXmlRecordReader::setSkipComments(bool skip) { m_skipComments = skip ? 1 : 0; }

uint32_t KtXmlRecordReader::attributeCountAt(uint32_t offset) const {
  uint16_t count;
  memcpy(&count, recordAt(offset) + 4, 2);
  return count;
}

void KtXmlRecordReader::fillNode(KtXmlReaderNode& out) const {
  out.type = recordAt(m_top)[2];
  out.text = payloadAt(m_top);
  out.hasAttributes = attributeCountAt(m_top) != 0;
}

KtErrorCode KtXmlRecordReader::nextNodeQuiet(KtXmlReaderNode& out) {
  if (!m_begun) return KtErr::kIoError;
  // The current node has no children to read and must be left before its sibling can be reached.
  if (!m_openElement && getDepth() != 0) return KtErr::kNoItemLeft;
  // A failed read leaves the stack as it was, so that the caller can describe it before resetting.
  if (!m_pending) {
    KtErrorCode code = readRecord();
    if (code != KtErr::kOk) return code;
  }
  uint8_t* record = recordAt(m_top);
  uint32_t kind = record[2];
  if (kind == KtXmlReaderNode::kEndTag || kind == KtXmlReaderNode::kEndOfDocument) {
    if (kind == KtXmlReaderNode::kEndTag && !m_openElement) return malformed();
    // The end record stays pending, so repeated calls answer kNoItemLeft again without reading
    // further.
    m_pending = 1;
    return KtErr::kNoItemLeft;
  }
  fillNode(out);
  // rewinding our own attribute cursor cannot fail
  (void)rewindAttributes();
  m_openElement = kind == KtXmlReaderNode::kElement && record[3] ? payloadAt(m_top) : nullptr;
  m_pending = 0;
  return KtErr::kOk;
}

// Skips the rest of the open element's subtree without recursion, so nesting depth
// costs no machine stack; ends with the element's own record popped.
KtErrorCode KtXmlRecordReader::closeOpenElement() {
  // The depth once the element is gone, not counting an end tag already read. Take a holding b
  // holding the text x, left at a with a target of 0: reading b and x takes m_depth from 1 to 3,
  // dropping x gives 2, closing b gives 1 and closing a gives 0.
  uint32_t targetDepth = m_depth - m_pending - 1;
  for (;;) {
    KtXmlReaderNode node;
    KtErrorCode code = nextNodeQuiet(node);
    if (code == KtErr::kOk) {
      // A node without children is dropped at once and its parent becomes the open element again;
      // an open element is descended into instead.
      if (!m_openElement) {
        popRecord();
        m_openElement = payloadAt(m_top);
      }
      continue;
    }
    if (code != KtErr::kNoItemLeft || !m_pending || recordAt(m_top)[2] != KtXmlReaderNode::kEndTag)
      return malformed();
    if (!endTagMatches(payloadAt(m_top), m_openElement)) return malformed();
    m_pending = 0;
    // The first pop removes the end tag's record, the second the element it closes.
    popRecord();
    popRecord();
    if (m_depth <= targetDepth) return KtErr::kOk;
    m_openElement = payloadAt(m_top);
  }
}

KtErrorCode KtXmlRecordReader::leaveQuiet() {
  if (!m_begun || getDepth() == 0) return KtErr::kIoError;
  if (!m_openElement) {
    popRecord();
  } else {
    KtErrorCode code = closeOpenElement();
    if (code != KtErr::kOk) return code;
  }
  // The new top is the parent, which is an open element because a child was read from it.
  m_openElement = m_depth ? payloadAt(m_top) : nullptr;
  clearAttributes();
  return KtErr::kOk;
}

KtErrorCode KtXmlRecordReader::end() {
  if (!m_begun) return KtError::setLast(KtErr::kIoError);
  // Open nodes are left first, then the remaining top-level nodes are read through. The document
  // ends successfully only when this reaches the end-of-document record.
  while (getDepth() != 0) {
    if (leaveQuiet() != KtErr::kOk) return KtError::setLast(malformed());
  }
  for (;;) {
    KtXmlReaderNode node;
    KtErrorCode code = nextNodeQuiet(node);
    if (code == KtErr::kOk) {
      if (leaveQuiet() != KtErr::kOk) return KtError::setLast(malformed());
      continue;
    }
    if (code == KtErr::kNoItemLeft && m_pending && recordAt(m_top)[2] == KtXmlReaderNode::kEndOfDocument) {
      reset();
      return KtErr::kOk;
    }
    return KtError::setLast(malformed());
  }
}

KtErrorCode KtXmlRecordReader::nextNodeReset(KtXmlReaderNode& out) {
  KtErrorCode code = nextNodeQuiet(out);
  // kNoItemLeft is an ordinary answer and keeps the position; other failures end the reading.
  if (code != KtErr::kOk && code != KtErr::kNoItemLeft) reset();
  return code;
}

KtErrorCode KtXmlRecordReader::nextNode(KtXmlReaderNode& out) {
  KtErrorCode code = nextNodeReset(out);
  return code ? KtError::setLast(code) : code;
}

KtErrorCode KtXmlRecordReader::leaveNode() {
  KtErrorCode code = leaveQuiet();
  return code ? KtError::setLast(code) : code;
}

KtErrorCode KtXmlRecordReader::findNode(KtXmlReaderNode& out, uint32_t kind, const char* text) {
  for (;;) {
    KtErrorCode code = nextNodeReset(out);
    if (code != KtErr::kOk) return KtError::setLast(code);
    if (out.type == kind && (!text || KtString::compare(out.text, text) == 0)) return KtErr::kOk;
    // Leaving skips the rejected node with its whole subtree, so the search covers siblings only.
    // A match is not left and stays the current node.
    code = leaveQuiet();
    if (code != KtErr::kOk) return KtError::setLast(code);
  }
}

KtErrorCode KtXmlRecordReader::findNodeOfType(KtXmlReaderNode& out, uint32_t kind) {
  return findNode(out, kind, nullptr);
}

KtErrorCode KtXmlRecordReader::getCurrentNode(KtXmlReaderNode& out) {
  if (!m_begun || m_depth == 0) return KtError::setLast(KtErr::kNoItemLeft);
  uint32_t kind = recordAt(m_top)[2];
  if (kind == KtXmlReaderNode::kEndTag || kind == KtXmlReaderNode::kEndOfDocument)
    return KtError::setLast(KtErr::kNoItemLeft);
  fillNode(out);
  return KtErr::kOk;
}

KtErrorCode KtXmlRecordReader::rewindAttributes() {
  clearAttributes();
  if (m_begun && m_depth) {
    m_attributeCount = attributeCountAt(m_top);
    // The cursor starts on the node's own text, because nextAttribute first steps over the string
    // it stands on.
    if (m_attributeCount) m_attributeNext = payloadAt(m_top);
  }
  return KtErr::kOk;
}

KtErrorCode KtXmlRecordReader::nextAttribute(KtXmlAttribute& out) {
  if (!m_begun || getDepth() == 0) return KtError::setLast(KtErr::kIoError);
  // A cleared cursor has nothing left (the strings were checked when the record was read).
  if (!m_attributeNext || m_attributeIndex >= m_attributeCount) return KtError::setLast(KtErr::kNoItemLeft);
  // For an element item with id set to 7 the payload is item, id and 7, each ending in a 0. The
  // cursor moves from item past id to 7, and the next call steps over that value.
  const char* name = m_attributeNext + KtString::length(m_attributeNext) + 1;
  const char* value = name + KtString::length(name) + 1;
  m_attributeNext = value;
  ++m_attributeIndex;
  m_attribute.name = name;
  m_attribute.value = value;
  out = m_attribute;
  return KtErr::kOk;
}

// The search goes on from the cursor, so an attribute already passed is found only after
// rewindAttributes.
KtErrorCode KtXmlRecordReader::findAttribute(KtXmlAttribute& out, const char* name) {
  for (;;) {
    KtErrorCode code = nextAttribute(out);
    if (code != KtErr::kOk) return code;
    if (KtString::compare(out.name, name) == 0) return KtErr::kOk;
  }
}

KtErrorCode KtXmlRecordReader::getCurrentAttribute(KtXmlAttribute& out) {
  if (!m_attribute.name) return KtError::setLast(KtErr::kIoError);
  out = m_attribute;
  return KtErr::kOk;
}
