// The ricochet projectile: launch (alone or in a volley), flight, wall bounces, ground contacts,
// kart hits and clashes with other weapons.
#include "weapons/weapons/ricochet_projectile_powerup_component.h"

#include "base/core/kt_log.h"
#include "camera_audio/audio/audio_event_player.h"
#include "base/math/kt_math.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "kart/kart.h"
#include "kart/kart_damage.h"
#include "kart/kart_hits.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_contact.h"
#include "progression/entrants/entrant.h"
#include "track/surface_material_properties.h"
#include "ui/utils/utils.h"
#include "weapons/powerups/powerup_message_handlers.h"
#include "weapons/weapons/race_system_weapons.h"

#include <cmath>
#include <cstring>

// Runs a bubble from launch to its end and keeps the record reported when it hits a kart. A launch
// fixes direction and speed first, then places the bubble, then builds its body. After that,
// updateState advances it each frame: the owner's device flies and steers it, while other devices
// follow through remoteStep, and both look for contacts. The contact handlers turn the bubble, lay
// it on the ground or end it. They share ricochetCount, travelDistance and the last bounce point,
// which a launch starts afresh from the launch position.
KT_DEFINE_TYPE(RicochetProjectilePowerupComponent, "RicochetProjectile", &WeaponPowerupComponent::s_typeInfo);

namespace {

// A missing entry or one without a float list counts as an empty list, so out is filled in every
// case. A list of 0.5 and 1 gives 0.5, 1, 0 and a warning; values past the third are ignored
// without one.
void readOffsetList(const char* key, float out[3]) {
  const GameValueEntry* entry = GameValueDatabase::findValue(key);
  const KtVector<float>* list = entry != nullptr ? GameValueFloatList::getList(entry->value) : nullptr;
  const uint32_t count = list != nullptr ? list->count() : 0;
  if (count < 3) KtLog::warning("GAME", "Weapons: %s holds %u of its 3 values; the missing ones read as 0\n", key, count);
  for (uint32_t i = 0; i < 3; ++i) out[i] = i < count ? (*list)[i] : 0.0f;
}

// Clears w before normalising, so a w carried by a velocity or a normal has no part in the length.
KtVector4 direction(const KtVector4& v) { return Utils::normalise(KtVector4{v.x, v.y, v.z, 0.0f}); }
} // namespace

// One instance, built at first use and shared by every bubble. flightValues and effectValues hand
// out references into it, so loading again changes bubbles already in flight.
RicochetTuning& RicochetTuning::get() {
  static RicochetTuning tuning;
  return tuning;
}

void RicochetProjectilePowerupComponent::loadGameValues() {
  RicochetTuning& t = RicochetTuning::get();
  auto value = [](const char* name) {
    char key[96];
    // The prefix takes 32 of the 96 bytes, leaving 63 characters for a name; a longer one would be
    // cut and look up another key.
    std::snprintf(key, sizeof(key), "weapon_debug.ricochetprojectile.%s", name);
    return RaceSystemWeapons::gameValue(key);
  };
  t.startCooldown = value("startcooldown");
  t.offsetY = value("offsety");
  t.offsetZFront = value("offsetzfront");
  t.offsetZRear = value("offsetzrear");
  t.speedReduction = value("speedreduction");
  ProjectileWeaponComponent::readSpeedLimits("weapon_debug.ricochetprojectile.minspeedlimit", "weapon_debug.ricochetprojectile.maxspeedlimit", t.minSpeed, t.maxSpeed);
  t.speedAddKartSpeed = ProjectileWeaponComponent::readFlag("weapon_debug.ricochetprojectile.speedaddkartspeed");
  // Filled by position: the order here must match the order of the fields in
  // ProjectileFlightValues.
  t.flight = {value("collisionradiusterrain"), value("collisionradiuskart"), value("contactreardistance"), value("contactreardepth"),
              value("stickytargetheight"),     value("stickypower"),         value("gravitypower")};
  t.twoSpreadAngle = RaceSystemWeapons::gameValue("team_modifiers.TripleBubble.twoSpreadAngle");
  t.threeSpreadAngle = RaceSystemWeapons::gameValue("team_modifiers.TripleBubble.threeSpreadAngle");
  readOffsetList("team_modifiers.TripleBubble.leftOffset", t.leftOffset);
  readOffsetList("team_modifiers.TripleBubble.rightOffset", t.rightOffset);
  readOffsetList("team_modifiers.TripleBubble.middleOffset", t.middleOffset);
  t.bubbleImmuneTime = RaceSystemWeapons::gameValue("team_modifiers.TripleBubble.bubbleImmuneTime");
  t.effects.load("bluebubble", true, "powerup_bubble_ricochet", "weapon.bubbleBloom.active.RicochetBubbleBloomModifier");
  t.effects.modelOffsetY = value("modelOffsetY");
}

