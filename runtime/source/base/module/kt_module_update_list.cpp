// Update lists: context switches on the owning thread and bounded sub-stepping.
#include "base/module/kt_module_update_list.h"

#include "base/app/kt_frame_time.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/module/kt_module.h"

#include <new>

KtModuleUpdateList::KtModuleUpdateList(KtIAllocPool* pool) : m_pool(pool) {}

KtModuleUpdateList::~KtModuleUpdateList() {
  for (uint32_t i = 0; i < m_count; ++i) {
    m_entries[i]->~Entry();
    (void)m_pool->deallocate(m_entries[i]);
  }
  if (m_entries != nullptr) (void)m_pool->deallocate(m_entries);
}

KtErrorCode KtModuleUpdateList::add(int32_t order, const char* name, const KtModuleContextSet& contexts,
                                    double maxTimeStep, uint32_t maxUpdateCount, KtModule* module) {
  if (m_count == m_capacity) {
    uint32_t capacity = m_capacity == 0 ? 8 : m_capacity * 2;
    auto* grown = static_cast<Entry**>(m_pool->allocateAligned(capacity * sizeof(Entry*), alignof(Entry*)));
    if (grown == nullptr) return KtError::setLast(KtErr::kENOMEM);
    for (uint32_t i = 0; i < m_count; ++i) grown[i] = m_entries[i];
    if (m_entries != nullptr) (void)m_pool->deallocate(m_entries);
    m_entries = grown;
    m_capacity = capacity;
  }
  void* block = m_pool->allocateAligned(sizeof(Entry), alignof(Entry));
  if (block == nullptr) return KtError::setLast(KtErr::kENOMEM);
  auto* entry = new (block) Entry{order, KtFixedString<64>(name), contexts, maxTimeStep, maxUpdateCount, module};
  uint32_t at = m_count;
  while (at > 0 && m_entries[at - 1]->order > order) {
    m_entries[at] = m_entries[at - 1];
    --at;
  }
  m_entries[at] = entry;
  ++m_count;
  return 0;
}

void KtModuleUpdateList::setPendingContexts(const KtModuleContextSet& set) {
  KtMutexLock lock(m_lock);
  if (!set.isEmpty()) m_pending = set;
}

void KtModuleUpdateList::applyPending() {
  KtMutexLock lock(m_lock);
  if (m_pending.isEmpty()) return;
  for (uint32_t i = 0; i < m_count; ++i) {
    const Entry& e = *m_entries[i];
    if (KtModuleContextSet::intersects(m_current, e.contexts) && !KtModuleContextSet::intersects(m_pending, e.contexts))
      (void)e.module->deactivate();
  }
  for (uint32_t i = 0; i < m_count; ++i) {
    const Entry& e = *m_entries[i];
    if (!KtModuleContextSet::intersects(m_current, e.contexts) && KtModuleContextSet::intersects(m_pending, e.contexts))
      (void)e.module->activate();
  }
  m_current = m_pending;
  m_pending = KtModuleContextSet();
}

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
  for (uint32_t i = 0; i < m_count; ++i) {
    const Entry& e = *m_entries[i];
    if (!KtModuleContextSet::intersects(m_current, e.contexts)) continue;
    KtFrameTime step = time;
    uint32_t n = stepCount(step.realDelta, e.maxTimeStep, e.maxUpdateCount);
    if (n == 0) continue;
    step.gameDelta /= n;
    step.realDelta /= n;
    for (uint32_t k = 1; k < n; ++k) {
      KtErrorCode code = e.module->updateStep(step);
      if (code != 0) result = code;
    }
    KtErrorCode code = e.module->update(step);
    if (code != 0) result = code;
  }
  return result;
}
