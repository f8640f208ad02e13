// The physics asset factories.
#include "physics/components/kt_physics_assets.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "physics/components/kt_physics_property_store.h"
#include "physics/components/kt_physics_system_module.h"
#include "physics/kt_physics_material_library.h"
#include "storage/asset/kt_asset_guid.h"
#include "world/render/kt_render_property_reader.h"

// Turns loaded asset data into physics content: XML into a material library or a property store,
// terrain into the module's track collision, and rigid-body data into model descriptions. Each
// createAsset answers null on failure and frees an asset it had already made; the matching
// destroyAsset returns the object to the same allocator. Components reach their model through
// findComponentModel, which goes from a guid property to the asset and on to its description.
KT_DEFINE_TYPE(KtPhysicsTerrainAsset, "PhysicsTerrain", &KtDSTAsset::s_typeInfo);
KT_DEFINE_TYPE(KtPhysicsRigidBodyAsset, "PhysRigidBody", &KtDSTAsset::s_typeInfo);
KT_DEFINE_TYPE(KtPhysicsRagDollAsset, "PhysRagDoll", &KtXmlAsset::s_typeInfo);

KtDSTAsset* KtPhysicsXmlDataFactory::createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer*,
                                                 const KtAssetGuid*, uint32_t*) {
  if (data == nullptr || data->data == nullptr) {
    (void)KT_FAIL(KtErr::kMissingObject, "physics XML asset without data");  // null answers it
    return nullptr;
  }
  KtIAllocPool* pool = getDataAllocator();
  KtMemoryReadStream stream(data->data, data->size);
  KtXmlReader reader(&stream, pool, m_library != nullptr ? 768 : 4096);
  KtXmlDocument document(pool, reader, 8192);
  const KtIXmlTreeNode* root = document.getRootElement();
  KtErrorCode code = document.getLoadResult();
  // A document that loads without error but has no root is treated as malformed, which also guards
  // the dereference of root below.
  if (code == 0 && root == nullptr) code = KtErr::kMalformed;
  // One factory serves both kinds: the library wins when it is set, otherwise the store is used
  // and must not be null.
  if (code == 0) code = m_library != nullptr ? m_library->load(root) : m_store->load(*root);
  if (code != 0) {
    (void)KT_FAIL(code, "physics XML asset (%s) not read", m_library != nullptr ? "SURF" : "PPRP");
    return nullptr;
  }
  // The asset just wraps the data buffer; the parsed content already sits in the library or the
  // store.
  KtDSTAsset* asset = ktPoolNew<KtDSTDataBufferAsset>(getObjectAllocator(), *data);
  if (asset == nullptr) (void)KT_FAIL(KtErr::kNoMemory, "no room for a physics XML asset");
  return asset;
}

void KtPhysicsXmlDataFactory::destroyAsset(KtDSTAsset* asset, const KtAssetGuid*) {
  // Only the wrapper goes; what was loaded into the library or the store is not touched here.
  if (asset != nullptr) ktPoolDelete(getObjectAllocator(), asset);
}

KtDSTAsset* KtPhysicsTerrainAssetFactory::createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer*,
                                                      const KtAssetGuid*, uint32_t*) {
  // Missing data becomes an empty block, so the build below decides how to answer it.
  const KtDSTDataBuffer block = data != nullptr ? *data : KtDSTDataBuffer{};
  auto* asset = ktPoolNew<KtPhysicsTerrainAsset>(getObjectAllocator(), m_module, block);
  if (asset == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "no room for the terrain asset");
    return nullptr;
  }
  // The asset is allocated before the build, so running out of memory cannot leave collision
  // behind without an asset to own its removal.
  if (m_module->buildTrackCollision(static_cast<const uint8_t*>(block.data), block.size) != 0) {
    ktPoolDelete(getObjectAllocator(), asset);
    return nullptr;  // the build logged why
  }
  return asset;
}

void KtPhysicsTerrainAssetFactory::destroyAsset(KtDSTAsset* asset, const KtAssetGuid*) {
  // The collision lives in the module and not in the asset, so it is torn down explicitly below. A
  // null asset leaves it standing.
  if (asset == nullptr) return;
  (void)m_module->destroyTrackCollision();
  ktPoolDelete(getObjectAllocator(), asset);
}

KtDSTAsset* KtPhysicsRigidBodyAssetFactory::createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer*,
                                                        const KtAssetGuid*, uint32_t*) {
  // The asset object comes from the object allocator, while the data allocator is handed to it for
  // its contents.
  auto* asset = ktPoolNew<KtPhysicsRigidBodyAsset>(getObjectAllocator(), getDataAllocator());
  if (asset == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "no room for a rigid-body asset");
    return nullptr;
  }
  const uint8_t* bytes = data != nullptr ? static_cast<const uint8_t*>(data->data) : nullptr;
  // Parsing fills the models inside the asset, so a failure discards the whole asset and no
  // half-read one gets out.
  if (asset->getModels().parse(bytes, data != nullptr ? data->size : 0, m_store) != 0) {
    ktPoolDelete(getObjectAllocator(), asset);
    return nullptr;  // the reader logged why
  }
  return asset;
}

void KtPhysicsRigidBodyAssetFactory::destroyAsset(KtDSTAsset* asset, const KtAssetGuid*) {
  if (asset != nullptr) ktPoolDelete(getObjectAllocator(), asset);
}

KtErrorCode KtPhysicsRigidBodyAsset::findComponentModel(const KtGameComponent& component, KtComponentInitContext& ctx,
                                                        KtComponentAssetResolver& assets, KtErrorCode noModels,
                                                        const KtPhysicsModelDesc*& out) {
  // Cleared first, so each failing path leaves the caller with null.
  out = nullptr;
  uint64_t guid = 0;
  if (!KtRenderPropertyReader::readU64(ctx.sources, "guid", guid))
    return ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName("guid"), nullptr);
  KtDSTAsset* asset = assets.findAsset(KtAssetGuid::fromU64(guid));
  // The type test makes the static_cast below valid. An unknown guid and an asset of another type
  // give the same kNotFound.
  KT_FAIL_IF(asset == nullptr || !KtObjectTypeInfo::isA(asset->getType(), &KtPhysicsRigidBodyAsset::s_typeInfo),
             KtErr::kNotFound, "%s: asset %016llx is no rigid-body asset", component.name.text,
             static_cast<unsigned long long>(guid));
  out = static_cast<KtPhysicsRigidBodyAsset*>(asset)->getModel();
  // The caller picks the code for an asset without models, so it can be told apart from a missing
  // one.
  KT_FAIL_IF(out == nullptr, noModels, "%s: rigid-body asset without models", component.name.text);
  return 0;
}
