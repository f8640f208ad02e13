// What a collision does to a kart beyond the solver's push: walls and bouncy surfaces push and
// turn it, other karts push, turn and slow it by attacker and defender roles, and the frame's
// contacts drive the impact effect and the driver's hit animation.
#include "kart/kart_handling.h"

#include "base/math/kt_math.h"
#include "framework/game_stand_in_systems.h"
#include "kart/kart.h"
#include "kart/kart_handling_math.h"
#include "kart/kart_holder.h"
#include "kart/kart_parameter_table.h"
#include "kart/kart_system.h"
#include "physics/kt_physics_object.h"
#include "progression/entrants/entrant.h"
#include "track/surface_material_properties.h"
#include "ui/utils/utils.h"
#include "world/kt_game_object_instances.h"

#include <cmath>

namespace {
using namespace KartParam;

// Turns contacts into changes of a kart's velocity and yaw rate, plus the feedback for them. World
// contacts pass from onContact to worldImpact, which pushes the kart at once through
// applyBounceImpact or applyWallImpact. Kart pairs go through collideWithKart, which adds to a
// separate response velocity and to the next yaw rate. The world pushes also add to shared contact
// sums, which playImpactFeedback averages, so it has to run after the contacts it reports. Both
// paths end in playHitReaction, which picks the driver's animation.
int32_t raceRules() {
  const KartSystem* system = KartSystem::get();
  return system != nullptr && system->raceManager != nullptr ? system->raceManager->raceRules : 0;
}

// Posted by its header's address with the size of the whole struct, so the header must stay first.
struct CollisionHitMessage {
  MessageRecord header;
  Kart* kart;
  int32_t kind;  // 0 the world, 1 another kart
  int32_t flag;
};

void postCollisionHit(Kart* kart, int32_t kind) {
  if (MessageSystem* bus = MessageSystem::get()) {
    CollisionHitMessage message{{}, kart, kind, 1};
    bus->post(&message.header, "COLLISIONHIT", sizeof(message));
  }
}

void postPair(const char* name, Kart* a, Kart* b) {
  if (MessageSystem* bus = MessageSystem::get()) {
    KartPairMessage message{{}, a, b};
    bus->post(&message.header, name, sizeof(message));
  }
}

// v scaled back to length limit when longer.
KtVector4 capLength(const KtVector4& v, float limit) {
  // A length of 10 against a limit of 4 is scaled by 0.4, keeping the direction. The test for a
  // positive length keeps a zero vector from being divided by.
  const float length = Utils::length(v);
  return length > limit && length > 0.0f ? Utils::scale(v, limit / length) : v;
}

// A bump's slow-down of one kart's forward speed, never below floor (a slower kart is raised to
// it); a kart going backward keeps its velocity.
void slowDown(Kart& kart, float amount, float floor) {
  KartHandling& h = kart.getHandling();
  const float lz = h.localVelocity.z;
  // Written as a negated test so that a NaN speed is left alone too.
  if (!(lz > 0.0f)) return;
  // With speed 10, amount 4 and floor 8, the result is 8 rather than 6. Capping the amount at lz
  // keeps the subtraction from turning the kart backward.
  h.localVelocity.z = std::fmax(lz - std::fmin(amount, lz), floor);
  // The world velocity is rebuilt from the local one so that the two stay in agreement.
  h.velocity = HandlingMath::applyRows(h.kartBasis, h.localVelocity);
}
} // namespace

// Filters a physics contact down to the ones that should push: a local kart on the ground touching
// something that is neither a kart nor driveable. user must be the KartHandling that receives the
// contact.
void KartHandling::onContact(const KtVector4&, Kart* kart, void* user, KtPhysicsGeometry* other, const KtVector4& point,
                             const KtVector4& normal, const KtPhysicsMaterial* otherMaterial, int32_t, float impulse) {
  auto* self = static_cast<KartHandling*>(user);
  if (self == nullptr || kart == nullptr || self->classParams == nullptr) return;
  if (kart->getPhysics().inAir != 0 || !kart->isLocal()) return;
  // Karts answer each other in the handling's step, never here.
  auto* owner = other != nullptr ? reinterpret_cast<KtGameComponentHierarchy*>(other->getUserData()) : nullptr;
  if (owner != nullptr && KtGameObjectInstance::findComponent(owner, &Kart::s_typeInfo) != nullptr) return;
  const SurfaceMaterialProperties* surface = SurfaceMaterialProperties::get(otherMaterial);
  // Driveable surfaces are ground, not obstacles, and a material with no surface entry has no
  // bounce setting to go by.
  if (surface == nullptr || surface->driveable != 0) return;
  self->worldImpact(point, normal, surface->bouncy != 0, impulse);
}

