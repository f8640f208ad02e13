// The trap bubble: launch, riding, release, surface probe, hits and end of life.
#include "weapons/weapons/oil_splat_powerup_component.h"

#include "base/core/kt_log.h"
#include "base/math/kt_math.h"
#include "camera_audio/audio/audio_event_player.h"
#include "framework/game_clock.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart/kart_hits.h"
#include "kart/kart_physics.h"
#include "kart/kart_system.h"
#include "kart/weapon_ray_cast.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_contact.h"
#include "track/surface_material_properties.h"
#include "progression/entrants/entrant.h"
#include "weapons/powerups/powerup_message_handlers.h"
#include "weapons/projectiles/shockwave_powerup_component.h"
#include "weapons/weapons/race_system_weapons.h"
#include "world/camera/kt_camera_component.h"

#include <cmath>
#include <cstring>

// Runs the trap bubble through its stages: it either rides behind its owner and is then released,
// or is lobbed forwards at once, then falls if there is no ground, and finally rests on a surface.
// The owner's device probes, falls and settles, and sends states while the bubble is loose; other
// devices smooth those states in updateState(). The flags attached, falling, fixed and
// thrownForwards choose the path, and fixed ends both probing and sending. A hit sets a flag, and
// the next updateState() removes the bubble. launchWeapon() relies on clearState() having restored
// the size of an earlier launch.
KT_DEFINE_TYPE(OilSplatPowerupComponent, "OilSplat", &WeaponPowerupComponent::s_typeInfo);

namespace {
// load() stores entry e in effects[e], so changing the order here would give every effect slot
// another effect.
const char* const kOilSplatEffectKeys[5] = {"Burst", "Trail", "Transition", "Ribbon", "Ribbon2"};

// Returns a + b * s and keeps the w of a, so a point stays a point; s = -1 subtracts.
KtVector4 add(const KtVector4& a, const KtVector4& b, float s) { return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w}; }
float dot(const KtVector4& a, const KtVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
KtVector4 cross(const KtVector4& a, const KtVector4& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f}; }
// A vector too short to have a direction becomes world up, so callers get a unit vector instead of
// a division by zero.
KtVector4 unit(const KtVector4& v) {
  const float l = std::sqrt(dot(v, v));
  return l > 1e-6f ? KtVector4{v.x / l, v.y / l, v.z / l, 0.0f} : KtVector4{0.0f, 1.0f, 0.0f, 0.0f};
}

// Right and forward around up, forward kept as close to the old one as possible.
void rebuildAxes(KtMatrix4& m, const KtVector4& up) {
  const KtVector4 u = unit(up);
  // Removes the part of the old forward axis that runs along the new up. If nothing is left, the
  // two were parallel, and a world axis supplies the direction: x, or z when up itself lies close
  // to x.
  KtVector4 forward = add(m.col[2], u, -dot(m.col[2], u));
  if (dot(forward, forward) < 1e-8f) forward = std::fabs(u.x) < 0.9f ? cross(KtVector4{1.0f, 0.0f, 0.0f, 0.0f}, u) : cross(KtVector4{0.0f, 0.0f, 1.0f, 0.0f}, u);
  forward = unit(forward);
  // Up cross forward gives right: (0, 1, 0) and (0, 0, 1) give (1, 0, 0). Swapping the operands
  // would mirror the frame. The position column is left alone.
  m.col[0] = cross(u, forward);
  m.col[1] = u;
  m.col[2] = forward;
}

// The physics world's answer: track collision and world objects, mask 3.
bool physicsProbe(void* context, const KtVector4& from, const KtVector4& to, OilSplatPowerupComponent::SurfaceHit& out) {
  WeaponRayHit hit;
  if (!weaponCastRay(static_cast<KtPhysicsWorld*>(context), from, to, 3, hit)) return false;
  out.position = hit.position;
  out.normal = hit.normal;
  out.driveable = hit.driveable();
  return true;
}
} // namespace

