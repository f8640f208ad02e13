// Bone descendant lists and the rigid bone-transform algebra.
#include "ui/utils/utils_bones.h"

#include "base/core/memory/kt_pool_new.h"
#include "render/skinning/kt_skeleton_instance.h"

namespace {
// Keeps, for each bone, a flat list of the bones below it, and uses the lists to carry a whole
// subtree along when one bone changes. build makes the records and their lists, which moveBone and
// setBoneTransform then walk. moveBone changes the model-space transforms directly and leaves the
// local ones alone, while setBoneTransform writes a local transform and derives the model-space
// ones from it. In the algebra a translation is rotated but not scaled by the transform in front
// of it.
KtQuaternion conjugate(const KtQuaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

KtVector3 plus(const KtVector3& a, const KtVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
} // namespace

KtErrorCode Utils::BoneDescendants::build(const KtSkeletonInstance* skeleton) {
  // A second build would otherwise append to the lists of the first: they start afresh.
  release();
  const uint32_t n = skeleton != nullptr ? skeleton->getBoneCount() : 0;
  if (n == 0) return 0;
  // fill can stop half-way with some records made; dropping them here leaves a failed build in the
  // same state as an empty one.
  if (KtErrorCode code = fill(*skeleton, n)) {
    release();
    return code;
  }
  return 0;
}

KtErrorCode Utils::BoneDescendants::fill(const KtSkeletonInstance& skeleton, uint32_t n) {
  // Room for all n pointers comes first, so that no append can fail after its record was made and
  // leave that record outside the list release walks.
  if (KtErrorCode code = m_records.setCapacity(n, KtVector<Record*>::kUnbounded)) return code;
  for (uint32_t i = 0; i < n; ++i) {
    Record* record = ktPoolNew<Record>(m_allocator, m_allocator);
    if (record == nullptr) return KtError::setLast(KtErr::kNoMemory);
    record->parent = skeleton.getParent(i);
    (void)m_records.append(record);  // room was made above
  }
  // All records must exist by now, since the walk up reads each ancestor's parent from its record.
  // Rising i puts a bone in a list before its own children: parents -1, 0, 1, 0 give bone 0 the
  // list 1, 3, 2 and bone 1 the list 2. j starts past i, so a bone whose parent has a higher index
  // enters no list.
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t j = i + 1; j < n; ++j) {
      if (skeleton.getParent(j) != static_cast<int32_t>(i)) continue;
      // j joins i's list and the list of every ancestor of i
      for (int32_t a = static_cast<int32_t>(i); a >= 0 && static_cast<uint32_t>(a) < n; a = m_records[a]->parent)
        if (KtErrorCode code = m_records[a]->bones.append(static_cast<uint16_t>(j))) return code;
    }
  return 0;
}

void Utils::BoneDescendants::release() {
  for (Record* record : m_records) ktPoolDelete(m_allocator, record);
  (void)m_records.setCapacity(0, KtVector<Record*>::kUnbounded);
}

const KtVector<uint16_t>* Utils::BoneDescendants::get(int32_t bone) const {
  return bone >= 0 && static_cast<uint32_t>(bone) < m_records.count() ? &m_records[bone]->bones : nullptr;
}

void Utils::BoneDescendants::moveBone(KtSkeletonPose& pose, const KtBoneTransform& change, int32_t bone) const {
  if (bone < 0 || static_cast<uint32_t>(bone) >= pose.getBoneCount()) return;
  KtBoneTransform* bones = pose.getModelTransforms();
  // Each bone moves from its own old transform alone, so list order does not matter here as it
  // does in setBoneTransform. change is read again for each bone and must not refer to a transform
  // being moved.
  const auto move = [&](uint32_t b) {
    KtBoneTransform& t = bones[b];
    t.translation = plus(change.translation, KtBoneMath::rotate(change.rotation, t.translation));
    t.rotation = KtBoneMath::multiply(change.rotation, t.rotation);
    t.scale = {change.scale.x * t.scale.x, change.scale.y * t.scale.y, change.scale.z * t.scale.z, 0.0f};
  };
  move(static_cast<uint32_t>(bone));
  // only bones the lists know: no bone is looked up past the records that exist
  if (const KtVector<uint16_t>* list = get(bone))
    for (uint16_t d : *list)
      if (d < pose.getBoneCount()) move(d);
  pose.flags &= ~1u;
}

KtBoneTransform Utils::boneChange(const KtBoneTransform& current, const KtBoneTransform& target) {
  KtBoneTransform d;
  // The conjugate is the inverse only of a unit quaternion, so current.rotation must be
  // normalised.
  d.rotation = KtBoneMath::multiply(target.rotation, conjugate(current.rotation));
  const KtVector3 turned = KtBoneMath::rotate(d.rotation, current.translation);
  d.translation = {target.translation.x - turned.x, target.translation.y - turned.y, target.translation.z - turned.z, 0.0f};
  // A scale of 2 going to 3 gives 1.5, which moveBone multiplies back to 3. A zero scale cannot be
  // divided out, so its ratio is 1 and it stays zero when moved.
  const auto ratio = [](float t, float c) { return c != 0.0f ? t / c : 1.0f; };
  d.scale = {ratio(target.scale.x, current.scale.x), ratio(target.scale.y, current.scale.y),
             ratio(target.scale.z, current.scale.z), 0.0f};
  return d;
}

KtBoneTransform Utils::composeBones(const KtBoneTransform& a, const KtBoneTransform& b) {
  KtBoneTransform out;
  out.rotation = KtBoneMath::multiply(a.rotation, b.rotation);
  out.translation = plus(a.translation, KtBoneMath::rotate(a.rotation, b.translation));
  out.scale = {a.scale.x * b.scale.x, a.scale.y * b.scale.y, a.scale.z * b.scale.z, 0.0f};
  return out;
}

int32_t Utils::findBone(const KtSkeletonInstance* skeleton, const char* name) {
  return skeleton != nullptr && name != nullptr ? skeleton->findBone(name, false) : -1;
}

uint32_t Utils::buildBoneDescendants(BoneDescendants& list, const KtSkeletonInstance* skeleton) {
  return list.build(skeleton) == 0 ? list.count() : 0;
}

void Utils::freeBoneDescendants(BoneDescendants& list) { list.release(); }

void Utils::setBoneTransform(KtSkeletonPose& pose, const KtQuaternion& rotation, const KtVector3& position, int32_t bone,
                             const BoneDescendants& list) {
  const KtSkeletonInstance* skeleton = pose.getSkeleton();
  const uint32_t n = pose.getBoneCount();
  if (skeleton == nullptr || bone < 0 || static_cast<uint32_t>(bone) >= n) return;
  KtBoneTransform* local = pose.getLocalTransforms();
  KtBoneTransform* model = pose.getModelTransforms();
  local[bone].rotation = rotation;
  local[bone].translation = position;
  const auto place = [&](uint32_t b) {
    // A bone without a parent in the pose takes its local transform as its model one. Otherwise
    // the parent's model transform is used as it stands, so the one above the changed bone must be
    // up to date before the call.
    const int32_t parent = skeleton->getParent(b);
    model[b] = parent >= 0 && static_cast<uint32_t>(parent) < n ? composeBones(model[parent], local[b]) : local[b];
  };
  place(static_cast<uint32_t>(bone));
  // the lists run parent-first, so each descendant's parent is placed before it
  if (const KtVector<uint16_t>* below = list.get(bone))
    for (uint16_t d : *below)
      if (d < n) place(d);
  pose.flags &= ~1u;
}
