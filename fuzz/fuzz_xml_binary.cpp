// Binary XML ("BXML") in both byte orders through the reader facade and the document builder.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input is the record stream; the header is supplied so that every run is binary.
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(size ? data[0] & 1 : 1), 'B', 'X', 'M', 'L'};
  if (size) bytes.insert(bytes.end(), data + 1, data + size);
  KtIAllocPool& pool = KtMemorySystem::getDefault();
  KtMemoryReadStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
  KtXmlReader reader(&stream, &pool, 1024);
  reader.setSkipComments(size > 1 && (data[1] & 1));
  KtXmlDocument document(&pool, 1024);
  (void)document.load(reader);
  return 0;
}
