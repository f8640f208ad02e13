// The hub of the game's script nodes: it registers their classes with the engine's node registry,
// lists the nodes of the bound graphs, passes them the race flow between the race's set-up and
// tear-down, runs them each frame, and owns their network messages and the movers' switch times.
#pragma once

#include "framework/game_subsystem.h"
#include "framework/message_system.h"
#include "ui/scripting/mover_animation_sync.h"
#include "ui/scripting/visual_scripting_net_handler.h"

#include <cstdint>

class KtEventNodeRegistry;
class KtIAllocPool;
class NetworkMessaging;
class RaceManagerSystem;

namespace game {

class VisualScriptingSystemNode;

// A node class of an area above the UI (the race's, the karts', the audio's, the AI's). The program installs
// their table; the system registers them after its own, from its pool. audio: the owner's audio
// system (may be null), which the sequencer nodes play on.
struct VisualScriptingNodeClass {
  const char* name;
  KtErrorCode (*registerClass)(KtEventNodeRegistry& registry, KtIAllocPool* pool, GameSubsystem* audio);
  void (*unregisterClass)(KtEventNodeRegistry& registry);
};

class VisualScriptingSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kFlowEvents = 7;
  // The game's node classes with the installed ones, and the system's own among them.
  static constexpr uint32_t kNodeClasses = 14;
  static constexpr uint32_t kOwnNodeClasses = 3;

  VisualScriptingSystem();
  ~VisualScriptingSystem() override;
  // GameModule's maker for "VisualScriptingSystem".
  static GameSubsystem* make(KtIAllocPool* heap);
  // The process's system (the latest made), null when none exists.
  static VisualScriptingSystem* get();
  // The system the nodes bound from now on register with (several devices in one process).
  void makeCurrent();
  // The node classes of the areas above; classes stays the caller's (a static table), count 0
  // removes them. Systems register the table installed when they register their classes.
  static void installNodeClasses(const VisualScriptingNodeClass* classes, uint32_t count);

  // Takes the pool "VISUALSCRIPTING" of the memory map "UPDATE" (12 without it), then the mover
  // sync's queue and category 19's messages on the game's router.
  [[nodiscard]] KtErrorCode initialise() override;
  // The same with the pool given (tests).
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* pool);
  // Its node classes and the installed ones into the game's event module's registry.
  [[nodiscard]] KtErrorCode postInitialise() override;
  // The classes into a registry (tests); audio: what the sequencer nodes play on (may be null).
  [[nodiscard]] KtErrorCode registerNodeFactories(KtEventNodeRegistry& registry, GameSubsystem* audio);
  void unregisterNodeFactories();
  // Every node's frame, then the movers' due switches. Runs only while a node is listed.
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // The race manager's calls as it sets a race up and tears it down: the race flow reaches the
  // nodes only in between.
  void onRaceInitialise();
  void onRaceUninitialise();

  // The nodes' calls from bind and unbind.
  void addNode(VisualScriptingSystemNode* node);
  void removeNode(VisualScriptingSystemNode* node);
  uint32_t nodeCount() const { return m_state != nullptr ? m_state->nodes.count() : 0; }
  VisualScriptingSystemNode* nodeAt(uint32_t i) const { return m_state->nodes[i]; }

  // Null before initialise.
  MoverAnimationSync* moverSync() { return m_state != nullptr ? &m_state->moverSync : nullptr; }
  VisualScriptingNetHandler* netHandler() { return m_state != nullptr ? &m_state->net : nullptr; }
  KtIAllocPool* getAllocator() const { return m_allocator; }

  // What the nodes read of the race: the flow's state and its laps. Found at initialise; a test
  // sets them (lapCount is read when there is no race manager of the race area).
  RaceManagerSystem* raceManager = nullptr;
  uint32_t lapCount = 0;
  uint32_t raceLaps() const;
  // 0 game host, 1 client, 2 no network game, on the messaging the system was initialised with.
  int32_t gameRole() const;

private:
  void dispatch(uint32_t event, MessageRecord* record);
  void onEnter(MessageRecord* record) { dispatch(0, record); }
  void onBegin(MessageRecord* record) { dispatch(1, record); }
  void onStart(MessageRecord* record) { dispatch(2, record); }
  void onRestart(MessageRecord* record) { dispatch(3, record); }
  void onFinished(MessageRecord* record) { dispatch(4, record); }
  void onQuit(MessageRecord* record) { dispatch(5, record); }
  void onFinalLap(MessageRecord* record) { dispatch(6, record); }

  // What lives in the system's pool, made at initialise.
  struct State {
    explicit State(KtIAllocPool* pool) : nodes(pool), moverSync(pool), net(pool, &moverSync) {}
    KtVector<VisualScriptingSystemNode*> nodes;
    MoverAnimationSync moverSync;
    VisualScriptingNetHandler net;
  };

  KtIAllocPool* m_allocator = nullptr;
  MessageDelegate m_events[kFlowEvents];
  State* m_state = nullptr;
  KtEventNodeRegistry* m_registry = nullptr;
  // The installed classes this system registered.
  const VisualScriptingNodeClass* m_classes = nullptr;
  uint32_t m_classCount = 0;
  NetworkMessaging* m_messaging = nullptr;
  bool m_subscribed = false;
};

} // namespace game
