// The driver component: control mirroring, requests, the seat on the kart's body bone and the
// helmet's scale and attachment.
#include "kart/presentation/kart_driver_component.h"

#include "kart/kart.h"
#include "kart/kart_system.h"
#include "logic/animation/kt_morpheme_component.h"
#include "platform/host/kt_anim_kit_network.h"
#include "render/skinning/kt_skeleton_instance.h"
#include "world/render/kt_model_component.h"

#include <algorithm>
#include <iterator>
#include <cstring>

// Seats an animated driver on a kart and keeps its animation in step with the kart's. activate
// turns state, control and request names into network ids; update copies the kart's control values
// across, while sendRequest and isInState use the other ids. Placing happens in onPoseUpdated, the
// callback set on the driver's network: seat moves the driver to the kart's body bone, then the
// helmet attachment and the helmet's scale are worked out from the bones as they stand. That needs
// attached and kartController to be set. Components that isVariant accepts are left out of the
// look-up, the copying and the seating.
KT_DEFINE_TYPE(KartDriverComponent, "KartDriver", &KartMorphemeComponent::s_typeInfo);

// The rotation, as x, y, z, w, is a half turn about the axis (1, -1, 0): x goes to -y, y to -x and
// z to -z.
const KtBoneTransform KartDriverComponent::kAttachCorrection{
    {0.0f, 0.0f, 0.0f, 0.0f}, {0.70710677f, -0.70710677f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}};
// A quarter turn about y, taken when seat finds the attach bone only under its second name.
const KtBoneTransform KartDriverComponent::kFallbackCorrection{
    {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.70710677f, 0.0f, 0.70710677f}, {1.0f, 1.0f, 1.0f, 0.0f}};

namespace {
// isInState takes an index into this table, so reordering the paths changes what its callers ask
// for.
const char* const kStatePaths[KartDriverComponent::kStateCount] = {
    "Network|fidgets", "Network|GesturesHappy", "Network|GesturesSad", "Network|Gestures_tease",
    "Gameplay|Kart_And_Driver|StateMachine_undamag"};

bool matches(const KtShortName& key, const char* pattern) {
  char text[16] = {};
  std::strncpy(text, pattern, sizeof(text));
  for (uint32_t i = 0; i < 16; ++i)
    if (text[i] != '?' && text[i] != key.text[i]) return false;
  return true;
}

KtModelComponent* modelOf(KtGameComponentHierarchy* object) {
  return object != nullptr ? static_cast<KtModelComponent*>(KtGameObjectInstance::findComponent(object, &KtModelComponent::s_typeInfo))
                           : nullptr;
}
} // namespace

KartDriverComponent::KartDriverComponent(KtIAllocPool* pool, KartSystem* owner) : KartMorphemeComponent(pool), system(owner) {
  std::fill(std::begin(driverStateIds), std::end(driverStateIds), KtMorphemeComponent::kNoNode);
  std::fill(std::begin(controlIds), std::end(controlIds), KtMorphemeComponent::kNoNode);
  std::fill(std::begin(requestIds), std::end(requestIds), -1);
}

KtErrorCode KartDriverComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  (void)KartMorphemeComponent::initialise(ctx, assets);
  if (system != nullptr) (void)system->addDriverComponent(this);
  if (network != nullptr)
    network->setRootMotionCallback(KtMorphemeComponent::RootMotionCallback::fromMember(this, &KartDriverComponent::onPoseUpdated));
  // -1 stands for no neck group; setNeckVisible tests for it before its cast to unsigned.
  neckGroup = model != nullptr ? model->findMeshGroup("neck") : -1;
  return 0;
}

KtErrorCode KartDriverComponent::destroy(KtGameObjectDefinitions& defs) {
  // Copied to a local first, as the member cannot be read once the base destroy has run.
  KartSystem* owner = system;
  KtErrorCode code = KartMorphemeComponent::destroy(defs);  // frees this component
  if (owner != nullptr) (void)owner->removeDriverComponent(this);
  return code;
}

