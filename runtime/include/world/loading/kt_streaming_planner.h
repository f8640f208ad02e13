// Streaming by bundle bounds: "bundlebounds" documents give each streaming bundle a box; each
// frame the planner turns the frame's requests (spheres or volumes, by tier) into the wanted
// bundles and brings the streaming bundle set in line with them.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "world/loading/kt_aabb_tree.h"
#include "world/loading/kt_bundle_set.h"

#include <cstdint>

class KtIXmlReader;

// One "bundlebounds" document: names, boxes and the tree over them; index i of each is one bundle.
class KtBundleBounds {
public:
  static constexpr uint32_t kInitialCapacity = 100;
  static constexpr uint32_t kQueryLimit = 512;

  explicit KtBundleBounds(KtIAllocPool* pool);
  virtual ~KtBundleBounds();
  KtBundleBounds(const KtBundleBounds&) = delete;
  KtBundleBounds& operator=(const KtBundleBounds&) = delete;

  // Replaces the contents by one document: 22 when it cannot be begun or has no "bundlebounds",
  // 86 for a box that is not three "0x" numbers, else the reader's or the binding's code.
  [[nodiscard]] KtErrorCode readXml(KtIXmlReader& reader);
  // The names whose boxes meet the sphere or volume, in the tree's order; out is emptied first.
  KtErrorCode findInSphere(const KtAabbSphere& sphere, KtVector<const char*>& out) const;
  KtErrorCode findInVolume(const KtAabbBox& volume, KtVector<const char*>& out) const;
  uint32_t getCount() const { return m_names.count(); }

  // Three "0x" hexadecimal float bit patterns, separated by anything; false with fewer.
  static bool parseBox(const char* text, float out[3]);

private:
  void clear();
  KtErrorCode collect(const uint32_t* found, uint32_t count, KtVector<const char*>& out) const;

  KtIAllocPool* m_pool;
  KtVector<char*> m_names;
  KtVector<KtAabbBox> m_boxes;
  KtVector<KtAabbTreeItem> m_items;
  KtAabbTree m_tree;
};

struct alignas(16) KtStreamingRequest {
  static constexpr uint32_t kSphere = 0;
  static constexpr uint32_t kVolume = 9;
  KtAabbSphere sphere{};
  KtAabbBox volume{};
  uint32_t kind = kSphere;
  uint32_t tier = 0;  // 0, 1 or 2: the order requests are served in
};

class KtStreamingPlanner {
public:
  static constexpr uint32_t kMaxBounds = 8;
  static constexpr uint32_t kMaxPerTier = 64;

  KtStreamingPlanner(KtIAllocPool* pool, KtIBundleLoaderPort* loader);
  ~KtStreamingPlanner();
  KtStreamingPlanner(const KtStreamingPlanner&) = delete;
  KtStreamingPlanner& operator=(const KtStreamingPlanner&) = delete;

  // A new table read from the document: 88 for a ninth or an unreadable one (nothing kept).
  // table names it for removeBounds.
  [[nodiscard]] KtErrorCode addBounds(KtIXmlReader& reader, KtBundleBounds** table = nullptr);
  // Removes that one table (2 when it is not held).
  [[nodiscard]] KtErrorCode removeBounds(KtBundleBounds* table);
  // Every table goes; 88 when there was none.
  [[nodiscard]] KtErrorCode removeAllBounds();
  // Something that adds requests each frame; until one is registered planning keeps the set
  // as it is (a world restored from a save keeps its streaming bundles).
  void registerRequestSource() { ++m_requestSources; }
  void unregisterRequestSource() { m_requestSources = m_requestSources > 0 ? m_requestSources - 1 : 0; }
  // Wanted bundles from the requests, the set brought in line; the requests go. 12 when the
  // wanted list found no room (the set is then left as it was).
  [[nodiscard]] KtErrorCode plan();
  void discardRequests() { m_requests.clear(); }
  [[nodiscard]] KtErrorCode addRequest(const KtStreamingRequest& request) { return m_requests.append(request); }

  KtBundleSet& getStreamingBundles() { return m_streamingBundles; }
  uint32_t getBoundsCount() const { return m_boundsCount; }
  uint32_t getRequestCount() const { return m_requests.count(); }

private:
  [[nodiscard]] KtErrorCode collectWanted(KtVector<KtBundleSetName>& wanted);

  KtIAllocPool* m_pool;
  uint32_t m_boundsCount = 0;
  KtBundleBounds* m_bounds[kMaxBounds] = {};
  KtBundleSet m_streamingBundles;
  KtVector<KtStreamingRequest> m_requests;
  uint32_t m_requestSources = 0;
};
