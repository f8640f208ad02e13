// The power-up messages (category 4) as peers send them: the first byte picks the id (16 plus
// the byte modulo 19, so the unused ids 24, 25, 28 and 30 come too), the rest is the payload,
// read through the field schemas by the receivers (no kart system: every kart index finds none).
// Two trap bubbles of other peers are live (owner 0, sequence 0 and owner 2, sequence 1), so the
// weapon messages 19-23 reach them, two safety cars likewise (owner 0, sequence 2 and owner 2,
// sequence 3), so message 33 queues states on them, and two rain clouds (one spawned here,
// one of owner 2, sequence 5), which message 26 reaches; a frame follows.
#include "framework/network/network_messaging.h"
#include "kt_fuzz_counting_control.h"
#include "network/net_field_schema.h"
#include "weapons/spawning/world_object_spawn_system.h"
#include "weapons/powerups/powerup_message_handlers.h"
#include "weapons/weapons/oil_splat_powerup_component.h"
#include "weapons/weapons/race_system_weapons.h"
#include "weapons/weapons/rain_cloud_powerup_component.h"
#include "weapons/weapons/safety_car_powerup_component.h"
#include "world/render/kt_model_component.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {
// Hands each object made one bubble, then one safety car, then one rain cloud (the pools are
// built in type order).
class BubbleControl : public CountingControl {
public:
  uint32_t findComponents(KtWorldObjectHandle, const KtObjectTypeInfo* type, KtGameComponent** out, uint32_t max) override {
    // the spawns ask for their power-up; a weapon asking for its model (its bloom) finds none
    if (type == &KtModelComponent::s_typeInfo || next == 6 || max == 0) return 0;
    out[0] = next < 2   ? static_cast<KtGameComponent*>(&bubbles[next])
             : next < 4 ? static_cast<KtGameComponent*>(&cars[next - 2])
                        : static_cast<KtGameComponent*>(&clouds[next - 4]);
    ++next;
    return 1;
  }
  OilSplatPowerupComponent bubbles[2];
  SafetyCarPowerupComponent cars[2];
  RainCloudPowerupComponent clouds[2];
  uint32_t next = 0;
};

bool finite(const KtVector4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // a session of one: both bubbles are simulated elsewhere and follow what arrives
  LoopbackNetworkHub hub(1);
  NetworkMessaging device(&hub, 1);
  NetworkMessaging::install(&device);
  RaceSystemWeapons weapons;
  WorldObjectSpawnSystem spawns;
  BubbleControl control;
  spawns.setObjectControl(&control);
  weapons.setSpawnSystem(&spawns);
  spawns.setTypeSettings(kWOSSOilSlick, {2});
  spawns.requestType(kWOSSOilSlick);
  spawns.setTypeSettings(kWOSSSafetyCar, {2});
  spawns.requestType(kWOSSSafetyCar);
  spawns.setTypeSettings(kWOSSRainCloud, {2});
  spawns.requestType(kWOSSRainCloud);
  spawns.buildPools();
  WeaponLaunchRecord record;
  (void)weapons.spawnWeapon(kWeaponOilSlick, record);
  WOSSSpawnContext remote = WOSSSpawnContext::weapon(record);
  remote.type = kWOSSOilSlick, remote.ownerId = 2, remote.sequence = 1;
  (void)spawns.spawnRemote(remote);
  (void)weapons.spawnWeapon(kWeaponSafetyCar, record);
  WOSSSpawnContext remoteCar = WOSSSpawnContext::weapon(record);
  remoteCar.type = kWOSSSafetyCar, remoteCar.ownerId = 2, remoteCar.sequence = 3;
  (void)spawns.spawnRemote(remoteCar);
  (void)weapons.spawnWeapon(kWeaponRainCloud, record);
  WOSSSpawnContext remoteCloud = WOSSSpawnContext::weapon(record);
  remoteCloud.type = kWOSSRainCloud, remoteCloud.ownerId = 2, remoteCloud.sequence = 5;
  (void)spawns.spawnRemote(remoteCloud);
  PowerupMessageHandlers handlers(device);
  if (handlers.registerHandlers() != 0) __builtin_trap();
  NetworkMessage message;
  message.id = 16u + data[0] % 19u;
  message.sender = 2;
  message.payload.assign(data + 1, data + size);
  (void)device.router().dispatch(message);
  // the schema reader alone: what it accepts stays within each field's range
  PowerupNetMessage read(message.id);
  if (const NetField* schema = PowerupNetMessage::schema(message.id);
      schema != nullptr && NetFieldSchema::fromBytes(message.payload, &read, schema, "fuzz") == 0) {
    if (read.kartIndex > 12 || read.use.ownerIndex > 12 || read.use.kind > 19 || read.weaponType > 9 || read.count > 4)
      __builtin_trap();
  }
  if (spawns.update(1.0f / 60.0f) != 0) __builtin_trap();
  for (const OilSplatPowerupComponent& bubble : control.bubbles)
    if (!finite(bubble.getPosition()) || !finite(bubble.velocity)) __builtin_trap();
  for (const SafetyCarPowerupComponent& car : control.cars) {
    // only states with behaviour are ever queued or entered
    for (uint32_t i = 0; i < car.pending.count(); ++i)
      if (!SafetyCarPowerupComponent::acceptsNetState(static_cast<uint32_t>(car.pending[i]))) __builtin_trap();
    if (car.currentState != kSafetyCarNone && !SafetyCarPowerupComponent::acceptsNetState(static_cast<uint32_t>(car.currentState)))
      __builtin_trap();
  }
  // no kart exists: no message names a victim, and the clouds stay where they are
  for (const RainCloudPowerupComponent& cloud : control.clouds)
    if (cloud.victim != nullptr || !finite(cloud.position)) __builtin_trap();
  handlers.unregisterHandlers();
  spawns.destroyPools();
  // The cars' drivers and helmets go with the world, as at a world stop.
  for (SafetyCarPowerupComponent& car : control.cars)
    for (KtWorldObjectHandle rider : {car.helmetObject, car.driverObject})
      if (rider != nullptr) control.destroy(rider);
  if (control.live != 0) __builtin_trap();
  NetworkMessaging::install(nullptr);
  return 0;
}
