// The module "StreamingSystem": drives the streaming planner once a frame while streaming is
// enabled, and owns the bundle map asset type whose documents give the planner its bounds.
#pragma once

#include "base/module/kt_module.h"
#include "storage/asset/kt_dst_asset.h"
#include "storage/asset/kt_dst_asset_factory.h"
#include "world/loading/kt_bundle_loader_port.h"

class KtApplicationModule;
class KtBundleBounds;
class KtDSTAssetTypeRegistry;
class KtIXmlReader;
class KtStreamingPlanner;
class KtStreamingSystemModule;

// A "bundlebounds" document as an asset: its bounds take part in streaming while it is loaded.
class KtBundleMapAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  KtBundleBounds* bounds = nullptr;  // the planner's table read from this asset, or null
};

class KtBundleMapAssetFactory : public KtDSTAssetFactory {
public:
  KtBundleMapAssetFactory(KtIAllocPool* pool, KtStreamingSystemModule* module)
      : KtDSTAssetFactory(pool, pool), m_module(module) {}
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* sectionSlot) override;
  void unplugAsset(KtDSTAsset*, const KtAssetGuid*) override {}
  // Removes this asset's bounds only; the other tables stay.
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;

private:
  KtStreamingSystemModule* m_module;
};

class KtStreamingSystemModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kXmlWorkSize = 1024;

  KtStreamingSystemModule() = default;
  ~KtStreamingSystemModule() override;

  // "Application" is required (22).
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  // 88 without the pool "VYR_STREAMING"; 12 without room; the registration's code.
  KtErrorCode initialise() override;
  // The streaming set's requests are followed; then the plan while enabled, else the frame's
  // requests are dropped.
  KtErrorCode updateStep(const KtFrameTime& time) override;
  KtErrorCode shutdown() override;

  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* pool, KtIBundleLoaderPort* loader,
                                           KtDSTAssetTypeRegistry* registry);
  void step();

  KtStreamingPlanner* getPlanner() const { return m_planner; }
  void setStreamingEnabled(bool enabled) { m_enabled = enabled; }
  bool isStreamingEnabled() const { return m_enabled; }
  // 14 without a planner.
  [[nodiscard]] KtErrorCode addBounds(KtIXmlReader& reader, KtBundleBounds** table);
  [[nodiscard]] KtErrorCode removeBounds(KtBundleBounds* table);
  KtBundleMapAssetFactory* getFactory() const { return m_factory; }

private:
  KtApplicationModule* m_application = nullptr;
  KtIAllocPool* m_pool = nullptr;
  KtDSTBundleLoaderPort m_loaderPort{nullptr};
  KtStreamingPlanner* m_planner = nullptr;
  KtBundleMapAssetFactory* m_factory = nullptr;
  KtDSTAssetTypeRegistry* m_registry = nullptr;
  bool m_enabled = false;
};
