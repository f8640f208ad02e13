// Plug-in, participant and factory bookkeeping of the render side.
#include "render/kt_rn_services.h"

#include "render/kt_rn_resource_registry.h"

namespace {

// Removes one entry per call, the first that compares equal, and returns at once because the
// positions after it are no longer valid for the loop. A value appended twice must be removed
// twice.
template <class T>
KtErrorCode removeFirst(KtVector<T>& list, T value) {
  for (uint32_t i = 0; i < list.count(); ++i) {
    if (list[i] == value) {
      list.remove(i);
      return 0;
    }
  }
  return KtError::setLast(KtErr::kNotFound);
}

} // namespace

KtRnServices::KtRnServices(KtIAllocPool* allocator, uint32_t maxFactories)
    : m_allocator(allocator), m_plugins(allocator), m_factories(allocator), m_participants(allocator),
      m_maxFactories(maxFactories) {
  // Nothing allocated yet: only the maxima are set, so these cannot fail.
  (void)m_plugins.setCapacity(0, KtVector<KtRnPlugin*>::kUnbounded);
  (void)m_participants.setCapacity(0, KtVector<KtRnFrameParticipant*>::kUnbounded);
  (void)m_factories.setCapacity(0, maxFactories);
}

KtErrorCode KtRnServices::addPlugin(KtRnPlugin* plugin) { return m_plugins.append(plugin); }

KtErrorCode KtRnServices::removePlugin(KtRnPlugin* plugin) { return removeFirst(m_plugins, plugin); }

// Each type can have one factory, while the same factory may be registered under several types.
// The duplicate test comes first, so a known type is reported as existing even when the map is
// full.
KtErrorCode KtRnServices::registerFactory(const KtObjectTypeInfo* type, KtRnObjectFactory* factory) {
  KT_FAIL_IF(findFactory(type) != nullptr, KtErr::kAlreadyExists, "render type already has a factory");
  KT_FAIL_IF(m_factories.count() >= m_maxFactories, KtErr::kNoRoom, "render factory map full at %u",
             m_maxFactories);
  return m_factories.append(FactoryEntry{type, factory});
}

// Drops only the first entry that holds this factory, so one registered under three types needs
// three calls. An unknown factory is ignored without an error.
void KtRnServices::unregisterFactory(KtRnObjectFactory* factory) {
  for (uint32_t i = 0; i < m_factories.count(); ++i) {
    if (m_factories[i].factory == factory) {
      m_factories.remove(i);
      return;
    }
  }
}

// Types are matched by the address of their type info, with no search through base types, so a
// derived type needs its own entry.
KtRnObjectFactory* KtRnServices::findFactory(const KtObjectTypeInfo* type) const {
  for (const FactoryEntry& entry : m_factories) {
    if (entry.type == type) return entry.factory;
  }
  return nullptr;
}

KtErrorCode KtRnServices::addFrameParticipant(KtRnFrameParticipant* participant) {
  return m_participants.append(participant);
}

KtErrorCode KtRnServices::removeFrameParticipant(KtRnFrameParticipant* participant) {
  return removeFirst(m_participants, participant);
}

// Without a registry, both lookups answer null, which callers cannot tell apart from a resource
// that was not found.
KtRnResource* KtRnServices::findResourceById(uint64_t id) const {
  return m_registry != nullptr ? m_registry->findById(id) : nullptr;
}

KtRnResource* KtRnServices::findResourceByName(const char* name) const {
  return m_registry != nullptr ? m_registry->findByName(name) : nullptr;
}
