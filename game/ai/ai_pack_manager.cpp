// Pack manager: measure every kart against its human, sort the field, then punish runaways and
// help stragglers through the peal's records.
#include "ai/ai_pack_manager.h"

#include "ai/ai_driver.h"
#include "ai/ai_manager_system.h"
#include "ai/ai_race_context.h"
#include "ai/ai_race_view.h"
#include "base/core/kt_log.h"
#include "framework/comb_sort.h"
#include "framework/gamevalues/game_value_database.h"
#include "ui/utils/utils_text.h"

#include <algorithm>
#include <cmath>

namespace {
// Indexed by the Value enum, so both lists must keep the same order; a key moved here without its
// enumerator would feed one setting into another.
const char* const kKeys[AIPackManager::kValues] = {
    "ai.pack_manager.forward_band",     "ai.pack_manager.rear_band",        "ai.pack_manager.powerup_hit_limit",
    "ai.pack_manager.powerup_hit_timer", "ai.pack_manager.pit_timer",       "ai.pack_manager.band_modifier_0",
    "ai.pack_manager.band_modifier_25", "ai.pack_manager.band_modifier_75"};
// The twelve kart indices sorted: gaps 9, 7, 5, 4, 3, 2, then 1 until a pass makes no swap.
template <class First>
void combSortKarts(int32_t* order, First sortsFirst) {
  // The arguments are passed on swapped, so a callback that returns true means its first argument
  // belongs nearer the front.
  combSort(order, AIPackManager::kKarts, [&sortsFirst](int32_t a, int32_t b) { return sortsFirst(b, a); });
}

// Clamping at exactly 0.0 is what lets other methods test these cooldowns with == 0.0 and != 0.0.
void decrease(double& cooldown, float dt) { cooldown = std::max(0.0, cooldown - dt); }
} // namespace

// The two orderings have no initializers in the class, so start() must run here before anything
// reads them.
AIPackManager::AIPackManager(AIManagerSystem* manager, AIRaceContext* context)
    : m_manager(manager), m_context(context), m_draw(&Utils::randomFloat) {
  start(false);
}

// m_loaded is kept apart from the entries, so getValue() can tell a missing database from a key
// that the database lacks.
void AIPackManager::loadValues(const GameValueDatabase* database) {
  m_loaded = database != nullptr;
  for (uint32_t i = 0; i < kValues; ++i) m_values[i] = database != nullptr ? database->lookup(kKeys[i]) : nullptr;
}

float AIPackManager::getValue(Value value) const {
  // Without a database both bands are 0 with modifier 1, so apply() treats a gap of 0 or less as a
  // runaway and a positive gap as a straggler. The hit limit of 0 then bars attacks through
  // mayAttackHuman().
  if (!m_loaded) return value >= kBand0 ? 1.0f : 0.0f;
  return value < kValues ? aiReadNumber(m_values[value]) : 0.0f;
}

// Both orderings must hold each kart index exactly once: sorting rearranges what is here, and
// positionOf() searches it. The loaded values and the draw function survive a restart.
void AIPackManager::start(bool teamRace) {
  m_teamRace = teamRace;
  m_hitResetTimer = 0.0;
  for (int32_t i = 0; i < kKarts; ++i) {
    m_entries[i] = PackEntry{};
    m_entries[i].kartIndex = i;
    m_byGap[i] = m_byDistance[i] = i;
  }
}

void AIPackManager::onKartHit(int32_t kartIndex) {
  if (kartIndex >= 0 && kartIndex < kKarts) ++m_entries[kartIndex].hitCount;
}

// Sorting needs the fresh gaps and distances from measure(), and apply() needs both orderings, so
// the three steps can't change places.
void AIPackManager::update(float dt) {
  measure(dt);
  sortOrderings();
  apply();
}

