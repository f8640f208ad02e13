// The memory-map loader over arbitrary XML: any answer, never a crash, nothing leaked.
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtMemoryMapManager manager;
  if (manager.init(nullptr, 0) != 0) return 0;
  KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
  (void)manager.loadMap(reader, 0, 0);
  (void)manager.findPool("APPLICATION", "A");
  return 0;
}
