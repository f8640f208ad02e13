// The load steps the loading state gives the kart spawner, which lives above the framework: the
// asset groups of the race's liveries, loaded in a batch of their own around the race world.
#pragma once

#include "game_subsystem.h"

#include <cstdint>

class FileGroupSystem;

class LiveryLoadSteps {
public:
  virtual ~LiveryLoadSteps() = default;
  // Adds the asset groups of the entrants' liveries that exist to the batch, each once; 1 whether
  // or not any was added.
  virtual int32_t preloadLiveryAssets(FileGroupSystem* groups, int32_t batch) = 0;
  // Frees the batch's groups and empties it (an unloaded batch); nothing without groups.
  virtual void releaseLiveryAssets(FileGroupSystem* groups, int32_t batch) = 0;
};

// The spawner's load steps; null when no kart spawner is installed.
inline LiveryLoadSteps* liveryLoadStepsOf(GameSubsystem* system) { return dynamic_cast<LiveryLoadSteps*>(system); }
