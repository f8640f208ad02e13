// Geometry items shared by asset id.
#include "ui/kt_ui_geometry_cache.h"

#include "base/core/kt_error.h"
#include "base/core/memory/kt_pool_new.h"
#include "ui/kt_ui_element_base.h"

KtUIGeometryCache::KtUIGeometryCache(KtIAllocPool* allocator, KtIUIGeometryResolver* resolver)
    : m_allocator(allocator), m_resolver(resolver), m_items(allocator) {
  m_items.setMaxCount(kMaxItems);
}

KtUIGeometryCache::~KtUIGeometryCache() {
  // Elements release their items before the UI system goes; what is left was never released.
  for (auto& pair : m_items) {
    if (m_resolver != nullptr && pair.value->renderData != nullptr) m_resolver->release(*pair.value);
    ktPoolDelete(m_allocator, pair.value);
  }
  m_items.clear();
}

KtUIGeometryItem* KtUIGeometryCache::find(uint64_t asset) {
  KtUIGeometryItem** item = m_items.find(asset);
  return item != nullptr ? *item : nullptr;
}

KtUIGeometryItem* KtUIGeometryCache::acquire(uint64_t asset, const KtMatrix4& transform, const KtBox& box) {
  if (KtUIGeometryItem* item = find(asset)) {
    ++item->useCount;
    return item;
  }
  auto* item = ktPoolNew<KtUIGeometryItem>(m_allocator);
  if (item == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "UI: no room for geometry item %llx", static_cast<unsigned long long>(asset));
    return nullptr;
  }
  item->asset = asset;
  item->useCount = 1;
  item->matrix = transform;
  item->box = box;
  // A full map (or one without room) leaves the item unshared: its one user frees it.
  (void)m_items.insert(asset, item);
  return item;
}

KtUIGeometryItem* KtUIGeometryCache::resolve(KtUIGeometryItem* item) {
  if (item != nullptr && item->renderData == nullptr && m_resolver != nullptr) (void)m_resolver->resolve(*item);
  return item;
}

void KtUIGeometryCache::release(KtUIGeometryItem* item) {
  if (item == nullptr || --item->useCount > 0) return;
  if (find(item->asset) == item) (void)m_items.erase(item->asset);
  if (m_resolver != nullptr && item->renderData != nullptr) m_resolver->release(*item);
  ktPoolDelete(m_allocator, item);
}
