// Kart damage: cool-downs per kind, the amount kept in [0, capacity], the wreck and its cues,
// repairs and the HUD's falling ratio while a repair runs.
#include "kart/kart_damage.h"

#include "framework/analytics_events.h"
#include "framework/game_clock.h"
#include "framework/game_stand_in_systems.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/gamevalues/game_value_xy_curve.h"
#include "framework/message_system.h"
#include "kart/kart.h"
#include "kart/kart_handling.h"
#include "kart/kart_net_messages.h"
#include "kart/kart_parameter_table.h"
#include "kart/kart_system.h"
#include "kart/race_damage_state.h"
#include "progression/entrants/entrant.h"
#include "ui/utils/utils.h"
#include "ui/utils/utils_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Keeps one damage amount per kart and derives driveable or wrecked from it. Contacts enter
// through onWallContact and onKartContact, pass the cool-downs in applyDamage, are scaled and
// announced in dealDamage, and end in setAmount. That clamps the amount, flips the state and calls
// onStateChanged; repairs go down through the same method. It acts only where the kart is
// simulated, while setState takes a state without touching the amount. The enum indexes the shared
// value table, so its order must match kFields.
enum DamageValue : uint32_t {
  kCollisionCoolDown,
  kPerkCoolDown,
  kPickUpRepair,
  kPitRepair,
  kPitRepairMaxDuration,
  kSpeedPenaltyCurve,
  kWeaponDamage,
  kKartToKartDamage,
  kKartToWorldDamage,
  kMoverHazardDamage,
  kKartToKartMinimumImpactSpeed,
  kKartToWorldMinimumImpactSpeed,
  kRepairPickUpThreshold,
};
// The keys read, in DamageValue order; the tail is looked up for the other damage users.
constexpr const char* kFields[] = {"collisionDamageCoolDownTime", "perkDamageCooldownTime", "pickUpRepairAmount",
                                   "pitRepairAmount", "pitRepairMaxDuration", "partialDamageSpeedPenaltyLookUp",
                                   "weaponDamage", "kartToKartDamage", "kartToWorldDamage", "moverHazardDamage",
                                   "kartToKartMinimumImpactSpeed", "kartToWorldMinimumImpactSpeed",
                                   "damageAmountToEnableRepairPickUp"};
constexpr uint32_t kFieldCount = sizeof(kFields) / sizeof(kFields[0]);
// Shared by all karts and null until loadValues has run.
const GameValueEntry* s_values[kFieldCount] = {};

float value(DamageValue which) { return KartParameterTable::readNumber(s_values[which]); }

// Reads 0 when there is no current clock, so callers need no check of their own.
float gameTime() {
  const GameClock* clock = GameClock::current();
  return clock != nullptr ? clock->gameTime : 0.0f;
}

RaceManagerSystem* raceManager() {
  const KartSystem* system = KartSystem::get();
  return system != nullptr ? system->raceManager : nullptr;
}

// In this file 1 stops damage and 2 doubles it; 0 also stands for no race manager.
int32_t damageRule() {
  const RaceManagerSystem* race = raceManager();
  return race != nullptr ? race->damageRule : 0;
}

bool challengeRace() {
  const RaceManagerSystem* race = raceManager();
  return race != nullptr && race->raceMode != nullptr && std::strcmp(race->raceMode, "Challenge") == 0;
}

// The payload's header must be its first member, because its address is posted with the size of
// the whole struct.
template <typename Payload>
void post(Payload& message, const char* name) {
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&message.header, name, sizeof(message));
}

Player* playerOf(const Kart* kart) {
  return kart != nullptr && kart->getEntrant() != nullptr ? kart->getEntrant()->player : nullptr;
}
} // namespace

// Builds keys such as "kart.damage.pitRepairAmount". The longest comes to 44 characters, so the
// buffer has room to spare.
void KartDamage::loadValues() {
  char key[96];
  for (uint32_t i = 0; i < kFieldCount; ++i) {
    std::snprintf(key, sizeof(key), "%s.%s", "kart.damage", kFields[i]);
    s_values[i] = GameValueDatabase::findValue(key);
  }
}

void KartDamage::initialise(Kart& owner) {
  loadValues();
  KartResettingModule::initialise(owner);
}

// Has no effect in either direction unless the race has damage active, so it cannot switch damage
// off there either.
void KartDamage::setEnabled(bool on) {
  const RaceDamageState* race = RaceDamageState::get();
  if (race != nullptr && race->damageActive()) enabled = on;
}

