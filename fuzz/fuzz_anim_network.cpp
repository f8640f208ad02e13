// Morpheme network payloads ("MRNW") over arbitrary bytes, through a network asset's load and
// unload: whatever the bundle holds, the kit's registry is empty again afterwards, and a network
// built from a definition that loaded runs a few updates.
#include "base/core/memory/kt_memory_system.h"
#include "logic/animation/kt_anim_morpheme_assets.h"
#include "platform/host/kt_anim_kit.h"
#include "platform/host/kt_anim_kit_network.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
void* hookAlloc(uint64_t size) { return malloc(size); }
void* hookAllocAligned(uint64_t size, uint32_t a) { return aligned_alloc(a, (size + a - 1) / a * a); }
void hookFree(void* block) { free(block); }
void* hookCopy(void* to, const void* from, uint64_t size) { return memcpy(to, from, size); }
uint64_t hookUsable(void*) { return 0; }

void runNetwork(const void* definition) {
  KtAnimKit::Network* n = nullptr;
  KtAnimKit::PersistentAllocator persistent;
  if (KtAnimKit::Network::create(definition, &n, &persistent) != 0) return;
  for (uint16_t s : {KtAnimKit::kSemanticSampledEvents, KtAnimKit::kSemanticTransformBuffer,
                     KtAnimKit::kSemanticTrajectoryDelta})
    (void)n->registerAttribute(KtAnimKit::getRootNodeId(definition), s, 3, 1);
  for (uint32_t m = 0; m < 4; ++m) {
    (void)n->broadcastMessage(m);
    n->startUpdate(0.25f, false, true, false, m == 0);
    while (n->step()) {
    }
    // every event and written bone names what the definition holds
    if (const KtAnimKit::SampledEvents* e = n->getSampledEvents(0)) {
      for (uint32_t i = 0; i < e->discreteCount; ++i) (void)KtAnimKit::getEventName(definition, e->discrete[i].words[0]);
      for (uint32_t i = 0; i < e->durationCount; ++i) (void)KtAnimKit::getEventName(definition, e->duration[i].words[0]);
    }
    if (const KtAnimKit::TransformBuffer* t = n->getTransformBuffer(0))
      for (uint32_t b = 0; b < t->boneCount; ++b)
        if (KtAnimKit::getRigBoneName(definition, b) == nullptr || KtAnimKit::getRigParent(definition, b) >= int32_t(b)) abort();
  }
  (void)KtAnimKit::findNodeId(definition, "Root|Idle");
  (void)KtAnimKit::findControlParameter(definition, "Speed");
  KtAnimKit::Network::destroy(n);
  if (persistent.getUsed() != 0) abort();  // an instance's memory left behind
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 18)) return 0;
  if (!KtAnimKit::isStarted())
    (void)KtAnimKit::start({hookAlloc, hookAllocAligned, hookAlloc, hookFree, hookCopy, hookCopy, hookUsable});
  // the loader's buffers are 128-byte aligned, which the bundle start is measured from
  auto* copy = static_cast<uint8_t*>(aligned_alloc(128, (size + 127) & ~size_t{127}));
  if (copy == nullptr) return 0;
  if (size != 0) std::memcpy(copy, data, size);
  {
    KtAnimMorphemeNetworkAsset asset(&KtMemorySystem::getDefault());
    if (asset.load(copy, static_cast<uint32_t>(size), nullptr) == 0 && asset.networkDefinition != nullptr)
      runNetwork(asset.networkDefinition);
    asset.unload();
  }
  if (KtAnimKit::getObjectCount() != 0) abort();  // a reference left behind
  free(copy);
  return 0;
}
