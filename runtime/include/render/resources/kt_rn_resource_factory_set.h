// The factories of seven renderer resource kinds ("RN" assets): mesh groups, material types,
// materials, models, model LODs, visibility sets and dummies. Each takes its objects from a
// fixed-block pool of its class (a full pool falls back to the renderer's allocator), builds
// the resource from the asset's bytes and registers it under the asset id.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/memory/kt_fixed_block_pool.h"
#include "render/kt_rn_resource.h"
#include "render/kt_rn_resource_kind.h"
#include "render/kt_renderer_settings.h"

#include <cstdint>

class KtRenderNameTables;
class KtRnMaterialTypeService;
class KtRnResourceKindRegistry;
class KtRnSkeletonHandler;

// Model LODs and dummies carry no data: an asset of any size makes one.
class KtRnModelLODResource final : public KtRnResource {
  KT_DECLARE_TYPE()

public:
  using KtRnResource::KtRnResource;
  void release(KtGfx*) override {}
};

class KtRnDummyResource final : public KtRnResource {
  KT_DECLARE_TYPE()

public:
  using KtRnResource::KtRnResource;
  void release(KtGfx*) override {}
};

// The factory of one kind: its pool, object alignment and the asset reader.
class KtRnPooledResourceKind : public KtRnResourceKind {
public:
  KtRnPooledResourceKind(const char (&code)[3], KtIAllocPool* parent, uint32_t objectSize, uint32_t objectAlignment,
                         uint32_t capacity, const char* className);
  // Builds the resource, registers it under the context's id; null with the code reported.
  KtRnResource* create(const KtRnCreationContext& context) override;
  uint32_t getAlignment() const override { return 4; }
  void getCode(uint16_t* code) const override { *code = m_code; }
  // The bytes are read where the asset lies (and copied where a kind keeps them).
  uint32_t getStagingMode() const override { return 0; }
  KtFixedBlockPool& pool() { return m_pool; }

protected:
  // The object in memory from the pool, loaded from the context's data; null (reported) when
  // refused, the memory then given back by the caller.
  virtual KtRnResource* build(void* memory, const KtRnCreationContext& context) = 0;

private:
  KtFixedBlockPool m_pool;
  uint32_t m_objectSize;
  uint32_t m_objectAlignment;
  uint16_t m_code;
};

class KtRnResourceFactorySet {
public:
  KtRnResourceFactorySet(const KtRendererResourceLimits& limits, KtIAllocPool* parent, KtRenderNameTables* names);
  ~KtRnResourceFactorySet();
  KtRnResourceFactorySet(const KtRnResourceFactorySet&) = delete;
  KtRnResourceFactorySet& operator=(const KtRnResourceFactorySet&) = delete;

  static constexpr uint32_t kCount = 7;
  // Mesh group, material type, material, model, model LOD, visibility set, dummy; the first
  // refusal is returned and the kinds registered before it stay.
  [[nodiscard]] KtErrorCode registerAll(KtRnResourceKindRegistry& registry);
  // Model LOD, model, material, material type, mesh group, visibility set, dummy; absent kinds
  // are passed over.
  void unregisterAll(KtRnResourceKindRegistry& registry);
  // One pool line each, in set order, appended within capacity.
  void printStatistics(char* sink, uint32_t capacity);
  // The skeleton handler every new material type is shown to (it picks the palette mode).
  void setSkinningService(KtRnSkeletonHandler* skeletons);
  // The parameter-scope, light and debug-option services shown every new material type before
  // the skinning service; any may be null.
  void setMaterialTypeServices(KtRnMaterialTypeService* scopes, KtRnMaterialTypeService* lights,
                               KtRnMaterialTypeService* debugOptions);
  // The kinds in set order.
  KtRnPooledResourceKind& kind(uint32_t index) { return *m_kinds[index]; }

private:
  KtIAllocPool* m_parent;
  KtRnPooledResourceKind* m_kinds[kCount] = {};
  KtRnPooledResourceKind* m_types = nullptr;
};
