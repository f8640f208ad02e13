// The asset factory of every renderer resource kind ("RN" followed by the kind): each asset
// becomes a small buffer object from a fixed-block pool that hands the asset's bytes to the
// resource registry, which builds the resource and releases the asset through the buffer
// when the resource goes. A companion allocator lends the registry's resource memory.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/memory/kt_fixed_block_pool.h"
#include "render/kt_rn_resource.h"
#include "storage/asset/kt_dst_asset.h"
#include "storage/asset/kt_dst_asset_factory.h"
#include "storage/bundle/kt_dst_section_allocator.h"

#include <cstdint>

class KtRnResourceRegistry;

class KtRendererAssetBuffer final : public KtDSTAsset, public KtRnLinkedObject {
  KT_DECLARE_TYPE()

public:
  // The registry's hold on the asset ends with its resource.
  void onResourceReleased() override { (void)release(); }
};

class KtRendererAssetFactory final : public KtDSTAssetFactory {
public:
  static constexpr uint32_t kDefaultBlockCount = 4096;  // "Renderer.Resource.maxAssetBuffer"

  KtRendererAssetFactory(KtIAllocPool* objectAllocator, KtIAllocPool* dataAllocator, KtRnResourceRegistry* registry,
                         uint32_t blockCount);
  // data: the resource's bytes; info: its blob ({u32 kind key, u32 header size, header}).
  // sectionSlot {index, count} says whether this is the asset's last part (null: it is). Null
  // when no memory is left or the registry refuses the bytes (the buffer is then gone).
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* sectionSlot) override;
  // The registry drops the resource of that id.
  void unplugAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;

  KtFixedBlockPool& pool() { return m_pool; }
  // Registers this factory under "RN" and each kind the registry has; 2 when it has none.
  [[nodiscard]] KtErrorCode registerTypes(class KtDSTAssetTypeRegistry& types);

private:
  KtRnResourceRegistry* m_registry;
  KtFixedBlockPool m_pool;
};

// Allocates from the registry's resource memory in blocks of at least 16 bytes.
class KtRnResourceMemoryAllocator {
public:
  explicit KtRnResourceMemoryAllocator(KtRnResourceRegistry* registry) : m_registry(registry) {}
  // *granted: 16 for sizes up to 16, else the size. Null when the registry has no room.
  void* allocate(uint32_t size, uint32_t* granted);
  // Only kind 1 blocks are the registry's; other kinds are ignored.
  void free(void* block, uint32_t kind);
  uint32_t granularity() const { return 16; }

private:
  KtRnResourceRegistry* m_registry;
};

// The "vram" section's payloads, in the registry's staging memory where the kinds that copy
// their bytes to the device (textures, buffers, shaders) must find them. Making the resource
// consumes the block, so only a payload whose asset was never made is freed here.
class KtRnStagingSectionAllocator final : public KtDSTSectionAllocator {
public:
  explicit KtRnStagingSectionAllocator(KtRnResourceRegistry* registry) : m_registry(registry) {}
  void* allocate(uint32_t size, uint32_t alignment, uint32_t* alignmentUsed) override;
  void free(void* buffer, uint32_t fromFreeBundle) override;
  uint32_t getMinimumAlignment() override { return 16; }

private:
  KtRnResourceRegistry* m_registry;
};
