// The power-up effects on the user's kart: bottle rocket, Tailwind and position advance.
#include "kart/kart_powerup_effects.h"

#include "base/core/kt_log.h"
#include "framework/game_clock.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/osd_screen_fade_data.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "kart/placed_world_objects.h"
#include "kart/powerup_net_message.h"
#include "kart/teleport_exit_finder.h"
#include "kart/weapon_launcher.h"
#include "progression/entrants/entrant.h"
#include "progression/powerups/powerup_actions.h"

namespace {
// The position advance pairs the fade to 1 in its update() with fades to 0 in onTeleportExit() and
// stop(), so a change to one side has to be matched on the other.
void postScreenFade(const Entrant* entrant, float from, float to, float time) {
  OsdScreenFadeData fade;
  fade.entrant = entrant;
  fade.startOpacity = from;
  fade.targetOpacity = to;
  fade.duration = time;
  fade.colour = 0xFFFFFFFFu;  // a white flash
  postScreenFadeRequest(fade);
}

// The header is the struct's first member, so its address is also that of the whole message, and
// the size given to post() takes in the payload behind it. onKartCollision() reads its record back
// by the same layout. Without a bus the request is dropped.
void postForceVisible(const Kart& kart, bool visible) {
  MessageSystem* bus = MessageSystem::get();
  if (bus == nullptr) return;
  struct {
    MessageRecord header;
    uint32_t kart;
    uint8_t visible;
  } message{{}, static_cast<uint32_t>(kart.getIndex()), visible ? uint8_t{1} : uint8_t{0}};
  bus->post(&message.header, "FORCEKARTVIS", sizeof(message));
}

void screenEffect(const Kart& kart, int32_t kind) {
  if (PowerupActions* manager = PowerupActions::installed()) manager->playScreenEffect(kart.getEntrant(), kind);
}

// The tailwind perk multiplier; an absent perk value would read 0 and pin the top speed at 0.
float tailwindPerk(const Entrant* entrant) {
  const GameValueEntry* entry = GameValueDatabase::findValue("perks_property_base.powerups.multiplier_tailwind");
  if (entry == nullptr || entry->value == nullptr) {
    KtLog::outputArgs("GAME", "Tailwind: entrant %u has no tailwind perk multiplier; 1 is used\n", entrant != nullptr ? entrant->id : 0u);
    return 1.0f;
  }
  return KartParameterTable::readNumber(entry);
}
} // namespace

// Bottle rocket.

void KartBottleRocketEffect::start(const WeaponLaunchRecord& start) {
  if (kart == nullptr) return;
  // Copied because the launch comes later: update() counts the wind-up down and launch() spawns
  // from this copy.
  record = start;
  // A start during a wind-up begins it afresh, since launched, active and windUpTime are all set
  // again.
  launched = false;
  kart->getCues().gesture = 28;
  kart->setPowerupEffectActive(true);
  kart->setForceFeedbackEffect(Kart::kFeedbackBottleRocket, 1.0f);
  kart->getCues().effect("playBottleRocketPress");
  kart->getCues().effect("playDustBurst");
  kart->getAudio().postEvent(74, KartAudio::kNone, KartAudio::kNone, KartAudio::kNone, 7, 2, 3);
  active = true;
  kart->getPhysics().restoreCollisionGroups();
  windUpTime = 0.6f;
}

void KartBottleRocketEffect::update(float dt) {
  if (!active || kart == nullptr) return;
  // Clamps to exactly 0, the value the next line compares with. From 0.6 in steps of 0.25 the
  // timer reads 0.35, 0.1 and 0, so the launch comes on the third update.
  windUpTime = windUpTime - dt > 0.0f ? windUpTime - dt : 0.0f;
  if (windUpTime == 0.0f && !launched) launch();
  // The weapon holding the kart would hear of the launch here; it is not here yet.
}

