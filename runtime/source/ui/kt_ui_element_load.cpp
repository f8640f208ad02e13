// An element's description from the UI package: its transform and id, its geometry and
// animation items and its attributes; and the unload that gives all of it back.
#include "ui/kt_ui_element_base.h"

#include "base/containers/kt_vector.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "ui/kt_ui_element_description.h"
#include "ui/kt_ui_element_params.h"
#include "ui/kt_ui_factory_registry.h"
#include "ui/kt_ui_geometry_cache.h"
#include "ui/kt_ui_node_factory.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_system.h"

#include <cctype>
#include <cstring>
#include <new>

namespace {
// Loads an element's description and later returns what the load took. load reads the transform
// and id, then the geometry items, the animations and last the parameters, stopping at the first
// error. Geometry sits in one pool block, either as pointers to items shared through the system's
// cache or as pointers followed by the items themselves; m_sharedCount tells releaseItems how many
// references to give back. unload works down the child tree, and a load that failed halfway leaves
// counts that match what was really taken.
constexpr uint32_t kMaxItems = 255;  // the counts are bytes

// (min.x, min.y, -max.z) to (max.x, max.y, -min.z): the package's z points the other way.
KtBox itemBox(const KtUINodeRecord& item) {
  // A record without a readable extentsmin gets a box of zero size at the origin. Negating z swaps
  // its ends, so each end comes from the other extent: z from 2 to 5 in the package becomes -5 to
  // -2 here, and min stays below max.
  float lo[4] = {0, 0, 0, 0};
  float hi[4] = {0, 0, 0, 0};
  if (item.readFloats("extentsmin", lo, 4) == 0) (void)item.readFloats("extentsmax", hi, 4);
  return {{lo[0], lo[1], -hi[2], 1.0f}, {hi[0], hi[1], -lo[2], 1.0f}};
}

// The second text must already be lower case, since only the first is folded: "OSD" matches "osd".
bool sameLowerCase(const char* text, const char* lower) {
  for (; *text != 0 && *lower != 0; ++text, ++lower)
    if (std::tolower(static_cast<unsigned char>(*text)) != *lower) return false;
  // Both texts must end together, otherwise "2" would pass for "2d".
  return *text == 0 && *lower == 0;
}
} // namespace

// A missing list is no error: it gives 0 with a count of 0, and the caller must then leave the
// list alone. Any other failure to open it becomes kBadItem.
KtErrorCode KtUIElementBase::openItems(const KtUINodeRecord& description, const char* key,
                                       KtValuePackageSection& list, uint32_t& count) {
  count = 0;
  const KtErrorCode code = description.openList(key, list);
  if (code == KtErr::kNoSuchEntry) return 0;
  if (code != 0) return kBadItem;
  count = KtUINodeRecord::countOf(list);
  // Has to be refused before any item is taken: 256 items would wrap to 0 in the byte-sized
  // m_sharedCount, and releaseItems would then give none of them back.
  if (count > kMaxItems) {
    KtLog::warning("UI", "UI: element \"%s\" list of %u items, more than %u", key, count, kMaxItems);
    return kBadItem;
  }
  return 0;
}

KtErrorCode KtUIElementBase::load(const KtUIElementDescription& element) {
  const KtUINodeRecord& description = element.object;
  if (element.params != nullptr) {
    (void)element.params->getBool("alwaysActive", m_alwaysActive);
    char scalee[16] = {};
    // With parameters present this is written either way, so a missing or different text clears
    // it, while m_alwaysActive keeps its value when its text is missing or unreadable.
    m_isScalee = element.params->getString("eScalee", scalee, sizeof(scalee)) != 0 && std::strcmp(scalee, "eScalee") == 0;
  }
  KtMatrix4 transform;
  // The transform and the id below are required; their read errors end the load and go to the
  // caller as they are.
  if (KtErrorCode code = description.readFloats("transform", &transform.col[0].x, 16)) return code;
  if (m_layouts != nullptr) setLayoutMatrix(transform, 0);
  else m_localMatrix = transform;
  if (KtErrorCode code = description.readU32("elementId", m_elementId)) return code;
  // Geometry must come before animations, because loadGeometry calls releaseItems, which also
  // releases the animations.
  if (KtErrorCode code = loadGeometry(description)) return code;
  if (KtErrorCode code = loadAnimations(description)) return code;
  if (element.params != nullptr) loadParams(*element.params);
  return 0;
}