RicochetProjectilePowerupComponent::RicochetProjectilePowerupComponent(RaceSystemWeapons* weapons, KtPhysicsWorld* world)
    : ProjectileWeaponComponent(weapons, world) {
  presentation.createSound("RicochetProjectile");
  weaponType = kWeaponRicochetProjectile;
}

RicochetProjectilePowerupComponent::~RicochetProjectilePowerupComponent() { presentation.releaseSound(kCueEnd); }

// A bubble without an owner or entrant has no perks, so it leaves forwards and survives walls.
bool RicochetProjectilePowerupComponent::ownerPerk(uint32_t flag) const {
  const Entrant* entrant = launch.owner != nullptr ? launch.owner->getEntrant() : nullptr;
  return entrant != nullptr && entrant->writablePerkFlag(flag);
}

void RicochetProjectilePowerupComponent::launchWeapon() {
  const RicochetTuning& t = RicochetTuning::get();
  Kart* owner = launch.owner;
  thrustSteering.reset();
  // Both are needed: launch mode 1 or 3 and the perk. It is settled before the speed and the
  // placing, which both depend on it.
  firedBackwards = (launch.ownerMode == 1 || launch.ownerMode == 3) && ownerPerk(kBackwardsPerk) ? 1 : 0;
  ownerProtection = t.startCooldown;
  speed = 0.0f;
  // With an owner the bubble leaves 10% faster than the kart's top speed, so 30 gives 33. Without
  // one this part of the speed stays 0.
  if (owner != nullptr) {
    // a boost raises the top speed the bubble leaves at
    speed = (owner->getActiveBoost(nullptr, nullptr) == 1 ? owner->getBoostSpeedModifier() : owner->getMaxForwardSpeed()) * 1.1f;
  }
  // A backwards shot does not take the kart's own speed, even when the setting is on.
  addOwnerSpeed(t.speedAddKartSpeed && firedBackwards == 0);
  // extra is 0 for a lone bubble, otherwise its place in the volley. The speed must be final by
  // now, because launchSingle scales the velocity with it.
  if (launch.extra != 0) {
    tagSphereQueryable = 0;
    volleyImmunity = t.bubbleImmuneTime;
    launchVolleyBubble();
  } else {
    launchSingle();
    volleyImmunity = 0.0f;
  }
  // w is 0, as in the points given to countContact, so the distance between them has no w part.
  launchPosition = {position.x, position.y, position.z, 0.0f};
  previousPosition = {position.x, position.y + 100.0f, position.z, 1.0f};
  ricochetCount = 0;
  travelDistance = 0.0f;
  smoothing.reset();
  buildBody();
  body.setQueryable(kTagSphere, tagSphereQueryable != 0);  // a volley's bubbles pass through each other at first
  applyTransform();
  static const int32_t kLaunchCues[2][4] = {{kCueLaunch, AudioEventPlayer::kNone, AudioEventPlayer::kNone, AudioEventPlayer::kNone},
                                            {kCueFlight, AudioEventPlayer::kNone, kCueFlight, AudioEventPlayer::kNone}};
  presentation.updateSound(position, velocity);
  presentation.startSound(kLaunchCues, 2, owner != nullptr ? owner->getEntrant() : nullptr);
  presentation.launch(frame());
  KtLog::outputArgs("GAME", "Weapons: ricochet bubble of kart %d leaves at %.2f u/s%s (shot %u)\n",
                    owner != nullptr ? owner->getIndex() : -1, static_cast<double>(speed), firedBackwards != 0 ? " backwards" : "",
                    launch.extra);
}

void RicochetProjectilePowerupComponent::launchSingle() {
  const RicochetTuning& t = RicochetTuning::get();
  const KtMatrix4 m = launchFrame({0.0f, t.offsetY, firedBackwards != 0 ? t.offsetZRear : t.offsetZFront, 0.0f});
  velocity = Utils::scale(m.col[2], speed);
  onGround = 1;  // the kart's handling word has no airborne launch yet: it starts on the ground
  placeAt(m);
  groundStateTime = 0.0f;
}

