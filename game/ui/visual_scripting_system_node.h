// The base of the game's own event-graph nodes: a node the visual scripting system lists while its
// graph is bound, and calls with the race's flow and every frame.
#pragma once

#include "events/kt_event_node.h"

#include <cstdint>

struct MessageRecord;

namespace game {

class VisualScriptingSystem;

class VisualScriptingSystemNode : public KtEventNode {
public:
  static constexpr uint32_t kNoKey = 0xFFFF;

  // Onto the process's visual scripting system's list (bind), off it (unbind); a process without
  // one lists nothing. The key is reset to none on registering. Always 0: a list that cannot grow
  // leaves the node off it with 12 as the last error.
  KtErrorCode registerWithSystem();
  KtErrorCode unregisterFromSystem();
  bool isRegisteredWithSystem() const { return m_system != nullptr; }

  [[nodiscard]] KtErrorCode unbind() override { return unregisterFromSystem(); }

  // The system's calls: the race is set up and torn down, then the race flow's events.
  virtual void onRaceInitialise() {}
  virtual void onRaceUninitialise() {}
  virtual void onRaceEnter(MessageRecord*) {}
  virtual void onRaceBegin(MessageRecord*) {}
  virtual void onRaceStart(MessageRecord*) {}
  virtual void onRaceRestart(MessageRecord*) {}
  virtual void onRaceFinished(MessageRecord*) {}
  virtual void onRaceQuit(MessageRecord*) {}
  // The record carries the entrant in its first payload word.
  virtual void onEntrantFinalLap(MessageRecord*) {}
  // Every frame the system runs.
  virtual void update(float dt) { (void)dt; }

  // The node's key among the networked nodes (kNoKey: none).
  uint32_t netKey = kNoKey;
  // Message 106 for the node's key, the host's kart index: only the nodes that say they take it
  // (the kart-id sync nodes of the race scripts) are given it.
  virtual bool takesKartIndex() const { return false; }
  virtual void onKartIndexMessage(int32_t kartIndex) { (void)kartIndex; }

  // The system is going first: the node stays off every list from now on.
  void detachFromSystem() { m_system = nullptr; }

protected:
  VisualScriptingSystem* system() const { return m_system; }
  // This device's role in the network game: 0 host, 1 client, 2 none (its system's messaging).
  int32_t gameRole() const;

private:
  VisualScriptingSystem* m_system = nullptr;
};

} // namespace game