KtMatrix4 OilSplatPowerupComponent::kartFrame(const Kart& kart) {
  // a kart without a body yet (a remote one, or before the race) stands where its object does
  return kart.getPhysics().body != nullptr ? kart.getPhysics().getTransform() : *kart.getWorldTransform();
}

OilSplatTuning& OilSplatTuning::get() {
  static OilSplatTuning tuning;
  return tuning;
}

void OilSplatTuning::load() {
  OilSplatTuning& t = get();
  t.ownerCooldown = RaceSystemWeapons::gameValue("weapon.oilsplat.onSpawn.ownerCooldown");
  t.radius = RaceSystemWeapons::gameValue("weapon.oilsplat.onCreation.phantomGeometryRadius");
  t.halfLength = RaceSystemWeapons::gameValue("weapon.oilsplat.onCreation.phantomGeometryHalfLength");
  t.surfaceDistance = RaceSystemWeapons::gameValue("weapon.oilsplat.onSpawn.surfacedistance");
  t.forwardsSpeed = RaceSystemWeapons::gameValue("weapon.oilsplat.onSpawn.forwardsspeed");
  t.launchAngle = RaceSystemWeapons::gameValue("weapon.oilsplat.onSpawn.launchangle");
  t.launchRange = RaceSystemWeapons::gameValue("weapon.oilsplat.onSpawn.launchRange");
  t.gravityScale = RaceSystemWeapons::gameValue("weapon.oilsplat.onSpawn.gravityScale");
  t.scaleDuration = RaceSystemWeapons::gameValue("weapon.oilsplat.onSpawn.scaleDuration");
  t.attachTime = RaceSystemWeapons::gameValue("weapon.oilsplat.onSpawn.attachTime");
  t.behindDistance = RaceSystemWeapons::gameValue("weapon.oilsplat.onSpawn.behindDistance");
  t.trapSeparation = RaceSystemWeapons::gameValue("team_modifiers.TripleBubbleTrap.trapSeparation");
  const GameValueEntry* offset = GameValueDatabase::findValue("team_modifiers.TripleBubbleTrap.overrideOffset");
  const KtVector<float>* list = offset != nullptr ? GameValueFloatList::getList(offset->value) : nullptr;
  // A missing list or a short one leaves the remaining offsets at 0.
  for (uint32_t i = 0; i < 3; ++i) t.overrideOffset[i] = list != nullptr && i < list->count() ? (*list)[i] : 0.0f;
  t.scaleGraph = GameValueDatabase::findValue("weapon.oilsplat.onSpawn.scaleGraph");
  t.forwardsScaleGraph = GameValueDatabase::findValue("weapon.oilsplat.onSpawn.forwardsScaleGraph");
  for (uint32_t e = 0; e < 5; ++e) t.effects[e].load("bubbletrap", kOilSplatEffectKeys[e]);
  t.bloom = RaceSystemWeapons::gameValue("weapon.bubbleBloom.active.TrapBubbleBloomModifier");
}

OilSplatPowerupComponent::OilSplatPowerupComponent(RaceSystemWeapons* weapons, KtPhysicsWorld* world)
    : WeaponPowerupComponent(weapons, world) {
  weaponType = kWeaponOilSlick;
  // Without an audio player soundObject stays null, which is why the later moves test it first.
  if (AudioEventPlayer* player = AudioEventPlayer::get()) soundObject = player->createSoundObject("BubbleTrap", -1, 0, 0);
}

OilSplatPowerupComponent::~OilSplatPowerupComponent() {
  if (soundObject != nullptr)
    if (AudioEventPlayer* player = AudioEventPlayer::get()) player->releaseSoundObject(soundObject);
  for (ParticleEffectHandle& effect : effects) effect.release();
}

// lastTransform is set along with transform, so a jump to a new place does not look like movement
// since the last step.
void OilSplatPowerupComponent::setTransform(const KtMatrix4& m) {
  transform = m;
  lastTransform = m;
  body.moveTo(m);
}

