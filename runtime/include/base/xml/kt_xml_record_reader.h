// The node-record stack that the text and binary readers share: records lie back to back
// in one work buffer after an empty base record; the top is the current node.
#pragma once

#include "base/xml/kt_i_xml_reader.h"

class KtIAllocPool;

class KtXmlRecordReader : public KtIXmlReader {
public:
  KtXmlRecordReader(KtStream* stream, KtIAllocPool* pool, uint32_t workSize);
  ~KtXmlRecordReader() override;
  KtXmlRecordReader(const KtXmlRecordReader&) = delete;
  KtXmlRecordReader& operator=(const KtXmlRecordReader&) = delete;

  void setStream(KtStream* stream) override;
  KtStream* getStream() override;
  [[nodiscard]] KtErrorCode end() override;
  [[nodiscard]] KtErrorCode nextNode(KtXmlReaderNode& out) override;
  [[nodiscard]] KtErrorCode findNode(KtXmlReaderNode& out, uint32_t kind, const char* text) override;
  [[nodiscard]] KtErrorCode findNodeOfType(KtXmlReaderNode& out, uint32_t kind) override;
  [[nodiscard]] KtErrorCode getCurrentNode(KtXmlReaderNode& out) override;
  [[nodiscard]] KtErrorCode leaveNode() override;
  [[nodiscard]] KtErrorCode rewindAttributes() override;
  [[nodiscard]] KtErrorCode nextAttribute(KtXmlAttribute& out) override;
  [[nodiscard]] KtErrorCode findAttribute(KtXmlAttribute& out, const char* name) override;
  [[nodiscard]] KtErrorCode getCurrentAttribute(KtXmlAttribute& out) override;
  uint32_t getDepth() override;
  void setSkipComments(bool skip) override;
  void reset() override;

  static constexpr uint32_t kHeaderSize = 6;  // length field, kind, open, attribute count
  // Elements open at once, so no reader or tree builder above recurses without bound. Deeper
  // nesting finds no room, as a work buffer it fills would: 84 reported, 5 answered.
  static constexpr uint32_t kMaxDepth = 64;

protected:
  // 0, or (after the log line) the no-room answer when one more element would open deeper than
  // kMaxDepth.
  [[nodiscard]] KtErrorCode checkNesting(uint32_t kind, uint32_t line) const;
  // Reads the next record and pushes it; on failure the stack is unchanged.
  [[nodiscard]] virtual KtErrorCode readRecord() = 0;
  // Whether an end tag's payload closes the open element.
  virtual bool endTagMatches(const char* endPayload, const char* elementPayload);
  // Called before the reset of a malformed document.
  virtual void describeMalformed();

  uint32_t recordLength(uint32_t offset) const;
  uint32_t attributeCountAt(uint32_t offset) const;
  // 37, 22 or 12 (reported) when already begun, without a readable stream or without a work buffer.
  [[nodiscard]] KtErrorCode checkCanBegin() const;
  uint8_t* recordAt(uint32_t offset) const { return m_buffer + offset; }
  char* payloadAt(uint32_t offset) const { return reinterpret_cast<char*>(m_buffer + offset + kHeaderSize); }
  uint32_t nextOffset() const { return m_top + 2 + recordLength(m_top); }
  void writeHeader(uint32_t offset, uint32_t payloadSize, uint32_t kind, uint32_t open, uint32_t count);
  // Makes the record at offset (just after the top) the new top.
  void pushWritten(uint32_t offset);
  // Pushes a record of kind 6 (end of document); false when it does not fit.
  bool pushEndOfDocument();
  void popRecord();
  // 86 after describing and resetting.
  KtErrorCode malformed();

  // Without reporting; a failure other than 83 leaves the stack for describeMalformed.
  [[nodiscard]] KtErrorCode nextNodeQuiet(KtXmlReaderNode& out);
  // As nextNodeQuiet, resetting after a failure other than 83.
  [[nodiscard]] KtErrorCode nextNodeReset(KtXmlReaderNode& out);
  [[nodiscard]] KtErrorCode leaveQuiet();

  KtStream* m_stream;
  uint32_t m_begun = 0;
  char* m_openElement = nullptr;
  uint8_t m_pending = 0;
  KtIAllocPool* m_pool;
  uint8_t* m_buffer = nullptr;
  uint32_t m_top = 0;
  uint32_t m_capacity = 0;
  uint32_t m_depth = 0;
  uint8_t m_skipComments = 1;
  uint32_t m_attributeIndex = 0;
  uint32_t m_attributeCount = 0;
  KtXmlAttribute m_attribute;
  const char* m_attributeNext = nullptr;

private:
  void fillNode(KtXmlReaderNode& out) const;
  void clearAttributes();
  [[nodiscard]] KtErrorCode closeOpenElement();
};
