// The GI asset and its factory.
#include "world/render/kt_gi_asset.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/kt_rn_gi_resource.h"
#include "render/kt_rn_resource_registry.h"
#include "storage/asset/kt_asset_guid.h"

// Makes GI assets from loaded data and ties each to a render resource held in the registry.
// createAsset builds and registers the resource and takes one user and one reference; unplugAsset
// gives both back and has the registry destroy the resource; destroyAsset then frees the asset
// itself.
KT_DEFINE_TYPE(KtGIAsset, "GIAsset", &KtDSTAsset::s_typeInfo);

namespace {
constexpr const char* kResourceName = "GI_Data";
} // namespace

// Returns a built and registered resource, or null after undoing the work. Missing data counts as
// kMalformed, and without a registry the resource is built but not registered.
KtRnGIResource* KtGIAssetFactory::makeResource(const KtDSTDataBuffer* data, uint64_t id) {
  KtIAllocPool* pool = getObjectAllocator();
  auto* resource = ktPoolNew<KtRnGIResource>(pool, pool);
  if (resource == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "GIAS %llx: no room for its resource", static_cast<unsigned long long>(id));
    return nullptr;
  }
  KtErrorCode code = data != nullptr ? resource->build(data->data, data->size, m_registry, m_device) : KtErr::kMalformed;
  if (code == 0 && m_registry != nullptr) code = m_registry->addNamed(id, resource, kResourceName);
  if (code != 0) {
    KtLog::outputArgs("RENDER", "GIAS %llx: resource not made (code %d)\n", static_cast<unsigned long long>(id), code);
    resource->release(m_device);  // the users and sampler a built block took
    ktPoolDelete(pool, resource);
    return nullptr;
  }
  return resource;
}

// Null comes back only when the asset itself cannot be allocated. If the resource fails, the asset
// is still returned with a null m_resource, so its users must check for that.
KtDSTAsset* KtGIAssetFactory::createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer*, const KtAssetGuid* guid,
                                          uint32_t*) {
  auto* asset = ktPoolNew<KtGIAsset>(getObjectAllocator());
  if (asset == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "GIAS: no room for the asset");
    return nullptr;
  }
  // The registry key comes from the guid, or is 0 without one; unplugAsset derives it in the same
  // way and so needs the same guid.
  asset->m_resource = makeResource(data, guid != nullptr ? guid->toU64() : 0);
  if (asset->m_resource != nullptr) asset->m_resource->addUser();
  asset->addRef();
  ++m_live;
  return asset;
}

void KtGIAssetFactory::unplugAsset(KtDSTAsset* asset, const KtAssetGuid* guid) {
  // only its own assets reach this factory; anything else is left alone
  if (asset == nullptr || !KtObjectTypeInfo::isA(asset->getType(), &KtGIAsset::s_typeInfo)) return;
  auto* gi = static_cast<KtGIAsset*>(asset);
  // The user is given back before the registry destroys the resource, and the pointer is cleared
  // so the asset does not keep a dead one.
  if (gi->m_resource != nullptr) {
    gi->m_resource->removeUser();
    const uint64_t id = guid != nullptr ? guid->toU64() : 0;
    if (m_registry != nullptr && m_registry->destroyResource(id) != 0)
      KtLog::outputArgs("RENDER", "GIAS %llx: the registry had no such resource\n", static_cast<unsigned long long>(id));
    gi->m_resource = nullptr;
  }
  // the reference taken at creation: the section queue destroys the asset once it is dropped
  (void)asset->release();
}

// Frees the asset and lowers the live count raised in createAsset. The resource is not touched
// here; unplugAsset has dealt with it by then.
void KtGIAssetFactory::destroyAsset(KtDSTAsset* asset, const KtAssetGuid*) {
  if (asset == nullptr || !KtObjectTypeInfo::isA(asset->getType(), &KtGIAsset::s_typeInfo)) return;
  --m_live;
  ktPoolDelete(getObjectAllocator(), static_cast<KtGIAsset*>(asset));
}
