// A visibility set ("PV"): a box cut into a grid of cells, a bit string per cell that has data
// (one bit per visible object part) and the objects' bits by name. The set loaded last is
// the current one; the renderer finds the camera's cell in it each frame.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/core/kt_error.h"
#include "base/math/kt_vector4.h"
#include "render/kt_rn_resource.h"

#include <cstdint>

class KtRnResourceRegistry;

// A cell's bit string: bit i is bit (i mod 8) of byte i div 8.
struct KtRnPVSBits {
  uint32_t zero;
  const uint8_t* bits;
  uint32_t bitCapacity;
  uint32_t byteSize;
};

struct KtRnPVSCell {
  KtVector4 cellVector;  // w 0
  KtVector4 gridVector;  // w 0
  uint32_t index;
  const KtRnPVSBits* bits;
};

// {bit count, first bit}: count 1 one bit for the object, 2 or more one per part, 0 never culled.
struct KtRnPVSObject {
  uint32_t bitCount;
  uint32_t firstBit;
};

class KtRnPVSResource final : public KtRnResource {
  KT_DECLARE_TYPE()

public:
  KtRnPVSResource(KtIAllocPool* owner, KtIAllocPool* allocator, uint64_t id);
  // Frees the names and bit strings; clears the current id when it is this set's.
  ~KtRnPVSResource() override;
  void release(KtGfx*) override {}

  // Reads the asset and becomes the current set: 79 when a count, size or offset runs past the
  // data, 88 for a zero cell count or a copy size above the stored size, 12 without memory.
  [[nodiscard]] KtErrorCode load(const uint8_t* data, uint32_t size);

  // The cell holding the position, null when it has no record or lies outside the grid.
  const KtRnPVSCell* findCell(float x, float y, float z);
  // {0, 0} for an unknown name.
  KtRnPVSObject findObject(const char* name);

  uint64_t getId() const { return m_id; }
  const uint32_t* getCounts() const { return m_counts; }
  uint32_t getCellCount() const { return m_cells.count(); }
  uint32_t getObjectCount() const { return m_objects.count(); }

  // The asset id of the current set, 0 when none was loaded or it was destroyed.
  static uint64_t getCurrentId();
  // The current set as the registry holds it, null when there is none.
  static KtRnPVSResource* findCurrent(KtRnResourceRegistry& registry);

private:
  [[nodiscard]] KtErrorCode readObjects(const uint8_t* data, uint32_t size, uint32_t* offset);
  [[nodiscard]] KtErrorCode readCells(const uint8_t* data, uint32_t size, uint32_t offset);

  KtIAllocPool* m_allocator;
  uint64_t m_id;
  KtHashMap<const char*, KtRnPVSObject> m_objects;
  KtVector4 m_cornerB;
  KtVector4 m_cornerA;
  KtHashMap<uint32_t, KtRnPVSCell> m_cells;
  uint32_t m_counts[3] = {};
  uint8_t* m_block = nullptr;
  KtRnPVSBits* m_records = nullptr;
};
