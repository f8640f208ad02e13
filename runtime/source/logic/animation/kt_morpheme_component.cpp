// The morpheme network component: set-up from its network asset, the network's operations, and
// the outputs it hands on after each update.
#include "logic/animation/kt_morpheme_component.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "logic/animation/kt_anim_morpheme_assets.h"
#include "logic/animation/kt_anim_morpheme_module.h"
#include "platform/host/kt_anim_kit_network.h"
#include "world/kt_component_init_context.h"
#include "world/render/kt_model_component.h"
#include "world/render/kt_render_property_reader.h"
#include "render/skinning/kt_skeleton_instance.h"

#include <cstdio>
#include <cstring>

KT_DEFINE_TYPE(KtMorphemeComponent, "Morpheme", &KtPoseComponent::s_typeInfo);

namespace {
// Attribute address index per semantic, in the order they are filled.
enum : uint32_t { kEvents = 0, kTrajectory, kTrajectoryBuffer, kTransforms };
// Entry i must match the enum above: initialise copies this table into m_attributes by position,
// and the other methods index m_attributes with the enum.
constexpr uint16_t kSemantics[4] = {KtAnimKit::kSemanticSampledEvents, KtAnimKit::kSemanticTrajectoryDelta,
                                    KtAnimKit::kSemanticTrajectoryDeltaBuffer, KtAnimKit::kSemanticTransformBuffer};
} // namespace

KtMorphemeComponent::KtMorphemeComponent(KtIAllocPool* allocator, KtAnimMorphemeModule* module)
    : m_allocator(allocator), m_module(module), m_outputModels(allocator), m_outputMaps(allocator),
      m_listeners(allocator) {
  // no preset limit; a capacity of 0 allocates nothing
  (void)m_outputModels.setCapacity(0, KtVector<KtIPoseContainer*>::kUnbounded);
  (void)m_outputMaps.setCapacity(0, KtVector<KtSkeletonBoneMap*>::kUnbounded);
  (void)m_listeners.setCapacity(0, KtVector<EventListener>::kUnbounded);
}

KtMorphemeComponent::~KtMorphemeComponent() { release(); }

// Called from both destroy and the destructor, so each pointer it frees is cleared and a second
// pass finds nothing left to delete. The network goes back to the module with the slot that
// createNetworkInstance filled in.
void KtMorphemeComponent::release() {
  // a component destroyed while still active must not stay on the update list
  if (m_module != nullptr && m_module->getComponentCount() != 0) (void)m_module->removeComponent(this);
  if (m_network != nullptr && m_module != nullptr) m_module->destroyNetworkInstance(m_network, m_slot);
  m_network = nullptr;
  if (m_skeleton != nullptr) ktPoolDelete(m_allocator, m_skeleton);
  if (m_pose != nullptr) ktPoolDelete(m_allocator, m_pose);
  if (m_modelMap != nullptr) ktPoolDelete(m_allocator, m_modelMap);
  m_skeleton = nullptr;
  m_pose = nullptr;
  m_modelMap = nullptr;
  releaseOutputMaps();
}

