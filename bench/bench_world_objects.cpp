// Creating world objects from one template, per object, to size the per-frame creation budget:
// 10,000 objects of a three-component template made through the world-object module, beside the
// same three components made with new and kept in a std::unordered_map by id.
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_properties_module.h"
#include "world/kt_world_object_module.h"
#include "world/kt_world_object_store.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {
// Compares the cost of creating 10,000 objects through the world-object module with plain heap
// allocation. World loads the template and prepares one definition per object before timing, so
// the timed loop holds just the create calls. Both benchmarks pause the clock to check the number
// of live objects and remove them, which lets the next iteration use the same ids again.
constexpr int kObjects = 10000;
const char kTemplates[] = "<templates count=\"1\"><template name=\"Kart\"><components size=\"3\">"
                          "<component name=\"root\" type=\"WorldObject\"><component name=\"exist\" type=\"Exist\"/>"
                          "<component name=\"body\" type=\"WorldObject\"/></component></components></template></templates>";

// The modules depend on each other in order: objects is given the builder and the property store,
// so those two are initialised first, and the destructor shuts the three down in reverse. pool is
// declared ahead of added, whose initialiser uses it.
struct World {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtGameObjectBuilderModule builder;
  KtPropertiesModule properties;
  KtWorldObjectModule objects;
  KtVector<KtTemplateName> added{pool};
  std::vector<KtComponentInitContext*> definitions;
  World() {
    (void)builder.initialiseWith(pool, nullptr);
    (void)properties.initialiseWith(pool, KtPropertiesModule::kDefaultQueueSize);
    (void)objects.initialiseWith(pool, &builder, properties.getPropertyStore());
    (void)added.setCapacity(0, KtVector<KtTemplateName>::kUnbounded);
    // The size leaves out the literal's ending zero, which is not part of the XML.
    KtMemoryReadStream stream(kTemplates, sizeof(kTemplates) - 1);
    KtXmlReader reader(&stream, pool, 4096);
    (void)builder.loadTemplatesXml(reader, added);
    for (int i = 0; i < kObjects; ++i) {
      auto* def = ktPoolNew<KtComponentInitContext>(pool, pool);
      char name[32];
      // Five digits keep the names distinct and equally long: index 42 gives Kart_00042.
      std::snprintf(name, sizeof(name), "Kart_%05d", i);
      (void)def->setName(name);
      // Five bytes copy the ending zero too. The name has to match the one in kTemplates.
      std::memcpy(def->templateName, "Kart", 5);
      // The index fills the first four bytes, which makes the ids distinct; the 1 in the last byte
      // gives object 0 a nonzero byte as well.
      std::memcpy(def->id.bytes, &i, sizeof(i));
      def->id.bytes[15] = 1;
      definitions.push_back(def);
    }
  }
  ~World() {
    (void)objects.destroyAll();
    // These came from ktPoolNew, so they go back to the same pool, after the objects made from
    // them are gone.
    for (KtComponentInitContext* def : definitions) ktPoolDelete(pool, def);
    (void)builder.removeTemplates(added);
    (void)objects.shutdown();
    (void)properties.shutdown();
    (void)builder.shutdown();
  }
};

void KovaCreateWorldObjects(benchmark::State& state) {
  World world;
  for (auto _ : state) {
    for (KtComponentInitContext* def : world.definitions) {
      KtWorldObjectHandle handle = nullptr;
      if (world.objects.create(*def, handle) != 0) state.SkipWithError("creation failed");
    }
    state.PauseTiming();
    if (world.objects.getStore()->activeCount() != kObjects) state.SkipWithError("objects missing");
    (void)world.objects.destroyAll();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

// The reference: the same three components as plain heap objects, found by id in a hash map.
struct RefComponent {
  // Virtual, so each reference component also carries a vtable pointer beside its 64-byte identity
  // matrix.
  virtual ~RefComponent() = default;
  float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
struct RefObject {
  std::vector<std::unique_ptr<RefComponent>> components;
};

void RefCreateWorldObjects(benchmark::State& state) {
  std::unordered_map<uint64_t, std::unique_ptr<RefObject>> live;
  // Room for all objects up front, so no rehash falls into the timed part.
  live.reserve(kObjects);
  for (auto _ : state) {
    for (int i = 0; i < kObjects; ++i) {
      auto object = std::make_unique<RefObject>();
      for (int c = 0; c < 3; ++c) object->components.push_back(std::make_unique<RefComponent>());
      live.emplace(static_cast<uint64_t>(i), std::move(object));
    }
    state.PauseTiming();
    if (live.size() != kObjects) state.SkipWithError("objects missing");
    // Without this, emplace would find the ids of the last iteration present and insert nothing.
    live.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
} // namespace

BENCHMARK(KovaCreateWorldObjects)->Name("Kova/CreateWorldObjects10k")->Unit(benchmark::kMillisecond);
BENCHMARK(RefCreateWorldObjects)->Name("Ref/CreateWorldObjects10k")->Unit(benchmark::kMillisecond);
