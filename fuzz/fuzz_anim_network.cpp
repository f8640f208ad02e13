// Morpheme network payloads ("MRNW") over arbitrary bytes: the envelope is read and, when it
// holds, every record, name and bundle byte is touched and the kit walks the bundle's entries,
// preparing those it has a function for and running a network built from a definition.
#include "logic/animation/kt_anim_morpheme_network.h"
#include "platform/host/kt_anim_kit.h"
#include "platform/host/kt_anim_kit_network.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
void* hookAlloc(uint64_t size) { return malloc(size); }
void* hookAllocAligned(uint64_t size, uint32_t a) { return aligned_alloc(a, (size + a - 1) / a * a); }
void hookFree(void* block) { free(block); }
void* hookCopy(void* to, const void* from, uint64_t size) { return memcpy(to, from, size); }
uint64_t hookUsable(void*) { return 0; }

// Prepares a copy of the entry as a loader would, then uses what was prepared.
KtErrorCode prepareEntry(const KtAnimKit::BundleEntry& e, void* user) {
  uint64_t& s = *static_cast<uint64_t*>(user);
  for (uint32_t i = 0; i < e.size; ++i) s += e.data[i];
  const KtAnimKit::PrepareFunction prepare = KtAnimKit::findPrepareFunction(e.type);
  if (prepare == nullptr) return 0;
  void* block = KtAnimKit::allocate(e.size == 0 ? 16 : e.size, 16);
  if (block == nullptr) return 0;
  std::memcpy(block, e.data, e.size);
  if (prepare(block, e.size) == 0) {
    uint32_t id = 0;
    if (e.type == KtAnimKit::kTypeAnimationLookup && KtAnimKit::findAnimationId(block, "idle", &id) == 0)
      s += std::strlen(KtAnimKit::findAnimationFormat(block, id));
    KtAnimKit::Network* n = nullptr;
    if (e.type == KtAnimKit::kTypeNetworkDefinition && KtAnimKit::Network::create(block, &n) == 0) {
      for (uint32_t m = 0; m < 4; ++m) {
        s += n->broadcastMessage(m) + KtAnimKit::getNodeAnimation(block, n->getActiveNode());
        n->startUpdate(0.25f, false, true, false, m == 0);
        while (n->step()) {
        }
      }
      s += KtAnimKit::findNodeId(block, "Root|Idle") + KtAnimKit::findControlParameter(block, "Speed");
      KtAnimKit::Network::destroy(n);
    }
  }
  KtAnimKit::freeBlock(block);
  return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 18)) return 0;
  if (!KtAnimKit::isStarted())
    (void)KtAnimKit::start({hookAlloc, hookAllocAligned, hookAlloc, hookFree, hookCopy, hookCopy, hookUsable});
  // the loader's buffers are 128-byte aligned, which the bundle start is measured from
  auto* copy = static_cast<uint8_t*>(aligned_alloc(128, (size + 127) & ~size_t{127}) );
  if (copy == nullptr) return 0;
  if (size != 0) std::memcpy(copy, data, size);
  KtMorphemeNetworkPayload payload;
  if (payload.read(copy, static_cast<uint32_t>(size)) == 0) {
    uint64_t sum = 0;
    for (uint32_t i = 0; i < payload.animationCount; ++i)
      sum += payload.getGuid(i).toU64() + std::strlen(payload.getAnimationName(i));
    for (uint32_t i = 0; i < payload.bundleSize; ++i) sum += payload.bundle[i];
    (void)KtAnimKit::readBundle(payload.bundle, payload.bundleSize, prepareEntry, &sum);
    volatile uint64_t sink = sum;
    (void)sink;
  }
  free(copy);
  return 0;
}