// Resolves the asset, obtains a network instance, then builds the skeleton from that network's
// rig; each step reads what the one before produced. A failure part of the way leaves what was
// already made in the members, where release finds it.
KtErrorCode KtMorphemeComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  // May be null: the object then has no model of its own, and processOutputs still delivers root
  // motion and events but feeds no pose.
  auto* model = static_cast<KtModelComponent*>(KtGameObjectInstance::findComponent(parent, &KtModelComponent::s_typeInfo));
  m_modelPose = model;
  uint64_t guid = 0;
  if (ctx.sources.findProperty(KtShortName("network")) == nullptr)
    return ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName("network"), nullptr);
  (void)KtRenderPropertyReader::readU64(ctx.sources, "network", guid);  // an unreadable value names no asset
  KtDSTAsset* asset = guid != 0 ? assets.findAsset(KtAssetGuid::fromU64(guid)) : nullptr;
  // The type test has to precede the static_cast below, which checks nothing itself.
  KT_FAIL_IF(asset == nullptr || !KtObjectTypeInfo::isA(asset->getType(), &KtAnimMorphemeNetworkAsset::s_typeInfo),
             KtErr::kFailed, "Morpheme %s: %016llx names no network asset", ctx.name != nullptr ? ctx.name : "",
             static_cast<unsigned long long>(guid));
  (void)KtString::copyBounded(m_objectName, ctx.name != nullptr ? ctx.name : "", sizeof(m_objectName));
  auto* network = static_cast<KtAnimMorphemeNetworkAsset*>(asset);
  (void)KtString::copyBounded(m_networkName, network->networkName, sizeof(m_networkName));
  KT_FAIL_IF(m_module == nullptr, KtErr::kNotFound, "Morpheme %s: no module", m_networkName);
  const KtErrorCode code = m_module->createNetworkInstance(network, &m_network, &m_slot, &m_serial);
  if (code != 0) {
    // Cleared so that release does not hand a failed instance back to the module.
    m_network = nullptr;
    return KT_FAIL(code, "Morpheme: network \"%s\" has no instance", m_networkName);
  }
  // All four outputs are addressed at the root node, and copyNetworkOutput and dispatchEvents
  // later ask for that same node.
  const uint16_t root = static_cast<uint16_t>(KtAnimKit::getRootNodeId(m_network->getDefinition()));
  for (uint32_t i = 0; i < 4; ++i) m_attributes[i] = AttributeAddress{root, 0xFFFF, kSemantics[i], 0xFFFF, -3};
  if (KtErrorCode built = buildSkeleton()) return built;
  return code;
}

// Turns the rig in the network definition into a skeleton in bind pose and binds a pose to it.
// Bone i keeps its rig index throughout, which lets copyNetworkOutput write buffer entry i
// straight into local transform i.
KtErrorCode KtMorphemeComponent::buildSkeleton() {
  m_skeleton = ktPoolNew<KtSkeletonInstance>(m_allocator, m_allocator);
  m_pose = ktPoolNew<KtSkeletonPose>(m_allocator, m_allocator);
  KT_FAIL_IF(m_skeleton == nullptr || m_pose == nullptr, KtErr::kNoMemory, "Morpheme %s: no room for the pose",
             m_networkName);
  const void* def = m_network->getDefinition();
  const uint32_t bones = KtAnimKit::getRigBoneCount(def);
  if (KtErrorCode code = m_skeleton->resize(bones)) return KT_FAIL(code, "Morpheme %s: no room for %u bones", m_networkName, bones);
  for (uint32_t i = 0; i < bones; ++i) {
    m_skeleton->setBone(i, KtAnimKit::getRigBoneName(def, i), static_cast<int16_t>(KtAnimKit::getRigParent(def, i)));
    KtBoneTransform bind = KtBoneTransform::identity;
    float t[4], q[4];
    KtAnimKit::getRigBindPose(def, i, t, q);
    bind.translation = KtVector3{t[0], t[1], t[2], t[3]};
    bind.rotation = KtQuaternion{q[0], q[1], q[2], q[3]};
    m_skeleton->setLocalMatrix(i, KtBoneMath::toMatrix(bind));
  }
  m_skeleton->updateWorldMatrices();
  if (KtErrorCode code = m_pose->bind(m_skeleton)) return code;
  m_pose->resetToBindPose();
  m_pose->updateWorldMatrices();
  return 0;
}

KtErrorCode KtMorphemeComponent::destroy(KtGameObjectDefinitions& defs) {
  release();
  return KtGameComponent::destroy(defs);
}

// The map is built on the first activation and kept across deactivate, until release frees it.
// outputTransforms is switched back on each time, so a caller that wants it off has to clear it
// after activating.
KtErrorCode KtMorphemeComponent::activate() {
  if (m_modelMap == nullptr) {
    m_modelMap = ktPoolNew<KtSkeletonBoneMap>(m_allocator, m_allocator);
    if (m_modelMap != nullptr && m_modelPose != nullptr)
      (void)m_modelMap->build(m_skeleton, m_modelPose->getPose(), m_matcher);  // an unbuilt map feeds no bone
  }
  if (m_module != nullptr) (void)m_module->addComponent(this);  // a list that cannot grow leaves it out
  outputTransforms = true;
  return 0;
}

KtErrorCode KtMorphemeComponent::deactivate() {
  if (m_module != nullptr) (void)m_module->removeComponent(this);  // absent is fine
  return 0;
}

