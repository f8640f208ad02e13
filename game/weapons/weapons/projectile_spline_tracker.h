// The projectile spline tracker of a local human kart, until the weapons land: the aim markers
// shown while the player holds the use button on a ricochet projectile, and their hiding on a
// use press.
#pragma once

#include <cstdint>

class Kart;
class KtPhysicsWorld;

class ProjectileSplineTracker {
public:
  explicit ProjectileSplineTracker(KtPhysicsWorld* world) : physicsWorld(world) {}
  void bind(Kart* owner) { kart = owner; }
  // The held use button aims: the markers show.
  void startAiming() {
    aiming = true;
    markersVisible = true;
  }
  // A use press: the markers go and aiming ends.
  void hideAimMarkers() {
    aiming = false;
    markersVisible = false;
    ++hideCount;
  }
  void update(float dt) {
    if (aiming) aimTime += dt;
  }

  KtPhysicsWorld* physicsWorld = nullptr;
  Kart* kart = nullptr;
  bool aiming = false;
  bool markersVisible = false;
  float aimTime = 0.0f;  // seconds of the current aim
  uint32_t hideCount = 0;
};
