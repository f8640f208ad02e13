// A record of the calls one kart makes in order (its frame's steps, its members' life calls),
// for tests that check the order; a kart without one records nothing. Fixed size: recording
// never allocates.
#pragma once

#include <cstdint>

enum class KartTraceStep : uint8_t {
  // The frame's steps, numbered as the update runs them.
  FindPlayer = 1, RunningTime, StepParts, ForceOffRoad, InputFlags, Slipstream, SurfaceBoosts, RoughGround, Timers,
  BoostStart, Modifiers, Physics, VisualTransform, Handling, AoBlob, Audio, Modules, HeldUse, AirTime,
  VisualOrientation, StuckRecord, SafeTransform, BubbleEnd, Visibility, Ghosting, SplineJumpEnd, InfiniteOverdrive,
  SnapAndAssist, LocalPlayer, Animation, DistanceDriven,
  // The calls inside the steps and the members' life calls.
  Input = 40, Replica, Effects, Progress, RacePosition, States, PowerupModule, Damage, DamageRestore, PitRepair, Fuel,
  Vfx, Battery, Jostle, Tutorial, Warning, GhostFlags, Material, InputAssist, HandlingState, PhysicsObject, Boost,
  Composition, HitReaction, StatesCreate, StatesReset, StatesDestroy, DamageValues, EffectsStop
};

struct KartFrameTrace {
  static constexpr uint32_t kCapacity = 128;

  void note(KartTraceStep step) {
    if (count < kCapacity) steps[count] = step;
    ++count;
  }
  void clear() { count = 0; }

  KartTraceStep steps[kCapacity] = {};
  uint32_t count = 0;  // may pass the capacity: the rest was not kept
};
