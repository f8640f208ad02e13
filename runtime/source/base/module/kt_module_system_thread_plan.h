// What the module map says of one manual or independent module thread, kept until start.
#pragma once

#include "base/module/kt_module_system.h"

struct KtModuleSystem::ThreadPlan {
  // capacity 0 allocates nothing: cannot fail
  explicit ThreadPlan(KtIAllocPool* pool) : updates(pool) { (void)updates.setCapacity(0, PlanList::kUnbounded); }

  KtFixedString<32> name;
  int32_t priority = 3;
  uint32_t stackSize = 0;
  uint32_t core = 0;
  double heartbeat = 0;
  PlanList updates;  // the plans of its "update" elements, in document order
};