bool KartDamage::simulatedHere() const { return kart != nullptr && kart->isLocal(); }

void KartDamage::perkEvent(int32_t id) const {
  if (kart != nullptr && kart->getEntrant() != nullptr) kart->getEntrant()->perkMachine.handleEvent(PerkEvent{id, kart->getEntrant(), nullptr});
}

void KartDamage::setAmount(float newAmount) {
  if (!simulatedHere()) return;  // the owning device sends the state
  // The inner max keeps the upper bound from falling below 0, since std::clamp needs its bounds in
  // order.
  amount = std::clamp(newAmount, 0.0f, std::max(capacity, 0.0f));
  // Reaching capacity is enough to wreck: with capacity 100, an amount of 90 plus 20 is clamped to
  // 100 and the kart is wrecked.
  const int32_t newState = amount < capacity ? kDriveable : kWrecked;
  if (newState != state) {
    // Stored before the call because onStateChanged reads the member to choose its cues.
    state = newState;
    onStateChanged();
    KartNetMessages::sendDamageState(kart, state);
  }
  // Told on each local call, even when the clamped amount did not move.
  if (kart->getEntrant() != nullptr) kart->getEntrant()->perkMachine.onDamageChanged();
}

// Kind 5 has its own cool-down, kinds 0 to 2 share one, and other kinds have none. A hit inside
// its cool-down is dropped whole, not reduced.
void KartDamage::applyDamage(float damage, int32_t kind, const void* source) {
  if (!enabled) return;
  const float now = gameTime();
  if (kind == 5) {
    // A negative time means no perk damage since the last restore, so the first hit gets through.
    if (lastPerkDamageTime >= 0.0f && now - lastPerkDamageTime < value(kPerkCoolDown)) return;
    lastPerkDamageTime = now;
  } else if (kind >= 0 && kind <= 2) {
    // A clock that went back (a restart) counts as long enough; the reset value -1 joins the test.
    const float d = now - lastCollisionDamageTime;
    if (!(d <= -1.0f || d >= value(kCollisionCoolDown))) return;
    lastCollisionDamageTime = now;
  }
  // Set before dealing, because a wreck caused by this hit reads it in onStateChanged.
  lastDamageKind = kind;
  dealDamage(damage, source);
}

// Rolls the wall perks first, then deals damage only above the minimum speed. Event 68 is raised
// for any wall contact, saved, too slow or not.
void KartDamage::onWallContact() {
  if (kart == nullptr) return;
  const float saveChance = KartHandling::perkChance("wall_hit.ignore_damage") + KartHandling::perkChance("wall_hit.bounce");
  bool saved = false;
  // The chances are percentages and add up: 10 and 15 save the kart on a roll below 25.
  if (saveChance > 0.0f && saveChance <= 100.0f && Utils::randomFloat(0.0f, 100.0f) < saveChance) {
    perkEvent(111);
    perkEvent(122);
    saved = true;
  }
  const KtVector4& v = kart->getHandling().velocity;
  const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!saved && speed > value(kKartToWorldMinimumImpactSpeed)) {
    const float damage = KartHandling::perkValue("damage.multiplier") * KartHandling::perkValue("damage.multiplier_wall") *
                         value(kKartToWorldDamage);
    applyDamage(damage, 0, nullptr);
    // Tests the computed damage, not whether applyDamage let it through.
    if (damage != 0.0f) {
      perkEvent(132);
      perkEvent(141);
    }
  }
  perkEvent(68);
}

void KartDamage::onKartContact(float speed, float otherSpeed, float multiplier) {
  if (kart == nullptr) return;
  const float minimum = value(kKartToKartMinimumImpactSpeed);
  // One fast kart is enough, so a standing kart is damaged when a fast one runs into it.
  if (!(speed > minimum || otherSpeed > minimum)) return;
  const float damage = value(kKartToKartDamage) * multiplier;
  applyDamage(damage, 2, nullptr);
  if (damage != 0.0f) perkEvent(132);
}

