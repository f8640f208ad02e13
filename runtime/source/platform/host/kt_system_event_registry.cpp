// The process-wide registry of system-event objects and what it owns.
#include "platform/host/kt_system_event_registry.h"

#include "base/containers/kt_vector.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"

KtSystemEventRegistry& KtSystemEventRegistry::instance() {
  static KtSystemEventRegistry registry;
  return registry;
}

KtSystemEventRegistry::~KtSystemEventRegistry() { shutdown(); }

KtErrorCode KtSystemEventRegistry::initialise(KtIAllocPool* pool) {
  if (m_initialised) return 0;
  KT_FAIL_IF(pool == nullptr, KtErr::kInvalid, "system events: no pool to start the registry with");
  m_owned = ktPoolNew<KtVector<Object*>>(pool, pool);
  KT_FAIL_IF(m_owned == nullptr, KtErr::kNoMemory, "system events: no room for the registry's list");
  // empty until the first object: nothing allocated yet, so this cannot fail
  (void)m_owned->setCapacity(0, KtVector<Object*>::kUnbounded);
  m_pool = pool;
  m_initialised = true;
  return 0;
}

void KtSystemEventRegistry::shutdown() {
  if (!m_initialised) return;
  for (Object* object : *m_owned) ktPoolDelete(m_pool, object);
  ktPoolDelete(m_pool, m_owned);
  m_owned = nullptr;
  m_pool = nullptr;
  m_initialised = false;
}

KtErrorCode KtSystemEventRegistry::adopt(Object* object) {
  KT_FAIL_IF(!m_initialised, KtErr::kNotFound, "system events: the registry is not started");
  KT_FAIL_IF(object == nullptr, KtErr::kInvalid, "system events: no object to adopt");
  KT_FAIL_IF(m_owned->append(object) != 0, KtErr::kNoMemory, "system events: the registry's list cannot grow");
  return 0;
}

uint32_t KtSystemEventRegistry::getOwnedCount() const { return m_owned != nullptr ? m_owned->count() : 0; }
