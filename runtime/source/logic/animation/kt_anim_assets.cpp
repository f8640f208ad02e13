// Packet, string-data, clip and set assets and their factories.
#include "logic/animation/kt_anim_assets.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "kt_anim_package.h"
#include "logic/animation/kt_anim_curve.h"
#include "storage/asset/kt_dst_asset_manager.h"

#include <cstring>

// Builds the four kinds of animation asset from value packages and takes them apart again. The
// factory hands its buffers to KtAnimAssets::load, which makes the object and lets the loader for
// its kind fill it; any error code discards the whole object. Packets and string data own their
// curve or track. Clips and sets own no parts: they hold references to assets already published in
// the manager and keep plain pointers into them, so parts must be published before the clip or set
// that names them.
KT_DEFINE_TYPE(KtAnimPacketAsset, "AnimPacketBase", &KtDSTAsset::s_typeInfo);
KT_DEFINE_TYPE(KtAnimStringDataAsset, "AnimStringDataBase", &KtDSTAsset::s_typeInfo);
KT_DEFINE_TYPE(KtAnimClipAsset, "AnimClipAsset", &KtDSTAsset::s_typeInfo);
KT_DEFINE_TYPE(KtAnimSetAsset, "AnimSetAsset", &KtDSTAsset::s_typeInfo);

