// The play modifiers: the table of the simple rules and the three that act every frame.
#include "progression/modifiers/play_modifiers.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_curve.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/kart_view.h"
#include "framework/network/net_message_category_registry.h"
#include "framework/network/network_messaging.h"
#include "progression/entrants/race_sync_messages.h"
#include "progression/entrants/entrant.h"
#include "progression/modifiers/play_modifier_system.h"
#include "progression/powerups/powerup_actions.h"

#include <cmath>
#include <cstdio>

namespace {
using Rule = PlayModifierRule;
// Turns modifier names into effects on an entrant's PlayModifierData or on the karts of the race.
// Most modifiers are rows of one table, carried out by PlayModifierRule; ClowningAround, FanCar
// and ScaredyCat have code of their own and keep state or values shared by every entrant using
// them. Values are loaded first, then apply and remove change the data, and the per-frame methods
// read karts through KartView. ScaredyCat also takes a detour over the network: a horn heard on
// one device becomes a scare message, and the hit and cooldown follow from that message.
constexpr int8_t kNo = -1;
// Rows are picked by position through kOrder, so inserting or moving one means renumbering kOrder.
// Read AutoRepair as: set flag 4, move kind 5 by the game value at its path, reset both on
// removal. DangerSigns has no path, so kind 8 is moved by the constant 2.
const Rule::Row kRules[] = {
    {"TopSpeedInc", 0, kNo, 0, Rule::kAdd, "positive.top_speed_increase.kart_speed_multiplier", 0.0f, kNo},
    {"StartlineBoost", 0, 1, kNo, Rule::kNone, nullptr, 0.0f, kNo},
    {"ArmouredKart", 1, kNo, 2, Rule::kMultiply, "positive.armoured_kart.damage_multiplier", 0.0f, kNo},
    {"IronKart", 0, 7, kNo, Rule::kNone, nullptr, 0.0f, kNo},
    {"DangerSigns", 0, kNo, 8, Rule::kMultiply, nullptr, 2.0f, kNo},
    {"TriplesOnly", 0, 9, kNo, Rule::kNone, nullptr, 0.0f, kNo},
    {"LearnOnTheJob", 0, kNo, 13, Rule::kMultiply, "positive.learning_on_the_job.experience_multiplier", 0.0f, kNo},
    {"SmoothOperator", 0, kNo, 12, Rule::kMultiply, "positive.smooth_operator.slipstream_effect_multiplier", 0.0f, kNo},
    {"QualityProduct", 1, 14, kNo, Rule::kNone, nullptr, 0.0f, kNo},
    {"StartOverdrive", 0, 17, kNo, Rule::kNone, nullptr, 0.0f, kNo},
    {"StBottleRocket", 0, 19, kNo, Rule::kNone, nullptr, 0.0f, kNo},
    {"StWetWeather", 0, 18, kNo, Rule::kNone, nullptr, 0.0f, kNo},
    {"TopSpeedDec", 1, kNo, 0, Rule::kAdd, "negative.top_spead_decrease.kart_speed_multiplier", 0.0f, kNo},
    {"FragileChasis", 1, kNo, 2, Rule::kMultiply, "negative.fragile_chasis.damage_multiplier", 0.0f, kNo},
    {"BackOfThePack", 1, 20, kNo, Rule::kNone, nullptr, 0.0f, kNo},
    {"NoPickups", 1, 6, kNo, Rule::kNone, nullptr, 0.0f, kNo},
    {"PlayingDriver", 1, kNo, kNo, Rule::kNone, nullptr, 0.0f, 11},
    {"DirtyAir", 1, kNo, 12, Rule::kMultiply, "negative.dirty_air.slipstream_effect_multiplier", 0.0f, kNo},
    {"ElephantMan", 1, 14, kNo, Rule::kNone, nullptr, 0.0f, kNo},
    {"DamagedStart", 1, 16, kNo, Rule::kNone, nullptr, 0.0f, kNo},
    {"ShockAbsorbers", 0, 3, kNo, Rule::kNone, nullptr, 0.0f, kNo},
    {"AutoRepair", 0, 4, 5, Rule::kAdd, "balanced.auto_repair.repair_points", 0.0f, kNo},
    {"FragileChasisE", 2, kNo, 2, Rule::kMultiply, nullptr, 2.0f, kNo},
};
// The table's order with the three that act every frame in their places (-1, -2, -3).
constexpr int8_t kOrder[PlayModifiers::kCount] = {0, 1, 2, 3, 4, 5, -1, 6, 7, 8, -2, 9, 10, 11, 12, 13, 14, 15, -3, 16, 17, 18, 19, 20, 21, 22};

// The prefix takes 25 of the 127 usable characters, so a path longer than 102 would be cut and
// looked up under the shortened name.
const GameValueEntry* modifierValue(const char* path) {
  char name[128];
  std::snprintf(name, sizeof(name), "play_modifiers.modifiers.%s", path);
  return GameValueDatabase::findValue(name);
}

// The race's kart at that address; null for anything else.
Kart* raceKart(const Kart* kart) {
  // The address is only compared, not followed, so a pointer taken from a message can be checked
  // here before anything reads through it.
  for (int32_t i = 0; Kart* listed = KartView::at(i); ++i)
    if (listed == kart) return listed;
  return nullptr;
}

// Accepts null because an entrant's kart and the result of raceKart can both be null.
bool racing(const Kart* kart) {
  return kart != nullptr && KartView::get()->raceFlowStateOf(*kart) == 4 && !KartView::get()->hasFinished(*kart);
}

KtVector4 positionOf(const Kart& kart) { return KartView::get()->worldTransformOf(kart).col[3]; }

float distanceSquared(const KtVector4& a, const KtVector4& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return x * x + y * y + z * z;
}
} // namespace