bool OilSplatPowerupComponent::probe(const KtVector4& from, const KtVector4& to, SurfaceHit& out) {
  // Cleared first, so a miss does not leave an older hit in out. A probe function set on the
  // component takes the place of the physics world.
  out = SurfaceHit();
  return m_probe != nullptr ? m_probe(m_probeContext, from, to, out) : physicsProbe(physicsWorld, from, to, out);
}

// The lob's speeds; false (logged) when the angle leaves no finite speed: the bubble is dropped.
bool OilSplatPowerupComponent::chooseLob(float& verticalSpeed, float& forwardSpeed) const {
  const OilSplatTuning& t = OilSplatTuning::get();
  // Solves the level range formula, range = v * v * sin(2 * angle) / g, for v: at 45 degrees, a
  // range of 20 and a gravity scale of 1, v is the root of 196.2, about 14.0.
  const float g = 9.81f * t.gravityScale;
  const float theta = t.launchAngle * KtMath::kPi / 180.0f;
  const float sin2 = std::sin(2.0f * theta);
  // -1 marks an angle with no solution, such as 90 degrees, where the sine is practically 0. The
  // negated test below also catches a NaN, which fails every comparison.
  const float v = sin2 > 1e-6f ? std::sqrt(g * t.launchRange / sin2) : -1.0f;
  if (!(v >= 0.0f) || !std::isfinite(v)) {
    KtLog::warning("GAME", "Weapons: a launch angle of %.1f degrees gives no lob; the bubble is dropped\n", static_cast<double>(t.launchAngle));
    return false;
  }
  forwardSpeed = v * std::cos(theta);
  verticalSpeed = t.forwardsSpeed * std::sin(theta);
  return true;
}

void OilSplatPowerupComponent::placeTriple(const Entrant* entrant) {
  // Slot 0 is a single bubble and keeps the offset launchWeapon() has already set; the other slots
  // replace it. thrownForwards has to be decided before this call, as it selects the height and
  // the distance behind.
  const uint32_t slot = launch.extra;
  if (slot == 0) return;
  const OilSplatTuning& t = OilSplatTuning::get();
  const float k = entrant != nullptr ? 1.1f * entrant->playModifierData.getValue(kTrapSizeModifier) : 1.0f;
  // Sideways steps by slot: with a separation of 4 and a size modifier of 1, k is 1.1, so slots 1
  // and 2 sit at +2.2 and -2.2, slot 3 in the middle, and slots 4 and 5 at +4.4 and -4.4. A slot
  // past the table gets no sideways step.
  const float steps[6] = {0.0f, 0.5f, -0.5f, 0.0f, 1.0f, -1.0f};
  const float s = slot < 6 ? t.trapSeparation * k * steps[slot] : 0.0f;
  ownerOffset = thrownForwards != 0 ? KtVector4{s + t.overrideOffset[0], t.overrideOffset[1] + 1.5f, 0.0f, 0.0f}
                                    : KtVector4{s + t.overrideOffset[0], t.overrideOffset[1], t.overrideOffset[2], 0.0f};
}