// Builds the full node path, so "Speed" is looked up as "ControlParameters|Speed". A result that
// does not fit below kNoNode comes back as kNoNode, which both setters ignore, so callers can pass
// the id on untested.
uint16_t KtMorphemeComponent::findControlParameter(const char* name) const {
  if (name == nullptr || m_network == nullptr) return kNoNode;
  char path[128];
  std::snprintf(path, sizeof(path), "ControlParameters|%s", name);  // cut to 127 characters
  const uint32_t node = KtAnimKit::findNodeId(m_network->getDefinition(), path);
  return node < kNoNode ? static_cast<uint16_t>(node) : kNoNode;
}

void KtMorphemeComponent::setControlParameter(uint16_t id, float value) {
  if (id == kNoNode || m_network == nullptr) return;
  m_network->setControlFloat(m_network->getControlOfNode(id), value);
}

void KtMorphemeComponent::setControlParameterVector(uint16_t id, const KtVector3& value) {
  if (id == kNoNode || m_network == nullptr) return;
  const float v[3] = {value.x, value.y, value.z};
  m_network->setControlVector(m_network->getControlOfNode(id), v);
}

int32_t KtMorphemeComponent::findMessage(const char* name) const {
  if (name == nullptr || m_network == nullptr) return -1;
  return static_cast<int32_t>(KtAnimKit::findMessageId(m_network->getDefinition(), name));  // none: -1
}

// Takes an id from findMessage and rejects its -1. True means that broadcastMessage returned
// something other than 0; the second argument is ignored.
bool KtMorphemeComponent::sendMessage(int32_t id, uint32_t) {
  if (id == -1 || m_network == nullptr) return false;
  return m_network->broadcastMessage(static_cast<uint32_t>(id)) != 0;
}

void KtMorphemeComponent::resetStateMachineConditions() {
  if (m_network != nullptr) m_network->resetStateMachineConditions();
}

void KtMorphemeComponent::resetNetwork() {
  if (m_network != nullptr) m_network->reset();
}

// The maps are owned here and deleted; the containers are only dropped from their list. Both lists
// empty together because processOutputs pairs them by index.
void KtMorphemeComponent::releaseOutputMaps() {
  for (KtSkeletonBoneMap* map : m_outputMaps) ktPoolDelete(m_allocator, map);
  m_outputMaps.clear();
  m_outputModels.clear();
}

// Adds one more model to feed, or with null drops all of them. The map is built from m_skeleton,
// so initialise has to come first.
void KtMorphemeComponent::bindOutputModel(KtIPoseContainer* container) {
  if (container == nullptr) {
    releaseOutputMaps();
    return;
  }
  if (m_outputModels.append(container) != 0) return;
  auto* map = ktPoolNew<KtSkeletonBoneMap>(m_allocator, m_allocator);
  if (map == nullptr) return;
  (void)map->build(m_skeleton, container->getPose(), m_matcher);  // an unbuilt map feeds no bone
  if (m_outputMaps.append(map) != 0) ktPoolDelete(m_allocator, map);  // dropped: the model stays listed
}

KtErrorCode KtMorphemeComponent::addEventListener(const EventListener& listener) {
  (void)KtDelegateList::remove(m_listeners, listener);  // absent: 2 is recorded, and it is added all the same
  return KtDelegateList::add(m_listeners, listener);
}

KtErrorCode KtMorphemeComponent::removeEventListener(const EventListener& listener) {
  return KtDelegateList::remove(m_listeners, listener);
}

void KtMorphemeComponent::getRootMotion(KtVector4& translation, KtQuaternion& rotation) const {
  translation = m_rootTranslation;
  rotation = m_rootRotation;
}

void KtMorphemeComponent::setAttribute(uint32_t index, bool keep) {
  const AttributeAddress& a = m_attributes[index];
  if (keep)
    (void)m_network->registerAttribute(a.owningNode, a.semantic, 3, 1);
  else
    m_network->withdrawAttribute(a.owningNode, a.semantic);
}

