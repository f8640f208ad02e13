// The load steps the file groups give the environment system, which lives above the framework.
#pragma once

#include "game_subsystem.h"

#include <cstdint>

class EnvironmentLoadSteps {
public:
  virtual ~EnvironmentLoadSteps() = default;
  // Level load: materials made, rendering values back to the built-in defaults, update enabled.
  virtual void onRenderLoad() = 0;
  // Level unload: the materials released.
  virtual void onRenderUnload() = 0;
  // After the load: the track's colour grading resolved from the id set below.
  virtual void onRenderPostLoad() = 0;
  // The track's colour-grading material id (0: none).
  virtual void setColourGrading(const char* trackName, uint64_t materialId) = 0;
  // Race load: the track's far-clip distances (none without the track's "far_clip_planes" entry).
  virtual void readFarClipSettings(const char* trackName) = 0;
};

// The environment system's load steps; null when no environment is installed.
inline EnvironmentLoadSteps* environmentLoadStepsOf(GameSubsystem* system) {
  return dynamic_cast<EnvironmentLoadSteps*>(system);
}

// A race's first step: the look from the built-in defaults with the update enabled, even when no
// level batch loaded it, and the far clip of the current race's track (game/framework/state_race.cpp).
void prepareRaceEnvironment(GameSubsystem* system);
