// What happens to a kart in a fight: weapon and hazard hits with the perks' damage and evasion,
// the bubble shield, slipstreams, the use button and the horn, and the race's kart messages
// (power-up used, horn, wet weather's end, overtakes, finishes) that the kart system hands on.
#include "kart/kart_hits.h"

#include "ai/ai_manager_system.h"
#include "base/core/kt_log.h"
#include "camera_audio/audio/audio_event_player.h"
#include "camera_audio/cameras/camera_chase_component.h"
#include "camera_audio/cameras/camera_system.h"
#include "framework/database/race_mode_table.h"
#include "framework/game_clock.h"
#include "framework/game_stand_in_systems.h"
#include "framework/race_mode_state.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "kart/powerup_net_message.h"
#include "kart/presentation/blue_bubble_aim_assist.h"
#include "kart/presentation/kart_driver_component.h"
#include "kart/presentation/kart_skinning_test.h"
#include "player.h"
#include "progression/entrants/entrant.h"
#include "progression/powerups/powerup_actions.h"
#include "progression/powerups/powerup_kind.h"
#include "track/track_space_volume.h"
#include "ui/utils/utils.h"
#include "ui/utils/utils_text.h"

#include <cmath>

namespace {
// Turns hit, use and race messages into changes on karts. The message handlers check the record
// through payloadOf, drop cases the kart's state rules out, then raise perk events, apply damage
// and start animation, camera and sound cues. onWeaponHit is the longest path: it picks a HitKind
// row, scales the damage, tests evasion and only then touches the victim. onUse sends a press to
// the held power-up or to the horn, and the post functions build messages in the layouts that
// onPowerupUsed and onHonkHorn read. The Kart methods share the bubble, reaction, horn and
// slipstream fields, which gate later presses and hits.
constexpr int32_t N = KartAudio::kNone;

// The per-kind perk table of weapon hits; 0 or null: none.
struct HitKind {
  // Ids ending in A are raised on the attacker's entrant and those ending in V on the victim's.
  // This pair goes out before evasion is tested.
  int32_t hitA, hitV;
  // A null here makes onWeaponHit skip the whole per-kind block, so take, deal and the two own
  // names are then not read either.
  const char* defence;  // the kind's defence chance perk
  const char* take;
  const char* deal;
  // Read only when attacker and victim are the same entrant. ownTake is used under the same test,
  // so a row must set both or neither.
  const char* ownDefence;
  const char* ownTake;
  // Raised when the hit is evaded; the damage pair below is raised instead when the victim's
  // damage amount has changed.
  int32_t evadeA, evadeV;
  int32_t damageA, damageV;
};
// With id 0 and no names, a kind that lands here raises only the general events and gains no
// evasion chance from perks.
const HitKind kNoKind = {0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0};
// The rows are filled by position. Here 71 and 85 announce the hit, 103 and 114 the evasion, 125
// and 134 the damage.
const HitKind kRicochet = {71, 85, "defence.multiplier_chance_weapon_ricochet_bubble", "take_damage.multiplier_weapon_ricochet_bubble",
                           "deal_damage.multiplier_weapon_ricochet_bubble", "defence.multiplier_chance_own_weapon_ricochet_bubble",
                           "take_damage.multiplier_own_weapons_ricochet_bubble", 103, 114, 125, 134};
const HitKind kSeeker = {70, 84, "defence.multiplier_chance_weapon_seeker_bubble", "take_damage.multiplier_weapon_seeker_bubble",
                         "deal_damage.multiplier_weapon_seeker_bubble", "defence.multiplier_chance_own_weapon_seeker_bubble",
                         "take_damage.multiplier_own_weapons_seeker_bubble", 102, 113, 124, 133};
const HitKind kPulseBubble = {72, 86, "defence.multiplier_chance_weapon_pulse_bubble", "take_damage.multiplier_weapon_pulse_bubble",
                              "deal_damage.multiplier_weapon_pulse_bubble", "defence.multiplier_chance_own_weapon_pulse_bubble",
                              "take_damage.multiplier_own_weapons_pulse_bubble", 104, 115, 126, 135};
const HitKind kSafety = {77, 91, "defence.multiplier_chance_weapon_safety_car", "take_damage.multiplier_weapon_safety_car",
                         "deal_damage.multiplier_weapon_safety_car", "defence.multiplier_chance_own_weapon_safety_car",
                         "take_damage.multiplier_own_weapons_safety_car", 107, 118, 129, 138};
const HitKind kTrap = {73, 87, "defence.multiplier_chance_weapon_bubble_trap", "take_damage.multiplier_weapon_bubble_trap",
                       "deal_damage.multiplier_weapon_bubble_trap", "defence.multiplier_chance_own_weapon_bubble_trap",
                       "take_damage.multiplier_own_weapons_bubble_trap", 105, 116, 127, 136};
// With null own names, a self-hit of this kind also skips the general own-weapon perks, because
// one test guards both.
const HitKind kPulse = {75, 89, "defence.multiplier_chance_weapon_pulse", "take_damage.multiplier_weapon_pulse",
                        "deal_damage.multiplier_weapon_pulse", nullptr, nullptr, 106, 117, 128, 137};
const HitKind kTail = {79, 93, "defence.multiplier_chance_weapon_tailwind", "take_damage.multiplier_weapon_tailwind",
                       "deal_damage.multiplier_weapon_tailwind", nullptr, nullptr, 109, 120, 131, 140};
const HitKind kRocket = {78, 92, "defence.multiplier_chance_weapon_bottle_rocket", "take_damage.multiplier_weapon_bottle_rocket",
                         "deal_damage.multiplier_weapon_bottle_rocket", nullptr, nullptr, 108, 119, 130, 139};

// Several kinds can share one row, for example 0 and 7. The rows have static storage, so the
// returned reference stays valid after the call.
const HitKind& hitKind(int32_t kind) {
  static const HitKind kWet = {76, 90, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0};
  static const HitKind kBalloonRow = {74, 88, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0};
  static const HitKind kStaticRow = {80, 94, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0};
  static const HitKind kRainRow = {81, 95, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0};
  switch (kind) {
  case 0: case 7: return kRicochet;
  case 1: case 8: return kSeeker;
  case 2: return kPulseBubble;
  case 3: return kSafety;
  case 4: case 10: return kTrap;
  case 6: return kWet;
  case 11: return kBalloonRow;
  case 12: return kPulse;
  case 13: return kTail;
  case 14: return kStaticRow;
  case 16: return kRainRow;
  case 17: return kRocket;
  default: return kNoKind;
  }
}

// {n, E, F} to E; nothing without E.
void perk(Entrant* e, int32_t n, Entrant* f) {
  // Id 0 means no event, which lets table rows leave gaps; f may be null when there is no other
  // party.
  if (e != nullptr && n != 0) e->perkMachine.handleEvent(PerkEvent{n, e, f});
}
// A pair: the attacker's event to A, the victim's to V.
void perkPair(Entrant* a, Entrant* v, int32_t na, int32_t nv) {
  // The two halves are independent: if one side is missing, the other still gets its event, with a
  // null partner. In a self-hit one entrant receives both.
  perk(a, na, v);
  perk(v, nv, a);
}
// perk(name) of e; a missing side's term is neutral.
float perkOf(const Entrant* e, const char* name, float neutral = 1.0f) { return e != nullptr && name != nullptr ? e->getPerkValue(name) : neutral; }

float kartDamageValue(const char* field) {
  char key[64];
  // "weaponDamage" becomes "kart.damage.weaponDamage". The buffer holds 63 characters plus the
  // terminator, and snprintf cuts off a longer key.
  std::snprintf(key, sizeof(key), "kart.damage.%s", field);
  return KartParameterTable::readNamed(key);
}

template <typename Payload>
const Payload* payloadOf(MessageRecord* record) {
  // The size covers the header too, so a Payload has to start with its MessageRecord and the
  // senders pass the size of the whole struct. A record that is too short reads as null.
  return record != nullptr && record->size >= sizeof(Payload) ? reinterpret_cast<const Payload*>(record) : nullptr;
}

// The animation controller's "TakingDamage" state (15); a kart without a controller is never in it.
bool takingDamageAnimation(const Kart& kart) {
  return kart.getAnimation() != nullptr && kart.getAnimation()->isInState(KartAnimState::kTakingDamage);
}

// Where a request goes: the controller's kart network, the kart's network request or the driver.
enum class To { Controller, Network, Driver };

// The animation controller's request (kept as the kart's cue as well); only the cue without one.
void askRequest(Kart& kart, uint32_t request, To to) {
  kart.getCues().request = static_cast<int32_t>(request);
  KartSkinningTest* animation = kart.getAnimation();
  if (animation == nullptr) return;
  switch (to) {
  case To::Controller: animation->sendRequest(request, 1); break;
  case To::Network: animation->sendNetworkRequest(request, 1); break;
  case To::Driver: animation->sendDriverRequest(request, 1); break;
  }
}

} // namespace

