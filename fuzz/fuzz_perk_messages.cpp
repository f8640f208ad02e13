// The perk messages (category 16, ids 91 to 97) as peers send them: the first byte picks the id
// (91 plus the byte modulo 7), the second the sender and whether a session is open (peer 1 owns
// entrant 3, this device is peer 2 and owns entrant 5), the rest is the payload, read through the
// field schemas by the handlers into the entrants' blocks and machines: node 40 is an effect with
// a handler and a repeater, 41 an instant, 42 a handler (a node of the wrong class for 95 to 97).
#include "base/core/memory/kt_memory_system.h"
#include "framework/network/network_messaging.h"
#include "network/net_field_schema.h"
#include "progression/entrants/entrant.h"
#include "progression/perks/perk_nodes.h"
#include "progression/perks/perk_nodes_database.h"
#include "progression/perks/perk_net_messages.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  LoopbackNetworkHub hub(1);
  NetworkMessaging owner(&hub, 1), self(&hub, 2);
  NetworkMessaging offline;
  NetworkMessaging& device = (data[1] & 1u) != 0 ? self : offline;
  NetworkMessaging::install(&device);
  if (PerkNetMessages::registerHandlers(device.router()) != 0) __builtin_trap();
  PerkNodesDatabase database(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), 1);
  PerkEffect perk;
  perk.id = 40, perk.Lifetime = 5.0f, perk.Duplication = 2;
  PerkHandler handler;
  handler.id = 42;
  PerkRepeater repeater;
  perk.append(&handler);
  perk.append(&repeater);
  PerkInstant instant;
  instant.id = 41;
  (void)database.registerNode(&perk);
  (void)database.registerNode(&instant);
  (void)database.registerNode(&handler);
  Entrant remote, local;
  remote.id = 3, remote.peerId = 1;
  local.id = 5, local.slotIndex = 1;
  EntrantIterator::add(&remote);
  EntrantIterator::add(&local);
  NetworkMessage message;
  message.id = 91u + data[0] % 7u;
  message.sender = data[1] >> 1;
  message.payload.assign(data + 2, data + size);
  (void)device.router().dispatch(message);
  // what the readers accept stays within each field's range
  PerkNetMessage read(message.id);
  if (NetFieldSchema::fromBytes(message.payload, &read, PerkNetMessage::schema(message.id), "fuzz") == 0 &&
      (read.entrant > 12 || read.index > 97 || read.other > 12 || read.amount > 8 || read.perk > PerkNetMessage::kNoPerk))
    __builtin_trap();
  for (Entrant* e : {&remote, &local}) {
    // one message starts one effect at most, and only ever the effect node
    if (e->perkMachine.effectCount > 1 || (e->perkMachine.effects != nullptr && e->perkMachine.effects->node != &perk)) __builtin_trap();
    if (e->perkMachine.iconEffect != nullptr && e->perkMachine.iconEffect != &perk) __builtin_trap();
    e->perkMachine.update(0.5f);
    e->perkMachine.clear();
    if (e->perkMachine.handlerCount != 0 || e->perkMachine.repeaterCount != 0) __builtin_trap();
  }
  EntrantIterator::remove(&local);
  EntrantIterator::remove(&remote);
  database.unregisterNode(&handler);
  database.unregisterNode(&instant);
  database.unregisterNode(&perk);
  PerkNetMessages::unregisterHandlers(device.router());
  NetworkMessaging::install(nullptr);
  return 0;
}
