// "WorldObjectNode": a graph node naming a world object by id. Its inputs become events of the
// object's event component; the object's components fire its outputs by name.
#pragma once

#include "events/kt_event_node.h"
#include "world/kt_component_init_context.h"

class KtEventComponent;
class KtEventLinkRegistry;

class KtWorldObjectNode : public KtEventNode {
public:
  KtWorldObjectNode() : m_setup(nullptr, KtValuePackageSection{}, nullptr, nullptr, 0) {}
  const char* getType() const override { return "WorldObjectNode"; }
  // 87 without "values", the package's 3 without "worldobjectid"; every input forwards.
  KtErrorCode bind(KtEventNodeSetup& setup) override;

  // Queue (or queue and propagate) the output of that name while paired; nothing otherwise.
  void fireOutputByHash(const uint32_t* nameHash);
  void fireOutputByHashNow(const uint32_t* nameHash);
  // Stores size bytes at the data port of that name when this graph binds it.
  void writeData(uint32_t portHash, const void* value, uint32_t size);

  const KtWorldObjectId& getObjectId() const { return m_objectId; }
  KtEventComponent* getComponent() const { return m_component; }
  void setComponent(KtEventComponent* component) { m_component = component; }
  const KtEventNodeSetup& getSetup() const { return m_setup; }

private:
  void onInput(KtEventSignalContext* context, uint32_t inputId);

  KtEventNodeSetup m_setup;
  KtWorldObjectId m_objectId;
  KtEventComponent* m_component = nullptr;
};

// Its factory pairs each node with its object's event component through the link registry.
class KtWorldObjectNodeFactory : public KtEventNodeFactory {
public:
  explicit KtWorldObjectNodeFactory(KtEventLinkRegistry* registry = nullptr)
      : KtEventNodeFactory("WorldObjectNode"), registry(registry) {}
  KtEventNode* createNode(KtEventSignalContext* context) override;
  // 22 for a node of another class.
  KtErrorCode onNodeCreated(KtEventNode* node) override;
  KtErrorCode onNodeDestroyed(KtEventNode* node) override;

  KtEventLinkRegistry* registry;
};
