// Templates and instances documents (text or binary XML, or value packages beginning "!pkg")
// over arbitrary bytes: a u16 length, that many bytes of a templates document, then an instances
// document; every instance is then built from the templates read and destroyed again.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"
#include "world/kt_game_object_definitions.h"
#include "world/kt_game_object_instances.h"
#include "world/kt_world_object_component.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
template <class Read, class ReadPackage>
void readDocument(const uint8_t* data, size_t size, Read read, ReadPackage readPackage) {
  if (size >= 4 && std::memcmp(data, "!pkg", 4) == 0) {
    std::vector<uint8_t> image(data, data + size);  // a buffer of its own, as an asset's payload is
    (void)readPackage(image.data(), static_cast<uint32_t>(image.size()));
    return;
  }
  KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
  if (reader.begin() != 0) return;
  (void)read(reader);
  (void)reader.end();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  if (size < 2) return 0;
  size_t templateBytes = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8;
  data += 2;
  size -= 2;
  if (templateBytes > size) templateBytes = size;
  KtGameObjectDefinitions defs(pool);
  KtWorldObjectComponentFactory factory;
  (void)defs.registerComponentFactory(&factory, pool);
  KtVector<KtTemplateName> added(pool);
  readDocument(
      data, templateBytes, [&](KtXmlReader& r) { return defs.readTemplatesXml(r, added); },
      [&](void* image, uint32_t bytes) { return defs.readTemplatesPackage(image, bytes, added); });
  KtGameObjectInstances instances(pool);
  readDocument(
      data + templateBytes, size - templateBytes, [&](KtXmlReader& r) { return instances.readXml(r); },
      [&](void* image, uint32_t bytes) { return instances.readPackage(image, bytes); });
  for (uint32_t i = 0; i < instances.getCount(); ++i) {
    KtGameComponentHierarchy* root = nullptr;
    if (defs.createInstance(*instances.getDefinition(i), root) == 0) (void)defs.destroyInstance(root);
  }
  (void)defs.removeTemplates(added);
  return 0;
}