// A missing entry reads as 0, so callers need no null check, but they do have to cope with a zero
// limit or distance.
float PlayModifiers::readValue(const GameValueEntry* entry) { return entry != nullptr ? GameValueFloat::readNumber(entry->value, 0.0f) : 0.0f; }

// Only the entry is kept; apply reads the number each time. The three per-frame modifiers instead
// copy their numbers at load and need another loadValues to see a change.
void PlayModifierRule::loadValues() { m_value = m_row.value != nullptr ? modifierValue(m_row.value) : nullptr; }

// The op only decides whether modify is called at all; kAdd and kMultiply take the same path here,
// and modify receives just the kind and the amount.
void PlayModifierRule::apply(PlayModifierData& data) {
  if (m_row.flag >= 0) data.setFlag(m_row.flag, true);
  if (m_row.kind >= 0 && m_row.op != kNone)
    data.modify(m_row.kind, m_row.value != nullptr ? PlayModifiers::readValue(m_value) : m_row.constant);
}

// Flags and kinds are undone through the same resetKind, so their indices share one numbering.
// PlayingDriver does nothing on apply, yet its removal resets 11.
void PlayModifierRule::remove(PlayModifierData& data) {
  if (m_row.flag >= 0) data.resetKind(m_row.flag);
  if (m_row.kind >= 0) data.resetKind(m_row.kind);
  if (m_row.resetOnly >= 0) data.resetKind(m_row.resetOnly);
}

void ClowningAround::loadValues() {
  minimumSpeed = PlayModifiers::readValue(modifierValue("positive.clowning_around.minimum_speed"));
  chance = PlayModifiers::readValue(modifierValue("positive.clowning_around.balloon_chance"));
  timeLimit = PlayModifiers::readValue(modifierValue("positive.clowning_around.time_limit"));
}

// Counts unbroken time at speed. With a limit of 2 s and frames of 0.5 s, the fourth qualifying
// frame in a row reaches the limit and draws; one slow or throttle-free frame before that starts
// the count again from 0.
bool ClowningAround::step(uint32_t index, float speed, float movement, float dt) {
  if (index >= kKarts) return false;
  float& timer = timers[index];
  // Written as a negated test so that a speed or movement that is not a number also resets the
  // timer.
  if (!(speed >= minimumSpeed && movement > 0.0f)) {
    timer = 0.0f;
    return false;
  }
  timer = std::fmin(timer + dt, timeLimit);
  if (timer < timeLimit) return false;
  // Reset before the draw, so a failed draw costs a full time limit as well.
  timer = 0.0f;
  // The chance is a percentage: at 25, a draw of 25 or less launches. Without a system the draw is
  // 100, which only a chance of 100 or more meets.
  const float r = system != nullptr ? system->random.rangeFloat(0.0f, 100.0f) : 100.0f;
  return r <= chance;
}

void ClowningAround::updateEntrant(Entrant& entrant, float dt) {
  Kart* kart = entrant.kart;
  const KartView* view = KartView::get();
  // The racing test comes first because it also rejects a null kart, which the index look-up would
  // dereference. An index of kKarts or more is turned away later by step.
  if (!racing(kart) || view->indexOf(*kart) < 0) return;
  const KtVector4 v = view->bodyVelocityOf(*kart);
  const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!step(static_cast<uint32_t>(view->indexOf(*kart)), speed, view->throttleOf(*kart), dt)) return;
  // Counts successful draws, even when no PowerupActions is installed to drop the balloon.
  ++launches;
  if (PowerupActions* powerups = PowerupActions::installed()) powerups->dropBalloons(*kart);
  KtLog::outputArgs("GAME", "PlayModifiers: kart %d drops a balloon\n", view->indexOf(*kart));
}

