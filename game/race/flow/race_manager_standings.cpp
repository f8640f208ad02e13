// The race manager's frame: the standings from the karts, the end conditions on the authority,
// the driver-finished messages and the finalised standings of a race that ends early.
#include "race/flow/race_manager.h"

#include "ai/ai_manager_system.h"
#include "base/core/kt_log.h"
#include "framework/comb_sort.h"
#include "framework/database/race_mode_table.h"
#include "framework/game_module.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "kart/kart.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_driver_finished_message.h"
#include "race/flow/race_flow_system.h"
#include "race/pickups/pickup_component.h"
#include "race/pickups/race_system_pickup.h"
#include "track/track_space.h"

namespace {
// The race modes whose final lap is announced and whose last half-lap shows the finish line.
bool lapsCount(const RaceSettingsStore& settings) {
  // "Elimination", "Pole Position", "Gates", "Time Trial", "Catch The Trophy", "Classic Elimination"
  for (uint32_t slot : {1u, 3u, 4u, 6u, 9u, 10u})
    if (settings.isMode(slot)) return false;
  return true;
}


Entrant* entrantOfSlot(uint32_t slot) {
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next())
    if (static_cast<uint32_t>(it.get()->slotIndex) == slot) return it.get();
  return nullptr;
}

void postOnScreenMessage(Entrant* entrant, int32_t kind) {
  // the show byte set: the HUD takes a clear one as a hide
  struct {
    MessageRecord header;
    Entrant* entrant;
    int32_t kind;
    uint8_t show;
  } message{{}, entrant, kind, 1};
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&message.header, "OSDONSCREENMESSAGE", sizeof(message));
}
} // namespace

KtErrorCode RaceManager::update(float dt) {
  if (getRaceFlowState() != eRaceIdle) {
    // Departures count from the green light: until then the sessions may still be settling.
    if (isNetworked() && getRaceFlowState() == eRaceRunning) {
      AIManagerSystem* ai = owner != nullptr ? dynamic_cast<AIManagerSystem*>(owner->getAIManagerSystem()) : nullptr;
      departures.update(*network, results, ai);
    }
    updateStandings(dt);
    updateFinishLine();
    if (getRaceFlowState() == eRaceRunning && isAuthority() && raceEnded == 0) {
      evaluatePlayerEnds();
      uint32_t over = 0;
      const RaceEndContext context = endContext();
      for (uint32_t i = 0; i < m_raceEndCount; ++i) over |= raceEndConditions[i]->evaluate(context);
      if ((over & 1u) != 0) endRace();
    }
    results.updateLive();
  }
  firstEventTutorial.update(dt, FirstEventTutorial::gather(this));
  return 0;
}

void RaceManager::updateStandings(float) {
  const bool laps = lapsCount(settings);
  // The lap clocks run on the race time: the countdown on the grid is no part of a lap.
  float lapDt = 0.0f;
  if (getRaceFlowState() == eRaceRunning) lapDt = raceTime > m_lapClock ? raceTime - m_lapClock : 0.0f;
  m_lapClock = getRaceFlowState() == eRaceRunning ? raceTime : 0.0f;
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
    Entrant* entrant = it.get();
    const Kart* kart = entrant->kart;
    if (kart == nullptr) continue;
    EntrantScoreRecord& s = entrant->score;
    const int32_t previousLap = s.lap;
    // the grid stands behind the line: 0 until its first crossing, which starts lap 1
    s.lap = kart->getProgress().lap;
    // Without a race-mode score the entrant's own record times its laps, by the score's one rule;
    // the authority's result carries its best to every peer.
    if (entrant->raceScore == nullptr && s.finished == 0)
      EntrantScore::timeLap(s.timedLap, s.lapTime, s.bestLapNumber, s.bestLap, s.lap, lapDt);
    // A kart out of the race drives on: its laps after it went out are neither done nor finished.
    if (s.lap > previousLap && previousLap > 0 && getRaceFlowState() == eRaceRunning && kart->getProgress().eliminated == 0)
      logLapDone(*kart, s.lap - 1);
    if (laps && settings.rules.laps != 0 && s.lap > static_cast<int32_t>(settings.rules.laps) && s.lapsDoneAt < 0.0f &&
        getRaceFlowState() == eRaceRunning) {
      s.lapsDoneAt = raceTime;
      logLapsFinished(*kart);
    }
    s.position = kart->getRacePosition().position;
    s.distance = kart->getRacePosition().raceDistance;
    // A scoring entrant's lap clock: its fastest finished lap is the one its result carries; a kart
    // out of the race, or past its finish, drives on, but those laps are not its race's.
    if (EntrantScore* score = entrant->raceScore) {
      score->update(s.lap, s.position, static_cast<uint32_t>(kart->getProgress().lap), kart->getProgress().lapDistance, s.distance, lapDt);
      if (score->bestLap != EntrantScore::kNoBestLap && kart->getProgress().eliminated == 0 && s.finished == 0)
        s.bestLap = score->getBestLapTime();
    }
    if (!laps || s.lap != static_cast<int32_t>(settings.rules.laps) || s.finalLap != 0) continue;
    s.finalLap = 1;
    if (settings.rules.laps >= 2 && previousLap != s.lap) {
      postOnScreenMessage(entrant, 4);
      struct {
        MessageRecord header;
        Entrant* entrant;
      } finalLap{{}, entrant};
      if (MessageSystem* bus = MessageSystem::get()) bus->post(&finalLap.header, "RACE_EVENT_ENTRANT_FINAL_LAP", sizeof(finalLap));
    }
  }
  if (rankByScore == 0) return;
  // Points first, then race position; a comb sort, so every peer ranks the same way.
  Entrant* order[RaceResultsTable::kMaxResults];
  uint32_t n = 0;
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr && n < RaceResultsTable::kMaxResults; it.next())
    order[n++] = it.get();
  const auto after = [](const Entrant* a, const Entrant* b) {
    return a->score.points < b->score.points || (a->score.points == b->score.points && a->score.position > b->score.position);
  };
  combSort(order, n, after);
  for (uint32_t i = 0; i < n; ++i) order[i]->score.position = static_cast<int32_t>(i);
}

