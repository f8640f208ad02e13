// The generic animation-network component: child-model binding through existence links, the
// request and control tables, and bone access that shares the kart's descendant moves.
#include "camera_audio/world_animation/generic_morpheme_component.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "logic/animation/kt_morpheme_component.h"
#include "platform/host/kt_anim_kit_network.h"
#include "render/skinning/kt_skeleton_instance.h"
#include "world/kt_world_object_component.h"
#include "world/loading/kt_exist_component.h"
#include "world/render/kt_model_component.h"
#include "world/render/kt_render_property_reader.h"

// Ties an animation network on the parent object to the model of a linked child. initialise finds
// the sibling components, and activate then copies the network's ids into tables and asks for the
// child link. When the link is made, m_linkable passes it to onLinked, which points the network's
// output at the child's model; onUnlinked takes that back. Requests and control values go through
// the id tables by index, while bone calls work on the network's pose. Without a morpheme
// component the calls quietly do nothing or return a neutral value.
KT_DEFINE_TYPE(GenericMorphemeComponent, "GenericMorpheme", &KtGameComponent::s_typeInfo);

namespace {
int32_t findExact(const KtSkeletonInstance& skeleton, const char* name) { return skeleton.findBone(name, true); }

template <class T>
T* siblingComponent(KtGameComponentHierarchy* object) {
  return object != nullptr ? static_cast<T*>(KtGameObjectInstance::findComponent(object, &T::s_typeInfo)) : nullptr;
}
} // namespace

GenericMorphemeComponent::GenericMorphemeComponent(KtIAllocPool* allocator) : m_allocator(allocator), boneRecords(allocator) {}

// The tables come from m_allocator, so the pool has to outlive the component.
GenericMorphemeComponent::~GenericMorphemeComponent() { freeTables(); }

KtErrorCode GenericMorphemeComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  instanceName = KtShortName(ctx.name != nullptr ? ctx.name : "");
  (void)KtRenderPropertyReader::readObjectId(ctx.sources, kChildLink, childModelId);  // absent: no child
  model = siblingComponent<KtModelComponent>(parent);
  morpheme = siblingComponent<KtMorphemeComponent>(parent);
  // The parent may be some other kind of object, so its type is checked before the cast;
  // worldObject then stays null.
  worldObject = parent != nullptr && KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo)
                    ? static_cast<KtWorldObjectComponent*>(parent)
                    : nullptr;
  if (morpheme != nullptr) morpheme->setBoneNameMatcher(&findExact);
  return 0;
}

// The cast to KtILinkable comes before the pointer turns into void*, since the caller casts it
// back to exactly that type.
void* GenericMorphemeComponent::getInterface(const KtObjectTypeInfo* type) {
  return type == &KtILinkable::s_typeInfo ? static_cast<KtILinkable*>(&m_linkable) : nullptr;
}

// Old tables are freed first, so a second activation does not leak them. The child link is
// requested last, when bone records and tables are ready for use.
KtErrorCode GenericMorphemeComponent::activate() {
  freeTables();
  if (KtErrorCode code = boneRecords.build(morpheme != nullptr ? morpheme->getSkeleton() : nullptr))
    return KT_FAIL(code, "GenericMorpheme %s: no memory for the bone records", instanceName.text);
  const KtAnimKit::Network* network = morpheme != nullptr ? morpheme->getNetwork() : nullptr;
  if (network != nullptr) {
    // A network not loaded yet has no tables: requests and controls then do nothing.
    const void* definition = network->getDefinition();
    const uint32_t controls = KtAnimKit::getControlCount(definition);
    const uint32_t requests = KtAnimKit::getMessageCount(definition);
    controlParameterIds = controls != 0 ? static_cast<uint16_t*>(m_allocator->allocateAligned(controls * sizeof(uint16_t), 4)) : nullptr;
    requestIds = requests != 0 ? static_cast<uint32_t*>(m_allocator->allocateAligned(requests * sizeof(uint32_t), 4)) : nullptr;
    // One failed allocation drops both tables, so the component is never left with a count but no
    // table.
    if ((controls != 0 && controlParameterIds == nullptr) || (requests != 0 && requestIds == nullptr)) {
      freeTables();
      return KT_FAIL(KtErr::kNoMemory, "GenericMorpheme %s: no memory for the id tables", instanceName.text);
    }
    for (uint32_t i = 0; i < controls; ++i) {
      const uint32_t node = KtAnimKit::getControlNodeAt(definition, i);
      // Ids that do not fit 16 bits become kNoNode instead of being cut: node 70000 would
      // otherwise turn into 4464, a different node.
      controlParameterIds[i] = node < KtMorphemeComponent::kNoNode ? static_cast<uint16_t>(node) : KtMorphemeComponent::kNoNode;
    }
    for (uint32_t i = 0; i < requests; ++i) requestIds[i] = KtAnimKit::getMessageIdAt(definition, i);
    // The counts are set only after the tables are filled, because sendRequest and
    // setControlParameter check nothing but the count before they read.
    controlParameterCount = controls;
    requestCount = requests;
  }
  if (KtExistComponent* exist = siblingComponent<KtExistComponent>(parent))
    (void)exist->addExistLink(childModelId, KtShortName(kChildLink));  // no room: the child never binds, logged there
  return 0;
}

