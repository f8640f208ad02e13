// The ghost kart: ghost techniques on every linked model, wheels turned by the owner's travel
// and steering, the driver seated on the ghost's body bone; and the owner's ghost list.
#include "kart/presentation/ghost_component.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "kart/presentation/kart_driver_component.h"
#include "kart/presentation/kart_skinning_test.h"
#include "logic/animation/kt_morpheme_component.h"
#include "render/skinning/kt_skeleton_instance.h"
#include "ui/utils/utils_text.h"
#include "world/kt_game_object_definitions.h"
#include "world/render/kt_model_component.h"
#include "world/render/kt_render_property_reader.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdio>

// Drives a kart without gameplay from steering and travel, two numbers its owner writes.
// initialise finds the animation network and reads the driver's object ids, activate looks up the
// bones and joins the GhostList, and onLinked takes in the driver's body, helmet and attachment.
// From then on the work is done in two pose callbacks: onKartPose turns the wheels, and
// onDriverPose puts the driver on the kart's body bone. New ghosts get their list from one shared
// factory, which registerFactory points at the list.
KT_DEFINE_TYPE(GhostComponent, "GhostComponent", &KtGameComponent::s_typeInfo);

namespace {
// In the order of the Control enum, because lookUpControls uses one index for both the name and
// the id it stores.
const char* const kControlNames[GhostComponent::kControlCount] = {"speed", "acceleration", "lean", "steeringwheel", "look_back"};
// Passed to addExistLink in activate and compared in onLinked and onUnlinked, which tell the three
// parts apart by these names alone.
const KtShortName kGhostBodyLink("DriverBody"), kGhostHelmetLink("DriverHelmet"), kGhostAttachmentLink("DriverHelmetAtt");
constexpr float kGhostWheelCircumference = 3.1177166f;
constexpr float kGhostTwoPi = 6.2831855f;

// The cast holds because findComponent is asked for T's own type. A null object gives null, so
// callers need no check of their own.
template <class T>
T* findOnGhost(KtGameComponentHierarchy* object) {
  return object != nullptr ? static_cast<T*>(KtGameObjectInstance::findComponent(object, &T::s_typeInfo)) : nullptr;
}

void ghostly(KtModelComponent* model) {
  if (model != nullptr) model->setTechniques("ghost", "ghost");
}

class GhostFactory : public KtGameComponentFactory {
public:
  GhostFactory() : KtGameComponentFactory(GhostComponent::s_typeInfo) {}
  // list is read when a ghost is made, so the ghost belongs to the list set at that moment. The
  // pool serves both the component and its bone lists.
  KtGameComponent* createComponent() override { return ktPoolNew<GhostComponent>(owner, list, owner); }
  GhostList* list = nullptr;
};
GhostFactory& ghostFactory() {
  static GhostFactory f;  // made on first use, once the type's name is registered
  return f;
}
} // namespace

// A factory left registered would go on handing this dead list to new ghosts.
GhostList::~GhostList() { unregisterFactory(); }

KtErrorCode GhostList::add(GhostComponent* ghost) { return m_ghosts.append(ghost); }

KtErrorCode GhostList::remove(GhostComponent* ghost) {
  // Returns at the first match, so the loop never runs on over a list it has just changed.
  for (uint32_t i = 0; i < m_ghosts.count(); ++i)
    if (m_ghosts[i] == ghost) {
      m_ghosts.remove(i);
      return 0;
    }
  return KtError::setLast(KtErr::kNotFound);
}

KtErrorCode GhostList::registerFactory(KtGameObjectDefinitions& defs, KtIAllocPool* pool) {
  unregisterFactory();
  ghostFactory().list = this;
  if (KtErrorCode code = defs.registerComponentFactory(&ghostFactory(), pool)) return code;
  // Set only once registration has worked, since unregisterFactory takes a non-null m_defs to mean
  // there is something to undo.
  m_defs = &defs;
  return 0;
}

void GhostList::unregisterFactory() {
  if (m_defs == nullptr) return;
  (void)m_defs->unregisterComponentFactory(&ghostFactory());
  m_defs = nullptr;
  ghostFactory().list = nullptr;
}

GhostComponent::GhostComponent(GhostList* list, KtIAllocPool* pool)
    : owner(list), attachCorrection(KartDriverComponent::kAttachCorrection), m_descendants(pool) {
  std::fill(std::begin(kartControls), std::end(kartControls), KtMorphemeComponent::kNoNode);
  std::fill(std::begin(driverControls), std::end(driverControls), KtMorphemeComponent::kNoNode);
}