namespace {
// The package's bound image and its root dictionary (or list, for sets).
struct Bound {
  KtValuePackage package;
  KtValuePackageSection root;
};

// Sets have a list at the root and the other kinds a dictionary; the flag chooses which one is
// demanded, and the wrong shape fails the load.
KtErrorCode bindPackage(const KtDSTDataBuffer& image, Bound& out, bool list) {
  KT_FAIL_IF(image.data == nullptr, KtErr::kMissingObject, "animation asset: no value package");
  if (KtErrorCode code = out.package.bind(static_cast<uint8_t*>(image.data), image.size))
    return KT_FAIL(code, "animation asset: the value package does not bind");
  const KtErrorCode code = list ? KtValuePackage::getItemListSection(out.package.root(), out.root)
                                : KtValuePackage::getIdSection(out.package.root(), out.root);
  KT_FAIL_IF(code != 0, code, "animation asset: the package root is no %s", list ? "list" : "dictionary");
  return 0;
}

KtAnimDataBlock blockOf(const KtDSTDataBuffer& data) {
  // With no data the size is forced to 0, so a stale size never goes with a null pointer.
  return KtAnimDataBlock{static_cast<const uint8_t*>(data.data), data.data != nullptr ? data.size : 0};
}

// Gives back the references that hold took. Pointers into these assets, such as a clip's curves,
// must not be used afterwards.
void releaseAll(KtVector<KtDSTAsset*>& assets) {
  for (KtDSTAsset* a : assets)
    if (a != nullptr) (void)a->release();  // the section queue destroys what reaches 0
  assets.clear();
}

// The published asset of that type under guid, with a reference taken; null otherwise.
KtDSTAsset* hold(KtDSTAssetManager* assets, uint64_t guid, const KtObjectTypeInfo* type) {
  if (assets == nullptr) return nullptr;
  const KtAssetGuid id = KtAssetGuid::fromU64(guid);
  KtDSTAsset* asset = assets->findAsset(&id);
  // The type is checked before the callers cast the result. isA takes derived types as well, while
  // destroy compares for the exact type.
  if (asset == nullptr || !KtObjectTypeInfo::isA(asset->getType(), type)) {
    KtLog::outputArgs("ENGINE", "animation asset: %016llx is no %s; its place stays empty\n",
                      static_cast<unsigned long long>(guid), type->shortName);
    return nullptr;
  }
  asset->addRef();
  return asset;
}

KtErrorCode loadPacket(KtAnimPacketAsset& asset, KtIAllocPool* pool, const KtDSTDataBuffer& package,
                       const KtDSTDataBuffer& data) {
  Bound b;
  if (KtErrorCode code = bindPackage(package, b, false)) return code;
  uint32_t interpolator = 0;
  if (KtErrorCode code = KtAnimPackage::readWord(b.package, b.root, "interpolator", &interpolator))
    return KT_FAIL(code, "animation packet: no \"interpolator\"");
  asset.curve = KtAnimCurve::create(interpolator, pool);
  // A null curve has two causes: a number within the known kinds means that memory ran out, any
  // other number is an unknown kind.
  if (asset.curve == nullptr) return interpolator < static_cast<uint32_t>(KtAnimCurve::kKindCount) ? KtErr::kNoMemory : KtErr::kInvalid;
  return asset.curve->load(b.package, b.root, blockOf(data));
}

KtErrorCode loadStringData(KtAnimStringDataAsset& asset, KtIAllocPool* pool, const KtDSTDataBuffer& package,
                           const KtDSTDataBuffer& data) {
  Bound b;
  if (KtErrorCode code = bindPackage(package, b, false)) return code;
  uint32_t kind = 0;
  if (KtErrorCode code = KtAnimPackage::readWord(b.package, b.root, "string_data", &kind))
    return KT_FAIL(code, "animation string data: no \"string_data\"");
  KT_FAIL_IF(kind != 0, KtErr::kInvalid, "animation string data: kind %u", kind);
  // The track is stored in the asset at once, so if its load fails, destroy finds it there and
  // frees it.
  asset.track = ktPoolNew<KtAnimTextTrack>(pool, pool);
  KT_FAIL_IF(asset.track == nullptr, KtErr::kNoMemory, "animation string data: no room for the track");
  return asset.track->load(b.package, b.root, blockOf(data));
}

// Fills the clip's curves or tracks from a GUID list; the code of the last failing step.
template <class Part, class Set>
KtErrorCode fillList(const Bound& b, const char* name, KtVector<KtDSTAsset*>& held, KtDSTAssetManager* assets,
                     KtErrorCode (KtAnimClip::*resize)(uint32_t), KtAnimClip& clip, Set set) {
  KtValuePackageSection list;
  KtErrorCode last = KtAnimPackage::openList(b.package, b.root, name, list);
  if (last != 0) return last;
  const uint32_t count = KtValuePackage::getCount(list);
  // The clip gets one place for each list entry before any is filled, so that a part keeps its
  // list position even when others are missing.
  if (KtErrorCode code = (clip.*resize)(count)) return code;
  // Reserved up front so that the append below cannot fail after a reference was taken; that
  // reference would then never be released.
  if (KtErrorCode code = held.setCapacity(count, KtVector<KtDSTAsset*>::kUnbounded)) return code;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t guid = 0;
    // An unreadable entry and an unpublished one differ: the first leaves an error code, which
    // makes load refuse the clip after the remaining entries were read, the second only leaves a
    // gap.
    if (KtErrorCode code = KtAnimPackage::readGuidItem(b.package, list, i, guid)) {
      last = code;
      continue;
    }
    // With entries A, B and C where B is not published, held becomes A, C while the clip has
    // places 0 and 2 set. Indices into held therefore do not match the clip's.
    KtDSTAsset* asset = hold(assets, guid, &Part::s_typeInfo);
    if (asset == nullptr) continue;  // an unpublished part leaves its place empty
    (void)held.append(asset);        // room reserved above
    set(clip, i, static_cast<Part*>(asset));
  }
  return last;
}

