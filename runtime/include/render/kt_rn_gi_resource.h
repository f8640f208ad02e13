// The render side's global illumination ("GI_Data"): lightmap slots with their two parameter
// names, per-object entries of two four-float values a slot, and light-probe volumes.
#pragma once

#include "base/math/kt_matrix4.h"
#include "render/kt_rn_resource.h"

#include <cstdint>

class KtIAllocPool;

// A grid of light-probe cells over a box; cells hold 144-byte coefficient records.
struct KtRnProbeVolume {
  KtMatrix4 toLocal;  // world into the volume's space, where the box is 0..size
  float size[3];
  float cellSize[3];
  uint16_t grid[3];  // cells along each axis
  const uint16_t* cellIndex;  // per cell, its record or 0xffff for none
  const float (*cells)[36];  // nine coefficients of four floats
};

struct KtRnGISlot {
  char first[32];
  char second[32];
};

// One texture of an entry: its binding (kind 0 and no sampler when the entry names none or a
// resource that is not a texture) and the sampler the resource binds it with.
struct KtRnGITexture {
  KtRnBinding binding;
  KtGfxSamplerState* sampler = nullptr;
  KtRnTextureResource* texture = nullptr;  // one user held on it while the resource lives
};

struct KtRnGIEntry {
  char name[64];
  const float (*values)[4];  // two per lightmap slot
  const KtRnGITexture* textures = nullptr;  // texturesPerEntry of them, null when none
};

class KtRnResourceRegistry;

// Global illumination ("GI_Data"). Either filled by its maker or built from a "GIAS" block,
// which is copied: the resource may outlive the asset it came from.
//
// Block (little-endian): u32 slot count S, u32 entry count E, u32 volume count V; S slots of two
// 32-byte names; E entries of a 64-byte object name and S x 2 values of four floats; V volumes
// of {16-float transform into the volume, 3 f32 size, 3 f32 cell size, 3 u16 grid, u16 0,
// u32 record count R}, then grid x * y * z u16 record indices (0xffff: none; padded to four
// bytes), then R records of 36 floats.
// A block with textures starts with "GIA2" and u32 textures per entry T, then the block above
// whose entries carry, after their values, T elements of 32 bytes: bytes 16 to 23 the texture's
// asset id (low word first, 0 for none); the other bytes are kept for the renderer.
class KtRnGIResource final : public KtRnResource {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kRecordBytes = 144;

  explicit KtRnGIResource(KtIAllocPool* owner = nullptr) : KtRnResource(owner) {}
  ~KtRnGIResource() override;
  static constexpr uint32_t kTextureElementBytes = 32;
  static constexpr uint32_t kMaxTexturesPerEntry = 255;

  // Destroys the sampler state.
  void release(KtGfx* device) override;
  // The record of an object name, null when absent.
  const KtRnGIEntry* findEntry(const char* name) const;
  // Checks every count, index and size against the bytes the block holds before anything is
  // allocated (from the owner); 86 for a block that does not hold what it declares, 12 when
  // memory runs out. A refused block leaves the resource empty. Texture ids are looked up in
  // registry (none found without one) and bound with a sampler made on device.
  [[nodiscard]] KtErrorCode build(const void* data, uint32_t size, KtRnResourceRegistry* registry = nullptr,
                                  KtGfx* device = nullptr);

  const KtRnGISlot* slots = nullptr;
  uint32_t slotCount = 0;
  const KtRnGIEntry* objectEntries = nullptr;
  uint32_t objectEntryCount = 0;
  const KtRnProbeVolume* volumes = nullptr;
  uint32_t volumeCount = 0;
  uint32_t texturesPerEntry = 0;
  KtGfxSamplerState* getSamplerState() const { return m_sampler; }

private:
  void clearBuilt();
  void* m_built[4] = {};  // the block's copy, its entries, its volumes and its textures
  KtGfxSamplerState* m_sampler = nullptr;
};
