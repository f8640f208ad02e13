// The flow nodes: the value router, the networked trigger and the respawn key.
#include "ui/scripting/script_flow_nodes.h"

#include "base/text/kt_hash.h"
#include "events/kt_event_signal_context.h"
#include "framework/network/net_message_send_policy.h"
#include "ui/scripting/visual_scripting_net_handler.h"
#include "ui/scripting/visual_scripting_system.h"

namespace game {

// Binds three graph nodes to their ports, which are found by the djb2 hash of their names, and
// registers them with the visual scripting system. The router fires the one output that its
// integer input selects. The networked trigger does not fire its output when triggered: it sends
// its key, and the output follows when the net handler calls onNetSyncMessage. The respawn key
// node only connects its input here.
KtErrorCode TriggerRouterNodeComponent::bind(KtEventNodeSetup& setup) {
  m_context = setup.getContext();
  m_value = setup.findPort<int32_t>(KtHash::djb2("inValue"));
  char name[8] = "out_0";
  for (uint32_t i = 0; i < kOutputs; ++i) {
    // Replaces the digit of "out_0", so i = 3 looks up "out_3". One character is enough for at
    // most ten outputs.
    name[4] = static_cast<char>('0' + i);
    m_outputs[i] = setup.findOutputId(KtHash::djb2(name));
  }
  (void)setup.bindInput(KtHash::djb2("inTrigger"), KtEventInputHandler::fromMember(this, &TriggerRouterNodeComponent::onTrigger));
  return registerWithSystem();
}

void TriggerRouterNodeComponent::onTrigger(KtEventSignalContext*, uint32_t) {
  if (!m_value || m_context == nullptr) return;
  // Read at each trigger, so the route follows the port's current value.
  const int32_t v = m_value.get();
  // A value of 2 fires "out_2"; a negative value, or one of kOutputs or more, fires nothing.
  if (v >= 0 && v < static_cast<int32_t>(kOutputs)) (void)m_context->fireOutput(m_outputs[v]);
}

KtErrorCode NetSyncEventNode::bind(KtEventNodeSetup& setup) {
  // A failed registration returns before any port is bound or the node is listed with the net
  // handler.
  if (KtErrorCode code = registerWithSystem()) return code;
  m_context = setup.getContext();
  (void)setup.bindInput(KtHash::djb2("Trigger"), KtEventInputHandler::fromMember(this, &NetSyncEventNode::onTrigger));
  // The id is read once, at bind, so later changes to the port are not followed. Without the port
  // netKey keeps its earlier value; -1 becomes 4294967295.
  if (const KtDataPort<int32_t> id = setup.findPort<int32_t>(KtHash::djb2("NetID"))) netKey = static_cast<uint32_t>(id.get());
  m_fired = setup.findOutputId(KtHash::djb2("Fired"));
  if (VisualScriptingSystem* hub = system())
    if (VisualScriptingNetHandler* net = hub->netHandler()) (void)net->addNode(this);
  return 0;
}

KtErrorCode NetSyncEventNode::unbind() {
  // Taken off the net handler's list before the base class unbinds, so no message reaches a node
  // that is being taken down.
  if (VisualScriptingSystem* hub = system())
    if (VisualScriptingNetHandler* net = hub->netHandler()) (void)net->removeNode(this);
  return VisualScriptingSystemNode::unbind();
}

void NetSyncEventNode::onTrigger(KtEventSignalContext*, uint32_t) {
  if (gameRole() == 1) return;  // only the host (or a device alone) triggers
  VisualScriptingNetHandler::sendNetSync(netKey);
}

void NetSyncEventNode::onNetSyncMessage() {
  // Without a context the message is ignored, so one that comes before bind has no effect.
  if (m_context != nullptr) (void)m_context->fireOutput(m_fired);
}

KtErrorCode KeyEventNode::bind(KtEventNodeSetup& setup) {
  (void)setup.bindInput(KtHash::djb2("RespawnKey"), KtEventInputHandler::fromMember(this, &KeyEventNode::onRespawnKey));
  return registerWithSystem();
}

} // namespace game