void AIPackManager::measure(float dt) {
  m_hitResetTimer -= dt;
  // The timer starts at 0, so the first update with a non-negative dt loads the interval. An
  // interval that reads 0 clears the hit counts on every such update.
  if (m_hitResetTimer <= 0.0) {
    m_hitResetTimer = getValue(kHitTimer);
    for (PackEntry& e : m_entries) e.hitCount = 0;
  }
  AIRaceView* view = m_manager->getRaceView();
  AIKartState states[kKarts];
  bool present[kKarts] = {};
  for (int32_t i = 0; i < kKarts; ++i) {
    PackEntry& e = m_entries[i];
    present[i] = view != nullptr && view->getKartState(i, states[i]);
    e.kartIndex = i;
    e.gap = e.humanDistance = 0.0f;
    e.raceDistance = present[i] && states[i].hasProgress ? states[i].raceDistance : 0.0f;
    // The record is looked up again each update because the pointer leads into the peal's vector,
    // where an append or removal can move it.
    e.pealRecord = m_context->getPeal().findRecord(i);
    // Once the item is gone its cooldown is dropped too, so the next item can be assigned without
    // waiting out the old 20 seconds.
    if (e.pealRecord == nullptr) e.assignCooldown = 0.0;
    decrease(e.assignCooldown, dt), decrease(e.protectCooldown, dt), decrease(e.pitCooldown, dt);
    // Decreasing comes first, so a cooldown that runs out while the kart is still in the pits is
    // restarted in the same update. After it leaves, at most one pit timer remains.
    if (e.pitCooldown == 0.0 && present[i] && states[i].inPits) e.pitCooldown = getValue(kPitTimer);
  }
  // This needs a second pass because all race distances must be filled in first. Karts that pace
  // no local human keep a gap and human distance of 0.
  for (int32_t h = 0; h < kKarts; ++h) {
    if (!present[h] || !states[h].controlledByPlayer || states[h].remotePlayer) continue;
    for (int32_t d = 0; d < kKarts; ++d) {
      const AIDriver* driver = m_manager->getDriver(d);
      if (driver == nullptr || !driver->isActive() || !driver->pacesHuman() || driver->pacedEntrantId != states[h].entrantId)
        continue;
      // A positive gap means the kart trails its human. With the human at 1000 and the kart at
      // 1300 the gap is -300.
      m_entries[d].gap = m_entries[h].raceDistance - m_entries[d].raceDistance;
      m_entries[d].humanDistance = m_entries[h].raceDistance;
    }
  }
}

void AIPackManager::sortOrderings() {
  // The largest gap in either direction comes first, so apply() gives that kart the first claim on
  // the available records.
  combSortKarts(m_byGap, [this](int32_t a, int32_t b) {
    const float ga = std::fabs(m_entries[a].gap), gb = std::fabs(m_entries[b].gap);
    return ga > gb || (ga == gb && a > b);
  });
  combSortKarts(m_byDistance, [this](int32_t a, int32_t b) {
    const float da = m_entries[a].raceDistance, db = m_entries[b].raceDistance;
    return da > db || (da == db && a > b);
  });
}

void AIPackManager::apply() {
  const float forward = getValue(kForwardBand), rear = getValue(kRearBand);
  for (int32_t n = 0; n < kKarts; ++n) {
    const int32_t a = m_byGap[n];
    const AIDriver* driver = m_manager->getDriver(a);
    if (driver == nullptr || driver->hasKartProgress == 0 || finished(a)) {
      helpStraggler(a);
      continue;
    }
    const PackEntry& e = m_entries[a];
    // The band modifier follows the human's progress, not the kart's. With a forward band of 200
    // and a modifier of 0.5, a gap of -100 already counts as running away; a fraction of exactly
    // 0.25 uses the second modifier.
    const float f = m_context->raceFraction(e.humanDistance);
    const float m = getValue(f < 0.25f ? kBand0 : (f < 0.75f ? kBand25 : kBand75));
    if (e.gap <= -m * forward)
      punishRunaway(a);
    else if (e.gap >= m * rear)
      helpStraggler(a);
  }
}

int32_t AIPackManager::positionOf(int32_t kartIndex) const {
  for (int32_t i = 0; i < kKarts; ++i)
    if (m_byDistance[i] == kartIndex) return i;
  return kKarts - 1;
}

// A kart whose state can't be read counts as still racing.
bool AIPackManager::finished(int32_t kartIndex) const {
  AIRaceView* view = m_manager->getRaceView();
  AIKartState state;
  return view != nullptr && view->getKartState(kartIndex, state) && state.finished;
}

// Team 0 stands for no team, so two karts that both report 0 are not teammates.
bool AIPackManager::sameTeam(int32_t a, int32_t b) const {
  if (!m_teamRace) return false;
  AIRaceView* view = m_manager->getRaceView();
  AIKartState sa, sb;
  return view != nullptr && view->getKartState(a, sa) && view->getKartState(b, sb) && sa.team != 0 && sa.team == sb.team;
}