// Starts a reaction and both of its timers, replacing what was left of earlier ones rather than
// adding to it. onUse refuses power-ups while powerupUseLockTime is above 0.
void Kart::setHitReaction(int32_t kind, KartParam::Slot timeKey, KartParam::Slot lockKey) {
  hitReaction = kind;
  // Only the two named slots of each timer are read; any other key yields 0, which means no
  // reaction time or no lock.
  const auto timed = [this](KartParam::Slot key, KartParam::Slot a, KartParam::Slot b) {
    return key == a || key == b ? parameters.getFloat(key) : 0.0f;
  };
  hitReactionTime = timed(timeKey, KartParam::collision_KCol_kartToPowerupHitReactionModifierActiveTime,
                          KartParam::collision_KCol_kartToPowerupHitReactionModifierActiveTimeBubbled);
  powerupUseLockTime = timed(lockKey, KartParam::collision_KCol_kartToPowerupDisablePowerupUseTimer,
                             KartParam::collision_KCol_kartToPowerupDisablePowerupUseTimerBubbled);
}

void Kart::showBubble(int32_t kind) {
  // A second bubble does not restart the first one's timers, and none is raised during the damage
  // animation.
  if (bubbleActive || takingDamageAnimation(*this)) return;
  setHitReaction(2, KartParam::collision_KCol_kartToPowerupHitReactionModifierActiveTimeBubbled,
                 KartParam::collision_KCol_kartToPowerupDisablePowerupUseTimerBubbled);
  bubbleActive = bubbleVisible = true;
  bubbleTimer = bubbleFadeTimer = 0.0f;
  bubbleKind = kind;
  cues.effect("playDustBurst");
  if (boostType != 0) {
    // The boost's end is posted while boostType still holds the type that is ending; clearing it
    // first would lose that.
    postBoostApplied(boostType, 0);
    boostType = 0;
  }
  setForceFeedbackEffect(kFeedbackCollisionBubble, 1.0f);
  // Kinds 0 and 7 map to 1, 1 and 8 to 0, and the rest to 2. Kind 7 thus shows "ricochet", and the
  // same index picks the effect model, so the name order must match it.
  const int32_t shown = kind == 0 || kind == 7 ? 1 : kind == 1 || kind == 8 ? 0 : 2;
  static constexpr const char* kNames[3] = {"homing", "ricochet", "trap"};
  cues.bubbleModel = kNames[shown];
  effectModels.raiseBubble(shown);
}

