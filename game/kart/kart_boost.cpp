// The kart's boosts: requests merged so the strongest kind wins and the time extends, the
// queued start, the per-frame ramp that replaces the other speed modifiers, and the contacts
// that end a boost.
#include "kart/kart.h"

#include "framework/game_stand_in_systems.h"
#include "kart/kart_net_messages.h"
#include "kart/kart_system.h"
#include "player.h"
#include "progression/entrants/entrant.h"
#include "progression/powerups/powerup_actions.h"
#include "progression/powerups/powerup_kind.h"

#include <cmath>

namespace {
// Merges boost requests into one running boost and turns it into speed and acceleration
// multipliers. applyBoost either folds a request into the running boost or parks it in
// queuedBoostType, and startQueuedBoost later moves it into boostType. setBoostDuration sets the
// time left, boostStep spends it, and onContact ends a boost by zeroing it. A type word holds its
// kind in the low byte and source or strength bits above; merging compares the kind byte alone.
constexpr uint32_t kKindMask = 0xFF;
constexpr uint32_t kPowerupSource = 0x1000000;
constexpr uint32_t kAwardSource = 0x2000000;
constexpr uint32_t kBatterySource = 0x4000000;
constexpr uint32_t kPadSource = 0x8000000;
constexpr uint32_t kSuper = 0x10000000;
constexpr uint32_t kOverdriveBoost = 0x1000002;
constexpr uint32_t kStartLine = 0x40000004;
// boostStep compares the whole word with this one: an exact match skips the blends, the hold and
// the throttle override and runs at strength 1.
constexpr uint32_t kFullStrength = 0xA100000;
constexpr float kHalfPi = 1.5707964f;

// The kind byte doubles as the rank when boosts are merged, by plain numeric value, so 32 outranks
// 4 and 4 outranks 1.
uint32_t kindOf(uint32_t word) { return word & kKindMask; }

// The timing table of a kind byte; Count for an unrecognised one.
KartBoostKind timingOf(uint32_t word) {
  switch (kindOf(word)) {
  case 1: return KartBoostKind::Short;
  case 2: return KartBoostKind::Medium;
  case 4: return KartBoostKind::Long;
  case 16: return KartBoostKind::Tiny;
  case 32: return KartBoostKind::Startline;
  default: return KartBoostKind::Count;
  }
}

// An unrecognised kind reads 0 for the field asked for, which keeps Count from being used as a
// table index.
float timing(uint32_t word, KartBoostField field) {
  const KartBoostKind kind = timingOf(word);
  return kind == KartBoostKind::Count ? 0.0f : KartParameterTable::getBoostTiming(kind, field);
}

// Unlike timingOf, this has no "unknown" answer: kind 2 and unrecognised kinds both take the
// medium modifier, so boostStep has one to read whatever the type.
KartModifierKind modifierOf(uint32_t word) {
  switch (kindOf(word)) {
  case 1: return KartModifierKind::BoostShort;
  case 4: return KartModifierKind::BoostLong;
  case 16: return KartModifierKind::BoostTiny;
  case 32: return KartModifierKind::BoostStartline;
  default: return KartModifierKind::BoostMedium;
  }
}

// A tie keeps a, along with its source bits: 0x1000002 against 0x8000002 gives 0x1000002.
uint32_t stronger(uint32_t a, uint32_t b) { return kindOf(b) > kindOf(a) ? b : a; }

bool flag(uint64_t word, int32_t bit) { return (word >> bit & 1u) != 0; }
} // namespace

// started is 1 when a queued boost begins and 0 when boostStep ends one. The whole struct is
// posted through its header's address, so the header must stay the first member.
void Kart::postBoostApplied(uint32_t type, uint8_t started) {
  if (MessageSystem* bus = MessageSystem::get()) {
    struct {
      MessageRecord header;
      uint32_t type;
      Kart* kart;
      uint8_t started;
    } message{{}, type, this, started};
    bus->post(&message.header, "BOOSTAPPLIED", sizeof(message));
  }
}

