// The static track collision package: cooked terrain pieces in a "JPAK" or "BIGF" container,
// each named by its quad-tree cell. Read in place; every range is checked against the block.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

// One piece of a package as the build uses it.
struct KtTrackPackageEntry {
  const char* name = nullptr;  // not terminated for "BIGF" names of 16 characters
  uint32_t nameLength = 0;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

// A piece name decoded: n levels and the 16-bit codes of its square's corner.
struct KtTrackCell {
  uint32_t levels = 0;
  uint32_t x = 0;
  uint32_t z = 0;
  uint32_t side() const { return 0x10000u >> levels; }
};

class KtTrackPackage {
public:
  static constexpr uint32_t kMaxPieces = 1280;
  static constexpr uint32_t kMaxLevels = 16;

  // Checks the header and every entry of the block; 22 (logged) for a table, name or data
  // range outside the block, more than 1280 pieces or a name that is not a cell of at most
  // 16 levels. A block of another magic is a package of no pieces.
  [[nodiscard]] KtErrorCode open(const uint8_t* block, uint32_t size);
  uint32_t getCount() const { return m_count; }
  // Only after a successful open; index below getCount.
  KtTrackPackageEntry getEntry(uint32_t index) const;

  // Two characters, then "_", the x bit and the z bit per level ('1' sets a bit); 22 for a
  // name of another shape or of more than 16 levels.
  [[nodiscard]] static KtErrorCode decodeName(const char* name, uint32_t length, KtTrackCell& out);

private:
  const uint8_t* m_block = nullptr;
  uint32_t m_size = 0;
  uint32_t m_count = 0;
  uint32_t m_base = 0;
  bool m_bigFile = false;
};

// One piece's cooked data: a terrain block (read in place) whose header carries the bounds of
// the whole terrain, the tree's root square, which the grid maps every piece through.
struct KtTrackPieceMesh {
  KtVector4 boundsMin;
  KtVector4 boundsMax;

  // 22 (logged) for data off a 16-byte boundary, a block the terrain geometry cannot walk, or
  // bounds that are not finite or hold no area.
  [[nodiscard]] KtErrorCode read(const uint8_t* data, uint32_t size);
};
