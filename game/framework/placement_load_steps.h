// The load steps the loading state gives the world-object placement, which lives above the framework.
#pragma once

#include "game_subsystem.h"

#include <cstdint>

class FileGroupSystem;

class PlacementLoadSteps {
public:
  virtual ~PlacementLoadSteps() = default;
  // Before the race world loads: chooses the load's placement groups and adds them to the batch
  // (without file groups, their bundles are already loaded). True when any was found.
  virtual bool prepareLoad(FileGroupSystem* groups, int32_t batch) = 0;
  // Once the batch is loaded: the placed objects made from its files.
  virtual void loadPlacements() = 0;
  // Afterwards: the files are no longer read.
  virtual void releaseFiles() = 0;
};

// The placement's load steps; null when no placement system is installed.
inline PlacementLoadSteps* placementLoadStepsOf(GameSubsystem* system) { return dynamic_cast<PlacementLoadSteps*>(system); }
