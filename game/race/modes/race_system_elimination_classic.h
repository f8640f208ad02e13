// The classic elimination race system: rounds on a points table. A kart that falls too far behind
// the pack is out of the round; the last kart left wins it. Early eliminations lose points, the
// winner gains them; after each round the screen fades, every kart is placed again beside the
// winner and, after the countdown, the next round starts with the points kept, until a round
// winner reaches the victory points.
#pragma once

#include "framework/game_stand_in_systems.h"

class KtIAllocPool;
class NetworkMessaging;
class RaceManager;

class RaceSystemEliminationClassic : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  enum EliminationClassicState : uint32_t { kIdle, kWaiting, kRunning, kWon, kReplacing, kCountdown, kUnset };
  static constexpr uint32_t kMaxSlots = 12;

  ~RaceSystemEliminationClassic() override;
  // The maker the program installs for GameModule's "RaceSystemEliminationClassic"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  [[nodiscard]] KtErrorCode initialise() override;
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  void onRaceActivate() override;
  void onRaceDeactivate() override;
  void setNetwork(NetworkMessaging* messaging) { m_network = messaging; }
  RaceManager* manager = nullptr;  // the process's unless set

  // The points change of a kart going out with before karts out ahead of it in the round and
  // inRound karts (itself among them) still in it: the first out -2, the second -1, the last
  // before the winner +1 (none one point short of victory), any other -1; so in a field of any
  // size no kart gains on one that went out later.
  int32_t eliminationPoints(uint32_t before, uint32_t inRound, int32_t points) const;
  // The rank a results table's extra-rank ordering gives a kart still in the round (the later a
  // kart went out, the higher its rank, which is the number out before it).
  static constexpr int32_t kStillIn = 12;

  uint32_t state = kUnset;
  float timer = 0.0f;
  Kart* winner = nullptr;
  uint8_t victoryMessageShown = 0;
  int32_t eliminationOrder[kMaxSlots] = {};
  uint32_t eliminatedCount = 0;
  uint8_t out[kMaxSlots] = {};  // per kart index: out of the current round
  float eliminationDistance = 0.0f, countdownTime = 0.0f, victoryTime = 0.0f;
  int32_t startingPoints = 0, victoryPoints = 0;
  float fadeInTime = 0.0f, fadeInStateTime = 0.0f, fadeOutTime = 0.0f, fadeOutStateTime = 0.0f;

protected:
  // The kart the pack leaves farthest behind among those in the round, and how far behind the
  // front of the pack it is along the race; null when no kart is in the round.
  virtual Kart* trackedBehind(float& distance) const;
  virtual void reportFinished(Entrant& entrant);
  // The winner's player pressed "Use" (a computer winner never waits).
  virtual bool usePressed(const Kart& kart) const;

private:
  void updateRunning();
  void winRound(Kart& kart);
  void updateWon(float dt);
  void updateReplacing(float dt);
  void replaceKarts();
  void finish();
  void startRound();
  void stopAll();
  void clearRound();
  void onRaceStart(MessageRecord*);
  void onRaceRestart(MessageRecord*);
  void onRaceFinished(MessageRecord*);
  bool authority() const;
  Entrant* viewportEntrant() const;

  NetworkMessaging* m_network = nullptr;
  using Callback = MessageDelegate::Callback;
  MessageDelegate m_events[4] = {MessageDelegate(Callback::fromMember(this, &RaceSystemEliminationClassic::onRaceStart)),
                                 MessageDelegate(Callback::fromMember(this, &RaceSystemEliminationClassic::onRaceRestart)),
                                 MessageDelegate(Callback::fromMember(this, &RaceSystemEliminationClassic::onRaceFinished)),
                                 MessageDelegate(Callback::fromMember(this, &RaceSystemEliminationClassic::onRaceRestart))};
};