// Only bits that differ from the last applied set reach the network. If trajectory and events were
// on and trajectory and transforms are now wanted, the exclusive or leaves events and transforms:
// events are withdrawn, transforms registered, and trajectory stays as it is. The trajectory bit
// drives two attributes, the delta and its buffer.
void KtMorphemeComponent::applyOutputFlags(uint32_t extra) {
  const uint32_t flags = extra | m_requestedFlags;
  const uint32_t changed = flags ^ m_appliedFlags;
  if (m_network != nullptr) {
    if ((changed & kOutputTrajectory) != 0) {
      setAttribute(kTrajectory, (flags & kOutputTrajectory) != 0);
      setAttribute(kTrajectoryBuffer, (flags & kOutputTrajectory) != 0);
    }
    if ((changed & kOutputEvents) != 0) setAttribute(kEvents, (flags & kOutputEvents) != 0);
    if ((changed & kOutputTransforms) != 0) setAttribute(kTransforms, (flags & kOutputTransforms) != 0);
  }
  m_appliedFlags = flags;
}

// Starts from the bind pose, so bones the network did not write this time fall back to it rather
// than keep the last update's transform. With no network or no buffer the whole result is the bind
// pose.
void KtMorphemeComponent::copyNetworkOutput() {
  if (m_pose == nullptr) return;
  m_pose->resetToBindPose();
  const uint32_t bones = m_network != nullptr ? KtAnimKit::getRigBoneCount(m_network->getDefinition()) : 0;
  const KtAnimKit::TransformBuffer* buffer =
      bones != 0 ? m_network->getTransformBuffer(m_attributes[kTransforms].owningNode) : nullptr;
  if (buffer != nullptr) {
    KtBoneTransform* locals = m_pose->getLocalTransforms();
    const uint32_t count = bones < m_pose->getBoneCount() ? bones : m_pose->getBoneCount();
    for (uint32_t i = 0; i < count && i < buffer->boneCount; ++i) {
      // usedBones is read from the most significant bit down: bone 0 is bit 31 of word 0, and bone
      // 33 is word 1, bit 31 - 1 = 30. A full buffer is taken without consulting it.
      if (!buffer->full && (buffer->usedBones[i / 32] & (1u << (31 - i % 32))) == 0) continue;
      const float* t = buffer->channels[0][i];
      const float* q = buffer->channels[1][i];
      locals[i].translation = KtVector3{t[0], t[1], t[2], t[3]};
      locals[i].rotation = KtQuaternion{q[0], q[1], q[2], q[3]};
      locals[i].scale = KtVector3{1.0f, 1.0f, 1.0f, 0.0f};
      m_pose->flags &= ~KtSkeletonPose::kModelValid;
    }
  }
  // The locals were written through a raw pointer, so the flags are set by hand: locals current,
  // model transforms stale until updateWorldMatrices has run.
  m_pose->flags |= KtSkeletonPose::kLocalValid;
  m_pose->flags &= ~KtSkeletonPose::kModelValid;
  m_pose->updateWorldMatrices();
  m_pose->flags = KtSkeletonPose::kLocalValid | KtSkeletonPose::kModelValid;
}

// Works by target bone: if the map sends target bone 5 to source bone 12, matrix 5 of the target
// is made from model[12]. A negative index means no counterpart, and that bone keeps the matrix it
// had. m_pose is used untested, so the caller checks it first.
void KtMorphemeComponent::feedModel(KtIPoseContainer* container, const KtSkeletonBoneMap* map) {
  KtSkeletonInstance* target = container->getPose();
  if (target == nullptr || map == nullptr) return;
  const KtBoneTransform* model = m_pose->getModelTransforms();
  for (uint32_t i = 0; i < target->getBoneCount(); ++i) {
    const int32_t s = map->getFirstIndex(static_cast<int32_t>(i));
    if (s >= 0 && static_cast<uint32_t>(s) < m_pose->getBoneCount()) target->setModelMatrix(i, KtBoneMath::toMatrix(model[s]));
  }
}

