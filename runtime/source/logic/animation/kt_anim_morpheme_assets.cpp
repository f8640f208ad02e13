// The morpheme network and animation assets and their factories.
#include "logic/animation/kt_anim_morpheme_assets.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "logic/animation/kt_anim_morpheme_module.h"
#include "logic/animation/kt_anim_morpheme_network.h"
#include "platform/host/kt_anim_kit.h"
#include "platform/host/kt_anim_kit_network.h"
#include "storage/asset/kt_dst_asset_manager.h"

#include <cstring>

// Turns stored network bundles into objects the animation kit can run, and finds the animations
// those networks ask for. The network factory loads an asset by reading its bundle entry by entry
// through takeEntry, then mapping animation ids to asset guids, then letting the kit request its
// animations through requestAnimation. Animation assets stay unprepared until such a request
// supplies their format name. Objects registered with the kit are shared between network assets by
// reference, while copied entries belong to one asset; unload gives back both.
KT_DEFINE_TYPE(KtAnimMorphemeAnimationAsset, "MorphemeAnim", &KtDSTAsset::s_typeInfo);
KT_DEFINE_TYPE(KtAnimMorphemeNetworkAsset, "MorphemeNetwork", &KtDSTAsset::s_typeInfo);

namespace {
constexpr uint32_t kMaxAnimations = 65535;
// Entry types the runtime keeps to itself and types past the lookup, which are copied only.
constexpr uint32_t kSkippedA = 7, kSkippedB = 12;
} // namespace

// Prepares the payload in place, once: when located is set, a later call returns 0 whatever format
// it names. A failed prepare leaves located false, so the next request tries again. m_format keeps
// the kit's own name string, which unlocate needs to find the same format.
KtErrorCode KtAnimMorphemeAnimationAsset::locate(const char* formatName) {
  if (located) return 0;
  const KtAnimKit::AnimationFormat* format = KtAnimKit::findFormat(formatName);
  KT_FAIL_IF(format == nullptr, KtErr::kNotFound, "MorphemeAnim: no animation format \"%s\"",
             formatName != nullptr ? formatName : "");
  if (KtErrorCode code = format->prepare(payload)) return code;
  m_format = format->name;
  located = true;
  return 0;
}

void KtAnimMorphemeAnimationAsset::unlocate() {
  if (!located) return;
  const KtAnimKit::AnimationFormat* format = KtAnimKit::findFormat(m_format);
  if (format != nullptr && format->unprepare != nullptr) format->unprepare(payload);
  located = false;
}

KtAnimMorphemeNetworkAsset::KtAnimMorphemeNetworkAsset(KtIAllocPool* pool)
    : animationTable(pool), registeredIds(pool), copiedEntries(pool) {
  animationTable.setMaxCount(kMaxAnimations);
  // both grow without a preset limit; a capacity of 0 allocates nothing
  (void)registeredIds.setCapacity(0, KtVector<uint32_t>::kUnbounded);
  (void)copiedEntries.setCapacity(0, KtVector<void*>::kUnbounded);
}

KtAnimMorphemeNetworkAsset::~KtAnimMorphemeNetworkAsset() { unload(); }

// The caller owns the copy. An empty entry still gets a block, so null means failure: size 0 with
// alignment 4 allocates 1 byte at alignment 16.
KtErrorCode KtAnimMorphemeNetworkAsset::copyEntry(const KtAnimKit::BundleEntry& entry, void** out) {
  // the kit reads its objects as words: never less than 16-byte aligned
  *out = KtAnimKit::allocate(entry.size != 0 ? entry.size : 1, entry.alignment > 16 ? entry.alignment : 16);
  KT_FAIL_IF(*out == nullptr, KtErr::kNoMemory, "MorphemeNetwork: no room for a %u-byte bundle entry", entry.size);
  std::memcpy(*out, entry.data, entry.size);
  return 0;
}

