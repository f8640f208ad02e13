// The asset-type registry: a readers-writer lock around one code-to-factory map.
#include "storage/asset/kt_dst_asset_type_registry.h"

// Maps asset type codes to the factories that handle them, and forwards the creation, unplugging
// and destruction of assets to the factory for the given code. A readers-writer lock guards the
// map during registration and lookup, but it is already released when a factory is called.
// Factories are held as plain pointers, so each must outlive its registration and any call in
// progress.
KtDSTAssetTypeRegistry::KtDSTAssetTypeRegistry(KtIAllocPool* pool) : m_factories(pool) {
  m_factories.setMaxCount(kMaxEntries);
}

KtErrorCode KtDSTAssetTypeRegistry::registerAssetType(KtDSTAssetFactory* factory, KtAssetTypeCode code) {
  if (factory == nullptr) return KtError::setLast(KtErr::kInvalid);
  KtWriteLockScope lock(m_lock);
  const KtErrorCode code2 = m_factories.insert(code, factory);
  // A code that is taken keeps its first factory. Every other refusal, a full map included, is
  // reported as kNoMemory.
  if (code2 == KtErr::kAlreadyExists) return KtError::setLast(KtErr::kAlreadyStarted);
  if (code2 != 0) return KtError::setLast(KtErr::kNoMemory);
  return 0;
}

KtErrorCode KtDSTAssetTypeRegistry::unregisterAssetType(KtDSTAssetFactory* factory) {
  if (factory == nullptr) return KtError::setLast(KtErr::kMissingObject);
  KtWriteLockScope lock(m_lock);
  // The map is keyed by code, so finding a factory takes a walk. Only the first match is removed:
  // a factory registered under two codes needs two calls.
  for (auto& pair : m_factories) {
    if (pair.value != factory) continue;
    // Copied because the erase destroys the pair that holds it; the return right after it avoids
    // using the iterator again.
    const KtAssetTypeCode key = pair.key;
    (void)m_factories.erase(key);
    return 0;
  }
  return KtError::setLast(KtErr::kNoSuchEntry);
}

KtErrorCode KtDSTAssetTypeRegistry::unregisterTypeCode(KtAssetTypeCode code) {
  KtWriteLockScope lock(m_lock);
  if (m_factories.erase(code)) return 0;
  (void)KtError::setLast(KtErr::kNoSuchEntry);  // records it; the return only echoes the code
  return KtErr::kNotFound;
}

KtDSTAssetFactory* KtDSTAssetTypeRegistry::findFactory(KtAssetTypeCode code) {
  KtReadLockScope lock(m_lock);
  KtDSTAssetFactory** found = m_factories.find(code);
  return found != nullptr ? *found : nullptr;
}

uint32_t KtDSTAssetTypeRegistry::getCount() {
  KtReadLockScope lock(m_lock);
  return m_factories.count();
}

KtDSTAsset* KtDSTAssetTypeRegistry::createAsset(KtAssetTypeCode code, const KtAssetGuid* guid,
                                                const KtDSTDataBuffer* data, const KtDSTDataBuffer* info,
                                                uint32_t* sectionSlot) {
  KtDSTAssetFactory* factory = findFactory(code);
  // An unknown code gives null, and no error is recorded here.
  if (factory == nullptr) return nullptr;
  const KtAssetGuid copy = *guid;  // the factory gets a record of its own
  return factory->createAsset(data, info, &copy, sectionSlot);
}

void KtDSTAssetTypeRegistry::unplugAsset(KtAssetTypeCode code, const KtAssetGuid* guid, KtDSTAsset* asset) {
  KtDSTAssetFactory* factory = findFactory(code);
  if (factory == nullptr) return;
  const KtAssetGuid copy = *guid;
  factory->unplugAsset(asset, &copy);
}

void KtDSTAssetTypeRegistry::destroyAsset(KtAssetTypeCode code, const KtAssetGuid* guid, KtDSTAsset* asset) {
  KtDSTAssetFactory* factory = findFactory(code);
  // With no factory under this code nothing happens and the asset is left as it is, so a factory
  // should be unregistered only after its assets are destroyed.
  if (factory == nullptr) return;
  const KtAssetGuid copy = *guid;
  factory->destroyAsset(asset, &copy);
}