bool KartDriverComponent::isVariant() const { return matches(key, "DrvrFace????") || matches(key, "OneBone????"); }

KtErrorCode KartDriverComponent::activate() {
  if (!isVariant() && network != nullptr) {
    const KtAnimKit::Network* net = network->getNetwork();
    const void* definition = net != nullptr ? net->getDefinition() : nullptr;
    // Counted afresh, so a second activate does not add the same states again.
    driverStateCount = 0;
    for (uint32_t s = 0; s < kStateCount; ++s) {
      const uint32_t id = KtAnimKit::findNodeId(definition, kStatePaths[s]);
      // Ids are stored in 16 bits. Anything at or above kNoNode becomes kNoNode before the cast,
      // so a large id cannot be cut down to a small one that looks real.
      driverStateIds[s] = id < KtMorphemeComponent::kNoNode ? static_cast<uint16_t>(id) : KtMorphemeComponent::kNoNode;
      if (driverStateIds[s] != KtMorphemeComponent::kNoNode) ++driverStateCount;
    }
    for (uint32_t c = 0; c < KartAnimControl::kCount; ++c)
      if (c != KartAnimControl::kDoubleDamage && c != KartAnimControl::kTakeDamageStages)
        controlIds[c] = network->findControlParameter(KartAnimControl::kNames[c]);
    for (uint32_t r = 0; r < KartAnimRequest::kCount; ++r) requestIds[r] = network->findMessage(KartAnimRequest::kNames[r]);
  }
  return KartMorphemeComponent::activate();
}

void KartDriverComponent::update() {
  if (!isVariant() && network != nullptr && kartController != nullptr)
    for (uint32_t c = 0; c < KartAnimControl::kCount; ++c) {
      // the driver's damage controls are never written
      if (c == KartAnimControl::kDamage || c == KartAnimControl::kDoubleDamage || c == KartAnimControl::kTakeDamageStages) continue;
      network->setControlParameter(controlIds[c], kartController->controls[c].value.getValue());
    }
  // Runs for variants and for drivers without a kart controller as well, unlike the copying above.
  chooseUpdateFlags();
}

void KartDriverComponent::updateTransform() {
  if (kart == nullptr) return;
  const KtMatrix4* objectTransform = kart->getObjectTransform();
  // An attached driver whose kart has no object transform falls back on ownTransform.
  const KtMatrix4& transform = attached != 0 && objectTransform != nullptr ? *objectTransform : ownTransform;
  setWorldTransform(transform);
  for (KtGameComponentHierarchy* part : {helmet, helmetAttachment}) {
    // The type is tested first because the cast below is valid only for a KtWorldObjectComponent.
    if (part == nullptr || !KtObjectTypeInfo::isA(part->getType(), &KtWorldObjectComponent::s_typeInfo)) continue;
    auto* root = static_cast<KtWorldObjectComponent*>(part);
    root->transform = transform;
    root->notifyListeners();
  }
}

// Requests out of range are dropped. A negative value goes out as its unsigned pattern, -1 as
// 4294967295.
void KartDriverComponent::sendRequest(uint32_t request, int32_t value) {
  if (request < KartAnimRequest::kCount && network != nullptr)
    (void)network->sendMessage(requestIds[request], static_cast<uint32_t>(value));
}

bool KartDriverComponent::isInState(uint32_t state) const {
  // An unresolved state is turned away here, so kNoNode is never compared with the active node.
  if (state >= kStateCount || driverStateIds[state] == KtMorphemeComponent::kNoNode || network == nullptr) return false;
  const KtAnimKit::Network* net = network->getNetwork();
  return net != nullptr && net->getActiveNode() == driverStateIds[state];
}

void KartDriverComponent::setNeckVisible(bool visible) {
  if (model != nullptr && neckGroup >= 0) model->setMeshGroupVisible(static_cast<uint32_t>(neckGroup), visible ? 1 : 0);
}

