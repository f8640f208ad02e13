// Track package writing: cell names, cooked pieces, the two containers, height-field terrains.
#include "kt_track_package_builder.h"

#include "kt_physics_cook.h"

#include <algorithm>
#include <cstring>

namespace {
// Cuts a square height field into a grid of named pieces, cooks each into a terrain block and lays
// the blocks out in one of two containers. terrainPackage runs the whole chain: terrain makes the
// pieces, one set of bounds is taken over all of them, cookPiece cooks each and package joins the
// results. The containers reserve a zeroed table first and fill in its entries as the data is
// appended, so every offset is read from the buffer's size just before the append it describes.
// Table words are stored low byte first.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) out[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

void append(std::vector<uint8_t>& out, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  out.insert(out.end(), p, p + size);
}

// Alignment counts from the start of the buffer, so it holds only for a buffer that begins the
// package.
void alignTo16(std::vector<uint8_t>& out) {
  while (out.size() % 16 != 0) out.push_back(0);
}
} // namespace

namespace KtTrackPackageBuilder {

// Walks from the highest bit to the lowest, so the name goes from the largest quadrant to the
// smallest, the column bit before the row bit. With 2 levels, column 2 and row 1 give tr_10_01;
// with 0 levels the name is just tr.
std::string cellName(uint32_t levels, uint32_t column, uint32_t row) {
  std::string name = "tr";
  for (uint32_t j = 0; j < levels; ++j) {
    const uint32_t bit = levels - 1 - j;
    name += '_';
    name += ((column >> bit) & 1u) != 0 ? '1' : '0';
    name += ((row >> bit) & 1u) != 0 ? '1' : '0';
  }
  return name;
}

std::vector<uint8_t> cookPiece(const KtTrackPieceSource& piece, const float boundsMin[3], const float boundsMax[3],
                               uint32_t materialId) {
  KtCookSoup soup;
  soup.vertices = piece.vertices;
  soup.indices = piece.indices;
  KtCookTerrainOptions options;
  options.materialIds = {materialId};
  // The bounds passed in replace the piece's own, so that every piece is cooked against the same
  // square.
  options.useBounds = true;
  std::copy(boundsMin, boundsMin + 3, options.boundsMin);
  std::copy(boundsMax, boundsMax + 3, options.boundsMax);
  return ktCookTerrain(soup, options);
}

std::vector<uint8_t> package(bool bigFile, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& pieces) {
  const uint32_t count = static_cast<uint32_t>(pieces.size());
  std::vector<uint8_t> out;
  if (bigFile) {
    // A 36-byte header and 24 bytes per entry. Two pieces need 84 bytes, padded to 96 before the
    // data.
    out.assign(36 + 24 * static_cast<size_t>(count), 0);
    std::memcpy(out.data(), "BIGF", 4);
    put32(out, 4, count);
    alignTo16(out);
    const uint32_t base = static_cast<uint32_t>(out.size());
    put32(out, 8, base);
    for (uint32_t i = 0; i < count; ++i) {
      const size_t e = 36 + 24 * static_cast<size_t>(i);
      // At most 16 bytes are copied, to keep clear of the size at e + 16. A shorter name stays
      // padded with zeros.
      std::memcpy(out.data() + e, pieces[i].first.data(), std::min<size_t>(16, pieces[i].first.size()));
      put32(out, e + 16, static_cast<uint32_t>(pieces[i].second.size()));
      // Offsets in this container count from base, so the first piece has 0.
      put32(out, e + 20, static_cast<uint32_t>(out.size()) - base);
      append(out, pieces[i].second.data(), pieces[i].second.size());
      alignTo16(out);
    }
    return out;
  }
  out.assign(32 + 32 * static_cast<size_t>(count), 0);
  std::memcpy(out.data(), "JPAK", 4);
  put32(out, 8, count);
  for (uint32_t i = 0; i < count; ++i) {
    // The names follow the table, each with its closing zero. The entry holds the name's offset
    // from the start of the package.
    put32(out, 32 + 32 * static_cast<size_t>(i), static_cast<uint32_t>(out.size()));
    append(out, pieces[i].first.c_str(), pieces[i].first.size() + 1);
  }
  alignTo16(out);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t e = 32 + 32 * static_cast<size_t>(i);
    const uint32_t size = static_cast<uint32_t>(pieces[i].second.size());
    put32(out, e + 4, size);
    // Unlike the other container, this one stores data offsets from the start of the package.
    put32(out, e + 8, static_cast<uint32_t>(out.size()));
    put32(out, e + 12, size);
    put32(out, e + 24, size);
    append(out, pieces[i].second.data(), pieces[i].second.size());
    alignTo16(out);
  }
  return out;
}