GhostComponent::~GhostComponent() = default;

// m_linkable is a member, so the pointer handed out is good only as long as this component lives.
void* GhostComponent::getInterface(const KtObjectTypeInfo* type) {
  return type == &KtILinkable::s_typeInfo ? static_cast<KtILinkable*>(&m_linkable) : nullptr;
}

KtErrorCode GhostComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  object = parent;
  network = findOnGhost<KtMorphemeComponent>(object);
  if (network == nullptr) return KT_FAIL(KtErr::kBadNumber, "GhostComponent: the ghost object has no animation network");
  KtErrorCode result = 0;
  const char* names[] = {"DriverBody", "DriverHelmet", "DriverHelmetAtt"};
  KtWorldObjectId* ids[] = {&driverBodyId, &driverHelmetId, &helmetAttachmentId};
  for (uint32_t i = 0; i < 3; ++i)
    if (!KtRenderPropertyReader::readObjectId(ctx.sources, names[i], *ids[i]))
      result = KT_FAIL(KtErr::kBadNumber, "GhostComponent: no \"%s\" property", names[i]);
  // Both may be null: activate then sets up no links, and ghostly does nothing.
  existence = findOnGhost<KtExistComponent>(object);
  model = findOnGhost<KtModelComponent>(object);
  ghostly(model);
  return result;
}

KtSkeletonPose* GhostComponent::kartPose() const { return network != nullptr ? network->getPose() : nullptr; }

void GhostComponent::lookUpControls(KtMorphemeComponent* net, uint16_t* ids) {
  // Without a network the ids go back to kNoNode, so none are left over from an earlier driver
  // body.
  for (uint32_t c = 0; c < kControlCount; ++c) ids[c] = net != nullptr ? net->findControlParameter(kControlNames[c]) : KtMorphemeComponent::kNoNode;
}

KtErrorCode GhostComponent::activate() {
  const KtSkeletonPose* pose = kartPose();
  const KtSkeletonInstance* skeleton = pose != nullptr ? pose->getSkeleton() : nullptr;
  for (int32_t w = 0; w < kWheels; ++w) {
    // 0 asks for the wheel's bone name and 1 for the hub's; an index of -1 makes onKartPose pass
    // over that bone.
    wheelBone[w] = skeleton != nullptr ? skeleton->findBone(Utils::getWheelBoneName(w, 0), true) : -1;
    hubBone[w] = skeleton != nullptr ? skeleton->findBone(Utils::getWheelBoneName(w, 1), true) : -1;
  }
  // Done before the callback is set and the list joined, so a failure here leaves neither of them
  // behind.
  if (KtErrorCode code = m_descendants.build(skeleton)) return KT_FAIL(code, "GhostComponent: no memory for the bone lists");
  if (network != nullptr)
    network->setRootMotionCallback(KtMorphemeComponent::RootMotionCallback::fromMember(this, &GhostComponent::onKartPose));
  if (owner != nullptr) (void)owner->add(this);
  lookUpControls(network, kartControls);
  if (existence != nullptr) {
    (void)existence->addExistLink(driverBodyId, kGhostBodyLink);
    (void)existence->addExistLink(driverHelmetId, kGhostHelmetLink);
    (void)existence->addExistLink(helmetAttachmentId, kGhostAttachmentLink);
  }
  return 0;
}

KtErrorCode GhostComponent::deactivate() {
  // The result is dropped because a ghost whose activate failed early was never in the list.
  if (owner != nullptr) (void)owner->remove(this);
  m_descendants.release();
  return 0;
}

KtErrorCode GhostComponent::onLinked(KtGameComponentHierarchy* linked, const KtShortName& link) {
  if (link == kGhostBodyLink) {
    driverBody = linked;
    driverBodyModel = findOnGhost<KtModelComponent>(linked);
    ghostly(driverBodyModel);
    KtMorphemeComponent* net = findOnGhost<KtMorphemeComponent>(linked);
    if (net != nullptr)
      net->setRootMotionCallback(KtMorphemeComponent::RootMotionCallback::fromMember(this, &GhostComponent::onDriverPose));
    bodyNetwork = net;
    lookUpControls(bodyNetwork, driverControls);
  } else if (link == kGhostHelmetLink) {
    driverHelmet = linked;
    driverHelmetModel = findOnGhost<KtModelComponent>(linked);
    ghostly(driverHelmetModel);
  } else if (link == kGhostAttachmentLink) {
    helmetAttachment = linked;
    helmetAttachmentModel = findOnGhost<KtModelComponent>(linked);
    ghostly(helmetAttachmentModel);
  }
  return 0;
}

