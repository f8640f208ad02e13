// One use handler per kind: spawn a weapon, start a kart effect, the manager's effects, a repair.
#include "weapons/powerups/powerup_manager.h"

#include "base/core/memory/kt_pool_new.h"
#include "kart/kart.h"
#include "weapons/powerups/repair_powerup_component.h"

namespace {
// Spawns a weapon of its type from the record; the kinds that keep their weapon keep it.
class WeaponUseHandler : public PowerupUseHandler {
public:
  // One class serves every kind that differs only in the weapon type it spawns; keeps is true for
  // the safety car and the rain cloud.
  WeaponUseHandler(PowerupManager& manager, int32_t kind, int32_t weaponType, bool keeps)
      : PowerupUseHandler(manager), m_kind(kind), m_type(weaponType), m_keeps(keeps) {}
  int32_t kind() const override { return m_kind; }
  int32_t activate(const WeaponLaunchRecord& record) override {
    WeaponPowerupComponent* weapon = WeaponSpawner::get().spawnWeapon(m_type, record);
    // Each use overwrites kept with what the spawner returned, so it refers to the latest use
    // only.
    if (m_keeps) kept = weapon;
    // Without an owner the weapon is still spawned; just the screen effect, which needs an
    // entrant, is left out.
    if (record.owner != nullptr) m_manager.playScreenEffect(record.owner->getEntrant(), record.kind);
    return 1;
  }

private:
  int32_t m_kind, m_type;
  bool m_keeps;
};

// Bounce spawns from its own copy of the record.
class BounceUseHandler : public PowerupUseHandler {
public:
  using PowerupUseHandler::PowerupUseHandler;
  int32_t kind() const override { return kBounce; }
  int32_t activate(const WeaponLaunchRecord& record) override {
    const WeaponLaunchRecord copy = record;
    (void)WeaponSpawner::get().spawnWeapon(6, copy);
    if (record.owner != nullptr) m_manager.playScreenEffect(record.owner->getEntrant(), record.kind);
    return 1;
  }
};

// Spawns nothing: the whole use is a boost on the owner's kart.
class OverdriveUseHandler : public PowerupUseHandler {
public:
  // 1 * 16777216 + 2 = 16777218, so the two middle bytes are 0.
  static constexpr uint32_t kBoostWord = 16777218;  // high byte 1, low byte 2
  using PowerupUseHandler::PowerupUseHandler;
  int32_t kind() const override { return kOverdrive; }
  int32_t activate(const WeaponLaunchRecord& record) override {
    // Everything below acts on the owner, so a record without one ends here, still with 1.
    if (record.owner == nullptr) return 1;
    record.owner->applyBoost(kBoostWord);
    m_manager.playScreenEffect(record.owner->getEntrant(), record.kind);
    return 1;
  }
};

class BalloonUseHandler : public PowerupUseHandler {
public:
  using PowerupUseHandler::PowerupUseHandler;
  int32_t kind() const override { return kBalloon; }
  int32_t activate(const WeaponLaunchRecord& record) override {
    // A use starts a cluster, not one weapon, so the spawner looks after the balloons and kept
    // stays untouched.
    WeaponSpawner::get().startBalloonCluster(record);
    if (record.owner != nullptr) m_manager.playScreenEffect(record.owner->getEntrant(), record.kind);
    return 1;
  }
};

// The manager's two effects and the three kart effects play their screen effects themselves.
class EffectUseHandler : public PowerupUseHandler {
public:
  EffectUseHandler(PowerupManager& manager, int32_t kind) : PowerupUseHandler(manager), m_kind(kind) {}
  int32_t kind() const override { return m_kind; }
  int32_t activate(const WeaponLaunchRecord& record) override {
    Kart* owner = record.owner;
    // Goes by the kind the handler was made for, not by the record's.
    switch (m_kind) {
    // The manager's two effects get the record even when it has no owner. The three below live in
    // the kart, so they need one.
    case kWetWeather: m_manager.wetWeather.start(record); break;
    case kStatic: m_manager.staticEffect.start(record); break;
    case kTailwind:
      if (owner != nullptr) owner->getTailwindEffect().start(record);
      break;
    case kTeleport:
      if (owner != nullptr) owner->getPositionAdvanceEffect().start(record);
      break;
    case kBottleRocket:
      if (owner != nullptr) owner->getBottleRocketEffect().start(record);
      break;
    default: break;
    }
    return 1;
  }

private:
  int32_t m_kind;
};

// Repair spawns a world object from the pools and ties it to the owner's kart, instead of
// launching a weapon.
class RepairUseHandler : public PowerupUseHandler {
public:
  static constexpr int32_t kSpawnType = 1;  // the pools' RepairPowerup
  using PowerupUseHandler::PowerupUseHandler;
  int32_t kind() const override { return kRepair; }
  int32_t activate(const WeaponLaunchRecord& record) override {
    Kart* owner = record.owner;
    if (owner == nullptr) return 1;
    void* object = WeaponSpawner::get().spawnWorldObject(kSpawnType, *owner->getWorldTransform());
    // A failed spawn leaves before anything is changed: kept still refers to the earlier use, and
    // the kart's effect flag is not raised.
    if (object == nullptr) return 1;
    kept = object;
    // The spawner returns an untyped pointer. It is taken as the managed base first, because its
    // real type has to be asked for before the cast to the repair component.
    auto* spawned = static_cast<IManagedObject*>(object);
    if (KtObjectTypeInfo::isA(spawned->getType(), &RepairPowerupComponent::s_typeInfo)) {
      auto* repair = static_cast<RepairPowerupComponent*>(spawned);
      // The kart is set before start, so the component already knows whom it repairs when it
      // begins.
      repair->setKart(owner);
      repair->start(1);
    }
    // Depends only on the object having been spawned, not on the type test above.
    owner->setPowerupEffectActive(true);
    return 1;
  }
};
} // namespace