void KartBottleRocketEffect::launch() {
  if (!active) return;
  // The timer and the network event both end up here. Clearing active first lets whichever comes
  // second return at the check above, so one start gives one rocket.
  active = false;
  launched = true;
  if (WeaponLauncher* launcher = WeaponLauncher::installed()) (void)launcher->spawnWeapon(8, record);
  // A record without an owner still spawns the weapon; just the owner's press effect and screen
  // effect are skipped.
  if (record.owner != nullptr) {
    record.owner->getCues().effect("stopBottleRocketPress");
    screenEffect(*record.owner, record.kind);
  }
  kart->getCues().bloomPreset = 1;
}

// Ends a wind-up without spawning anything. After a launch it is still needed to end the force
// feedback, which launch() does not touch.
void KartBottleRocketEffect::stop() {
  if (record.owner != nullptr) record.owner->stopForceFeedbackEffect(Kart::kFeedbackBottleRocket);
  active = launched = false;
}

// Tailwind.

KartTailwindEffect::KartTailwindEffect() : m_collision(MessageDelegate::Callback::fromMember(this, &KartTailwindEffect::onKartCollision)) {
  // The bus is given the delegate's address, and a non-zero hash in the delegate is what
  // initialise() and the destructor take as the sign of a subscription.
  if (MessageSystem* bus = MessageSystem::get()) (void)bus->subscribe("KARTTOKARTCOLLISION", &m_collision);
}

KartTailwindEffect::~KartTailwindEffect() {
  // The bus was handed a pointer to m_collision, so the subscription has to end before that member
  // is destroyed.
  if (MessageSystem* bus = MessageSystem::get(); bus != nullptr && m_collision.hash != 0) bus->unsubscribe(m_collision.hash, &m_collision);
}

void KartTailwindEffect::initialise(Kart& owner) {
  kart = &owner;
  if (MessageSystem* bus = MessageSystem::get(); bus != nullptr && m_collision.hash == 0) (void)bus->subscribe("KARTTOKARTCOLLISION", &m_collision);
}

void KartTailwindEffect::start(const WeaponLaunchRecord& start) {
  if (kart == nullptr) return;
  // A second Tailwind ends the first in full, so the score field, the perk flag and the effects
  // see a stop before the new start. The lifetime begins anew and does not add up.
  if (active) stop();
  hitCount = 0;
  Entrant* entrant = kart->getEntrant();
  const float p = tailwindPerk(entrant);
  timeLeft = KartParameterTable::readNamed("powerups.tailwind.lifetime");
  // The perk scales speed and acceleration but neither turning nor lifetime. A perk of 1.5 with a
  // modifier of 1.2 gives 1.8.
  speedMultiplier = p * KartParameterTable::readNamed("powerups.tailwind.modifier");
  turnMultiplier = KartParameterTable::readNamed("powerups.tailwind.turnSpeedMult");
  accelerationMultiplier = p * KartParameterTable::readNamed("powerups.tailwind.acceleration");
  // A finished owner gets the bonus without these two sounds; a record with no owner counts as not
  // finished.
  if (start.owner == nullptr || !start.owner->hasFinished()) {
    kart->getAudio().postEvent(54, KartAudio::kNone, KartAudio::kNone, KartAudio::kNone, 7, 2, 3);
    kart->getAudio().postEvent(55, KartAudio::kNone, KartAudio::kNone, KartAudio::kNone, 7, 2, 3);
  }
  active = true;
  kart->getCues().effect("startTailwind");
  if (entrant != nullptr) entrant->score.tailwind = 1;
  screenEffect(*kart, kTailwind);
  if (entrant != nullptr) entrant->setReadablePerkFlag(35, true);
  postPerkEvent(entrant, 173);
}

void KartTailwindEffect::update(float dt) {
  if (!active || kart == nullptr) return;
  // Time is taken off before the multipliers are applied, so the update in which it runs out gives
  // no bonus.
  timeLeft -= dt;
  if (timeLeft <= 0.0f) {
    stop();
    return;
  }
  kart->applySpeedMultiplier(speedMultiplier);
  // Multiplied in at each update, not set once, so this relies on the handling's multipliers being
  // back at their base value by the next call: a factor of 1.2 applied twice on top of itself
  // would be 1.44.
  kart->getHandling().turnMultiplier() *= turnMultiplier;
  kart->getHandling().accelerationMultiplier() *= accelerationMultiplier;
  // An expired entry keeps its slot, so that a new contact with the same kart can reuse it.
  // hitCount therefore grows with the number of different karts hit.
  for (uint32_t i = 0; i < hitCount; ++i)
    if (recentHits[i].time > 0.0f) recentHits[i].time -= dt;
}

