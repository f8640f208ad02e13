#include "world/events/kt_event_component.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "world/events/kt_event_link_registry.h"
#include "world/events/kt_world_object_node.h"

KT_DEFINE_TYPE(KtEventComponent, "Event", &KtGameComponent::s_typeInfo);

namespace {
KtIAllocPool* poolOr(KtIAllocPool* pool) { return pool != nullptr ? pool : &KtMemorySystem::getDefault(); }
} // namespace

KtEventComponent::KtEventComponent(KtEventLinkRegistry* registry, KtIAllocPool* pool)
    : m_listeners(poolOr(pool)), m_registry(registry), m_linkedNodes(poolOr(pool)) {
  m_listeners.setMaxCount(kMaxListeners);
  (void)m_linkedNodes.setCapacity(0, KtVector<KtWorldObjectNode*>::kUnbounded);
}

// A component freed without destroy still leaves no node pointing at it.
KtEventComponent::~KtEventComponent() {
  if (m_listed && m_registry != nullptr) (void)m_registry->removeComponent(this);
}

KtErrorCode KtEventComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  m_objectId = ctx.id;
  return m_registry != nullptr ? m_registry->addComponent(this) : 0;
}

KtErrorCode KtEventComponent::destroy(KtGameObjectDefinitions& defs) {
  const KtErrorCode unlisted = m_listed && m_registry != nullptr ? m_registry->removeComponent(this) : 0;
  // The base frees this component: nothing of it is touched after.
  const KtErrorCode base = KtGameComponent::destroy(defs);
  return base != 0 ? base : unlisted;
}

KtErrorCode KtEventComponent::addListener(const uint32_t* eventId, const Listener& listener) {
  if (eventId == nullptr || m_listeners.find(*eventId) != nullptr) return 0;
  // A full table drops the listener like a taken id: the caller's set-up goes on.
  if (KtErrorCode code = m_listeners.insert(*eventId, listener)) (void)KtError::setLast(code);
  return 0;
}

KtErrorCode KtEventComponent::dispatch(uint32_t eventId, KtWorldObjectNode* sender) {
  Listener* listener = m_listeners.find(eventId);
  if (listener == nullptr) return KtError::setLast(KtErr::kNotFound);
  return (*listener)(eventId, sender);
}

void KtEventComponent::fireOutputs(const uint32_t* nameHash) {
  if (nameHash != nullptr && !m_watcher.isEmpty()) m_watcher(*nameHash);
  for (KtWorldObjectNode* node : m_linkedNodes) node->fireOutputByHash(nameHash);
}

void KtEventComponent::fireOutputsNow(const uint32_t* nameHash) {
  if (nameHash != nullptr && !m_watcher.isEmpty()) m_watcher(*nameHash);
  // A propagation may pair or unpair nodes: walk by index against the live count.
  for (uint32_t i = 0; i < m_linkedNodes.count(); ++i) m_linkedNodes[i]->fireOutputByHashNow(nameHash);
}

void KtEventComponent::writeNodeData(uint32_t portHash, const void* value, uint32_t size) {
  for (KtWorldObjectNode* node : m_linkedNodes) node->writeData(portHash, value, size);
}

KtErrorCode KtEventComponent::addLinkedNode(KtWorldObjectNode* node) { return m_linkedNodes.append(node); }

KtErrorCode KtEventComponent::removeLinkedNode(KtWorldObjectNode* node) {
  return ktRemoveFirst(m_linkedNodes, node) ? 0 : KtError::setLast(KtErr::kNotFound);
}

KtGameComponent* KtEventComponentFactory::createComponent() {
  return ktPoolNew<KtEventComponent>(owner, registry, owner);
}
