// "Event": a world object's listeners by event id (the djb2 hash of the event's name) and the
// graph nodes that stand for the object, through which its components fire graph outputs.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_vector.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"

class KtEventLinkRegistry;
class KtWorldObjectNode;

class KtEventComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kMaxListeners = 65535;
  // Called with the event id and the node whose input fired it (null when no graph sent it).
  using Listener = KtDelegate<KtErrorCode(uint32_t, KtWorldObjectNode*)>;

  // Without a registry the component pairs with no node; without a pool the default pool serves.
  explicit KtEventComponent(KtEventLinkRegistry* registry = nullptr, KtIAllocPool* pool = nullptr);
  ~KtEventComponent() override;

  // Takes the object's id, then lists the component with the registry (its result).
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Unlists the component first: its nodes wait for the next component with the id.
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;

  // 0; a listener already registered for the id stays and the new one is dropped.
  KtErrorCode addListener(const uint32_t* eventId, const Listener& listener);
  KtErrorCode addListener(uint32_t eventId, const Listener& listener) { return addListener(&eventId, listener); }
  // The listener's result; 2 when the id has none.
  KtErrorCode dispatch(uint32_t eventId, KtWorldObjectNode* sender);
  // Queues the output of that name on every paired node, in pairing order.
  void fireOutputs(const uint32_t* nameHash);
  void fireOutputs(uint32_t nameHash) { fireOutputs(&nameHash); }
  // The same, each node's graph propagated at once: never from inside that graph's propagation.
  void fireOutputsNow(const uint32_t* nameHash);
  void fireOutputsNow(uint32_t nameHash) { fireOutputsNow(&nameHash); }

  // The registry's side: 12 when the list cannot grow, 2 when the node is absent.
  [[nodiscard]] KtErrorCode addLinkedNode(KtWorldObjectNode* node);
  [[nodiscard]] KtErrorCode removeLinkedNode(KtWorldObjectNode* node);

  const KtWorldObjectId& getObjectId() const { return m_objectId; }
  uint32_t getLinkedNodeCount() const { return m_linkedNodes.count(); }
  KtWorldObjectNode* getLinkedNode(uint32_t index) const { return m_linkedNodes[index]; }
  uint32_t getListenerCount() const { return m_listeners.count(); }
  // Hears the name of every output fired through the component: an event debugger's view.
  using OutputWatcher = KtDelegate<void(uint32_t)>;
  void setOutputWatcher(const OutputWatcher& watcher) { m_watcher = watcher; }
  // Stores the value in the data port of that name on every paired node that binds it.
  void writeNodeData(uint32_t portHash, const void* value, uint32_t size);

private:
  friend class KtEventLinkRegistry;
  KtHashMap<uint32_t, Listener> m_listeners;
  KtWorldObjectId m_objectId;
  KtEventLinkRegistry* m_registry;
  KtVector<KtWorldObjectNode*> m_linkedNodes;
  OutputWatcher m_watcher;
  bool m_listed = false;
};

// Makes event components over the event module's pool and link registry.
class KtEventComponentFactory : public KtGameComponentFactory {
public:
  KtEventComponentFactory() : KtGameComponentFactory(KtEventComponent::s_typeInfo) {}
  KtGameComponent* createComponent() override;

  KtEventLinkRegistry* registry = nullptr;
};