KtErrorCode KtUIElementBase::loadGeometry(const KtUINodeRecord& description) {
  KtValuePackageSection list;
  uint32_t count = 0;
  if (KtErrorCode code = openItems(description, "geoms", list, count)) return code;
  if (count == 0) return 0;
  // The old block goes first, since m_ownedGeometry is about to be overwritten and is the pointer
  // it is freed through.
  releaseItems();
  // Under a UI system the items are shared by asset through its cache; alone, they are our own.
  KtUISystem* system = m_services->getUISystem();
  KtUIGeometryCache* cache = system != nullptr ? system->getGeometryCache() : nullptr;
  // Rounded up to 16 so that the items behind the pointers stay aligned: with 8-byte pointers, 5
  // items need 40 bytes and take 48.
  const uint32_t pointerBytes = (count * sizeof(void*) + 15) & ~15u;
  const uint32_t itemBytes = cache != nullptr ? 0 : count * uint32_t(sizeof(KtUIGeometryItem));
  void* block = m_services->getUIPool()->allocateAligned(pointerBytes + itemBytes, 16);
  if (block == nullptr) return 0;  // goes on without geometry
  auto** pointers = static_cast<const KtUIGeometryItem**>(block);
  auto* items = reinterpret_cast<KtUIGeometryItem*>(static_cast<uint8_t*>(block) + pointerBytes);
  // Recorded before the loop so that an early return still leaves the block where releaseItems
  // finds it.
  m_ownedGeometry = block;
  for (uint32_t i = 0; i < count; ++i) {
    KtUINodeRecord record;
    uint64_t asset = 0;
    KtMatrix4 matrix;
    if (KtUINodeRecord::itemOf(list, i, record) != 0 || record.readU64("asset", asset) != 0 ||
        record.readFloats("transform", &matrix.col[0].x, 16) != 0)
      return kBadItem;
    KtUIGeometryItem* item = nullptr;
    if (cache != nullptr) {
      item = cache->acquire(asset, matrix, itemBox(record));
      if (item == nullptr) return 0;  // reported; goes on with the items it has
      // Raised item by item, so if the fourth fails the count is 3 and exactly three references
      // are released later.
      m_sharedCount = static_cast<uint8_t>(i + 1);
    } else {
      item = new (&items[i]) KtUIGeometryItem();
      item->asset = asset;
      item->matrix = matrix;
      item->box = itemBox(record);
    }
    pointers[i] = item;
    // Published only once an item is complete; a reader never sees a pointer that has not been
    // filled in.
    m_geometries = pointers;
    m_geometryCount = static_cast<uint8_t>(i + 1);
  }
  return 0;
}

void KtUIElementBase::resolveAssets() {
  resolveAnimations();
  // Zero also covers items of our own, which exist when there is no UI system or cache to ask.
  if (m_sharedCount == 0) return;
  KtUIGeometryCache* cache = m_services->getUISystem()->getGeometryCache();
  auto** pointers = static_cast<KtUIGeometryItem**>(m_ownedGeometry);
  for (uint32_t i = 0; i < m_sharedCount; ++i) (void)cache->resolve(pointers[i]);
}

void KtUIElementBase::loadParams(const KtUIElementParams& params) {
  char text[32] = {};
  if (params.getString("eResolution.resID", text, sizeof(text)) != 0) {
    static const char* const kDevices[] = {"iPad", "iPhone4", "iPhone5"};
    // Ids start at 1, so "iPhone4" gives 2. The match is exact in case, and an unknown name leaves
    // the id as it was.
    for (uint32_t id = 1; id <= 3; ++id)
      if (std::strcmp(text, kDevices[id - 1]) == 0) m_resolutionId = static_cast<uint8_t>(id);
  }
  if (params.getString("ePass.passId", text, sizeof(text)) != 0 || params.getString("ePass.passID", text, sizeof(text)) != 0)
    setPass(sameLowerCase(text, "2d") || sameLowerCase(text, "osd"), true);
  uint32_t layer = 0;
  if (params.getUnsigned("eLayer.layerId", layer) != 0 || params.getUnsigned("eLayer.layer", layer) != 0)
    setLayer(static_cast<int32_t>(layer), true);
}

void KtUIElementBase::releaseItems() {
  KtIAllocPool* pool = m_services != nullptr ? m_services->getUIPool() : nullptr;
  if (m_ownedGeometry != nullptr) {
    // Shared items need the same UI system and cache that handed them out, and must be released
    // before the block holding their pointers is freed.
    if (m_sharedCount != 0) {
      KtUIGeometryCache* cache = m_services->getUISystem()->getGeometryCache();
      auto** pointers = static_cast<KtUIGeometryItem**>(m_ownedGeometry);
      for (uint32_t i = 0; i < m_sharedCount; ++i) cache->release(pointers[i]);
      m_sharedCount = 0;
    }
    // m_geometries may point at a list this element does not own; such a list is left alone here
    // and merely forgotten by unload.
    if (m_geometries == m_ownedGeometry) {
      m_geometries = nullptr;
      m_geometryCount = 0;
    }
    ktPoolFree(pool, m_ownedGeometry);
    m_ownedGeometry = nullptr;
  }
  releaseAnimations();
}

void KtUIElementBase::unload() {
  releaseItems();
  m_geometries = nullptr;
  m_geometryCount = 0;
  if (m_children == nullptr) return;
  KtUISystem* system = m_services != nullptr ? m_services->getUISystem() : nullptr;
  KtUIElementFactoryRegistry* factories = system != nullptr ? system->getElementFactories() : nullptr;
  for (uint32_t i = 0; i < getChildCount(); ++i) {
    KtUIElementBase* child = getChild(i);
    // Each child gives back its own items and children while it is still whole, before its factory
    // destroys it.
    child->unload();
    child->m_parent = nullptr;
    if (KtUIElementFactory* factory = factories != nullptr ? factories->findFactory(child->getTypeKey()) : nullptr)
      factory->destroy(child);
  }
  // The child list goes last, as the loop above still reads from it.
  ktPoolDelete(m_childrenPool, m_children);
  m_children = nullptr;
  m_hiddenChildren = 0;
  m_hasCameraChild = false;
}