std::vector<KtTrackPieceSource> terrain(uint32_t levels, uint32_t quads, float size,
                                        const std::function<float(float, float)>& height) {
  // Each level halves the cells both ways: 2 levels give 4 x 4 pieces.
  const uint32_t side = 1u << levels;
  const float cell = size / static_cast<float>(side);
  const float step = cell / static_cast<float>(quads);
  std::vector<KtTrackPieceSource> out;
  for (uint32_t row = 0; row < side; ++row)
    for (uint32_t column = 0; column < side; ++column) {
      KtTrackPieceSource piece;
      piece.name = cellName(levels, column, row);
      const float x0 = -0.5f * size + static_cast<float>(column) * cell;
      const float z0 = -0.5f * size + static_cast<float>(row) * cell;
      for (uint32_t j = 0; j <= quads; ++j)
        for (uint32_t i = 0; i <= quads; ++i) {
          // the outer edge lands exactly on the next piece's first column
          const float x = i == quads ? x0 + cell : x0 + static_cast<float>(i) * step;
          const float z = j == quads ? z0 + cell : z0 + static_cast<float>(j) * step;
          // Adds (quads + 1) x (quads + 1) vertices, row by row. Pieces share none, so edge
          // vertices are repeated in the neighbour.
          piece.vertices.insert(piece.vertices.end(), {x, height(x, z), z});
        }
      for (uint32_t j = 0; j < quads; ++j)
        for (uint32_t i = 0; i < quads; ++i) {
          // a and b lie on one row, c and d on the next. With quads = 2, the cell at j = 1, i = 0
          // has corners 3, 4, 6 and 7. Both triangles wind so that their normals point to +y.
          const uint32_t a = j * (quads + 1) + i;
          const uint32_t b = a + 1;
          const uint32_t c = a + quads + 1;
          const uint32_t d = c + 1;
          piece.indices.insert(piece.indices.end(), {a, c, b, b, c, d});
        }
      out.push_back(std::move(piece));
    }
  return out;
}

std::vector<uint8_t> terrainPackage(bool bigFile, uint32_t levels, uint32_t quads, float size,
                                    const std::function<float(float, float)>& height) {
  const std::vector<KtTrackPieceSource> pieces = terrain(levels, quads, size, height);
  // Starting from 0 means the height range includes 0 even when the whole terrain lies above or
  // below it.
  float low = 0.0f;
  float high = 0.0f;
  for (const auto& p : pieces)
    for (size_t v = 1; v < p.vertices.size(); v += 3) {
      low = std::min(low, p.vertices[v]);
      high = std::max(high, p.vertices[v]);
    }
  // The margin of 1 keeps the box from being flat: a terrain level at 0 gets -1 to 1.
  const float boundsMin[3] = {-0.5f * size, low - 1.0f, -0.5f * size};
  const float boundsMax[3] = {0.5f * size, high + 1.0f, 0.5f * size};
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cooked;
  for (const auto& p : pieces) {
    cooked.emplace_back(p.name, cookPiece(p, boundsMin, boundsMax));
    // One piece that cannot be cooked drops the whole package, so a caller never gets one with a
    // gap.
    if (cooked.back().second.empty()) return {};
  }
  return package(bigFile, cooked);
}

} // namespace KtTrackPackageBuilder