// Places 1 and 2 are a pair, 3 to 5 a fan of three with the middle one straight. A positive angle
// leans the heading toward the kart's negative side axis: 10 degrees with a z offset of 2 gives
// (-0.347, 0, 1.970), normalised to (-0.174, 0, 0.985). The length of z drops out but its sign
// does not, so z must be above 0 for the bubble to head forwards.
void RicochetProjectilePowerupComponent::launchVolleyBubble() {
  const RicochetTuning& t = RicochetTuning::get();
  float angle = 0.0f;
  const float* offset = t.rightOffset;
  switch (launch.extra) {
  case 1: angle = t.twoSpreadAngle; break;
  case 2: angle = -t.twoSpreadAngle, offset = t.leftOffset; break;
  case 3: angle = t.threeSpreadAngle; break;
  case 4: offset = t.middleOffset; break;
  case 5: angle = -t.threeSpreadAngle, offset = t.leftOffset; break;
  default: break;  // position 6 or more: straight on from the right
  }
  const float a = angle * KtMath::kPi / 180.0f;
  const float z = offset[2];
  KtVector4 d{-std::sin(a) * z, 0.0f, std::cos(a) * z, 0.0f};
  KtVector4 o{offset[0], offset[1], offset[2], 0.0f};
  // A half turn about the kart's up axis: x and z change sign in both heading and offset, the
  // height stays.
  if (firedBackwards != 0) d = {std::sin(a) * z, 0.0f, -std::cos(a) * z, 0.0f}, o = {-o.x, o.y, -o.z, 0.0f};
  d = Utils::normalise(d);
  const KtMatrix4 k = launch.owner != nullptr ? *launch.owner->getWorldTransform() : activeTransform();
  KtMatrix4 m;
  // The heading has no y part, so it lies in the plane of the kart's side and forward axes. That
  // keeps it at right angles to the kart's up axis, and the cross product below gives a unit side
  // axis.
  m.col[2] = Utils::add(Utils::scale(k.col[0], d.x), Utils::scale(k.col[2], d.z));
  m.col[1] = k.col[1];
  m.col[0] = Utils::cross(m.col[1], m.col[2]);
  m.col[3] = Utils::add(Utils::add(Utils::add(k.col[3], Utils::scale(k.col[0], o.x)), Utils::scale(k.col[1], o.y)), Utils::scale(k.col[2], o.z));
  m.col[3].w = 1.0f;
  setTransform(m);
}

void RicochetProjectilePowerupComponent::steer(float dt) {
  thrustSteering.speed = speed;
  thrustSteering.update(speed, dt, position, orientation, velocity, physicsWorld, onGround);
  // Takes the direction from the steering and the length from speed, so steering turns the bubble
  // without making it faster or slower.
  velocity = Utils::scale(direction(thrustSteering.velocity), speed);
  move(dt);
}

void RicochetProjectilePowerupComponent::updateState(float dt) {
  if (isOwnerLocal()) {
    flightStep(dt, kFallFloor);
    steer(dt);
    // Contacts are gathered after the move, at the new position, and skipped if a step above has
    // ended the bubble. One without an instance still gathers them.
    if (isLive() || instance == nullptr) checkContacts();
    // Sent after the contacts, so a bounce in this frame is already in the state.
    sendState(dt);
    ownerProtection = ownerProtection - dt > 0.0f ? ownerProtection - dt : 0.0f;
    volleyImmunity = volleyImmunity - dt > 0.0f ? volleyImmunity - dt : 0.0f;
    // The countdown stops at exactly 0, which makes this comparison reliable: 0.01 left and a
    // 0.016 frame give 0. It also reopens the sphere of a reused bubble whose last volley flight
    // ended before its immunity did.
    if (volleyImmunity == 0.0f && tagSphereQueryable == 0) {
      tagSphereQueryable = 1;
      body.setQueryable(kTagSphere, true);
    }
  } else {
    remoteStep(dt);
    checkContacts();
  }
  applyTransform();
  updatePresentation();
}

uint32_t RicochetProjectilePowerupComponent::physicsTag() const { return KtPhysics::makeTag("RICO"); }