void Kart::setSlipstreaming(bool on) {
  // The rumble and screen effect are only for an entrant with a player that is not remote; the
  // perk and display state below covers other entrants too.
  if (on && entrant != nullptr && entrant->player != nullptr && entrant->player->remote == 0) {
    setForceFeedbackEffect(kFeedbackSlipstream, 1.0f);
    cues.screenEffect = "SlipStreaming";
  }
  if (entrant != nullptr) {
    entrant->powerupDisplay.slipstream = on ? 1 : 0;
    // Events 165 and 166 mark a change, not a repeated call. The comparison needs the old
    // slipstreaming value, so the field is written after it.
    if (on != (slipstreaming != 0)) {
      entrant->setReadablePerkFlag(39, on);
      perk(entrant, on ? 165 : 166, nullptr);
    }
  }
  slipstreaming = on ? 1 : 0;
  // Runs on repeated calls as well, so calling again with the same value restarts the time and
  // drops the mastered mark.
  slipstreamTime = 0.0f;
  slipstreamMastered = 0;
}

void Kart::playHorn() {
  // The mute swallows one horn sound and then lifts. onHonkHorn still raises its perk event and
  // asks for the gesture in that case.
  if (hornMuted) {
    hornMuted = false;
    return;
  }
  const uint32_t ids[4] = {cosmetics.hornSoundId, 0, cosmetics.hornSoundId, 0};  // the cosmetic selection's horn
  audio.postRawEvent(ids, 4, 1, 2);
}

bool Kart::hasActiveCamera() const {
  const CameraSystem* cameras = CameraSystem::get();
  const CameraChaseComponent* chase = cameras != nullptr ? cameras->findChaseComponentForTarget(objectKey) : nullptr;
  // chase can be non-null only if cameras was, so cameras needs no second check.
  return chase != nullptr && chase->camera != nullptr && cameras->isCameraActive(chase->camera);
}

void Kart::playCameraEvent(const char* name) {
  const CameraSystem* cameras = CameraSystem::get();
  // A kart that no chase camera follows gets no shake, so callers need not check first.
  if (CameraChaseComponent* chase = cameras != nullptr ? cameras->findChaseComponentForTarget(objectKey) : nullptr) chase->setShake(name);
}

