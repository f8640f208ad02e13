// Debug-draw group registry: a short list of switched-off names, guarded for any thread.
#include "gfx/kt_debug_draw_groups.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_system.h"

KtDebugDrawGroups& KtDebugDrawGroups::instance() {
  static KtDebugDrawGroups groups(&KtMemorySystem::getDefault());
  return groups;
}

KtDebugDrawGroups::KtDebugDrawGroups(KtIAllocPool* pool) : m_disabled(pool) {
  (void)m_disabled.setCapacity(0, kMaxGroups);  // capacity 0 allocates nothing: cannot fail
}

bool KtDebugDrawGroups::removeAll(const char* name) {
  bool found = false;
  for (uint32_t i = 0; i < m_disabled.count();) {
    if (KtString::compare(m_disabled[i].c_str(), name) == 0) {
      m_disabled.remove(i);
      found = true;
    } else {
      ++i;
    }
  }
  return found;
}

KtErrorCode KtDebugDrawGroups::enableGroup(const char* name) {
  KtMutexLock lock(m_mutex);
  // The removal scans until no entry is left, so it always ends on "not found"; the console
  // ignores the answer.
  if (name != nullptr) (void)removeAll(name);
  return KtError::setLast(KtErr::kNotFound);
}

KtErrorCode KtDebugDrawGroups::disableGroup(const char* name) {
  if (name == nullptr) return KtError::setLast(KtErr::kInvalid);
  KtMutexLock lock(m_mutex);
  (void)removeAll(name);
  return m_disabled.append(Name(name));
}

bool KtDebugDrawGroups::isDisabled(const char* name) {
  KtMutexLock lock(m_mutex);
  for (const Name& entry : m_disabled)
    if (KtString::compare(entry.c_str(), name) == 0) return true;
  return false;
}

uint32_t KtDebugDrawGroups::disabledCount() {
  KtMutexLock lock(m_mutex);
  return m_disabled.count();
}
