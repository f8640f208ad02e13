// Instances assets: the list read as a job, creations and destructions posted as messages.
#include "world/loading/kt_game_object_instances_asset.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/jobs/kt_worker_set.h"
#include "base/messaging/kt_message_queue.h"
#include "base/messaging/kt_object_directory.h"
#include "base/xml/kt_xml_reader.h"
#include "world/kt_component_init_context.h"
#include "world/loading/kt_instance_messages.h"

#include <cstring>

KT_DEFINE_TYPE(KtGameObjectInstancesAsset, "InstancesAsset", &KtDSTAsset::s_typeInfo);

namespace {
void removeFrom(KtVector<KtGameObjectInstancesAsset*>& list, const KtGameObjectInstancesAsset* asset) {
  for (uint32_t i = 0; i < list.count(); ++i) {
    if (list[i] != asset) continue;
    list.remove(i);
    return;
  }
}

bool isValuePackage(const KtDSTDataBuffer& data) {
  return data.data != nullptr && data.size >= 4 && std::memcmp(data.data, "!pkg", 4) == 0;
}

uint32_t creationFlags(const KtComponentInitContext& def) {
  return KtInstanceMessage::kCreate | ((def.flags & KtComponentInitContext::kNetwork) != 0 ? KtInstanceMessage::kNetwork : 0u);
}
} // namespace

KtGameObjectInstancesAsset::KtGameObjectInstancesAsset(KtGameObjectInstancesAssetFactory* factory,
                                                       const KtDSTDataBuffer& data, const KtAssetGuid& guid)
    : instances(factory->getDataAllocator()), spawned(factory->getDataAllocator()), guid(guid), m_factory(factory),
      m_data(data) {}

KtErrorCode KtGameObjectInstancesAsset::readList() {
  if (isValuePackage(m_data)) return instances.readPackage(m_data.data, m_data.size);  // read in place, never written
  KT_FAIL_IF(m_data.data == nullptr, KtErr::kMissingObject, "instances asset: no data");
  KtMemoryReadStream stream(m_data.data, m_data.size);
  // Text or binary XML alike: the facade picks the reader from the first bytes.
  KtXmlReader reader(&stream, m_factory->getDataAllocator(), kXmlBufferSize);
  if (KtErrorCode code = reader.begin()) return KT_FAIL(code, "instances asset: not readable XML");
  KtErrorCode code = instances.readXml(reader);
  if (code == 0) code = reader.end();
  else (void)reader.end();  // the read's failure is the one reported
  return code;
}

void KtGameObjectInstancesAsset::postCreations() {
  KtObjectHandle& target = m_factory->getMessageTarget();
  auto* queue = dynamic_cast<KtMessageQueue*>(target.get());
  for (uint32_t i = 0; i < instances.getCount(); ++i) {
    KtCreateInstanceMessage message;
    message.spawned = &spawned;
    message.outstanding = &outstanding;
    message.assetGuid = guid;
    message.instance = instances.getDefinition(i);
    message.flags = creationFlags(*message.instance);
    outstanding.fetch_add(1, std::memory_order_acq_rel);
    const KtErrorCode code = queue != nullptr ? queue->post(message) : KtErr::kFailed;
    if (code != 0) {
      outstanding.fetch_sub(1, std::memory_order_acq_rel);
      // The ones posted already are spawned; the rest of the list waits for nothing.
      (void)KT_FAIL(code, "instances asset: %u of %u creations posted", i, instances.getCount());
      return;
    }
  }
}

void KtGameObjectInstancesAsset::run() {
  if (isPending() == 0) {
    instances.clear();
    (void)release();  // the storage system destroys the asset once no one else holds it
    return;
  }
  const KtErrorCode code = readList();
  m_data = KtDSTDataBuffer{};
  if (code != 0) {
    KtLog::outputArgs("ENGINE", "instances asset: list unreadable, nothing spawned (code %d: %s)\n", code,
                      KtError::text(code));
  } else if (spawned.setCapacity(instances.getCount(), instances.getCount()) != 0) {
    (void)KT_FAIL(KtErr::kNoMemory, "instances asset: no room to follow %u objects", instances.getCount());
  } else if (instances.autoSpawn) {
    postCreations();
  }
  (void)setPending(0);  // published whatever happened, so that it can be unplugged normally
}