void OilSplatPowerupComponent::launchWeapon() {
  const OilSplatTuning& t = OilSplatTuning::get();
  Kart* owner = launch.owner;
  const Entrant* entrant = owner != nullptr ? owner->getEntrant() : nullptr;
  hit = 0;
  carryFactor = 1.9f;
  if (entrant != nullptr) {
    const float m = entrant->playModifierData.getValue(kTrapSizeModifier) * entrant->getPerkValue(kTrapSizePerk);
    // rescaled tells clearState() to restore the default size. A larger bubble is also carried
    // further back: m = 2 makes the factor 2.2.
    if (m != 1.0f) sizeMultiplier = m, rescaled = 1, carryFactor = 1.1f * m;
  }
  smoothing.reset();
  ownerCooldown = t.ownerCooldown;
  scaleTime = scale = 0.0f;
  // One unit up and some way behind, measured in the owner's axes.
  ownerOffset = {0.0f, 1.0f, -carryFactor * t.behindDistance, 0.0f};
  const KtMatrix4 ownerAt = owner != nullptr ? kartFrame(*owner) : activeTransform();
  if (soundObject != nullptr)
    if (AudioEventPlayer* player = AudioEventPlayer::get()) player->moveSoundObject(soundObject, ownerAt.col[3]);
  float vertical = 0.0f, forward = 0.0f;
  // chooseLob() stands last in the condition, so its warning appears just when a lob was really
  // wanted. If it fails, the bubble takes the ordinary path behind the kart.
  const bool lob = (launch.ownerMode == 1 || launch.ownerMode == 2) && entrant != nullptr &&
                   entrant->writablePerkFlag(kLobPerkFlag) && chooseLob(vertical, forward);
  thrownForwards = lob ? 1 : 0;
  attached = lob ? 0 : 1;
  attachTimeLeft = lob ? 0.0f : t.attachTime;
  // Built from the owner's forward and up axes, so a throw from a slope leaves tilted with the
  // kart. The owner's own speed is not added.
  velocity = lob ? add(KtVector4{ownerAt.col[2].x * forward, ownerAt.col[2].y * forward, ownerAt.col[2].z * forward, 0.0f}, ownerAt.col[1], vertical)
                 : KtVector4{};
  if (lob) {
    ticket.registerPaced(kTicketKind);
    ticket.requestSend();  // the throw goes out on the next frame
    startTrails(ownerAt);
  }
  postCue(soundObject, lob ? kCueLob : kCueDrop);
  placeTriple(entrant);
  KtMatrix4 m = ownerAt;
  // Turns the offset from the owner's axes into a world position. The rotation is taken over
  // unchanged from the owner.
  m.col[3] = add(add(add(ownerAt.col[3], ownerAt.col[0], ownerOffset.x), ownerAt.col[1], ownerOffset.y), ownerAt.col[2], ownerOffset.z);
  m.col[3].w = 1.0f;
  fixed = 0;
  falling = 0;
  // Gravity pulls along the owner's down axis at the moment of launch, and fall() keeps that
  // direction for the whole flight, whichever way the road turns. A scale of 2 gives 19.62.
  launchGravity = {ownerAt.col[1].x * -9.81f * t.gravityScale, ownerAt.col[1].y * -9.81f * t.gravityScale,
                   ownerAt.col[1].z * -9.81f * t.gravityScale, 0.0f};
  // Three shapes share the body: a sphere in the weapon group, a solid cylinder that reports
  // terrain contacts to onContact(), and a solid tagged sphere. The size multiplier scales the
  // radii, while the cylinder's half length stays as tuned.
  WeaponBodyShape shapes[3];
  shapes[kPhantomSphere].radius = t.radius * sizeMultiplier;
  shapes[kPhantomSphere].group = WeaponBody::kWeaponGroup;
  shapes[kContactCylinder].kind = WeaponBodyShape::kCylinder;
  shapes[kContactCylinder].radius = t.radius * sizeMultiplier;
  shapes[kContactCylinder].halfLength = t.halfLength;
  shapes[kContactCylinder].group = WeaponBody::kTerrainGroup;
  shapes[kContactCylinder].solid = 1;
  shapes[kContactCylinder].reports = 1;
  shapes[kTrapSphere].radius = t.radius * sizeMultiplier;
  shapes[kTrapSphere].group = WeaponBody::kTagGroup;
  shapes[kTrapSphere].tag = KtPhysics::makeTag("TRAP");
  shapes[kTrapSphere].solid = 1;
  (void)body.build(physicsWorld, shapes, 3, reinterpret_cast<uintptr_t>(parent), m, this);  // logged; no body touches nothing
  setTransform(m);
  applyTransform();
}

