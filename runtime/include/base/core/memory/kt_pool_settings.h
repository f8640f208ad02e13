// The settings a memory-map pool element inherits from its parent and may change.
#pragma once

#include <cstdint>

struct KtPoolSettings {
  uint32_t align = 16;
  uint32_t virtualMemory = 0;  // "virtual"
  uint32_t shared = 0;         // locked pool variant
  uint32_t track = 0;          // userData = the map's tracking hook
  uint32_t assertOnFail = 0;
  uint32_t override = 0;       // read the element's "override" children
  uint32_t pagesize = 0;
  bool trashOnAlloc = false;
  bool trashOnFree = false;
  bool boundsChecking = false;
};