void KartDriverComponent::setHelmetAttachment(KtGameComponentHierarchy* object) {
  helmetAttachment = object;
  if (object == nullptr) return;
  // the attachment's own model (its top-most parent is the object while nothing carries it)
  KtModelComponent* m = modelOf(object);
  KtSkeletonInstance* skeleton = m != nullptr ? m->getPose() : nullptr;
  // Found once per attachment instead of at every pose; -1 makes onPoseUpdated leave the
  // attachment alone.
  helmetAttachBone = skeleton != nullptr ? skeleton->findBone("cha_helmet_attach", true) : -1;
}

// Relies on the caller having checked kartController. Returns true only when the driver has been
// placed.
bool KartDriverComponent::seat() {
  if (bodyBone == -1 || attachBone == -1 || helmetBone == -1) {
    bodyBone = kartController->findBone("bone_body_01");
    attachBone = findBone("bone_driver_attach_bone");
    if (attachBone == -1) {
      attachBone = findBone("driver_attach_bone");
      attachCorrection = kFallbackCorrection;
    }
    helmetBone = findBone("bone_helmet");
    // Only the two ends of the seat are required. Without a helmet bone the driver still sits, but
    // the search above runs again at each pose.
    if (bodyBone == -1 || attachBone == -1) {
      // no seat: the driver stays off for good, the kart goes on without a visible driver
      enabled = 0;
      if (network != nullptr) network->enabled = network->processOutputsFlag = false;
      return false;
    }
  }
  const KtSkeletonPose* kartPose = kartController->getPose();
  KtBoneTransform* current = getBoneTransformForWrite(attachBone);
  if (kartPose == nullptr || current == nullptr || static_cast<uint32_t>(bodyBone) >= kartPose->getBoneCount()) return false;
  const KtBoneTransform target = Utils::composeBones(kartPose->getModelTransforms()[bodyBone], attachCorrection);
  // setBoneTransform is given the change from current to target, not the target itself.
  setBoneTransform(Utils::boneChange(*current, target), attachBone);
  return true;
}

void KartDriverComponent::onPoseUpdated(KtSkeletonPose*, const KtVector4*, const KtQuaternion*) {
  // Before the kart links the body there is no controller to sit on: nothing to place.
  if (isVariant() || attached == 0 || kartController == nullptr || enabled == 0) return;
  if (!seat()) return;
  KtBoneTransform* head = getBoneTransformForWrite(helmetBone);
  if (head != nullptr && helmetAttachment != nullptr && helmetAttachBone >= 0) {
    KtModelComponent* m = modelOf(helmetAttachment);
    KtSkeletonInstance* skeleton = m != nullptr ? m->getPose() : nullptr;
    if (skeleton != nullptr && static_cast<uint32_t>(helmetAttachBone) < skeleton->getBoneCount()) {
      // Reads the head before helmetScale is applied below; the other order would feed the
      // rescaled head into the attachment's matrix.
      skeleton->setModelMatrix(static_cast<uint32_t>(helmetAttachBone), KtBoneMath::toMatrix(Utils::composeBones(*head, attachCorrection)));
      m->markPoseDirty();
    }
  }
  if (head != nullptr && kart != nullptr && kart->getAnimation() != nullptr) {
    const float h = kart->getAnimation()->helmetScale;
    // The scale is passed as a change, so the ratio brings the head to h from wherever it is: h of
    // 1.5 gives 2 on a scale of 0.75 and 1 on a scale of 1.5. A zero scale gets 1, which avoids
    // dividing by zero.
    const auto ratio = [h](float s) { return s != 0.0f ? h / s : 1.0f; };
    KtBoneTransform change = KtTransformTRS::identity;
    change.scale = {ratio(head->scale.x), ratio(head->scale.y), ratio(head->scale.z), 0.0f};
    setBoneTransform(change, helmetBone);
  }
}
