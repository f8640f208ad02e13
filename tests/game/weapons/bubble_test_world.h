// The bubble projectiles' fixture over the power-up one: the weapons system (whose lists the
// bubbles' contact checks walk), scripted rays instead of the track (nothing is hit unless a
// test places a wall), the four grid karts stood where a test wants them, and the bubbles'
// game values. The karts have bodies but no physics step runs: a bubble's kart sphere meets their
// boxes where a test stands them.
#pragma once

#include "game/perk_test_flags.h"
#include "powerup_test_world.h"

#include "framework/gamevalues/game_value.h"
#include "kart/kart.h"
#include "kart/kart_parameter_table.h"
#include "weapons/weapons/homing_projectile_powerup_component.h"
#include "weapons/weapons/race_system_weapons.h"
#include "weapons/weapons/ricochet_projectile_powerup_component.h"

#include <cmath>
#include <memory>
#include <vector>

// A wall (or ground) a ray can meet: the plane n.p = d, met from its front within the segment.
struct ScriptedWall {
  KtVector4 normal{0.0f, 0.0f, -1.0f, 0.0f};
  float d = 0.0f;
  bool on = false;
  bool blocksSight = true;  // every segment counts as blocked (the target choice's ray)
  uint32_t casts = 0;
  static bool cast(void* context, const KtVector4& from, const KtVector4& to, BubbleRayHit& out) {
    auto* wall = static_cast<ScriptedWall*>(context);
    ++wall->casts;
    if (!wall->on) return false;
    const float a = from.x * wall->normal.x + from.y * wall->normal.y + from.z * wall->normal.z - wall->d;
    const float b = to.x * wall->normal.x + to.y * wall->normal.y + to.z * wall->normal.z - wall->d;
    if (a < 0.0f || b >= 0.0f) return false;
    out.fraction = a / (a - b);
    out.position = {from.x + (to.x - from.x) * out.fraction, from.y + (to.y - from.y) * out.fraction,
                    from.z + (to.z - from.z) * out.fraction, 1.0f};
    out.normal = wall->normal;
    return true;
  }
};

class BubbleTestWorld : public PowerupTestWorld {
public:
  void SetUp() override {
    PowerupTestWorld::SetUp();
    if (HasFatalFailure()) return;
    // the grid again with the karts' tuning and bodies: top speeds, and bodies the chase reads
    for (Kart* kart : karts) remove(kart);
    KartParameterTable::unload();  // its handles go with the database the tuning replaces
    useDrivingTuning();
    spawnGrid();
    if (HasFatalFailure()) return;
    weapons = std::make_unique<RaceSystemWeapons>(&pool);
    ASSERT_EQ(weapons->initialise(), 0);
    for (int i = 0; i < kGridKarts; ++i) standAt(karts[i], 0.0f, 100.0f + 10.0f * static_cast<float>(i));
  }
  void TearDown() override {
    objectsOfWeapons.clear();
    weapons.reset();
    HomingTuning::get() = HomingTuning();
    RicochetTuning::get() = RicochetTuning();
    PowerupTestWorld::TearDown();
  }
  // The values published and read as the weapons system reads them.
  void loadTuning() {
    KartParameterTable::unload();
    useDrivingTuning();  // publishes them; the karts read their tuning again
    for (Kart* kart : karts) kart->loadParameters();
    weapons->activate();
  }
  // Facing +z at (x, 0, z).
  static void standAt(Kart* kart, float x, float z) {
    KtMatrix4 m;
    m.col[3] = {x, 0.0f, z, 1.0f};
    placeKart(kart, m);
  }
  static void perk(Kart* kart, uint32_t flag) { setWritablePerkFlag(*kart->getEntrant(), flag, true); }
  template <typename Bubble>
  std::unique_ptr<Bubble> make() {
    auto bubble = std::make_unique<Bubble>(weapons.get(), world.get());
    bubble->setRayCast(&ScriptedWall::cast, &wall);
    objectsOfWeapons.push_back(std::make_unique<WeaponTestObject>(bubble.get()));
    return bubble;
  }
  // Launched by owner as its use of kind, with the shot index and the owner's mode.
  template <typename Bubble>
  std::unique_ptr<Bubble> fire(Kart* owner, uint32_t extra = 0, uint32_t mode = 0) {
    auto bubble = make<Bubble>();
    bubble->launch = WeaponLaunchRecord::build(*owner, kRicochetProjectile, 0.0f);
    bubble->launch.extra = extra;
    bubble->launch.ownerMode = mode;
    bubble->launchWeapon();
    return bubble;
  }
  static float length(const KtVector4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
  static float dot(const KtVector4& a, const KtVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

  std::unique_ptr<RaceSystemWeapons> weapons;
  ScriptedWall wall;
  std::vector<std::unique_ptr<WeaponTestObject>> objectsOfWeapons;  // the bubbles' world objects
};
