// The fuel race system: the karts' tanks in a fuel race, the fuel pick-ups and drops.
#pragma once

#include "framework/game_stand_in_systems.h"
#include "framework/message_system.h"

#include <cstdint>

class KtIAllocPool;
class Kart;

// Fuel races ("Refuel"): while the race is active every kart's tank is on, a damaged kart loses
// fuel, and the fuel pick-ups and drops reach the karts.
class RaceSystemFuel : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  // The race spawner's fuel effects, on while the system is active.
  static constexpr uint32_t kFuelSpawnEffect = 8, kFuelDespawnEffect = 9, kFuelPickupEffect = 10;

  RaceSystemFuel();
  ~RaceSystemFuel() override;
  // The process's fuel race system, null when none exists.
  static RaceSystemFuel* get();
  // The maker the program installs for GameModule's "RaceSystemFuel"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  // Hears "KARTDAMAGED", turns every kart's tank on and the fuel effects with it.
  void onRaceActivate() override;
  // The reverse: effects off, deaf, every tank off.
  void onRaceDeactivate() override;
  // Every kart of the kart system gets its tank, full at the starting fuel; active is set.
  void enableKarts();
  // A fuel pick-up refills the kart; a fuel drop takes from it. Nothing for a null kart.
  static void addFuel(Kart* kart, float amount);
  static void drop(Kart* kart);
  // "KARTDAMAGED" {Kart*}: the kart's tank takes its damage loss.
  void onKartDamaged(MessageRecord* record);
  uint8_t active = 0;

private:
  void subscribe(bool on);
  void onRaceFlow(MessageRecord* record) { (void)record; }

  MessageDelegate m_start{MessageDelegate::Callback::fromMember(this, &RaceSystemFuel::onRaceFlow)};
  MessageDelegate m_restart{MessageDelegate::Callback::fromMember(this, &RaceSystemFuel::onRaceFlow)};
  MessageDelegate m_finished{MessageDelegate::Callback::fromMember(this, &RaceSystemFuel::onRaceFlow)};
  MessageDelegate m_quit{MessageDelegate::Callback::fromMember(this, &RaceSystemFuel::onRaceFlow)};
  MessageDelegate m_damaged{MessageDelegate::Callback::fromMember(this, &RaceSystemFuel::onKartDamaged)};
};