void KartTailwindEffect::stop() {
  // A repeated call returns here, so the flag is dropped and event 174 posted once per start.
  if (!active || kart == nullptr) return;
  kart->getCues().effect("stopTailwind");
  Entrant* entrant = kart->getEntrant();
  if (entrant != nullptr) entrant->score.tailwind = 0;
  kart->getAudio().postEvent(55, KartAudio::kNone, KartAudio::kNone, KartAudio::kNone, 7, 2, 3);
  timeLeft = 0.0f;
  // Forgetting the hits lets a kart touched late in this bonus be hit at once in the next one.
  hitCount = 0;
  active = false;
  if (entrant != nullptr) entrant->setReadablePerkFlag(35, false);
  postPerkEvent(entrant, 174);
}

void KartTailwindEffect::onKartCollision(MessageRecord* record) {
  struct Payload {
    MessageRecord header;
    Kart* a;
    Kart* b;
  };
  // The size test comes before the cast because a shorter record would be read past its end. A
  // kart that is not local reports no hits.
  if (kart == nullptr || !kart->isLocal() || !active || record->size < sizeof(Payload)) return;
  const auto* p = reinterpret_cast<const Payload*>(record);
  Kart* other = p->b;
  // Acts when this kart stands first in the message; a collision that lists it second is ignored
  // here.
  if (p->a != kart || other == nullptr) return;
  RecentHit* known = nullptr;
  for (uint32_t i = 0; i < hitCount; ++i)
    if (recentHits[i].kart == other) known = &recentHits[i];
  // Karts that keep touching would otherwise send a hit for each collision message. After a hit, a
  // contact 0.3 s later is ignored and one 0.6 s later counts again.
  if (known != nullptr && known->time > 0.0f) return;
  const Entrant* mine = kart->getEntrant();
  const Entrant* theirs = other->getEntrant();
  if (mine == nullptr || theirs == nullptr) return;
  // Team 0 means no team, so two karts that both have 0 can still hit each other.
  if (mine->team != 0 && mine->team == theirs->team) return;
  const WeaponLaunchRecord hit = WeaponLaunchRecord::build(*kart, kTailwind, static_cast<float>(GameClock::getRealTime()));
  if (known != nullptr) {
    known->time = 0.5f;
  } else if (hitCount < kMaxHits) {
    // Twelve karts fit. A thirteenth is still hit below, but as it is not remembered its next
    // contact hits it again without the pause.
    recentHits[hitCount++] = RecentHit{other, 0.5f};
  } else {
    KtLog::warning("GAME", "Tailwind: kart %d remembers %u hits already; kart %d may be hit again\n", kart->getIndex(), kMaxHits, other->getIndex());
  }
  const KtMatrix4 at = other->getPhysics().getTransform();
  // The fourth column of the transform is the translation, here of the kart that was hit.
  const float position[3] = {at.col[3].x, at.col[3].y, at.col[3].z};
  PowerupNetMessage message(22);  // no weapon: the kart hits
  KartPowerupMessages::sendWeaponHit(message, *other, hit, position);
}

// Position advance.

void KartPositionAdvanceEffect::start(const WeaponLaunchRecord& start) {
  if (active || kart == nullptr) return;
  stop();
  active = true;
  // Nothing moves yet: the next update() hands this request to enter(), which begins the phase.
  requestedPhase = kDematerialise;
  // the teleport exit placed with that index, else the placed object's own exit, else the last one
  const TeleportExitFinder* exits = TeleportExitFinder::get();
  const PlacedWorldObjects::PlacedObject* target = PlacedWorldObjects::getObjectByIndex(static_cast<int32_t>(start.netTag));
  if (const KtMatrix4* at = exits != nullptr ? exits->findExitTransform(start.netTag) : nullptr) exitTransform = *at, hasExit = true;
  else if (target != nullptr && target->hasTeleportExit) exitTransform = target->teleportExit, hasExit = true;
  if (!hasExit) {
    // never an exit: the kart comes back where it vanished, not at the world's origin
    exitTransform = *kart->getWorldTransform();
    KtLog::outputArgs("GAME", "Kart %d: a teleport without an exit reappears where it vanished\n", kart->getIndex());
  }
  record = start;
  // Controls stay off until enter() reaches kFullThrottle.
  kart->setControlsEnabled(0);
  fadeStarted = false;
  screenEffect(*kart, record.kind);
}