void FanCar::loadValues() {
  minimumDistance = PlayModifiers::readValue(modifierValue("positive.fan_car.minimum_distance"));
  const GameValueEntry* curveEntry = modifierValue("positive.fan_car.repell_force");
  curve = curveEntry != nullptr ? GameValueCurve::getControlPoints(curveEntry->value) : nullptr;
  maxForce = PlayModifiers::readValue(modifierValue("positive.fan_car.max_repell_force"));
}

// Example: with a minimum distance of 10, a kart 5 away samples the curve at 0.5 and gets that
// share of maxForce. Without a curve the force is 0.
float FanCar::forceAt(float distance) const {
  if (!(distance <= minimumDistance) || minimumDistance <= 0.0f) return 0.0f;
  // Zero distance is sampled as 0.01 so the curve still gets a ratio above 0; updateEntrant skips
  // such a kart anyway, having no direction for it.
  const float ratio = (distance == 0.0f ? 0.01f : distance) / minimumDistance;
  return (curve != nullptr ? GameValueCurve::sample(*curve, ratio) : 0.0f) * maxForce;
}

void FanCar::updateEntrant(Entrant& entrant, float dt) {
  const Kart* fan = entrant.kart;
  if (fan == nullptr) return;
  const KtVector4 from = positionOf(*fan);
  for (int32_t i = 0; Kart* other = KartView::at(i); ++i) {
    // Only the pushed karts have to be racing; the fan's own kart is merely required to exist.
    if (other == fan || !racing(other)) continue;
    const KtVector4 to = positionOf(*other);
    const float d2 = distanceSquared(from, to);
    // Compares squares so that distant karts are dropped without a square root.
    if (d2 > minimumDistance * minimumDistance) continue;
    const float distance = std::sqrt(d2);
    const float force = forceAt(distance);
    if (force == 0.0f || distance == 0.0f) continue;  // no direction to push along
    // Dividing by the distance makes the offset a unit direction. A kart offset by (3, 0, 4) is 5
    // away; with force 100 and dt 0.02 the scale is 0.4 and the impulse (1.2, 0, 1.6), whose
    // length is 2, the force times dt.
    const float scale = force * dt / distance;
    KartView::get()->applyImpulse(*other, KtVector4{(to.x - from.x) * scale, (to.y - from.y) * scale, (to.z - from.z) * scale, 0.0f});
  }
}

ScaredyCat::ScaredyCat() : m_honk(MessageDelegate::Callback::fromMember(this, &ScaredyCat::onHonk)) {
  setName("ScaredyCat");
  category = 1;
}

// The bus and the router hold callbacks into this object, so they have to be released before it
// goes, even if entrants still use the modifier.
ScaredyCat::~ScaredyCat() { listen(false); }

// Turning off may be repeated: the cleared hash and router make a second call do nothing. The two
// registrations are independent, so if one fails the other still works.
void ScaredyCat::listen(bool on) {
  MessageSystem* bus = MessageSystem::get();
  if (!on) {
    if (bus != nullptr && m_honk.hash != 0) bus->unsubscribe(m_honk.hash, &m_honk);
    m_honk.hash = 0;
    // The router is remembered only when bind succeeded, so a receiver that someone else
    // registered for the message is not unbound here.
    if (m_scareRouter != nullptr) NetMessageCategoryRegistry::unbind(*m_scareRouter, RaceSyncMessages::kScare);
    m_scareRouter = nullptr;
    return;
  }
  if (bus != nullptr && bus->subscribe("HONKHORN", &m_honk) != 0) KtLog::warning("GAME", "PlayModifiers: ScaredyCat cannot hear HONKHORN\n");
  NetworkMessageRouter& router = NetworkMessaging::get().router();
  if (NetMessageCategoryRegistry::bind(router, RaceSyncMessages::kScare,
                                       NetworkMessageRouter::Handler::fromMember(this, &ScaredyCat::onScareMessage)) == 0)
    m_scareRouter = &router;
  else KtLog::warning("GAME", "PlayModifiers: ScaredyCat cannot hear scares (message 81 has another receiver)\n");
}

void ScaredyCat::loadValues() {
  minimumDistance = PlayModifiers::readValue(modifierValue("negative.scaredy_cat.minimum_distance"));
  cooldownTime = PlayModifiers::readValue(modifierValue("negative.scaredy_cat.cooldown_time"));
}

