// The player and race end conditions.
#include "race/flow/race_end_conditions.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/race_settings.h"
#include "kart/kart.h"
#include "progression/entrants/entrant.h"

namespace {
// Tallies of the entrants still in the race, with the humans also counted apart; the conditions
// that compare finishers with the field share them.
struct Counts {
  uint32_t entrants = 0, finished = 0, humans = 0, humansFinished = 0;
};

// Walks the entrants afresh on each call, so the result is a snapshot. With four entrants, one
// departed and one of the others finished, entrants is 3 and finished is 1.
Counts count() {
  Counts c;
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
    const Entrant& e = *it.get();
    if (e.score.left != 0) continue;  // its peer left: nobody waits for it
    ++c.entrants;
    c.humans += e.player != nullptr ? 1 : 0;
    if (e.score.finished == 0) continue;
    ++c.finished;
    c.humansFinished += e.player != nullptr ? 1 : 0;
  }
  return c;
}
} // namespace

// The null test must come first, since the progress is read through the kart.
int32_t PlayerEndConditionDeactivated::evaluate(const Entrant& entrant, const RaceRules&, const RaceEndContext&) {
  return entrant.kart == nullptr || entrant.kart->getProgress().eliminated != 0 ? kDeactivated : kRunning;
}

// The lap must exceed the limit: with 3 laps, lap 3 is still running and lap 4 completes. A limit
// of 0 never completes a player here.
int32_t PlayerEndConditionLapsComplete::evaluate(const Entrant& entrant, const RaceRules& rules, const RaceEndContext&) {
  return rules.laps != 0 && static_cast<int32_t>(rules.laps) < entrant.score.lap ? kComplete : kRunning;
}

// In a team race the group's sum replaces the entrant's own points, and an entrant without one
// keeps running. Reaching the limit is enough: at a limit of 10, 9 runs on and 10 completes.
int32_t PlayerEndConditionScoreLimit::evaluate(const Entrant& entrant, const RaceRules& rules, const RaceEndContext& context) {
  int32_t value = entrant.score.points;
  if (context.teamKind != 0) {
    if (entrant.raceScore == nullptr || entrant.raceScore->groupSum == nullptr) return kRunning;
    value = *entrant.raceScore->groupSum;
  }
  return value < static_cast<int32_t>(rules.scoreLimit) ? kRunning : kComplete;
}

// Asking consumes the request: a trigger is taken and a bool is set back to 0, so a second call
// for the same setting gets 0.
uint32_t RaceEndConditionForceFinish::evaluate(const RaceEndContext&) {
  const GameValueEntry* entry = GameValueDatabase::findValue("race_debug.forceFinish");
  GameValue* value = entry != nullptr ? entry->value : nullptr;
  if (value != nullptr && value->getType() == GameValueType::kTrigger) return GameValueTrigger::take(value) ? 1 : 0;
  if (!GameValueBool::read(value)) return 0;
  static_cast<GameValueBool*>(value)->value = 0;  // once per setting
  return 1;
}

uint32_t RaceEndConditionAllPlayersFinished::evaluate(const RaceEndContext& context) {
  const Counts c = count();
  // The last racer is not waited for: 12 entrants need 11 finishers, while a lone entrant must
  // finish itself. A running tutorial holds back this test but not the human one.
  const uint32_t target = c.entrants > 1 ? c.entrants - 1 : 1;
  // With no human in the race the human clause would end it before anyone finished.
  if (c.humans != 0 && c.humansFinished == c.humans) return 1;
  return c.finished == target && !context.tutorialRunning ? 1 : 0;
}

uint32_t RaceEndConditionOnePlayerFinished::evaluate(const RaceEndContext&) { return count().finished != 0 ? 1 : 0; }

// Departed entrants are in neither tally: of four starters with one gone, two finishers leave one
// standing.
uint32_t RaceEndConditionLastManStanding::evaluate(const RaceEndContext&) {
  const Counts c = count();
  return c.entrants == c.finished + 1 ? 1 : 0;
}

// A non-zero hash marks a live subscription, so initialising twice does not subscribe twice.
void RaceEndConditionOutOfTime::onRaceInitialise() {
  if (MessageSystem* bus = MessageSystem::get(); bus != nullptr && m_finished.hash == 0)
    (void)bus->subscribe("RACE_EVENT_DRIVER_FINISHED", &m_finished);
}

void RaceEndConditionOutOfTime::onRaceUninitialise() {
  if (m_finished.hash == 0) return;
  if (MessageSystem* bus = MessageSystem::get()) bus->unsubscribe(m_finished.hash, &m_finished);
  m_finished.hash = 0;
}

// The first human finisher alone sets the deadline, as armed blocks later ones. Finishing at 95
// with an autoFinishTime of 30 gives 125.
void RaceEndConditionOutOfTime::onDriverFinished(MessageRecord* record) {
  if (armed != 0 || record->size < sizeof(RaceDriverFinishedEvent)) return;
  const auto* event = reinterpret_cast<const RaceDriverFinishedEvent*>(record);
  if (event->entrant == nullptr || event->entrant->player == nullptr) return;  // computer drivers start no clock
  deadline = autoFinishTime + (raceTime != nullptr ? *raceTime : 0.0f);
  armed = 1;
}

uint32_t RaceEndConditionOutOfTime::evaluate(const RaceEndContext& context) {
  if (armed == 0) return 0;
  bool allIdle = false;
  // Only the game host can end early. One human still racing and not idle clears allIdle; with
  // none left to wait for it stays true and the race ends before the deadline.
  if (context.gameHost) {
    allIdle = true;
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
      const Entrant& e = *it.get();
      if (e.player != nullptr && e.score.finished == 0 && e.score.left == 0 && e.idle == 0) allIdle = false;
    }
  }
  if (context.raceTime < deadline && !allIdle) return 0;
  if (MessageSystem* bus = MessageSystem::get()) {
    MessageRecord dq;
    bus->post(&dq, "RACE_EVENT_DRIVER_DQ", sizeof(dq));
  }
  return 1;
}
