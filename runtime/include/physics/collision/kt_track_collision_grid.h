// The static track collision's index: its pieces placed in a 32 x 32 grid over the x-z plane,
// each top cell split again as deep as its finest piece, and the ray cast over it.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class KtIAllocPool;
class KtPhysicsFixedObject;
class KtPhysicsGeometry;

class KtTrackCollisionGrid {
public:
  static constexpr uint32_t kMaxGeometries = 1280;
  static constexpr uint32_t kTopCells = 32;
  static constexpr uint32_t kTopCellCodes = 2048;
  static constexpr uint32_t kMaxLevel = 11;
  static constexpr uint32_t kRayCandidates = 25;
  // Slots of all top cells together; a deeper tree is refused rather than allocated.
  static constexpr uint64_t kMaxSlots = 1u << 22;

  KtTrackCollisionGrid() = default;
  ~KtTrackCollisionGrid() { clear(); }
  KtTrackCollisionGrid(const KtTrackCollisionGrid&) = delete;
  KtTrackCollisionGrid& operator=(const KtTrackCollisionGrid&) = delete;

  bool isBuilt() const { return m_count > 0; }
  // Frees the slots and forgets the pieces and the bounds.
  void clear();
  // The fixed object of the first piece; null when none.
  KtPhysicsFixedObject* getFixedObject() const;
  // Sizes the slots for the levels (row z, column x; each at most 11); 22 (logged) beyond
  // kMaxSlots, 12 when the allocation fails. Any previous slots are freed.
  [[nodiscard]] KtErrorCode build(const uint8_t levels[kTopCells][kTopCells], KtIAllocPool* allocator);
  // Appends the piece and writes it into every sub-cell of the inclusive code rectangle; the
  // first piece's mesh bounds become the grid's bounds. 22 (logged) past kMaxGeometries.
  [[nodiscard]] KtErrorCode insert(KtPhysicsGeometry* geometry, const KtVector4& meshMin, const KtVector4& meshMax,
                                   uint32_t x0, uint32_t z0, uint32_t x1, uint32_t z1);
  // Distinct pieces under the world rectangle in top-cell and sub-cell order; stops when out
  // is full. 0 when nothing is built.
  uint32_t query(KtPhysicsGeometry** out, uint32_t capacity, float minX, float minZ, float maxX, float maxZ) const;
  // The nearest hit of at most 25 candidates under the segment (ties keep the earlier one);
  // the surface id is the tag of the material hit (a terrain's per triangle), 0 without one.
  KtPhysicsGeometry* castRay(const KtVector4& from, const KtVector4& to, KtVector4& outNormal, float& outFraction,
                             uint32_t& outSurfaceId) const;

  uint32_t getCount() const { return m_count; }
  KtPhysicsGeometry* getGeometry(uint32_t index) const { return m_geometries[index]; }
  uint32_t getLevel(uint32_t row, uint32_t column) const { return m_level[row][column]; }
  const KtVector4& getBoundsMin() const { return m_boundsMin; }
  const KtVector4& getBoundsMax() const { return m_boundsMax; }
  // A world x or z as its 16-bit code through the bounds, truncated and clamped.
  static uint32_t toCode(float value, float minimum, float maximum);

private:
  KtPhysicsGeometry* m_geometries[kMaxGeometries] = {};
  uint32_t m_count = 0;
  bool m_hasBounds = false;
  KtVector4 m_boundsMin;
  KtVector4 m_boundsMax;
  uint8_t m_level[kTopCells][kTopCells] = {};
  uint32_t m_side[kTopCells][kTopCells] = {};
  KtPhysicsGeometry** m_cells[kTopCells][kTopCells] = {};
  KtPhysicsGeometry** m_slots = nullptr;
  KtIAllocPool* m_allocator = nullptr;
};
