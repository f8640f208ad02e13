// state_machine documents over arbitrary bytes: whatever loads is ticked through a few frames
// (states leave by the links the document gave them) and then reset.
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "logic/flow/kt_flow_state_machine.h"

#include <cstddef>
#include <cstdint>

namespace {
// Enters and exits at once; update leaves by link 1, 2, 3, 4 and stays, in turn.
class CyclingState : public KtFlowState {
public:
  explicit CyclingState(const char* name) : KtFlowState(name) {}
  KtErrorCode resolveModules(KtModuleSystem*) override { return 0; }
  int32_t enter(double) override { return 1; }
  int32_t update(double) override { return m_next++ % 5; }
  int32_t exit(double) override { return 1; }

private:
  int32_t m_next = 0;
};

const char* const kNames[] = {"A", "B", "C", "D"};

template <int I>
KtFlowState* make(KtIAllocPool* pool) {
  return ktPoolNew<CyclingState>(pool, kNames[I]);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 16) return 0;
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtFlowStateMachine machine(pool, nullptr);
  const KtFlowStateFactory factories[] = {&make<0>, &make<1>, &make<2>, &make<3>};
  for (int i = 0; i < 4; ++i) (void)machine.registerState(KtInternedName::intern(kNames[i]), factories[i]);
  (void)machine.load(data, static_cast<uint32_t>(size));
  for (int frame = 0; frame < 24; ++frame) machine.update(0.016);
  machine.reset();
  return 0;
}
