// Writes track collision packages ("JPAK" or "BIGF") of cooked terrain pieces, each piece a
// square cell of a quad tree over a height field: for fixtures, the benchmark and the samples.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct KtTrackPieceSource {
  std::string name;            // "tr" then "_", x bit, z bit per level
  std::vector<float> vertices;  // x, y, z per vertex
  std::vector<uint32_t> indices;
};

namespace KtTrackPackageBuilder {
// The cell name of the piece at (column, row) of a 2^levels x 2^levels tree.
std::string cellName(uint32_t levels, uint32_t column, uint32_t row);
// "DRT+", the material id of the pieces the writers make.
inline constexpr uint32_t kTrackMaterialId = 0x2B545244u;
// One piece cooked as a terrain block that carries the whole terrain's bounds (its quadtree
// spans that square); every triangle takes materialId. Empty when the piece does not fit a
// block (over 1,279 vertices, or triangles whose corner numbers lie too far apart).
std::vector<uint8_t> cookPiece(const KtTrackPieceSource& piece, const float boundsMin[3], const float boundsMax[3],
                               uint32_t materialId = kTrackMaterialId);
// A package of cooked pieces; data blocks 16-byte aligned from the package's start.
std::vector<uint8_t> package(bool bigFile, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& pieces);
// A square terrain of side size centred on the origin, split into 4^levels pieces of
// quads x quads cells (two triangles each), heights from height(x, z).
std::vector<KtTrackPieceSource> terrain(uint32_t levels, uint32_t quads, float size,
                                        const std::function<float(float, float)>& height);
// The terrain cooked and packaged in one go; the bounds are the square (y from the heights).
// Empty when a piece does not fit a terrain block.
std::vector<uint8_t> terrainPackage(bool bigFile, uint32_t levels, uint32_t quads, float size,
                                    const std::function<float(float, float)>& height);
} // namespace KtTrackPackageBuilder
