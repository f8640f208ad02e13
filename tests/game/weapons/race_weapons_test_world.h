// The balloons' and the bottle rocket's fixture over the bubble projectiles' one: pools of
// balloons and rockets beside bare weapons of the projectile types, the two classes' game values,
// a ring track with its route line for the rocket, and helpers that put karts where a test wants.
#pragma once

#include "projectile_test_world.h"

#include "ai/spline.h"
#include "game/track/track_space_fixture.h"
#include "track/track_space.h"
#include "ui/utils/spline_path.h"
#include "weapons/weapons/balloon_powerup_component.h"
#include "weapons/weapons/bottle_rocket_powerup_component.h"

#include <cmath>
#include <memory>
#include <vector>

class RaceWeaponsTest : public ProjectileTest {
public:
  static constexpr float kPi = 3.14159265f;
  static constexpr uint32_t kRingVolumes = 32;
  static constexpr float kRingRadius = 60.0f;

  void SetUp() override {
    ProjectileTest::SetUp();
    if (HasFatalFailure()) return;
    const char* values[][2] = {{"weapon.balloon.countPerGroup", "3"},
                               {"weapon.balloon.groupExpandDuration", "1.0"},
                               {"weapon.balloon.bubbleHitEffectRadius", "6.0"},
                               {"weapon.balloon.physRadius", "1.0"},
                               {"weapon.balloon.groupAttachedOffset", "4.0"},
                               {"weapon.balloon.groupAttachedTimer", "2.0"},
                               {"weapon.balloon.groupRadius", "8.0"},
                               {"weapon.balloon.ScreenspaceOverrides.particleLifetime", "2.0"},
                               {"weapon.balloon.ScreenspaceOverrides.particleLifetimeVariance", "0.5"},
                               {"weapon.balloon.ScreenspaceOverrides.particlesToSpawnOnHit", "40.0"},
                               {"weapon.balloon.ScreenspaceOverrides.emitterActiveTime", "0.5"},
                               {"weapon.bottlerocket.topSpeed", "30.0"},
                               {"weapon.bottlerocket.duration", "3.0"},
                               {"weapon.bottlerocket.boostStreamRadius", "12.0"},
                               {"weapon.bottlerocket.boostStreamMaxAngle", "40.0"},
                               {"weapon.bottlerocket.otherKartBoostFactor", "1.25"}};
    for (const auto& v : values) setValue(v[0], v[1]);
    publishValues();
    weapons->activate();
    for (Kart* kart : karts) kart->setLocal(true);
    // every kart far apart until a test places it
    for (size_t i = 0; i < 4; ++i) moveKart(karts[i], {1000.0f + 100.0f * static_cast<float>(i), 0.0f, 1000.0f, 1.0f});
  }
  void TearDown() override {
    BalloonTuning::get() = BalloonTuning();
    BottleRocketTuning::get() = BottleRocketTuning();
    lines.clear();
    ProjectileTest::TearDown();
  }
  // Balloons and rockets, bare projectiles and shockwaves to clash with.
  void buildWeaponPools(uint32_t balloons = 6, uint32_t rockets = 2) {
    auto fill = [&](uint32_t spawnType, uint32_t n, auto make) {
      spawns->setTypeSettings(spawnType, {static_cast<int32_t>(n)});
      spawns->requestType(spawnType);
      for (uint32_t i = 0; i < n; ++i) {
        made.push_back(make());
        objects.nextComponents.push_back({made.back().get()});
      }
    };
    auto bareOf = [this](int32_t type) {
      return [this, type] { return std::unique_ptr<WeaponPowerupComponent>(std::make_unique<BareWeapon>(type, KartTestWorld::world.get())); };
    };
    fill(kWOSSEnergyProjectile, 2, bareOf(kWeaponEnergyProjectile));
    // each in a world object of its own, by which the others' shapes find it
    auto inObject = [&](std::unique_ptr<WeaponPowerupComponent> w) {
      objectsOfWeapons.push_back(std::make_unique<WeaponTestObject>(w.get()));
      return w;
    };
    fill(kWOSSBalloon, balloons, [&] { return inObject(std::make_unique<BalloonPowerupComponent>(weapons.get(), KartTestWorld::world.get())); });
    fill(kWOSSShockwave, 2, bareOf(kWeaponShockwave));
    fill(kWOSSBottleRocket, rockets,
         [&] { return inObject(std::make_unique<BottleRocketPowerupComponent>(weapons.get(), KartTestWorld::world.get())); });
    spawns->buildPools();
    for (auto& w : made) ASSERT_EQ(w->activate(), 0);
  }
  static void moveKart(Kart* kart, const KtVector4& at) {
    KtMatrix4 m;
    m.col[3] = {at.x, at.y, at.z, 1.0f};
    placeKart(kart, m);
  }
  // The live balloons in launch order.
  std::vector<BalloonPowerupComponent*> liveBalloons() const {
    std::vector<BalloonPowerupComponent*> out;
    const BalloonHitState& state = weapons->balloonState;
    for (uint32_t i = 0; i < state.balloons.count(); ++i)
      if (state.balloons[i]->isLive()) out.push_back(state.balloons[i]);
    return out;
  }
  // The pools step every live weapon by dt and take back what ended.
  void stepWeapons(float dt) { ASSERT_EQ(spawns->update(dt), 0); }
  // The road's height at angle a of the ring.
  using Hill = float (*)(float a);
  // The ring track with its route line (volumes lifted by none). Given a hill, the line runs over
  // it on the road, a knot every quarter volume (the volumes stay level, tall enough for it).
  TrackSpace* ring(Hill hill = nullptr) {
    const float n = static_cast<float>(kRingVolumes);
    TrackSpace* space = buildRing(kRingVolumes, 2.0f * kRingRadius * n * std::sin(kPi / n));
    TrackSpaceVolumeList* main = space->findVolumeList(TrackSpaceVolumeList::kMain, 0);
    SplinePath path(&KtMemorySystem::getDefault());
    if (hill == nullptr) {
      for (TrackSpaceVolume* v : main->volumes) EXPECT_EQ(path.addPoint(v->getStartTransform().col[3], KtVector4{0, 1, 0, 0}), 0);
    } else {
      for (uint32_t k = 0; k < 4 * kRingVolumes; ++k) {
        const float a = 2.0f * kPi * static_cast<float>(k) / (4.0f * n);
        EXPECT_EQ(path.addPoint(track_test::onCircle(kRingRadius, a, hill(a)), KtVector4{0, 1, 0, 0}), 0);
      }
    }
    const KtVector4 first = path.getPoint(0).position;  // a copy: the append may move the list
    EXPECT_EQ(path.addPoint(first, KtVector4{0, 1, 0, 0}), 0);
    lines.push_back(std::make_unique<Spline>(&KtMemorySystem::getDefault()));
    EXPECT_EQ(lines.back()->buildFromPath(path, "main", kSplineRacingLine, nullptr, nullptr), 0);
    EXPECT_TRUE(lines.back()->setVolumeRange(space, nullptr, nullptr));
    main->powerupLine = lines.back().get();
    return space;
  }
  // A kart on the ring at angle a, facing along it, lateral metres outside the line.
  static void onRing(Kart* kart, float a, float lateral = 0.0f) {
    kart->placeAt(track_test::frame(track_test::onCircle(kRingRadius + lateral, a, 0.5f), track_test::tangent(a)));
  }

  std::vector<std::unique_ptr<Spline>> lines;
};
