// Guided projectile steering: the steering velocity law over 1000 inputs beside the same law
// written with Eigen's four-float vectors, and one frame of route and chase steering for 30
// projectiles spread round the test circuit's racing line.
#include "ai/spline.h"
#include "base/core/memory/kt_memory_system.h"
#include "framework/gamevalues/game_value_database.h"
#include "kt_kart_circuit.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "weapons/steering/projectile_steering.h"
#include "weapons/steering/steering_velocity.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {
constexpr int kLaws = 1000;
constexpr int kProjectiles = 30;

struct LawInput {
  KtVector4 position, velocity, target, targetVelocity;
  float time, maximum, minimum, blend;
};

const std::vector<LawInput>& lawInputs() {
  static std::vector<LawInput> inputs = [] {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-50.0f, 50.0f);
    std::vector<LawInput> out(kLaws);
    for (LawInput& in : out) {
      in.position = {u(rng), u(rng), u(rng), 1.0f};
      in.velocity = {u(rng), 0.1f * u(rng), u(rng), 0.0f};
      in.target = {u(rng), u(rng), u(rng), 1.0f};
      in.targetVelocity = {u(rng), 0.0f, u(rng), 0.0f};
      in.time = 0.05f + 0.002f * (u(rng) + 50.0f);
      in.maximum = 60.0f;
      in.minimum = 20.0f;
      in.blend = 0.8f;
    }
    return out;
  }();
  return inputs;
}

// The same law on Eigen vectors (w carried and cleared as the law writes it).
Eigen::Vector4f eigenLaw(const Eigen::Vector4f& position, const Eigen::Vector4f& velocity, const Eigen::Vector4f& target,
                         const Eigen::Vector4f& targetVelocity, float time, float maximum, float minimum, float blend) {
  Eigen::Vector4f v = (target - position) * (1.0f / time) + (targetVelocity - velocity);
  v.w() = 0.0f;
  const float squared = v.squaredNorm();
  if (squared < 1.4210855e-14f) {
    v.setZero();
  } else {
    float s = 1.0f;
    if (squared > maximum * maximum) s = maximum / std::sqrt(squared);
    if (squared < minimum * minimum) s = minimum / std::sqrt(squared);
    v *= s;
  }
  Eigen::Vector4f out = blend * v + (1.0f - blend) * velocity;
  out.w() = 0.0f;
  return out;
}

Eigen::Vector4f toEigen(const KtVector4& v) { return Eigen::Vector4f(v.x, v.y, v.z, v.w); }

