// Reads text XML into node records, 32 bytes of the stream at a time.
#pragma once

#include "base/xml/kt_xml_record_reader.h"

class KtXmlTextReader : public KtXmlRecordReader {
public:
  KtXmlTextReader(KtStream* stream, KtIAllocPool* pool, uint32_t bufferSize);

  void setStream(KtStream* stream) override;
  // Drops a UTF-8 byte-order mark and the XML declaration; any other processing
  // instruction as first node is 86.
  [[nodiscard]] KtErrorCode begin() override;
  uint32_t getLine() override;
  uint32_t getColumn() override;
  uint64_t tell() override;
  void reset() override;
  // nextNode followed by leaveNode.
  [[nodiscard]] KtErrorCode skipNode();
  // Bytes already taken from the stream, read before what it delivers next; 84 beyond 32.
  [[nodiscard]] KtErrorCode prime(const void* bytes, uint32_t count);

  static constexpr uint32_t kInputSize = 32;

protected:
  [[nodiscard]] KtErrorCode readRecord() override;
  bool endTagMatches(const char* endPayload, const char* elementPayload) override;

private:
  int getChar();
  void putBack();
  void fillAtLeast(uint32_t count);
  [[nodiscard]] KtErrorCode recogniseKind(int first, uint32_t& kind);
  [[nodiscard]] KtErrorCode skipComment();
  [[nodiscard]] KtErrorCode scanContent(uint32_t kind, uint32_t offset, uint32_t& size);

  uint32_t m_line = 0;
  uint32_t m_column = 0;
  uint8_t m_input[kInputSize];
  uint32_t m_inputPosition = 0;
  uint32_t m_inputAvailable = 0;
};
