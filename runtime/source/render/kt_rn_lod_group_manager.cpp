// The LOD-group table: free-index stack, groups by name, distance rows and per-viewpoint picks.
#include "render/kt_rn_lod_group_manager.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"

#include <cmath>
#include <cstring>

namespace {

// Keeps a fixed table of named LOD groups and, in one row per viewpoint, the level picked for each
// group. acquire() and release() count users by name and move indices on and off the free stack;
// setLodDistance() and growSphere() supply the thresholds and bounds that selectForView() turns
// into picks. Group 0 is the dummy that null and empty names lead to; it is never freed and its
// pick stays 0. If the constructor gets no memory, m_groups stays null and the methods do nothing
// or return an error.
template <class T>
T* allocateArray(KtIAllocPool* pool, uint64_t count) {
  // A count of zero gives null too, as does a byte size that would not fit the allocator's 32-bit
  // argument.
  if (count == 0 || count * sizeof(T) > 0xFFFFFFF0ull) return nullptr;
  return static_cast<T*>(pool->allocateAligned(uint32_t(count * sizeof(T)), 16));
}

} // namespace

KtRnLodGroupManager::KtRnLodGroupManager(KtIAllocPool* allocator, uint32_t groupCount, uint32_t levelsPerGroup,
                                         uint32_t levelLimit)
    : m_allocator(allocator), m_groupCount(groupCount > 0x7FFF ? 0x7FFF : groupCount),
      m_levelsPerGroup(levelsPerGroup > 0x7FFF ? 0x7FFF : levelsPerGroup), m_levelLimit(uint8_t(levelLimit)),
      m_names(allocator) {
  m_freeIndices = allocateArray<uint32_t>(allocator, m_groupCount);
  m_indexState = allocateArray<int32_t>(allocator, m_groupCount);
  m_groups = allocateArray<KtRnLodGroup>(allocator, m_groupCount);
  // One row more than there are groups: row 0 holds the default distances and group i owns row i +
  // 1. With 4 groups of 3 levels that is 15 floats, and group 3 starts at float 12.
  m_distances = allocateArray<float>(allocator, uint64_t(m_groupCount + 1) * m_levelsPerGroup);
  // All four arrays or none, so that testing m_groups alone tells the other methods whether there
  // is a table. Zero groups or zero levels also end up here.
  if (m_freeIndices == nullptr || m_indexState == nullptr || m_groups == nullptr || m_distances == nullptr) {
    for (void* block : {static_cast<void*>(m_freeIndices), static_cast<void*>(m_indexState),
                        static_cast<void*>(m_groups), static_cast<void*>(m_distances)})
      if (block != nullptr) ktPoolFree(allocator, block);
    m_freeIndices = nullptr;
    m_indexState = nullptr;
    m_groups = nullptr;
    m_distances = nullptr;
    (void)KT_FAIL(KtErr::kNoMemory, "LOD groups: no memory for %u groups of %u levels", groupCount, levelsPerGroup);
    return;
  }
  for (uint32_t i = 0; i < m_groupCount; ++i) m_groups[i].distances = m_distances + (i + 1) * m_levelsPerGroup;
  reset();
}

KtRnLodGroupManager::~KtRnLodGroupManager() {
  for (void* block : {static_cast<void*>(m_freeIndices), static_cast<void*>(m_indexState), static_cast<void*>(m_groups),
                      static_cast<void*>(m_distances), static_cast<void*>(m_rows)})
    if (block != nullptr) ktPoolFree(m_allocator, block);
}

void KtRnLodGroupManager::clearGroup(KtRnLodGroup& group) {
  KtString::copyBounded(group.name, kUnusedName, sizeof(group.name));
  group.index = -1;
  group.levelCount = int16_t(m_levelsPerGroup);
  group.useDefault = 1;
  group.users = 0;
  group.sphere = KtBoundingSphere{};
  group.sphere.sphere = {0.0f, 0.0f, 0.0f, 0.0f};
  for (uint32_t l = 0; l < m_levelsPerGroup; ++l) group.distances[l] = kFar;
}

void KtRnLodGroupManager::reset() {
  if (m_groups == nullptr) return;
  for (uint32_t l = 0; l < m_levelsPerGroup; ++l) m_distances[l] = kFar;
  for (uint32_t i = 0; i < m_groupCount; ++i) {
    clearGroup(m_groups[i]);
    m_freeIndices[i] = i;
    m_indexState[i] = -1;
  }
  for (uint32_t i = 0; i < m_rowCount * m_groupCount; ++i) m_rows[i] = -1;
  // the visibility jobs draw ungrouped models only where the dummy entry reads 0, and an
  // unchanged viewpoint count does not make the rows again
  for (uint32_t r = 0; r < m_rowCount; ++r) m_rows[r * m_groupCount] = 0;
  m_names.clear();
  // m_usedCount doubles as the top of the free stack: the entries of m_freeIndices from it onwards
  // are free. Starting at 1 leaves index 0 to the dummy group.
  m_usedCount = 1;
  m_indexState[0] = 0;
  m_groups[0].index = 0;
  KtString::copyBounded(m_groups[0].name, kDummyName, sizeof(m_groups[0].name));
  (void)m_names.insert(m_groups[0].name, &m_groups[0]);  // the first entry of an empty map
}

KtRnLodGroup* KtRnLodGroupManager::find(const char* name) {
  KtRnLodGroup** group = m_names.find(name == nullptr || name[0] == 0 ? kDummyName : name);
  return group != nullptr ? *group : nullptr;
}