// The object is compared as well as the link name: once body B has replaced body A, a late unlink
// of A must not clear B.
KtErrorCode GhostComponent::onUnlinked(KtGameComponentHierarchy* linked, const KtShortName& link) {
  if (link == kGhostBodyLink && linked == driverBody) {
    driverBody = nullptr;
    driverBodyModel = nullptr;
    bodyNetwork = nullptr;
  } else if (link == kGhostHelmetLink && linked == driverHelmet) {
    driverHelmet = nullptr;
    driverHelmetModel = nullptr;
  } else if (link == kGhostAttachmentLink && linked == helmetAttachment) {
    helmetAttachment = nullptr;
    helmetAttachmentModel = nullptr;
  }
  return 0;
}

void GhostComponent::onKartPose(KtSkeletonPose*, const KtVector4*, const KtQuaternion*) {
  KtSkeletonPose* pose = kartPose();
  if (pose == nullptr) return;
  // One circumference of travel is one full turn: half of it, about 1.559, gives 3.1416 radians.
  // The angle comes from the whole travel, so a skipped pose loses nothing.
  const float base = travel / kGhostWheelCircumference * kGhostTwoPi;
  KtBoneTransform* bones = pose->getModelTransforms();
  for (int32_t w = 0; w < kWheels; ++w) {
    // Wheels 1 and 2 take the opposite sign: a base of 0.5 gives 0.5, -0.5, -0.5 and 0.5 for
    // wheels 0 to 3.
    const float angle = w == 1 || w == 2 ? -base : base;
    const int32_t hub = hubBone[w];
    if (w < 2 && hub >= 0 && static_cast<uint32_t>(hub) < pose->getBoneCount()) {
      // the front hubs turn about their own up axis by the steering, their wheels following
      KtBoneTransform target = bones[hub];
      const float half = 0.5f * steering;
      // A quaternion holds half the angle: steering of 0.6 radians gives 0, 0.2955, 0, 0.9553.
      target.rotation = KtBoneMath::multiply(bones[hub].rotation, KtQuaternion{0.0f, std::sin(half), 0.0f, std::cos(half)});
      // The hub goes first so that the wheel's spin below is added to a rotation that already has
      // the steering in it.
      m_descendants.moveBone(*pose, Utils::boneChange(bones[hub], target), hub);
    }
    const int32_t wheel = wheelBone[w];
    if (wheel >= 0 && static_cast<uint32_t>(wheel) < pose->getBoneCount())
      bones[wheel].rotation = KartSkinningTest::turnAboutAxle(bones[wheel].rotation, angle);
  }
  pose->flags &= ~1u;
}

void GhostComponent::onDriverPose(KtSkeletonPose*, const KtVector4*, const KtQuaternion*) {
  KtSkeletonPose* kart = kartPose();
  KtSkeletonPose* body = bodyNetwork != nullptr ? bodyNetwork->getPose() : nullptr;
  if (kart == nullptr || body == nullptr) return;
  // The indices are kept once found; while either is -1 the search is repeated at each driver
  // pose.
  if (bodyBone == -1 || attachBone == -1) {
    bodyBone = kart->getSkeleton() != nullptr ? kart->getSkeleton()->findBone("bone_body_01", true) : -1;
    const KtSkeletonInstance* rig = body->getSkeleton();
    attachBone = rig != nullptr ? rig->findBone("bone_driver_attach_bone", true) : -1;
    if (attachBone == -1 && rig != nullptr) {
      attachBone = rig->findBone("driver_attach_bone", true);
      // The second bone name comes with its own correction; keeping the first one would seat the
      // driver turned the wrong way.
      attachCorrection = KartDriverComponent::kFallbackCorrection;
    }
  }
  // The indices are kept between calls, so they are checked against the bone counts of the poses
  // at hand.
  if (bodyBone < 0 || attachBone < 0 || static_cast<uint32_t>(bodyBone) >= kart->getBoneCount() ||
      static_cast<uint32_t>(attachBone) >= body->getBoneCount())
    return;
  // Replaces what the animation left in the attach bone rather than adding to it, so repeated
  // calls do not drift.
  body->getModelTransforms()[attachBone] = Utils::composeBones(kart->getModelTransforms()[bodyBone], attachCorrection);
  body->flags &= ~1u;
}