// boostRequestAge picks the route. A request inside the animation cooldown of the previous one
// joins the boost at hand without a new animation, apart from the exact Overdrive word; a later
// one is queued and normally starts through the animation.
void Kart::applyBoost(uint32_t type) {
  // Dropped without trace outside a running race or while the kart cannot take a boost.
  if (raceFlowState() < 4 || bubbleActive || heldBy != nullptr || dematerialised || bottleRocketEffect.active) return;
  note(KartTraceStep::Boost);
  if (m_local) KartNetMessages::sendKartBoost(this, type);  // the peers' copies take it too
  if (type & kAwardSource && entrant != nullptr && (entrant->modifierFlags & 0x40) != 0 && !finished)
    if (PowerupActions* manager = PowerupActions::installed()) (void)manager->givePowerup(*this, kOverdrive, 0, 1);  // an Overdrive
  if (entrant != nullptr) entrant->perkMachine.handleEvent(PerkEvent{150, entrant, nullptr});
  if (boostRequestAge < parameters.getFloat(KartParam::boost_KG_kartBoostAnimationStartCooldown)) {
    if (type == kOverdriveBoost) {
      handling.animation.request(11);
      boostOutroTime = 0.0f;
      boostAnimationWait = 0.0f;
    } else {
      boostFrames = 0;
      // With nothing queued the running boost is upgraded in place. Running 1 with request 4
      // becomes 4; running 4 with request 1 stays 4, but its time is topped up to the long
      // duration.
      if (queuedBoostType == 0) {
        if (kindOf(boostType) < kindOf(type)) boostType = type;
        // The super bit carries over even when the request's kind loses: running 4 with request
        // 0x10000001 gives 0x10000004.
        if (type & kSuper) boostType |= kSuper;
        setBoostDuration(boostType);
      } else if (kindOf(type) > kindOf(queuedBoostType)) {
        // A boost still waiting is replaced only by a higher kind, and the running boost is left
        // alone.
        queuedBoostType = type;
      }
    }
  } else {
    lastBoostRequest = type;
    // The running type competes too, so a weak request can queue the running kind again: running 4
    // with request 1 queues 4. lastBoostRequest keeps what was really asked for, because the cues
    // follow it.
    queuedBoostType = queuedBoostType == 0 ? stronger(boostType, type) : stronger(stronger(queuedBoostType, boostType), type);
    const float outroStart = parameters.getFloat(KartParam::boost_KG_kartBoostAnimationOutroStart);
    const float outroEnd = parameters.getFloat(KartParam::boost_KG_kartBoostAnimationOutroEnd);
    if (type == kStartLine) {
      handling.animation.request(9);
    } else if (outroStart <= boostOutroTime && boostOutroTime <= outroEnd) {
      // The animation is already within its outro window, both ends included, so the boost starts
      // at once instead of replaying it.
      startQueuedBoost();
    } else {
      handling.animation.request(11);
      boostOutroTime = 0.0f;
      boostAnimationWait = 0.0f;
    }
  }
  // Both the powerup source bit and kind bit 2 must be set, so 0x1000001 does not qualify. The
  // active test keeps a second Overdrive from restarting the time.
  if ((type & kOverdriveBoost) == kOverdriveBoost && entrant != nullptr && (entrant->modifierFlags & 0x20) != 0 && !infiniteOverdriveActive) {
    infiniteOverdriveActive = true;
    infiniteOverdriveTime = parameters.getFloat(KartParam::modifiers_KG_infiniteOverdriveTime);
  }
  // Each accepted request restarts the age, so a stream of requests closer together than the
  // cooldown keeps taking the merge route.
  boostRequestAge = 0.0f;
}

// An empty queue is allowed and only clears the animation wait. The queue is emptied last because
// the message, sound, feedback and duration all read it.
void Kart::startQueuedBoost() {
  boostAnimationWait = -1.0f;
  if (queuedBoostType != 0) {
    static constexpr struct {
      uint32_t kind;
      int32_t level;
      const char* screen;
    } kCues[] = {{1, 1, "Boost_Low"}, {2, 2, "Boost_Medium"}, {4, 3, "Boost_High"}, {16, 0, nullptr}, {32, 3, "Boost_High"}};
    for (const auto& cue : kCues) {
      // The cues follow the last request, not the queued type: with 4 queued by a request of 1,
      // Boost_Low plays.
      if (entrant == nullptr || kindOf(lastBoostRequest) != cue.kind) continue;
      cues.boostLevel = cue.level;
      audio.setBoostLevel(static_cast<uint32_t>(cue.level));
      if (cue.screen != nullptr && entrant->player != nullptr) cues.screenEffect = cue.screen;
    }
    postBoostApplied(queuedBoostType, 1);
    batteryPoint.playBoostSound(queuedBoostType);
    setForceFeedbackEffect((queuedBoostType & 0x40000020u) == 0x40000020u ? kFeedbackBoostStartLine
                           : kindOf(queuedBoostType) == 1                 ? kFeedbackBoostShort
                           : kindOf(queuedBoostType) == 4                 ? kFeedbackBoostLong
                                                                          : kFeedbackBoost,
                           1.0f);
    setBoostDuration(queuedBoostType);
    const KartSystem* system = KartSystem::get();
    // Only a local kart can hold a boost, and only while the race manager's boostHold is set.
    // While held, boostStep does not run the time down.
    boostHeld = system != nullptr && system->raceManager != nullptr && system->raceManager->boostHold != 0 && m_local;
    boostFrames = 0;
    // An equal kind takes over as well, replacing the source bits; a stronger running boost keeps
    // its type.
    if (kindOf(boostType) <= kindOf(queuedBoostType)) boostType = queuedBoostType;
  }
  queuedBoostType = 0;
}

