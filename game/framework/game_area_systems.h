// Game systems that the game areas above the framework provide. The program installs their
// makers where it starts, as it installs the engine areas; GameModule makes each in its place of
// the system order, and a plain GameSubsystem where no maker is installed. A maker may also make a
// system the framework has a class for (its stand-in): the area's class then derives from it.
#pragma once

#include <cstdint>

class GameSubsystem;
class KtIAllocPool;

struct GameAreaSystemMaker {
  const char* name;                          // the system's name in the order ("TrackSpaceSystem")
  GameSubsystem* (*make)(KtIAllocPool* heap);  // the system made on heap, null when it cannot be
};

namespace GameAreaSystems {
// makers stays the caller's (a static table); count 0 removes them.
void install(const GameAreaSystemMaker* makers, uint32_t count);
// The installed maker of name, or null.
const GameAreaSystemMaker* find(const char* name);
} // namespace GameAreaSystems
