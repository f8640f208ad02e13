// The pole-position race system: timed points by race position and lap, event points for hits on
// the leader and for the safety car and wet weather used behind it.
#include "race/modes/race_system_pole_position.h"

#include "base/core/memory/kt_pool_new.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart/kart_hits.h"
#include "progression/entrants/entrant.h"
#include "race/modes/race_mode_support.h"

#include <cstdio>

// Scores a race in two ways that meet in the entrants' points. On the host, update runs a timer
// per entrant slot and pays by position and lap each time the interval for that position has
// passed. Hits on the leader, and two powerups used by karts behind it, are paid as their events
// arrive, on the peer where the scoring kart is local. activate reads the rule values and
// onRaceActivate the lists by position, so both must have run before the first update.
KT_DEFINE_TYPE(RaceSystemPolePosition, "PolePositionSystem", &RaceGameSubsystem::s_typeInfo);

namespace {
const char* const kPoleEvents[3] = {"RACE_FLOW_START", "ACTUALWEAPONHIT", "POWERUPUSED"};
// The order is fixed by use: m_eventPoints is filled in it, weaponPoints reads entries 0 to 5 by
// number, and onPowerupUsed reads 6 and 7.
const char* const kEventValues[8] = {"ricochet_projectile_points", "homing_projectile_points", "energy_projectile_points",
                                     "oil_slick_points",           "shockwave_points",         "smokescreen_points",
                                     "safetycar_points",           "wet_weather_points"};
constexpr const char* kPoleRules = "pole_position_rules.pole_position_rule";

float poleRuleFloat(const char* field) {
  char name[128];
  // The full name has to fit in 127 characters; snprintf would cut a longer one and another name
  // would be looked up.
  std::snprintf(name, sizeof(name), "%s.%s", kPoleRules, field);
  return RaceModeSupport::readFloat(name);
}

// Positions count from 0. A null entrant is not the leader, which callers must allow for when they
// need a kart that is behind.
bool isLeader(const Entrant* entrant) { return entrant != nullptr && entrant->score.position == 0; }
} // namespace

RaceSystemPolePosition::RaceSystemPolePosition() = default;

RaceSystemPolePosition::~RaceSystemPolePosition() { RaceModeSupport::unsubscribe(m_events, 3); }

GameSubsystem* RaceSystemPolePosition::make(KtIAllocPool* heap) { return ktPoolNew<RaceSystemPolePosition>(heap); }

void RaceSystemPolePosition::activate() {
  if (m_network == nullptr) m_network = &NetworkMessaging::get();
  m_increase = poleRuleFloat("score_increase");
  m_startDelayValue = poleRuleFloat("race_start_delay");
  char name[128];
  std::snprintf(name, sizeof(name), "%s.multiplier_multiplier_per_lap", kPoleRules);
  // Kept as the entry and not as a number, because timedPoints reads it as a list with one factor
  // per lap.
  m_perLap = GameValueDatabase::findValue(name);
  // The cast drops the fraction, so a factor of 2.5 counts as 2; the event points below are cut
  // the same way.
  m_remainingLaps = static_cast<int32_t>(poleRuleFloat("multiplier_multiplier_remaining_laps"));
  for (uint32_t i = 0; i < 8; ++i) m_eventPoints[i] = static_cast<int32_t>(poleRuleFloat(kEventValues[i]));
}

void RaceSystemPolePosition::onRaceActivate() {
  // update uses m_network without a test, so it must be set before the race runs.
  if (m_network == nullptr) activate();
  RaceModeSupport::subscribe(m_events, kPoleEvents, 3, "RaceSystemPolePosition");
  m_rates = RaceModeSupport::rulesField(kPoleRules, "PolePositionProperties", "score_increase_rate_array");
  m_multipliers = RaceModeSupport::rulesField(kPoleRules, "PolePositionProperties", "score_multiplier");
  active = 1;
  for (float& timer : scoreTimer) timer = 0.0f;
}

void RaceSystemPolePosition::onRaceDeactivate() {
  RaceModeSupport::unsubscribe(m_events, 3);
  active = 0;
}

void RaceSystemPolePosition::onRaceStart(MessageRecord*) { startDelay = m_startDelayValue; }

