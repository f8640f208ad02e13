// Placement files from the package's XML assets.
#include "race/placement/placement_asset_files.h"

#include "base/core/kt_log.h"
#include "storage/asset/kt_asset_guid.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "storage/asset/kt_xml_asset.h"

// Lends out placement files as XML readers, keeping a reference on each asset while it is open.
// Opening takes a free slot, finds the asset through the finder, checks its type and returns the
// asset's own reader; closing by the same id ends that reader and drops the reference. The
// destructor closes whatever is still held.
PlacementAssetFiles::PlacementAssetFiles(KtDSTAssetManager* assets) : m_finder(&findInManager), m_context(assets) {}

PlacementAssetFiles::~PlacementAssetFiles() {
  for (Held& held : m_held)
    if (held.asset != nullptr) close(held.id);
}

KtDSTAsset* PlacementAssetFiles::findInManager(void* manager, uint64_t assetId) {
  if (manager == nullptr) return nullptr;
  const KtAssetGuid guid = KtAssetGuid::fromU64(assetId);
  return static_cast<KtDSTAssetManager*>(manager)->findAsset(&guid);
}

KtIXmlReader* PlacementAssetFiles::open(uint64_t assetId) {
  Held* slot = nullptr;
  for (Held& held : m_held)
    if (held.asset == nullptr && slot == nullptr) slot = &held;
  // A full table gives null before the lookup, so no reference is taken that no slot could give
  // back.
  if (slot == nullptr || m_finder == nullptr) return nullptr;
  KtDSTAsset* found = m_finder(m_context, assetId);
  // The check must precede the cast below, which would turn any other kind of asset into a
  // KtXmlAsset unnoticed.
  if (found == nullptr || !KtObjectTypeInfo::isA(found->getType(), &KtXmlAsset::s_typeInfo)) {
    KtLog::warning("GAME", "WOPS: no placement file %llx\n", static_cast<unsigned long long>(assetId));
    return nullptr;
  }
  (void)found->addRef();
  slot->id = assetId;
  slot->asset = static_cast<KtXmlAsset*>(found);
  (void)slot->asset->stream.rewind();  // a memory stream always rewinds
  return &slot->asset->reader;
}

void PlacementAssetFiles::close(uint64_t assetId) {
  for (Held& held : m_held)
    if (held.asset != nullptr && held.id == assetId) {
      (void)held.asset->reader.end();  // a begun reader refuses to begin again: the next user starts afresh
      (void)held.asset->release();
      held = Held();
      return;
    }
}
