// The XML reader callers hold: begin looks at the first bytes and creates the text or the
// binary reader in the pool; every other operation goes to that reader (5 while none).
#pragma once

#include "base/xml/kt_i_xml_reader.h"

class KtIAllocPool;
class KtXmlRecordReader;

class KtXmlReader : public KtIXmlReader {
public:
  // Callers pass work sizes of 768 to 16384 bytes.
  KtXmlReader(KtStream* stream, KtIAllocPool* pool, uint32_t workSize);
  ~KtXmlReader() override;
  KtXmlReader(const KtXmlReader&) = delete;
  KtXmlReader& operator=(const KtXmlReader&) = delete;

  void setStream(KtStream* stream) override;
  KtStream* getStream() override;
  // 37 when begun, 22 unreadable stream, 86 (unreported) under five bytes, 12 no memory.
  [[nodiscard]] KtErrorCode begin() override;
  // The reader's end, then the reader is destroyed.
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
  uint32_t getLine() override;
  uint32_t getColumn() override;
  uint64_t tell() override;
  void setSkipComments(bool skip) override;
  void reset() override;

  // Work-buffer bytes kept back for the reader object itself.
  static constexpr uint32_t kBinaryOverhead = 104;
  static constexpr uint32_t kTextOverhead = 136;

private:
  void destroyReader();

  KtStream* m_stream;
  KtIAllocPool* m_pool;
  uint32_t m_workSize;
  KtXmlRecordReader* m_reader = nullptr;
  uint8_t m_skipComments = 1;
};