// The solver's impulse is scaled by a strength read from a speed curve, then applied as an extra
// push. Bouncy surfaces push sideways without turning the kart; others push along the full normal
// and turn it.
void KartHandling::worldImpact(const KtVector4& point, const KtVector4& normal, bool bouncy, float impulse) {
  const KartClassParameters& p = *classParams;
  if (raceRules() == 3 && contactTimerA <= 0.0f) {
    // The timer restarts even when the impulse is too weak to be posted, so one contact per
    // interval is considered.
    contactTimerA = p.getFloat(collision_KG_toWorldImpactTimer);
    if (impulse >= p.getFloat(collision_KG_toWorldImpactMinimumImpulse)) postCollisionHit(kart, 0);
  }
  const float graphSpeed = p.getFloat(global_GLOBAL_maxspeedForGraphs);
  // Speed as a share of the graph speed, not capped at 1 here. A graph speed of zero or less gives
  // 0 instead of a division.
  const float s = graphSpeed > 0.0f ? std::fabs(kart->getSpeed()) / graphSpeed : 0.0f;
  const float t = s < 0.0f ? 0.0f : s;
  if (bouncy) {
    // Only the sideways part of the normal pushes off a bouncy wall.
    const float strength = p.getFloat(collision_KCol_KartToWorldBouncyImpactMultiplier) *
                           HandlingMath::sampleCurve(p, collision_KCol_kartToWorldBouncyImpactToSpeed, t);
    const KtVector4 right = kart->getPhysics().getTransform().col[0];
    // The normal is projected on the kart's right axis, so a head-on hit, whose normal is square
    // to that axis, gives almost no push.
    applyBounceImpact(Utils::scale(right, Utils::dot(normal, right) * impulse * strength), point);
  } else {
    const float strength = p.getFloat(collision_KCol_kartToWorldXZImpactMultiplier) *
                           HandlingMath::sampleCurve(p, collision_KCol_kartToWorldXZImpactToSpeed, t);
    applyWallImpact(Utils::scale(normal, impulse * strength), point);
  }
  // Both branches changed the velocity, so a network send is requested for it.
  kart->getNetSendTicket().requestSend();
}

// Changes the velocity by impulse over mass and records the contact. The recorded sizes are
// velocity changes, not impulses: an impulse of 600 on a mass of 300 counts as 2.
void KartHandling::applyBounceImpact(const KtVector4& impulse, const KtVector4& point) {
  const float mass = kart != nullptr ? kart->getPhysics().getMass() : 0.0f;
  if (!(mass > 0.0f)) return;  // no body: nothing to push
  const KtVector4 dv = Utils::scale(impulse, 1.0f / mass);
  velocity = Utils::add(velocity, dv);
  const float size = Utils::length(dv);
  // The count and the point sum must grow together, because playImpactFeedback divides one by the
  // other.
  ++contactCount;
  // The point one unit back along the push.
  contactPointSum = Utils::add(contactPointSum, size > 0.0f ? Utils::sub(point, Utils::scale(dv, 1.0f / size)) : point);
  maxContactImpulse = std::fmax(maxContactImpulse, size);
  totalContactImpulse += size;
}

// Finds how far the hit would turn the kart, in radians. The lever arm crossed with the impulse,
// through the inverse inertia, gives a rotation; the forward axis is turned by it and read back in
// the kart's own axes.
float KartHandling::wallImpactYaw(const KtVector4& r, const KtVector4& impulse, const KtMatrix4& inertia,
                                  const KtMatrix4& basis, const KtMatrix4& basisInverse) {
  KtMatrix4 inverse;
  (void)KtMatrix4::invert(inverse, inertia);
  KtVector4 w = Utils::cross(r, impulse);
  // The cross product is a direction, so w is cleared before the 4x4 transform and no translation
  // gets in.
  w.w = 0.0f;
  KtMatrix4::transformVector4(w, inverse, w);
  KtMatrix4 turn;
  KtMatrix4::makeRotationFromEuler(turn, KtVector4{w.x, w.y, w.z, 0.0f});
  KtVector4 forward = basis.col[2];
  forward.w = 0.0f;
  KtMatrix4::transformVector4(forward, turn, forward);
  const KtVector4 v = HandlingMath::applyRows(basisInverse, forward);
  // An unturned forward axis is (0, 0, 1) here and gives 0; (0.1, 0, 0.995) gives about 0.1.
  return std::atan2(v.x, v.z);
}

