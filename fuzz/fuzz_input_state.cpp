// The input module's "inpt" section of a world save over arbitrary bytes, restored into a
// module with two players, one pad and two input components; what it restores must store and
// restore again.
#include "base/config/kt_config_store.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/io/kt_memory_write_stream.h"
#include "logic/input/kt_input_component.h"
#include "logic/input/kt_input_system_module.h"
#include "storage/archive/kt_archive_reader.h"
#include "storage/archive/kt_archive_writer.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_object_definitions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
const char kPadMap[] = "<ActionMap actionMapName=\"Preset1\" deviceName=\"pad_ios\" priority=\"1\">"
                       "<Action actionName=\"Accelerate\"><Axis axisName=\"xinput_button_a\"/></Action></ActionMap>";

// Ignores the requested name, so each request yields a fresh copy of kPadMap allocated from the
// caller's pool; when that allocation fails, data is null although size is already set.
KtErrorCode readPadMap(const char*, KtIAllocPool* pool, void*& data, uint32_t& size) {
  size = sizeof(kPadMap) - 1;
  data = pool->allocateAligned(size, 1);
  if (data == nullptr) return KtErr::kNoMemory;
  for (uint32_t i = 0; i < size; ++i) static_cast<char*>(data)[i] = kPadMap[i];
  return 0;
}

// An "Input" factory must already be registered in definitions, as the lookup's result is used
// directly; both calls come after initialiseWith has been given the same definitions. Returns null
// if the factory makes no component.
KtGameComponent* makeComponent(KtGameObjectDefinitions& definitions, const char* name, uint8_t tag) {
  static constexpr char kType[16] = "Input";
  KtGameComponent* component = definitions.findComponentFactory(kType)->createComponent();
  if (component == nullptr) return nullptr;
  component->name = KtShortName("Input");
  KtComponentInitContext ctx(&KtMemorySystem::getDefault());
  (void)ctx.setName(name);
  // Differing tags, 1 and 2 here, give the two components distinct ids.
  ctx.id.bytes[0] = tag;
  KtComponentAssetResolver resolver(nullptr);
  (void)component->initialise(ctx, resolver);
  return component;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 16) return 0;
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtConfigStore config;
  if (config.create(pool) != 0 || config.setValue("InputLibs.touch", "false") != 0 ||
      config.setValue("InputLibs.pad_ios", "true") != 0)
    return 0;
  // Declared before module, as config is, so both outlive the module whose setup points to them.
  KtGameObjectDefinitions definitions(pool);
  KtInputSystemModule module;
  KtInputModuleSetup setup;
  setup.pool = pool;
  setup.config = &config;
  setup.reader = KtInputFileReader::fromFunction(&readPadMap);
  setup.definitions = &definitions;
  if (module.initialiseWith(setup) != 0) return 0;
  KtGameComponent* a = makeComponent(definitions, "kart_a", 1);
  KtGameComponent* b = makeComponent(definitions, "kart_b", 2);
  {
    // Arbitrary bytes may be refused, so the result is ignored; either way the module must still
    // be able to store its state below.
    KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
    KtArchiveReader reader(&stream);
    (void)module.restoreState(reader);
  }
  uint8_t saved[256];
  KtMemoryWriteStream out(saved, sizeof(saved));
  KtArchiveWriter writer(&out);
  if (module.storeState(writer) != 0) std::abort();  // two entries always fit
  // The stream ends at tell(), so bytes of saved that were never written are not parsed.
  KtMemoryReadStream again(saved, static_cast<uint32_t>(out.tell()));
  KtArchiveReader reader(&again);
  if (module.restoreState(reader) != 0) std::abort();
  // Components are destroyed before the module shuts down and while definitions still exists;
  // either pointer may be null.
  if (a != nullptr) (void)a->destroy(definitions);
  if (b != nullptr) (void)b->destroy(definitions);
  (void)module.shutdown();
  return 0;
}
