// A world save file over arbitrary bytes, loaded by a world lifetime whose loader completes at
// once, stepped until the load ends, then saved again and stopped.
#include "base/core/kt_path.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "kt_instant_bundle_loader.h"
#include "storage/bundle/kt_async_request.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_properties_module.h"
#include "world/kt_world_object_module.h"
#include "world/loading/kt_bundle_loader_port.h"
#include "world/loading/kt_bundle_set.h"
#include "world/loading/kt_event_module.h"
#include "world/loading/kt_world_lifetime.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Every group is known and empty.
class Host : public KtWorldLifetimeHost {
public:
  KtErrorCode loadAssetGroup(const char*, KtAsyncRequestList*) override { return 0; }
  KtErrorCode unloadAssetGroup(const char*, KtAsyncRequestList*) override { return 0; }
  void setStreamingEnabled(bool) override {}
};

const char kTemplates[] = "<templates count=\"1\"><template name=\"T\"><components size=\"1\">"
                          "<component name=\"r\" type=\"WorldObject\"/></components></template></templates>";

std::string folder() {
  static std::string made;
  // The directory is made on the first call and kept in a static, so later inputs reuse it and
  // overwrite the same files.
  if (made.empty()) {
    // mkdtemp overwrites the six X characters in place, so the name has to be a writable array,
    // not a pointer to a literal.
    char name[] = "/tmp/kova_fuzz_world_XXXXXX";
    made = mkdtemp(name);
    (void)KtPath::setDocumentsFolder(made.c_str());
  }
  return made;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  const std::string path = folder() + "/in.sav";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  // An empty input still leaves an empty in.sav, because opening with "wb" has already truncated
  // the file; bytes of the previous input never carry over.
  if (size != 0) (void)std::fwrite(data, 1, size, file);
  std::fclose(file);
  KtGameObjectBuilderModule builder;
  KtPropertiesModule properties;
  if (builder.initialiseWith(pool, nullptr) != 0 || properties.initialiseWith(pool, 4096) != 0) return 0;
  {
    // This scope ends the object module before the property store and the builder it was given are
    // shut down.
    KtWorldObjectModule objects;
    if (objects.initialiseWith(pool, &builder, properties.getPropertyStore()) == 0) {
      KtVector<KtTemplateName> added(pool);
      // sizeof counts the terminating zero, so one is taken off to give the reader the markup
      // alone.
      KtMemoryReadStream templates(kTemplates, sizeof(kTemplates) - 1);
      KtXmlReader reader(&templates, pool, 4096);
      (void)builder.loadTemplatesXml(reader, added);
      InstantLoader loader;
      Host host;
      KtEventModule events;
      KtBundleSet manual(pool, &loader);
      {
        // Declared last and in its own scope, the lifetime is destroyed before destroyAll runs and
        // before the bundle set, events and host it was handed.
        KtWorldLifetime lifetime(pool, KtWorldLifetime::Services{&manual, nullptr, &objects, &host, nullptr, &events});
        if (lifetime.loadFromFile("in.sav", {}, {}) == 0) {
          // Twelve rounds of 0.016 cap the load at 0.192 of simulated time, so a load that never
          // finishes cannot keep the loop going; the save and the stop follow whatever state the
          // loop ends in.
          for (int i = 0; i < 12 && lifetime.getState() == KtWorldLifetime::kLoading; ++i) {
            manual.update();
            (void)lifetime.update(0.016);
          }
          (void)lifetime.saveToFile("out.sav");
          (void)lifetime.stop({});
          for (int i = 0; i < 6 && lifetime.getState() == KtWorldLifetime::kStopping; ++i) {
            manual.update();
            (void)lifetime.update(0.016);
          }
        }
      }
      (void)objects.destroyAll();
      (void)builder.removeTemplates(added);
      (void)objects.shutdown();
    }
  }
  (void)properties.shutdown();
  (void)builder.shutdown();
  return 0;
}