void Kart::markAhead(const Kart& other) {
  // The other kart's slot indexes the overtake array, so a negative or too large slot is ignored
  // instead of written out of bounds.
  if (other.entrant != nullptr && other.entrant->slotIndex >= 0 && other.entrant->slotIndex < static_cast<int32_t>(kOvertakeSlots))
    overtake[other.entrant->slotIndex] = 1.0f;
}

void Kart::markBehind(const Kart& other) {
  // -1 marks the other kart as the one that passed; onOvertake sets it together with the +1 on the
  // overtaker.
  if (other.entrant != nullptr && other.entrant->slotIndex >= 0 && other.entrant->slotIndex < static_cast<int32_t>(kOvertakeSlots))
    overtake[other.entrant->slotIndex] = -1.0f;
}

// Handles one press, trying in turn: a consumed press, a stuck kart, the held power-up, then the
// horn. Each stage that applies returns, so one press does not reach two of them.
void Kart::onUse() {
  ++useCount;
  // The press is counted before it is swallowed, and the flag covers a single press.
  if (useConsumed) {
    useConsumed = false;
    return;
  }
  if (aimAssist != nullptr) aimAssist->hide();
  const bool bubbleLock = entrant != nullptr && entrant->powerupStatus.locked != 0 && entrant->powerupStatus.lockKind == kEnergyProjectile;
  // Either an energy projectile lock or block mode 2 counts as stuck. The press is then only
  // reported: no power-up is used and no horn sounds.
  if (entrant != nullptr && (bubbleLock || (entrant->powerupDisplay.blocked != 0 && entrant->powerupDisplay.blockMode == 2))) {
    if (MessageSystem* bus = MessageSystem::get()) {
      UseWhileStuckMessage message{};
      message.kart = this;
      bus->post(&message.header, "USEWHILESTUCK", sizeof(message));
    }
    return;
  }
  KartPowerupModule& holder = powerupModule;
  // This block returns whatever happens inside, so the horn is reached only with an empty or unset
  // holder.
  if (holder.state != KartPowerupModule::kEmpty && holder.state != KartPowerupModule::kUnset) {
    // True when bit 0 is set and bits 1 and 2 are clear: flags 0x1 and 0x9 qualify, 0x3 does not.
    // Higher bits play no part.
    const bool ghostedOnly = (ghostFlags.flags & 0x7u) == 0x1u;
    const bool free = !ghostedOnly && raceFlowState() == 4 && !powerupEffectActive && !holder.isSafetyCarBlocked() &&
                      powerupUseLockTime <= 0.0f && !splineJumpActive && heldBy == nullptr && !dematerialised &&
                      !takingDamageAnimation(*this);
    if (free) {
      const int32_t k = holder.heldKind;
      // Power-ups other than these five leave a mute behind that swallows the next horn sound.
      if (k != kOverdrive && k != kWetWeather && k != kTailwind && k != kTeleport && k != kBottleRocket) hornMuted = true;
      tutorialModule.onPowerupUsed();
      holder.useHeldPowerup();
    } else if (holder.state == KartPowerupModule::kRolling) {
      // Reached only when the kart may not use a power-up now; the press then ends the roll
      // instead.
      holder.finishCycling();
    } else if (holder.isSafetyCarBlocked() && holder.heldKind == kSafetyCar) {
      // The safety car block makes free false, so a second safety car ends up here. It is taken
      // from the holder without useHeldPowerup running.
      holder.clearHeldPowerup();
      // the car already out stays for another full lifetime
      if (PowerupActions* manager = PowerupActions::installed()) manager->refreshSafetyCar();
      if (AudioEventPlayer* player = AudioEventPlayer::get()) {
        player->postEvent(66, N, N, N, 7, 2, 3, entrant, nullptr, 0, nullptr);
      }
      // This path bypasses useHeldPowerup, so the use is announced here.
      KartHits::postPowerupUsed(kSafetyCar, this);
    }
    return;
  }
  // Karts that are not local, or whose cooldown is still running, do not honk.
  if (!m_local || hornCooldown > 0.0f) return;
  // The mute a fired projectile left stays: it swallows this horn (playHorn clears it).
  hornPending = true;
  // The cooldown starts with the press, even if the mute later swallows the sound.
  hornCooldown = KartParameterTable::readNamed("kart.Audio.horncooldown");
  KartHits::postHonkHorn(this);
}

// The handlers.

void KartHits::postHonkHorn(Kart* kart) {
  if (MessageSystem* bus = MessageSystem::get()) {
    // onHonkHorn declares the same layout for itself, so the two structs have to change together.
    struct {
      MessageRecord header;
      Kart* kart;
    } message{{}, kart};
    bus->post(&message.header, "HONKHORN", sizeof(message));
  }
}

