// The program's scripted race scenarios: power-up uses at set times through the power-up manager.
#include "race/flow/kart_race_scenario.h"

#include "base/core/kt_log.h"
#include "game_module.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "kart/weapon_launch_record.h"
#include "progression/entrants/entrant.h"
#include "progression/powerups/powerup_kind.h"
#include "race/race_system_fuel.h"
#include "weapons/powerups/powerup_manager.h"

#include <cstring>

namespace {
struct Asked {
  bool fuel = false, wet = false, bubble = false, projectiles = false, balloonRocket = false, rainCloud = false;
  int32_t firedKind = -1;  // kart 0's power-up, -1 for none
};
Asked g_asked;
constexpr float kUseTime = 1.0f;  // s after the green light: the field is under way, kart 1 has karts behind it

Asked& ask() { return g_asked; }
} // namespace

void KartRaceScenario::enableFuel() { ask().fuel = true; }
void KartRaceScenario::enableWetWeather() { ask().wet = true; }
void KartRaceScenario::enableTrapBubble() { ask().bubble = true; }
void KartRaceScenario::enableBubbles() { ask().projectiles = true; }
void KartRaceScenario::enableBalloonRocket() { ask().balloonRocket = true; }
void KartRaceScenario::enableRainCloud() { ask().rainCloud = true; }
void KartRaceScenario::reset() { g_asked = Asked(); }

bool KartRaceScenario::setFiredKind(const char* name) {
  for (int32_t kind = 0; kind < static_cast<int32_t>(PowerupKinds::kCount); ++kind) {
    const char* known = PowerupKinds::getName(kind);
    if (known == nullptr || name == nullptr || std::strcmp(known, name) != 0) continue;
    ask().firedKind = kind;
    return true;
  }
  return false;
}

void KartRaceScenario::begin(GameModule* game) {
  RaceSystemFuel* fuel = game != nullptr ? dynamic_cast<RaceSystemFuel*>(game->getRaceSystemFuel()) : RaceSystemFuel::get();
  if (!g_asked.fuel || fuel == nullptr) return;
  fuel->enableKarts();
  KtLog::outputArgs("GAME", "Race scenario: a fuel race\n");
}

void KartRaceScenario::update(KartSystem& system, PowerupManager& manager, bool green, float time, float dt) {
  // the grid waits for the lights: a use there would come before the race it is meant for
  if (!green) return;
  Kart* bringer = system.getKart(0);
  if (g_asked.wet && !m_wetUsed && bringer != nullptr) {
    m_wetUsed = true;
    KtLog::outputArgs("GAME", "Race scenario: wet weather from kart 0 at %.2f s\n", static_cast<double>(time));
    manager.dispatchHit(WeaponLaunchRecord::build(*bringer, kWetWeather, time));
    m_wetRunning = manager.wetWeather.active != 0;
  } else if (m_wetRunning && manager.wetWeather.active == 0) {
    m_wetRunning = false;
    // ended by this frame's update: its time is the frame's end
    KtLog::outputArgs("GAME", "Race scenario: the wet weather ends at %.2f s\n", static_cast<double>(time + dt));
  }
  Kart* dropper = system.getKart(1);
  if (g_asked.bubble && !m_bubbleUsed && time >= kUseTime && dropper != nullptr) {
    m_bubbleUsed = true;
    KtLog::outputArgs("GAME", "Race scenario: a trap bubble from kart 1 at %.2f s\n", static_cast<double>(time));
    manager.dispatchHit(WeaponLaunchRecord::build(*dropper, kBubbleTrap, time));
  }
  Kart* shooter = system.getKart(0);
  if (g_asked.firedKind >= 0 && !m_fired && time >= kUseTime && shooter != nullptr) {
    m_fired = true;
    KtLog::outputArgs("GAME", "Race scenario: kart 0 fires %s at %.2f s\n", PowerupKinds::getName(g_asked.firedKind),
                      static_cast<double>(time));
    manager.dispatchHit(WeaponLaunchRecord::build(*shooter, g_asked.firedKind, time));
  }
  if (g_asked.projectiles) useProjectiles(system, manager, time);
  if (g_asked.balloonRocket) useBalloonRocket(system, manager, time);
  if (g_asked.rainCloud && !m_rainCloudUsed && time >= kUseTime) {
    m_rainCloudUsed = true;
    if (Kart* user = system.getKart(3)) {
      KtLog::outputArgs("GAME", "Race scenario: a rain cloud from kart 3 at %.2f s\n", static_cast<double>(time));
      manager.dispatchHit(WeaponLaunchRecord::build(*user, kRainCloud, time));
    }
  }
}

// Half a second apart: kart 3's homing bubble from the back of the grid, kart 2's ricochet
// bubble, kart 1's energy bubble, kart 0's Bounce; then kart 1 presses use again, which pulses
// its bubble where it is (its power-up stays locked while the bubble is out).
void KartRaceScenario::useProjectiles(KartSystem& system, PowerupManager& manager, float time) {
  struct Shot {
    int32_t kart;
    int32_t kind;  // -1: the use button
    const char* name;
  };
  static const Shot kShots[] = {{3, kHomingProjectile, "a homing bubble"}, {2, kRicochetProjectile, "a ricochet bubble"},
                                {1, kEnergyProjectile, "an energy bubble"}, {0, kBounce, "a Bounce"},
                                {1, -1, "the energy bubble set off"}};
  constexpr uint8_t kShotCount = sizeof(kShots) / sizeof(kShots[0]);
  for (uint8_t i = m_projectilesUsed; i < kShotCount && time >= kUseTime + 0.5f * static_cast<float>(i); ++i) {
    const Shot& shot = kShots[i];
    Kart* user = system.getKart(shot.kart);
    m_projectilesUsed = static_cast<uint8_t>(i + 1);
    if (user == nullptr || (shot.kind < 0 && (user->getEntrant() == nullptr || user->getEntrant()->powerupStatus.locked == 0))) continue;
    KtLog::outputArgs("GAME", "Race scenario: %s by kart %d at %.2f s\n", shot.name, shot.kart, static_cast<double>(time));
    if (shot.kind < 0)
      user->onUse();
    else
      manager.dispatchHit(WeaponLaunchRecord::build(*user, shot.kind, time));
  }
}

// Kart 1's balloons, kart 2's bottle rocket half a second later, kart 3's safety car after a second.
void KartRaceScenario::useBalloonRocket(KartSystem& system, PowerupManager& manager, float time) {
  struct Use {
    int32_t kart;
    int32_t kind;
    const char* name;
    float delay;
  };
  static const Use kUses[] = {
      {1, kBalloon, "balloons", 0.0f}, {2, kBottleRocket, "a bottle rocket", 0.5f}, {3, kSafetyCar, "a safety car", 1.0f}};
  for (uint8_t i = m_balloonRocketUsed; i < 3 && time >= kUseTime + kUses[i].delay; ++i) {
    const Use& use = kUses[i];
    Kart* user = system.getKart(use.kart);
    m_balloonRocketUsed = static_cast<uint8_t>(i + 1);
    if (user == nullptr) continue;
    KtLog::outputArgs("GAME", "Race scenario: %s from kart %d at %.2f s\n", use.name, use.kart, static_cast<double>(time));
    manager.dispatchHit(WeaponLaunchRecord::build(*user, use.kind, time));
  }
}
