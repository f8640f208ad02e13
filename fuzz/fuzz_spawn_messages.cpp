// The spawn pools' messages 76-80 as a peer receives them: the first byte picks the id, the rest
// is the payload, dispatched through the router to a spawn system with three small pools.
// Whatever arrives, no pool holds more live objects than it has, and every object goes at the end.
#include "framework/network/network_messaging.h"
#include "kt_fuzz_counting_control.h"
#include "weapons/spawning/world_object_spawn_system.h"

#include <cstddef>
#include <cstdint>

namespace {
float zeroClock() { return 0.0f; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  CountingControl control;
  NetworkMessaging device;
  {
    WorldObjectSpawnSystem system;
    system.setObjectControl(&control);
    system.setNetwork(&device);
    system.setRaceClock(&zeroClock);
    if (system.initialise() != 0) __builtin_trap();
    for (uint32_t type : {kWOSSTrophy, kWOSSOilSlick, kWOSSBottleRocket}) {
      system.setTypeSettings(type, {2, true, 1.0f, 1.0f, false});
      system.requestType(type);
    }
    system.buildPools();
    NetworkMessage message;
    message.id = WOSSSpawnContext::kBase + data[0] % 5;
    message.sender = 7;
    message.payload.assign(data + 1, data + size);
    (void)device.router().dispatch(message);
    (void)system.update(0.1f);
    for (uint32_t type = 0; type < kWOSSTypeCount; ++type)
      if (const WOSSPool* pool = system.getPool(type); pool != nullptr && pool->liveList.count > pool->capacity) __builtin_trap();
    (void)system.shutdown();
  }
  if (control.live != 0) __builtin_trap();
  return 0;
}
