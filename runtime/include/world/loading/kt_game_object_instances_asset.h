// The "INST" asset: reads a bundle's instance list as a job and posts one "CreateInstance" per
// instance; when its bundle goes it posts one "DestroyInstance" per instance and lives on until
// every object it spawned is gone.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/jobs/kt_worker_job.h"
#include "base/messaging/kt_object_handle.h"
#include "storage/asset/kt_dst_asset.h"
#include "storage/asset/kt_dst_asset_factory.h"
#include "world/kt_game_object_instances.h"

#include <atomic>

class KtGameObjectInstancesAssetFactory;
class KtWorkerSet;
class KtWorldObjectRecord;

class KtGameObjectInstancesAsset : public KtDSTAsset, public KtWorkerJob {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kXmlBufferSize = 4096;

  KtGameObjectInstancesAsset(KtGameObjectInstancesAssetFactory* factory, const KtDSTDataBuffer& data,
                             const KtAssetGuid& guid);

  // First run (pending): read the list and post the creations; a later run: drop the list and
  // the asset's own reference, so that the storage system destroys it.
  void run();
  void execute(KtWorkerThreadTask*) override { run(); }
  const char* getName() const { return "KtGameObjectInstancesAsset"; }
  uint32_t getSize() const { return sizeof(*this); }

  KtGameObjectInstances instances;
  // Handles of the objects made for this asset and still alive; only the message receiver changes it.
  KtVector<KtWorldObjectRecord*> spawned;
  // Messages posted and not yet handled: they point into the definitions.
  std::atomic<uint32_t> outstanding{0};
  KtAssetGuid guid;
  // Its objects went with a stopped world while it stayed loaded: the next world makes them again.
  bool objectsLost = false;

  // One "CreateInstance" per definition.
  void postCreations();

private:
  [[nodiscard]] KtErrorCode readList();

  KtGameObjectInstancesAssetFactory* m_factory;
  KtDSTDataBuffer m_data;
};

class KtGameObjectInstancesAssetFactory : public KtDSTAssetFactory {
public:
  // messageTarget names the queue the assets post to; workers null runs the jobs inline.
  KtGameObjectInstancesAssetFactory(KtIAllocPool* objectAllocator, KtIAllocPool* dataAllocator,
                                    const char* messageTarget, KtWorkerSet* workers);
  ~KtGameObjectInstancesAssetFactory() override;

  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* sectionSlot) override;
  // Posts one "DestroyInstance" per definition and keeps the asset until its objects are gone.
  void unplugAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;
  // Once per frame: unplugged assets whose objects are all gone run their last job.
  void collectUnplugged();
  // After every world object was destroyed at once (a world stop): the handles the assets follow
  // are stale and go, and the assets still loaded (a global bundle's) are marked to make theirs again.
  void forgetObjects();
  // At a world's start: the marked assets post their creations again.
  void recreateLost();

  KtObjectHandle& getMessageTarget() { return m_messageTarget; }
  uint32_t getUnpluggedCount() const { return m_unplugged.count(); }

private:
  void runJob(KtGameObjectInstancesAsset* asset);

  KtVector<KtGameObjectInstancesAsset*> m_plugged;
  KtVector<KtGameObjectInstancesAsset*> m_unplugged;
  KtObjectHandle m_messageTarget;
  KtWorkerSet* m_workers;
};
