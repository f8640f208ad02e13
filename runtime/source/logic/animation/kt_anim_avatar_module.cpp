// The avatar animation module, its asset and factory.
#include "logic/animation/kt_anim_avatar_module.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "logic/animation/kt_anim_name.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "storage/manager/kt_storage_system.h"

#include <atomic>
#include <cstring>

// Makes avatar assets loadable by registering a factory for them, under a four-byte type code,
// with the storage system. resolveModules must succeed before initialise, which asks the
// application module for the storage system and hands its registry and asset manager to
// initialiseWith. From then on the factory builds a pooled asset from each payload it is given.
// shutdown withdraws the registration before it deletes the factory, and the destructor runs it if
// a factory is still held.
KT_DEFINE_TYPE(KtAnimAvatarAsset, "AvatarAnim", &KtDSTAsset::s_typeInfo);
KT_DEFINE_TYPE(KtAnimAvatarModule, "AnimAvatarModule", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtAnimAvatarModule);

namespace {
std::atomic<KtAnimAvatarModule*> g_instance{nullptr};

// The characters are copied in memory order, so the code's first four bytes read AVTA on any
// machine, while its integer value depends on the byte order.
KtAssetTypeCode avatarCode() {
  KtAssetTypeCode code = 0;
  std::memcpy(&code, "AVTA", 4);
  return code;
}
} // namespace

KtDSTAsset* KtAnimAvatarAssetFactory::createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer*,
                                                  const KtAssetGuid*, uint32_t*) {
  // A null buffer is not an error: the asset is then built on a default-constructed payload.
  const KtDSTDataBuffer payload = data != nullptr ? *data : KtDSTDataBuffer{};
  auto* asset = ktPoolNew<KtAnimAvatarAsset>(getObjectAllocator(), payload);
  if (asset == nullptr) (void)KT_FAIL(KtErr::kNoMemory, "AnimAvatarModule: no room for an avatar asset");
  return asset;
}

void KtAnimAvatarAssetFactory::destroyAsset(KtDSTAsset* asset, const KtAssetGuid*) {
  if (asset != nullptr) ktPoolDelete(getObjectAllocator(), asset);
}

KtAnimAvatarModule::~KtAnimAvatarModule() {
  if (m_factory != nullptr) (void)shutdown();  // destructor: nobody is left to hear the code
  // The exchange clears the pointer only if it still names this module, so a module that
  // initialised later stays reachable. It needs a local copy because a failed exchange writes the
  // current value into it.
  KtAnimAvatarModule* self = this;
  (void)g_instance.compare_exchange_strong(self, nullptr);
}

KtAnimAvatarModule* KtAnimAvatarModule::getInstance() { return g_instance.load(std::memory_order_acquire); }

KtErrorCode KtAnimAvatarModule::resolveModules(KtModuleSystem* system) {
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "AnimAvatarModule: no \"Application\" module");
  return 0;
}

KtErrorCode KtAnimAvatarModule::initialise() {
  auto* storage = static_cast<KtStorageSystem*>(m_application->getStorageSystem());
  return initialiseWith(storage != nullptr ? storage->getAssetTypeRegistry() : nullptr,
                        storage != nullptr ? storage->getAssetManager() : nullptr);
}

KtErrorCode KtAnimAvatarModule::initialiseWith(KtDSTAssetTypeRegistry* registry, KtDSTAssetManager* assets) {
  // Published before the checks below, so getInstance returns this module even when the rest
  // fails.
  g_instance.store(this, std::memory_order_release);
  KT_FAIL_IF(registry == nullptr, KtErr::kMissingObject, "AnimAvatarModule: no storage system");
  m_registry = registry;
  // the animation module installs the animation allocator first
  m_factory = ktPoolNew<KtAnimAvatarAssetFactory>(KtAnimAllocator::get(), KtAnimAllocator::get(), assets);
  KT_FAIL_IF(m_factory == nullptr, KtErr::kNoMemory, "AnimAvatarModule: no room for the avatar factory");
  // If registration fails the factory stays in m_factory, and shutdown or the destructor deletes
  // it later.
  return registry->registerAssetType(m_factory, avatarCode());
}

KtErrorCode KtAnimAvatarModule::shutdown() {
  KT_FAIL_IF(m_registry == nullptr, KtErr::kMissingObject, "AnimAvatarModule: no storage system");
  if (m_factory == nullptr) return 0;
  // The code is held back rather than returned at once, so the factory is deleted even when
  // unregistering fails.
  const KtErrorCode code = m_registry->unregisterAssetType(m_factory);
  ktPoolDelete(m_factory->getObjectAllocator(), m_factory);
  m_factory = nullptr;
  return code;
}