// Lists shorter than the positions or laps they are read by read 0 past their end. A kart still
// behind the line (lap 0: the grid stands behind it) is on its first lap as a player counts, not
// on the factor kept for lap 10 on.
int32_t RaceSystemPolePosition::timedPoints(int32_t position, int32_t lap) const {
  if (lap < 1) lap = 1;
  // Lap 1 reads entry 0 and lap 9 entry 8; from lap 10 on the single remaining-laps factor
  // applies.
  const float lapFactor = lap >= 1 && lap <= 9 ? RaceModeSupport::listAt(m_perLap, static_cast<uint32_t>(lap - 1))
                                               : static_cast<float>(m_remainingLaps);
  const float multiplier = position >= 0 ? RaceModeSupport::listAt(m_multipliers, static_cast<uint32_t>(position)) : 0.0f;
  // The fraction is dropped only after the whole product: a lap factor of 1.5, an increase of 10
  // and a multiplier of 0.5 give 7.5, so 7 points.
  return static_cast<int32_t>(lapFactor * (m_increase * multiplier));
}

KtErrorCode RaceSystemPolePosition::update(float dt) {
  if (RaceModeSupport::raceFlowState() != 4 || !RaceModeSupport::isAuthority(*m_network)) return 0;
  // No timer moves during the delay, and the frame that uses it up returns as well, so scoring
  // starts from 0 on the next one.
  if (startDelay > 0.0f) {
    startDelay -= dt;
    return 0;
  }
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
    Entrant* entrant = it.get();
    if (entrant->slotIndex < 0 || entrant->slotIndex >= static_cast<int32_t>(kSlots)) continue;
    float& timer = scoreTimer[entrant->slotIndex];
    timer += dt;
    const int32_t position = entrant->score.position;
    const float rate = position >= 0 ? RaceModeSupport::listAt(m_rates, static_cast<uint32_t>(position)) : 0.0f;
    // The position held now sets the interval: a kart with 1.5 s on its timer that moves to a
    // place with a rate of 1 is due at once. A rate of 0, as past the list's end, is due on each
    // frame that takes time.
    if (!(timer > rate)) continue;
    // Restarts from 0 without carrying the excess over, and before the finished test, so a
    // finished entrant's timer keeps cycling but pays nothing.
    timer = 0.0f;
    if (entrant->score.finished != 0) continue;
    const int32_t points = timedPoints(position, entrant->score.lap);
    if (points > 0) RaceModeSupport::postSound(95, entrant);
    RaceModeSupport::addPoints(entrant, points);
  }
  return 0;
}

// Several weapon kinds share a value. Kinds 11 and 12 read entries 5 and 4, against the order of
// the list. Other kinds give 0, which award ignores.
int32_t RaceSystemPolePosition::weaponPoints(uint32_t kind) const {
  switch (kind) {
  case 0: case 7: return m_eventPoints[0];
  case 1: case 8: return m_eventPoints[1];
  case 2: return m_eventPoints[2];
  case 4: case 10: return m_eventPoints[3];
  case 11: return m_eventPoints[5];
  case 12: return m_eventPoints[4];
  default: return 0;
  }
}

void RaceSystemPolePosition::award(Kart* kart, int32_t points) {
  // An event may be seen by more than one peer; the local test leaves the points to the one that
  // has the kart.
  if (kart == nullptr || !kart->isLocal() || points == 0) return;
  RaceModeSupport::addPoints(kart->getEntrant(), points);
}

void RaceSystemPolePosition::onWeaponHit(MessageRecord* record) {
  // The size is checked before the cast, since a shorter record would be read past its end.
  if (enabled == 0 || record->size < sizeof(ActualWeaponHitMessage)) return;
  const auto* hit = reinterpret_cast<const ActualWeaponHitMessage*>(record);
  // A kart that hits itself earns nothing, even as the leader.
  if (hit->attacker == nullptr || hit->attacker == hit->victim || hit->victim == nullptr) return;
  if (!isLeader(hit->victim->getEntrant())) return;
  award(hit->attacker, weaponPoints(hit->kind));
}

void RaceSystemPolePosition::onPowerupUsed(MessageRecord* record) {
  // Must match, field by field, the layout of the record posted with POWERUPUSED, as the cast
  // below relies on it.
  struct Used {
    MessageRecord header;
    uint32_t kind;
    Kart* kart;
  };
  if (enabled == 0 || record->size < sizeof(Used)) return;
  const auto* used = reinterpret_cast<const Used*>(record);
  // The entrant is tested on its own because isLeader is false for null and would let the kart
  // through.
  if (used->kart == nullptr || used->kart->getEntrant() == nullptr || isLeader(used->kart->getEntrant())) return;
  award(used->kart, used->kind == 3 ? m_eventPoints[6] : used->kind == 6 ? m_eventPoints[7] : 0);
}