// Flag bit 0 lengthens a boost from any source, bit 3 powerups, bit 2 batteries, and bits 1 and 4
// pads. The multiplier is applied once however many of them match.
void Kart::setBoostDuration(uint32_t type) {
  float d = timing(type, KartBoostField::Duration) * KartHandling::perkValue("locomotion.multiplier_boost_time");
  if (entrant != nullptr) {
    const uint64_t w = entrant->perkMachine.flags.writable.mask();
    bool f = flag(w, 0);
    if (type & kPowerupSource) f = f || flag(w, 3);
    if (type & kPadSource) f = f || flag(w, 1);
    if (type & kBatterySource) f = f || flag(w, 2);
    const bool orion = (type & kPadSource) ? (f || flag(w, 4)) : f;
    if (orion) d *= parameters.getFloat(KartParam::modifiers_GLOBAL_orionBoostDurationMultiplier);
  }
  // A new boost never shortens the running one: 1.2 seconds left against a new 0.8 stays 1.2.
  boostTimeLeft = std::fmax(boostTimeLeft, d);
  boostFullElapsed = 0.0f;
  boostCountdown = boostTimeLeft;
}

// Returns 0 and leaves both outputs untouched when no boost runs; a queued boost does not count.
// Either pointer may be null.
int32_t Kart::getActiveBoost(float* fullElapsed, float* timeLeft) const {
  if (boostType == 0) return 0;
  if (fullElapsed != nullptr) *fullElapsed = boostFullElapsed;
  if (timeLeft != nullptr) *timeLeft = boostTimeLeft;
  return 1;
}

void Kart::setPowerupEffectActive(bool active) {
  powerupEffectActive = active;
  if (entrant == nullptr) return;
  entrant->setReadablePerkFlag(31, !active);
}

