// Bone-bound models: the asset, the instance, the owner's moves and the binding to bones.
#include "physics/components/kt_bone_bound_model.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_short_name.h"
#include "physics/components/kt_physics_assets.h"
#include "physics/components/kt_physics_model_instance.h"
#include "physics/components/kt_physics_rigid_body_models.h"
#include "physics/kt_physics_object.h"
#include "storage/asset/kt_asset_guid.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"
#include "world/render/kt_render_property_reader.h"
#include "render/skinning/kt_skeleton_instance.h"

#include <cstring>

namespace {
// The text after the first '_' of a model text, in out; false when there is none.
bool boneNameOf(const KtPhysicsText& text, char (&out)[64]) {
  if (text.text == nullptr) return false;
  // The search is bounded by the stored length and needs no terminator. "Body_Bip_Head" has its
  // first '_' at 4, so start is 5, length is 8 and the result is "Bip_Head"; later underscores
  // stay in the name.
  const void* bar = std::memchr(text.text, '_', text.length);
  if (bar == nullptr) return false;
  const uint32_t start = static_cast<uint32_t>(static_cast<const char*>(bar) - text.text) + 1;
  // Longer names are cut to 63 characters to leave room for the terminator. A text ending in its
  // first '_' yields an empty name and still counts as found.
  const uint32_t length = text.length - start < sizeof(out) - 1 ? text.length - start : sizeof(out) - 1;
  std::memcpy(out, text.text + start, length);
  out[length] = '\0';
  return true;
}
} // namespace

KtBoneBoundModel::KtBoneBoundModel(KtIAllocPool* allocator)
    : m_allocator(allocator), m_bones(allocator), m_offsets(allocator) {
  // no buffers yet: cannot fail
  (void)m_bones.setCapacity(0, KtVector<int32_t>::kUnbounded);
  (void)m_offsets.setCapacity(0, KtVector<KtMatrix4>::kUnbounded);
}

KtErrorCode KtBoneBoundModel::create(KtGameComponent& owner, KtComponentInitContext& ctx,
                                     KtComponentAssetResolver& assets, KtPhysicsWorld& world,
                                     const KtPhysicsModelCreation& creation) {
  const KtPhysicsModelDesc* model = nullptr;
  if (KtErrorCode code = KtPhysicsRigidBodyAsset::findComponentModel(owner, ctx, assets, KtErr::kIoError, model))
    return code;
  // Resets the owner's transform, so that the first moveTo measures its delta from the default and
  // not from an earlier use.
  m_ownerWorld = KtMatrix4();
  m_instance = ktPoolNew<KtPhysicsModelInstance>(m_allocator, m_allocator);
  KT_FAIL_IF(m_instance == nullptr, KtErr::kNoMemory, "%s: no room for the model", owner.name.text);
  // If this fails, the instance stays in m_instance until destroy frees it.
  return m_instance->create(*model, world, creation);
}

void KtBoneBoundModel::destroy() {
  if (m_instance != nullptr) ktPoolDelete(m_allocator, m_instance);  // its bodies and joints go with it
  m_instance = nullptr;
  // The skeleton is only borrowed, so the pointer is dropped and nothing is freed.
  m_skeleton = nullptr;
  m_bones.clear();
  m_offsets.clear();
}

void KtBoneBoundModel::moveTo(const KtMatrix4& world) {
  KtMatrix4 inverse;
  (void)KtMatrix4::invert(inverse, m_ownerWorld);
  KtMatrix4 delta;
  // The delta is inverse(old) x new: without rotation, an owner going from (1, 0, 0) to (3, 0, 0)
  // gives (2, 0, 0). It must be taken before m_ownerWorld is overwritten.
  KtMatrix4::multiply(delta, inverse, world);
  m_ownerWorld = world;
  if (m_instance != nullptr) m_instance->moveBy(delta);
}

KtErrorCode KtBoneBoundModel::bindToSkeleton(KtSkeletonInstance* skeleton, bool withFixed) {
  // Nothing to bind counts as success and leaves an earlier binding in place.
  if (skeleton == nullptr || m_instance == nullptr) return 0;
  m_skeleton = skeleton;
  // Both arrays are rebuilt with one entry per body, bound or not, so that index i means the same
  // body in the instance, the bones and the offsets.
  m_bones.clear();
  m_offsets.clear();
  const uint32_t count = m_instance->getBodyCount();
  if (m_bones.setCapacity(count, KtVector<int32_t>::kUnbounded) != 0 ||
      m_offsets.setCapacity(count, KtVector<KtMatrix4>::kUnbounded) != 0)
    return KT_FAIL(KtErr::kNoMemory, "bone binding: no room for %u bodies", count);
  for (uint32_t i = 0; i < count; ++i) {
    const KtPhysicsModelInstance::BodyEntry& e = m_instance->getBody(i);
    char bone[64] = {};
    int32_t index = -1;
    // Fixed entries take the bone from their own name, and only when withFixed is set; the others
    // need a live body and take it from their attachment text.
    const bool named = e.isFixed != 0 ? withFixed && boneNameOf(e.desc->name, bone)
                                      : e.body != nullptr && boneNameOf(e.desc->attachment, bone);
    if (named) index = skeleton->findBone(bone, true);
    KtMatrix4 offset;
    if (index >= 0) {
      // the body keeps its place relative to the bone: offset = inverse(owner x bone) x body
      KtMatrix4 boneWorld;
      // The skeleton's pose at this moment defines the offset. A bone at (10, 2, 0) and a body at
      // (10, 2.5, 0), without rotation, give (0, 0.5, 0), and later targets repeat that gap.
      KtMatrix4::multiply(boneWorld, m_ownerWorld, skeleton->getModelMatrices()[index]);
      KtMatrix4 inverse;
      (void)KtMatrix4::invert(inverse, boneWorld);
      KtMatrix4 body;
      if (e.body != nullptr) e.body->getTransform(body);
      else e.fixedObject->getTransform(body);
      KtMatrix4::multiply(offset, inverse, body);
    }
    (void)m_bones.append(index);  // room made above
    (void)m_offsets.append(offset);
  }
  return 0;
}
