// "vram_budgets.xml": whatever the text, the tracker either refuses it or holds budgets whose
// member ranges lie inside its member table, each ending in "Others".
#include "base/core/memory/kt_memory_system.h"
#include "world/render/standin/kt_vram_budget_tracker.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto tracker = std::make_unique<KtVramBudgetTracker>();
  if (tracker->loadText(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size),
                        &KtMemorySystem::getDefault()) != 0) {
    if (tracker->getBudgetCount() != 0) std::abort();
    return 0;
  }
  for (uint32_t i = 0; i < tracker->getBudgetCount(); ++i) {
    const KtVramBudgetTracker::Budget& b = tracker->getBudget(i);
    if (b.memberCount == 0 || b.firstMember + b.memberCount > KtVramBudgetTracker::kMaxMembers) std::abort();
    if (std::strcmp(tracker->getMember(b.firstMember + b.memberCount - 1), "Others") != 0) std::abort();
  }
  return 0;
}