void KartHits::postPowerupUsed(int32_t kind, Kart* kart) {
  if (MessageSystem* bus = MessageSystem::get()) {
    // Member order and types must match the Payload in onPowerupUsed, which reads the record
    // through a cast.
    struct {
      MessageRecord header;
      uint32_t kind;
      Kart* kart;
    } message{{}, static_cast<uint32_t>(kind), kart};
    bus->post(&message.header, "POWERUPUSED", sizeof(message));
  }
}

void KartHits::onWeaponHit(MessageRecord* record) {
  const auto* hit = payloadOf<WeaponHitMessage>(record);
  if (hit == nullptr || hit->victim == nullptr) return;
  Kart& victim = *hit->victim;
  Kart* attacker = hit->attacker;
  // A kart that is held or riding its bottle rocket ignores the hit entirely: no events, no
  // message, no damage.
  if (victim.heldBy != nullptr || victim.getBottleRocketEffect().active) return;
  const int32_t kind = static_cast<int32_t>(hit->kind);
  // Either low bit marks a clash, which is only reported, and only where the victim is local. Bit
  // 0 wins if both are set: flags 3 reports a tailwind.
  if ((hit->flags & 0x3u) != 0) {
    if (victim.isLocal()) KartPowerupMessages::sendWeaponClash(attacker, &victim, kind, (hit->flags & 0x1u) != 0 ? kTailwind : kBottleRocket, 0.0f);
    return;
  }
  // Any flag outside the low two bits drops the hit.
  if (hit->flags != 0) return;
  Entrant* v = victim.getEntrant();
  Entrant* a = attacker != nullptr ? attacker->getEntrant() : nullptr;
  // Not provided for by the senders: the missing side's perk terms and events are left out.
  static bool s_logged = false;
  if ((a == nullptr || v == nullptr) && !s_logged) {
    s_logged = true;
    KtLog::warning("GAME", "Kart %d: a weapon hit without %s; its perks are left out\n", victim.getIndex(),
                   attacker == nullptr ? "an attacker kart" : "entrants");
  }
  // Kept so that the amount can be compared after the damage calls, to tell whether anything
  // changed.
  const float before = victim.getDamage().amount;
  // The general pair and then the kind's pair go out before the evasion test, so an evaded hit has
  // raised them as well.
  perkPair(a, v, 69, 83);
  const HitKind& row = hitKind(kind);
  perkPair(a, v, row.hitA, row.hitV);
  // The factors multiply, and a missing entrant counts as 1. With 0.8 on the victim's side and 1.5
  // on the attacker's, s is 1.2.
  float s = perkOf(v, "take_damage.multiplier") * perkOf(v, "take_damage.multiplier_weapons") * perkOf(a, "deal_damage.multiplier") *
            perkOf(a, "deal_damage.multiplier_weapons") *
            perkOf(a, hit->altFire != 0 ? "deal_damage.multiplier_weapons_alt_fire" : "deal_damage.multiplier_weapons_standard_fire");
  float chance = 0.0f;
  if (row.defence != nullptr) {
    const float base = perkOf(v, "defence.multiplier_chance", 0.0f) + perkOf(v, "defence.multiplier_chance_weapon", 0.0f);
    // For the energy projectile the kind's perk scales the base chance; for other kinds it adds to
    // it. Base 10 with a perk of 2 gives 20 in the first case and 12 in the second.
    chance = kind == kEnergyProjectile ? base * perkOf(v, row.defence, 0.0f) : base + perkOf(v, row.defence, 0.0f);
    s *= perkOf(v, row.take) * perkOf(a, row.deal);
    // Self-hits add to the chance and scale the damage on top of the kind's own terms. The null
    // check matters because two missing entrants would also compare equal.
    if (a != nullptr && a == v && row.ownDefence != nullptr) {
      chance += perkOf(v, "defence.multiplier_chance_own_weapon", 0.0f) + perkOf(v, row.ownDefence, 0.0f);
      s *= perkOf(v, "take_damage.multiplier_own_weapons") * perkOf(v, row.ownTake);
    }
  }
  // The chance is a percentage: 30 evades on a draw of 30 or less. The test for > 0 keeps a draw
  // of exactly 0 from evading with no chance at all, and invulnerability needs no draw.
  const bool evaded = victim.getStates().isActive(KartState::kInvulnerability) || chance > 100.0f ||
                      (chance > 0.0f && chance >= Utils::randomFloat(0.0f, 100.0f));
  if (evaded) {
    // An evaded hit raises two general pairs, 100 with 111 and 101 with 112, then the kind's own.
    // The return keeps it from causing damage, a reaction or the actual-hit message.
    perk(a, 100, v);
    perk(v, 111, a);
    perk(a, 101, v);
    perk(v, 112, a);
    perkPair(a, v, row.evadeA, row.evadeV);
    return;
  }
  // Posted only once evasion is ruled out, so this message reports hits that landed while the
  // incoming one reports attempts.
  if (MessageSystem* bus = MessageSystem::get()) {
    ActualWeaponHitMessage actual{{}, hit->kind, attacker, hit->victim, hit->altFire, {hit->words[0], hit->words[1], hit->words[2]}};
    bus->post(&actual.header, "ACTUALWEAPONHIT", sizeof(actual));
  }
  victim.clearContactMarker();
  victim.lastWeaponHitTime = GameClock::getRaceTime();
  if (attacker != nullptr && attacker != &victim) attacker->requestGesture(7, 0, 5.0f, false, 3);  // "hitSomeone", not while teasing
  const float w = kartDamageValue("weaponDamage");
  bool damaged = false;
  float extra = 0.0f;
  switch (kind) {
  case 0: case 1: case 4: case 7: case 8: case 10:
    // showBubble does nothing for a kart already bubbled or in its damage animation, yet the
    // damage below still applies. That is why the reaction is set again afterwards: its timers
    // restart either way.
    victim.showBubble(kind);
    victim.getCues().request = 33;  // "magic_bubble", with the reaction control 18 "magic_reaction_vars" at 0
    if (victim.animation != nullptr) victim.animation->setControlAndRequest(33, 18, 0);
    victim.getDamage().applyDamage(s * w, 3, attacker);
    victim.setHitReaction(2, KartParam::collision_KCol_kartToPowerupHitReactionModifierActiveTimeBubbled,
                          KartParam::collision_KCol_kartToPowerupDisablePowerupUseTimerBubbled);
    perkPair(a, v, 82, 96);
    extra = perkOf(a, "deal_damage.multiplier_weapon_extra_damage") * 0.01f;
    damaged = true;
    break;
  case 2: case 3: case 12: case 13: case 17:
    victim.getDamage().applyDamage(s * w, 3, attacker);
    // These kinds damage without a bubble, so they use reaction 1 and the timers meant for karts
    // that are not bubbled.
    victim.setHitReaction(1, KartParam::collision_KCol_kartToPowerupHitReactionModifierActiveTime,
                          KartParam::collision_KCol_kartToPowerupDisablePowerupUseTimer);
    extra = perkOf(a, "deal_damage.multiplier_weapon_extra_damage");
    damaged = true;
    break;
  case kBalloon: askRequest(victim, 36, To::Driver); break;  // "magic_balloons"
  // Other kinds change no damage here, but they have already been announced and timed, and the AI
  // is still told below.
  default: break;
  }
  if (damaged) {
    // Without an attacker the chance is 0, so there is no extra damage.
    float c = perkOf(a, "deal_damage.multiplier_weapon_extra_damage_chance", 0.0f);
    if (c >= 0.0f) c = std::fmin(c, 100.0f);
    // The extra is a second application on top of the first: if s * w is 20 and extra is 0.5, a
    // successful draw adds 10. A chance of 25 succeeds on draws below 25.
    if (c > 0.0f && extra > 0.0f && Utils::randomFloat(0.0f, 100.0f) < c) victim.getDamage().applyDamage(s * w * extra, 5, attacker);
  }
  // Tests the stored amount, not the damage asked for, so a hit scaled to nothing raises no damage
  // events.
  if (victim.getDamage().amount != before) {
    if (v != nullptr) v->perkMachine.onDamageChanged();
    perkPair(a, v, 123, 132);
    perkPair(a, v, row.damageA, row.damageV);
    // A tailwind hit raises the bottle rocket's damage pair, 130 and 139, in addition to its own
    // row's.
    if (kind == kTailwind) perkPair(a, v, kRocket.damageA, kRocket.damageV);
  }
  // Depends on the kind of hit, not on the amount, so shake and sound come even if perks reduced
  // the damage to 0.
  if (damaged) {
    victim.playCameraEvent("powerup_collision");
    victim.getAudio().postEvent(146, N, 146, N, 7, 1, 3);
  }
  const KartSystem* system = KartSystem::get();
  // Told of each hit that was not evaded, including kinds that do no damage.
  if (system != nullptr && system->aiManager != nullptr) system->aiManager->onKartHit(victim.getIndex(), kind);
}

