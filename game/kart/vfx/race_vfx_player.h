// The race's pooled effects as a kart plays them (a fuel refill): the race's effect spawner
// implements it, so the karts reach it without knowing the race.
#pragma once

#include <cstdint>

struct KtMatrix4;
struct VFXEntry;

class RaceVFXPlayer {
public:
  // The newest player made and not yet destroyed; null while none exists.
  static RaceVFXPlayer* get();

  // The entry now playing for owner, or null when the kind has no pool. start 1 restarts a
  // reused effect.
  virtual VFXEntry* play(uint32_t kind, uintptr_t owner, uint32_t start, const KtMatrix4& transform) = 0;
  // Nothing for a null entry or one another owner holds.
  virtual void moveEffect(VFXEntry* entry, uintptr_t owner, const KtMatrix4& transform) = 0;
  // 1 when the entry's effect stopped and went back to its pool; 0 otherwise.
  virtual int32_t stopEffect(uint32_t kind, VFXEntry* entry, uintptr_t owner) = 0;

protected:
  RaceVFXPlayer();
  ~RaceVFXPlayer();
  RaceVFXPlayer(const RaceVFXPlayer&) = delete;
  RaceVFXPlayer& operator=(const RaceVFXPlayer&) = delete;
};