void KartPositionAdvanceEffect::drive() {
  KartHandling& h = kart->getHandling();
  h.driveState.setDirection(KartDriveState::kForward, kart->getParameters().getFloat(KartParam::handling_KCSV_gearShiftDelay));
  const float speed = KartParameterTable::readNamed("powerups.position_advance.maximumSpeedMultiplier");
  // The exit's third column is its forward axis. update() calls this throughout travel and full
  // throttle, so the velocity is overwritten each time and the kart holds the exit's direction.
  // The w is 0 because this is a direction, not a point.
  const KtVector4 f = exitTransform.col[2];
  h.setVelocity(KtVector4{f.x * speed, f.y * speed, f.z * speed, 0.0f});
}

// Runs the leaving steps of the old phase before the entering steps of the new one, so phase must
// not be assigned until the first block is done. Going from kDematerialise to kTravel, it moves
// the kart to the exit and announces the arrival, then freezes progress and starts driving.
void KartPositionAdvanceEffect::enter(int32_t next) {
  if (phase == kTravel) {
    KartPowerupMessages::sendTeleportReappear(*kart);
    // Lifts the freeze set on entering kTravel, and does so before the kart is placed.
    kart->getProgress().frozen = 0;
    kart->getProgress().placeAfterTeleport();
    if (MessageSystem* bus = MessageSystem::get()) {
      struct {
        MessageRecord header;
        Kart* kart;
        int32_t flag;
      } message{{}, kart, 0};
      bus->post(&message.header, "ENDTELEPORT", sizeof(message));
    }
  } else if (phase == kDematerialise) {
    kart->teleportTo(exitTransform);
    kart->resetState();  // the kart and its camera start afresh at the exit
    KartPowerupMessages::sendTeleportArrive(*kart);
  }
  phase = next;
  phaseTime = 0.0f;
  switch (next) {
  case kDematerialise:
    KartPowerupMessages::sendTeleportVanish(*kart);
    postPerkEvent(kart->getEntrant(), 146);
    break;
  case kTravel:
    kart->getProgress().frozen = 1;
    drive();
    break;
  case kFullThrottle:
    kart->setControlsEnabled(1);
    drive();
    postPerkEvent(kart->getEntrant(), 147);
    break;
  case kComplete:
    kart->getCues().effect("stopMaterialise");
    kart->lockPowerupUse(2.0f);
    // stop() overwrites phase with kFinished, so kComplete does not outlast this call, and
    // clearing active makes room for another start().
    stop();
    break;
  default: break;
  }
}

void KartPositionAdvanceEffect::initialise(Kart& owner) {
  kart = &owner;
  hasExit = false;
  m_dematerialiseTime = GameValueDatabase::findValue("powerups.position_advance.dematerialseTime");
  m_rematerialiseTime = GameValueDatabase::findValue("powerups.position_advance.rematerialseTime");
  m_fullThrottleTime = GameValueDatabase::findValue("powerups.position_advance.fullThrottleCompleteStateTime");
}

