// The kart's skin: materials of the kart model and the driver parts, body meshes by damage,
// wheel bones turned by travel, steering and the start-line spin, wet tyres, driver-part links.
#include "kart/presentation/kart_skinning_test.h"

#include "base/core/kt_log.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "kart/kart_handling_math.h"
#include "kart/kart_system.h"
#include "kart/presentation/kart_driver_component.h"
#include "logic/animation/kt_morpheme_component.h"
#include "progression/entrants/entrant.h"
#include "ui/utils/utils.h"
#include "ui/utils/utils_material.h"
#include "ui/utils/utils_text.h"
#include "world/loading/kt_exist_component.h"
#include "world/render/kt_model_component.h"
#include "world/render/kt_render_property_reader.h"

#include <cmath>
#include <cstdio>

namespace {
// The name tables below work in pairs: entry i of a target list is filled from entry i of its
// source list, so both must keep the same order and length.
const char* const kWheelGroups[] = {"tyre", "wheels"};
const char* const kKartTextures[] = {"s_diffuseInstance", "s_specularInstance"};
const char* const kKartTextureSources[] = {"s_diffuse", "s_specular"};
// The count passed along is taken from this target list alone, so a shorter source list would be
// read past its end.
const char* const kKartValues[] = {"m_specAOInstance", "m_envRimInstance", "m_rimDownColourInstance",
                                   "m_rimUpColourInstance", "m_envScalesInstance"};
const char* const kKartValueSources[] = {"m_specAO", "m_envRim", "m_rimDownColour", "m_rimUpColour", "m_envScales"};
const char* const kTyreTextures[] = {"s_diffuseInstance", "s_specularInstance", "s_diffuseWetInstance", "s_specularWetInstance"};
const char* const kTyreTextureSources[] = {"s_diffuse", "s_specular", "s_diffuseWet", "s_specularWet"};
const char* const kBodyValues[] = {"m_CamDiffColourInstance", "m_CamSpecColourInstance", "m_SSColourInstance",
                                   "m_rimColour1Instance", "m_rimColour2Instance", "m_specIGNegRimInstance", "m_SphNormInstance"};
const char* const kBodyValueSources[] = {"m_CamDiffColour", "m_CamSpecColour", "m_SSColour", "m_rimColour1",
                                         "m_rimColour2", "m_specIGNegRim", "m_SphNorm"};
const char* const kNeck[] = {"neck"};
// onLinked and onUnlinked tell the three driver parts apart by these names, so links must be added
// and removed under the same ones.
const KtShortName kBodyLink("DriverBody"), kHelmetLink("DriverHelmet"), kAttachmentLink("DriverHelmetAtt");
constexpr float kWheelCircumference = 3.1177166f;  // 2 pi x 0.4962
constexpr float kTwoPi = 6.2831855f;
// The farthest a hub is moved from its animated place towards the ground contact in one placement.
constexpr float kHubStep = 0.15f;

template <class T>
T* find(KtGameComponentHierarchy* object) {
  return object != nullptr ? static_cast<T*>(KtGameObjectInstance::findComponent(object, &T::s_typeInfo)) : nullptr;
}

template <uint32_t N>
constexpr uint32_t countOf(const char* const (&)[N]) { return N; }

KtVector4 toVector(const KtVector3& v, float w) { return {v.x, v.y, v.z, w}; }
// Ignores p.w and adds the translation column in full, so p is treated as a point whatever its w.
KtVector4 transformPoint(const KtMatrix4& m, const KtVector4& p) {
  return Utils::add(Utils::add(Utils::scale(m.col[0], p.x), Utils::scale(m.col[1], p.y)),
                    Utils::add(Utils::scale(m.col[2], p.z), m.col[3]));
}
} // namespace

float KartSkinningTest::forwardSpeed(const Kart& k, bool zeroInAir) {
  if (zeroInAir && k.getPhysics().inAir != 0) return 0.0f;
  // The velocity projected on the transform's third column: signed, so negative when the kart
  // rolls backwards, and sideways sliding adds nothing.
  return Utils::dot(k.getPhysics().getLinearVelocity(), k.getPhysics().getTransform().col[2]);
}

KtExistComponent* KartSkinningTest::existence() const { return find<KtExistComponent>(parent); }

void KartSkinningTest::readSkinProperties(KtComponentInitContext& ctx) {
  (void)KtRenderPropertyReader::readObjectId(ctx.sources, "DriverHelmet", driverHelmetId);
  (void)KtRenderPropertyReader::readObjectId(ctx.sources, "DriverHelmetAtt", helmetAttachmentId);
}

