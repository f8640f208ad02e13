// The damage race system: kart damage counts while a race of a mode that runs it goes on.
#include "race/race_system_damage.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/message_system.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"

KT_DEFINE_TYPE(RaceSystemDamage, "DamageSystem", &RaceGameSubsystem::s_typeInfo);

namespace {
RaceSystemDamage* g_damageRace = nullptr;
} // namespace

RaceSystemDamage::RaceSystemDamage() { g_damageRace = this; }

// The restart delegate unsubscribes itself.
RaceSystemDamage::~RaceSystemDamage() {
  if (g_damageRace == this) g_damageRace = nullptr;
}

GameSubsystem* RaceSystemDamage::make(KtIAllocPool* heap) { return ktPoolNew<RaceSystemDamage>(heap); }

RaceSystemDamage* RaceSystemDamage::get() { return g_damageRace; }

void RaceSystemDamage::enableAllKarts(bool on) {
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) it.current->damage.setEnabled(on);
}

void RaceSystemDamage::onRaceActivate() {
  MessageSystem* bus = MessageSystem::get();
  if (bus != nullptr && m_restart.hash == 0 && bus->subscribe("RACE_FLOW_RESTART", &m_restart) != 0)
    KtLog::warning("GAME", "RaceSystemDamage: restarts will not repair the karts\n");
  // The karts' switch reads the flag: it is up before they are told.
  active = 1;
  enableAllKarts(true);
}

void RaceSystemDamage::onRaceDeactivate() {
  repairAllKarts();
  if (m_restart.hash != 0) {
    if (MessageSystem* bus = MessageSystem::get()) bus->unsubscribe(m_restart.hash, &m_restart);
    m_restart.hash = 0;
  }
  // Still active, so the switch takes.
  enableAllKarts(false);
  active = 0;
}

KtErrorCode RaceSystemDamage::shutdown() {
  if (active != 0) onRaceDeactivate();
  return 0;
}

void RaceSystemDamage::onRaceRestart(MessageRecord*) {
  if (active == 0) return;
  enableAllKarts(true);
  repairAllKarts();
}

void RaceSystemDamage::repairAllKarts() {
  if (active == 0) return;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    const Entrant* entrant = it.current->entrant;
    if (entrant != nullptr && entrant->playModifiers.getFlag(PlayModifierData::kStartDamaged)) continue;
    it.current->damage.finishRepair(true);
  }
}