void RaceManager::logLapDone(const Kart& kart, int32_t lap) const {
  KtLog::outputArgs("GAME", "RaceManagerSystem: kart %d lap %d done at %.2f s, position %d\n", kart.getIndex(), lap,
                    static_cast<double>(raceTime), kart.getRacePosition().position + 1);
}

void RaceManager::logLapsFinished(const Kart& kart) const {
  int32_t place = 0;
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) place += it.get()->score.lapsDoneAt >= 0.0f ? 1 : 0;
  KtLog::outputArgs("GAME", "RaceManagerSystem: kart %d finished in %.2f s, place %d\n", kart.getIndex(), static_cast<double>(raceTime),
                    place);
}

void RaceManager::updateFinishLine() {
  RaceGameSubsystem* system = systems[kPickup];
  if (system == nullptr || !KtObjectTypeInfo::isA(system->getType(), &RaceSystemPickup::s_typeInfo)) return;
  FinishLineComponent* line = static_cast<RaceSystemPickup*>(system)->getFinishLine();
  if (line == nullptr) return;
  uint32_t mask = 0;
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
    const Entrant* entrant = it.get();
    if ((entrant->viewportMask & 1u) == 0 || entrant->kart == nullptr) continue;
    const Kart& kart = *entrant->kart;
    const TrackSpace* space = kart.getRacePosition().trackSpace;
    if (space != nullptr && entrant->score.lap == static_cast<int32_t>(settings.rules.laps) && entrant->score.finished == 0 &&
        kart.getRacePosition().lapDistance > 0.5f * space->getMainLength())
      mask = FinishLineComponent::kPlayer1;
    break;
  }
  if (mask != line->getViewportMask()) (void)line->setViewportMask(mask);  // 88 for a line without its marker
}

void RaceManager::evaluatePlayerEnds() {
  const RaceEndContext context = endContext();
  for (uint32_t c = 0; c < m_playerEndCount; ++c)
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
      Entrant* entrant = it.get();
      if (entrant->score.finished == 0 && entrant->score.left == 0 && playerEndConditions[c]->evaluate(*entrant, settings.rules, context) != 0)
        finishEntrant(*entrant);
    }
}

void RaceManager::sendResult(const Entrant& entrant, const RaceResultRecord& result) {
  RaceDriverFinishedMessage message;
  message.header.deliverLocally = 1;
  message.entrantIndex = static_cast<uint32_t>(entrant.slotIndex);
  message.result = result;
  network->sendToAll(RaceDriverFinishedMessage::kId, NetFieldSchema::toBytes(&message, RaceDriverFinishedMessage::schema()),
                     RaceDriverFinishedMessage::kChannel, true);
}

