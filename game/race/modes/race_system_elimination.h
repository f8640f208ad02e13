// The elimination race system: once the leader has driven the starting lap and a delay has
// passed, rounds begin; each round's last kart still racing is out, until one kart is left or
// every player is out. Eliminated karts drive on as boosted spectators that keep getting a
// power-up. The host decides the start (message 50) and each elimination (51); every device
// carries them out in the handlers.
#pragma once

#include "framework/game_stand_in_systems.h"

class KtIAllocPool;
class NetworkMessaging;
class RaceManager;
struct GameValueEntry;
struct NetworkMessage;

class RaceSystemElimination : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  enum EliminationState : uint32_t { kIdle, kWaiting, kWarning, kRounds };
  static constexpr uint32_t kMaxKarts = 12;

  ~RaceSystemElimination() override;
  // The maker the program installs for GameModule's "RaceSystemElimination"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  // State cleared, messages 50 and 51 heard (12 when the router is full).
  [[nodiscard]] KtErrorCode initialise() override;
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;
  // Hears the race's events and reads the round rules (instance 1 with four players).
  void onRaceActivate() override;
  void onRaceDeactivate() override;
  // The messaging (the process's unless set before initialise) and the race manager (the
  // process's unless set).
  void setNetwork(NetworkMessaging* messaging) { m_network = messaging; }
  RaceManager* manager = nullptr;

  // The length of round index; 0 past the end of the list.
  float roundLength(uint32_t index) const;
  // Every kart back in the race and every timer cleared.
  void reset();

  uint32_t state = kIdle;
  float roundStart = 0.0f;
  uint32_t roundIndex = 0;
  float resultsTimer = 0.0f;
  Entrant* lastPlace = nullptr;
  float powerupRespawn[kMaxKarts] = {};
  float startDelay = 0.0f;
  uint8_t startDelayRunning = 0;
  float lastEliminationTime = 0.0f;
  uint8_t done[kMaxKarts] = {};  // per entrant slot: its result reported by the finish

protected:
  // Hands the entrant's result to the race manager (the host or the device alone only).
  virtual void reportFinished(Entrant& entrant);

private:
  void updateWaiting(float dt);
  void updateWarning();
  void updateRounds(float dt);
  void stepEliminated(Kart& kart, float dt);
  void countdownSounds(float limit, float elapsed);
  void finish();
  void onEliminationStart(const NetworkMessage& message);
  void onKartEliminated(const NetworkMessage& message);
  void eliminate(Kart& kart, Entrant& entrant, uint32_t aheadCount);
  void postRoundStarted();
  void setCountdown(float value);
  void onRaceStart(MessageRecord*);
  void onRaceRestart(MessageRecord*);
  void onRaceFinished(MessageRecord*);
  void onPowerupUsed(MessageRecord* record);
  bool authority() const;

  NetworkMessaging* m_network = nullptr;
  bool m_registered = false;
  int32_t m_lastSeconds = -1;
  struct Rules {
    const GameValueEntry* rounds = nullptr;
    float warningTime = 0.0f;
    int32_t startingLap = 0;
    float powerupRespawnTime = 0.0f;
    float timeAfterStartingLap = 0.0f;
    float resultsDelay = 0.0f;
  } m_rules;
  struct Tailwind {
    bool enabled = false;
    float speed = 0.0f, turn = 0.0f, acceleration = 0.0f;
  } m_tailwind;
  using Callback = MessageDelegate::Callback;
  MessageDelegate m_events[5] = {MessageDelegate(Callback::fromMember(this, &RaceSystemElimination::onRaceStart)),
                                 MessageDelegate(Callback::fromMember(this, &RaceSystemElimination::onRaceRestart)),
                                 MessageDelegate(Callback::fromMember(this, &RaceSystemElimination::onRaceFinished)),
                                 MessageDelegate(Callback::fromMember(this, &RaceSystemElimination::onRaceRestart)),
                                 MessageDelegate(Callback::fromMember(this, &RaceSystemElimination::onPowerupUsed))};
};
