// One use of a power-up as the use handlers and the weapons see it, and its network form: the
// nested use record that power-up messages 17, 18 and 22 carry.
#pragma once

#include "progression/powerups/powerup_kind.h"

#include "base/math/kt_matrix4.h"

#include <cstdint>

class Kart;

// The wire form of a launch record: kart indices (12 none) and the words carried unchanged.
// The first word stands where the nested record's operations sit, so the fields keep their places.
struct NetUseRecord {
  uint32_t operations = 0;
  uint32_t ownerIndex = 12;
  uint32_t targetIndex = 12;  // 12 when the target is missing or is the owner
  uint32_t kind = kPowerupNone;
  uint32_t secondKind = 0;
  uint32_t ownerMode = 0;
  uint32_t extra = 0;
  uint32_t word28 = 65535;
  uint32_t word32 = 0;
  uint32_t netTag = 0xffff;
};

struct WeaponLaunchRecord {
  static constexpr uint32_t kMaxOpponents = 11;
  // The record of a use by kart: every other kart of the kart system is an opponent, no target.
  static WeaponLaunchRecord build(Kart& kart, int32_t kind, float time);
  // The record a peer sent: the default record when the owner index finds no kart.
  static WeaponLaunchRecord fromNetRecord(const NetUseRecord& net);
  NetUseRecord toNetRecord() const;
  // Takes kart out of the opponents (the target of the use).
  void removeOpponent(const Kart* kart);

  Kart* owner = nullptr;
  Kart* target = nullptr;  // the owner when there is none
  uint32_t opponentCount = 0;
  Kart* opponents[kMaxOpponents] = {};
  int32_t kind = kPowerupNone;
  uint32_t ownerMode = 0;
  uint32_t extra = 0;   // the shot index: 0 single, 1-2 of a pair, 3-5 of a triple
  uint32_t flags = 1;   // local, not carried
  float reserved = 0.0f;  // the engine time of the use; local, not carried
  uint32_t netTag = 0xffff;  // carried unchanged; a teleport's placed exit
  KtMatrix4 spawnTransform;  // where a weapon placed away from its owner starts
  float spawnVector[3] = {};
  uint8_t hasSpawnTransform = 0;  // 1: the detached spawn context
  uint8_t quiet = 0;  // local, not carried: 1 logs the weapon's spawn and end only with --log-frames
};
