// "EVGT" event-graph assets over arbitrary bytes: the first four bytes are the info block's word
// (the connection table's offset), the rest the data block. A graph that builds is propagated,
// its delays ticked, restarted and destroyed, with every engine node class registered.
#include "base/core/memory/kt_memory_heap.h"
#include "base/core/memory/kt_memory_system.h"
#include "logic/events/kt_event_graph_asset.h"
#include "world/events/kt_event_link_registry.h"
#include "logic/events/kt_event_logic_nodes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > 1u << 16) return 0;
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtEventNodeRegistry registry(pool);
  KtEventLinkRegistry links(pool);
  KtVector<KtDelayNode*> delays(pool);
  (void)delays.setCapacity(0, KtVector<KtDelayNode*>::kUnbounded);
  (void)KtEventLogicNodes::registerAll(registry, pool, &links, nullptr, &delays);
  KtEventSignalContext::s_maxIterations = 16;  // a self-feeding graph stays quick
  // Graphs live in a bounded heap as in the engine's pool: an output list that fans out pass
  // after pass stops growing there (12, the firing dropped) instead of taking the process.
  alignas(16) static uint8_t area[256 * 1024];
  KtMemoryHeap heap(area, sizeof(area), KtPoolParams("fuzz events"));
  KtEventGraphManager manager(&heap);
  KtEventGraphAssetFactory factory(&heap, &registry, &manager);
  // Bundles hand payloads over aligned; the copy is the block the asset binds in place.
  std::vector<uint32_t> words((size - 4 + 3) / 4 + 1);
  std::memcpy(words.data(), data + 4, size - 4);
  uint32_t infoWord = 0;
  std::memcpy(&infoWord, data, 4);
  const KtDSTDataBuffer block{words.data(), static_cast<uint32_t>(size - 4)};
  const KtDSTDataBuffer info{&infoWord, 4};
  KtDSTAsset* asset = factory.createAsset(&block, &info, nullptr, nullptr);
  if (asset != nullptr) {
    for (int frame = 0; frame < 3; ++frame) {
      (void)manager.propagateAll();
      for (uint32_t i = 0; i < delays.count(); ++i) delays[i]->tick(0.5f);
    }
    (void)manager.restartAll();
    (void)manager.propagateAll();
    factory.destroyAsset(asset, nullptr);
  }
  KtEventLogicNodes::unregisterAll(registry);
  KtEventSignalContext::s_deliveredSignals = 0;
  return 0;
}