void KovaLaw(benchmark::State& state) {
  const std::vector<LawInput>& inputs = lawInputs();
  std::vector<KtVector4> out(kLaws);
  for (auto _ : state) {
    for (int i = 0; i < kLaws; ++i) {
      const LawInput& in = inputs[i];
      SteeringVelocity::solve(in.position, in.velocity, in.target, in.targetVelocity, in.time, in.maximum, in.minimum, in.blend, out[i]);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kLaws);
}

void RefLaw(benchmark::State& state) {
  const std::vector<LawInput>& inputs = lawInputs();
  std::vector<Eigen::Vector4f> position(kLaws), velocity(kLaws), target(kLaws), targetVelocity(kLaws), out(kLaws);
  for (int i = 0; i < kLaws; ++i) {
    position[i] = toEigen(inputs[i].position);
    velocity[i] = toEigen(inputs[i].velocity);
    target[i] = toEigen(inputs[i].target);
    targetVelocity[i] = toEigen(inputs[i].targetVelocity);
  }
  // the same answers, checked once
  for (int i = 0; i < kLaws; ++i) {
    KtVector4 mine;
    const LawInput& in = inputs[i];
    SteeringVelocity::solve(in.position, in.velocity, in.target, in.targetVelocity, in.time, in.maximum, in.minimum, in.blend, mine);
    const Eigen::Vector4f theirs = eigenLaw(position[i], velocity[i], target[i], targetVelocity[i], in.time, in.maximum, in.minimum, in.blend);
    if (std::fabs(mine.x - theirs.x()) > 1e-3f || std::fabs(mine.z - theirs.z()) > 1e-3f) {
      state.SkipWithError("the two laws disagree");
      return;
    }
  }
  for (auto _ : state) {
    for (int i = 0; i < kLaws; ++i) {
      const LawInput& in = inputs[i];
      out[i] = eigenLaw(position[i], velocity[i], target[i], targetVelocity[i], in.time, in.maximum, in.minimum, in.blend);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kLaws);
}

// The test circuit's main route (a volume every 5 m) with its racing line filed in the volumes.
struct Circuit {
  Circuit() : line(&KtMemorySystem::getDefault()) {
    (void)system.create(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault());
    space = system.getTrackSpace(0);
    const float width[2] = {-16.0f, 16.0f}, trackWidth[2] = {-6.0f, 6.0f}, height[2] = {-10.0f, 30.0f};
    TrackSpaceVolumeList* route = space->addRoute(TrackSpaceVolumeList::kMain, 0);
    const uint32_t n = static_cast<uint32_t>(KtKartCircuit::length() / 5.0f);
    std::vector<KtVector3> knots;
    for (uint32_t i = 0; i <= n; ++i) {
      const KtKartCircuit::Frame f = KtKartCircuit::centre(KtKartCircuit::length() * static_cast<float>(i % n) / static_cast<float>(n));
      knots.push_back(KtVector3{f.x, f.y, f.z, 0.0f});
      if (i == n) break;
      KtMatrix4 frame;
      frame.col[0] = {f.fz, 0.0f, -f.fx, 0.0f};
      frame.col[2] = {f.fx, 0.0f, f.fz, 0.0f};
      frame.col[3] = {f.x, f.y, f.z, 1.0f};
      (void)space->addVolume(route, static_cast<uint16_t>(i), frame, width, trackWidth, height);
    }
    (void)space->finalise();
    space->loaded = 1;
    line.buildSegments(knots.data(), static_cast<uint32_t>(knots.size()));
    (void)line.setVolumeRange(space, nullptr, nullptr);
    route->powerupLine = &line;
  }
  TrackSpaceSystem system;
  TrackSpace* space = nullptr;
  Spline line;
};

void KovaSteering30(benchmark::State& state) {
  GameValueDatabase values(&KtMemorySystem::getDefault(), nullptr);
  const char* const kValues[][2] = {
      {"weapon_debug.homingprojectile.lookahead", "10.0"},
      {"weapon_debug.homingprojectile.Cornering.maximumLookahead", "20.0"},
      {"weapon_debug.homingprojectile.Cornering.subdivideSections", "4"},
      {"weapon_debug.homingprojectile.Cornering.subdivideTriggerAngle", "5.0"},
      {"weapon_debug.homingprojectile.Cornering.maximumSpeedModifier", "0.5"},
  };
  for (const auto& v : kValues) (void)values.setDynamicValue(v[0], v[1]);
  ProjectileSteeringValues::load(&values);
  Circuit circuit;
  struct Projectile {
    SplineSteering route;
    TargetSteering chase;
    KtVector4 position, velocity;
  };
  std::vector<Projectile> projectiles(kProjectiles);
  for (int i = 0; i < kProjectiles; ++i) {
    const float s = KtKartCircuit::length() * static_cast<float>(i) / kProjectiles;
    const KtKartCircuit::Frame f = KtKartCircuit::centre(s);
    projectiles[i].route.trackSpace = circuit.space;
    projectiles[i].route.referenceSpeed = 40.0f;
    projectiles[i].position = {f.x + 1.5f, f.y + 0.5f, f.z, 1.0f};
    // every third flies across its line, so the corner check runs
    projectiles[i].velocity = i % 3 == 0 ? KtVector4{40.0f * f.fz, 0.0f, -40.0f * f.fx, 0.0f} : KtVector4{40.0f * f.fx, 0.0f, 40.0f * f.fz, 0.0f};
  }
  const KtQuaternion facing;
  for (auto _ : state) {
    for (Projectile& p : projectiles) {
      p.route.update(1.0f / 60.0f, p.position, facing, p.velocity, nullptr, nullptr, 0);
      p.chase.update(1.0f / 60.0f, p.position, facing, p.velocity, nullptr);
      benchmark::DoNotOptimize(p.route.velocity);
      benchmark::DoNotOptimize(p.chase.velocity);
    }
  }
  ProjectileSteeringValues::forget();
  state.SetItemsProcessed(state.iterations() * kProjectiles);
}
} // namespace

BENCHMARK(KovaLaw)->Name("Kova/projectile_steering_law_1000");
BENCHMARK(RefLaw)->Name("Ref/projectile_steering_law_1000");
BENCHMARK(KovaSteering30)->Name("Kova/projectile_route_steering_30");
