// The safety car's rig: the driver and helmet objects that ride in it, the car's and driver's
// animation components found at launch, the parts shown through the car's mesh groups, the wheels
// posed on the car's animated pose and the driver seated on its body bone.
#include "weapons/weapons/safety_car_powerup_component.h"

#include "base/core/kt_log.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_map.h"
#include "base/value/kt_value_type.h"
#include "camera_audio/world_animation/generic_morpheme_component.h"
#include "logic/animation/kt_morpheme_component.h"
#include "weapons/spawning/race_object_control.h"
#include "render/skinning/kt_skeleton_instance.h"
#include "ui/utils/utils_bones.h"
#include "weapons/weapons/race_system_weapons.h"
#include "world/kt_game_component.h"
#include "world/render/kt_model_component.h"

#include <cmath>
#include <cstdio>

namespace safety_car_rig {
// Builds the driver and helmet once and looks up components and bones again at each launch. It
// then works inside the animation callbacks. The car's root motion callback rolls and steers the
// four wheels on the car's pose. The driver's callback reads the car's body bone from its pose and
// moves the driver onto it. spawnRiders must run before lookUpRig for the riders' components to be
// found, because the lookup goes through driverObject and helmetObject. releaseRig unhooks the
// callbacks and forgets the pointers and seat bones, so the next launch starts from a fresh
// lookup.
constexpr float kTwoPi = 6.2831855f;
constexpr float kInverseTwoPi = 0.159155f;
// The order is shared: index 2 means "br" in wheelBones, in hubBones and in the wheel number given
// to poseWheel, so reordering this table changes which bones each wheel number moves.
const char* const kCorners[4] = {"fl", "fr", "br", "bl"};
const char* const kPartNames[4] = {"tyres", "wheels", "main_body", "steering_wheel"};

template <class T>
T* componentOf(KtGameComponentHierarchy* object) {
  return object != nullptr ? static_cast<T*>(KtGameObjectInstance::findComponent(object, &T::s_typeInfo)) : nullptr;
}

template <class T>
T* componentOf(RaceObjectControl* control, KtWorldObjectHandle object) {
  // Room for one result is passed and exactly one must come back, so found is read only after the
  // lookup has filled it.
  KtGameComponent* found = nullptr;
  return control != nullptr && object != nullptr && control->findComponents(object, &T::s_typeInfo, &found, 1) == 1
             ? static_cast<T*>(found)
             : nullptr;
}

// The axis must have unit length, or the result is not a unit quaternion. A quaternion holds the
// half angle: a turn of pi about y gives {0, 1, 0, 0}, and an angle of 0 gives the identity.
KtQuaternion about(float x, float y, float z, float angle) {
  const float s = std::sin(0.5f * angle);
  return {x * s, y * s, z * s, std::cos(0.5f * angle)};
}

// Undoes q only when q has unit length, which poseWheelBones relies on for the hub's rotation.
KtQuaternion conjugate(const KtQuaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

// An object of the template with an identity transform; the driver also names its helmet as the
// child model its animation drives.
KtWorldObjectHandle spawnRider(RaceObjectControl* control, KtIAllocPool* heap, const char* templateName,
                               const KtWorldObjectId* helmet) {
  KtValueMap properties(heap);
  KtIValueContainer* object = nullptr;
  if (properties.createContainer(1, 0, object) != 0) return nullptr;
  // A container the map refuses is destroyed by hand. Once it has been added, the later early
  // returns leave it to the map and must not destroy it.
  if (properties.addContainer(KtShortName("WorldObject"), object) != 0) {
    object->destroy();
    return nullptr;
  }
  KtOwnedValue transform(*KtValueType::findByName(KtShortName("matrix4")));
  const KtMatrix4 identity;
  transform.set(&identity);
  if (object->addValueCopy(KtShortName("transform"), transform) != 0) return nullptr;
  if (helmet != nullptr) {
    KtIValueContainer* anim = nullptr;
    if (properties.createContainer(1, 0, anim) != 0) return nullptr;
    if (properties.addContainer(KtShortName("GenericMorpheme"), anim) != 0) {
      anim->destroy();
      return nullptr;
    }
    KtOwnedValue child(*KtValueType::findByName(KtShortName("worldobjectid")));
    child.set(helmet->bytes);
    if (anim->addValueCopy(KtShortName(GenericMorphemeComponent::kChildLink), child) != 0) return nullptr;
  }
  return control->make(templateName, &properties);
}
} // namespace safety_car_rig

// The two seats share an offset and differ in rotation: the fallback is a quarter turn about y,
// since 0.7071068 is both the sine and the cosine of 45 degrees, half the angle.
const KtBoneTransform SafetyCarPowerupComponent::kSeat{{-0.45f, 0.2f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f}};
const KtBoneTransform SafetyCarPowerupComponent::kFallbackSeat{
    {-0.45f, 0.2f, 0.0f, 0.0f}, {0.0f, 0.7071068f, 0.0f, 0.7071068f}, {1.0f, 1.0f, 1.0f, 0.0f}};

// The helmet first, so the driver can name it; a template the data lacks is logged once.
void SafetyCarPowerupComponent::spawnRiders() {
  if (ridersTried != 0) return;
  // Set before the null checks, so the component makes a single attempt even when that attempt
  // spawns nothing.
  ridersTried = 1;
  RaceObjectControl* control = system != nullptr ? system->getObjectControl() : nullptr;
  KtIAllocPool* heap = system != nullptr ? system->getWeaponHeap() : nullptr;
  if (control == nullptr || heap == nullptr) return;
  spawnHelmet(*control, *heap);
  spawnDriver(*control, *heap);
}

void SafetyCarPowerupComponent::spawnHelmet(RaceObjectControl& control, KtIAllocPool& heap) {
  helmetObject = safety_car_rig::spawnRider(&control, &heap, kHelmetTemplate, nullptr);
}

// After the helmet: the helmet is animated as a child model of the driver.
void SafetyCarPowerupComponent::spawnDriver(RaceObjectControl& control, KtIAllocPool& heap) {
  // The id is a local that spawnRider reads through a pointer during the call. Without a helmet
  // the pointer is null, and the driver is made without the child link.
  const KtWorldObjectId helmetId = helmetObject != nullptr ? control.getId(helmetObject) : KtWorldObjectId{};
  driverObject = safety_car_rig::spawnRider(&control, &heap, kDriverTemplate, helmetObject != nullptr ? &helmetId : nullptr);
  if (driverObject == nullptr)
    KtLog::outputArgs("GAME", "SafetyCar: no %s object; the car drives without a driver\n", kDriverTemplate);
}

// At every launch: the car's components, and only with its animation the bones, parts, driver
// and helmet.
void SafetyCarPowerupComponent::lookUpRig() {
  carModel = safety_car_rig::componentOf<KtModelComponent>(parent);
  carAnim = safety_car_rig::componentOf<GenericMorphemeComponent>(parent);
  if (carAnim == nullptr) return;
  if (KtMorphemeComponent* net = carAnim->morpheme) {
    // This runs at every launch, so the event listener is removed before it is added; otherwise a
    // relaunch could register it twice and deliver each event twice.
    net->setRootMotionCallback(KtMorphemeComponent::RootMotionCallback::fromMember(this, &SafetyCarPowerupComponent::onCarRootMotion));
    (void)net->removeEventListener(KtMorphemeComponent::EventListener::fromMember(this, &SafetyCarPowerupComponent::onNetworkEvent));
    (void)net->addEventListener(KtMorphemeComponent::EventListener::fromMember(this, &SafetyCarPowerupComponent::onNetworkEvent));
  }
  // A null control or rider needs no check here: componentOf answers null for either, and the uses
  // below test for it.
  RaceObjectControl* control = system != nullptr ? system->getObjectControl() : nullptr;
  driverModel = safety_car_rig::componentOf<KtModelComponent>(control, driverObject);
  driverAnim = safety_car_rig::componentOf<GenericMorphemeComponent>(control, driverObject);
  helmetModel = safety_car_rig::componentOf<KtModelComponent>(control, helmetObject);
  if (driverAnim != nullptr && driverAnim->morpheme != nullptr)
    driverAnim->morpheme->setRootMotionCallback(
        KtMorphemeComponent::RootMotionCallback::fromMember(this, &SafetyCarPowerupComponent::onDriverRootMotion));
  char name[32];
  for (uint32_t i = 0; i < 4; ++i) {
    // Builds names such as "bone_wheel_fl", 13 characters and a terminator, well within the 32
    // bytes.
    std::snprintf(name, sizeof(name), "%s%s", "bone_wheel_", safety_car_rig::kCorners[i]);
    wheelBones[i] = carAnim->findBoneIndex(name);
    std::snprintf(name, sizeof(name), "%s%s", "bone_hub_", safety_car_rig::kCorners[i]);
    hubBones[i] = carAnim->findBoneIndex(name);
  }
  KtSkeletonInstance* render = carModel != nullptr ? carModel->getPose() : nullptr;
  // Parts are searched for in the model's own skeleton, not in the animation's. With no model or
  // no pose all four groups become -1.
  for (uint32_t i = 0; i < 4; ++i) partGroups[i] = render != nullptr ? render->findBone(safety_car_rig::kPartNames[i], true) : -1;
}

// End of life: the car's animation no longer reaches the car; the riders go with it.
void SafetyCarPowerupComponent::releaseRig() {
  // Unhooking comes before the pointers are cleared, because the networks are reached through
  // them. Afterwards they hold no callback into this component.
  if (carAnim != nullptr && carAnim->morpheme != nullptr) {
    (void)carAnim->morpheme->removeEventListener(KtMorphemeComponent::EventListener::fromMember(this, &SafetyCarPowerupComponent::onNetworkEvent));
    carAnim->morpheme->setRootMotionCallback(KtMorphemeComponent::RootMotionCallback());
  }
  if (driverAnim != nullptr && driverAnim->morpheme != nullptr)
    driverAnim->morpheme->setRootMotionCallback(KtMorphemeComponent::RootMotionCallback());
  carModel = driverModel = helmetModel = nullptr;
  carAnim = driverAnim = nullptr;
  // Setting these to -1 makes onDriverRootMotion search for the bones and choose the seat again.
  bodyBone = attachBone = -1;
}

void SafetyCarPowerupComponent::onNetworkEvent(const KtMorphemeEvent* event) {
  if (event != nullptr) onAnimEvent(event->word2);
}

// The callback's own arguments are ignored: poseWheel fetches the pose from carAnim. The roll
// angle is computed once, and wheelRoll derives each wheel's share from it.
void SafetyCarPowerupComponent::onCarRootMotion(KtSkeletonPose*, const KtVector4*, const KtQuaternion*) {
  const float roll = rollAngle();
  for (uint32_t wheel = 0; wheel < 4; ++wheel) poseWheel(wheel, wheelRoll(wheel, roll), steer);
}

// Works in place on two transforms given in the same space: the hub is steered, then the wheel is
// rebuilt from the steered hub, its old offset and its roll. The wheel's incoming rotation is
// dropped, so roll must be the whole angle and not a step.
void SafetyCarPowerupComponent::poseWheelBones(KtBoneTransform& hub, KtBoneTransform& wheel, uint32_t index, float roll,
                                               float steer) {
  // where the wheel sits under the hub, in the hub's frame, before the hub turns
  const KtVector3 offset{wheel.translation.x - hub.translation.x, wheel.translation.y - hub.translation.y,
                         wheel.translation.z - hub.translation.z, 0.0f};
  // Has to be measured before the steer goes in. Taken against the turned hub, the offset would
  // cancel the turn and the wheel would stay in place instead of swinging round with its hub.
  const KtVector3 local = KtBoneMath::rotate(safety_car_rig::conjugate(hub.rotation), offset);
  const float turn = hubSteer(index, steer);
  if (turn != 0.0f) hub.rotation = KtBoneMath::multiply(hub.rotation, safety_car_rig::about(0.0f, 1.0f, 0.0f, turn));
  // Brings the roll into one turn: 7.0 becomes about 0.717. Because floor rounds down, a negative
  // roll lands there too: -1.0 becomes about 5.283.
  const float wrapped = roll - safety_car_rig::kTwoPi * std::floor(roll * safety_car_rig::kInverseTwoPi);
  KtBoneTransform rolled = KtTransformTRS::identity;
  rolled.translation = local;
  rolled.rotation = safety_car_rig::about(1.0f, 0.0f, 0.0f, wrapped);
  const KtVector3 scale = wheel.scale;
  // The hub enters with a scale of one because the offset was measured with any hub scale already
  // in it. The wheel's own scale is saved first, since this assignment overwrites it.
  wheel = Utils::composeBones(KtBoneTransform{hub.translation, hub.rotation, {1.0f, 1.0f, 1.0f, 0.0f}}, rolled);
  wheel.scale = scale;
}

void SafetyCarPowerupComponent::poseWheel(uint32_t wheel, float roll, float steerAngle) {
  KtSkeletonPose* pose = carAnim != nullptr ? carAnim->getPose() : nullptr;
  if (pose == nullptr || wheel >= 4) return;
  const int32_t hub = hubBones[wheel], bone = wheelBones[wheel];
  const uint32_t count = pose->getBoneCount();
  // A bone that was not found is negative, and an index can also lie beyond this pose, so both
  // ends are checked before the array is written.
  if (hub < 0 || bone < 0 || static_cast<uint32_t>(hub) >= count || static_cast<uint32_t>(bone) >= count) return;
  KtBoneTransform* model = pose->getModelTransforms();
  poseWheelBones(model[hub], model[bone], wheel, roll, steerAngle);
}

// The driver's attach bone sits on the car's body bone, moved and turned by the seat.
void SafetyCarPowerupComponent::onDriverRootMotion(KtSkeletonPose*, const KtVector4*, const KtQuaternion*) {
  if (carAnim == nullptr || driverAnim == nullptr) return;
  // The search is repeated on each call until both bones are known. The seat is chosen together
  // with the bone name that matched, so the two must change together.
  if (bodyBone == -1 || attachBone == -1) {
    bodyBone = carAnim->findBoneIndex("bone_body_01");
    attachBone = driverAnim->findBoneIndex("bone_driver_attach_bone");
    seat = kSeat;
    if (attachBone == -1) {
      attachBone = driverAnim->findBoneIndex("driver_attach_bone");
      seat = kFallbackSeat;
    }
  }
  KtSkeletonPose* carPose = carAnim->getPose();
  KtBoneTransform* current = attachBone >= 0 ? driverAnim->getBoneTransformForWrite(attachBone) : nullptr;
  if (bodyBone < 0 || carPose == nullptr || current == nullptr || static_cast<uint32_t>(bodyBone) >= carPose->getBoneCount()) {
    // no seat: the driver's animation stops updating
    if (driverAnim->morpheme != nullptr) driverAnim->morpheme->enabled = driverAnim->morpheme->processOutputsFlag = false;
    return;
  }
  const KtBoneTransform target = Utils::composeBones(carPose->getModelTransforms()[bodyBone], seat);
  // transformBone is given the change that carries the bone from its current place to the target,
  // not the target itself.
  driverAnim->transformBone(Utils::boneChange(*current, target), attachBone);
}
