// The kart's power-up holder (roulette, ready, firing one to three shots through the power-up
// manager, the entrant's display and perk bookkeeping) and the incoming-weapon warning of a
// local player's kart (the nearest watched weapons ahead on the route, at most eight).
#pragma once

#include "base/math/kt_vector4.h"
#include "kart/kart_module.h"

#include <cstdint>

class WeaponPowerupComponent;
struct GameValueEntry;

class KartPowerupModule : public KartResettingModule {
public:
  static constexpr int32_t kNone = 19;
  enum State : int32_t { kEmpty = 0, kRolling = 1, kReady = 2, kUnset = 3 };

  // Stores the owner, looks the roulette's and cooldown's values up once, then resets.
  void initialise(Kart& owner) override;
  // Clears the display (and stops a roulette's sound), then every field to its reset value.
  void reset() override;
  void update(float dt) override;
  // The power-up manager set heldKind and count; immediate skips the roulette.
  void startCycling(bool immediate);
  void finishCycling();
  void useHeldPowerup();
  void clearHeldPowerup();
  bool isSafetyCarBlocked() const;
  bool holdsAnything() const { return heldKind != kNone; }

  int32_t heldKind = kNone;
  int32_t queuedKind = kNone;
  int32_t queuedCount = 0;  // the shots the queued kind will bring (3 for a triple), shown meanwhile
  int32_t count = 0;
  int32_t state = kUnset;
  float stateTime = 0.0f;
  float useCooldown = 0.0f;
  bool used = false;
  bool reroll = false;  // the kart's reroll flag: the roulette's times are the reroll ones

private:
  // The game values the roulette and the cooldown read, resolved at initialise (null: reads 0).
  struct Timings {
    const GameValueEntry* maximumCycle = nullptr;
    const GameValueEntry* minimumCycle = nullptr;
    const GameValueEntry* minimumRerollCycle = nullptr;
    const GameValueEntry* useCooldown = nullptr;
  };

  void notifyReady();
  void showDisplay(int32_t displayState, int32_t displayCount);
  void gameSound(int32_t id);
  void notifyAi();

  Timings m_timings;
};

class KartPowerupWarningModule : public KartModule {
public:
  static constexpr uint32_t kMaxWatch = 9;
  static constexpr uint32_t kMaxWarnings = 8;
  struct Warning {
    const WeaponPowerupComponent* weapon;
    KtVector4 position;
    float distanceSq;  // beyond the minimum radius
    float side;        // -1..1, negative to the right
    float distance;    // normalised 0..1
    float score;
  };

  void initialise(Kart& owner) override;
  void update(float dt) override;
  void shutdown() override;

  int32_t watchKinds[kMaxWatch] = {};
  uint32_t watchCount = 0;
  Warning warnings[kMaxWarnings] = {};
  uint32_t warningCount = 0;
  const Warning* order[kMaxWarnings] = {};

private:
  // The detection's game values, resolved at initialise (null: reads 0).
  struct Detection {
    const GameValueEntry* forwardAdjust = nullptr;
    const GameValueEntry* minimumRadius = nullptr;
    const GameValueEntry* maximumRadius = nullptr;
    const GameValueEntry* halfAngle = nullptr;
    const GameValueEntry* distanceBias = nullptr;
    const GameValueEntry* angleBias = nullptr;
  };

  // 1 when the weapon at w is listed; 12 (not listed) when the list is full.
  int32_t consider(const WeaponPowerupComponent* weapon, const KtVector4& w);
  bool onRouteAhead(const KtVector4& w, float maxRadius) const;

  Detection m_detection;
};
