// Track collision packages: any block either builds or is refused; the collision built from it
// casts rays, and destroying it gives every block back to the physics pool.
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/math/kt_vector4.h"
#include "physics/components/kt_physics_system_module.h"
#include "world/kt_game_object_definitions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Counts the live blocks of the module's pool so a leak shows at once.
class CountingPool : public KtIAllocPool {
public:
  explicit CountingPool(KtIAllocPool& target) : KtIAllocPool(KtPoolParams("counting")), m_target(target) {}
  void* allocateAligned(uint32_t size, uint32_t alignment) override {
    void* p = m_target.allocateAligned(size, alignment);
    // Only a successful allocation counts, so a refused one cannot upset the balance.
    if (p != nullptr) ++live;
    return p;
  }
  // Goes through the counted overload, so a tagged block is counted once; the tag arguments are
  // dropped.
  void* allocateAlignedTagged(const char*, uint32_t, uint32_t size, uint32_t alignment) override {
    return allocateAligned(size, alignment);
  }
  KtErrorCode reallocDown(void* block, uint32_t newSize) override { return m_target.reallocDown(block, newSize); }
  KtErrorCode deallocate(void* block) override {
    // Null was never counted in, so it is not counted out, though the call is still forwarded.
    if (block != nullptr) --live;
    return m_target.deallocate(block);
  }
  KtErrorCode reset() override { return m_target.reset(); }
  void* getBaseAddress() override { return m_target.getBaseAddress(); }
  uint32_t getCapacity() override { return m_target.getCapacity(); }
  uint32_t getFreeSize() override { return m_target.getFreeSize(); }
  uint32_t getUsedSize() override { return m_target.getUsedSize(); }
  uint32_t getLargestFreeBlock(uint32_t alignment) override { return m_target.getLargestFreeBlock(alignment); }
  uint32_t getAllocationSize(const void* block) override { return m_target.getAllocationSize(block); }
  KtErrorCode checkIntegrity() override { return m_target.checkIntegrity(); }
  bool isThreadSafe() override { return false; }
  bool contains(const void* address) override { return m_target.contains(address); }
  // Signed, so a surplus release shows as a count below the baseline instead of wrapping.
  int64_t live = 0;

private:
  KtIAllocPool& m_target;
};

// Member order matters: the module is given pointers to the pool and the definitions, so both are
// declared, and thus constructed, before it.
struct Harness {
  Harness() : pool(KtMemorySystem::getDefault()), defs(&KtMemorySystem::getDefault()) {
    KtPhysicsSystemSetup setup;
    setup.pool = &pool;
    setup.definitions = &defs;
    if (module.initialiseWith(setup) != 0) std::abort();
    // Blocks the module keeps from initialisation are not leaks. If 5 are live here, each input
    // must end at 5 again.
    baseline = pool.live;
  }
  CountingPool pool;
  KtGameObjectDefinitions defs;
  KtPhysicsSystemModule module;
  int64_t baseline = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first input and kept for the whole run, so pool and module state carry over from
  // one input to the next.
  static Harness* h = new Harness();
  // The spare words leave room for rounding the start up: size 1 gives 4 words, 32 bytes, and the
  // rounding skips at most 15.
  std::vector<uint64_t> aligned((size + 15) / 8 + 2);  // pieces are read in place, 16-byte aligned
  uint8_t* block = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(aligned.data()) + 15) & ~uintptr_t{15});
  if (size > 0) std::memcpy(block, data, size);
  if (h->module.buildTrackCollision(block, static_cast<uint32_t>(size)) == 0) {
    KtVector4 normal;
    float fraction = 1.0f;
    uint32_t triangle = 0;
    (void)h->module.getTrackGrid().castRay({0, 100, 0, 1}, {1, -100, 1, 1}, normal, fraction, triangle);
  }
  (void)h->module.destroyTrackCollision();
  // Reached after refused blocks too, so whatever a failed build had allocated must also be back
  // by now.
  if (h->pool.live != h->baseline) std::abort();
  return 0;
}
