// The fuel race system: the karts' tanks.
#include "race/race_system_fuel.h"

#include "base/core/memory/kt_pool_new.h"
#include "framework/message_subscriptions.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "race/systems/race_system_vfx_spawner.h"

#include <cstring>

// Switches the karts' fuel modules on for a race and passes damage, pick-ups and drops on to them.
// Activation subscribes to the messages, then enables and resets each tank; deactivation turns
// effects, messages and tanks off again. The fuel level is kept by each kart's own module, so this
// class holds just the active flag and its message delegates.
KT_DEFINE_TYPE(RaceSystemFuel, "FuelSystem", &RaceGameSubsystem::s_typeInfo);

namespace {
RaceSystemFuel* g_fuelRace = nullptr;
} // namespace

RaceSystemFuel::RaceSystemFuel() { g_fuelRace = this; }

RaceSystemFuel::~RaceSystemFuel() {
  // The delegates are members, so they have to leave the message system before the object goes.
  subscribe(false);
  // Cleared only while it still points here: an instance made later has taken the pointer over and
  // keeps it.
  if (g_fuelRace == this) g_fuelRace = nullptr;
}

RaceSystemFuel* RaceSystemFuel::get() { return g_fuelRace; }

GameSubsystem* RaceSystemFuel::make(KtIAllocPool* heap) { return ktPoolNew<RaceSystemFuel>(heap); }

void RaceSystemFuel::enableKarts() {
  active = 1;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    it.current->getFuelModule().enabled = true;
    it.current->getFuelModule().reset();
  }
}

void RaceSystemFuel::onRaceActivate() {
  subscribe(true);
  enableKarts();
  if (RaceSystemVFXSpawner* vfx = RaceSystemVFXSpawner::get())
    for (uint32_t kind : {kFuelSpawnEffect, kFuelDespawnEffect, kFuelPickupEffect}) vfx->enableKind(kind);
}

void RaceSystemFuel::onRaceDeactivate() {
  if (RaceSystemVFXSpawner* vfx = RaceSystemVFXSpawner::get())
    for (uint32_t kind : {kFuelSpawnEffect, kFuelDespawnEffect, kFuelPickupEffect}) vfx->kindEnabled[kind] = 0;
  subscribe(false);
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) it.current->getFuelModule().enabled = false;
  active = 0;
}

void RaceSystemFuel::subscribe(bool on) {
  const MessageSubscription kEvents[] = {{"RACE_FLOW_START", &m_start},   {"RACE_FLOW_RESTART", &m_restart},
                                         {"RACE_FLOW_FINISHED", &m_finished}, {"RACE_FLOW_QUIT", &m_quit},
                                         {"KARTDAMAGED", &m_damaged}};
  subscribeMessages(kEvents, 5, on, "RaceSystemFuel");
}

void RaceSystemFuel::onKartDamaged(MessageRecord* record) {
  // The payload is one kart pointer right behind the header; a shorter record would be read past
  // its end.
  if (record == nullptr || record->size < sizeof(MessageRecord) + sizeof(Kart*)) return;
  Kart* kart = nullptr;
  // Copied bytewise, so the payload needs no particular alignment.
  std::memcpy(&kart, reinterpret_cast<const uint8_t*>(record) + sizeof(MessageRecord), sizeof(kart));
  if (kart != nullptr) kart->getFuelModule().onDamaged();
}

void RaceSystemFuel::addFuel(Kart* kart, float amount) {
  if (kart != nullptr) kart->getFuelModule().addFuel(amount);
}

void RaceSystemFuel::drop(Kart* kart) {
  if (kart != nullptr) kart->getFuelModule().dropFuel();
}