KtErrorCode KtRnLodGroupManager::acquire(const char* name, int32_t* index) {
  KT_FAIL_IF(m_groups == nullptr, KtErr::kNotAllowed, "LOD groups: no table");
  if (KtRnLodGroup* known = find(name)) {
    *index = known->index;
    ++known->users;
    return 0;
  }
  // The dummy counts as used, so a table of 8 groups has room for 7 named ones.
  if (m_usedCount == m_groupCount) return KtError::setLast(KtErr::kNotAllowed);
  const uint32_t at = m_freeIndices[m_usedCount++];
  m_indexState[at] = int32_t(at);
  KtRnLodGroup& group = m_groups[at];
  KtString::copyBounded(group.name, name, sizeof(group.name));
  group.index = int16_t(at);
  group.users = 1;
  *index = int32_t(at);
  if (KtErrorCode code = m_names.insert(group.name, &group)) {
    // users is 1 at this point, so release() takes it to 0, clears the group and puts the index
    // back on the stack.
    release(int32_t(at));
    *index = -1;
    return KT_FAIL(code, "LOD groups: group '%s' not entered", name);
  }
  return 0;
}

void KtRnLodGroupManager::release(int32_t index) {
  if (m_groups == nullptr || index < 0 || uint32_t(index) >= m_groupCount || m_groups[index].index < 0) return;
  KtRnLodGroup& group = m_groups[index];
  if (--group.users > 0 || index == 0) return;
  (void)m_names.erase(group.name);  // present: every live group is entered
  // Has to follow the erase, which still needs the name that is overwritten here.
  clearGroup(group);
  // The index freed last is handed out first: with 7 in use, releasing index 5 stores it at
  // position 6, and the next new group gets 5.
  m_freeIndices[--m_usedCount] = uint32_t(index);
  m_indexState[index] = -1;
  for (uint32_t r = 0; r < m_rowCount; ++r) m_rows[r * m_groupCount + uint32_t(index)] = -1;
}

KtErrorCode KtRnLodGroupManager::setLodDistance(float value, uint32_t level, const char* name) {
  if (m_groups == nullptr) return 0;
  // a level past the rows would write into the next group's distances
  KT_FAIL_IF(level >= m_levelsPerGroup, KtErr::kInvalid, "LOD groups: level %u outside %u levels", level,
             m_levelsPerGroup);
  if (name == nullptr) {
    m_distances[level] = value;
    return 0;
  }
  KtRnLodGroup* group = find(name);
  if (group == nullptr) return KtError::setLast(KtErr::kNotFound);
  group->distances[level] = value;
  // One distance of its own moves the group off the default row for all levels; those not set
  // since the group was cleared still read kFar.
  group->useDefault = 0;
  return 0;
}

KtErrorCode KtRnLodGroupManager::setViewpointCount(uint32_t count) {
  if (count == 0 || count == m_rowCount || m_groups == nullptr) return 0;
  if (m_rows != nullptr) ktPoolFree(m_allocator, m_rows);
  // Zero until the new rows exist, so that after a failed allocation selectForView() and release()
  // see no rows.
  m_rowCount = 0;
  m_rows = allocateArray<int16_t>(m_allocator, uint64_t(count) * m_groupCount);
  KT_FAIL_IF(m_rows == nullptr, KtErr::kNoMemory, "LOD groups: no memory for %u selection rows", count);
  m_rowCount = count;
  for (uint32_t i = 0; i < count * m_groupCount; ++i) m_rows[i] = -1;
  for (uint32_t r = 0; r < count; ++r) m_rows[r * m_groupCount] = 0;
  return 0;
}

void KtRnLodGroupManager::selectForView(uint32_t row, const KtVector3& camera) {
  if (row >= m_rowCount) return;
  int16_t* picks = m_rows + row * m_groupCount;
  for (uint32_t i = 1; i < m_groupCount; ++i) {
    const KtRnLodGroup& group = m_groups[i];
    if (group.index < 0 || group.levelCount <= 0) continue;
    const KtVector4& s = group.sphere.sphere;
    const float dx = camera.x - s.x, dy = camera.y - s.y, dz = camera.z - s.z;
    // Measured to the sphere's surface and negative inside it. A centre 50 away with radius 10
    // gives 40; against distances 20, 60 the first larger one is at level 1, which becomes the
    // pick.
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz) - s.w;
    const float* table = group.useDefault != 0 ? m_distances : group.distances;
    for (int16_t level = 0; level < group.levelCount; ++level) {
      // The first match wins, so thresholds have to rise with the level. If none is larger than
      // the distance, the row keeps the pick it had.
      if (distance < table[level]) {
        picks[group.index] = level;
        break;
      }
    }
  }
}

void KtRnLodGroupManager::growSphere(int32_t index, const KtBoundingSphere& member) {
  // Index 0 is refused along with free and out-of-range ones, so the dummy keeps its zero sphere.
  if (m_groups == nullptr || index < 1 || uint32_t(index) >= m_groupCount || m_groups[index].index < 0) return;
  KtVector4& s = m_groups[index].sphere.sphere;
  const KtVector4& m = member.sphere;
  const float dx = m.x - s.x, dy = m.y - s.y, dz = m.z - s.z;
  const float between = std::sqrt(dx * dx + dy * dy + dz * dz);
  s = {(s.x + m.x) * 0.5f, (s.y + m.y) * 0.5f, (s.z + m.z) * 0.5f, (between + s.w + m.w) * 0.5f};
}