KtErrorCode GenericMorphemeComponent::deactivate() {
  if (KtExistComponent* exist = siblingComponent<KtExistComponent>(parent)) (void)exist->removeExistLink(childModelId, KtShortName(kChildLink));
  freeTables();
  boneRecords.release();
  return 0;
}

// Nulls the pointers and zeroes the counts, so it can run again at any time: activate, its failure
// path, deactivate and the destructor all call it.
void GenericMorphemeComponent::freeTables() {
  if (requestIds != nullptr) ktPoolFree(m_allocator, requestIds);
  if (controlParameterIds != nullptr) ktPoolFree(m_allocator, controlParameterIds);
  requestIds = nullptr;
  controlParameterIds = nullptr;
  requestCount = controlParameterCount = 0;
}

KtErrorCode GenericMorphemeComponent::onLinked(KtGameComponentHierarchy* other, const KtShortName& link) {
  if (!(link == KtShortName(kChildLink))) return 0;
  // Recorded before the model check, so that onUnlinked still recognises this object after a
  // failed bind.
  childObject = other;
  KtModelComponent* childModel = siblingComponent<KtModelComponent>(other);
  if (childModel == nullptr) return KT_FAIL(KtErr::kBadNumber, "GenericMorpheme %s: the child object has no model", instanceName.text);
  if (morpheme == nullptr) return 0;
  // The order matters: the output model must be bound and the rig's world matrices current before
  // the output is copied.
  morpheme->bindOutputModel(childModel);
  // brought up to date at once, so the child shows the network's pose before its next update
  if (KtSkeletonInstance* rig = morpheme->getSkeleton()) rig->updateWorldMatrices();
  morpheme->copyNetworkOutput();
  return 0;
}

// A notice about an object that is no longer the current child is ignored, so it cannot unbind the
// child that replaced it.
KtErrorCode GenericMorphemeComponent::onUnlinked(KtGameComponentHierarchy* other, const KtShortName& link) {
  if (!(link == KtShortName(kChildLink)) || other != childObject || childObject == nullptr) return 0;
  if (morpheme != nullptr) morpheme->bindOutputModel(nullptr);
  childObject = nullptr;
  return 0;
}

KtSkeletonPose* GenericMorphemeComponent::getPose() const { return morpheme != nullptr ? morpheme->getPose() : nullptr; }

int32_t GenericMorphemeComponent::findBoneIndex(const char* boneName) const {
  const KtSkeletonInstance* rig = morpheme != nullptr ? morpheme->getSkeleton() : nullptr;
  return rig != nullptr && boneName != nullptr ? rig->findBone(boneName, true) : -1;
}

void GenericMorphemeComponent::getBoneTransform(KtMatrix4& out, int32_t bone) const {
  const KtSkeletonPose* pose = getPose();
  // Written before the checks, so the caller gets the identity whenever the bone cannot be read.
  out = KtMatrix4{};
  if (pose == nullptr || bone < 0 || static_cast<uint32_t>(bone) >= pose->getBoneCount()) return;
  out = KtBoneMath::toMatrix(pose->getModelTransforms()[bone]);
}

// Relies on the records built in activate to find the bones below this one; without a pose nothing
// moves.
void GenericMorphemeComponent::transformBone(const KtBoneTransform& change, int32_t bone) {
  if (KtSkeletonPose* pose = getPose()) boneRecords.moveBone(*pose, change, bone);
}

// Gives access to this one record only; bones below it stay where they are, unlike with
// transformBone. The pointer leads into the pose itself, so it is valid no longer than the pose.
KtBoneTransform* GenericMorphemeComponent::getBoneTransformForWrite(int32_t bone) {
  KtSkeletonPose* pose = getPose();
  if (pose == nullptr || bone < 0 || static_cast<uint32_t>(bone) >= pose->getBoneCount()) return nullptr;
  pose->flags &= ~1u;
  return &pose->getModelTransforms()[bone];
}

// Takes a table index, not a message id. With 3 requests the valid indices are 0 to 2, and index 3
// returns 0 without reaching the network.
int32_t GenericMorphemeComponent::sendRequest(uint32_t index, uint32_t value) {
  if (morpheme == nullptr || index >= requestCount) return 0;
  return morpheme->sendMessage(static_cast<int32_t>(requestIds[index]), value) ? 1 : 0;
}

// The result is a network node, not a table index, so it must not be passed to setControlParameter
// below.
uint16_t GenericMorphemeComponent::findControlParameter(const char* parameterName) const {
  return morpheme != nullptr ? morpheme->findControlParameter(parameterName) : KtMorphemeComponent::kNoNode;
}

void GenericMorphemeComponent::setControlParameter(uint32_t index, float value) {
  if (morpheme != nullptr && index < controlParameterCount) morpheme->setControlParameter(controlParameterIds[index], value);
}
