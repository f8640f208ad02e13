// The scripts' own flow nodes: a value routed to one of ten outputs, a trigger fired on every
// device at once, and the respawn key's placeholder.
#pragma once

#include "ui/visual_scripting_system_node.h"

#include <cstdint>

namespace game {

// "inTrigger" fires "out_<v>" for "inValue" v from 0 to 9; any other value fires nothing.
class TriggerRouterNodeComponent : public VisualScriptingSystemNode {
public:
  static constexpr const char* kFactoryKey = "TriggerRouter";
  static constexpr uint32_t kOutputs = 10;
  const char* getType() const override { return "TriggerRouterNodeComponent"; }
  [[nodiscard]] KtErrorCode bind(KtEventNodeSetup& setup) override;
  void onTrigger(KtEventSignalContext* context, uint32_t input);

private:
  KtDataPort<int32_t> m_value;
  int32_t m_outputs[kOutputs] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  KtEventSignalContext* m_context = nullptr;
};

// "Trigger" on the host (or offline) fires "Fired" on every device whose node has the same "NetID".
class NetSyncEventNode : public VisualScriptingSystemNode {
public:
  static constexpr const char* kFactoryKey = "NetSyncEvent";
  const char* getType() const override { return "NetSyncEventNode"; }
  [[nodiscard]] KtErrorCode bind(KtEventNodeSetup& setup) override;
  [[nodiscard]] KtErrorCode unbind() override;
  void onTrigger(KtEventSignalContext* context, uint32_t input);
  // Message 109 for this node's key.
  void onNetSyncMessage();

private:
  int32_t m_fired = -1;
  KtEventSignalContext* m_context = nullptr;
};

// The respawn key's input, which does nothing.
class KeyEventNode : public VisualScriptingSystemNode {
public:
  static constexpr const char* kFactoryKey = "KeyEventNode";
  const char* getType() const override { return "KeyEventNode"; }
  [[nodiscard]] KtErrorCode bind(KtEventNodeSetup& setup) override;
  void onRespawnKey(KtEventSignalContext*, uint32_t) {}
};

} // namespace game
