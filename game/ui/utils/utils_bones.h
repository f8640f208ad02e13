// Bone helpers of the game's animated models: the descendant lists of a skeleton's bones, so
// one bone can be moved with everything under it, and the rigid bone-transform algebra.
#pragma once

#include "base/containers/kt_vector.h"
#include "render/skinning/kt_skeleton_pose.h"

#include <cstdint>

class KtSkeletonInstance;

namespace Utils {

// Per bone, every descendant once, grouped by parent (bones come parent-first).
class BoneDescendants {
public:
  explicit BoneDescendants(KtIAllocPool* allocator) : m_allocator(allocator), m_records(allocator) {}
  ~BoneDescendants() { release(); }
  BoneDescendants(const BoneDescendants&) = delete;
  BoneDescendants& operator=(const BoneDescendants&) = delete;

  // Rebuilds the lists for skeleton (none for a null or empty one); 12 when memory runs out,
  // the lists then empty.
  [[nodiscard]] KtErrorCode build(const KtSkeletonInstance* skeleton);
  void release();
  uint32_t count() const { return m_records.count(); }
  // Null past the lists.
  const KtVector<uint16_t>* get(int32_t bone) const;
  // Moves bone and its listed descendants by the rigid change in model space (rotation D.r x r,
  // translation D.t + D.r(t), scales multiplied) and clears bit 0 of the pose's flags.
  void moveBone(KtSkeletonPose& pose, const KtBoneTransform& change, int32_t bone) const;

private:
  struct Record {
    explicit Record(KtIAllocPool* pool) : bones(pool) { (void)bones.setCapacity(0, KtVector<uint16_t>::kUnbounded); }
    KtVector<uint16_t> bones;
    int16_t parent = -1;
  };
  [[nodiscard]] KtErrorCode fill(const KtSkeletonInstance& skeleton, uint32_t n);

  KtIAllocPool* m_allocator;
  KtVector<Record*> m_records;
};

// The bone of that name in skeleton, ignoring case; -1 when absent or for a null skeleton.
int32_t findBone(const KtSkeletonInstance* skeleton, const char* name);
// Builds list for skeleton (BoneDescendants::build): the number of lists, one a bone; 0 for a
// null or empty skeleton and when memory runs out (the lists then empty).
uint32_t buildBoneDescendants(BoneDescendants& list, const KtSkeletonInstance* skeleton);
// Frees every list; the outer list is empty after.
void freeBoneDescendants(BoneDescendants& list);
// Sets bone's local rotation and position (scale kept), then its model-space transform from its
// parent's and each of its listed descendants' from theirs, parents first; clears bit 0 of the
// pose's flags. A bone past the pose does nothing.
void setBoneTransform(KtSkeletonPose& pose, const KtQuaternion& rotation, const KtVector3& position, int32_t bone,
                      const BoneDescendants& list);

// The change D that brings current to target: D = target x current^-1 (rigid, scales divided).
KtBoneTransform boneChange(const KtBoneTransform& current, const KtBoneTransform& target);
// a composed with b in a's own frame: rotation a.r x b.r, translation a.t + a.r(b.t), scales
// multiplied.
KtBoneTransform composeBones(const KtBoneTransform& a, const KtBoneTransform& b);

} // namespace Utils
