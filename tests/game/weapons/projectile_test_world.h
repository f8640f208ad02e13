// The bubble projectiles' fixture: the power-up fixture's grid karts with the weapons system over
// pools of energy bubbles, shockwaves and bare weapons of the other types, the shared tuning, and
// a scripted world of planes the bubbles' rays meet.
#pragma once

#include "powerup_test_world.h"

#include "framework/network/net_race_coordinator.h"
#include "game/race/race_object_recorder.h"
#include "kart/kart_hits.h"
#include "weapons/spawning/world_object_spawn_system.h"
#include "weapons/projectiles/energy_projectile_powerup_component.h"
#include "weapons/projectiles/shockwave_powerup_component.h"
#include "weapons/weapons/race_system_weapons.h"
#include "weapons/weapons/safety_car_powerup_component.h"

#include <cmath>
#include <memory>
#include <vector>

// Planes the rays meet (nearest first); none by default.
struct ScriptedPlanes {
  // The plane has no edges: a ray can meet it at any distance from point, which only fixes where
  // the surface lies along the normal.
  struct Plane {
    KtVector4 point;
    KtVector4 normal;  // unit, out of the surface
    bool driveable;
  };
  std::vector<Plane> planes;
  // Tests the segment against each plane and keeps the crossing with the smallest fraction. The
  // unnamed flag is ignored, and out is left untouched when the result is false.
  static bool cast(void* context, const KtVector4& from, const KtVector4& to, bool, ProjectileRayHit& out) {
    const auto* self = static_cast<const ScriptedPlanes*>(context);
    bool hit = false;
    for (const Plane& p : self->planes) {
      const float a = (from.x - p.point.x) * p.normal.x + (from.y - p.point.y) * p.normal.y + (from.z - p.point.z) * p.normal.z;
      const float b = (to.x - p.point.x) * p.normal.x + (to.y - p.point.y) * p.normal.y + (to.z - p.point.z) * p.normal.z;
      // Signed distances a and b must lie on different sides, with zero counted as behind. From 3
      // in front to 1 behind, a = 3 and b = -1 give f = 0.75. A segment ending on the plane from
      // the front hits at f = 1, while one starting on it and going behind does not. Crossings
      // from behind count too, with the normal unchanged.
      if ((a > 0.0f) == (b > 0.0f) || a == b) continue;
      const float f = a / (a - b);
      // On equal fractions the plane listed first wins.
      if (hit && f >= out.fraction) continue;
      hit = true;
      out.fraction = f;
      out.point = {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f, from.z + (to.z - from.z) * f, 1.0f};
      out.normal = p.normal;
      out.driveable = p.driveable;
    }
    return hit;
  }
};

