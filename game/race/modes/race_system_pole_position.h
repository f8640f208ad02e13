// The pole-position race system: every entrant earns points at a rate set by its race position,
// scaled by the lap (the host or the device alone awards them); karts also earn points for hitting
// the leader with weapons and, while not leading, for using the safety car or wet weather.
#pragma once

#include "framework/game_stand_in_systems.h"

class KtIAllocPool;
class NetworkMessaging;
struct GameValueEntry;

class RaceSystemPolePosition : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kSlots = 12;
  RaceSystemPolePosition();
  ~RaceSystemPolePosition() override;
  // The maker the program installs for GameModule's "RaceSystemPolePosition"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  // The rules' values; "this device decides" follows network (the process's messaging unless set).
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  void onRaceActivate() override;
  void onRaceDeactivate() override;
  void setNetwork(NetworkMessaging* messaging) { m_network = messaging; }

  // The points of the timed award for an entrant at position on lap (before truncation's sign).
  int32_t timedPoints(int32_t position, int32_t lap) const;
  // The event points of a weapon kind's hit on the leader; 0 for kinds that earn nothing.
  int32_t weaponPoints(uint32_t kind) const;

  uint8_t active = 0;
  float scoreTimer[kSlots] = {};
  float startDelay = 0.0f;

private:
  void onRaceStart(MessageRecord*);
  void onWeaponHit(MessageRecord* record);
  void onPowerupUsed(MessageRecord* record);
  // Event points to the kart's entrant when it is simulated here and its score is not done.
  void award(Kart* kart, int32_t points);

  NetworkMessaging* m_network = nullptr;
  float m_increase = 0.0f;
  float m_startDelayValue = 0.0f;
  const GameValueEntry* m_perLap = nullptr;
  int32_t m_remainingLaps = 0;
  int32_t m_eventPoints[8] = {};  // ricochet, homing, energy, oil slick, shockwave, smokescreen, safety car, wet weather
  const GameValueEntry* m_rates = nullptr;
  const GameValueEntry* m_multipliers = nullptr;
  using Callback = MessageDelegate::Callback;
  MessageDelegate m_events[3] = {MessageDelegate(Callback::fromMember(this, &RaceSystemPolePosition::onRaceStart)),
                                 MessageDelegate(Callback::fromMember(this, &RaceSystemPolePosition::onWeaponHit)),
                                 MessageDelegate(Callback::fromMember(this, &RaceSystemPolePosition::onPowerupUsed))};
};
