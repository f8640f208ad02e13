// Reads binary XML ("BXML"): the node records stored one after another, in either byte order.
#pragma once

#include "base/xml/kt_xml_record_reader.h"

class KtXmlBinaryReader : public KtXmlRecordReader {
public:
  KtXmlBinaryReader(KtStream* stream, KtIAllocPool* pool, uint32_t bufferSize);

  // Reads the header: 86 (unreported) when short, 5 for a wrong magic or byte order.
  [[nodiscard]] KtErrorCode begin() override;
  // For a header already read: 1 little-endian, anything else big-endian.
  [[nodiscard]] KtErrorCode beginWithByteOrder(int8_t byteOrder);
  uint32_t getLine() override;
  uint32_t getColumn() override;
  uint64_t tell() override;

protected:
  [[nodiscard]] KtErrorCode readRecord() override;
  // Writes the stack of open records to the log.
  void describeMalformed() override;

private:
  int32_t m_byteOrder = 1;
};
