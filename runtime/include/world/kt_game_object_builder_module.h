// The module "GameObjectBuilder": owns the game-object definitions and serves the template
// (TPLT) and instances (INST) asset types.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/module/kt_module.h"
#include "storage/asset/kt_dst_asset.h"
#include "storage/asset/kt_dst_asset_factory.h"
#include "world/kt_game_object_definitions.h"
#include "world/kt_game_object_instances.h"

class KtApplicationModule;
class KtDSTAssetTypeRegistry;
class KtGameObjectBuilderModule;

// A template asset: the names of the templates it added, removed again when it goes.
class KtTemplatesAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  explicit KtTemplatesAsset(KtIAllocPool* pool) : names(pool) {}
  KtVector<KtTemplateName> names;
};

// An instances asset: the instance definitions it brought.
class KtInstancesAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  explicit KtInstancesAsset(KtIAllocPool* pool) : instances(pool) {}
  KtGameObjectInstances instances;
};

// Told when instance definitions arrive and before they go (the world-object module spawns them).
class KtInstancesListener {
public:
  virtual ~KtInstancesListener() = default;
  virtual void onInstancesLoaded(KtInstancesAsset* asset) = 0;
  virtual void onInstancesUnplugged(KtInstancesAsset* asset) = 0;
};

class KtGameObjectBuilderModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kXmlWorkSize = 4096;

  KtGameObjectBuilderModule();
  ~KtGameObjectBuilderModule() override;

  KtErrorCode resolveModules(KtModuleSystem* system) override;
  // The definitions in VYR_GAME_OBJECT_DEFS of map UPDATE (14 without it), the asset types.
  KtErrorCode initialise() override;
  KtErrorCode shutdown() override;

  // Without the application: definitions over pool, asset types on registry when given.
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* pool, KtDSTAssetTypeRegistry* registry,
                                           KtDSTAssetManager* assets);

  KtGameObjectDefinitions* getDefinitions() const { return m_definitions; }
  void setInstancesListener(KtInstancesListener* listener) { m_listener = listener; }

  // The asset factories' work: a templates or instances document in memory (text or binary XML).
  KtTemplatesAsset* createTemplates(const void* data, uint32_t size);
  KtInstancesAsset* createInstances(const void* data, uint32_t size);
  void unplugInstances(KtInstancesAsset* asset);
  void destroyTemplates(KtTemplatesAsset* asset);
  void destroyInstances(KtInstancesAsset* asset);

private:
  class TemplateFactory;
  class InstancesFactory;

  KtApplicationModule* m_application = nullptr;
  KtModule* m_debugDraw = nullptr;
  KtIAllocPool* m_pool = nullptr;
  KtGameObjectDefinitions* m_definitions = nullptr;
  KtDSTAssetTypeRegistry* m_registry = nullptr;
  TemplateFactory* m_templateFactory = nullptr;
  InstancesFactory* m_instancesFactory = nullptr;
  KtInstancesListener* m_listener = nullptr;
};