// Announces the hit, scales it and passes it to setAmount. The gates come first, so a refused hit
// leaves no message or cue.
void KartDamage::dealDamage(float damage, const void* source) {
  if (kart == nullptr || challengeRace() || !enabled || !canTakeDamage || damageRule() == 1) return;
  struct {
    MessageRecord header;
    Kart* kart;
  } damaged{{}, kart};
  // Posted before the no-damage modifier is tested, so a kart with that modifier still posts this
  // and rumbles but takes nothing.
  post(damaged, "KARTDAMAGED");
  kart->setForceFeedbackEffect(Kart::kFeedbackTakeDamage, 1.0f);
  float m = 1.0f;
  // Play modifiers count only for an entrant with a player; others keep a multiplier of 1.
  if (kart->getEntrant() != nullptr && kart->getEntrant()->player != nullptr) {
    const PlayModifierData& modifiers = kart->getEntrant()->playModifierData;
    if (modifiers.getFlag(PlayModifierData::kNoDamage)) return;
    m = modifiers.getValue(PlayModifierData::kDamageMultiplier);
  }
  float e = damage * m;
  // Damage 10 with a multiplier of 1.5 is 15, and 30 under rule 2.
  if (damageRule() == 2) e *= 2.0f;
  struct {
    MessageRecord header;
    Kart* kart;
    const void* source;
    float amount;
  } dealt{{}, kart, source, e};
  post(dealt, "KARTDAMAGESDEALT");
  kart->getCues().sound(222);
  // On a kart that is not local this changes nothing, while the cues around it still play.
  setAmount(amount + e);
  kart->getHandling().animation.request(14, 10.0f);
  kart->requestGesture(14, 0, 10.0f);  // "afterHit"
}

// Plays the cues for the state already stored, so both setAmount and setState assign it first. It
// uses kart unchecked, which its callers have tested.
void KartDamage::onStateChanged() {
  struct {
    MessageRecord header;
    Kart* kart;
    int32_t state;
  } changed{{}, kart, state};
  post(changed, "DAMAGESTATECHANGED");
  if (state == kWrecked) {
    // A wreck from damage kind 3 goes without this animation.
    if (lastDamageKind != 3) kart->getHandling().animation.request(26);
    kart->getCues().sparks = 2;
    kart->getCues().sound(223);
    kart->getCues().sound(224);
    AnalyticsEvents::addSessionCounter(playerOf(kart), 5, 1);
    perkEvent(143);
  } else {
    kart->getCues().sparks = 0;
    kart->getCues().sound(224);
  }
  float* controls = kart->getHandling().animation.controls;
  controls[13] = state == kWrecked ? 1.0f : 0.0f;
  controls[19] = 1.0f;
  controls[14] = damageRule() == 2 ? 1.0f : 0.0f;
}

// Returns whether the amount moved: false for a kart already at 0 or one not simulated here. Event
// 142 is raised in those cases too.
bool KartDamage::repair(float repaired) {
  if (!enabled) return false;
  const float before = amount;
  setAmount(amount - repaired);
  perkEvent(142);
  lastDamageKind = kNoKind;
  // Raised only on the step that brings the amount down to 0, not for a kart that was there
  // already.
  if (amount == 0.0f && before != 0.0f) perkEvent(145);
  return amount != before;
}

void KartDamage::startRepair(int32_t kind) {
  repairing = true;
  repairKind = kind;
  perkEvent(144);
}

// Ends a repair, and lowers the damage only when it was completed on a local kart. The warning and
// the running effect are cleared before the enabled test, so they also go away with damage
// switched off.
void KartDamage::finishRepair(bool completed) {
  if (kart == nullptr) return;
  kart->setPitWarning(false);
  if (repairing) kart->setPowerupEffectActive(false);
  repairing = false;
  if (!enabled) return;
  if (completed && simulatedHere()) {
    // Must come before restore, which sets repairKind back to 0 and so loses which repair value
    // applies.
    setAmount(amount - value(repairKind == 2 ? kPickUpRepair : kPitRepair));
    restore(false, false);
  }
  kart->getHandling().animation.resetAnimation();
  kart->getCues().sparks = 0;
  kart->setPowerupEffectActive(false);
  perkEvent(145);
  repairKind = 0;
}

void KartDamage::restore(bool withStartDamage, bool clearDamage) {
  // -1 marks both cool-downs as unused.
  lastCollisionDamageTime = lastPerkDamageTime = -1.0f;
  // Goes through setAmount, so clearing a wrecked kart with a positive capacity also flips its
  // state and tells the peers.
  if (clearDamage) setAmount(0.0f);
  canTakeDamage = true;
  repairSource = nullptr;
  repairing = false;
  repairKind = 0;
  lastDamageKind = kNoKind;
  if (!enabled || kart == nullptr) return;
  kart->getCues().sparks = 0;
  kart->getCues().sound(224);
  const Entrant* entrant = kart->getEntrant();
  if (withStartDamage && entrant != nullptr && entrant->player != nullptr &&
      entrant->playModifierData.getFlag(PlayModifierData::kStartDamaged)) {
    setAmount(1.0f);
    kart->getHandling().animation.resetAnimation();
  }
}