KtGameObjectInstancesAssetFactory::KtGameObjectInstancesAssetFactory(KtIAllocPool* objectAllocator,
                                                                     KtIAllocPool* dataAllocator,
                                                                     const char* messageTarget, KtWorkerSet* workers)
    : KtDSTAssetFactory(objectAllocator, dataAllocator), m_plugged(objectAllocator), m_unplugged(objectAllocator),
      m_workers(workers) {
  (void)m_plugged.setCapacity(0, KtVector<KtGameObjectInstancesAsset*>::kUnbounded);  // takes no memory
  (void)m_unplugged.setCapacity(0, KtVector<KtGameObjectInstancesAsset*>::kUnbounded);
  KtObjectDirectory::findByName(m_messageTarget, messageTarget);
}

KtGameObjectInstancesAssetFactory::~KtGameObjectInstancesAssetFactory() { m_messageTarget = KtObjectHandle(); }

void KtGameObjectInstancesAssetFactory::runJob(KtGameObjectInstancesAsset* asset) {
  // A set that cannot queue the job runs it inline rather than leave the asset pending.
  if (m_workers == nullptr || m_workers->submitJob(asset) != 0) asset->run();
}

KtDSTAsset* KtGameObjectInstancesAssetFactory::createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer*,
                                                           const KtAssetGuid* guid, uint32_t*) {
  auto* asset = ktPoolNew<KtGameObjectInstancesAsset>(getObjectAllocator(), this,
                                                      data != nullptr ? *data : KtDSTDataBuffer{},
                                                      guid != nullptr ? *guid : KtAssetGuid{});
  if (asset == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "instances asset: no room for the asset");
    return nullptr;
  }
  (void)asset->setPending(1);
  (void)asset->addRef();  // the asset's own, dropped when its unplug is complete
  if (m_plugged.append(asset) != 0)
    KtLog::outputArgs("ENGINE", "instances asset: no room to list it; a world stop loses its objects for good\n");
  runJob(asset);
  return asset;
}

void KtGameObjectInstancesAssetFactory::unplugAsset(KtDSTAsset* base, const KtAssetGuid*) {
  auto* asset = static_cast<KtGameObjectInstancesAsset*>(base);
  removeFrom(m_plugged, asset);
  asset->objectsLost = false;
  auto* queue = dynamic_cast<KtMessageQueue*>(m_messageTarget.get());
  for (uint32_t i = 0; i < asset->instances.getCount(); ++i) {
    KtDestroyInstanceMessage message;
    message.spawned = &asset->spawned;
    message.outstanding = &asset->outstanding;
    message.instance = asset->instances.getDefinition(i);
    // every definition is attempted: the receiver ignores one whose object does not exist
    asset->outstanding.fetch_add(1, std::memory_order_acq_rel);
    const KtErrorCode code = queue != nullptr ? queue->post(message) : KtErr::kFailed;
    if (code != 0) {
      asset->outstanding.fetch_sub(1, std::memory_order_acq_rel);
      (void)KT_FAIL(code, "instances asset: a destruction was not posted");
    }
  }
  if (KtErrorCode code = m_unplugged.append(asset))
    (void)KT_FAIL(code, "instances asset: no room to wait for its objects; it stays loaded");
}

void KtGameObjectInstancesAssetFactory::collectUnplugged() {
  for (uint32_t i = 0; i < m_unplugged.count();) {
    KtGameObjectInstancesAsset* asset = m_unplugged[i];
    // Creations still queued would make objects after the definitions went.
    if (!asset->spawned.isEmpty() || asset->outstanding.load(std::memory_order_acquire) != 0) {
      ++i;
      continue;
    }
    m_unplugged.remove(i);
    runJob(asset);
  }
}

void KtGameObjectInstancesAssetFactory::forgetObjects() {
  // An unplugged asset waits for its objects to go: they have.
  for (KtGameObjectInstancesAsset* asset : m_unplugged) asset->spawned.clear();
  for (KtGameObjectInstancesAsset* asset : m_plugged) {
    // One still reading its list, or with creations queued, makes its objects after the stop anyway.
    if (asset->isPending() != 0 || asset->outstanding.load(std::memory_order_acquire) != 0) continue;
    asset->spawned.clear();
    asset->objectsLost = asset->instances.autoSpawn;
  }
}

void KtGameObjectInstancesAssetFactory::recreateLost() {
  for (KtGameObjectInstancesAsset* asset : m_plugged) {
    if (!asset->objectsLost) continue;
    asset->objectsLost = false;
    asset->postCreations();
  }
}

void KtGameObjectInstancesAssetFactory::destroyAsset(KtDSTAsset* asset, const KtAssetGuid*) {
  removeFrom(m_plugged, static_cast<KtGameObjectInstancesAsset*>(asset));
  removeFrom(m_unplugged, static_cast<KtGameObjectInstancesAsset*>(asset));
  ktPoolDelete(getObjectAllocator(), static_cast<KtGameObjectInstancesAsset*>(asset));
}
