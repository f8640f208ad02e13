// Skeleton poses: the parent-first rules between local and model-space transforms; bone maps.
#include "render/skinning/kt_skeleton_pose.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/skinning/kt_skeleton_instance.h"

#include <cstring>
#include <new>

KtQuaternion KtBoneMath::multiply(const KtQuaternion& a, const KtQuaternion& b) {
  return KtQuaternion{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

KtVector3 KtBoneMath::rotate(const KtQuaternion& q, const KtVector3& v) {
  // q (v, 0) conj(q) expanded: (w² − u·u) v + 2 (u·v) u + 2 w (u × v), exact for any length of q
  const float uu = q.x * q.x + q.y * q.y + q.z * q.z;
  const float uv2 = 2.0f * (q.x * v.x + q.y * v.y + q.z * v.z);
  const float a = q.w * q.w - uu;
  const float w2 = 2.0f * q.w;
  return KtVector3{a * v.x + uv2 * q.x + w2 * (q.y * v.z - q.z * v.y),
                   a * v.y + uv2 * q.y + w2 * (q.z * v.x - q.x * v.z),
                   a * v.z + uv2 * q.z + w2 * (q.x * v.y - q.y * v.x), 0.0f};
}

KtMatrix4 KtBoneMath::toMatrix(const KtBoneTransform& t) {
  const KtQuaternion& q = t.rotation;
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z, wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  KtMatrix4 m;
  m.col[0] = {(1 - 2 * (yy + zz)) * t.scale.x, 2 * (xy + wz) * t.scale.x, 2 * (xz - wy) * t.scale.x, 0.0f};
  m.col[1] = {2 * (xy - wz) * t.scale.y, (1 - 2 * (xx + zz)) * t.scale.y, 2 * (yz + wx) * t.scale.y, 0.0f};
  m.col[2] = {2 * (xz + wy) * t.scale.z, 2 * (yz - wx) * t.scale.z, (1 - 2 * (xx + yy)) * t.scale.z, 0.0f};
  m.col[3] = {t.translation.x, t.translation.y, t.translation.z, 1.0f};
  return m;
}

void KtSkeletonPose::release() {
  if (m_local != nullptr) ktPoolFree(m_allocator, m_local);
  if (m_bind != nullptr) ktPoolFree(m_allocator, m_bind);
  m_local = m_model = m_bind = nullptr;
  m_bindSource = nullptr;
  m_bindCached = false;
  m_count = 0;
}

KtErrorCode KtSkeletonPose::bind(const KtSkeletonInstance* skeleton) {
  if (skeleton == nullptr || skeleton->getBoneCount() == 0) return 0;
  const uint32_t count = skeleton->getBoneCount();
  if (count != m_count) {
    release();
    // both sets in one block: locals first, then model space
    void* block = m_allocator->allocateAligned(2 * count * sizeof(KtBoneTransform), 16);
    if (block == nullptr) {
      m_skeleton = nullptr;
      return KtError::setLast(KtErr::kNoMemory);
    }
    std::memset(block, 0, 2 * count * sizeof(KtBoneTransform));
    m_local = static_cast<KtBoneTransform*>(block);
    m_model = m_local + count;
    m_count = count;
  }
  m_skeleton = skeleton;
  m_bindCached = false;
  return 0;
}

void KtSkeletonPose::resetToBindPose() {
  if (m_skeleton == nullptr) return;
  const KtMatrix4* locals = m_skeleton->getLocalMatrices();
  // Animated models reset every frame: a bone's matrix is decomposed again only when it changed
  // since the last reset (compared bit for bit, so the result is the same as decomposing it).
  // The cache is a block of its own, made at the first reset, so that poses never reset keep
  // their two sets close; without it every bone is decomposed.
  if (m_bind == nullptr) {
    void* block = m_allocator->allocateAligned(m_count * (sizeof(KtBoneTransform) + sizeof(KtMatrix4)), 16);
    if (block != nullptr) {
      m_bind = static_cast<KtBoneTransform*>(block);
      m_bindSource = reinterpret_cast<KtMatrix4*>(m_bind + m_count);
      m_bindCached = false;
    }
  }
  if (m_bind == nullptr) {
    for (uint32_t i = 0; i < m_count; ++i) KtMatrix4::decompose(m_local[i], locals[i]);
    flags = kLocalValid;
    return;
  }
  for (uint32_t i = 0; i < m_count; ++i) {
    if (!m_bindCached || std::memcmp(&m_bindSource[i], &locals[i], sizeof(KtMatrix4)) != 0) {
      m_bindSource[i] = locals[i];
      KtMatrix4::decompose(m_bind[i], locals[i]);
    }
    m_local[i] = m_bind[i];
  }
  m_bindCached = true;
  flags = kLocalValid;
}

namespace {
typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

inline F4 load(const void* p) {
  F4 v;
  std::memcpy(&v, p, 16);
  return v;
}
inline void store(void* p, F4 v) { std::memcpy(p, &v, 16); }
inline F4 splat(float f) { return F4{f, f, f, f}; }
// x, y, z kept and w made +0 with one mask: baseline SSE has no lane insert, and the compiler
// otherwise builds the vector through the stack.
inline F4 xyz0(F4 v) { return F4(I4(v) & I4{-1, -1, -1, 0}); }

// a b, parent on the left: lanes x, y, z, w.
inline F4 quatMultiply(F4 a, F4 b) {
  const F4 s1 = __builtin_shufflevector(b, b, 3, 2, 1, 0) * F4{1, -1, 1, -1};
  const F4 s2 = __builtin_shufflevector(b, b, 2, 3, 0, 1) * F4{1, 1, -1, -1};
  const F4 s3 = __builtin_shufflevector(b, b, 1, 0, 3, 2) * F4{-1, 1, 1, -1};
  return __builtin_shufflevector(a, a, 3, 3, 3, 3) * b + __builtin_shufflevector(a, a, 0, 0, 0, 0) * s1 +
         __builtin_shufflevector(a, a, 1, 1, 1, 1) * s2 + __builtin_shufflevector(a, a, 2, 2, 2, 2) * s3;
}

inline F4 cross3(F4 a, F4 b) {
  const F4 a1 = __builtin_shufflevector(a, a, 1, 2, 0, 3), b1 = __builtin_shufflevector(b, b, 1, 2, 0, 3);
  const F4 a2 = __builtin_shufflevector(a, a, 2, 0, 1, 3), b2 = __builtin_shufflevector(b, b, 2, 0, 1, 3);
  return a1 * b2 - a2 * b1;
}

// The vector part of q (v, 0) conj(q) for any length of q: |q|² v + w t + u × t with
// t = 2 (u × v). Lanes x, y, z read only x, y, z of u and v; lane w is left as it falls.
inline F4 quatRotate(F4 q, F4 v) {
  const F4 u = xyz0(q);
  const F4 qq = q * q;
  const F4 half = qq + __builtin_shufflevector(qq, qq, 2, 3, 0, 1);
  const F4 n = half + __builtin_shufflevector(half, half, 1, 0, 3, 2);  // |q|² in every lane
  const F4 t = splat(2.0f) * cross3(u, v);
  return n * v + __builtin_shufflevector(q, q, 3, 3, 3, 3) * t + cross3(u, t);
}
} // namespace

void KtSkeletonPose::updateWorldMatrices() {
  if ((flags & kModelValid) != 0) return;
  flags |= kModelValid;
  const int16_t* parents = m_skeleton != nullptr ? m_skeleton->getParents() : nullptr;
  uint32_t bones = m_skeleton != nullptr && m_skeleton->getBoneCount() < m_count ? m_skeleton->getBoneCount() : m_count;
  if (parents == nullptr) bones = 0;
  // locals: the stores below may alias any member, so the compiler would reload them each bone
  const uint32_t count = m_count;
  const KtBoneTransform* local = m_local;
  KtBoneTransform* model = m_model;
  for (uint32_t i = 0; i < count; ++i) {
    // a parent past the pose's bones (the skeleton grew since the bind) is read as none
    const uint32_t p = i < bones ? uint32_t(int32_t(parents[i])) : ~0u;
    const KtBoneTransform& l = local[i];
    KtBoneTransform& out = model[i];
    if (p >= count) {
      out = l;
      continue;
    }
    // read before writing: the parent as it stood, even when p is i or a later bone
    const F4 pt = load(&model[p].translation), pr = load(&model[p].rotation), ps = load(&model[p].scale);
    const F4 t = pt + quatRotate(pr, load(&l.translation));
    store(&out.rotation, quatMultiply(pr, load(&l.rotation)));
    store(&out.translation, xyz0(t));
    store(&out.scale, xyz0(ps * load(&l.scale)));
  }
}

void KtSkeletonPose::computeLocalTransforms() {
  if ((flags & kLocalValid) != 0) return;
  flags |= kLocalValid;
  for (uint32_t i = 0; i < m_count; ++i) {
    const int16_t p = m_skeleton != nullptr ? m_skeleton->getParent(i) : -1;
    const KtBoneTransform& m = m_model[i];
    if (p < 0 || uint32_t(p) >= m_count) {  // none, or past the pose's bones
      m_local[i] = m;
      continue;
    }
    const KtBoneTransform parent = m_model[p];
    const KtQuaternion& q = parent.rotation;
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    const float inv = n != 0.0f ? 1.0f / n : 0.0f;
    const KtQuaternion r{-q.x * inv, -q.y * inv, -q.z * inv, q.w * inv};
    KtBoneTransform& out = m_local[i];
    out.rotation = KtBoneMath::multiply(r, m.rotation);
    const KtVector3 d{m.translation.x - parent.translation.x, m.translation.y - parent.translation.y,
                      m.translation.z - parent.translation.z, 0.0f};
    out.translation = KtBoneMath::rotate(r, d);
    out.translation.pad = 0.0f;
    auto ratio = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    out.scale = {ratio(m.scale.x, parent.scale.x), ratio(m.scale.y, parent.scale.y), ratio(m.scale.z, parent.scale.z),
                 0.0f};
  }
}

KtErrorCode KtSkeletonBoneMap::build(const KtSkeletonInstance* first, const KtSkeletonInstance* second,
                                     Matcher matcher) {
  m_firstToSecond.clear();
  m_secondToFirst.clear();
  m_first = first;
  m_second = second;
  if (first == nullptr || second == nullptr) return 0;
  const uint32_t a = first->getBoneCount(), b = second->getBoneCount();
  if (KtErrorCode code = m_firstToSecond.setCapacity(a, a)) return code;
  if (KtErrorCode code = m_secondToFirst.setCapacity(b, b)) return code;
  for (uint32_t i = 0; i < a; ++i) (void)m_firstToSecond.append(-1);  // room reserved above
  for (uint32_t i = 0; i < b; ++i) {
    const char* name = second->getBoneName(i);
    const int32_t match = matcher != nullptr ? matcher(*first, name) : first->findBone(name, false);
    (void)m_secondToFirst.append(match);
    if (match >= 0 && static_cast<uint32_t>(match) < a) m_firstToSecond[match] = static_cast<int32_t>(i);
  }
  return 0;
}

int32_t KtSkeletonBoneMap::getFirstIndex(int32_t bone) const {
  return bone >= 0 && static_cast<uint32_t>(bone) < m_secondToFirst.count() ? m_secondToFirst[bone] : -1;
}

int32_t KtSkeletonBoneMap::getSecondIndex(int32_t bone) const {
  return bone >= 0 && static_cast<uint32_t>(bone) < m_firstToSecond.count() ? m_firstToSecond[bone] : -1;
}