// Takes a state as given, without changing the amount or sending it on, so the damage ratio need
// not match the state afterwards.
void KartDamage::setState(int32_t newState) {
  if (newState == state) return;
  state = newState;
  if (kart != nullptr) onStateChanged();
}

// A capacity of zero or less gives 0 instead of a division.
float KartDamage::getDamageRatio() const { return capacity > 0.0f ? amount / capacity : 0.0f; }

// Wrecked karts take the full major limits. Before that, only karts not driven by AI are slowed,
// in proportion to getSpeedPenalty.
KartDamageLimits KartDamage::getLimits(bool aiDriven) const {
  const auto modifier = [](KartModifierKind kind, KartModifierField field) { return KartParameterTable::getModifier(kind, field); };
  KartDamageLimits limits;
  float loss = 0.0f;
  if (state == kWrecked) {
    limits.turning = modifier(KartModifierKind::DamageMajor, KartModifierField::Turning);
    limits.acceleration = modifier(KartModifierKind::DamageMajor, KartModifierField::Acceleration);
    loss = 1.0f - modifier(KartModifierKind::DamageMajor, KartModifierField::MaxSpeed);
  } else if ((state == 1 || state == kDriveable) && !aiDriven) {
    const float r = getSpeedPenalty();
    // Blends from no limit to the full one: a penalty of 0.5 with a modifier of 0.6 gives 0.8.
    limits.turning = (1.0f - r) + r * modifier(KartModifierKind::DamageMajor, KartModifierField::Turning);
    limits.acceleration = (1.0f - r) + r * modifier(KartModifierKind::DamageMajor, KartModifierField::Acceleration);
    loss = r * (1.0f - modifier(KartModifierKind::DamageMinor, KartModifierField::MaxSpeed));
  }
  // The perks scale the loss, not the speed: a loss of 0.2 halved to 0.1 leaves a speed limit of
  // 0.9.
  loss *= KartHandling::perkValue("speed_penalty.multiplier") * KartHandling::perkValue("speed_penalty.multiplier_damage");
  limits.speed = 1.0f - std::fmax(0.0f, std::fmin(1.0f, loss));
  // Replaces everything worked out above with the default limits while a repair runs.
  if (repairing) limits = KartDamageLimits{};
  return limits;
}

// A wrecked kart returns its plain ratio; otherwise the ratio is looked up on the curve, and a
// missing curve means no penalty.
float KartDamage::getSpeedPenalty() const {
  const float r = getDamageRatio();
  if (state == kWrecked) return r;
  const GameValue* curveValue = s_values[kSpeedPenaltyCurve] != nullptr ? s_values[kSpeedPenaltyCurve]->value : nullptr;
  const GameValueXYCurveData* curve = GameValueXYCurve::getCurve(curveValue);
  return curve != nullptr ? GameValueXYCurve::evaluate(*curve, std::clamp(r, 0.0f, 1.0f)) : 0.0f;
}

// The real amount drops only when the repair finishes, so this lets the shown ratio fall over the
// last part of the repair. Without a timed source it returns the real ratio.
float KartDamage::getDisplayedDamageRatio() const {
  if (!repairing || repairSource == nullptr || repairSource->endTime <= 0.0f) return getDamageRatio();
  const float effectTime = KartParameterTable::readNumber(GameValueDatabase::findValue("powerups.repair.vfx_active_time"));
  const float d = std::min(value(kPitRepairMaxDuration), effectTime);
  const float f = std::min(value(repairKind == 2 ? kPickUpRepair : kPitRepair), amount) * 0.01f;
  // A bigger repair takes longer to show. With d at 4 seconds, a repair value of 50 and an amount
  // of 80, f is 0.5 and the fall starts 2 seconds before endTime.
  const float t = f * d;
  const float start = repairSource->endTime - t;
  const float now = gameTime();
  if (now <= start || t <= 0.0f) return getDamageRatio();
  const float p = std::clamp((now - start) / t, 0.0f, 1.0f);
  // In that example, with capacity 100, the ratio is 0.8 at the start, 0.55 a second later and 0.3
  // at the end.
  return getDamageRatio() - f * p;
}