// The same push as a bounce, plus a turn. The body's mass is tested first so that neither is
// applied without a body.
void KartHandling::applyWallImpact(const KtVector4& impulse, const KtVector4& point) {
  if (kart == nullptr || !(kart->getPhysics().getMass() > 0.0f)) return;
  applyBounceImpact(impulse, point);
  // The lever arm runs from the body's previous position to the contact; a contact exactly there
  // gives no turn.
  const KtVector4 r = Utils::sub(point, kart->getPhysics().getPreviousPosition());
  const float yaw = wallImpactYaw(r, impulse, kart->getPhysics().getInertiaFrame(), kartBasis, kartBasisInverse);
  if (std::isfinite(yaw)) collisionYawRate -= yaw;  // a singular inertia frame turns nothing
}

// The vector goes through applyBounceImpact's division by mass, so it acts as an impulse whatever
// its name. The lever arm is zero, so the kart moves without turning.
void KartHandling::applyImpulseAtCentre(const KtVector4& velocityChange) {
  if (kart == nullptr) return;
  applyWallImpact(velocityChange, kart->getPhysics().getPreviousPosition());
}

// Handles a kart pair from this kart's side: effects, sound and damage first, then the push, whose
// returned size drives the hit animation. The velocities for the damage are read before the
// response changes them.
void KartHandling::collideWithKart(Kart& other) {
  Kart& self = *kart;
  const KtMatrix4 a = self.getPhysics().getTransform();
  const KtMatrix4 b = other.getPhysics().getTransform();
  ++self.getCues().collisionEffects;
  self.getAudio().playKartCollision(&other);
  // A local kart's current velocity lives in its handling; for a remote one the physics body's is
  // used.
  const KtVector4 va = self.isLocal() ? velocity : self.getPhysics().getLinearVelocity();
  const KtVector4 vb = other.isLocal() ? other.getHandling().velocity : other.getPhysics().getLinearVelocity();
  const KtVector4 toOther = Utils::normalise(Utils::sub(b.col[3], a.col[3]));
  // The angle between this kart's forward axis and the direction to the other. Below 1 radian,
  // about 57 degrees, the other kart counts as ahead.
  const float approach = std::acos(KtMath::clamp(Utils::dot(a.col[2], toOther), -1.0f, 1.0f));
  // Damage from either kart's speed; the other kart's Tailwind hits harder.
  const float tailwind = other.getTailwindEffect().active ? classParams->getFloat(collision_KG_toKartTailwindDamageMultiplier) : 1.0f;
  self.getDamage().onKartContact(Utils::length(va), Utils::length(vb), tailwind);
  if (approach < 1.0f && !other.isSplineJumpActive()) postPair("WHEELKARTCOLLISION", &self, &other);
  const float impulse = computeKartToKartResponse(other);
  if (other.heldBy == nullptr) playHitReaction(b.col[3], impulse);
}

