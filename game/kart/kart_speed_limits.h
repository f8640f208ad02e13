// A kart's speed limits while no boost runs: the handling's one-frame speed, acceleration and
// turning multipliers from damage, the slipstream, the ground's slow-downs and a power-up hit.
#pragma once

class Kart;

class KartSpeedLimits {
public:
  // A slowing mover or hazard slows the kart for at least time seconds; so does a wheel-spin start.
  void startHazardSlow(float time) { hazardSlowTime = time; }
  void startWheelSpinSlow(float time) { wheelSpinSlowTime = time; }
  // The slow-downs' clocks run down.
  void stepTimers(float dt);
  // No boost: damage, perks, slipstream and the ground's slow-downs, the strongest slow-down only.
  void compose(Kart& kart, float dt);
  // While a power-up hit's reaction lasts its modifiers apply (a bubbled hit also lifts the
  // pedals); its end clears the kart's reaction.
  void stepHitReaction(Kart& kart, float dt);

  float hazardSlowTime = 0.0f;
  float wheelSpinSlowTime = 0.0f;
  float offRoadTime = 0.0f;  // seconds on rough ground; its slow-down starts after the perk's time
};