KtErrorCode loadClip(KtAnimClipAsset& asset, KtDSTAssetManager* assets, const KtDSTDataBuffer& package) {
  Bound b;
  if (KtErrorCode code = bindPackage(package, b, false)) return code;
  KtErrorCode last = 0;
  char name[256] = {};
  // A failing step does not end the load: name, curves and text tracks are all tried, and the code
  // of the last failure is returned.
  if (KtErrorCode code = KtAnimPackage::readText(b.package, b.root, "name", name, sizeof(name)))
    last = code;
  else
    asset.clip.setName(KtAnimName(name));
  // The clip borrows the curve from the packet asset; the reference kept in asset.packets is what
  // keeps that curve alive.
  if (KtErrorCode code = fillList<KtAnimPacketAsset>(
          b, "guids", asset.packets, assets, &KtAnimClip::setCurveCount, asset.clip,
          [](KtAnimClip& c, uint32_t i, KtAnimPacketAsset* p) { c.setCurve(i, p->curve); }))
    last = code;
  if (KtErrorCode code = fillList<KtAnimStringDataAsset>(
          b, "str_guids", asset.strings, assets, &KtAnimClip::setTextTrackCount, asset.clip,
          [](KtAnimClip& c, uint32_t i, KtAnimStringDataAsset* s) { c.setTextTrack(i, s->track); }))
    last = code;
  return last;
}

KtErrorCode loadSet(KtAnimSetAsset& asset, KtIAllocPool* pool, KtDSTAssetManager* assets,
                    const KtDSTDataBuffer& package) {
  Bound b;
  if (KtErrorCode code = bindPackage(package, b, true)) return code;
  const uint32_t count = KtValuePackage::getCount(b.root);
  // An empty set is valid and loads without an array.
  if (count == 0) return 0;
  // Stored before the array exists, because the asset's destructor frees the array through this
  // allocator, also after a failed load.
  asset.allocator = pool;
  asset.clips = static_cast<KtAnimClip**>(pool->allocateAligned(count * sizeof(KtAnimClip*), 16));
  KT_FAIL_IF(asset.clips == nullptr, KtErr::kNoMemory, "animation set: no room for %u clips", count);
  // Entries that cannot be filled stay null, so whoever walks clips must expect null among the
  // clipCount places.
  std::memset(asset.clips, 0, count * sizeof(KtAnimClip*));
  asset.clipCount = count;
  if (KtErrorCode code = asset.clipAssets.setCapacity(count, KtVector<KtDSTAsset*>::kUnbounded)) return code;
  KtErrorCode last = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t guid = 0;
    if (KtErrorCode code = KtAnimPackage::readGuidItem(b.package, b.root, i, guid)) {
      last = code;
      continue;
    }
    KtDSTAsset* clip = hold(assets, guid, &KtAnimClipAsset::s_typeInfo);
    if (clip == nullptr) continue;
    (void)asset.clipAssets.append(clip);  // room reserved above
    // This points inside the clip asset, which lives on through the reference just added to
    // clipAssets.
    asset.clips[i] = &static_cast<KtAnimClipAsset*>(clip)->clip;
  }
  return last;
}

class Factory final : public KtDSTAssetFactory {
public:
  Factory(KtAnimAssets::Kind kind, KtIAllocPool* pool, KtDSTAssetManager* assets)
      : KtDSTAssetFactory(pool, pool), m_kind(kind), m_assets(assets) {}
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t*) override {
    const KtDSTDataBuffer none;
    const KtDSTDataBuffer& payload = data != nullptr ? *data : none;
    // the description is the info block; clips and sets without one carry it as payload
    const bool described = info != nullptr && info->data != nullptr && info->size != 0;
    // With an info block, info is the package and data the raw payload, as for a packet's curve
    // data. Without one, data itself is taken as the package and the loader gets an empty payload.
    const KtDSTDataBuffer& package = described ? *info : payload;
    KtErrorCode code = 0;
    KtDSTAsset* asset = KtAnimAssets::load(m_kind, getObjectAllocator(), m_assets, package,
                                           described ? payload : none, code);
    if (asset == nullptr)
      KtLog::outputArgs("ENGINE", "animation asset %016llx refused (code %d: %s)\n",
                        static_cast<unsigned long long>(guid != nullptr ? guid->toU64() : 0), code, KtError::text(code));
    return asset;
  }
  void unplugAsset(KtDSTAsset*, const KtAssetGuid*) override {}
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid*) override { KtAnimAssets::destroy(asset, getObjectAllocator()); }

private:
  KtAnimAssets::Kind m_kind;
  KtDSTAssetManager* m_assets;
};
} // namespace

