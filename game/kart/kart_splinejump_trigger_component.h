// A track object that starts spline jumps: every kart (or safety car) touching its trigger shape
// gets its sibling path and the jump's duration.
#pragma once

#include "world/kt_game_component.h"

class KtStaticPhysicsComponent;
class SplineAnimationComponent;

class KartSplinejumpTriggerComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  // "jumpDuration" and the "StaticPhysics" and "SplineAnimation" siblings; 87 when any is
  // missing (the trigger then stays idle).
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Once a frame from the kart system: hands the path to what overlaps the trigger shape.
  void update(float dt);

  float jumpDuration = 0.0f;
  SplineAnimationComponent* spline = nullptr;
  KtStaticPhysicsComponent* trigger = nullptr;
};

// Makes trigger components and lists them with the kart system (and takes them off again).
class KartSplinejumpTriggerFactory : public KtGameComponentFactory {
public:
  KartSplinejumpTriggerFactory();
  KtGameComponent* createComponent() override;
  [[nodiscard]] KtErrorCode destroyComponent(KtGameComponent* component) override;
};
