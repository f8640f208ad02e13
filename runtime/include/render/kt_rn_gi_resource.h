// The render side's global-illumination data ("GI_Data"): lightmap slots with their two
// parameter names, per-object entries of two 16-byte values a slot, and light-probe volumes.
// Built from a "GIAS" block, which is copied: the resource may outlive the asset it came from.
//
// Block (little-endian): u32 slot count S, u32 entry count E, u32 volume count V; S slots of two
// 32-byte names; E entries of a 32-byte object name and S x 2 x 16 bytes of values; V volumes
// of a 64-byte transform, u32 extent x, y, z, f32 cell size x, y, z, then x * y * z cells of 144 bytes.
#pragma once

#include "render/kt_rn_resource.h"

#include <cstdint>

class KtIAllocPool;

class KtRnGIResource : public KtRnResource {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kNameBytes = 32;
  static constexpr uint32_t kValueBytes = 16;
  static constexpr uint32_t kCellBytes = 144;

  struct Volume {
    const float* transform;  // 16 floats, into the volume's space
    uint32_t extent[3];
    float cellSize[3];
    const uint8_t* cells;  // extent product x 144 bytes
  };

  // owner holds the resource and its copy of the block.
  explicit KtRnGIResource(KtIAllocPool* owner) : KtRnResource(owner) {}
  ~KtRnGIResource() override;
  void release(KtGfx*) override {}

  // Checks every count against the bytes the block holds before anything is allocated; 86 for
  // a block that does not hold what it declares, 12 when the copy cannot be made. A refused
  // block leaves the resource empty.
  [[nodiscard]] KtErrorCode build(const void* data, uint32_t size);

  uint32_t slotCount() const { return m_slotCount; }
  // The two parameter names of a slot (which 0 or 1), null past the end.
  const char* slotName(uint32_t slot, uint32_t which) const;
  uint32_t entryCount() const { return m_entryCount; }
  // The values of the object's entry (slot count x 2 x 16 bytes); null when absent.
  const uint8_t* findEntry(const char* objectName) const;
  uint32_t volumeCount() const { return m_volumeCount; }
  const Volume* volume(uint32_t index) const { return index < m_volumeCount ? &m_volumes[index] : nullptr; }

private:
  void clear();

  uint8_t* m_copy = nullptr;
  Volume* m_volumes = nullptr;
  const char* m_slots = nullptr;
  const uint8_t* m_entries = nullptr;
  uint32_t m_slotCount = 0;
  uint32_t m_entryCount = 0;
  uint32_t m_volumeCount = 0;
};