// The type decides who owns an entry. Types 7 and 12 are passed over, types above 12 become
// private copies in copiedEntries, and the remaining ones are registered with the kit under their
// id. So type 13 is copied, while type 3 is shared with other networks that carry the same id.
KtErrorCode KtAnimMorphemeNetworkAsset::takeEntry(const KtAnimKit::BundleEntry& entry, void* user) {
  auto* self = static_cast<KtAnimMorphemeNetworkAsset*>(user);
  if (entry.type == kSkippedA || entry.type == kSkippedB) return 0;
  void* block = nullptr;
  if (entry.type > kSkippedB) {
    if (KtErrorCode code = self->copyEntry(entry, &block)) return code;
    // Until the append succeeds nothing else knows the block, so it is freed here on failure. Once
    // listed it belongs to unload, even if prepare then fails.
    if (self->copiedEntries.append(block) != 0) {
      KtAnimKit::freeBlock(block);
      return KT_FAIL(KtErr::kNoMemory, "MorphemeNetwork: no room to keep a bundle entry");
    }
    if (entry.type == KtAnimKit::kTypeAnimationLookup) {
      const KtAnimKit::PrepareFunction prepare = KtAnimKit::findPrepareFunction(entry.type);
      if (KtErrorCode code = prepare(block, entry.size)) return code;
      self->animationLookup = block;
    }
    return 0;
  }
  const KtAnimKit::PrepareFunction prepare = KtAnimKit::findPrepareFunction(entry.type);
  KT_FAIL_IF(prepare == nullptr, KtErr::kInvalid, "MorphemeNetwork: the kit prepares no entry of type %u", entry.type);
  // Room for the id is taken before the reference is, so the append at the end cannot fail and
  // leave a reference that unload would not know of.
  KT_FAIL_IF(self->registeredIds.setCapacity(self->registeredIds.count() + 1, KtVector<uint32_t>::kUnbounded) != 0,
             KtErr::kNoMemory, "MorphemeNetwork: no room to note a registered object");
  uint32_t type = 0;
  block = KtAnimKit::findObject(entry.id, &type);
  if (block != nullptr) {
    (void)KtAnimKit::addRef(entry.id);  // shared with the network asset that registered it
  } else {
    if (KtErrorCode code = self->copyEntry(entry, &block)) return code;
    if (prepare(block, entry.size) != 0 || KtAnimKit::registerObject(entry.id, entry.type, block) != 0) {
      KtAnimKit::freeBlock(block);
      return KT_FAIL(KtErr::kInvalid, "MorphemeNetwork: bundle object %u of type %u cannot be prepared or registered",
                     entry.id, entry.type);
    }
    type = entry.type;
  }
  (void)self->registeredIds.append(entry.id);  // capacity taken above
  if (type == KtAnimKit::kTypeNetworkDefinition) self->networkDefinition = block;
  return 0;
}

// The kit must be running, because the entries are allocated by it and registered with it. A
// failure returns with the asset half filled; createAsset then deletes it, and the destructor's
// unload gives back what was taken.
KtErrorCode KtAnimMorphemeNetworkAsset::load(const uint8_t* data, uint32_t size, KtDSTAssetManager* assets) {
  m_assets = assets;
  KtMorphemeNetworkPayload payload;
  if (KtErrorCode code = payload.read(data, size)) return code;
  std::memcpy(networkName, payload.networkName, kNameCapacity);
  KT_FAIL_IF(!KtAnimKit::isStarted(), KtErr::kNotFound, "MorphemeNetwork: \"%s\" loads before the kit is started",
             networkName);
  if (KtErrorCode code = KtAnimKit::readBundle(payload.bundle, payload.bundleSize, takeEntry, this)) return code;
  if (animationLookup != nullptr) {
    for (uint32_t j = 0; j < payload.animationCount; ++j) {
      uint32_t id = 0;
      // A name the lookup does not know is skipped, so the network loads without that animation.
      if (KtAnimKit::findAnimationId(animationLookup, payload.getAnimationName(j), &id) != 0) continue;
      const KtErrorCode code = animationTable.insert(id, payload.getGuid(j).toU64());
      KT_FAIL_IF(code == KtErr::kNoMemory || code == KtErr::kNoRoom, KtErr::kNoMemory,
                 "MorphemeNetwork: \"%s\" has no room for animation %u", networkName, j);
    }
  }
  // This comes last because requestAnimation reads animationTable and animationLookup. The result
  // is ignored: a network with unresolved animations still counts as loaded.
  if (networkDefinition != nullptr) (void)KtAnimKit::resolveAnimations(networkDefinition, requestAnimation, this);
  return 0;
}