// The running boost's ramp in place of the other modifiers; it ends on time or on a hit.
void Kart::boostStep(float dt) {
  note(KartTraceStep::Boost);
  // Reads the driver's inputs before the ramp below overwrites them. Braking or lifting off ends
  // the hold, and only startQueuedBoost can set it again.
  boostHeld = boostHeld && handling.brakeInput == 0.0f && handling.throttleInput != 0.0f;
  boostElapsed += dt;
  boostFullElapsed += dt;
  boostOutroTime += dt;
  boostFirstFrame = boostFrames == 0;
  ++boostFrames;
  if (!boostHeld) boostTimeLeft -= dt;
  // A spline jump postpones the end, both for spent time and for a hit, until the first step after
  // the jump.
  if (!splineJumpActive && (boostTimeLeft <= 0.0f || hitReaction != 0)) {
    // Must come before boostType is cleared, since the message carries the type that ended.
    postBoostApplied(boostType, 0);
    boostTimeLeft = 0.0f;
    boostType = 0;
    boostStrength = 0.0f;
    boostHandlingScale = -1.0f;
    if (powerupModule.heldKind != 5) slipstreamMastered = false;
    ++cues.boostEnds;
    return;
  }
  float strength = 1.0f;
  if (boostType != kFullStrength) {
    const float blendIn = timing(boostType, KartBoostField::BlendInDuration);
    const float blendOut = timing(boostType, KartBoostField::BlendOutDuration);
    const float full = timing(boostType, KartBoostField::FullThrottleDuration);
    const float total = boostTimeLeft + boostElapsed;
    // The blends are cut to fit the total. With 0.3 in, 0.5 out and a total of 0.6, in stays 0.3
    // and out shrinks to 0.3.
    const float in = std::fmin(blendIn, total);
    const float out = std::fmin(blendOut, total - in);
    if (boostHeld) {
      boostFullElapsed = 0.11f;
      boostElapsed = std::fmin(boostElapsed, in);
      // The time left is pinned at the blend-out length, so releasing the hold leads straight into
      // the fade.
      boostTimeLeft = blendOut;
      boostFirstFrame = true;
    }
    handling.throttleInput = 1.0f;
    handling.brakeInput = 0.0f;
    if (boostElapsed < in) {
      // A quarter sine: halfway through the blend-in the strength is about 0.71. With a zero
      // blend-in this branch is not taken, so nothing is divided by it.
      strength = std::sin(kHalfPi * boostElapsed / in);
    } else if (boostTimeLeft < out) {
      strength = std::sin(kHalfPi * boostTimeLeft / out);
      ++cues.boostEnds;
    } else if (boostFullElapsed > full && handling.localVelocity.z < getMaxForwardSpeed()) {
      // Held back (by a wall): the blend-out starts now.
      boostTimeLeft = out;
    }
  }
  boostStrength = strength;
  const KartModifierKind kind = modifierOf(boostType);
  // A boostHandlingScale of 0 or more replaces the ramp; -1 means none is set. Otherwise a table
  // value of 1.4 at strength 0.5 gives 1.2.
  float m = boostHandlingScale >= 0.0f
                ? boostHandlingScale
                : 1.0f + strength * (KartParameterTable::getModifier(kind, KartModifierField::MaxSpeed) - 1.0f);
  // Divides out the speed multiplier already gathered this step; zero is skipped because it cannot
  // be divided by.
  if (handling.speedMultiplier() != 0.0f) m /= handling.speedMultiplier();
  // Lifts the kart to the top class's speed: with a top-class maximum of 30 and its own at 20, the
  // multiplier grows by 1.5.
  if ((boostType & kSuper) != 0 && getMaxForwardSpeed() != 0.0f)
    m *= KartParameterTable::getTopClassMaxForwardSpeed() / getMaxForwardSpeed();
  kartApplySpeedFloor(handling.multipliers, m);
  handling.accelerationMultiplier() *= KartParameterTable::getModifier(kind, KartModifierField::Acceleration);
}

void Kart::onContact(float impulse, const KtVector4& normal) {
  (void)impulse;
  if (physics.inAir != 0 || kindOf(boostType) == 0) return;
  const KtVector4 g = physics.groundNormal;
  const KtVector4 f = physics.getTransform().col[2];
  // Ground normal cross forward gives the kart's sideways axis.
  KtVector4 n{g.y * f.z - g.z * f.y, g.z * f.x - g.x * f.z, g.x * f.y - g.y * f.x, 0.0f};
  const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (length > 0.0f) n = KtVector4{n.x / length, n.y / length, n.z / length, 0.0f};
  // The clamp matters because rounding can push a dot product just past 1, where acos gives NaN
  // and both tests below would fail.
  const auto angle = [](float c) { return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c))); };
  const float side = angle(n.x * normal.x + n.y * normal.y + n.z * normal.z);
  const float ground = angle(g.x * normal.x + g.y * normal.y + g.z * normal.z);
  // The limits are about 119 and 72 degrees. A level floor lies at 0 degrees to the ground normal
  // and 90 to the side, so the boost goes on; an upright wall is 90 from the ground normal and
  // ends it.
  if (side > 2.0734513f || ground > 1.2566371f) {
    // Only the time is cleared; the next boostStep outside a spline jump posts the end and resets
    // the rest.
    boostTimeLeft = 0.0f;
    boostHeld = false;
  }
}

void Kart::resetBoostRecord() {
  boostType = queuedBoostType = lastBoostRequest = 0;
  // Large enough to count as past the cooldown, so the first request after a reset takes the
  // queued route.
  boostRequestAge = 1e6f;
  boostTimeLeft = boostElapsed = boostFullElapsed = boostOutroTime = boostCountdown = 0.0f;
  boostFrames = 0;
  boostFirstFrame = boostHeld = false;
  boostStrength = 0.0f;
  boostAnimationWait = -1.0f;
  boostHandlingScale = -1.0f;
  infiniteOverdriveActive = false;
  infiniteOverdriveTime = 0.0f;
}