KtAnimSetAsset::~KtAnimSetAsset() {
  // Frees only the array of pointers. The clips belong to their own assets, whose references
  // destroy has released by then.
  if (clips != nullptr) ktPoolFree(allocator, clips);
}

uint32_t KtAnimAssets::typeCode(Kind kind) {
  // Indexed by kind, so the order has to follow the Kind enumeration.
  static const char* const codes[kKindCount] = {"ANPA", "ANST", "ANCL", "ASET"};
  uint32_t code = 0;
  // The four letters are copied in memory order without the terminator, so on a little-endian
  // device ANPA reads as 0x41504E41. A kind out of range gets the first code.
  std::memcpy(&code, codes[kind < kKindCount ? static_cast<uint32_t>(kind) : 0u], 4);
  return code;
}

KtDSTAssetFactory* KtAnimAssets::createFactory(Kind kind, KtIAllocPool* pool, KtDSTAssetManager* assets) {
  return ktPoolNew<Factory>(pool, kind, pool, assets);
}

KtDSTAsset* KtAnimAssets::load(Kind kind, KtIAllocPool* pool, KtDSTAssetManager* assets,
                               const KtDSTDataBuffer& package, const KtDSTDataBuffer& data, KtErrorCode& code) {
  KtDSTAsset* asset = nullptr;
  code = 0;
  switch (kind) {
    case kPacket: {
      auto* a = ktPoolNew<KtAnimPacketAsset>(pool);
      // A failed allocation skips the loader and leaves code at 0; the null test after the switch
      // turns it into kNoMemory.
      if (a != nullptr) code = loadPacket(*a, pool, package, data);
      asset = a;
      break;
    }
    case kStringData: {
      auto* a = ktPoolNew<KtAnimStringDataAsset>(pool);
      if (a != nullptr) code = loadStringData(*a, pool, package, data);
      asset = a;
      break;
    }
    case kClip: {
      auto* a = ktPoolNew<KtAnimClipAsset>(pool, pool);
      if (a != nullptr) code = loadClip(*a, assets, package);
      asset = a;
      break;
    }
    case kSet: {
      auto* a = ktPoolNew<KtAnimSetAsset>(pool, pool);
      if (a != nullptr) code = loadSet(*a, pool, assets, package);
      asset = a;
      break;
    }
    default: code = KtErr::kInvalid; return nullptr;
  }
  if (asset == nullptr) {
    code = KT_FAIL(KtErr::kNoMemory, "animation asset: no room for the object");
    return nullptr;
  }
  // The object may be only partly filled here, so destroy has to cope with whatever stage the
  // loader reached. The caller gets either a complete asset or null with a code.
  if (code != 0) {
    destroy(asset, pool);
    return nullptr;
  }
  return asset;
}

// The pool must be the one the asset was loaded with, since the curve, the track and the object
// itself go back to it.
void KtAnimAssets::destroy(KtDSTAsset* asset, KtIAllocPool* pool) {
  if (asset == nullptr) return;
  const KtObjectTypeInfo* type = asset->getType();
  if (type == &KtAnimPacketAsset::s_typeInfo) {
    KtAnimCurve::destroy(static_cast<KtAnimPacketAsset*>(asset)->curve, pool);
  } else if (type == &KtAnimStringDataAsset::s_typeInfo) {
    auto* a = static_cast<KtAnimStringDataAsset*>(asset);
    if (a->track != nullptr) ktPoolDelete(pool, a->track);
  } else if (type == &KtAnimClipAsset::s_typeInfo) {
    auto* a = static_cast<KtAnimClipAsset*>(asset);
    releaseAll(a->packets);
    releaseAll(a->strings);
  } else if (type == &KtAnimSetAsset::s_typeInfo) {
    releaseAll(static_cast<KtAnimSetAsset*>(asset)->clipAssets);
  }
  // The object goes last, as the branches above still read its members. For a set this also runs
  // the destructor that frees the clip array.
  ktPoolDelete(pool, asset);
}
