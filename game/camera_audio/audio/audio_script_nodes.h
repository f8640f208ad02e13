// Event-graph nodes that let race scripts follow split-screen play and keep their sound
// sequencers with the audio system. Ports are found by the djb2 hashes of their names.
#pragma once

#include "ui/visual_scripting_system_node.h"

#include <cstdint>

class AudioGameSystem;
class AudioViewportRouter;
class Entrant;
class KtEventNodeRegistry;
class KtIAllocPool;
struct KtWorldObjectId;

// Tells race scripts how the race goes: one-shot outputs as the race runs, the leading local
// player reaches the final lap, the race finishes, split-screen play is seen and the audio is
// ready ("unloading"); queries write the race state, the race mode and whether a kart is the
// leading local player's.
class AudioEventNode : public game::VisualScriptingSystemNode {
public:
  static constexpr const char* kTypeName = "AudioEventNode";
  static constexpr uint32_t kRaceStateQuery = 0x6a47edacu, kRaceStateFlag = 0x699e4d2du, kRaceModeQuery = 0xa22119dbu,
                            kRaceModeValue = 0x16790d3cu, kKartIsLocalQuery = 0x974d9565u, kObjectId = 0x6a47edacu,
                            kLocalKartFlag = 0x0ba588c6u;
  // Output names with these hashes: "RaceRunning_jlhghi8", "FinalLap_aqi6l8l", "RaceFinished_cwokuad",
  // "splitscreen", "unloading".
  enum Output : uint32_t { kRaceRunning, kFinalLap, kRaceFinished, kSplitScreen, kUnloading, kOutputs };
  static constexpr uint32_t kOutputHashes[kOutputs] = {0x0cf6460eu, 0x38404e0cu, 0x34ab2097u, 0x99132f31u, 0x36d7d406u};

  const char* getType() const override { return kTypeName; }
  [[nodiscard]] KtErrorCode bind(KtEventNodeSetup& setup) override;
  // The frame's one-shot outputs, then their propagation.
  void update();
  void update(float) override { update(); }
  void onRaceStateQuery(KtEventSignalContext* context, uint32_t input);
  void onRaceModeQuery(KtEventSignalContext* context, uint32_t input);
  void onKartIsLocalQuery(KtEventSignalContext* context, uint32_t input);
  bool fired(Output output) const { return m_fired[output]; }

  [[nodiscard]] static KtErrorCode registerFactory(KtEventNodeRegistry& registry, KtIAllocPool* pool);
  static void unregisterFactory(KtEventNodeRegistry& registry);

private:
  void fireOnce(Output output);
  const Entrant* leadingLocal();

  const Entrant* m_leader = nullptr;
  bool m_localsSeen = false;
  bool m_fired[kOutputs] = {};
  int32_t m_outputs[kOutputs] = {-1, -1, -1, -1, -1};
  uint8_t* m_raceState = nullptr;
  int32_t* m_raceMode = nullptr;
  uint8_t* m_localKart = nullptr;
  const KtWorldObjectId* m_object = nullptr;
  KtEventSignalContext* m_context = nullptr;
};

// Its trigger input fires "always", then the outputs whose condition holds: full screen (a
// single view), the leading local entrant's kart, a kart shown in viewport 0 of a split screen.
class AudioSplitScreenNodeComponent : public game::VisualScriptingSystemNode {
public:
  static constexpr const char* kTypeName = "AudioSplitScreenNodeComponent";
  // Names with these hashes: "Trigger_giq9b9c", "ObjectId_gq5g22", "Always__8i4vcn",
  // "FullScreen_yi5dwoi", "LeadersKart_avobyja", "Viewport0Kart_Avpkjc8".
  static constexpr uint32_t kTrigger = 0x911eaf50u, kObjectId = 0x4a36a5c0u, kAlways = 0xe16911f0u,
                            kFullScreen = 0x9d9bd2c1u, kLeadersKart = 0xe9036422u, kViewport0Kart = 0x8b5c581du;
  static constexpr uint32_t kUnused[3] = {0x8db180beu, 0x9006a95fu, 0x925bd200u};

  const char* getType() const override { return kTypeName; }
  [[nodiscard]] KtErrorCode bind(KtEventNodeSetup& setup) override;
  // Keeps the leading local entrant: the first with a local player, then the best placed.
  void update();
  void update(float) override { update(); }
  void onTrigger(KtEventSignalContext* context, uint32_t input);
  // Where the layout comes from (the audio system's router); a single view without one.
  void setRouter(const AudioViewportRouter* router) { m_router = router; }

  [[nodiscard]] static KtErrorCode registerFactory(KtEventNodeRegistry& registry, KtIAllocPool* pool);
  static void unregisterFactory(KtEventNodeRegistry& registry);

private:
  const Entrant* m_leader = nullptr;
  const KtWorldObjectId* m_object = nullptr;
  int32_t m_outputs[7] = {-1, -1, -1, -1, -1, -1, -1};
  KtEventSignalContext* m_context = nullptr;
  const AudioViewportRouter* m_router = nullptr;
};

// A script's sound sequencer: takes one of the audio system's three places while it lives.
class AudioSequencerNode : public game::VisualScriptingSystemNode {
public:
  static constexpr const char* kTypeName = "AudioSequencerNode";
  explicit AudioSequencerNode(AudioGameSystem* audio);
  ~AudioSequencerNode() override;
  const char* getType() const override { return kTypeName; }
  [[nodiscard]] KtErrorCode bind(KtEventNodeSetup& setup) override;
  int32_t slot() const { return m_slot; }

  [[nodiscard]] static KtErrorCode registerFactory(KtEventNodeRegistry& registry, AudioGameSystem* audio, KtIAllocPool* pool);
  static void unregisterFactory(KtEventNodeRegistry& registry);

private:
  AudioGameSystem* m_audio;
  int32_t m_slot = -1;
};
