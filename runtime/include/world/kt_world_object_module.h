// The module "WorldObjects": owns the world-object store and the tag index, registers the
// world-object component, spawns the instances of loaded instances assets and, until world
// control exists, loads the bundles the configuration names at start.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/module/kt_module.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_world_object_component.h"

class KtApplicationModule;
class KtPropertiesModule;
class KtPropertyStore;
class KtTagIndex;
class KtWorldObjectRecord;
class KtWorldObjectStore;

class KtWorldObjectModule : public KtModule, public KtInstancesListener {
  KT_DECLARE_TYPE()

public:
  // Comma-separated bundle names loaded at start; their instances spawn when they arrive.
  static constexpr const char* kStartupBundlesKey = "WorldObjects.startupBundles";
  // How long start-up waits for each of them.
  static constexpr uint32_t kStartupWaitMs = 10000;

  KtWorldObjectModule() = default;
  ~KtWorldObjectModule() override;

  // "Application", "GameObjectBuilder" and "Properties" are required (22 without them).
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  KtErrorCode initialise() override;
  // Spawns the instances that arrived since the last update.
  KtErrorCode updateStep(const KtFrameTime& time) override;
  KtErrorCode shutdown() override;

  // Without the application: store over pool with these definitions and property store.
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* pool, KtGameObjectBuilderModule* builder,
                                           KtPropertyStore* properties);

  // Reuses an active persistent object, revives an archived one, or creates it.
  [[nodiscard]] KtErrorCode spawn(KtComponentInitContext& def, KtWorldObjectRecord*& out);
  // Persistent objects stay; others are archived when their flags say so, else destroyed.
  [[nodiscard]] KtErrorCode destroyObject(KtWorldObjectRecord* record);
  [[nodiscard]] KtErrorCode listObjects(KtVector<KtWorldObjectRecord*>& out) const;
  KtWorldObjectRecord* getGameObject(KtWorldObjectRecord* record) const { return record; }

  void onInstancesLoaded(KtInstancesAsset* asset) override;
  void onInstancesUnplugged(KtInstancesAsset* asset) override;

  KtWorldObjectStore* getStore() const { return m_store; }
  KtTagIndex* getTagIndex() const { return m_tags; }
  KtGameObjectBuilderModule* getBuilder() const { return m_builder; }

private:
  void loadStartupBundles();
  void spawnInstances(KtInstancesAsset* asset);

  KtApplicationModule* m_application = nullptr;
  KtGameObjectBuilderModule* m_builder = nullptr;
  KtPropertiesModule* m_properties = nullptr;
  KtIAllocPool* m_pool = nullptr;
  KtWorldObjectStore* m_store = nullptr;
  KtTagIndex* m_tags = nullptr;
  KtWorldObjectComponentFactory m_factory;
  KtVector<KtInstancesAsset*>* m_arrived = nullptr;
};
