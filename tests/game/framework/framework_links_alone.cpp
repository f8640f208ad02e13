// The game framework linked whole with the engine and nothing of the game above it: a framework
// source that named a class of a higher game area would leave this program unlinked.
#include "framework/game_area_systems.h"

int main() { return GameAreaSystems::find("KartSystem") == nullptr ? 0 : 1; }