KtErrorCode KartSkinningTest::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KartMorphemeComponent::initialise(ctx, assets)) return code;
  KtErrorCode result = 0;
  // A missing body id is logged and remembered, but the setup goes on and the code is returned at
  // the end.
  if (!KtRenderPropertyReader::readObjectId(ctx.sources, "DriverBody", driverBodyId))
    result = KT_FAIL(KtErr::kBadNumber, "KartSkinTest %s: no \"DriverBody\" property", key.text);
  readSkinProperties(ctx);
  // Must precede refreshBodyMeshes below, which does nothing without a kart.
  kart = find<Kart>(parent);
  findWheelBones();  // the rig's hubs place the wheels whether or not a model draws them
  if (model == nullptr) return result;
  (void)KtRenderPropertyReader::readU64(ctx.sources, "BodyMaterialURI", bodyMaterial);
  (void)KtRenderPropertyReader::readU64(ctx.sources, "HelmetMaterialURI", helmetMaterial);
  (void)KtRenderPropertyReader::readU64(ctx.sources, "NeckMaterialURI", neckMaterial);
  kartMaterial = 0;
  (void)KtRenderPropertyReader::readU64(ctx.sources, "materialUri", kartMaterial);
  (void)KtRenderPropertyReader::readU64(ctx.sources, "WheelMaterialURI", wheelMaterial);
  setUpKartMaterials();
  wetTyreMaterial = Utils::md5NameHash(GameValueString::read(
      GameValueDatabase::findValue("kart_liveries.common_assets.wet_weather_tyre_material")->value));
  mainBodyHideCount = damagedBodyHideCount = 0;
  mainBodyGroup = model->findMeshGroup("main_body");
  damagedBodyGroup = model->findMeshGroup("main_body_dmg");
  refreshBodyMeshes();
  return result;
}

void KartSkinningTest::setUpKartMaterials() {
  // The same group list serves both texture passes. With false the wheel material goes to the
  // listed groups, with true the kart material goes to the rest of the model.
  Utils::setMaterialTextureParameters(model, kKartTextures, kKartTextureSources, 2, wheelMaterial, kWheelGroups, 2, false);
  Utils::setMaterialTextureParameters(model, kKartTextures, kKartTextureSources, 2, kartMaterial, kWheelGroups, 2, true);
  Utils::setMaterialValueParameters(model, kKartValues, kKartValueSources, countOf(kKartValues), kartMaterial, nullptr, 0, true);
}

void KartSkinningTest::findWheelBones() {
  for (int32_t w = 0; w < kWheels; ++w) {
    // Index 0 asks for the wheel bone's name and 1 for the hub's. A bone the rig lacks gives -1,
    // which the later range checks turn away.
    wheelBone[w] = findBone(Utils::getWheelBoneName(w, 0));
    hubBone[w] = findBone(Utils::getWheelBoneName(w, 1));
  }
}

void KartSkinningTest::refreshBodyMeshes() {
  if (model == nullptr || kart == nullptr) return;
  // At most one of the two bodies is visible: the main one until the kart is wrecked, the damaged
  // one after. With both hide counts at 1 neither shows, whatever the damage.
  const bool wrecked = kart->getDamage().getState() == KartDamage::kWrecked;
  // a group the model lacks is left alone
  if (mainBodyGroup >= 0) model->setMeshGroupVisible(uint32_t(mainBodyGroup), !wrecked && mainBodyHideCount < 1 ? 1 : 0);
  if (damagedBodyGroup >= 0) model->setMeshGroupVisible(uint32_t(damagedBodyGroup), wrecked && damagedBodyHideCount < 1 ? 1 : 0);
}

void KartSkinningTest::hideBodyMeshes() {
  // Both counts rise together, so the body stays hidden if the kart becomes wrecked in the
  // meantime. The meshes change only at the next refreshBodyMeshes.
  ++mainBodyHideCount;
  ++damagedBodyHideCount;
}

void KartSkinningTest::showBodyMeshes() { mainBodyHideCount = damagedBodyHideCount = 0; }

KtErrorCode KartSkinningTest::addDriverLinks() {
  KtExistComponent* exist = existence();
  // Body first: links to objects that exist resolve as they are added, and the helmet and its
  // attachment are only bound to a driver body that is already linked.
  const KtErrorCode body = exist->addExistLink(driverBodyId, kBodyLink);
  const KtErrorCode helmet = exist->addExistLink(driverHelmetId, kHelmetLink);
  KtErrorCode attachment = 0;
  if (!helmetAttachmentId.isZero()) attachment = exist->addExistLink(helmetAttachmentId, kAttachmentLink);
  // All links are attempted even when one fails, and the first failure in the order body, helmet,
  // attachment is reported.
  return body != 0 ? body : helmet != 0 ? helmet : attachment;
}

