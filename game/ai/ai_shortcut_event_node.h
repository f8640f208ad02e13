// The event-graph node level scripts open and close shortcuts for the AI with: its two inputs
// post bus events that the AI passes to the world system's shortcut timers.
#pragma once

#include "ui/visual_scripting_system_node.h"
#include "message_system.h"

#include <cstdint>

class KtEventNodeRegistry;
class KtIAllocPool;

struct AIShortcutActivateEvent {
  static constexpr const char* kName = "AISHORTCUTACTIVATENODEEVENT";
  MessageRecord header;
  int32_t shortcutIndex = 0;
};
static_assert(sizeof(AIShortcutActivateEvent) == 12);

struct AIShortcutDeactivateEvent {
  static constexpr const char* kName = "AISHORTCUTDEACTIVATENODEEVENT";
  MessageRecord header;
  int32_t shortcutIndex = 0;
  float duration = 0.0f;
};
static_assert(sizeof(AIShortcutDeactivateEvent) == 16);

class AIShortcutEventNode : public game::VisualScriptingSystemNode {
public:
  static constexpr const char* kTypeName = "AIShortcutEventNode";
  // The template's names by their djb2 hashes: "In", "DeactivateTimed", "Timer", "ShortcutID".
  static constexpr uint32_t kOpenInput = 0x0059741Cu;
  static constexpr uint32_t kCloseInput = 0x79623E72u;
  static constexpr uint32_t kDuration = 0x0E2A7B66u;
  static constexpr uint32_t kShortcutIndex = 0xA57B332Eu;

  const char* getType() const override { return kTypeName; }
  // Binds both inputs and both data variables, then registers with the visual scripting system.
  // A template without either variable is refused (14): the events would read through nothing.
  [[nodiscard]] KtErrorCode bind(KtEventNodeSetup& setup) override;

  // Post the opening and the closing event; nothing without a bus.
  void onActivate(KtEventSignalContext* context, uint32_t input);
  void onDeactivate(KtEventSignalContext* context, uint32_t input);

  // The node class's factory under "AIShortcutEvent", nodes from pool.
  [[nodiscard]] static KtErrorCode registerFactory(KtEventNodeRegistry& registry, KtIAllocPool* pool);
  static void unregisterFactory(KtEventNodeRegistry& registry);

private:
  KtDataPort<float> m_duration;
  KtDataPort<int32_t> m_shortcutIndex;
};