RaceResultRecord RaceManager::resultOf(const Entrant& entrant) const {
  const EntrantScoreRecord& s = entrant.score;
  RaceResultRecord result;
  result.position = static_cast<uint32_t>(s.position);
  const uint32_t points = s.points > 0 ? static_cast<uint32_t>(s.points) : 0;
  result.points = points < settings.rules.scoreLimit ? points : settings.rules.scoreLimit;
  result.bestLap = s.bestLap;
  // The moment its last lap was done, as this device saw it: an authority that decides a frame
  // or a change of host later still times the finish when it came.
  result.finishTime = s.lapsDoneAt >= 0.0f ? s.lapsDoneAt : raceTime;
  result.distance = s.distance;
  result.resultWord = s.resultWord;
  return result;
}

void RaceManager::finishEntrant(const Entrant& entrant, float finishTime) {
  if (entrant.kart == nullptr) return;
  RaceResultRecord result = resultOf(entrant);
  if (finishTime >= 0.0f) result.finishTime = finishTime;
  sendResult(entrant, result);
}

void RaceManager::onDriverFinished(const NetworkMessage& message) {
  RaceDriverFinishedMessage finished;
  if (RaceDriverFinishedMessage::decode(message, *network, finished) != 0) return;
  Entrant* entrant = entrantOfSlot(finished.entrantIndex);
  if (entrant == nullptr || entrant->kart == nullptr) return;  // names no kart: ignored
  // one result an entrant: a repeat would take a second place in the table
  if (results.hasResult(entrant)) {
    KtLog::warning("GAME", "RaceManagerSystem: a second result for entrant %d, dropped\n", entrant->slotIndex);
    return;
  }
  if (!settings.isMode(6)) postOnScreenMessage(entrant, 2);
  struct {
    MessageRecord header;
    Kart* kart;
    uint32_t position;
  } finish{{}, entrant->kart, finished.result.position};
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&finish.header, "ONKARTFINISH", sizeof(finish));
  entrant->score.finished = 1;
  const RaceResult* result = results.addResult(entrant, finished.result);
  if (result == nullptr) return;  // twelve are in (code 12 recorded)
  finishedCount = 0;
  for (uint32_t i = 0; i < results.count() && i < static_cast<uint32_t>(kMaxOrder); ++i)
    finishingOrder[finishedCount++] = results.finalAt(i)->entrant->slotIndex;
  RaceDriverFinishedEvent event;
  event.result = result;
  event.entrant = entrant;
  event.estimated = finished.result.estimated;
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&event.header, "RACE_EVENT_DRIVER_FINISHED", sizeof(event));
}

void RaceManager::endRace() {
  RaceFlowSystem* flow = dynamic_cast<RaceFlowSystem*>(raceFlow);
  if (autoRestart != 0) {
    if (flow != nullptr) flow->requestRestart();
    return;
  }
  if (!isAuthority()) return;
  finaliseStandings();
  if (flow != nullptr) flow->requestFinish();
}

void RaceManager::finaliseStandings() {
  // An end asked before this frame's update (the time trial's, the console's) still counts the
  // lap a kart has just done: its best lap is the time trial's ranking.
  updateStandings(0.0f);
  float largest = 0.0f, smallest = 0.0f;
  results.getFinishTimeRange(largest, smallest);
  // A race its entrants end by driving its laps ("Race", "Refuel", "Challenge", "Boss", the
  // points-ranked lap race and a mode that races "Race"'s set-up): an unfinished entrant's time is
  // estimated from the laps driven, never the race's end time as if it had finished then.
  bool lapRace = false;
  for (uint32_t i = 0; i < m_playerEndCount; ++i) lapRace = lapRace || playerEndConditions[i] == &lapsComplete;
  lapRace = lapRace && settings.rules.laps != 0;
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
    const Entrant& e = *it.get();
    if (e.score.finished != 0 || e.score.left != 0 || e.kart == nullptr || results.hasResult(&e)) continue;
    RaceResultRecord result = resultOf(e);
    if (lapRace) {
      const TrackSpace* space = e.kart->getProgress().trackSpace;
      const float length = space != nullptr ? space->getMainLength() : 0.0f;
      const float total = length * static_cast<float>(settings.rules.laps);
      // the grid stands behind the line, on lap 0: the race's laps are driven from the first
      // crossing, a lap's length into the race distance
      const float driven = e.kart->getRacePosition().raceDistance - length;
      float fraction = total > 0.0f ? driven / total : 0.0f;
      fraction = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
      // Without a finisher's time to scale, the remaining part at the entrant's own pace so far.
      const float pace = largest > 0.0f ? largest : (fraction > 0.0f ? raceTime / fraction : 0.0f);
      const float remaining = (1.0f - fraction) * pace;
      // A time it never drove is an estimate and says so, whoever drove the kart and however
      // far ahead of the players it was.
      result.estimated = 1;
      result.finishTime = raceTime + remaining;
    }
    sendResult(e, result);
  }
}
