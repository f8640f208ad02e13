// The pick-ups' messages 65-67 as a peer receives them: the first byte picks the id and the
// sender, the rest is the payload, dispatched through the router to a pick-up system holding three
// pick-ups, on a host of a two-peer session with one kart (its entrant on this peer or the other,
// by the first byte's top bit). Whatever arrives, the pick-ups stay in their states and a pit
// repair costs the kart at most one repair's stars.
#include "base/core/memory/kt_memory_system.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"
#include "race/damage/pit_lane_component.h"
#include "race/pickups/pickup_component.h"
#include "race/pickups/pickup_net_messages.h"
#include "race/pickups/race_system_pickup.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  LoopbackNetworkHub hub(1);
  NetworkMessaging host(&hub, 1), client(&hub, 2);
  {
    KartSystem karts;
    Kart kart(nullptr);
    Entrant entrant;
    entrant.peerId = (data[0] & 0x80) != 0 ? 2 : 0;
    entrant.currencies.setValue(RaceCurrencyWallet::kStars, 4);
    kart.setEntrant(&entrant, false, false);
    kart.setLocal(entrant.peerId == 0);
    if (karts.create(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), nullptr) != 0) __builtin_trap();
    if (karts.registerKart(&kart) != 1) __builtin_trap();  // the count of karts
    RaceSystemPickup system;
    system.setNetwork(&host);
    if (system.initialise() != 0) __builtin_trap();
    PickupComponentBase pickups[3] = {PickupComponentBase(&system), PickupComponentBase(&system), PickupComponentBase(&system)};
    for (int32_t i = 0; i < 3; ++i) {
      pickups[i].placementId = i;
      pickups[i].state = PickupComponentBase::kAvailable;
      if (system.registerPickup(&pickups[i]) != 0) __builtin_trap();
    }
    NetworkMessage message;
    message.id = PickupNetMessage::kCollect + (data[0] & 0x0F) % 3;
    message.sender = 1 + (data[0] >> 4) % 3;
    message.payload.assign(data + 1, data + size);
    (void)host.router().dispatch(message);
    (void)system.update(0.1f);
    for (const PickupComponentBase& pickup : pickups)
      if (pickup.state != PickupComponentBase::kAvailable && pickup.state != PickupComponentBase::kCollected) __builtin_trap();
    const uint32_t stars = entrant.currencies.getRecord(RaceCurrencyWallet::kStars);
    const int32_t cost = PitLaneComponent::getRepairCost();
    if (stars != 4 && stars != 4 - static_cast<uint32_t>(cost)) __builtin_trap();
    for (PickupComponentBase& pickup : pickups) (void)system.unregisterPickup(&pickup);
    (void)system.shutdown();
    (void)karts.unregisterKart(&kart);
    kart.setEntrant(nullptr, false, false);
  }
  hub.pump();
  return 0;
}
