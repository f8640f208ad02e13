// Where a teleport lands a kart: the exits placed on the track, found by the object index a
// position-advance names. The race's teleport components implement it.
#pragma once

#include <cstdint>

struct KtMatrix4;

class TeleportExitFinder {
public:
  // The newest finder made and not yet destroyed; null while none exists.
  static const TeleportExitFinder* get();

  // The transform of the exit placed with that object index; null when there is none (or it
  // has no world object).
  virtual const KtMatrix4* findExitTransform(uint32_t objectIndex) const = 0;

protected:
  TeleportExitFinder();
  ~TeleportExitFinder();
  TeleportExitFinder(const TeleportExitFinder&) = delete;
  TeleportExitFinder& operator=(const TeleportExitFinder&) = delete;
};
