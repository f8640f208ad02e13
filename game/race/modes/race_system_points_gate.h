// The points-gate race system, the main system of the "Gates" race mode: the live gates sorted
// along the track, every kart's multiplier chain (multiplier, expiry, its three most recent gates,
// the gate cooldown), the gates' frames and, on the host, the stars placed ahead of the leader and
// the multipliers that run out. The gates' messages 72-75 are heard here.
#pragma once

#include "framework/game_stand_in_systems.h"
#include "race/modes/points_gate_ai_objects.h"

#include <vector>

class KtGameObjectDefinitions;
class KtIAllocPool;
class NetworkMessaging;
class PointsGate;
struct NetworkMessage;
struct RaceModeMessage;

// One kart's chain of gates of one colour.
struct GateChainRecord {
  int32_t multiplier = 0;  // 0 after a reset: no chain yet
  float multiplierExpiry = 0.0f;
  uint8_t multiplierRunning = 0;
  float gateCooldown = 0.0f;
  PointsGate* recentGates[3] = {};  // the most recent first
};

// The gates' values, read once as the system activates (0 when missing).
struct PointsGateTuning {
  int32_t pointAllocation = 0;
  float activationTime = 0.0f;
  int32_t pointsForStar = 0;
  bool starsUseMultiplier = false;
  float lastKartDistance = 0.0f;  // "kart_global.race.12th_pos_min_distance_to_score"
  uint32_t colours[3] = {};
  float minimumTimeBetweenGates = 0.0f;
  int32_t starMultiplierIncrease = 0;
  float multiplierTime50 = 0.0f, multiplierTime150 = 0.0f;
  int32_t minStars = 0, maxStars = 0, minFrequency = 0, maxFrequency = 0;
  float leadKartOffset = 0.0f;
};

class RaceSystemPointsGate : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kMaxKarts = 12;
  static constexpr int32_t kMaxMultiplier = 5;

  ~RaceSystemPointsGate() override;
  // The maker the program installs for GameModule's "RaceSystemPointsGate"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  // Messages 72-75 heard (the router's code when it refuses).
  [[nodiscard]] KtErrorCode initialise() override;
  // The placed gates' component factory ("PointsGate") with the game's object definitions.
  [[nodiscard]] KtErrorCode postInitialise() override;
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;
  void onRaceActivate() override;
  void onRaceDeactivate() override;
  void setNetwork(NetworkMessaging* messaging) { m_network = messaging; }
  NetworkMessaging& network();

  [[nodiscard]] KtErrorCode registerGate(PointsGate* gate);
  // 2 when the gate is not listed.
  [[nodiscard]] KtErrorCode unregisterGate(PointsGate* gate);
  int32_t getMultiplier(const Kart* kart) const;
  float getMultiplierTimeLeft(const Kart* kart) const;
  float getMultiplierTime(const Kart* kart) const;
  // The colour of the kart's most recent gate; 3 when none.
  int32_t getLastGateColour(const Kart* kart) const;
  // 0 when the gate is one of the kart's three recent gates.
  int32_t canScoreGate(const Kart& kart, const PointsGate* gate) const;
  int32_t nextMultiplier(const Kart& kart, const PointsGate& gate, uint8_t& multiplierReset, float& timeLeft) const;
  void recordGateHit(Kart& kart, PointsGate* gate, int32_t multiplier);
  void loseMultiplier(Kart& kart, PointsGate* gate);
  void addPoints(Kart& kart, int32_t points);
  GateChainRecord* chainOf(const Kart* kart);
  const GateChainRecord* chainOf(const Kart* kart) const;
  PointsGate* findGate(int32_t gateId) const;
  // Every chain zeroed, every gate reset, the star scan from the first gate.
  void reset();
  // The host's stars: the window ahead of leaderDistance (wrapping past lapLength).
  void placeStars(float leaderDistance, float lapLength);

  PointsGateTuning tuning;
  std::vector<PointsGate*> gates;
  GateChainRecord kartChains[kMaxKarts];
  uint32_t starCursor = 0;
  int32_t starCountdown = 0;

private:
  void onGateTouched(const NetworkMessage& message);
  void onGateScored(const NetworkMessage& message);
  void onMultiplierLost(const NetworkMessage& message);
  void onStarPlaced(const NetworkMessage& message);
  void onRaceRestart(MessageRecord*);
  void onRaceEnd(MessageRecord*);
  void sortGates();
  void expireMultipliers(float dt);
  bool authority();

  // The drivers see the gates from the race's activation to its end.
  void showToDrivers(bool on);

  NetworkMessaging* m_network = nullptr;
  PointsGateAIObjects m_aiObjects{*this};
  bool m_registered = false;
  KtIAllocPool* m_heap = nullptr;
  KtGameObjectDefinitions* m_defs = nullptr;  // while the gates' factory is registered
  using Callback = MessageDelegate::Callback;
  MessageDelegate m_events[3] = {MessageDelegate(Callback::fromMember(this, &RaceSystemPointsGate::onRaceRestart)),
                                 MessageDelegate(Callback::fromMember(this, &RaceSystemPointsGate::onRaceEnd)),
                                 MessageDelegate(Callback::fromMember(this, &RaceSystemPointsGate::onRaceEnd))};
};