void OilSplatPowerupComponent::onContact(const KtPhysicsContact& contact, uint32_t frameStamp, bool isNew) {
  (void)frameStamp, (void)isNew;
  // Contacts of the two spheres are ignored here, as are all contacts once the bubble is fixed.
  // The cylinder may be either side of the pair, so the surface material is read from the opposite
  // one.
  const KtPhysicsGeometry* cylinder = body.geometry(kContactCylinder);
  if (fixed != 0 || cylinder == nullptr || (contact.geometryA != cylinder && contact.geometryB != cylinder)) return;
  const bool first = contact.geometryA == cylinder;
  const SurfaceMaterialProperties* surface = SurfaceMaterialProperties::get(first ? contact.materialB : contact.materialA);
  if (surface == nullptr || surface->driveable == 0) return;
  // landing: up along the normal out of the surface (the step's points from the second geometry
  // into the first); the next probe fixes it there
  rebuildAxes(transform, first ? contact.normal : KtVector4{-contact.normal.x, -contact.normal.y, -contact.normal.z, 0.0f});
  // Landing changes the axes and ends the trails but does not set fixed; settle() does that. The
  // axes last until then because updateState() reads back the position alone from the body.
  lastTransform = transform;
  stopTrails();
  ++landings;
}

void OilSplatPowerupComponent::resetState() {
  // Moves the bubble to the parking place and stops its simulation, so an idle one neither falls
  // nor stays on the track. The network ticket is given back as well.
  KtMatrix4 parked;
  parked.col[3] = {WorldObjectSpawnSystem::kParked, WorldObjectSpawnSystem::kParked, WorldObjectSpawnSystem::kParked, 1.0f};
  setTransform(parked);
  body.setSimulated(false);
  attached = fixed = falling = thrownForwards = hit = 0;
  smoothing.reset();
  setParentTracking(false);
  velocity = KtVector4{};
  surfaceDistance = 0.0f;
  for (uint8_t& h : probeHits) h = 0;
  ticket.unregister();
}

void OilSplatPowerupComponent::clearState() {
  // launchWeapon() writes sizeMultiplier only when the size differs from 1, so without this the
  // next ordinary bubble would inherit the old size.
  if (rescaled != 0) sizeMultiplier = kDefaultSize, rescaled = 0;
  ticket.unregister();
  setParentTracking(false);
  postCue(soundObject, kCueEnd);
  playEffect(kBurst, transform);
  stopTrails();
}

void OilSplatPowerupComponent::followOwner() {
  const Kart* owner = launch.owner;
  // Without an owner the bubble stays where it is until attachTimeLeft runs out.
  if (owner == nullptr) return;
  const KtMatrix4 o = kartFrame(*owner);
  KtMatrix4 m = o;
  m.col[3] = add(add(add(o.col[3], o.col[0], ownerOffset.x), o.col[1], ownerOffset.y), o.col[2], ownerOffset.z);
  m.col[3].w = 1.0f;
  transform = m;
}

void OilSplatPowerupComponent::updateState(float dt) {
  // hitKart() and applyRemoteHit() merely set this flag. The removal waits for this point, so the
  // bubble is not taken away in the middle of a contact poll.
  if (hit != 0) {
    hit = 0;
    despawn();
    return;
  }
  const bool local = isOwnerLocal();
  if (attached != 0) {
    attachTimeLeft -= dt;
    // From its release the bubble tracks what it rests on. The owner's cooldown starts to run down
    // at this moment too, not while the bubble rides behind the kart.
    if (attachTimeLeft <= 0.0f) attached = 0, setParentTracking(true);
  }
  if (attached != 0) {
    followOwner();
  } else {
    ownerCooldown = ownerCooldown - dt > 0.0f ? ownerCooldown - dt : 0.0f;
    if (local && fixed == 0 && body.isSimulated()) body.readBack(transform.col[3], velocity);  // where the step left it
    // The order matters: the body's position is read back first, the ground is probed from there,
    // and gravity is added only if the probe did not fix the bubble.
    if (local && fixed == 0) probeSurface();
    if (!isLive() && instance != nullptr) return;  // the probe met a surface it cannot rest on
    if (local && fixed == 0 && (falling != 0 || thrownForwards != 0)) fall(dt);
  }
  // On other devices the smoothed transform replaces the old one when getTransform() answers 1;
  // otherwise the bubble keeps its last place.
  if (!local && attached == 0) {
    KtMatrix4 smoothed;
    smoothing.updateTransform(transform, dt, GameClock::getRaceTime());
    if (smoothing.getTransform(smoothed) == 1) transform = smoothed;
  }
  if (attached == 0) {
    if (fixed == 0) moveTrails(transform);
    if (soundObject != nullptr)
      if (AudioEventPlayer* player = AudioEventPlayer::get()) player->moveSoundObject(soundObject, transform.col[3]);
  }
  pollHits();
  sampleScale(dt);
  // The parent's movement is applied once and the flag cleared, or the same movement would be
  // added again on the next step.
  if (parentMoved != 0) {
    KtMatrix4::multiply(transform, parentDelta, transform);
    parentMoved = 0;
  }
  applyTransform();
  // A bubble at rest has no more motion to send: settle() has already sent the final state
  // reliably. Copies on other devices do not send at all.
  if (!local || fixed != 0) {
    ticket.unregister();
    return;
  }
  ticket.registerPaced(kTicketKind);
  if (ticket.queued == 0) ticket.requestSend();  // the limiter grants a queued one at its kind's rate
  ticket.pace(dt, kSendInterval);
  if (ticket.maySend == 0) return;
  // Sent unreliably, since the next paced state replaces a lost one. markSent() follows the send,
  // so the ticket counts states that really went out.
  sendState(false);
  ticket.markSent();
}

