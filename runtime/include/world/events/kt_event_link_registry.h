// Pairs world-object nodes with the event components of the objects they name, whichever of the
// two comes first; a node whose component goes waits for the next one with that id.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

class KtEventComponent;
class KtIAllocPool;
class KtWorldObjectNode;

// Removes the first element equal to value keeping the order of the others; false when absent.
template <class T>
bool ktRemoveFirst(KtVector<T>& list, const T& value) {
  for (uint32_t i = 0; i < list.count(); ++i)
    if (list[i] == value) {
      list.remove(i);
      return true;
    }
  return false;
}

class KtEventLinkRegistry {
public:
  explicit KtEventLinkRegistry(KtIAllocPool* pool);
  KtEventLinkRegistry(const KtEventLinkRegistry&) = delete;
  KtEventLinkRegistry& operator=(const KtEventLinkRegistry&) = delete;

  // 22 for a node naming no object; 12 when a list cannot grow.
  [[nodiscard]] KtErrorCode addNode(KtWorldObjectNode* node);
  // 2 when the node is not listed; its component field is left as it is.
  [[nodiscard]] KtErrorCode removeNode(KtWorldObjectNode* node);
  // Pairs every pending node with the component's id, in list order, then lists the component.
  [[nodiscard]] KtErrorCode addComponent(KtEventComponent* component);
  // Its nodes go back to pending; 2 when the component is not listed.
  [[nodiscard]] KtErrorCode removeComponent(KtEventComponent* component);

  uint32_t pendingCount() const { return m_pending.count(); }
  uint32_t linkedCount() const { return m_linked.count(); }
  uint32_t componentCount() const { return m_components.count(); }

private:
  KtErrorCode pair(KtWorldObjectNode* node, KtEventComponent* component);

  KtVector<KtWorldObjectNode*> m_pending;
  KtVector<KtWorldObjectNode*> m_linked;
  KtVector<KtEventComponent*> m_components;
};
