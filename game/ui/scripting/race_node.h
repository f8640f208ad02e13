// The event-graph node that tells a race script how the race goes: "OnLevelLoaded" as the race is
// entered, "OnRaceStart" as it starts running, "OnRaceRestart" and "OnRaceFinish". Scripts that
// must run on race time (the same on every peer, however long loading took) start from it.
#pragma once

#include "message_system.h"
#include "ui/visual_scripting_system_node.h"

#include <cstdint>

class KtEventNodeRegistry;
class KtIAllocPool;

namespace game {

class RaceNode : public VisualScriptingSystemNode {
public:
  static constexpr const char* kTypeName = "RaceNode";
  enum Output : uint32_t { kOnLevelLoaded, kOnRaceStart, kOnRaceRestart, kOnRaceFinish, kOutputs };
  // djb2 of "OnLevelLoaded", "OnRaceStart", "OnRaceRestart", "OnRaceFinish".
  static constexpr uint32_t kOutputHashes[kOutputs] = {0x3dd0c0e3u, 0x5adbae6bu, 0x11cfe722u, 0x973e58feu};

  RaceNode();
  ~RaceNode() override;
  const char* getType() const override { return kTypeName; }
  // Keeps the graph's context and the output ids, and hears the race flow while bound (the
  // visual scripting system keeps no node list to pass the race-flow events on yet).
  [[nodiscard]] KtErrorCode bind(KtEventNodeSetup& setup) override;
  [[nodiscard]] KtErrorCode unbind() override;

  // Each fires its output into the kept context; the graph delivers it on its next propagation.
  void onRaceEnter(MessageRecord* record);
  void onRaceStart(MessageRecord* record);
  void onRaceRestart(MessageRecord* record);
  void onRaceFinished(MessageRecord* record);
  bool racing() const { return m_racing != 0; }

  // The node class's factory under "RaceNode", nodes from pool.
  [[nodiscard]] static KtErrorCode registerFactory(KtEventNodeRegistry& registry, KtIAllocPool* pool);
  static void unregisterFactory(KtEventNodeRegistry& registry);

private:
  void fire(Output output);
  void hear(bool on);

  KtEventSignalContext* m_context = nullptr;
  int32_t m_outputs[kOutputs] = {-1, -1, -1, -1};
  uint8_t m_racing = 0;
  MessageDelegate m_events[4];
};

} // namespace game