void ScaredyCat::apply(PlayModifierData& data) {
  data.setFlag(PlayModifierData::kScaredyCat, true);
  // Clears the cooldowns of every kart, not just those of the entrant receiving the modifier.
  for (float& c : cooldowns) c = 0.0f;
  // Runs once per entrant, so uses counts the holders: the first starts the listening, a second
  // only raises the count, and listening ends when the last is removed.
  if (uses++ == 0) listen(true);
}

void ScaredyCat::remove(PlayModifierData& data) {
  data.resetKind(PlayModifierData::kScaredyCat);
  // The zero test keeps an unmatched remove from wrapping the unsigned count, after which
  // listening would not be switched properly.
  if (uses != 0 && --uses == 0) listen(false);
}

void ScaredyCat::update(float dt) {
  for (float& c : cooldowns) c = std::fmax(0.0f, c - dt);
}

void ScaredyCat::onHonk(MessageRecord* record) {
  struct Honk {
    MessageRecord header;
    Kart* kart;
  };
  // The kart pointer lies behind the header, so a record too short to hold it is refused before
  // the cast.
  if (record == nullptr || record->size < sizeof(Honk)) return;
  const Kart* honker = raceKart(static_cast<const Honk*>(static_cast<const void*>(record))->kart);
  // the device that simulates the honking kart speaks for it; the others hear the scare from it
  if (!racing(honker) || !KartView::get()->isLocal(*honker)) return;
  const KtVector4 from = positionOf(*honker);
  const KartView* view = KartView::get();
  for (int32_t i = 0; Kart* kart = KartView::at(i); ++i) {
    const Entrant* entrant = view->entrantOf(*kart);
    if (kart == honker || entrant == nullptr || !entrant->playModifierData.getFlag(PlayModifierData::kScaredyCat)) continue;
    const int32_t index = view->indexOf(*kart);
    // The index is checked before it is used on cooldowns, which has room for karts 0 to 11.
    if (index < 0 || index >= static_cast<int32_t>(kKarts) || cooldowns[index] > 0.0f) continue;
    if (distanceSquared(from, positionOf(*kart)) > minimumDistance * minimumDistance) continue;
    // No cooldown starts here; it begins in onScared when the message arrives, on this device as
    // on the others.
    RaceSyncMessages::sendScare(kart);  // every device, this one too
  }
}

void ScaredyCat::onScareMessage(const NetworkMessage& received) {
  KartScareMessage message;
  if (NetFieldSchema::fromBytes(received.payload, &message, KartScareMessage::kSchema, "kart scare") != 0) return;
  // The message names the kart by network index, since a pointer means nothing on another device.
  Kart* kart = KartView::byNetIndex(message.kartIndex);
  if (kart == nullptr) {
    KtLog::warning("GAME", "Kart scare: no kart of index %u\n", message.kartIndex);
    return;
  }
  onScared(*kart);
}

void ScaredyCat::onScared(Kart& kart) {
  const int32_t index = KartView::get()->indexOf(kart);
  if (index < 0 || index >= static_cast<int32_t>(kKarts)) return;
  // The header has to stay the first member: the bus is given its address together with the size
  // of the whole record.
  struct {
    MessageRecord header;
    Kart* kart;
    int32_t kind;
    int32_t flag;
  } hit{{}, &kart, 1, 1};
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&hit.header, "COLLISIONHIT", sizeof(hit));
  // The cooldown starts even when there is no bus to carry the hit.
  cooldowns[index] = cooldownTime;
  ++scares;
}

bool PlayModifiers::makeAll(KtIAllocPool* pool, PlayModifier* (&out)[kCount]) {
  // Cleared first, since destroyAll runs over the whole array if a later allocation fails and must
  // find null in the slots not yet filled.
  for (PlayModifier*& m : out) m = nullptr;
  for (uint32_t i = 0; i < kCount; ++i) {
    // Slot 6 holds -1 and becomes ClowningAround; slot 7 holds 6 and becomes rule row 6,
    // LearnOnTheJob. From there on, slot and row numbers differ.
    const int8_t which = kOrder[i];
    if (which >= 0) out[i] = ktPoolNew<PlayModifierRule>(pool, kRules[which]);
    else if (which == -1) out[i] = ktPoolNew<ClowningAround>(pool);
    else if (which == -2) out[i] = ktPoolNew<FanCar>(pool);
    else out[i] = ktPoolNew<ScaredyCat>(pool);
    if (out[i] == nullptr) {
      destroyAll(pool, out);
      return false;
    }
  }
  return true;
}

// The pool must be the one given to makeAll. Slots are left null, so a second call frees nothing.
void PlayModifiers::destroyAll(KtIAllocPool* pool, PlayModifier* (&modifiers)[kCount]) {
  for (PlayModifier*& m : modifiers) {
    if (m != nullptr) ktPoolDelete(pool, m);
    m = nullptr;
  }
}
