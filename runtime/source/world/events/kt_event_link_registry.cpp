#include "world/events/kt_event_link_registry.h"

#include "world/events/kt_event_component.h"
#include "world/events/kt_world_object_node.h"

KtEventLinkRegistry::KtEventLinkRegistry(KtIAllocPool* pool) : m_pending(pool), m_linked(pool), m_components(pool) {
  (void)m_pending.setCapacity(0, KtVector<KtWorldObjectNode*>::kUnbounded);
  (void)m_linked.setCapacity(0, KtVector<KtWorldObjectNode*>::kUnbounded);
  (void)m_components.setCapacity(0, KtVector<KtEventComponent*>::kUnbounded);
}

KtErrorCode KtEventLinkRegistry::pair(KtWorldObjectNode* node, KtEventComponent* component) {
  if (KtErrorCode code = component->addLinkedNode(node)) return code;
  if (KtErrorCode code = m_linked.append(node)) {
    (void)component->removeLinkedNode(node);
    return code;
  }
  node->setComponent(component);
  return 0;
}

KtErrorCode KtEventLinkRegistry::addNode(KtWorldObjectNode* node) {
  KT_FAIL_IF(node == nullptr || node->getObjectId().isZero(), KtErr::kInvalid,
             "event links: a world-object node names no object");
  for (KtEventComponent* component : m_components)
    if (component->getObjectId() == node->getObjectId()) return pair(node, component);
  return m_pending.append(node);
}

KtErrorCode KtEventLinkRegistry::removeNode(KtWorldObjectNode* node) {
  if (ktRemoveFirst(m_linked, node)) {
    if (node->getComponent() != nullptr) (void)node->getComponent()->removeLinkedNode(node);
    return 0;
  }
  return ktRemoveFirst(m_pending, node) ? 0 : KtError::setLast(KtErr::kNotFound);
}

KtErrorCode KtEventLinkRegistry::addComponent(KtEventComponent* component) {
  KtErrorCode recorded = 0;
  for (uint32_t i = 0; i < m_pending.count();) {
    KtWorldObjectNode* node = m_pending[i];
    if (!(node->getObjectId() == component->getObjectId())) {
      ++i;
      continue;
    }
    if (KtErrorCode code = pair(node, component)) {
      recorded = code;  // the node keeps waiting
      ++i;
      continue;
    }
    m_pending.remove(i);
  }
  if (KtErrorCode code = m_components.append(component)) return code;
  component->m_listed = true;
  return recorded;
}

KtErrorCode KtEventLinkRegistry::removeComponent(KtEventComponent* component) {
  KtErrorCode recorded = 0;
  for (uint32_t i = 0; i < m_linked.count();) {
    KtWorldObjectNode* node = m_linked[i];
    if (node->getComponent() != component) {
      ++i;
      continue;
    }
    node->setComponent(nullptr);
    (void)component->removeLinkedNode(node);
    if (KtErrorCode code = m_pending.append(node)) recorded = code;  // the node is lost to pairing
    m_linked.remove(i);
  }
  component->m_listed = false;
  if (!ktRemoveFirst(m_components, component)) return KtError::setLast(KtErr::kNotFound);
  return recorded;
}
