// The load steps the loading state gives the trio asset system, which lives above the framework:
// the asset groups of the trios the players show, loaded in file-group batch 8 around the race world.
#pragma once

#include "game_subsystem.h"

#include <cstdint>

class TrioLoadSteps {
public:
  static constexpr int32_t kBatch = 8;
  virtual ~TrioLoadSteps() = default;
  // Picks every player's trios and adds their asset groups to batch 8, each once; 0 when the data
  // has no trios (nothing added), else 1.
  virtual int32_t loadTrioAssets() = 0;
  // Frees the batch's groups, empties it and forgets it.
  virtual void releaseTrioAssets() = 0;
};

// The trio system's load steps; null when no trio system is installed.
inline TrioLoadSteps* trioLoadStepsOf(GameSubsystem* system) { return dynamic_cast<TrioLoadSteps*>(system); }
