// The race scripts' kart nodes: which kart a world object is (and, synced, the host's answer on
// every device), a kart's race position, the crowd's messages for a player's kart and the removal
// of a homing projectile.
#pragma once

#include "ui/visual_scripting_system_node.h"

#include <cstdint>

struct KtWorldObjectId;

namespace game {

class KartIDEventNode : public VisualScriptingSystemNode {
public:
  static constexpr const char* kFactoryKey = "KartIDEvent";
  const char* getType() const override { return "KartIDEventNode"; }
  [[nodiscard]] KtErrorCode bind(KtEventNodeSetup& setup) override;
  // The kart whose object has the id: its index and whether it is driven here; -1 for none.
  static int32_t findKart(const KtWorldObjectId& id, bool& local);
  virtual void onGetKartIndex(KtEventSignalContext* context, uint32_t input);

protected:
  const KtWorldObjectId* m_object = nullptr;
  KtDataPort<int32_t> m_kartIndex;
  int32_t m_isKart = -1, m_isLocalKart = -1, m_isNotKart = -1;
};

// The kart index agreed across the devices: the host decides and tells every peer (message 106).
class KartIDSyncEventNode : public KartIDEventNode {
public:
  static constexpr const char* kFactoryKey = "KartIDSyncEvent";
  const char* getType() const override { return "KartIDSyncEventNode"; }
  // Also takes a key every device derives alike: the graph's names and the node's place in it.
  [[nodiscard]] KtErrorCode bind(KtEventNodeSetup& setup) override;
  [[nodiscard]] KtErrorCode unbind() override;
  void onGetKartIndex(KtEventSignalContext* context, uint32_t input) override;
  void onReset(KtEventSignalContext*, uint32_t) { m_synced = -1; }
  void applyKartIndex(int32_t kartIndex, bool local);
  // Message 106 for this node's key.
  bool takesKartIndex() const override { return true; }
  void onKartIndexMessage(int32_t kartIndex) override;
  void onRaceBegin(MessageRecord*) override { m_synced = -1; }
  void onRaceStart(MessageRecord*) override { m_synced = -1; }
  void onRaceRestart(MessageRecord*) override { m_synced = -1; }
  void onRaceFinished(MessageRecord*) override { m_synced = -1; }
  int32_t syncedKartIndex() const { return m_synced; }
  // The key of a node of a bound graph, the same on every device that loaded the same graph.
  static uint32_t deriveKey(const KtEventNodeSetup& setup);

private:
  void fireIsKart(bool local, bool now);

  int32_t m_synced = -1;
  KtEventSignalContext* m_context = nullptr;
};

// "In": "RacePosition" = the kart's race position (when both exist); "Out" fires always.
class KartEventNode : public VisualScriptingSystemNode {
public:
  static constexpr const char* kFactoryKey = "KartEventNode";
  const char* getType() const override { return "KartEventNode"; }
  [[nodiscard]] KtErrorCode bind(KtEventNodeSetup& setup) override;
  void onIn(KtEventSignalContext* context, uint32_t input);

private:
  KtDataPort<int32_t> m_kartIndex;
  KtDataPort<int32_t> m_racePosition;
  int32_t m_out = -1;
};

// Asks the crowd whether it shows a seasonal, lap-record or time-trial message for a player's kart.
class CrowdEventNode : public VisualScriptingSystemNode {
public:
  static constexpr const char* kFactoryKey = "CrowdEventNode";
  const char* getType() const override { return "CrowdEventNode"; }
  [[nodiscard]] KtErrorCode bind(KtEventNodeSetup& setup) override;
  // True when it matched (and fired).
  bool checkMessage(KtEventSignalContext* context, int32_t kind);
  void onNothing(KtEventSignalContext*, uint32_t) {}
  void onTimeTrial(KtEventSignalContext* context, uint32_t input);
  void onLapRecord(KtEventSignalContext* context, uint32_t input);
  void onSeasonal(KtEventSignalContext* context, uint32_t input);

private:
  KtDataPort<int32_t> m_kartIndex;
  KtDataPort<int32_t> m_messageType;
  int32_t m_request = -1;
};

// "TestAndKill": the first live homing, standard or other projectile whose object is "ObjectID"
// goes back to its pool.
class HomingProjectileKillEventNode : public VisualScriptingSystemNode {
public:
  static constexpr const char* kFactoryKey = "HomingProjectileKillEvent";
  const char* getType() const override { return "HomingProjectileKillEventNode"; }
  [[nodiscard]] KtErrorCode bind(KtEventNodeSetup& setup) override;
  void onTestAndKill(KtEventSignalContext* context, uint32_t input);

private:
  const KtWorldObjectId* m_object = nullptr;
};

} // namespace game