void KartHits::onCollisionHit(MessageRecord* record) {
  struct Payload {
    MessageRecord header;
    Kart* kart;
    // The handler only tests this for null and passes it on; it is not dereferenced here.
    void* source;
    uint32_t word;
  };
  const Payload* hit = payloadOf<Payload>(record);
  if (hit == nullptr || hit->kart == nullptr) return;
  Kart& kart = *hit->kart;
  // Stricter than the weapon path: bubbled, dematerialised, chromed, invulnerable or already
  // damaged karts drop the collision before anything is posted.
  if ((kart.getEntrant() != nullptr && kart.getEntrant()->score.chrome != 0) || kart.heldBy != nullptr || kart.getBottleRocketEffect().active ||
      kart.bubbleActive || kart.dematerialised || takingDamageAnimation(kart) || kart.getStates().isActive(KartState::kInvulnerability))
    return;
  if (MessageSystem* bus = MessageSystem::get()) {
    Payload actual = *hit;
    bus->post(&actual.header, "ACTUALCOLLISIONHIT", sizeof(actual));
  }
  kart.clearContactMarker();
  kart.playCameraEvent("powerup_collision");
  // Only a collision with a source does damage and slows the kart; without one there is just the
  // shake and the sound.
  if (hit->source != nullptr) {
    const float x = kartDamageValue("moverHazardDamage") * perkOf(kart.getEntrant(), "take_damage.multiplier");
    kart.getDamage().applyDamage(x, 1, nullptr);
    askRequest(kart, KartAnimRequest::kTakeDamage, To::Network);
    kart.startHazardSlow();
    // There is no attacker, so both events go to the victim alone. They depend on the requested
    // damage: 10 scaled by 0.5 asks for 5 and raises them, a factor of 0 does not.
    if (x != 0.0f) {
      perk(kart.getEntrant(), 132, nullptr);
      perk(kart.getEntrant(), 141, nullptr);
    }
  }
  kart.getAudio().postEvent(146, N, 146, N, 7, 1, 3);
}

