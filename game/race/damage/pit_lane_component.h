// A pit lane: a track volume that repairs karts for stars. A kart simulated here that drives in
// without a repair running asks every peer to start a pit repair (message 67); the peer that
// simulates the kart pays and runs the repair object, every peer shows the pit's effects.
#pragma once

#include "world/kt_game_component.h"
#include "world/render/kt_model_component.h"

#include <cstdint>

class Kart;
class KtStaticPhysicsComponent;
class RaceSystemDamage;

class PitLaneComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  explicit PitLaneComponent(RaceSystemDamage* system) : owner(system) {}
  // The static physics shape and the two game values.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Registers with the owner; the marker part "pickup_pitmarker" takes "powerups.repair.colour".
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;
  // While enabled: every kart simulated here inside the lane that may pit is counted, and one
  // without a running repair sends message 67 to every peer, this one too.
  void update(float dt);
  // Whether kart may pit at all: neither blocked from pick-ups nor riding a bottle rocket.
  static bool mayPit(const Kart& kart);
  // Message 67 on every peer. simulating: this peer simulates the kart, so it alone spends the
  // stars (an unfinished kart), replaces a running repair and spawns the pit's repair object;
  // every peer counts, posts "PICKUP" and plays the pit-gate effect. Nothing for a kart that may
  // not pit or cannot afford the cost.
  static void startPitRepair(Kart& kart, bool simulating);
  // "powerups.repair.repairCost": 1 until a pit lane looked it up, 0 when absent.
  static int32_t getRepairCost();
  static void loadValues();

  RaceSystemDamage* owner;
  KtStaticPhysicsComponent* overlapSource = nullptr;
  KtModelComponent* model = nullptr;
  int32_t markerIndex = -1;
  KtModelShaderParameter effectColour, rimColour;
  uint8_t enabled = 0;  // the damage race system's switch
  uint32_t askedInside = 0;  // bit per kart index: inside the lane and has asked since it drove in
};