class ProjectileTest : public PowerupTestWorld {
public:
  // Set in the constructor because gtest calls SetUp after it, and the base SetUp already reads
  // the flag when it picks the tuning.
  ProjectileTest() { kartBodies = true; }
  void SetUp() override {
    PowerupTestWorld::SetUp();
    // A failed ASSERT in the base only returns from the base's SetUp, so without this check the
    // code below would run on a half-built world.
    if (HasFatalFailure()) return;
    weapons = std::make_unique<RaceSystemWeapons>(&pool);
    spawns = std::make_unique<WorldObjectSpawnSystem>(&pool);
    spawns->setObjectControl(&objects);
    spawns->setCoordinator(&coordinator);
    weapons->setSpawnSystem(spawns.get());
    ASSERT_EQ(weapons->initialise(), 0);
    const char* values[][2] = {{"weapon_debug.ricochetprojectile.collisionradiusterrain", "0.5"},
                               {"weapon_debug.ricochetprojectile.collisionradiuskart", "0.5"},
                               {"weapon_debug.ricochetprojectile.contactfrontdistance", "4.0"},
                               {"weapon_debug.ricochetprojectile.contactfrontdepth", "2.0"},
                               {"weapon_debug.ricochetprojectile.contactreardistance", "0.5"},
                               {"weapon_debug.ricochetprojectile.contactreardepth", "1.5"},
                               {"weapon_debug.ricochetprojectile.gravitypower", "20.0"},
                               {"weapon_debug.ricochetprojectile.rotationspeed", "0.1"},
                               {"weapon_debug.ricochetprojectile.startcooldown", "0.5"},
                               {"weapon_debug.ricochetprojectile.maxspeedlimit", "40.0"},
                               {"weapon_debug.ricochetprojectile.offsety", "1.0"},
                               {"weapon_debug.ricochetprojectile.offsetzfront", "3.0"},
                               {"weapon.shockwave.maxlow", "2.0"},
                               {"weapon.shockwave.duration", "1.0"},
                               {"weapon.shockwave.lowforce", "10.0"},
                               {"weapon.shockwave.forceDuration", "1.0"},
                               {"weapon.shockwave.ownPowerupImmunityTime", "0.5"}};
    for (const auto& v : values) setValue(v[0], v[1]);
    // The values must be published before the weapons system activates, as that is when it reads
    // them. This also reloads the karts' parameters, since kartBodies is set.
    publishValues();
    weapons->activate();
  }
  void TearDown() override {
    // The pools go first because they were handed plain pointers to the components in made. The
    // components go next, while the world objects they name as parent and the weapons system they
    // registered with still exist.
    spawns.reset();
    made.clear();
    objectsOfWeapons.clear();
    weapons.reset();
    // The tunings are shared by the whole process, so they return to their defaults here or one
    // test's values would carry over into the next.
    ProjectileTuning::get() = ProjectileTuning();
    EnergyProjectileTuning::get() = EnergyProjectileTuning();
    ShockwaveTuning::get() = ShockwaveTuning();
    PowerupTestWorld::TearDown();
  }
  // Pools: bubbles and waves of the two classes, bare weapons of the other types and, when
  // asked, safety cars; the bubbles cast into the scripted planes.
  void buildPools(uint32_t bubbles = 3, uint32_t waves = 6, uint32_t bare = 2, uint32_t safetyCars = 0) {
    // Sizes and requests one pool, then queues exactly n component lists for it. The queue holds
    // plain pointers and made keeps the ownership, so made must outlive the pools.
    auto fill = [&](uint32_t spawnType, uint32_t n, auto make) {
      spawns->setTypeSettings(spawnType, {static_cast<int32_t>(n)});
      spawns->requestType(spawnType);
      for (uint32_t i = 0; i < n; ++i) {
        made.push_back(make());
        objects.nextComponents.push_back({made.back().get()});
      }
    };
    auto bubble = [&] {
      // The base's world has to be named in full: in this class plain world means the scripted
      // planes, which is what casterContext receives below.
      auto b = std::make_unique<EnergyProjectilePowerupComponent>(nullptr, KartTestWorld::world.get());
      objectsOfWeapons.push_back(std::make_unique<WeaponTestObject>(b.get()));
      b->flight.caster = &ScriptedPlanes::cast;
      b->flight.casterContext = &world;
      return std::unique_ptr<WeaponPowerupComponent>(std::move(b));
    };
    auto wave = [&] {
      auto w = std::make_unique<ShockwavePowerupComponent>(nullptr, KartTestWorld::world.get());
      objectsOfWeapons.push_back(std::make_unique<WeaponTestObject>(w.get()));
      return std::unique_ptr<WeaponPowerupComponent>(std::move(w));
    };
    auto bareOf = [this](int32_t type) {
      // The outer lambda fixes the type and the inner one builds a new weapon per call. A
      // BareWeapon carries its own world object, so nothing is added to objectsOfWeapons.
      return [this, type] { return std::unique_ptr<WeaponPowerupComponent>(std::make_unique<BareWeapon>(type, KartTestWorld::world.get())); };
    };
    // the pools take their objects in the order of their types
    fill(kWOSSRicochetProjectile, bare, bareOf(kWeaponRicochetProjectile));
    fill(kWOSSEnergyProjectile, bubbles, bubble);
    fill(kWOSSOilSlick, bare, bareOf(kWeaponOilSlick));
    fill(kWOSSBalloon, bare, bareOf(kWeaponBalloon));
    // With no safety cars the type is not even requested, and no pool is asked for.
    if (safetyCars != 0)
      fill(kWOSSSafetyCar, safetyCars, [&] {
        auto car = std::make_unique<SafetyCarPowerupComponent>(nullptr, KartTestWorld::world.get());
        objectsOfWeapons.push_back(std::make_unique<WeaponTestObject>(car.get()));
        return std::unique_ptr<WeaponPowerupComponent>(std::move(car));
      });
    fill(kWOSSShockwave, waves, wave);
    fill(kWOSSRainCloud, bare, bareOf(kWeaponRainCloud));
    // All queues must be filled by now. The default counts queue 2 + 3 + 2 + 2 + 6 + 2 = 17
    // objects.
    spawns->buildPools();
    // the world activates its objects' components: the weapons register with the system
    for (auto& w : made) ASSERT_EQ(w->activate(), 0);
  }
  WeaponLaunchRecord use(Kart* owner, int32_t kind) { return WeaponLaunchRecord::build(*owner, kind, 0.0f); }
  EnergyProjectilePowerupComponent* fire(Kart* owner) {
    // The cast relies on buildPools having filled this pool with energy bubbles alone; a pool
    // holding BareWeapon objects under the same type would make it invalid.
    return static_cast<EnergyProjectilePowerupComponent*>(weapons->spawnWeapon(kWeaponEnergyProjectile, use(owner, kEnergyProjectile)));
  }
  BareWeapon* bare(int32_t type, Kart* owner, const KtVector4& at) {
    // Valid only for the types buildPools fills with bare weapons: ricochet projectile, oil slick,
    // balloon and rain cloud. A null spawn result is passed on to the caller.
    auto* w = static_cast<BareWeapon*>(weapons->spawnWeapon(type, use(owner, kPowerupNone)));
    if (w != nullptr) w->standAt(at);
    return w;
  }
  // The live shockwaves, in registration order.
  std::vector<ShockwavePowerupComponent*> waves() const {
    std::vector<ShockwavePowerupComponent*> out;
    const KtVector<WeaponPowerupComponent*>* list = weapons->getRegistered(kWeaponShockwave);
    // A type without a list counts as having no waves, so the result is then empty rather than an
    // error.
    for (uint32_t i = 0; list != nullptr && i < list->count(); ++i)
      if ((*list)[i]->isLive()) out.push_back(static_cast<ShockwavePowerupComponent*>((*list)[i]));
    return out;
  }
  void ghostKarts() {
    // Only the lowest bit is added; the kart's other ghost flags stay as they were.
    for (Kart* kart : karts) kart->getGhostFlags().flags |= 1u;
  }
  // Puts the bubble at m, still, with its probes cleared.
  static void placeAt(EnergyProjectilePowerupComponent& b, const KtVector4& at, const KtVector4& velocity = {}) {
    KtMatrix4 m;
    m.col[3] = {at.x, at.y, at.z, 1.0f};
    b.setTransform(m);
    b.flight.velocity = velocity;
    // Speed is stored beside the velocity, so both are set together to keep them in agreement.
    b.flight.speed = ProjectileMath::length(velocity);
    b.flight.groundProbes.clear();
  }
  static KtVector4 kartAt(const Kart& kart) { return kart.getWorldTransform()->col[3]; }
  void usePressed(Kart* kart) {
    UseWhileStuckMessage message{};
    message.kart = kart;
    // The bus gets a pointer to the header but the size of the whole message, so that the kart
    // behind the header is covered.
    bus->post(&message.header, "USEWHILESTUCK", sizeof(message));
  }

  NetRaceCoordinator coordinator;
  RaceObjectRecorder objects;
  // Hides the base's physics world of the same name, which stays reachable as
  // KartTestWorld::world.
  ScriptedPlanes world;
  std::unique_ptr<RaceSystemWeapons> weapons;
  std::vector<std::unique_ptr<WeaponPowerupComponent>> made;
  std::vector<std::unique_ptr<WeaponTestObject>> objectsOfWeapons;  // the bubbles' and waves' world objects
  std::unique_ptr<WorldObjectSpawnSystem> spawns;
};