void RicochetProjectilePowerupComponent::touchTerrain(const KtPhysicsContact& contact, const KtVector4& n,
                                                      const SurfaceMaterialProperties* surface) {
  // A surface without properties counts as a wall.
  if (surface != nullptr && surface->driveable != 0) settleOnGround(n);
  else bounceOffWall(contact, n);
}

// Sums straight legs: a first contact 30 from the launch gives 30, a next one 12 further on gives
// 42. It reads lastBouncePosition, so bounceOffWall must call it before storing the new point.
void RicochetProjectilePowerupComponent::countContact(const KtVector4& p) {
  const KtVector4& from = ricochetCount == 0 ? launchPosition : lastBouncePosition;
  travelDistance = ricochetCount == 0 ? Utils::length(Utils::sub(p, from)) : travelDistance + Utils::length(Utils::sub(p, from));
  ricochetCount += 1;
}

void RicochetProjectilePowerupComponent::bounceOffWall(const KtPhysicsContact& contact, const KtVector4& n) {
  const RicochetTuning& t = RicochetTuning::get();
  if (ownerPerk(kWallEndPerk)) despawn();  // the count and the distance still take this wall
  const KtVector4 p{contact.position.x, contact.position.y, contact.position.z, 0.0f};
  countContact(p);
  wallNormal = direction(n);
  const KtVector4 v = direction(velocity);
  incomingDirection = v;
  // Mirrors the direction in the wall: v = (0, 0, 1) on a wall facing (0, 0, -1) comes back as (0,
  // 0, -1).
  KtVector4 r = Utils::sub(v, Utils::scale(wallNormal, 2.0f * Utils::dot(v, wallNormal)));
  lastBouncePosition = p;
  // Equals 1 - 2(v . n)^2: -1 for a hit straight on, 0 at 45 degrees, near 1 when skimming along
  // the wall.
  const float vr = Utils::dot(v, r);
  if (vr < kHeadOn) {
    // the turn about k = v x r, not normalised: its length is the sine of the angle between them
    const float theta = random.rangeFloat(-1.0f, 1.0f) * (KtMath::kPi / 12.0f) * (1.0f + std::fabs(vr));
    // theta reaches 22.5 degrees either way at the threshold and 30 straight on, but the short k
    // weakens it. At 10 degrees from head-on, k is 0.342 long and theta at most 29.1, so the real
    // turn is at most about 10.8 degrees. Exactly head-on k is zero and the bubble comes straight
    // back.
    const KtVector4 k = Utils::cross(v, r);
    const float c = std::cos(theta), s = std::sin(theta);
    r = Utils::add(Utils::add(Utils::scale(r, c), Utils::scale(Utils::cross(k, r), s)), Utils::scale(k, (1.0f - c) * Utils::dot(k, r)));
  }
  KtMatrix4 axes = frame();
  // With the side probes on something, the part along the bubble's own up axis is dropped, so the
  // bounce stays level with it instead of climbing or diving.
  if (groundProbes.sidesHit()) r = Utils::sub(r, Utils::scale(axes.col[1], Utils::dot(r, axes.col[1])));
  // a head-on wall leaves the turned direction shorter than a unit: the speed is kept
  r = Utils::normalise(r);
  outgoingDirection = r;
  position = {position.x + n.x * contact.separation * kPushOut, position.y + n.y * contact.separation * kPushOut,
              position.z + n.z * contact.separation * kPushOut, 1.0f};
  // Side comes from the old up axis and up is then rebuilt from side, so the axes stay at right
  // angles when r is tilted. If r runs along the old up axis, side is zero and the old orientation
  // is kept.
  const KtVector4 side = Utils::normalise(Utils::cross(axes.col[1], r));
  const KtVector4 up = Utils::normalise(Utils::cross(r, side));
  if (Utils::dot(side, side) > 0.0f) {
    axes.col[0] = side, axes.col[1] = up, axes.col[2] = r, axes.col[3] = position;
    orientation = quaternionOf(axes);
  }
  // True when the bubble leaves more than 10 degrees off the wall's surface. Such a bounce changes
  // the speed and is seen and heard; a grazing one keeps its speed and is silent. With a reduction
  // of 0.8, 40 becomes 32, or 35 if that is the minimum.
  const bool passing = static_cast<double>(Utils::dot(wallNormal, r)) > kPassingWall;
  if (passing) {
    speed *= t.speedReduction;
    if (speed < t.minSpeed) speed = t.minSpeed;
    else if (speed > t.maxSpeed) speed = t.maxSpeed;
    ++ricochetSounds;
    presentation.play(BubbleEffectValues::kRicochet, frame());
    if (presentation.soundObject != nullptr)
      BubblePresentation::post({kCueRicochet, AudioEventPlayer::kNone, kCueRicochet, AudioEventPlayer::kNone}, nullptr,
                               presentation.soundObject, &position);
  }
  // Set after the speed change, so the new speed applies at once.
  velocity = Utils::scale(r, speed);
  ++sendRequests;
  KtLog::outputArgs("GAME", "Weapons: ricochet bubble of kart %d bounces at (%.2f, %.2f, %.2f), count %d, %.2f u/s%s\n",
                    launch.owner != nullptr ? launch.owner->getIndex() : -1, static_cast<double>(p.x), static_cast<double>(p.y),
                    static_cast<double>(p.z), ricochetCount, static_cast<double>(speed), passing ? "" : " (grazing)");
}

