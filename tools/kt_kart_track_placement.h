// The karts' test track's placed objects, written by kt_kart_track_writer: the pick-ups as plain
// instances, the race modes' placement files and the device tiers'.
#pragma once

#include <string>

namespace KtKartTrackPlacement {
// The placement files of the race modes that have one of their own, "race" first.
inline constexpr const char* kModeFiles[] = {"race", "refuel", "gates", "trophies"};
// The pick-ups as plain instances ("pickups.xml": the tests' race world spawns these).
std::string pickupObjects();
// The placement file of a race mode's file name (kModeFiles; another name gives the race's).
std::string modePlacement(const char* file);
// A device tier's placement file with its markers.
std::string tierPlacement(int markers);
} // namespace KtKartTrackPlacement