// Here other plays the attacker and this kart the defender. Only karts simulated on this device
// are changed. Returns the size of this kart's response before the cap, or 0 when it is not local.
float KartHandling::computeKartToKartResponse(Kart& other) {
  Kart& self = *kart;
  const KartClassParameters& p = *classParams;
  const float vA = self.getSpeed(), vB = other.getSpeed();
  // The tiny lower bound keeps a zero range from being divided by.
  const float relativeRange = std::fmax(1e-4f, p.getFloat(collision_KCol_kartToKartMaximumSpeedForRelativeGraph));
  const float currentRange = std::fmax(1e-4f, p.getFloat(collision_KCol_kartToKartMaxSpeedForCurrentSpeedCollisionModifier));
  // Only a faster other kart counts. At 30 against 20 with a range of 20 this is 0.5; a slower one
  // gives 0.
  const float tRelative = vB < vA ? 0.0f : KtMath::clamp((vB - vA) / relativeRange, 0.0f, 1.0f);
  const float k = HandlingMath::sampleCurve(p, collision_KCol_kartToKartRelativeSpeedCollisionModifier, tRelative) *
                  HandlingMath::sampleCurve(p, collision_KCol_kartToKartCurrentSpeedCollisionModifier,
                                            KtMath::clamp(vB / currentRange, 0.0f, 1.0f));
  const KtMatrix4 bodyA = self.getPhysics().getTransform(), bodyB = other.getPhysics().getTransform();
  const KtVector4 d = Utils::normalise(Utils::sub(bodyB.col[3], bodyA.col[3]));
  const KtVector4 right = bodyB.col[0];
  // Positive when the other kart's right axis points away from this kart. The same sign steers
  // both the push and the yaw.
  const float side = Utils::dot(d, right) >= 0.0f ? 1.0f : -1.0f;
  // Between a third and one: one for a side hit along B's right axis.
  const KtVector4 push = Utils::scale(Utils::add(Utils::scale(right, 2.0f * side), d), 1.0f / 3.0f);
  constexpr float kDegrees = 3.14159265358979f / 180.0f;
  const float speed = KartParameterTable::getResponse(KartResponseField::ResponseSpeed);
  const float speedMax = KartParameterTable::getResponse(KartResponseField::ResponseSpeedMax);
  // The attacker's share of the push; the defender takes the rest. With size 10 and a share of
  // 0.25, other gets 2.5 and this kart 7.5 the opposite way.
  const float wS = KartParameterTable::getResponse(KartResponseField::AttackerResponseWeighting);
  const float yawScale = KartParameterTable::getResponse(KartResponseField::ResponseYaw) * kDegrees;
  const float yawMax = KartParameterTable::getResponse(KartResponseField::ResponseYawMax) * kDegrees;
  const float wY = KartParameterTable::getResponse(KartResponseField::AttackerResponseYawWeighting);
  const float size = speed * k;
  const float boostSpeed = other.getBoostSpeedModifier();
  // A standing other kart turns nobody; a reversing one turns the other way.
  const float yaw = boostSpeed != 0.0f ? side * yawScale * k * vB / boostSpeed : 0.0f;
  const float slowCurve = HandlingMath::sampleCurve(p, collision_KCol_kartToKartAttackerSlowDownGraph,
                                                    KtMath::clamp(self.getAbsSpeedRatio(), 0.0f, 1.0f));
  float result = 0.0f;
  if (self.isLocal()) {
    kartToKartResponseVelocity = Utils::add(kartToKartResponseVelocity, Utils::scale(push, -size * (1.0f - wS)));
    // Measured before the cap, so the feedback and the return value can exceed speedMax although
    // the stored velocity cannot.
    result = Utils::length(kartToKartResponseVelocity);
    kartToKartResponseVelocity = capLength(kartToKartResponseVelocity, speedMax);
    // Goes into the next yaw rate and is clamped after adding, so several bumps together cannot
    // pass yawMax. The other kart gets its share with the opposite sign.
    collisionYawRateNext = KtMath::clamp(collisionYawRateNext + yaw * (1.0f - wY), -yawMax, yawMax);
    self.setForceFeedbackEffect(Kart::kFeedbackCollision, result);
    if (!self.isSplineJumpActive())
      slowDown(self, p.getFloat(collision_KCol_kartToKartDefenderSlowDown) * slowCurve,
               p.getFloat(collision_KCol_kartToKartDefenderSlowDownMinSpeed));
  }
  const bool chromed = other.getEntrant() != nullptr && other.getEntrant()->score.chrome != 0;
  // A chromed kart is neither pushed, turned nor slowed here, while the kart it hits still takes
  // its own share.
  if (other.isLocal() && !chromed) {
    KartHandling& h = other.getHandling();
    h.kartToKartResponseVelocity = capLength(Utils::add(h.kartToKartResponseVelocity, Utils::scale(push, size * wS)), speedMax);
    h.collisionYawRateNext = KtMath::clamp(h.collisionYawRateNext - yaw * wY, -yawMax, yawMax);
    other.setForceFeedbackEffect(Kart::kFeedbackCollision, Utils::length(h.kartToKartResponseVelocity));
    if (!self.isSplineJumpActive())
      slowDown(other, p.getFloat(collision_KCol_kartToKartAttackerSlowDown) * slowCurve,
               p.getFloat(collision_KCol_kartToKartAttackerSlowDownMinSpeed));
  }
  if (other.getTailwindEffect().active) {
    self.setForceFeedbackEffect(Kart::kFeedbackTailwindCollision, 1.0f);
    ++self.getCues().tailwindImpacts;
  }
  postPair("KARTTOKARTCOLLISION", &self, &other);
  KartHolder::onKartsCollide(self, other);
  // The uncapped result is tested, and the shared cool-down keeps a long scrape from posting on
  // every step.
  if (result >= p.getFloat(collision_KG_toKartMinImpactImpulse) && contactTimerB <= 0.0f) {
    postCollisionHit(&self, 1);
    postCollisionHit(&other, 1);
    contactTimerB = p.getFloat(collision_KG_toKartCollisionCooldownTimer);
  }
  // The drivers look at each other: the one on the right gets side 0.
  const float offset = Utils::dot(Utils::sub(other.worldTransform.col[3], self.worldTransform.col[3]), self.worldTransform.col[0]);
  self.requestGesture(6, offset > 0.0f ? 1 : 0, 5.0f);  // "jostle"
  other.requestGesture(6, offset > 0.0f ? 0 : 1, 5.0f);
  return result;
}