void KartSkinningTest::removeDriverLinks() {
  KtExistComponent* exist = existence();
  if (exist == nullptr) return;
  // The reverse of the adding order. onUnlinked reaches the driver's helmet and attachment
  // pointers through driverBody, which is cleared when the body goes, so the body must go last.
  if (!helmetAttachmentId.isZero()) (void)exist->removeExistLink(helmetAttachmentId, kAttachmentLink);
  (void)exist->removeExistLink(driverHelmetId, kHelmetLink);
  (void)exist->removeExistLink(driverBodyId, kBodyLink);
}

KtErrorCode KartSkinningTest::onLinked(KtGameComponentHierarchy* object, const KtShortName& link) {
  if (link == kBodyLink) {
    driverBody = object;
    KtModelComponent* body = find<KtModelComponent>(object);
    // A count of 1 uses only the first pair of the tables, the diffuse texture. The neck group is
    // left out here and gets its own material in the next call.
    Utils::setMaterialTextureParameters(body, kKartTextures, kKartTextureSources, 1, bodyMaterial, kNeck, 1, true);
    Utils::setMaterialTextureParameters(body, kKartTextures, kKartTextureSources, 1, neckMaterial, kNeck, 1, false);
    Utils::setMaterialValueParameters(body, kBodyValues, kBodyValueSources, countOf(kBodyValues), bodyMaterial, nullptr, 0, true);
    KartDriverComponent* d = find<KartDriverComponent>(object);
    if (d == nullptr) return KT_FAIL(KtErr::kBadNumber, "KartSkinTest %s: the driver body has no KartDriver", key.text);
    // The two components now point at each other, and onUnlinked has to undo both sides. Setting
    // the driver's kart is also what makes the presentation step start updating it.
    d->kartController = this;
    driver = d;
    d->enabled = 1;
    d->kart = kart;
    if (d->network != nullptr) {
      d->network->enabled = d->network->processOutputsFlag = true;
      d->network->setOutputFlags(kAllFlags);
    }
    enabled = 1;
    if (network != nullptr) {
      network->enabled = network->processOutputsFlag = true;
      network->setOutputFlags(kAllFlags);
    }
    return 0;
  }
  if (link == kAttachmentLink) {
    helmetAttachment = object;
    if (object == nullptr) return 0;
    // Without a linked body the object is only remembered and made visible; the driver is not told
    // of it.
    if (driverBody != nullptr) {
      KartDriverComponent* d = find<KartDriverComponent>(driverBody);
      if (d == nullptr) return KtError::setLast(KtErr::kBadNumber);
      d->setHelmetAttachment(object);
    }
    KtModelComponent* m = find<KtModelComponent>(object);
    if (m == nullptr) return KtError::setLast(KtErr::kBadNumber);
    m->setVisible(1);
    return 0;
  }
  if (link == kHelmetLink) {
    driverHelmet = object;
    KtModelComponent* m = find<KtModelComponent>(object);
    Utils::setMaterialTextureParameters(m, kKartTextures, kKartTextureSources, 2, helmetMaterial, nullptr, 0, true);
    // A helmet that arrives before the body keeps its material but is neither bound nor shown
    // here.
    if (driverBody == nullptr) return 0;
    KartDriverComponent* d = find<KartDriverComponent>(driverBody);
    KtMorphemeComponent* bodyNetwork = find<KtMorphemeComponent>(driverBody);
    if (d == nullptr || bodyNetwork == nullptr || m == nullptr) return KtError::setLast(KtErr::kBadNumber);
    d->helmet = object;
    // The body's network now drives the helmet's model too, so the helmet follows the driver's
    // animation. Unlinking either the helmet or the body must take this binding away.
    bodyNetwork->bindOutputModel(m);
    m->setVisible(1);
    d->enabled = 1;
    bodyNetwork->enabled = bodyNetwork->processOutputsFlag = true;
    return 0;
  }
  return 0;
}