// Root motion is stored first, then the models are fed, and events go out last, so a listener
// already gets this update's movement from getRootMotion. The pose is used as it stands; filling
// it is the work of copyNetworkOutput.
void KtMorphemeComponent::processOutputs() {
  if (m_network != nullptr) {
    float t[4], q[4];
    m_network->getTrajectoryDelta(t, q);
    m_rootTranslation = KtVector4{t[0], t[1], t[2], t[3]};
    m_rootRotation = KtQuaternion{q[0], q[1], q[2], q[3]};
  } else {
    m_rootTranslation = KtVector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_rootRotation = KtQuaternion{0.0f, 0.0f, 0.0f, 1.0f};
  }
  m_travelled.x += m_rootTranslation.x;
  m_travelled.y += m_rootTranslation.y;
  m_travelled.z += m_rootTranslation.z;
  if (!m_rootMotion.isEmpty()) m_rootMotion(m_pose, &m_rootTranslation, &m_rootRotation);
  if (m_pose != nullptr && m_modelPose != nullptr && outputTransforms) {
    feedModel(m_modelPose, m_modelMap);
    // extra models are fed only while the object has a model of its own
    for (uint32_t i = 0; i < m_outputModels.count(); ++i) {
      // A model beyond the end of the map list is passed null, and feedModel then writes nothing.
      feedModel(m_outputModels[i], i < m_outputMaps.count() ? m_outputMaps[i] : nullptr);
      m_outputModels[i]->markPoseDirty();
    }
    m_modelPose->markPoseDirty();
  }
  dispatchEvents();
}

// Hands each sampled event to every listener: discrete ones first, with a fixed weight of 1, then
// duration ones with their own weight. The event struct lives on the stack, so a listener must
// copy what it wants to keep.
void KtMorphemeComponent::dispatchEvents() {
  if (m_network == nullptr) return;
  const KtAnimKit::SampledEvents* events = m_network->getSampledEvents(m_attributes[kEvents].owningNode);
  if (events == nullptr || events->typeTag != KtAnimKit::kSampledEventsTypeTag) return;
  const void* def = m_network->getDefinition();
  // Remembering the node logs a state once on entry, not on each update spent in it.
  if (m_network->getActiveNode() != m_loggedNode) {
    m_loggedNode = m_network->getActiveNode();
    KtLog::outputArgs("ENGINE", "morpheme %s: state \"%s\"\n", m_objectName, KtAnimKit::getNodePath(def, m_loggedNode));
  }
  for (uint32_t i = 0; i < events->discreteCount; ++i) {
    const uint32_t* w = events->discrete[i].words;
    const KtMorphemeEvent e{KtAnimKit::getEventName(def, w[0]), w[0], w[1], w[2], 1.0f, w[3], 1};
    logEvent(e);
    for (uint32_t l = 0; l < m_listeners.count(); ++l) m_listeners[l](&e);
  }
  // Forgetting the id once no duration event is left lets the same event be logged again when it
  // next starts.
  if (events->durationCount == 0) m_loggedDuration = KtAnimKit::kInvalidId;
  for (uint32_t i = 0; i < events->durationCount; ++i) {
    const uint32_t* w = events->duration[i].words;
    float weight = 0.0f;
    // Word 3 holds the bits of a float; memcpy reinterprets them without breaking the aliasing
    // rules.
    std::memcpy(&weight, &w[3], 4);
    const KtMorphemeEvent e{KtAnimKit::getEventName(def, w[0]), w[0], w[1], w[2], weight, w[4], 0};
    // a duration event is logged as it begins, not on every update it lasts
    if (i != 0 || w[0] != m_loggedDuration) logEvent(e);
    if (i == 0) m_loggedDuration = w[0];
    for (uint32_t l = 0; l < m_listeners.count(); ++l) m_listeners[l](&e);
  }
}

// Prints the root movement summed since the previous logged event, then starts the sum again.
// Three updates of 0.5 along x before an event print 1.500, and a second event logged in the same
// update prints 0.000.
void KtMorphemeComponent::logEvent(const KtMorphemeEvent& e) {
  KtLog::outputArgs("ENGINE", "morpheme %s: event \"%s\" (user %u, %s, weight %.2f), root moved %.3f %.3f %.3f\n",
                    m_objectName, e.name != nullptr ? e.name : "", e.word2, e.discrete != 0 ? "discrete" : "duration",
                    static_cast<double>(e.weight), static_cast<double>(m_travelled.x), static_cast<double>(m_travelled.y),
                    static_cast<double>(m_travelled.z));
  m_travelled = KtVector4{0.0f, 0.0f, 0.0f, 0.0f};
}

void KtMorphemeComponent::notifyOutputModel() {
  if (m_pose != nullptr && m_modelPose != nullptr) m_modelPose->markPoseDirty();
}
