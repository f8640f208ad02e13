// The modules one thread updates, in their update order, switched on and off by contexts and
// stepped in sub-steps of at most their maximum time step.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/core/kt_string_ref.h"
#include "base/module/kt_module_context_set.h"
#include "base/sync/kt_mutex.h"

#include <cstdint>

class KtIAllocPool;
class KtModule;
struct KtFrameTime;

class KtModuleUpdateList {
public:
  struct Entry {
    int32_t order;
    KtFixedString<64> name;
    KtModuleContextSet contexts;
    double maxTimeStep;
    uint32_t maxUpdateCount;
    KtModule* module;
  };

  explicit KtModuleUpdateList(KtIAllocPool* pool);
  virtual ~KtModuleUpdateList();
  KtModuleUpdateList(const KtModuleUpdateList&) = delete;
  KtModuleUpdateList& operator=(const KtModuleUpdateList&) = delete;

  // Inserted after every entry of the same order; 12 reported when the pool is out.
  [[nodiscard]] KtErrorCode add(int32_t order, const char* name, const KtModuleContextSet& contexts, double maxTimeStep,
                  uint32_t maxUpdateCount, KtModule* module);
  // Applies a pending context change, then steps every module whose contexts are in force.
  // The last non-zero result of the module calls, or 0.
  [[nodiscard]] KtErrorCode update(const KtFrameTime& time);
  // Requested for the next update; an empty set requests nothing. Any thread.
  void setPendingContexts(const KtModuleContextSet& set);
  uint32_t getCount() const { return m_entries.count(); }
  const Entry& getEntry(uint32_t index) const { return *m_entries[index]; }

  // How many calls a frame of realDelta makes: ceil(realDelta / maxTimeStep), capped by
  // maxUpdateCount when that is not 0; 1 when realDelta <= maxTimeStep (or either is NaN);
  // 0 (the module is skipped) when the quotient reaches 2^32 or maxTimeStep is not positive.
  static uint32_t stepCount(double realDelta, double maxTimeStep, uint32_t maxUpdateCount);

private:
  void applyPending();

  KtIAllocPool* m_pool;
  KtVector<Entry*> m_entries;  // sorted by order, equal orders in insertion order
  KtModuleContextSet m_current;
  KtModuleContextSet m_pending{KtModuleContextSet::kAlways};
  KtMutex m_lock;
};
