// What the framework asks of the skid-mark system, which lives above it: the file groups reload
// its materials, the race clears its strips.
#pragma once

#include "game_subsystem.h"

class SkidMarkSteps {
public:
  virtual ~SkidMarkSteps() = default;
  // The materials again, when the "skidmarks" table is already set.
  virtual void reloadMaterials() = 0;
  // Every strip free.
  virtual void clearAll() = 0;
};

// The skid-mark system's steps; null when no skid-mark system is installed.
inline SkidMarkSteps* skidMarkStepsOf(GameSubsystem* system) { return dynamic_cast<SkidMarkSteps*>(system); }
