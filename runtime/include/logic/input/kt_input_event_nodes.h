// The input module's event-graph nodes: "AssignInput" and "UnAssignInput" give and take a
// player's input on a signal; "DebugInput" only keeps a place in the module's list of them.
#pragma once

#include "base/containers/kt_vector.h"
#include "events/kt_event_node.h"

#include <cstdint>

class KtInputNodeTarget;
struct KtWorldObjectId;

class KtAssignInputNode : public KtEventNode {
public:
  static constexpr uint32_t kPresetCapacity = 64;
  explicit KtAssignInputNode(KtInputNodeTarget* module) : m_module(module) {}
  const char* getType() const override { return "AssignInput"; }
  // "Assign", "Out", PlayerID, DeviceID, "Instance", and "PresetName" from the node's values.
  [[nodiscard]] KtErrorCode bind(KtEventNodeSetup& setup) override;
  // Empty when the template names none ("Preset1" is used then).
  const char* getPresetName() const { return m_preset; }

private:
  void onAssign(KtEventSignalContext* context, uint32_t input);

  KtInputNodeTarget* m_module;
  int32_t m_out = -1;
  const int32_t* m_player = nullptr;
  const int32_t* m_device = nullptr;
  const KtWorldObjectId* m_instance = nullptr;
  char m_preset[kPresetCapacity] = {};
};

class KtUnAssignInputNode : public KtEventNode {
public:
  explicit KtUnAssignInputNode(KtInputNodeTarget* module) : m_module(module) {}
  const char* getType() const override { return "UnAssignInput"; }
  [[nodiscard]] KtErrorCode bind(KtEventNodeSetup& setup) override;

private:
  void onUnAssign(KtEventSignalContext* context, uint32_t input);

  KtInputNodeTarget* m_module;
  int32_t m_out = -1;
  const int32_t* m_player = nullptr;
  const KtWorldObjectId* m_instance = nullptr;
};

class KtDebugInputNode : public KtEventNode {
public:
  const char* getType() const override { return "DebugInput"; }
  KtErrorCode bind(KtEventNodeSetup&) override { return 0; }
};

// The three node factories with the debug-input node list, registered and unregistered as one.
class KtInputEventNodes {
public:
  // module: the target of the assign and unassign nodes; pool: the debug-input list's.
  KtInputEventNodes(KtIAllocPool* pool, KtInputNodeTarget* module);
  ~KtInputEventNodes();
  KtInputEventNodes(const KtInputEventNodes&) = delete;
  KtInputEventNodes& operator=(const KtInputEventNodes&) = delete;

  // The first refusal is returned, and the factories registered before it are taken back.
  [[nodiscard]] KtErrorCode registerFactories(KtEventNodeRegistry& registry, KtIAllocPool* nodePool);
  void unregisterFactories();
  // The registry the factories are in, null when none.
  KtEventNodeRegistry* getRegistry() const { return m_registry; }
  // Forgets a registry that was destroyed with the factories still in it.
  void detach() { m_registry = nullptr; }
  uint32_t getDebugNodeCount() const { return m_debugNodes.count(); }

private:
  class DebugFactory : public KtEventNodeFactory {
  public:
    explicit DebugFactory(KtInputEventNodes* owner) : KtEventNodeFactory("DebugInput"), m_owner(owner) {}
    // Null when the pool or the list refuses it.
    KtEventNode* createNode(KtEventSignalContext* context) override;
    // 2 (reported) for a node not on the list; it is freed all the same.
    KtErrorCode destroyNode(KtEventNode* node) override;

  private:
    KtInputEventNodes* m_owner;
  };

  KtEventNodeFactoryOf<KtAssignInputNode, KtInputNodeTarget*> m_assign;
  KtEventNodeFactoryOf<KtUnAssignInputNode, KtInputNodeTarget*> m_unAssign;
  DebugFactory m_debug;
  KtVector<KtEventNode*> m_debugNodes;
  KtEventNodeRegistry* m_registry = nullptr;
};
