// Update lists: context switches on the owning thread and bounded sub-stepping.
#include "base/module/kt_module_update_list.h"

#include "base/app/kt_frame_time.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_module.h"


// Keeps modules sorted by order and runs those whose contexts meet the current set.
// setPendingContexts only stores a request under the lock; the next update applies it before
// running any module, so switches happen on the updating thread. Long frames are split into equal
// steps by stepCount.
KtModuleUpdateList::KtModuleUpdateList(KtIAllocPool* pool) : m_pool(pool), m_entries(pool) {
  (void)m_entries.setCapacity(0, KtVector<Entry*>::kUnbounded);  // capacity 0 allocates nothing: cannot fail
}

// Only the entries belong to the list; the modules they point to are left alone.
KtModuleUpdateList::~KtModuleUpdateList() {
  for (Entry* entry : m_entries) ktPoolDelete(m_pool, entry);
}

KtErrorCode KtModuleUpdateList::add(int32_t order, const char* name, const KtModuleContextSet& contexts,
                                    double maxTimeStep, uint32_t maxUpdateCount, KtModule* module) {
  auto* entry =
      ktPoolNew<Entry>(m_pool, Entry{order, KtFixedString<64>(name), contexts, maxTimeStep, maxUpdateCount, module});
  if (entry == nullptr) return KtError::setLast(KtErr::kNoMemory);
  // Searching from the back puts a new entry after those of equal order, so equal orders run in
  // the order they were added.
  uint32_t at = m_entries.count();
  while (at > 0 && m_entries[at - 1]->order > order) --at;
  if (KtErrorCode code = m_entries.insert(at, entry)) {
    ktPoolDelete(m_pool, entry);
    return code;
  }
  return 0;
}

void KtModuleUpdateList::setPendingContexts(const KtModuleContextSet& set) {
  KtMutexLock lock(m_lock);
  // An empty m_pending means no request, so an empty set is ignored. A later request replaces one
  // not yet applied.
  if (!set.isEmpty()) m_pending = set;
}

void KtModuleUpdateList::applyPending() {
  KtMutexLock lock(m_lock);
  if (m_pending.isEmpty()) return;
  // Leaving modules are deactivated before new ones are activated. A module whose contexts meet
  // both sets gets neither call.
  for (const Entry* entry : m_entries) {
    const Entry& e = *entry;
    if (KtModuleContextSet::intersects(m_current, e.contexts) && !KtModuleContextSet::intersects(m_pending, e.contexts))
      // a module logs its own refusal; the switch goes on for the others
      (void)e.module->deactivate();
  }
  for (const Entry* entry : m_entries) {
    const Entry& e = *entry;
    if (!KtModuleContextSet::intersects(m_current, e.contexts) && KtModuleContextSet::intersects(m_pending, e.contexts))
      // a module logs its own refusal; the switch goes on for the others
      (void)e.module->activate();
  }
  m_current = m_pending;
  m_pending = KtModuleContextSet();
}

// Rounds the quotient up, then applies the cap: 0.05 s with a limit of 0.02 gives 2.5, so 3 steps.
// 0 tells update to skip the module.
uint32_t KtModuleUpdateList::stepCount(double realDelta, double maxTimeStep, uint32_t maxUpdateCount) {
  if (!(realDelta > maxTimeStep)) return 1;  // also when either is NaN
  if (!(maxTimeStep > 0)) return 0;
  double q = realDelta / maxTimeStep;
  if (q >= 4294967296.0) return 0;
  uint32_t n = static_cast<uint32_t>(q);
  if (static_cast<double>(n) < q) ++n;  // wraps to 0 just below 2^32, which skips the module too
  if (maxUpdateCount != 0 && n > maxUpdateCount) n = maxUpdateCount;
  return n;
}

KtErrorCode KtModuleUpdateList::update(const KtFrameTime& time) {
  applyPending();
  KtErrorCode result = 0;
  for (const Entry* entry : m_entries) {
    const Entry& e = *entry;
    if (!KtModuleContextSet::intersects(m_current, e.contexts)) continue;
    KtFrameTime step = time;
    uint32_t n = stepCount(step.realDelta, e.maxTimeStep, e.maxUpdateCount);
    if (n == 0) continue;
    // With a cap of 2, the same 0.05 s runs as two steps of 0.025, above the limit, so no time is
    // lost.
    step.gameDelta /= n;
    step.realDelta /= n;
    // Of n steps the first n - 1 go to updateStep and the last to update, so update runs once per
    // frame.
    for (uint32_t k = 1; k < n; ++k) {
      KtErrorCode code = e.module->updateStep(step);
      if (code != 0) result = code;
    }
    KtErrorCode code = e.module->update(step);
    // A failure does not stop the remaining modules; the last non-zero code is returned.
    if (code != 0) result = code;
  }
  return result;
}
