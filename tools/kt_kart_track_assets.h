// The renderer assets of the karts' test track: the circuit's road and grass meshes, the kart
// and its driver, helmet and plume, the bubbles, stars, weapons and pick-ups, each a model over
// its mesh groups, materials and material types, with their vertex and index buffers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One renderer asset: its data file NAME.dat and its blob file NAME.info.
struct RenderFile {
  std::string name;
  std::vector<uint8_t> data, blob;
};

// Every drawn asset of the track, in the bundle manifest's order.
std::vector<RenderFile> renderAssets();
