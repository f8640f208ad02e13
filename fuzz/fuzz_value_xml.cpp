// XML value lists read into a value list and a value map, over arbitrary text.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/value/kt_value_container.h"
#include "base/value/kt_value_list.h"
#include "base/value/kt_value_map.h"
#include "base/xml/kt_xml_reader.h"

#include <cstddef>
#include <cstdint>

namespace {
// Streams the same XML bytes into two kinds of value container, one after the other. The reader
// must start and step onto the root node before the container reads from it; if either step fails,
// the container is left untouched.
void readInto(KtIValueContainer& container, const uint8_t* data, size_t size) {
  KtMemoryReadStream stream(data, uint32_t(size));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 1024);
  KtXmlReaderNode root;
  if (reader.begin() != KtErr::kOk || reader.nextNode(root) != KtErr::kOk) return;
  (void)KtValueContainer::readXml(container, reader);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  {
    // The inner scope destroys the list before the map is built.
    KtValueList list(pool);
    readInto(list, data, size);
  }
  {
    KtValueMap map(pool);
    readInto(map, data, size);
  }
  return 0;
}
