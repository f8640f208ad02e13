// One pose of a skeleton: local and model-space bone transforms with the rules that turn one
// set into the other, and the bone map between two skeletons by name.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_transform_trs.h"

#include <cstdint>

class KtIAllocPool;
class KtSkeletonInstance;

// Translation, rotation quaternion, scale: 48 bytes.
using KtBoneTransform = KtTransformTRS;

namespace KtBoneMath {
KtQuaternion multiply(const KtQuaternion& a, const KtQuaternion& b);
// The vector part of q (v, 0) conj(q).
KtVector3 rotate(const KtQuaternion& q, const KtVector3& v);
// Rotation and translation from the transform, each axis scaled by its scale.
KtMatrix4 toMatrix(const KtBoneTransform& t);
} // namespace KtBoneMath

class KtSkeletonPose {
public:
  static constexpr uint32_t kLocalValid = 1;
  static constexpr uint32_t kModelValid = 2;

  explicit KtSkeletonPose(KtIAllocPool* allocator) : m_allocator(allocator) {}
  ~KtSkeletonPose() { release(); }
  KtSkeletonPose(const KtSkeletonPose&) = delete;
  KtSkeletonPose& operator=(const KtSkeletonPose&) = delete;

  // Sizes both sets for the skeleton (zeroed when the count changes) and binds it; nothing for
  // a null or empty skeleton. 12 when the arrays cannot be had (the pose is then empty).
  [[nodiscard]] KtErrorCode bind(const KtSkeletonInstance* skeleton);
  // The skeleton's local matrices become the local transforms; flags = local valid only.
  void resetToBindPose();
  // Local transforms from the model-space ones; sets local valid (nothing while it is set).
  void computeLocalTransforms();
  // Model-space transforms from the local ones, parents first; sets model valid.
  void updateWorldMatrices();

  uint32_t getBoneCount() const { return m_count; }
  const KtSkeletonInstance* getSkeleton() const { return m_skeleton; }
  KtBoneTransform* getLocalTransforms() { return m_local; }
  KtBoneTransform* getModelTransforms() { return m_model; }
  const KtBoneTransform* getLocalTransforms() const { return m_local; }
  const KtBoneTransform* getModelTransforms() const { return m_model; }
  uint32_t flags = 0;

private:
  void release();

  KtIAllocPool* m_allocator;
  uint32_t m_count = 0;
  KtBoneTransform* m_local = nullptr;
  KtBoneTransform* m_model = nullptr;
  KtBoneTransform* m_bind = nullptr;  // the skeleton's locals decomposed at the last reset
  KtMatrix4* m_bindSource = nullptr;  // the locals they were decomposed from
  bool m_bindCached = false;
  const KtSkeletonInstance* m_skeleton = nullptr;
};

// Which bone of one skeleton answers to each bone of another.
class KtSkeletonBoneMap {
public:
  // (skeleton, name) to a bone index or -1.
  using Matcher = int32_t (*)(const KtSkeletonInstance& skeleton, const char* name);

  explicit KtSkeletonBoneMap(KtIAllocPool* allocator) : m_firstToSecond(allocator), m_secondToFirst(allocator) {}

  // For every bone of second, the bone of first that matcher names (by default the bone of the
  // same name, ignoring case); a later bone with the same match overwrites the first's entry.
  // Empties the map first; nothing more when either is null; 12 when the tables cannot grow.
  [[nodiscard]] KtErrorCode build(const KtSkeletonInstance* first, const KtSkeletonInstance* second,
                                  Matcher matcher = nullptr);
  // The bone of the first skeleton matched to bone of the second; -1 when none or out of range.
  int32_t getFirstIndex(int32_t bone) const;
  int32_t getSecondIndex(int32_t bone) const;
  const KtSkeletonInstance* getFirst() const { return m_first; }
  const KtSkeletonInstance* getSecond() const { return m_second; }

private:
  const KtSkeletonInstance* m_first = nullptr;
  const KtSkeletonInstance* m_second = nullptr;
  KtVector<int32_t> m_firstToSecond;
  KtVector<int32_t> m_secondToFirst;
};