void OilSplatPowerupComponent::probeSurface() {
  const OilSplatTuning& t = OilSplatTuning::get();
  const KtVector4 p = transform.col[3];
  // The probes start one unit ahead, behind, right and left of the centre and run along the
  // bubble's own down axis, so they also find the road on a bank or a loop.
  const KtVector4 down{-transform.col[1].x, -transform.col[1].y, -transform.col[1].z, 0.0f};
  const KtVector4 starts[4] = {add(p, transform.col[2], 1.0f), add(p, transform.col[2], -1.0f), add(p, transform.col[0], 1.0f),
                               add(p, transform.col[0], -1.0f)};
  SurfaceHit hits[4];
  uint32_t count = 0;
  bool lastDriveable = false;
  for (uint32_t i = 0; i < 4; ++i) {
    probeHits[i] = probe(starts[i], add(starts[i], down, t.surfaceDistance), hits[i]) ? 1 : 0;
    if (probeHits[i] != 0) ++count, lastDriveable = hits[i].driveable;
  }
  // Three of four hits are enough to rest, so one probe may hang over an edge; with two the bubble
  // falls. The surface type is taken from the last probe that hit: with hits on 0, 1 and 3, probe
  // 3 decides.
  if (count >= 3) {
    if (!lastDriveable) {
      KtLog::outputArgs("GAME", "Weapons: a trap bubble of kart %d met a surface it cannot rest on\n",
                        launch.owner != nullptr ? launch.owner->getIndex() : -1);
      despawn();
      return;
    }
    settle(hits, starts);
    return;
  }
  // over a gap: fall, upright to the ground far below when it can be driven on
  falling = 1;
  SurfaceHit below;
  // This ray runs along world down, not along the bubble's down axis, and its reach is 1000 units.
  const bool found = probe(p, add(p, KtVector4{0.0f, -1.0f, 0.0f, 0.0f}, 1000.0f), below) && below.driveable;
  rebuildAxes(transform, found ? below.normal : KtVector4{0.0f, 1.0f, 0.0f, 0.0f});
}

// The owner's device adds the launch gravity. A bubble with a body falls in the simulation: the
// step moves it, and the road stops its contact cylinder; one without moves by hand.
void OilSplatPowerupComponent::fall(float dt) {
  // Velocity first, then position. With a scale of 1 each step of 1/60 s adds about 0.16 of speed.
  velocity = add(velocity, launchGravity, dt);
  if (!body.exists()) {
    transform.col[3] = add(transform.col[3], velocity, dt);
  } else if (!body.isSimulated()) {
    // The first falling step hands the velocity to the simulation. After that updateState() reads
    // back what the step made of it, and gravity is added on top.
    body.setSimulated(true, velocity);
  } else {
    body.setVelocity(velocity);
  }
}

