// A rendering parameter set as the track space references it: identified by file, type and
// name, counted. The sets' contents and their loading come with the environment.
#pragma once

#include <cstdint>

struct RenderingParameterSet {
  char file[64] = {};
  char type[64] = {};
  char name[64] = {};
  uint32_t references = 0;
};