// A negative target means the holder uses the item on itself. The record must not be null, and the
// 20 second cooldown goes to the holder, not the target.
void AIPackManager::assign(int32_t holder, PealRecord* record, int32_t target) {
  record->setTarget(target >= 0 ? m_manager->getDriver(target) : nullptr);
  record->makeReady();
  m_entries[holder].assignCooldown = kAssignCooldown;
  if (target >= 0)
    KtLog::outputArgs("GAME", "AIPackManager: kart %d's power-up made ready against kart %d\n", holder, target);
  else
    KtLog::outputArgs("GAME", "AIPackManager: kart %d's power-up made ready for itself\n", holder);
}

void AIPackManager::punishRunaway(int32_t a) {
  const int32_t i = positionOf(a);
  // The search starts with the nearest kart ahead: from position 4 it tries 3, 2 and 1. The first
  // usable trap ends the call, with no mayAttack() test.
  for (int32_t k = i - 1; k >= 1; --k) {  // a trap ahead of it, the leader's excepted
    const int32_t c = m_byDistance[k];
    PealRecord* r = m_entries[c].pealRecord;
    if (r == nullptr || r->category != 1 || m_entries[c].assignCooldown != 0.0) continue;
    assign(c, r, a);
    return;
  }
  if (i == kKarts - 1) return;
  for (int32_t j = i + 1; j < kKarts; ++j) {  // a forward weapon behind it
    const int32_t c = m_byDistance[j];
    PealRecord* r = m_entries[c].pealRecord;
    // mayAttack() stands last because it can draw a random number and start the victim's
    // protection. One failed roll therefore also refuses the remaining karts in this loop.
    if (r == nullptr || r->category != 0 || m_entries[c].assignCooldown != 0.0 || !mayAttack(a, c)) continue;
    assign(c, r, a);
    return;
  }
}

void AIPackManager::helpStraggler(int32_t a) {
  PackEntry& e = m_entries[a];
  if (e.assignCooldown != 0.0 || e.pealRecord == nullptr) return;
  if (e.pealRecord->category == 2) {
    assign(a, e.pealRecord, -1);
    return;
  }
  const int32_t i = positionOf(a);
  // A dropped item does nothing for a straggler, and the kart in first position has nobody ahead
  // to aim at.
  if (e.pealRecord->category != 0 || i == 0) return;
  const int32_t b = m_byDistance[i - 1];
  const AIDriver* ahead = m_manager->getDriver(b);
  // A kart ahead without an active driver is judged by the human rules, which use hit and pit
  // limits instead of a roll.
  const bool may = ahead != nullptr && ahead->isActive() ? mayAttack(b, a) : mayAttackHuman(b, a);
  if (may) assign(a, e.pealRecord, b);
}

bool AIPackManager::mayAttack(int32_t v, int32_t w) {
  if (finished(v) || m_entries[w].raceDistance - m_entries[v].raceDistance > kAttackReach) return false;
  if (m_entries[v].protectCooldown > 0.0 || sameTeam(v, w)) return false;
  // The victim's ability is its chance to escape: at 0.3, draws from 0.3 up let the attack
  // through, about 70 percent. At 1 no draw below 1 succeeds. A failed roll shields the victim for
  // 5 seconds against further rolls.
  const float r = m_draw(0.0f, 1.0f);
  const AIDriver* victim = m_manager->getDriver(v);
  if (victim != nullptr && victim->getAbility(AIAbility::kPickupLobt) <= r) return true;
  m_entries[v].protectCooldown = kProtectCooldown;
  return false;
}

bool AIPackManager::mayAttackHuman(int32_t v, int32_t w) {
  const PackEntry& e = m_entries[v];
  if (finished(v) || e.pitCooldown > 0.0 || m_entries[w].raceDistance - e.raceDistance > kAttackReach) return false;
  // With a limit of 3, a human hit twice may still be attacked and one hit three times may not.
  if (static_cast<float>(e.hitCount) >= getValue(kHitLimit) || sameTeam(v, w)) return false;
  // The fraction comes from the human the attacker paces, so these attacks stop once that human
  // has covered three quarters of the race.
  return m_context->raceFraction(m_entries[w].humanDistance) < 0.75f;
}
