// A saved world over arbitrary bytes, loaded through the archive reader into a rebuilt world of
// three pending objects; whatever it leaves is saved again and destroyed.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/io/kt_memory_write_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "storage/archive/kt_archive_reader.h"
#include "storage/archive/kt_archive_writer.h"
#include "world/kt_game_object_definitions.h"
#include "world/kt_properties_module.h"
#include "world/kt_world_object_component.h"
#include "world/kt_world_object_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Builds a small world from a fixed template, loads the input over it, then saves and destroys the
// result. The template definitions and property store must be ready before the object store is
// created, and the object store is gone before the properties shut down. Load and save results are
// ignored, so a failed load still goes through saving and teardown.
const char kTemplates[] = "<templates count=\"1\"><template name=\"T\"><components size=\"2\">"
                          "<component name=\"r\" type=\"WorldObject\"><component name=\"c\" type=\"WorldObject\"/>"
                          "</component></components></template></templates>";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtGameObjectDefinitions defs(pool);
  KtWorldObjectComponentFactory factory;
  (void)defs.registerComponentFactory(&factory, pool);
  KtVector<KtTemplateName> added(pool);
  // Leaves out the string's terminator so that the reader sees only XML text.
  KtMemoryReadStream templates(kTemplates, sizeof(kTemplates) - 1);
  KtXmlReader reader(&templates, pool, 4096);
  if (reader.begin() != 0 || defs.readTemplatesXml(reader, added) != 0) return 0;
  (void)reader.end();
  KtPropertiesModule properties;
  if (properties.initialiseWith(pool, 4096) != 0) return 0;
  {
    std::vector<KtComponentInitContext*> defsMade;
    KtWorldObjectStore store(pool, &defs, properties.getPropertyStore());
    (void)store.resetForLoad();
    // Makes objects named o1, o2 and o3, whose ids differ only in their first byte.
    for (uint8_t id = 1; id <= 3; ++id) {
      auto* def = new KtComponentInitContext(pool);
      char name[8];
      std::snprintf(name, sizeof(name), "o%u", id);
      (void)def->setName(name);
      // Two bytes copy the letter and its terminator.
      std::memcpy(def->templateName, "T", 2);
      def->id.bytes[0] = id;
      // Keeps each context for deletion at the end, whatever create returns.
      defsMade.push_back(def);
      KtWorldObjectRecord* record = nullptr;
      (void)store.create(def->id, *def, record, 0);
    }
    KtMemoryReadStream in(data, static_cast<uint32_t>(size));
    KtArchiveReader archive(&in);
    (void)store.load(archive);
    std::vector<uint8_t> out(1 << 16);
    KtMemoryWriteStream stream(out.data(), static_cast<uint32_t>(out.size()));
    KtArchiveWriter writer(&stream);
    (void)store.save(writer);
    (void)store.destroyAll();
    // The contexts were passed to the store by reference, so they are deleted only after
    // destroyAll.
    for (KtComponentInitContext* def : defsMade) delete def;
  }
  (void)properties.shutdown();
  return 0;
}