KtErrorCode KartSkinningTest::onUnlinked(KtGameComponentHierarchy* object, const KtShortName& link) {
  // The object must be the one currently held, so unlinking an object that has since been replaced
  // leaves its successor alone.
  if (link == kBodyLink && object == driverBody && object != nullptr) {
    if (KartDriverComponent* d = find<KartDriverComponent>(object)) {
      d->kartController = nullptr;
      d->enabled = 0;
      if (d->network != nullptr) d->network->enabled = d->network->processOutputsFlag = false;
      // Clearing the kart stops the presentation step from updating this driver and makes its
      // event handler drop events.
      d->kart = nullptr;
    }
    driver = nullptr;
    if (KtMorphemeComponent* n = find<KtMorphemeComponent>(object)) n->bindOutputModel(nullptr);
    driverBody = nullptr;
  } else if (link == kHelmetLink && object == driverHelmet && object != nullptr) {
    if (driverBody != nullptr) {
      // Unbound first, so the network no longer outputs to the model of a helmet that is leaving.
      if (KtMorphemeComponent* n = find<KtMorphemeComponent>(driverBody)) n->bindOutputModel(nullptr);
      if (KartDriverComponent* d = find<KartDriverComponent>(driverBody)) d->helmet = nullptr;
    }
    driverHelmet = nullptr;
  } else if (link == kAttachmentLink && object == helmetAttachment && object != nullptr) {
    if (driverBody != nullptr)
      if (KartDriverComponent* d = find<KartDriverComponent>(driverBody)) d->helmetAttachment = nullptr;
    helmetAttachment = nullptr;
  }
  return 0;
}

void KartSkinningTest::startSpin(bool forward) {
  spinActive = 1;
  spinForward = forward ? 1 : 0;
  // Each start begins from zero, so an earlier spin's angle does not carry over.
  spinAngle = spinTime = 0.0f;
  if (kart != nullptr) kart->getVfx().startBurnout();
}

void KartSkinningTest::stopSpin() {
  if (kart != nullptr) kart->getVfx().stopBurnout();
  spinActive = 0;
  spinAngle = spinTime = 0.0f;
}

void KartSkinningTest::showTyres(bool wet) {
  // Dry and wet tyres differ only in the source material. The wet texture pairs are set in both
  // cases, and the body's groups stay untouched.
  Utils::setMaterialTextureParameters(model, kTyreTextures, kTyreTextureSources, countOf(kTyreTextures),
                                      wet ? wetTyreMaterial : wheelMaterial, kWheelGroups, 2, false);
}

void KartSkinningTest::onPoseUpdated(KtSkeletonPose*, const KtVector4*, const KtQuaternion*) {
  if (kart == nullptr) return;
  wheelTravel += forwardSpeed(*kart, true);
  // The material is switched only when the wanted state differs from the shown one, not on each
  // pose.
  if (model != nullptr && wetTyresShown != wetTyresWanted) {
    wetTyresShown = wetTyresWanted;
    showTyres(wetTyresShown != 0);
  }
  if (model == nullptr) return;
  // One circumference of travel is one full turn: a travel of 1.5589 gives about 3.1416, half a
  // turn.
  const float base = wheelTravel / kWheelCircumference * kTwoPi;
  for (int32_t w = 0; w < kWheels; ++w) {
    float angle = base;
    // The spin is added before the sign change, so it follows each wheel's own direction. With
    // base 1 and spin 0.5 the angles for wheels 0 to 3 are 1, -1, -1.5 and 1.5.
    if ((w == 2 || w == 3) && spinActive != 0) angle += spinAngle;
    if (w == 1 || w == 2) angle = -angle;
    placeWheel(w, angle);
  }
}

