// The kart presentation's component base: descendant lists, bone writes, world transform and
// the per-frame choice of network output.
#include "kart/presentation/kart_morpheme_component.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "game_clock.h"
#include "kart/kart.h"
#include "logic/animation/kt_morpheme_component.h"
#include "player.h"
#include "progression/entrants/entrant.h"
#include "world/render/kt_model_component.h"
#include "render/skinning/kt_skeleton_instance.h"
#include "world/kt_world_object_component.h"

// Gives the kart and driver components shared access to their network's pose and their object's
// transform. initialise finds the siblings, then activate builds the descendant lists that
// setBoneTransform relies on, so bones are moved only after activation. Pose access goes through
// the network, and without one the lookups give null or -1 and the writes do nothing.
KT_DEFINE_TYPE(KartMorphemeComponent, "KartMorpComp", &KtGameComponent::s_typeInfo);

const uint32_t KartMorphemeComponent::kUpdateFlags[2][4] = {{kAllFlags, kAllFlags, kAllFlags, kAllFlags},
                                                            {kAllFlags, 0, kAllFlags, 0}};

namespace {
int32_t findExact(const KtSkeletonInstance& skeleton, const char* name) { return skeleton.findBone(name, true); }

} // namespace

KartMorphemeComponent::KartMorphemeComponent(KtIAllocPool* pool) : allocator(pool), descendants(pool) {}

KartMorphemeComponent::~KartMorphemeComponent() = default;

KtErrorCode KartMorphemeComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  key = name;
  model = static_cast<KtModelComponent*>(KtGameObjectInstance::findComponent(parent, &KtModelComponent::s_typeInfo));
  network = static_cast<KtMorphemeComponent*>(KtGameObjectInstance::findComponent(parent, &KtMorphemeComponent::s_typeInfo));
  // The cast is made only after the type check. With another kind of parent the pointer stays null
  // and setWorldTransform does nothing.
  worldObject = parent != nullptr && KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo)
                    ? static_cast<KtWorldObjectComponent*>(parent)
                    : nullptr;
  if (network != nullptr) network->setBoneNameMatcher(&findExact);
  return 0;
}

KtErrorCode KartMorphemeComponent::activate() {
  // A second activation rebuilds the lists rather than appending to them.
  const KtSkeletonPose* pose = getPose();
  // With no pose a null skeleton is passed to the build.
  if (KtErrorCode code = descendants.build(pose != nullptr ? pose->getSkeleton() : nullptr))
    return KT_FAIL(code, "KartMorphemeComponent %s: no memory for the bone descendant lists", key.text);
  return 0;
}

void KartMorphemeComponent::chooseUpdateFlags() {
  if (enabled == 0 || kart == nullptr) return;
  const Entrant* entrant = kart->getEntrant();
  if (entrant == nullptr) return;
  // An entrant without a player takes the remote row as well.
  const int remote = entrant->player == nullptr || entrant->player->remote != 0 ? 1 : 0;
  const GameClock* clock = GameClock::current();
  const uint32_t frame = clock != nullptr ? clock->frameCount : 0;
  // Dividing the slot by 3 puts neighbouring slots in one group and staggers the groups. For a
  // remote entrant in slot 4 at frame 10, 4 / 3 + 10 = 11 and 11 mod 4 = 3, which selects 0; at
  // frame 11 the phase is 0 and the update is full. Slots 0 to 2 run on the even frames instead,
  // which spreads the cost.
  const uint32_t phase = (static_cast<uint32_t>(entrant->slotIndex) / 3 + frame) % 4;
  if (network != nullptr) network->setOutputFlags(kUpdateFlags[remote][phase]);
}

KtSkeletonPose* KartMorphemeComponent::getPose() const { return network != nullptr ? network->getPose() : nullptr; }

int32_t KartMorphemeComponent::findBone(const char* boneName) const {
  const KtSkeletonPose* pose = getPose();
  const KtSkeletonInstance* skeleton = pose != nullptr ? pose->getSkeleton() : nullptr;
  return skeleton != nullptr && boneName != nullptr ? skeleton->findBone(boneName, true) : -1;
}

KtBoneTransform* KartMorphemeComponent::getBoneTransformForWrite(int32_t bone) {
  KtSkeletonPose* pose = getPose();
  if (pose == nullptr || bone < 0 || static_cast<uint32_t>(bone) >= pose->getBoneCount()) return nullptr;
  // Clears only bit 0 and keeps the other flags. It happens before the pointer is given out
  // because the caller writes straight into the model-space transforms.
  pose->flags &= ~1u;
  return &pose->getModelTransforms()[bone];
}

void KartMorphemeComponent::setBoneTransform(const KtBoneTransform& change, int32_t bone) {
  if (KtSkeletonPose* pose = getPose()) descendants.moveBone(*pose, change, bone);
}

void KartMorphemeComponent::setWorldTransform(const KtMatrix4& matrix) {
  if (worldObject == nullptr) return;
  // The matrix is stored before the listeners are told, so one that reads the object sees the new
  // transform.
  worldObject->transform = matrix;
  worldObject->notifyListeners();
}

KtErrorCode KartMorphemeComponent::resetNetwork() {
  if (network != nullptr) network->resetNetwork();
  return 0;
}
