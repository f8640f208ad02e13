// Reading the track package and its pieces in place, every range checked before use.
#include "physics/collision/kt_track_package.h"

#include "physics/shapes/kt_collision_terrain.h"

#include <cmath>
#include <cstring>

namespace {
constexpr uint32_t kJpakTable = 32;
constexpr uint32_t kJpakEntry = 32;
constexpr uint32_t kBigfTable = 36;
constexpr uint32_t kBigfEntry = 24;
// A name that fills these 16 bytes has no terminator.
constexpr uint32_t kBigfName = 16;

// Puts the value together from single bytes, lowest first, so neither the alignment of p nor the
// byte order of the host matters.
uint32_t readU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Written without offset + length, which could overflow. The first test keeps size - offset from
// wrapping, and an empty range right at the end passes.
bool inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }
} // namespace

// After two leading characters, each group of three describes one level: its second character adds
// to x and its third to z when it is '1'. Groups ending in "10" and then "01" give x = 0x8000, z =
// 0x4000 and levels = 2. out is written only on success.
KtErrorCode KtTrackPackage::decodeName(const char* name, uint32_t length, KtTrackCell& out) {
  KT_FAIL_IF(length < 2 || (length - 2) % 3 != 0, KtErr::kInvalid, "track piece name of %u characters", length);
  const uint32_t levels = (length - 2) / 3;
  KT_FAIL_IF(levels > kMaxLevels, KtErr::kInvalid, "track piece name of %u levels", levels);
  KtTrackCell cell;
  cell.levels = levels;
  for (uint32_t j = 0; j < levels; ++j) {
    const char* group = name + 2 + j * 3;
    if (group[1] == '1') cell.x += 0x8000u >> j;
    if (group[2] == '1') cell.z += 0x8000u >> j;
  }
  out = cell;
  return 0;
}

// Checks the whole table once so that getEntry can read without checks. The block is not copied
// and has to outlive the package. A null, tiny or unknown block is no error and leaves zero
// pieces.
KtErrorCode KtTrackPackage::open(const uint8_t* block, uint32_t size) {
  m_block = block;
  m_size = size;
  m_count = 0;
  m_base = 0;
  if (block == nullptr || size < 8) return 0;
  uint32_t count = 0;
  uint64_t tableEnd = 0;
  if (std::memcmp(block, "JPAK", 4) == 0) {
    KT_FAIL_IF(size < kJpakTable, KtErr::kInvalid, "track package: JPAK header past the block");
    m_bigFile = false;
    count = readU32(block + 8);
    // Computed in 64 bits, because a large count from the header would wrap a 32-bit product and
    // pass the size test.
    tableEnd = kJpakTable + static_cast<uint64_t>(count) * kJpakEntry;
  } else if (std::memcmp(block, "BIGF", 4) == 0) {
    KT_FAIL_IF(size < kBigfTable, KtErr::kInvalid, "track package: BIGF header past the block");
    m_bigFile = true;
    count = readU32(block + 4);
    m_base = readU32(block + 8);
    tableEnd = kBigfTable + static_cast<uint64_t>(count) * kBigfEntry;
  } else {
    // not a package of ours: no pieces, so no collision
    return 0;
  }
  KT_FAIL_IF(count > kMaxPieces, KtErr::kInvalid, "track package: %u pieces, at most %u", count, kMaxPieces);
  KT_FAIL_IF(tableEnd > size, KtErr::kInvalid, "track package: table of %u entries past the block", count);
  // Set before the entries are checked; each failure in the loop puts it back to 0, so a package
  // is never left half open.
  m_count = count;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = block + (m_bigFile ? kBigfTable + i * kBigfEntry : kJpakTable + i * kJpakEntry);
    // BIGF data offsets count from m_base, JPAK ones from the start of the block.
    const uint64_t dataOffset = m_bigFile ? static_cast<uint64_t>(m_base) + readU32(e + 20) : readU32(e + 8);
    const uint32_t dataSize = readU32(e + (m_bigFile ? 16 : 4));
    if (!m_bigFile) {
      const uint32_t nameOffset = readU32(e);
      // The terminator has to lie inside the block, since getEntry runs strlen on this name.
      const void* end = nameOffset < size ? std::memchr(block + nameOffset, 0, size - nameOffset) : nullptr;
      if (end == nullptr) {
        m_count = 0;
        return KT_FAIL(KtErr::kInvalid, "track package: name of piece %u outside the block", i);
      }
    }
    if (!inside(dataOffset, dataSize, size)) {
      m_count = 0;
      return KT_FAIL(KtErr::kInvalid, "track package: data of piece %u outside the block", i);
    }
    // Comes after the range checks because getEntry follows the offsets as they are.
    const KtTrackPackageEntry entry = getEntry(i);
    KtTrackCell cell;
    if (KtErrorCode code = decodeName(entry.name, entry.nameLength, cell)) {
      m_count = 0;
      return code;
    }
  }
  return 0;
}

// Needs an index below the count that open accepted. The name and data point into the block, and a
// BIGF name may lack a terminator, so readers have to go by nameLength.
KtTrackPackageEntry KtTrackPackage::getEntry(uint32_t index) const {
  KtTrackPackageEntry entry;
  if (m_bigFile) {
    const uint8_t* e = m_block + kBigfTable + index * kBigfEntry;
    entry.name = reinterpret_cast<const char*>(e);
    const void* end = std::memchr(e, 0, kBigfName);
    entry.nameLength = end != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(end) - e) : kBigfName;
    entry.size = readU32(e + 16);
    entry.data = m_block + m_base + readU32(e + 20);
  } else {
    const uint8_t* e = m_block + kJpakTable + index * kJpakEntry;
    entry.name = reinterpret_cast<const char*>(m_block + readU32(e));
    entry.nameLength = static_cast<uint32_t>(std::strlen(entry.name));
    entry.size = readU32(e + 4);
    entry.data = m_block + readU32(e + 8);
  }
  return entry;
}

// Checks a piece and takes over its bounds. They are assigned last, so a failed read leaves the
// earlier ones in place.
KtErrorCode KtTrackPieceMesh::read(const uint8_t* data, uint32_t size) {
  KT_FAIL_IF(data == nullptr || reinterpret_cast<uintptr_t>(data) % 16 != 0, KtErr::kInvalid,
             "track piece: data off a 16-byte boundary");
  if (KtCollisionTerrain::checkBlock(data, size) != 0) return KtError::setLast(KtErr::kInvalid);  // reported
  KtTerrainMeshData header;
  std::memcpy(&header, data, sizeof(header));
  for (int k = 0; k < 3; ++k)
    KT_FAIL_IF(!std::isfinite(header.boundsMin[k]) || !std::isfinite(header.boundsMax[k]), KtErr::kInvalid,
               "track piece: bounds not finite");
  // Only x and z need a real extent; a piece that is flat in y passes.
  KT_FAIL_IF(!(header.boundsMax[0] > header.boundsMin[0]) || !(header.boundsMax[2] > header.boundsMin[2]),
             KtErr::kInvalid, "track piece: empty bounds");
  boundsMin = KtVector4{header.boundsMin[0], header.boundsMin[1], header.boundsMin[2], 1.0f};
  boundsMax = KtVector4{header.boundsMax[0], header.boundsMax[1], header.boundsMax[2], 1.0f};
  return 0;
}
