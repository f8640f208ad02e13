// The karts' test track's placed objects, written by kt_kart_track_writer: the pick-ups as plain
// instances, the race modes' placement files and the device tiers'.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KtKartTrackPlacement {
// The placement files of the race modes that have one of their own, "race" first.
inline constexpr const char* kModeFiles[] = {"race", "refuel", "gates", "trophies"};
// The pick-ups as plain instances ("pickups.xml": the tests' race world spawns these).
std::string pickupObjects();
// The placement file of a race mode's file name (kModeFiles; another name gives the race's).
std::string modePlacement(const char* file);
// A device tier's placement file with its markers.
std::string tierPlacement(int markers);

// The clip slab's animation: its key packet and the clip naming it, the model's one node
// "slab" the channel the clip moves.
inline constexpr uint64_t kSlideKeysId = 0x4B5491;
inline constexpr uint64_t kSlideClipId = 0x4B5492;
struct ClipFiles {
  std::vector<uint8_t> keys;         // the packet's key block ("slide_keys.dat")
  std::vector<uint8_t> keysPackage;  // its value package, the info block ("slide_keys.info")
  std::vector<uint8_t> clipPackage;  // the clip's value package, its info block ("slide_clip.info")
};
ClipFiles slideClip();
} // namespace KtKartTrackPlacement