void KartHits::onPowerupUsed(MessageRecord* record) {
  struct Payload {
    MessageRecord header;
    uint32_t kind;
    Kart* kart;
  };
  const Payload* used = payloadOf<Payload>(record);
  if (used == nullptr || used->kart == nullptr) return;
  Kart& kart = *used->kart;
  switch (static_cast<int32_t>(used->kind)) {
  case kWetWeather:
    askRequest(kart, KartAnimRequest::kMagicWetTyre, To::Network);
    // Stays set until onWetWeatherEnd clears it for the kart named in its message.
    kart.wetTyres = true;
    kart.getAudio().postEvent(92, N, 92, N, 7, 1, 3);
    break;
  case kTeleport:
  // These two get no use animation from this handler.
  case kBottleRocket: break;
  default: askRequest(kart, 24, To::Controller); break;  // "magic_use"
  }
}

void KartHits::onHonkHorn(MessageRecord* record) {
  struct Payload {
    MessageRecord header;
    Kart* kart;
  };
  const Payload* honk = payloadOf<Payload>(record);
  if (honk == nullptr || honk->kart == nullptr) return;
  Kart& kart = *honk->kart;
  // The press was accepted earlier, so the kart's state is checked again here; a kart caught in
  // between stays silent and raises no perk event.
  if (kart.heldBy != nullptr || kart.getBottleRocketEffect().active || kart.bubbleActive || kart.dematerialised || takingDamageAnimation(kart))
    return;
  perk(kart.getEntrant(), 56, nullptr);
  kart.playHorn();
  askRequest(kart, 24, To::Controller);  // "magic_use"
}

void KartHits::onWetWeatherEnd(MessageRecord* record) {
  struct Payload {
    MessageRecord header;
    Kart* kart;
  };
  const Payload* end = payloadOf<Payload>(record);
  // The kart is optional: a null or short record skips this part, but the loop below still dries
  // the road for all karts.
  if (end != nullptr && end->kart != nullptr) {
    // The same request and sound mark the start of the effect in onPowerupUsed and its end here.
    askRequest(*end->kart, KartAnimRequest::kMagicWetTyre, To::Network);
    end->kart->wetTyres = false;
    end->kart->getAudio().postEvent(92, N, 92, N, 7, 1, 3);
  }
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) it.current->setRoadWet(false);
}

