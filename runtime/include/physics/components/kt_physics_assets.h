// The physics module's asset types: materials ("SURF"), property templates ("PPRP"), the track
// collision ("TRN~"), ragdoll XML ("RGDX") and rigid-body models ("PYRB").
#pragma once

#include "physics/components/kt_physics_rigid_body_models.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"
#include "storage/asset/kt_dst_asset.h"
#include "storage/asset/kt_dst_asset_factory.h"
#include "storage/asset/kt_xml_asset.h"

class KtPhysicsMaterialLibrary;
class KtPhysicsPropertyStore;
class KtPhysicsSystemModule;

// The track collision's package; its release takes the collision away.
class KtPhysicsTerrainAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  KtPhysicsTerrainAsset(KtPhysicsSystemModule* module, const KtDSTDataBuffer& data)
      : m_module(module), m_data(data) {}
  KtPhysicsSystemModule* getModule() const { return m_module; }

private:
  KtPhysicsSystemModule* m_module;
  KtDSTDataBuffer m_data;
};

// Rigid-body models read from the asset's block, which they point into.
class KtPhysicsRigidBodyAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  explicit KtPhysicsRigidBodyAsset(KtIAllocPool* allocator) : m_models(allocator) {}
  KtPhysicsRigidBodyModels& getModels() { return m_models; }
  // Model 0, the one the components build; null when the asset has none.
  const KtPhysicsModelDesc* getModel() const { return m_models.getModelCount() > 0 ? &m_models.getModel(0) : nullptr; }
  // Model 0 of the rigid-body asset a component's "guid" names, into out: 87 without "guid"
  // (reported through ctx), 2 when it names no rigid-body asset, noModels for one without models
  // (both logged under the component's name).
  [[nodiscard]] static KtErrorCode findComponentModel(const KtGameComponent& component, KtComponentInitContext& ctx,
                                                      KtComponentAssetResolver& assets, KtErrorCode noModels,
                                                      const KtPhysicsModelDesc*& out);

private:
  KtPhysicsRigidBodyModels m_models;
};

// A ragdoll description's XML: the type is registered; "RGDX" assets themselves are plain
// XML assets.
class KtPhysicsRagDollAsset : public KtXmlAsset {
  KT_DECLARE_TYPE()

public:
  using KtXmlAsset::KtXmlAsset;
};

// "SURF" and "PPRP": the XML is read once at creation into the library or the store; the asset
// keeps the block. A document that does not parse gives no asset.
class KtPhysicsXmlDataFactory : public KtDSTAssetFactory {
public:
  KtPhysicsXmlDataFactory(KtIAllocPool* allocator, KtPhysicsMaterialLibrary* library, KtPhysicsPropertyStore* store)
      : KtDSTAssetFactory(allocator, allocator), m_library(library), m_store(store) {}
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* sectionSlot) override;
  void unplugAsset(KtDSTAsset*, const KtAssetGuid*) override {}
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;

private:
  KtPhysicsMaterialLibrary* m_library;  // "SURF" when set
  KtPhysicsPropertyStore* m_store;      // "PPRP" when set
};

class KtPhysicsTerrainAssetFactory : public KtDSTAssetFactory {
public:
  KtPhysicsTerrainAssetFactory(KtIAllocPool* allocator, KtPhysicsSystemModule* module)
      : KtDSTAssetFactory(allocator, allocator), m_module(module) {}
  // Null when the package is refused or a piece cannot be made.
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* sectionSlot) override;
  void unplugAsset(KtDSTAsset*, const KtAssetGuid*) override {}
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;

private:
  KtPhysicsSystemModule* m_module;
};

class KtPhysicsRigidBodyAssetFactory : public KtDSTAssetFactory {
public:
  KtPhysicsRigidBodyAssetFactory(KtIAllocPool* allocator, KtPhysicsPropertyStore* store)
      : KtDSTAssetFactory(allocator, allocator), m_store(store) {}
  // Null when the models do not read.
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* sectionSlot) override;
  void unplugAsset(KtDSTAsset*, const KtAssetGuid*) override {}
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;

private:
  KtPhysicsPropertyStore* m_store;
};