// A slot is a place in the manager's order, neither a kind nor a weapon type. Slot 3, for example,
// makes the safety car's handler, which spawns type 5, while slot 4 makes the bubble trap's, which
// spawns type 3. A new kind needs a case here and a higher PowerupManager::kHandlers.
PowerupUseHandler* makePowerupUseHandler(uint32_t slot, PowerupManager& manager, KtIAllocPool* heap) {
  switch (slot) {
  case 0: return ktPoolNew<WeaponUseHandler>(heap, manager, kRicochetProjectile, 0, false);
  case 1: return ktPoolNew<WeaponUseHandler>(heap, manager, kHomingProjectile, 1, false);
  case 2: return ktPoolNew<WeaponUseHandler>(heap, manager, kEnergyProjectile, 2, false);
  case 3: return ktPoolNew<WeaponUseHandler>(heap, manager, kSafetyCar, 5, true);
  case 4: return ktPoolNew<WeaponUseHandler>(heap, manager, kBubbleTrap, 3, false);
  case 5: return ktPoolNew<OverdriveUseHandler>(heap, manager);
  case 6: return ktPoolNew<EffectUseHandler>(heap, manager, kWetWeather);
  case 7: return ktPoolNew<BounceUseHandler>(heap, manager);
  case 8: return ktPoolNew<BalloonUseHandler>(heap, manager);
  case 9: return ktPoolNew<EffectUseHandler>(heap, manager, kTailwind);
  case 10: return ktPoolNew<EffectUseHandler>(heap, manager, kStatic);
  case 11: return ktPoolNew<EffectUseHandler>(heap, manager, kTeleport);
  case 12: return ktPoolNew<WeaponUseHandler>(heap, manager, kRainCloud, 7, true);
  case 13: return ktPoolNew<EffectUseHandler>(heap, manager, kBottleRocket);
  case 14: return ktPoolNew<RepairUseHandler>(heap, manager);
  // A slot past 14 gives null, the same answer as a refused allocation.
  default: return nullptr;
  }
}
