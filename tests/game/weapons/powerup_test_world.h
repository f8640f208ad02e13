// The power-up tests' fixture over the karts' one: the four grid karts (kart 0 a player's, the
// others computer drivers) in a running race, a power-up manager, the power-up messages delivered
// here as the race system registers them, the race settings with every kind enabled, and helpers
// that write a weighting table's game values.
#pragma once

#include "kart_test_world.h"

#include "framework/network/network_messaging.h"
#include "framework/race_settings.h"
#include "weapons/powerups/powerup_manager.h"
#include "weapons/powerups/powerup_message_handlers.h"
#include "weapons/weapons/weapon_body.h"
#include "weapons/weapons/weapon_powerup_component.h"
#include "world/kt_game_component.h"

#include <string>
#include <vector>

// A world object of one component, as a spawned weapon's is: the root its body's shapes name, by
// which other weapons find it.
struct WeaponTestObject : KtGameComponentHierarchy {
  explicit WeaponTestObject(KtGameComponent* component) {
    slot = component;
    children = &slot;
    childCount = 1;
    component->parent = this;
  }
  KtGameComponent* slot = nullptr;
};

// A weapon of another type that only stands where it is put: in a world object of its own, with
// a sphere there when it has a physics world, so other weapons' shapes meet it.
class BareWeapon : public WeaponPowerupComponent {
public:
  static constexpr float kRadius = 0.5f;
  explicit BareWeapon(int32_t type, KtPhysicsWorld* world = nullptr, RaceSystemWeapons* system = nullptr)
      : WeaponPowerupComponent(system, world) {
    weaponType = type;
  }
  KtVector4 getPosition() const override { return position; }
  void onDeactivating() override { body.destroy(); }
  void standAt(const KtVector4& at) {
    position = at;
    KtMatrix4 m;
    m.col[3] = {at.x, at.y, at.z, 1.0f};
    WeaponBodyShape sphere;
    sphere.radius = kRadius;
    (void)body.build(physicsWorld, &sphere, 1, reinterpret_cast<uintptr_t>(parent), m);
  }
  KtVector4 position{0.0f, 0.0f, 0.0f, 0.0f};
  WeaponBody body;

private:
  WeaponTestObject m_object{this};
};

class PowerupTestWorld : public KartTestWorld {
public:
  void SetUp() override;
  void TearDown() override;

  // The lists of one kind in weighting table "Standard": the same list for each phase, human,
  // "ai_" and "perkboost_" (an empty list is not written).
  void setKindLists(const char* kind, const std::string& human, const std::string& ai, const std::string& boost);
  // The table's collection with its one instance named "Standard".
  void useStandardTable();
  // Every "POWERUPUSED" of the bus: {kind, kart}.
  struct Used {
    uint32_t kind;
    Kart* kart;
  };
  std::vector<Used> used;

  // Set before SetUp: the karts get bodies (the driving tuning), so the weapons' shapes meet
  // their boxes; placeKart moves them there.
  bool kartBodies = false;
  // The base's, and with kart bodies the karts' tuning read again from the new database (the
  // old one's handles go with it).
  void publishValues();
  // The kart's transform, and its body's with its broadphase entries, at m.
  static void placeKart(Kart* kart, const KtMatrix4& m);
  // A fixed box of the track's material tag (a wall, a patch of road) whose centre is at, turned
  // by tilt radians about z, in the physics world; the test destroys it.
  KtPhysicsFixedObject* fixedBox(const KtVector4& halfExtents, const KtVector4& at, const char* tag, float tilt = 0.0f);
  // One physics step of dt, its contacts told to their callbacks and rules.
  void stepPhysics(float dt);

  RaceSettingsStore settings;
  std::unique_ptr<PowerupManager> manager;
  std::unique_ptr<PowerupMessageHandlers> handlers;

private:
  void onUsed(MessageRecord* record);
  MessageDelegate m_used{MessageDelegate::Callback::fromMember(this, &PowerupTestWorld::onUsed)};
};
