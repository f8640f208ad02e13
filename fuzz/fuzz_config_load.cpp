// The configuration loader over arbitrary XML: any answer, never a crash, nothing leaked.
#include "base/config/kt_config_store.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtConfigStore store;
  if (store.create(&KtMemorySystem::getDefault()) != 0) return 0;
  KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
  (void)store.load(reader);
  int32_t value = 0;
  (void)store.getInt("a.b", value, 0);
  return 0;
}
