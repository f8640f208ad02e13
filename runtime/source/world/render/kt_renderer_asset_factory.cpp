// Renderer assets: one pooled buffer object per asset, its bytes handed to the registry.
#include "world/render/kt_renderer_asset_factory.h"

#include "base/core/kt_log.h"
#include "render/kt_rn_resource_registry.h"
#include "storage/asset/kt_dst_asset_type_registry.h"

#include <new>

// Turns loaded asset sections into resources of the registry and lends the loader staging memory
// for their bytes. Each asset is a small reference-counted buffer object from the factory's own
// pool, linked to the resource that createResource makes under the asset's id. The registry's hold
// on that object is taken in createAsset, and destroyAsset has to cut the link when the resource
// outlives the buffer. registerTypes needs the registry's kinds to be in place, as it derives one
// asset type code from each.
KT_DEFINE_TYPE(KtRendererAssetBuffer, "RendererAsset", &KtDSTAsset::s_typeInfo);

KtRendererAssetFactory::KtRendererAssetFactory(KtIAllocPool* objectAllocator, KtIAllocPool* dataAllocator,
                                               KtRnResourceRegistry* registry, uint32_t blockCount)
    : KtDSTAssetFactory(objectAllocator, dataAllocator), m_registry(registry),
      m_pool(objectAllocator, uint32_t(sizeof(KtRendererAssetBuffer)), blockCount, "KtRendererAssetBuffer") {}

KtDSTAsset* KtRendererAssetFactory::createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info,
                                                const KtAssetGuid* guid, uint32_t* sectionSlot) {
  // The object is built in place in pool memory, so wherever it ends its destructor is called by
  // hand before the block is deallocated.
  void* memory = m_pool.allocateAligned(uint32_t(sizeof(KtRendererAssetBuffer)), alignof(KtRendererAssetBuffer));
  if (memory == nullptr) return (void)KT_FAIL(KtErr::kNoMemory, "renderer asset: no memory for its buffer"), nullptr;
  auto* buffer = new (memory) KtRendererAssetBuffer();
  (void)buffer->addRef();  // the registry's hold, given back when the resource goes
  // The slot holds the index of this section and the number of sections: {2, 3} is the last of
  // three, {0, 3} is not. No slot means the asset comes in one piece.
  const bool lastPart = sectionSlot == nullptr || sectionSlot[0] + 1 == sectionSlot[1];
  KtRnResourceBlob blob;
  if (info != nullptr) blob = {static_cast<const uint8_t*>(info->data), info->size};
  // An asset without a guid is registered under id 0.
  const uint64_t id = guid != nullptr ? guid->toU64() : 0;
  const KtErrorCode code = m_registry->createResource(data != nullptr ? data->data : nullptr,
                                                      data != nullptr ? data->size : 0, blob, id, buffer, lastPart);
  // When the registry refuses the resource, the buffer is destroyed directly, whatever its count,
  // and the loader gets null.
  if (code != 0) {
    buffer->~KtRendererAssetBuffer();
    (void)m_pool.deallocate(memory);  // back where it came from
    return nullptr;
  }
  return buffer;
}

void KtRendererAssetFactory::unplugAsset(KtDSTAsset*, const KtAssetGuid* guid) {
  if (guid != nullptr) (void)m_registry->destroyResource(guid->toU64());  // an unknown id is reported there
}

void KtRendererAssetFactory::destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) {
  if (asset == nullptr) return;
  auto* buffer = static_cast<KtRendererAssetBuffer*>(asset);
  // destroyed while its resource lives (never published, or torn down): the resource must not
  // release a buffer that is gone
  if (guid != nullptr && buffer->getRefCount() > 0) {
    // The id alone is not enough: the resource found under it may be linked to another buffer, and
    // then it is left alone.
    if (KtRnResource* resource = m_registry->findById(guid->toU64()); resource != nullptr &&
                                                                       resource->getLinkedObject() == buffer) {
      // Unlinked before the destroy, so that the registry has no buffer left to release.
      resource->setLinkedObject(nullptr);
      (void)m_registry->destroyResource(guid->toU64());  // the id was just found
    }
  }
  buffer->~KtRendererAssetBuffer();
  (void)m_pool.deallocate(buffer);
}

KtErrorCode KtRendererAssetFactory::registerTypes(KtDSTAssetTypeRegistry& types) {
  KtRnResourceKind* kinds[64];
  const uint32_t count = m_registry->getKindCount();
  KT_FAIL_IF(count == 0, KtErr::kNotFound, "renderer asset: the registry has no resource kinds");
  // The count is tested first, so listKinds runs only when the array can hold every kind.
  KT_FAIL_IF(count > 64 || m_registry->listKinds(kinds, 64) != 0, KtErr::kOverflow, "renderer asset: %u kinds", count);
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t kind = 0;
    kinds[i]->getCode(&kind);
    // The two characters of the kind follow "RN": a kind of 0x4241 gives 0x42414E52, which a
    // little-endian machine stores as the characters RNAB.
    const KtAssetTypeCode code = KtAssetTypeCode('R' | 'N' << 8) | KtAssetTypeCode(kind) << 16;
    // one kind refused (already taken) leaves the others
    if (KtErrorCode refused = types.registerAssetType(this, code))
      KtLog::outputArgs("ENGINE", "renderer asset: type RN%.2s not registered (code %d)\n",
                        reinterpret_cast<const char*>(&kind), refused);
  }
  return 0;
}

void* KtRnResourceMemoryAllocator::allocate(uint32_t size, uint32_t* granted) {
  // Small requests are raised to 16 bytes, larger ones pass unrounded: 5 becomes 16, 20 stays 20.
  // The figure is reported through granted even if the allocation then fails.
  const uint32_t size16 = size <= 16 ? 16 : size;
  if (granted != nullptr) *granted = size16;
  return m_registry->allocateStagingBlock(size16, 16);
}

void KtRnResourceMemoryAllocator::free(void* block, uint32_t kind) {
  // Blocks passed with any other kind are left alone here.
  if (kind == 1) m_registry->freeStagingBlock(block);
}

void* KtRnStagingSectionAllocator::allocate(uint32_t size, uint32_t alignment, uint32_t* alignmentUsed) {
  // 16 is the floor for alignment: 4 becomes 16, 256 stays 256. An empty section still asks for 16
  // bytes.
  const uint32_t used = alignment > 16 ? alignment : 16;
  void* block = m_registry->allocateStagingBlock(size != 0 ? size : 16, used);
  // An alignment of 0 tells the caller that no block was given.
  if (alignmentUsed != nullptr) *alignmentUsed = block != nullptr ? used : 0;
  return block;
}

void KtRnStagingSectionAllocator::free(void* buffer, uint32_t fromFreeBundle) {
  // a made resource has taken and freed the block: its address may already be another's
  if (fromFreeBundle != 0) m_registry->freeStagingBlock(buffer);
}