// Drops one reference for each id that takeEntry noted. A block is freed only when release answers
// 0 and hands the object back, so one that other assets still share is left alone. The lists end
// up empty, which lets this run again.
void KtAnimMorphemeNetworkAsset::unload() {
  for (uint32_t id : registeredIds) {
    void* object = nullptr;
    if (KtAnimKit::release(id, &object) == 0) KtAnimKit::freeBlock(object);
  }
  (void)registeredIds.setCapacity(0, KtVector<uint32_t>::kUnbounded);
  for (void* block : copiedEntries) KtAnimKit::freeBlock(block);
  (void)copiedEntries.setCapacity(0, KtVector<void*>::kUnbounded);
  animationTable.clear();
  networkDefinition = nullptr;
  animationLookup = nullptr;
}

KtErrorCode KtAnimMorphemeNetworkAsset::findAnimationGuid(uint32_t animationId, KtAssetGuid* guid) {
  const uint64_t* found = animationTable.count() != 0 ? animationTable.find(animationId) : nullptr;
  if (found == nullptr) return KtError::setLast(KtErr::kNotFound);
  *guid = KtAssetGuid::fromU64(*found);
  return 0;
}

// Called by the kit with the asset as user; null means the animation is not available. The guid
// could name an asset of another type, so the type is checked before the cast. The first request
// prepares the animation, and later ones, from other networks too, get the same payload.
void* KtAnimMorphemeNetworkAsset::requestAnimation(uint32_t animationId, void* user) {
  auto* self = static_cast<KtAnimMorphemeNetworkAsset*>(user);
  KtAssetGuid guid;
  if (self == nullptr || self->m_assets == nullptr || self->findAnimationGuid(animationId, &guid) != 0) return nullptr;
  KtDSTAsset* found = self->m_assets->findAsset(&guid);
  if (found == nullptr || !KtObjectTypeInfo::isA(found->getType(), &KtAnimMorphemeAnimationAsset::s_typeInfo)) return nullptr;
  auto* animation = static_cast<KtAnimMorphemeAnimationAsset*>(found);
  if (animation->locate(KtAnimKit::findAnimationFormat(self->animationLookup, animationId)) != 0) return nullptr;
  return animation->payload;
}

KtDSTAsset* KtAnimMorphemeAnimationFactory::createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer*,
                                                        const KtAssetGuid*, uint32_t*) {
  auto* asset = ktPoolNew<KtAnimMorphemeAnimationAsset>(getObjectAllocator(), data != nullptr ? data->data : nullptr);
  if (asset == nullptr) (void)KT_FAIL(KtErr::kNoMemory, "MorphemeAnim: no room for an animation asset");
  return asset;
}

// unlocate has to run while the asset and its payload still exist.
void KtAnimMorphemeAnimationFactory::destroyAsset(KtDSTAsset* asset, const KtAssetGuid*) {
  if (asset == nullptr) return;
  static_cast<KtAnimMorphemeAnimationAsset*>(asset)->unlocate();
  ktPoolDelete(getObjectAllocator(), asset);
}

// Missing data is passed to load as an empty buffer, so the payload reader decides about it. The
// module lists the asset after load has succeeded and so does not see a half-loaded one.
KtDSTAsset* KtAnimMorphemeNetworkFactory::createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer*,
                                                      const KtAssetGuid*, uint32_t*) {
  auto* asset = ktPoolNew<KtAnimMorphemeNetworkAsset>(getObjectAllocator(), getDataAllocator());
  if (asset == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "MorphemeNetwork: no room for a network asset");
    return nullptr;
  }
  const KtDSTDataBuffer payload = data != nullptr ? *data : KtDSTDataBuffer{};
  if (KtErrorCode code = asset->load(static_cast<const uint8_t*>(payload.data), payload.size, m_assets)) {
    (void)KtError::setLast(code);
    ktPoolDelete(getObjectAllocator(), asset);
    return nullptr;
  }
  if (m_module != nullptr) m_module->addNetworkAsset(asset);
  return asset;
}

void KtAnimMorphemeNetworkFactory::destroyAsset(KtDSTAsset* asset, const KtAssetGuid*) {
  if (asset == nullptr) return;
  if (m_module != nullptr) (void)m_module->removeNetworkAsset(static_cast<KtAnimMorphemeNetworkAsset*>(asset));  // gone after "exitNow"
  ktPoolDelete(getObjectAllocator(), asset);
}