// The kart-to-kart push without a second kart: full response speed, no weighting and no speed
// curves. The direction runs from the contact to the kart, so it is pushed away. A held kart or
// one in a bottle rocket ignores it.
void KartHandling::applyMoverHit(const KtVector4& contact) {
  if (kart == nullptr || kart->heldBy != nullptr || kart->getBottleRocketEffect().active) return;
  const KtMatrix4 body = kart->getPhysics().getTransform();
  const KtVector4 d = Utils::normalise(Utils::sub(body.col[3], contact));
  const float side = Utils::dot(d, body.col[0]) >= 0.0f ? 1.0f : -1.0f;
  const KtVector4 push = Utils::scale(Utils::add(Utils::scale(body.col[0], 2.0f * side), d), 1.0f / 3.0f);
  constexpr float kDegrees = 3.14159265358979f / 180.0f;
  const float yawMax = KartParameterTable::getResponse(KartResponseField::ResponseYawMax) * kDegrees;
  // Added to what other bumps left and then capped, so repeated hits cannot build up past the
  // maximum.
  kartToKartResponseVelocity = capLength(
      Utils::add(kartToKartResponseVelocity, Utils::scale(push, KartParameterTable::getResponse(KartResponseField::ResponseSpeed))),
      KartParameterTable::getResponse(KartResponseField::ResponseSpeedMax));
  collisionYawRateNext = KtMath::clamp(collisionYawRateNext + side * KartParameterTable::getResponse(KartResponseField::ResponseYaw) * kDegrees,
                                -yawMax, yawMax);
  kart->setForceFeedbackEffect(Kart::kFeedbackCollision, 1.0f);
}

// Reports the gathered world contacts once, at their average point and with the strongest push. It
// does not clear the sums itself. The early return also guards the division by contactCount.
void KartHandling::playImpactFeedback() {
  if (contactCount <= 0) return;
  const KtVector4 point = Utils::scale(contactPointSum, 1.0f / static_cast<float>(contactCount));
  if (maxContactImpulse > classParams->getFloat(collision_KCol_minimumImpulseForRumble) &&
      timeSinceReset > classParams->getFloat(collision_KCol_impulseVfxCooldownTime))
    ++kart->getCues().collisionEffects;
  // Outside the effect's cool-down test on purpose of its own limits: the animation has separate
  // thresholds and can play when the sparks do not.
  playHitReaction(point, maxContactImpulse);
}

void KartHandling::playHitReaction(const KtVector4& contact, float impulse) {
  // Rejects a NaN impulse as well as a weak one.
  if (kart == nullptr || !(impulse > classParams->getFloat(collision_KG_animCollisionReactionMediumHitThreshold))) return;
  const KtMatrix4 body = kart->getPhysics().getTransform();
  const KtVector4 local = HandlingMath::applyRows(HandlingMath::invertRows(body), Utils::sub(contact, body.col[3]));
  // Measured from the kart's rear: 0 is straight behind, pi straight ahead, and negative on the
  // left.
  const float angle = std::atan2(local.x, -local.z);
  // Within 45 degrees of the rear gives 2 and beyond 135 gives 3, the front; in between, left is 1
  // and right 0. A contact at local (1, 0, 0) has an angle of pi/2 and gives 0.
  const int32_t code = std::fabs(angle) < 0.7853982f ? 2 : std::fabs(angle) > 2.3561945f ? 3 : angle < 0.0f ? 1 : 0;
  animation.controls[11] = static_cast<float>(code);
  // An impulse exactly at the hard threshold still counts as medium. Under race rules 3 a hard hit
  // requests no animation, though the direction control is set.
  if (impulse <= classParams->getFloat(collision_KG_animCollisionReactionHardHitThreshold)) {
    animation.request(19, 1.0f);  // medium hit
  } else if (raceRules() != 3) {
    animation.request(21, 1.0f);  // hard hit
  }
}
