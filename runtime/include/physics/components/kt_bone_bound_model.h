// A rigid-body model made real for a world object and tied to the bones of its skeleton: what
// the animated-collision and physics-model components share. A body binds to the bone named
// after the first '_' of its attachment name and keeps its place relative to that bone.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"

#include <cstdint>

class KtComponentAssetResolver;
class KtGameComponent;
class KtIAllocPool;
class KtPhysicsModelInstance;
class KtPhysicsWorld;
class KtSkeletonInstance;
struct KtComponentInitContext;
struct KtPhysicsModelCreation;

class KtBoneBoundModel {
public:
  explicit KtBoneBoundModel(KtIAllocPool* allocator);
  ~KtBoneBoundModel() { destroy(); }
  KtBoneBoundModel(const KtBoneBoundModel&) = delete;
  KtBoneBoundModel& operator=(const KtBoneBoundModel&) = delete;

  // The model of the asset "guid" made real with the owner as user data: 87 without "guid", 2
  // when it names no rigid-body asset, 5 for an asset without models, 12 when the instance
  // cannot be allocated, else what instantiation answers. The owner's transform starts as the
  // identity.
  [[nodiscard]] KtErrorCode create(KtGameComponent& owner, KtComponentInitContext& ctx, KtComponentAssetResolver& assets,
                                   KtPhysicsWorld& world, const KtPhysicsModelCreation& creation);
  // Bodies and joints, then the instance itself.
  void destroy();
  // The bodies follow the owner from its last world transform to world.
  void moveTo(const KtMatrix4& world);
  // Ties the bodies to skeleton's bones (fixed entries by their body name when withFixed), each
  // keeping its place relative to its bone; nothing without a skeleton or an instance. 12 when
  // the tables cannot grow: the rest of the model stays unbound.
  [[nodiscard]] KtErrorCode bindToSkeleton(KtSkeletonInstance* skeleton, bool withFixed);

  KtPhysicsModelInstance* getInstance() const { return m_instance; }
  KtSkeletonInstance* getSkeleton() const { return m_skeleton; }
  const KtMatrix4& getOwnerWorld() const { return m_ownerWorld; }
  // The bone of body entry i, -1 when unbound.
  int32_t getBone(uint32_t i) const { return i < m_bones.count() ? m_bones[i] : -1; }
  const KtMatrix4& getOffset(uint32_t i) const { return m_offsets[i]; }

private:
  KtIAllocPool* m_allocator;
  KtPhysicsModelInstance* m_instance = nullptr;
  KtSkeletonInstance* m_skeleton = nullptr;
  KtMatrix4 m_ownerWorld;
  KtVector<int32_t> m_bones;
  KtVector<KtMatrix4> m_offsets;
};