void KartHits::onOvertake(MessageRecord* record) {
  struct Payload {
    MessageRecord header;
    Kart* overtaker;
    Kart* overtaken;
  };
  const Payload* pass = payloadOf<Payload>(record);
  if (pass == nullptr || pass->overtaker == nullptr || pass->overtaken == nullptr || pass->overtaker == pass->overtaken) return;
  Kart& o = *pass->overtaker;
  Kart& u = *pass->overtaken;
  perkPair(o.getEntrant(), u.getEntrant(), 52, 53);
  // Both marks are set before the route test below, so they hold even if the pass earns no
  // gestures.
  o.markAhead(u);
  u.markBehind(o);
  const TrackSpaceVolume* vo = o.getProgress().getCurrentVolume();
  const TrackSpaceVolume* vu = u.getProgress().getCurrentVolume();
  // Gestures need both karts on known volumes of the same route type.
  if (vo == nullptr || vu == nullptr || vo->getRouteType() != vu->getRouteType()) return;
  const KtMatrix4 to = o.getPhysics().getTransform(), tu = u.getPhysics().getTransform();
  const KtVector4 d{tu.col[3].x - to.col[3].x, tu.col[3].y - to.col[3].y, tu.col[3].z - to.col[3].z, 0.0f};
  // The offset to the overtaken kart projected on the overtaker's right axis. With that axis (1,
  // 0, 0) and the karts at x = 2 and x = 5 the result is 3, so the overtaken kart is on the right.
  const float x = d.x * to.col[0].x + d.y * to.col[0].y + d.z * to.col[0].z;
  o.requestGesture(KartGestureKind::kOvertaking, x > 0.0f ? 1 : 0, 5.0f, false, 1);  // not while already happy
  // Uses the overtaker's axis too, so the two gestures get opposite arguments: 1 and 0 above zero,
  // 0 and 1 otherwise.
  u.requestGesture(KartGestureKind::kOvertaken, x <= 0.0f ? 1 : 0, 5.0f, false, 2);  // not while already sad
}

namespace {
// Index of value among the first count entries of order; -1 when absent.
int32_t indexIn(const int32_t* order, int32_t count, int32_t value) {
  // The second bound stops the search at the array's capacity even if count is larger.
  for (int32_t i = 0; i < count && i < RaceManagerSystem::kMaxOrder; ++i)
    if (order[i] == value) return i;
  return -1;
}

// Without a race mode and in the two modes that rank by teams or by finishing order, the
// gesture follows the race's own order rather than the message's place.
uint32_t gesturePlace(const Kart& kart, uint32_t place) {
  const KartSystem* system = KartSystem::get();
  const RaceManagerSystem* race = system != nullptr ? system->raceManager : nullptr;
  const char* mode = race != nullptr ? race->raceMode : nullptr;
  // Without a mode the race manager was told of, the current event's settings name it.
  const int32_t modeIndex = currentRaceModeIndex();
  if (mode == nullptr && modeIndex >= 0 && modeIndex < RaceModeTable::kNone && RaceModeTable::isValid(modeIndex))
    mode = RaceModeTable::getName(modeIndex);
  if (mode != nullptr) {
    const uint32_t hash = MessageSystem::hashName(mode);
    // Any other named mode keeps the place from the message; only these two names, or no name at
    // all, go on to the lookups below.
    if (hash != 0x280B38AAu && hash != 0x0D3AF799u) return place;
  }
  const Entrant* entrant = kart.getEntrant();
  if (entrant == nullptr) return place;
  const int32_t teams = currentRaceTeamMode();
  int32_t index = -1;
  if (race != nullptr && teams != 0) {
    index = indexIn(race->teamOrder, race->teamCount, entrant->team);
    // Scales a team's rank to a place, so teammates share a gesture. The second team has index 1,
    // which gives place 4 for team mode 2, 6 for mode 1 and 2 for the rest; the first team gets 0.
    if (index >= 0) return static_cast<uint32_t>(index * (teams == 2 ? 4 : teams == 1 ? 6 : 2));
  } else if (race != nullptr) {
    index = indexIn(race->finishingOrder, race->finishedCount, entrant->slotIndex);
    if (index >= 0) return static_cast<uint32_t>(index);
  }
  // Used when the kart or its team is not in the order, or there is no race manager; zero and
  // negative positions read as place 0.
  return entrant->score.position > 0 ? static_cast<uint32_t>(entrant->score.position) : 0u;
}
} // namespace

void KartHits::onKartFinish(MessageRecord* record) {
  struct Payload {
    MessageRecord header;
    Kart* kart;
    uint32_t place;
  };
  const Payload* finish = payloadOf<Payload>(record);
  if (finish == nullptr || finish->kart == nullptr) return;
  Kart& kart = *finish->kart;
  kart.getCues().effect("stopScreenEffects");
  const uint32_t p = gesturePlace(kart, finish->place);
  // p counts from 0, so third place is p = 2 and gets gesture 1, p = 5 still gets 2, and p = 6 is
  // the first to get 3.
  kart.requestGesture(p == 0 ? 0 : p <= 2 ? 1 : p <= 5 ? 2 : 3, 0, 10.0f, true);  // win, podium, top half, bottom half
}
