// The karts' test track's geometry: the centre line of its 1 km stadium circuit (slope, banked
// bend, kicker, walled bend) and its triangle soup with a material slot per strip. The track
// writer cooks it into the sample data; the kart benchmark builds both engines' meshes from it.
#pragma once

#include "kt_physics_cook.h"

#include <cstdint>

namespace KtKartCircuit {
// The material slots of the soup's triangles, in the order of materialTags().
enum Slot : uint32_t { kRoad, kGrass, kRoughGrass, kRumble, kSpeedPad, kWall, kBouncy, kSticky, kSlotCount };
inline constexpr float kStraight = 250.0f;
inline constexpr float kRadius = 80.0f;
inline constexpr float kRoadHalfWidth = 6.0f;
inline constexpr float kGrassWidth = 10.0f;

// The centre line at distance s from the start line (wrapping): position, unit forward,
// right-hand lateral (cross(up, forward), the outside of the bends), bank, and which part.
struct Frame {
  float x, y, z, fx, fz, rx, rz, bank;
  int part;  // 0 first straight half, 1 first bend, 2 far straight, 3 second bend, 4 last half
};
float length();
Frame centre(float s);
// The circuit's triangles, each with its slot.
KtCookSoup soup();
// The physics material names of the slots, four characters each.
const char* const* materialTags();
} // namespace KtKartCircuit
