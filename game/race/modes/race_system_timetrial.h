// Two small race systems: the time trial's, which gives every kart an overdrive boost at the
// start and on each new lap, and total racing's, which turns awarded badges into points scaled
// by race position.
#pragma once

#include "framework/game_stand_in_systems.h"

class KtIAllocPool;
struct GameValueEntry;

class RaceSystemTimetrial : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  ~RaceSystemTimetrial() override;
  // The maker the program installs for GameModule's "RaceSystemTimetrial"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  void onRaceActivate() override;
  void onRaceDeactivate() override;
  // Overdrive (count 1) for the kart unless its entrant races without pick-ups; 1 when given.
  static int32_t giveBoost(Kart* kart);

private:
  void onRaceStart(MessageRecord*);
  void onLapChanged(MessageRecord* record);
  using Callback = MessageDelegate::Callback;
  MessageDelegate m_events[2] = {MessageDelegate(Callback::fromMember(this, &RaceSystemTimetrial::onRaceStart)),
                                 MessageDelegate(Callback::fromMember(this, &RaceSystemTimetrial::onLapChanged))};
};

class RaceSystemTotalRacing : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kMaxBadges = 64;
  ~RaceSystemTotalRacing() override;
  // The maker the program installs for GameModule's "RaceSystemTotalRacing"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  // Hears "AWARDBADGE" from now on.
  [[nodiscard]] KtErrorCode initialise() override;
  // The position factors, the last kart's distance rule and each badge's points
  // ("unlocks.unlockables.Badge" instance i's "TotalRacingPoints"; a badge without them awards 0).
  void activate() override;
  [[nodiscard]] KtErrorCode shutdown() override;
  // The award of badge to entrant (other: a second entrant or null), as heard; the points given.
  int32_t awardBadge(Entrant* entrant, const Entrant* other, uint32_t badge);

  const GameValueEntry* badgePoints[kMaxBadges] = {};

private:
  void onAwardBadge(MessageRecord* record);
  const GameValueEntry* m_positionFactors = nullptr;
  float m_minDistance = 0.0f;
  MessageDelegate m_award{MessageDelegate::Callback::fromMember(this, &RaceSystemTotalRacing::onAwardBadge)};
};
