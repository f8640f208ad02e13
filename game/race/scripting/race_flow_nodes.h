// The race scripts' race nodes: the race's flow as outputs (RaceNode) and the best local finishing
// place.
#pragma once

#include "ui/visual_scripting_system_node.h"

#include <cstdint>

namespace game {

class RaceNode : public VisualScriptingSystemNode {
public:
  static constexpr const char* kFactoryKey = "RaceNode";
  enum Output : uint32_t { kOnLevelLoaded, kOnRaceStart, kOnRaceRestart, kOnRaceFinish, kOnFinalLap, kOutputs };

  const char* getType() const override { return "RaceNode"; }
  [[nodiscard]] KtErrorCode bind(KtEventNodeSetup& setup) override;
  // Outputs go into the graph's context and out on its next propagation.
  void onRaceEnter(MessageRecord* record) override;
  void onRaceStart(MessageRecord* record) override;
  void onRaceRestart(MessageRecord* record) override;
  void onRaceFinished(MessageRecord* record) override;
  // The first local player's final lap of a race, once; propagated at once.
  void onEntrantFinalLap(MessageRecord* record) override;
  bool racing() const { return m_racing != 0; }

private:
  void fire(Output output);

  KtEventSignalContext* m_context = nullptr;
  int32_t m_outputs[kOutputs] = {-1, -1, -1, -1, -1};
  uint8_t m_finalLapFired = 0;
  uint8_t m_racing = 0;
};

// Once the race has finished: the best place among the local players' entrants.
class PlayerFinishPositionsNodeComponent : public VisualScriptingSystemNode {
public:
  static constexpr const char* kFactoryKey = "FinishPositions";
  const char* getType() const override { return "PlayerFinishPositionsNodeComponent"; }
  [[nodiscard]] KtErrorCode bind(KtEventNodeSetup& setup) override;
  void onTrigger(KtEventSignalContext* context, uint32_t input);

private:
  KtDataPort<int32_t> m_rank;
  int32_t m_output = -1;
  KtEventSignalContext* m_context = nullptr;
};

} // namespace game
