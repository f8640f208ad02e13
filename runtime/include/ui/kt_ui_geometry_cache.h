// One geometry item per mesh asset, shared by every element that names the asset: counted by
// its users and resolved into render data once the asset is loaded.
#pragma once

#include "base/containers/kt_hash_map.h"

#include <cstdint>

class KtIAllocPool;
struct KtBox;
struct KtMatrix4;
struct KtUIGeometryItem;

// Turns an item's loaded asset into render data; the render side implements it.
class KtIUIGeometryResolver {
public:
  virtual ~KtIUIGeometryResolver() = default;
  // Fills the item's render data and parameter offsets; false (item unchanged) while the asset
  // is not loaded or is no model.
  virtual bool resolve(KtUIGeometryItem& item) = 0;
  // Frees what resolve made.
  virtual void release(KtUIGeometryItem& item) = 0;
  // The graphics texture of the 2D texture asset a package override names, to draw over a
  // picture's own; null while it is not loaded or names no 2D texture.
  virtual const void* findTexture(uint64_t asset) {
    (void)asset;
    return nullptr;
  }
};

class KtUIGeometryCache {
public:
  static constexpr uint32_t kMaxItems = 0xFFFF;

  // resolver may be null (nothing resolves) and set later.
  KtUIGeometryCache(KtIAllocPool* allocator, KtIUIGeometryResolver* resolver);
  ~KtUIGeometryCache();
  KtUIGeometryCache(const KtUIGeometryCache&) = delete;
  KtUIGeometryCache& operator=(const KtUIGeometryCache&) = delete;
  void setResolver(KtIUIGeometryResolver* resolver) { m_resolver = resolver; }

  // The item of asset with one more user; a new item takes transform and box, an existing one
  // keeps the first acquirer's. Null (12) without memory. Past kMaxItems an item is made but
  // not shared.
  KtUIGeometryItem* acquire(uint64_t asset, const KtMatrix4& transform, const KtBox& box);
  KtUIGeometryItem* find(uint64_t asset);
  // Tries again until the item has render data; answers the item.
  KtUIGeometryItem* resolve(KtUIGeometryItem* item);
  // One user fewer; the last one frees the item and its render data. Null does nothing.
  void release(KtUIGeometryItem* item);
  uint32_t getCount() const { return m_items.count(); }
  // The resolver's texture of asset; null without a resolver.
  const void* findTexture(uint64_t asset) const { return m_resolver != nullptr ? m_resolver->findTexture(asset) : nullptr; }

private:
  KtIAllocPool* m_allocator;
  KtIUIGeometryResolver* m_resolver;
  KtHashMap<uint64_t, KtUIGeometryItem*> m_items;
};