void RicochetProjectilePowerupComponent::settleOnGround(const KtVector4& n) {
  onGround = 1;
  const bool still = velocity.x == 0.0f && velocity.y == 0.0f && velocity.z == 0.0f;
  // A bubble at rest has no heading to align, so a fixed x direction stands in.
  alignToGround(n, still ? KtVector4{1.0f, 0.0f, 0.0f, 0.0f} : velocity);
  verticalSpeed = 0.0f;
  ++sendRequests;
}

void RicochetProjectilePowerupComponent::touchWeapon(WeaponPowerupComponent& other) {
  switch (other.weaponType) {
  case kWeaponRicochetProjectile:
  case kWeaponShockwave: return;  // passed through
  case kWeaponSafetyCar:
  case kWeaponRainCloud:
  case kWeaponBottleRocket: despawn(); return;
  default:
    // Reported before either weapon ends, while both are still in flight.
    reportWeaponClash(other);
    other.despawn();
    despawn();
    return;
  }
}

int32_t RicochetProjectilePowerupComponent::hitKart(Kart& kart) {
  // Tested before counting, so a kart that may not be hit leaves the record alone.
  if (!canHit(kart)) return 0;
  const KtMatrix4 at = kartFrame(kart);
  countContact({at.col[3].x, at.col[3].y, at.col[3].z, 0.0f});
  if (!isOwnerLocal()) return 0;  // a remote copy counts; the owner's device decides
  // A wrecked kart gets no hit message, but it still ends the bubble.
  if (kart.getDamage().getState() != KartDamage::kWrecked) {
    const float zero[3] = {};
    PowerupMessageHandlers::sendWeaponHit(this, kart, launch, zero);
  }
  despawn();
  return 1;
}

void RicochetProjectilePowerupComponent::applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& position,
                                                        uint32_t victimState) {
  (void)position;
  KtLog::outputArgs("GAME", "Weapons: ricochet bubble of kart %d hits kart %d after %d contacts over %.2f\n",
                    launch.owner != nullptr ? launch.owner->getIndex() : -1, kart.getIndex(), ricochetCount,
                    static_cast<double>(travelDistance));
  const uint32_t backwards = launch.ownerMode == 3 || record.ownerMode == 1 ? 1u : 0u;
  // The count includes the hit kart when hitKart counted it on this device, so a direct hit
  // reports 1 rather than 0.
  postWeaponHit(kart, backwards, static_cast<uint32_t>(ricochetCount), travelDistance, victimState);
  // Played at the kart, since the bubble itself may already be parked.
  presentation.play(BubbleEffectValues::kTransition, *kart.getWorldTransform());
  kart.getAudio().postEvent(kCueHit, KartAudio::kNone, kCueHit, KartAudio::kNone, 8, 1, 2);
}

// The quiet way out: trails stop and the bubble is parked, without the burst and end sound of
// clearState.
void RicochetProjectilePowerupComponent::resetState() {
  presentation.stopTrails();
  verticalSpeed = 0.0f;
  park();
}

void RicochetProjectilePowerupComponent::clearState() {
  presentation.stopTrails();
  // Played before park(), so the burst takes the frame in which the bubble ended.
  presentation.play(BubbleEffectValues::kBurst, frame());
  presentation.endSound(kCueEnd);
  park();
}
