// A mover the animation sync switches: found by its object's id, told which animation is due.
#pragma once

#include <cstdint>

struct KtWorldObjectId;

namespace game {

class MoverAnimationTarget {
public:
  virtual const KtWorldObjectId& animationObjectId() const = 0;
  // The sync's switch is due.
  virtual void setAnimationIndex(uint32_t animationIndex) = 0;

protected:
  ~MoverAnimationTarget() = default;
};

} // namespace game