void KartPositionAdvanceEffect::update(float dt) {
  if (kart == nullptr) return;
  // A phase requested during one update is entered at the beginning of the next. The request is
  // cleared before enter() because that may write it again: kComplete ends in stop(), which leaves
  // kFinished in both fields, and the second test then finds nothing to do.
  if (requestedPhase != kNone && requestedPhase != phase) {
    const int32_t next = requestedPhase;
    requestedPhase = kNone;
    enter(next);
  }
  switch (phase) {
  case kDematerialise: {
    const float limit = KartParameterTable::readNumber(m_dematerialiseTime);
    // The fade lasts 0.3 s and begins 0.3 s before the phase ends, so the screen is covered when
    // the kart jumps. With a limit of 1 s it starts once phaseTime passes 0.7; with a limit under
    // 0.3 it starts on the first update. fadeStarted keeps it to one request.
    if (!fadeStarted && phaseTime > limit - 0.3f) {
      fadeStarted = true;
      postScreenFade(kart->getEntrant(), -1.0f, 1.0f, 0.3f);
    }
    if (phaseTime > limit) {
      requestedPhase = kTravel;
      fadeStarted = false;
    }
    break;
  }
  case kTravel:
    drive();
    if (phaseTime > KartParameterTable::readNumber(m_rematerialiseTime)) requestedPhase = kFullThrottle;
    break;
  case kFullThrottle:
    drive();
    if (phaseTime > KartParameterTable::readNumber(m_fullThrottleTime)) requestedPhase = kComplete;
    break;
  default: break;
  }
  // Added after the checks, so a phase just entered is first tested at time 0.
  phaseTime += dt;
}

void KartPositionAdvanceEffect::stop() {
  if (!active || kart == nullptr) return;
  active = false;
  KartPowerupMessages::sendTeleportReappear(*kart);
  postForceVisible(*kart, true);
  // Bits 0 and 2, the pair onTeleportBegin() clears. Setting them here brings the kart back into
  // view even when the advance is cut short.
  kart->getCues().visibilityFlags |= 0x5u;
  kart->getCues().effect("stopDematerialise");
  kart->getCues().effect("stopMaterialise");
  postScreenFade(kart->getEntrant(), -1.0f, 0.0f, 0.15f);
  // Both fields are set, so a request still pending from an interrupted phase is not carried out
  // by the next update().
  requestedPhase = phase = kFinished;
  fadeStarted = false;
}

// Takes the kart out of play. Damage, collision groups, forced visibility, the two visibility bits
// and the dematerialised flag are changed here and put back in onTeleportEnd(), so the two must be
// kept in step. It does not test active, since it also runs for karts whose effect was not started
// on this device.
void KartPositionAdvanceEffect::onTeleportBegin() {
  if (kart == nullptr) return;
  kart->getCues().effect("playDematerialise");
  kart->getAudio().startTeleport();
  kart->getDamage().setEnabled(false);
  kart->getDamage().canTakeDamage = false;
  kart->getPhysics().setCollisionGroup(7);
  kart->dematerialised = true;
  kart->bubbleTimer = kart->bubbleFadeTimer = 0.0f;
  kart->getCues().effect("playDustBurst");
  postForceVisible(*kart, false);
  kart->getCues().visibilityFlags &= ~0x5u;
  kart->getCues().effect("playTeleportTrail");
}

// The middle step: it shows the return and clears the white, while damage, collision and
// visibility stay as onTeleportBegin() left them until onTeleportEnd().
void KartPositionAdvanceEffect::onTeleportExit() {
  if (kart == nullptr) return;
  kart->bumpResetCounter();
  kart->getCues().effect("playMaterialise");
  kart->getAudio().endTeleport();
  kart->getCues().effect("playTeleportTrail");
  kart->getAudio().detachTeleportSound();
  postScreenFade(kart->getEntrant(), -1.0f, 0.0f, 0.35f);
  kart->getCues().bloomPreset = 3;
}

void KartPositionAdvanceEffect::onTeleportEnd() {
  if (kart == nullptr) return;
  kart->bumpResetCounter();
  kart->getDamage().setEnabled(true);
  kart->getDamage().canTakeDamage = true;
  kart->getPhysics().restoreCollisionGroups();
  postForceVisible(*kart, true);
  kart->getCues().visibilityFlags |= 0x5u;
  kart->dematerialised = false;
  kart->bubbleTimer = kart->bubbleFadeTimer = 0.0f;
  kart->getCues().effect("stopTeleportTrail");
  kart->requestGesture(13, 0, 10.0f);  // "teleported"
}
