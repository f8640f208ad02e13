// LOD groups: separate models showing one piece of the world at different detail share a group;
// once per view the group's level is picked from the camera's distance to the group's sphere.
// Models without a group belong to the dummy group (index 0), whose level is always 0.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/core/kt_error.h"
#include "base/math/kt_bounding_sphere.h"

#include <cstdint>

class KtIAllocPool;

struct KtRnLodGroup {
  char name[32];
  int16_t index;  // -1 while unused
  int16_t levelCount;
  float* distances;  // the group's own row
  uint8_t useDefault;  // 1: picks with the default row
  int32_t users;
  KtBoundingSphere sphere;
};

class KtRnLodGroupManager {
public:
  static constexpr const char* kDummyName = "___Dummy_Lod_Group___";
  static constexpr const char* kUnusedName = "___Unused_Lod_Group___";
  static constexpr float kFar = 1e38f;

  // Arrays from allocator (12 reported and a manager without groups when it refuses), then reset.
  KtRnLodGroupManager(KtIAllocPool* allocator, uint32_t groupCount, uint32_t levelsPerGroup, uint32_t levelLimit);
  ~KtRnLodGroupManager();
  KtRnLodGroupManager(const KtRnLodGroupManager&) = delete;
  KtRnLodGroupManager& operator=(const KtRnLodGroupManager&) = delete;

  // Only the dummy group; existing selection rows read -1 but for the dummy's 0, so ungrouped
  // models stay drawn after a renderer stop and start.
  void reset();
  // 0 and the group's index (made when new; an empty name is the dummy); 1 when no index is free.
  [[nodiscard]] KtErrorCode acquire(const char* name, int32_t* index);
  // One user less; at 0 the group is freed, except the dummy.
  void release(int32_t index);
  // Without a name the default row, else the named group's own row, which it then picks with.
  // 22 for a level outside the rows; 2 for a name of no group.
  [[nodiscard]] KtErrorCode setLodDistance(float value, uint32_t level, const char* name);
  // One selection row per viewpoint; an unchanged count keeps the rows. 12 when they cannot be had.
  [[nodiscard]] KtErrorCode setViewpointCount(uint32_t count);
  // Fills row's entries from the camera position; entries no distance reaches keep their value.
  void selectForView(uint32_t row, const KtVector3& camera);
  // A level-0 member's sphere joins the group's (real groups only).
  void growSphere(int32_t index, const KtBoundingSphere& member);

  const int16_t* row(uint32_t index) const { return index < m_rowCount ? m_rows + index * m_groupCount : nullptr; }
  uint32_t rowCount() const { return m_rowCount; }
  const KtRnLodGroup* group(int32_t index) const {
    return index >= 0 && uint32_t(index) < m_groupCount && m_groups != nullptr ? &m_groups[index] : nullptr;
  }
  uint32_t usedCount() const { return m_usedCount; }
  uint8_t levelLimit() const { return m_levelLimit; }
  bool isValid() const { return m_groups != nullptr; }

private:
  void clearGroup(KtRnLodGroup& group);
  KtRnLodGroup* find(const char* name);

  KtIAllocPool* m_allocator;
  uint32_t m_groupCount;
  uint32_t m_levelsPerGroup;
  uint8_t m_levelLimit;
  uint32_t m_usedCount = 0;
  uint32_t* m_freeIndices = nullptr;
  int32_t* m_indexState = nullptr;
  uint32_t m_rowCount = 0;
  int16_t* m_rows = nullptr;
  KtRnLodGroup* m_groups = nullptr;
  float* m_distances = nullptr;
  KtHashMap<const char*, KtRnLodGroup*> m_names;
};
