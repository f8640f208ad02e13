// Templates and instances documents (text or binary XML) over arbitrary bytes: the bytes before
// the first zero byte are a templates document, the rest an instances document; every instance
// is then built from the templates read and destroyed again.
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

namespace {
template <class Read>
void readDocument(const uint8_t* data, size_t size, Read read) {
  KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
  if (reader.begin() != 0) return;
  (void)read(reader);
  (void)reader.end();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t templateBytes = split != nullptr ? static_cast<size_t>(split - data) : size;
  KtGameObjectDefinitions defs(pool);
  KtWorldObjectComponentFactory factory;
  (void)defs.registerComponentFactory(&factory, pool);
  KtVector<KtTemplateName> added(pool);
  readDocument(data, templateBytes, [&](KtXmlReader& r) { return defs.readTemplatesXml(r, added); });
  KtGameObjectInstances instances(pool);
  if (split != nullptr)
    readDocument(split + 1, size - templateBytes - 1, [&](KtXmlReader& r) { return instances.readXml(r); });
  for (uint32_t i = 0; i < instances.getCount(); ++i) {
    KtGameComponentHierarchy* root = nullptr;
    if (defs.createInstance(*instances.getDefinition(i), root) == 0) (void)defs.destroyInstance(root);
  }
  (void)defs.removeTemplates(added);
  return 0;
}