// Expects at least three hits, as probeSurface() ensures; with none, nearest would keep its huge
// start value and throw the bubble far away.
void OilSplatPowerupComponent::settle(const SurfaceHit* hits, const KtVector4* starts) {
  const OilSplatTuning& t = OilSplatTuning::get();
  float nearest = 1e38f;
  for (uint32_t i = 0; i < 4; ++i) {
    if (probeHits[i] == 0) continue;
    // Compares squared distances from each probe's start and takes the root once at the end.
    // Probes that missed are skipped because their position holds no hit.
    const KtVector4 d = add(hits[i].position, starts[i], -1.0f);
    if (dot(d, d) < nearest) nearest = dot(d, d);
  }
  surfaceDistance = std::sqrt(nearest);
  fixed = 1;
  falling = 0;
  velocity = KtVector4{};
  body.setSimulated(false);  // at rest: moved only with the surface it rests on
  // rest surfaceDistance above the nearest hit
  transform.col[3] = add(transform.col[3], transform.col[1], -(surfaceDistance - t.surfaceDistance));
  postFixed(transform.col[3]);
  // Sent after fixed and the corrected position are set, so receivers get the resting place. It
  // goes reliably because updateState() stops sending from here on.
  sendState(true);
  stopTrails();
}

// Called from settle() on the owner's device and from applyNetworkState() on the others, so
// listeners on each of them hear of the fixed bubble.
void OilSplatPowerupComponent::postFixed(const KtVector4& position) {
  KtLog::outputArgs("GAME", "Weapons: trap bubble of kart %d fixed at (%.2f, %.2f, %.2f)\n", launch.owner != nullptr ? launch.owner->getIndex() : -1,
                    static_cast<double>(position.x), static_cast<double>(position.y), static_cast<double>(position.z));
  MessageSystem* bus = MessageSystem::get();
  if (bus == nullptr) return;
  TrapBubbleFixedMessage message{};
  message.owner = launch.owner;
  message.position = {position.x, position.y, position.z, 1.0f};
  bus->post(&message.header, "TRAPBUBBLEFIXED", sizeof(message));
}

void OilSplatPowerupComponent::pollHits() {
  body.moveTo(transform);  // where this step's carry, fall or smoothing left it
  WeaponBodyContact touching[16];
  // Looks at no more than 16 contacts in a step.
  const uint32_t n = body.gather(0, touching, 16);
  for (uint32_t i = 0; i < n; ++i) {
    Kart* kart = touching[i].kart;
    if (kart == nullptr || kart->getGhostFlags().isGhosted()) continue;
    // the owner drives through its own bubble while it rides behind and during the cooldown
    if (kart == launch.owner && (attached != 0 || ownerCooldown > 0.0f)) continue;
    (void)hitKart(*kart);
    // One kart per step: the poll ends here whatever hitKart() answers, and a weapon touched in
    // the same step is not looked at.
    return;
  }
  // a safety car, a bottle rocket (or its cork) or a shockwave simulated here bursts the bubble
  for (uint32_t i = 0; i < n; ++i) {
    WeaponPowerupComponent* other = touching[i].weapon;
    // The other weapon has to be live, not already being removed, and simulated on this device, so
    // the device that owns it reports the clash.
    if (other == nullptr || other == this || !other->isLive() || other->removing != 0 || !other->isOwnerLocal()) continue;
    const int32_t type = other->weaponType;
    if (type != kWeaponSafetyCar && type != kWeaponShockwave && type != kWeaponBottleRocket) continue;
    // The runtime type is checked before the cast; isWeaponImmune() then decides whether the wave
    // spares this bubble.
    if (type == kWeaponShockwave && KtObjectTypeInfo::isA(other->getType(), &ShockwavePowerupComponent::s_typeInfo) &&
        static_cast<const ShockwavePowerupComponent*>(other)->isWeaponImmune(*this))
      continue;  // the owner's young weapons and karts the wave does not list are spared
    reportWeaponClash(*other);
    despawn();
    return;
  }
}

