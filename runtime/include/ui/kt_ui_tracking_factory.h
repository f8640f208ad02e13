// The factory of node classes made rarely and found again (entries, notifications): no pool,
// every object from the UI pool, and a list of the live ones in order of creation.
#pragma once

#include "base/containers/kt_pooled_list.h"
#include "base/core/kt_error.h"
#include "ui/kt_ui_node.h"
#include "ui/kt_ui_node_factory.h"

#include <new>

template <class T>
class KtUITrackingFactory final : public KtUINodeFactory {
public:
  KtUITrackingFactory(KtIUIServices* provider, uint32_t typeCode)
      : KtUINodeFactory(provider, typeCode), m_live(getAllocator()) {
    (void)m_live.setCapacity(0, KtPooledList<KtUINode*>::kUnbounded);  // no block is taken: cannot fail
  }
  // The list is dropped; objects still live are neither destroyed nor freed.
  ~KtUITrackingFactory() override = default;

  // A node the list cannot take is still returned, unrecorded (12 recorded).
  KtUINode* create() override {
    void* block = getAllocator()->allocateAligned(sizeof(T), alignof(T));
    KtUINode* node = block != nullptr ? new (block) T(getProvider()) : nullptr;
    if (m_live.append(node) != 0) (void)KT_FAIL(KtErr::kNoMemory, "UI: a node of type 0x%08x is not tracked", getTypeCode());
    return node;
  }
  // A node the list does not hold records 2 and is still destroyed and freed.
  void destroy(KtUINode* node) override {
    auto* entry = m_live.first();
    while (entry != nullptr && entry->element() != node) entry = m_live.nextOf(entry);
    if (entry != nullptr)
      m_live.remove(entry);
    else
      (void)KtError::setLast(KtErr::kNotFound);
    if (node == nullptr) return;
    void* block = dynamic_cast<void*>(node);
    node->~KtUINode();
    (void)getAllocator()->deallocate(block);  // the pool's own report stands
  }
  int32_t getLiveCount() override { return static_cast<int32_t>(m_live.count()); }
  uint32_t getObjectSize() override { return sizeof(T); }

private:
  KtPooledList<KtUINode*> m_live;
};
