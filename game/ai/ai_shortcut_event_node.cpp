// AI shortcut event node: level scripts' opening and closing of shortcuts, as bus events.
#include "ai/ai_shortcut_event_node.h"

#include "base/core/kt_log.h"

namespace {
// Built on the first call and shared from then on: registerFactory and unregisterFactory both pass
// this one object's address, so the registry is asked to remove the same factory it was given.
KtEventNodeFactoryOf<AIShortcutEventNode>& nodeFactory() {
  static KtEventNodeFactoryOf<AIShortcutEventNode> f("AIShortcutEvent");
  return f;
}
} // namespace

KtErrorCode AIShortcutEventNode::bind(KtEventNodeSetup& setup) {
  m_duration = setup.findPort<float>(kDuration);
  m_shortcutIndex = setup.findPort<int32_t>(kShortcutIndex);
  // Tested before the inputs are bound and the node registers, so a refused node has done neither.
  // With both variables missing the message names the shortcut index.
  KT_FAIL_IF(!m_duration || !m_shortcutIndex, KtErr::kMissingObject, "AIShortcutEventNode: the template has no %s variable",
             !m_shortcutIndex ? "shortcut index" : "duration");
  (void)setup.bindInput(kOpenInput, KtEventInputHandler::fromMember(this, &AIShortcutEventNode::onActivate));
  (void)setup.bindInput(kCloseInput, KtEventInputHandler::fromMember(this, &AIShortcutEventNode::onDeactivate));
  registerWithSystem();
  return 0;
}

// The index is read from its port when the signal arrives, not at bind.
void AIShortcutEventNode::onActivate(KtEventSignalContext*, uint32_t) {
  MessageSystem* bus = MessageSystem::get();
  if (bus == nullptr || !m_shortcutIndex) return;
  AIShortcutActivateEvent event;
  event.shortcutIndex = m_shortcutIndex.get();
  // The header is the first member, so its address with the full size (12 bytes) takes the index
  // along.
  bus->post(&event.header, AIShortcutActivateEvent::kName, sizeof(event));
}

void AIShortcutEventNode::onDeactivate(KtEventSignalContext*, uint32_t) {
  MessageSystem* bus = MessageSystem::get();
  // Closing also needs the duration port, as its value travels in the event.
  if (bus == nullptr || !m_shortcutIndex || !m_duration) return;
  AIShortcutDeactivateEvent event;
  event.shortcutIndex = m_shortcutIndex.get();
  event.duration = m_duration.get();
  bus->post(&event.header, AIShortcutDeactivateEvent::kName, sizeof(event));
}

KtErrorCode AIShortcutEventNode::registerFactory(KtEventNodeRegistry& registry, KtIAllocPool* pool) {
  return registry.registerFactory(&nodeFactory(), pool);
}

void AIShortcutEventNode::unregisterFactory(KtEventNodeRegistry& registry) { registry.unregisterFactory(&nodeFactory()); }