// Works in two stages: the hub is moved towards the ground contact and, for wheels 0 and 1, turned
// by the visual lean; then the wheel bone is rolled about its axle. The hub stage needs an entrant
// with a player, and without one the hub keeps the network's pose.
void KartSkinningTest::placeWheel(int32_t w, float angle) {
  KtSkeletonPose* pose = getPose();
  if (pose == nullptr || w < 0 || w >= kWheels || kart == nullptr) return;
  const Entrant* entrant = kart->getEntrant();
  KtBoneTransform* hub = getBoneTransformForWrite(hubBone[w]);
  const KtMatrix4* object = kart->getObjectTransform();
  if (entrant != nullptr && entrant->player != nullptr && hub != nullptr && object != nullptr) {
    // Stored before the hub is moved, so getWheelPosition reports the animated position and not
    // the one corrected to the ground.
    wheelPosition[w] = toVector(hub->translation, 1.0f);
    wheelPositionValid[w] = 1;
    const KtVector4 p = transformPoint(*object, wheelPosition[w]);
    KtVector4 placed = p;
    const KartWheelContact& contact = kart->getPhysics().ground[w];
    if (contact.valid != 0) {
      const KtVector4 up{object->col[1].x, object->col[1].y, object->col[1].z, 0.0f};
      // The target lies above the contact, along the kart's up axis, by the hub's own model height
      // plus 0.01: a hub at height 0.5 aims for 0.51.
      const KtVector4 t = Utils::add(contact.point, Utils::scale(up, hub->translation.y + 0.01f));
      const KtVector4 d = Utils::sub(t, p);
      const float distance = Utils::length(d);
      // Within the limit the hub goes right to the target, which also keeps a zero distance out of
      // the division. At a distance of 0.6 the factor is 0.15 / 0.6 = 0.25, so it goes a quarter
      // of the way.
      placed = distance <= kHubStep ? t : Utils::add(p, Utils::scale(d, kHubStep / distance));
    }
    // Takes the world position back into the kart's space, where bone transforms live. The
    // translation is subtracted first, since only the axes are inverted.
    const KtVector4 local = HandlingMath::applyRows(HandlingMath::invertRows(*object), Utils::sub(placed, object->col[3]));
    KtBoneTransform target = *hub;
    target.translation = {local.x, local.y, local.z, 0.0f};
    if (w < 2) {
      // A quaternion holds the sine and cosine of half the angle, so a lean of 0.4 uses 0.2.
      const float half = 0.5f * kart->getVisualLean();
      target.rotation = KtBoneMath::multiply(hub->rotation, KtQuaternion{0.0f, std::sin(half), 0.0f, std::cos(half)});
    }
    // Applied as a change, so the bones under the hub move along with it. The wheel's rotation is
    // read only after this, so a wheel below the hub in the rig keeps the hub's turn.
    setBoneTransform(Utils::boneChange(*hub, target), hubBone[w]);
  }
  pose->flags &= ~1u;
  // The spin is only seen (the physics reads the hubs): where nothing draws it is left out. Each
  // frame's spin starts from the network's pose, so frames drawn after undrawn ones show it whole.
  if (system != nullptr && !system->drawsScenes()) return;
  if (KtBoneTransform* wheel = getBoneTransformForWrite(wheelBone[w])) wheel->rotation = turnAboutAxle(wheel->rotation, angle);
}

KtQuaternion KartSkinningTest::turnAboutAxle(const KtQuaternion& rotation, float angle) {
  // Only the direction of the bone's x axis is kept from the old rotation. Its roll about that
  // axis is dropped, so the angle is absolute and does not add to a roll already in the pose.
  const KtVector3 axle = KtBoneMath::rotate(rotation, KtVector3{1.0f, 0.0f, 0.0f, 0.0f});
  const KtVector4 x = Utils::normalise(KtVector4{axle.x, axle.y, axle.z, 0.0f});
  // Crossing the axle with its own components rotated by one place gives a perpendicular. For the
  // axle (1, 0, 0) that is (0, 0, 1) x (1, 0, 0) = (0, 1, 0), and z becomes (0, 0, 1), the
  // identity frame.
  KtVector4 y = Utils::cross(KtVector4{x.y, x.z, x.x, 0.0f}, x);
  // An axle with three equal components gives no frame from its rotated self: a world axis
  // that is not along the axle serves instead.
  if (Utils::length(y) < 1e-6f) y = Utils::cross(std::fabs(x.y) < 0.9f ? KtVector4{0.0f, 1.0f, 0.0f, 0.0f} : KtVector4{0.0f, 0.0f, 1.0f, 0.0f}, x);
  // The cross product is shorter than 1 unless its inputs are perpendicular. With x and y both of
  // unit length, z needs no normalising.
  y = Utils::normalise(y);
  const KtVector4 z = Utils::cross(x, y);
  KtMatrix4 frame;
  frame.col[0] = x;
  frame.col[1] = y;
  frame.col[2] = z;
  frame.col[3] = {0.0f, 0.0f, 0.0f, 1.0f};
  const KtVector4 f = HandlingMath::matrixToQuaternion(frame);
  const float half = 0.5f * angle;
  return KtBoneMath::multiply(KtQuaternion{f.x, f.y, f.z, f.w}, KtQuaternion{std::sin(half), 0.0f, 0.0f, std::cos(half)});
}

bool KartSkinningTest::getWheelPosition(int32_t w, KtVector4& out) const {
  if (w < 0 || w >= kWheels) return false;
  // Prefers the position stored by placeWheel, because the hub in the pose may already have been
  // moved to the ground. The pose serves until a first one is stored.
  if (wheelPositionValid[w] != 0) {
    out = wheelPosition[w];
    return true;
  }
  const KtSkeletonPose* pose = getPose();
  // Without a usable hub bone the answer is false and out is left as it was.
  if (pose == nullptr || hubBone[w] < 0 || static_cast<uint32_t>(hubBone[w]) >= pose->getBoneCount()) return false;
  out = toVector(pose->getModelTransforms()[hubBone[w]].translation, 1.0f);
  return true;
}
