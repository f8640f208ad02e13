// The three power-ups that act on the user's own kart: the bottle rocket's wind-up and launch,
// Tailwind's timed speed bonus that also hits the karts it touches, and the position advance
// that dematerialises the kart and brings it out at a teleport exit further on.
#pragma once

#include "base/math/kt_matrix4.h"
#include "framework/message_system.h"
#include "kart/kart_module.h"
#include "kart/weapon_launch_record.h"

#include <cstdint>

struct GameValueEntry;

class KartBottleRocketEffect : public KartModule {
public:
  void start(const WeaponLaunchRecord& start);
  void update(float dt) override;
  void stop();
  // The kart network's launch event: the rocket goes now, once, if the wind-up still runs.
  void onLaunchEvent() { launch(); }

  WeaponLaunchRecord record;
  bool active = false;
  bool launched = false;
  float windUpTime = 0.0f;

private:
  void launch();
};

class KartTailwindEffect : public KartModule {
public:
  static constexpr uint32_t kMaxHits = 12;
  struct RecentHit {
    Kart* kart;
    float time;
  };

  KartTailwindEffect();
  ~KartTailwindEffect() override;
  // Also subscribes when the bus came after construction.
  void initialise(Kart& owner) override;
  void start(const WeaponLaunchRecord& start);
  void update(float dt) override;
  void stop();
  void onKartCollision(MessageRecord* record);

  bool active = false;
  float timeLeft = 0.0f;
  float speedMultiplier = 1.0f;
  float turnMultiplier = 1.0f;
  float accelerationMultiplier = 1.0f;
  RecentHit recentHits[kMaxHits] = {};
  uint32_t hitCount = 0;

private:
  MessageDelegate m_collision;
};

class KartPositionAdvanceEffect : public KartModule {
public:
  enum Phase : int32_t { kNone = 0, kFinished = 1, kDematerialise = 2, kTravel = 3, kFullThrottle = 4, kComplete = 5 };

  // Stores the owner and looks the phases' lengths up once.
  void initialise(Kart& owner) override;
  void start(const WeaponLaunchRecord& start);
  void update(float dt) override;
  void stop();
  // Presentation on every device, from the power-up network messages.
  void onTeleportBegin();
  void onTeleportExit();
  void onTeleportEnd();

  bool active = false;
  int32_t requestedPhase = kNone;
  int32_t phase = kNone;
  float phaseTime = 0.0f;
  KtMatrix4 exitTransform;
  bool hasExit = false;  // exitTransform holds an exit found by a teleport (one without keeps the last)
  WeaponLaunchRecord record;
  bool fadeStarted = false;

private:
  void enter(int32_t next);
  void drive();

  // The phases' lengths, resolved at initialise (null: reads 0).
  const GameValueEntry* m_dematerialiseTime = nullptr;
  const GameValueEntry* m_rematerialiseTime = nullptr;
  const GameValueEntry* m_fullThrottleTime = nullptr;
};
