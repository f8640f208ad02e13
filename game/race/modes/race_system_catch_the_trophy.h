// The catch-the-trophy race system: trophies stand on the track's "TrophySpawn" points and are
// put on every empty one that comes into a window just ahead of the leader; a hit kart drops part
// of its points as trophies around it; karts slow down as their points near the score limit. The
// host (or the device alone) decides; messages 52-56 keep every device in step.
#pragma once

#include "framework/game_stand_in_systems.h"
#include "kart/kart_model_object.h"
#include "race/modes/trophy.h"

#include <vector>

class KtIAllocPool;
class NetworkMessaging;
struct GameValueEntry;
struct NetworkMessage;

struct TrophySlot {
  KtMatrix4 spawnPoint;
  Trophy* trophy = nullptr;  // null: empty
  float trackDistance = 0.0f;
};

class RaceSystemCatchTheTrophy : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kMaxDrops = 128;

  ~RaceSystemCatchTheTrophy() override;
  // The maker the program installs for GameModule's "RaceSystemCatchTheTrophy"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  // Messages 52-56 heard (the router's code when it refuses).
  [[nodiscard]] KtErrorCode initialise() override;
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;
  // Asks the spawn pools for the trophies (type 0).
  void requestSpawnables() override;
  void onRaceActivate() override;
  void onRaceDeactivate() override;
  void setNetwork(NetworkMessaging* messaging) { m_network = messaging; }
  NetworkMessaging& network();
  // The host, or this device alone.
  bool isAuthority();

  // A spawn point of the track, kept in track-distance order.
  void addSpawnPoint(const KtMatrix4& at, float trackDistance);
  // The spawn scan: every empty slot in [leaderDistance, leaderDistance + window] (wrapping past
  // lapLength) gets a trophy; the scan goes on from the slot last filled, that slot included.
  void fillSlots(float leaderDistance, float lapLength);
  // The values of the trophies a kart with points drops; empty when it drops none (or the data's
  // dropped value is below 1, which could never end: refused with a log line).
  std::vector<int32_t> dropValues(int32_t points) const;
  // The host's drop after a hit (attacker may be null); the points taken from the hit kart.
  int32_t onKartHit(Kart& hit, Kart* attacker);
  // The host's collection (the trophy's score): its value to the kart; a slot trophy's slot empties.
  void onTrophyCollected(Kart& kart, Trophy& trophy);
  void onTrophyDespawned(Trophy& trophy);
  void setStartTimer(float seconds) { startTimer = seconds; }
  // A kart simulated here touches a trophy: the collect request (55) to the host.
  void sendCollectRequest(Kart& kart, Trophy& trophy);

  struct Tuning {
    int32_t startPoints = 0;
    float dropPercentage = 0.0f;
    int32_t droppedValue = 0;
    float minDropDistance = 0.0f, maxDropDistance = 0.0f, maxDropAngle = 0.0f;
    float windowLength = 0.0f;
    float startTimer = 0.0f;
    int32_t maxDropped = 0;
    const GameValueEntry* speedToWeight = nullptr;
    float maxSpeedToWeight = 0.0f;
  } tuning;
  TrophyStatics statics;
  std::vector<TrophySlot> trophySlots;
  uint32_t slotCursor = 0;
  float startTimer = 0.0f;
  uint32_t scoreLimit = 0;  // the race rules' (0: no weight of points)
  std::vector<Trophy*> live;  // every spawned trophy, found by owner id and sequence

protected:
  // A trophy of the pool at transform (the spawn goes to all peers); null when the pool is empty.
  virtual Trophy* spawnTrophy(const KtMatrix4& at);
  // Where a dropped trophy lands: attempt of the fan at angle from the kart; false when the spot
  // is not driveable ground.
  virtual bool findDropSpot(const Kart& kart, float angle, float distance, KtMatrix4& out);

private:
  void weighPoints();
  // Each pool trophy's model where the trophy stands (on its holder once collected), hidden while
  // it is not spawned.
  void showTrophies();
  // The points of the trophies that found no spot.
  int32_t placeDrops(Kart& hit, const std::vector<int32_t>& values);
  Trophy* findTrophy(uint32_t ownerId, uint32_t sequence) const;
  void send(const struct RaceModeMessage& message, bool toHost);
  void onStartTimer(const NetworkMessage& message);
  void onTrophySpawned(const NetworkMessage& message);
  void onTrophyDropped(const NetworkMessage& message);
  void onCollectRequest(const NetworkMessage& message);
  void onTrophiesDropped(const NetworkMessage& message);
  void onRaceStart(MessageRecord*);
  void onRaceRestart(MessageRecord*);
  void onWeaponHit(MessageRecord* record);
  void onCollisionHit(MessageRecord* record);

  NetworkMessaging* m_network = nullptr;
  bool m_registered = false;
  uint32_t m_random = 0x2545F491u;  // the drops' own generator
  static constexpr uint32_t kPoolSize = 32;
  Trophy m_pool[kPoolSize] = {Trophy(this), Trophy(this), Trophy(this), Trophy(this), Trophy(this), Trophy(this), Trophy(this), Trophy(this),
                              Trophy(this), Trophy(this), Trophy(this), Trophy(this), Trophy(this), Trophy(this), Trophy(this), Trophy(this),
                              Trophy(this), Trophy(this), Trophy(this), Trophy(this), Trophy(this), Trophy(this), Trophy(this), Trophy(this),
                              Trophy(this), Trophy(this), Trophy(this), Trophy(this), Trophy(this), Trophy(this), Trophy(this), Trophy(this)};
  uint32_t m_sequence = 0;
  static constexpr uint64_t kTrophyModel = 0x4B54DF;  // the test track's trophy, by number
  KartModelObject m_models[kPoolSize];
  using Callback = MessageDelegate::Callback;
  MessageDelegate m_events[4] = {MessageDelegate(Callback::fromMember(this, &RaceSystemCatchTheTrophy::onRaceStart)),
                                 MessageDelegate(Callback::fromMember(this, &RaceSystemCatchTheTrophy::onRaceRestart)),
                                 MessageDelegate(Callback::fromMember(this, &RaceSystemCatchTheTrophy::onWeaponHit)),
                                 MessageDelegate(Callback::fromMember(this, &RaceSystemCatchTheTrophy::onCollisionHit))};
};
