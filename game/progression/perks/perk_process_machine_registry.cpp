// The registry of perk machines: the race's preparation of every entrant's perks.
#include "progression/perks/perk_process_machine_registry.h"

#include "framework/database/driver_database_entries.h"
#include "framework/game_services.h"
#include "framework/player.h"
#include "progression/entrants/entrant.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/perks/perk_process_machine.h"
#include "ui/system/ui_tutorial_flags.h"

// Keeps an intrusive doubly linked list of perk machines, threaded through the machines' own link
// fields, so linking allocates nothing and a machine must be unlinked before it is destroyed.
// prepare walks the entrants, links each machine and hands it the instance pool, then fills in the
// trees for a local player. update walks the list rather than the entrants, so a machine gets its
// frame here only while linked. clear undoes the preparation through the entrants first and then
// through whatever the list still holds.
KT_DEFINE_TYPE(PerkProcessMachineRegistry, "PerkProcessMachineRegistry", &KtOtiNullClass);

namespace {
PerkProcessMachineRegistry* s_registry = nullptr;
} // namespace

PerkProcessMachineRegistry::PerkProcessMachineRegistry(KtIAllocPool* instancePool) : pool(instancePool) {
  if (s_registry == nullptr) s_registry = this;
}

// Only the links are undone here: the machines live in their entrants and keep their trees until
// their own clear.
PerkProcessMachineRegistry::~PerkProcessMachineRegistry() {
  while (head != nullptr) unlink(*head);
  if (s_registry == this) s_registry = nullptr;
}

PerkProcessMachineRegistry* PerkProcessMachineRegistry::get() { return s_registry; }

void PerkProcessMachineRegistry::link(PerkProcessMachine& machine) {
  if (machine.linked) return;
  machine.registryPrev = nullptr;
  machine.registryNext = head;
  if (head != nullptr) head->registryPrev = &machine;
  head = &machine;
  machine.linked = true;
  ++count;
}

void PerkProcessMachineRegistry::unlink(PerkProcessMachine& machine) {
  // A lone machine has two null links, just like an unlisted one; the flag tells them apart and
  // keeps a second unlink from lowering count twice.
  if (!machine.linked) return;
  if (machine.registryPrev != nullptr) machine.registryPrev->registryNext = machine.registryNext;
  else if (head == &machine) head = machine.registryNext;
  if (machine.registryNext != nullptr) machine.registryNext->registryPrev = machine.registryPrev;
  machine.registryPrev = machine.registryNext = nullptr;
  machine.linked = false;
  --count;
}

void PerkProcessMachineRegistry::prepare() {
  for (EntrantIterator it = EntrantIterator::begin(); Entrant* entrant = it.get(); it.next()) {
    PerkProcessMachine& machine = entrant->perkMachine;
    // a second initialise rebuilds the trees rather than adding a second copy of each
    if (machine.linked) machine.clear();
    link(machine);
    machine.setPool(pool);
    const Player* player = entrant->player;
    if (player != nullptr && player->isLocal()) prepareLocal(machine);
  }
}

void PerkProcessMachineRegistry::prepareLocal(PerkProcessMachine& machine) {
  Entrant& entrant = *machine.getEntrant();
  const PlayerProfile* profile = entrant.player->profile;
  // These flags come before the early returns below, so they are set even when no trees are built.
  machine.setFlagZero(false);
  machine.setRaceStartFlags();
  machine.setDriverLevelFlag(entrant.player->level);
  if (disablePerkConfigurator) return;
  if (const DriverLiveryDatabaseEntry* outfit = entrant.getDriverLivery())
    if (const JumpsuitDescription* jumpsuit = JumpsuitDatabase::findJumpsuit(outfit->EffectKey)) machine.addJumpsuit(jumpsuit);
  if (const KartLiveryDatabaseEntry* kart = entrant.getKartLivery())
    if (const LiveryDescription* livery = LiveryDatabase::findLivery(kart->EffectKey)) machine.addLivery(livery);
  // the first race's tutorial runs without equipped perks and assists
  if (UiTutorials::shouldShow(0) != 0 || profile == nullptr) return;
  // The slot number becomes the value of the perk's handlers and effects, which keeps the same
  // effect from two slots apart in startEffect.
  for (uint32_t slot = 0; slot < 3; ++slot) {
    const uint32_t id = profile->driver.getEquippedPerk(static_cast<int32_t>(entrant.driverRow), slot);
    if (id == 0) continue;
    if (const PerkDescription* perk = PerkDatabase::findDescription(id)) machine.addPerk(perk, static_cast<int32_t>(slot));
  }
  uint32_t assists = 0;
  // Roots are pushed at the head of their list, so counting down leaves slot 0 first.
  for (int32_t slot = 2; slot >= 0; --slot) {
    const ProfileDriver::Assist& equipped = profile->driver.equipedPlayAssists[slot];
    if (equipped.id == ProfileDriver::kNoId) continue;
    if (const AssistDescription* assist = AssistDatabase::findAssist(equipped.effectId)) {
      machine.addAssist(assist, PerkProcessMachine::kFirstAssistValue + slot);
      ++assists;
    }
  }
  machine.values.readable.setValue(4, static_cast<float>(assists));
}

// The next link is read after the machine's update, so an update that unlinked its own machine
// would end the walk early.
void PerkProcessMachineRegistry::update(float dt) {
  for (PerkProcessMachine* machine = head; machine != nullptr; machine = machine->registryNext) machine->update(dt);
}

void PerkProcessMachineRegistry::clear() {
  for (EntrantIterator it = EntrantIterator::begin(); Entrant* entrant = it.get(); it.next()) {
    entrant->perkMachine.setFlagZero(false);
    entrant->perkMachine.clear();
    // The machine's clear leaves the link alone, so unlinking is a separate step; it does nothing
    // for a machine that was not linked.
    unlink(entrant->perkMachine);
  }
  // machines whose entrant left the list before the race ended
  while (head != nullptr) {
    head->clear();
    unlink(*head);
  }
}
