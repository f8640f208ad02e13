// The module map over arbitrary XML: parsed, started, stepped once and shut down; any
// answer, never a crash or a hang.
#include "base/app/kt_frame_time.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/module/kt_module.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_system.h"
#include "base/module/kt_module_update_list.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"

#include <cstddef>
#include <cstdint>

namespace {
// Finds the module named "Other" as the engine's modules find their partners.
struct FuzzModule : KtModule {
  KtErrorCode resolveModules(KtModuleSystem* system) override {
    // The lookup result is stored unchecked and 0 is returned either way, so this step never
    // reports a failure.
    partner = system->findModule("Other");
    return 0;
  }
  KtModule* partner = nullptr;
};
// A file-scope object, constructed before the first input runs, so a map can name "FuzzModule".
KtModuleFactoryOf<FuzzModule> g_factory("FuzzModule");
} // namespace

// Takes one module map through its whole life in a fixed order: parse, start, resolve partners,
// initialise, then update. Most results are ignored on purpose, so that later steps also run after
// an earlier one has failed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtIAllocPool& pool = KtMemorySystem::getDefault();
  KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
  KtXmlReader reader(&stream, &pool, 4096);
  KtXmlDocument doc(&pool, reader, 8192);
  if (doc.getLoadResult() != 0) return 0;
  // Declared after the document, so it is destroyed before the document and reader.
  KtModuleSystem system(&pool);
  (void)system.parse(doc.getRootElement());
  (void)system.start(nullptr);
  // The result of start is not looked at; a missing main thread list is what ends the run before
  // the lists are used.
  if (system.getMainThreadList() == nullptr) return 0;
  (void)system.resolveAllModules();
  (void)system.initialiseAllModules();
  KtFrameTime time;
  time.realDelta = time.gameDelta = 0.05;
  (void)system.triggerManualThreads(time);
  (void)system.getSingleThreadedList()->update(time);
  (void)system.getUpdateThreadList()->update(time);
  (void)system.getMainThreadList()->update(time);
  (void)system.waitManualThreads();
  // The context switch is tried only if the map defines "PAUSED". The main list is then updated a
  // second time, after synchroniseModules.
  KtModuleContextSet paused;
  if (system.findContext("PAUSED", paused) == 0) (void)system.setActiveContexts(paused);
  (void)system.synchroniseModules();
  (void)system.getMainThreadList()->update(time);
  return 0;
}