int32_t OilSplatPowerupComponent::hitKart(Kart& kart) {
  if (thrownForwards != 0 && !isOwnerLocal()) return 1;  // its own device decides
  if (thrownForwards == 0 && !kart.isLocal()) return 0;    // the victim's device takes it
  const float zero[3] = {};
  PowerupMessageHandlers::sendWeaponHit(this, kart, launch, zero);
  // Defers the removal to the next updateState(), as pollHits() is still working with this bubble.
  hit = 1;
  return 1;
}

void OilSplatPowerupComponent::applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& position, uint32_t victimState) {
  (void)record, (void)position;
  KtLog::outputArgs("GAME", "Weapons: trap bubble of kart %d hits kart %d\n", launch.owner != nullptr ? launch.owner->getIndex() : -1,
                    kart.getIndex());
  if (MessageSystem* bus = MessageSystem::get()) {
    WeaponHitMessage post{};
    post.kind = static_cast<uint32_t>(launch.kind);
    post.attacker = launch.owner;
    post.victim = &kart;
    // The message tells listeners whether the bubble was thrown and whether it was already at rest
    // when it hit.
    post.altFire = thrownForwards;
    post.words[0] = fixed;
    post.words[1] = 0;
    post.words[2] = launch.netTag;
    post.flags = victimState;
    bus->post(&post.header, "WEAPONHIT", sizeof(post));
  }
  playEffect(kTransition, *kart.getWorldTransform());
  postCue(soundObject, kCueHit);
  // The bubble ends on this device too, at its next update.
  hit = 1;
}

void OilSplatPowerupComponent::applyNetworkState(const WeaponNetState& state) {
  // The owner's own simulation is the source of these states, so one that comes back is ignored.
  if (isOwnerLocal()) return;
  NetKinematicState received;
  received.time = state.time;
  received.position = {state.transform.col[3].x, state.transform.col[3].y, state.transform.col[3].z, 0.0f};
  received.orientation = KtCameraMath::quaternionOf(state.transform);
  received.velocity = state.velocity;
  received.flag = state.fixed;  // at rest: no motion to continue
  // A refused state changes neither the velocity nor fixed. An accepted one does not write
  // transform here; updateState() takes it from the smoothing.
  if (smoothing.addState(received) != 0) return;  // logged there
  velocity = state.velocity;
  // The test for fixed == 0 lets the message and the end of the trails happen once, even if
  // several resting states arrive.
  if (state.fixed && fixed == 0) {
    fixed = 1;
    postFixed(state.transform.col[3]);
    stopTrails();
  }
}

void OilSplatPowerupComponent::applyTransform() {
  lastTransform = transform;
  body.moveTo(transform);
  RaceObjectControl* control = system != nullptr ? system->getObjectControl() : nullptr;
  if (control != nullptr && instance != nullptr && instance->object != nullptr) {
    // Scales a copy, so that the size does not enter transform, where it would build up with each
    // update and spread to the probes and the states sent out.
    KtMatrix4 scaled = transform;
    // A scale of 0 counts as 1: scale 0 with a multiplier of 2 shows twice the size, and scale 0.5
    // with the same multiplier shows normal size. The position column is not scaled.
    const float s = (scale > 0.0f ? scale : 1.0f) * sizeMultiplier;
    for (int i = 0; i < 3; ++i) scaled.col[i] = {transform.col[i].x * s, transform.col[i].y * s, transform.col[i].z * s, 0.0f};
    control->setTransform(instance->object, scaled);
  }
}

void OilSplatPowerupComponent::sendState(bool reliable) {
  WeaponNetState state;
  state.transform = transform;
  state.velocity = velocity;
  // Stamped with the race time, the same clock that drives the smoothing on the receiving side.
  state.time = GameClock::getRaceTime();
  state.fixed = fixed != 0;
  PowerupMessageHandlers::sendWeaponState(*this, state, reliable);
}
