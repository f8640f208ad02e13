// The classic elimination race system: its rounds, the points of each elimination and win, the
// re-placing of the karts between rounds and the match's end.
#include "race/modes/race_system_elimination_classic.h"

#include "ai/ai_manager_system.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart/kart_state.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_manager.h"
#include "race/modes/race_mode_support.h"

#include <cstdio>

// Plays rounds until an entrant has enough points: the rearmost kart goes out once it trails the
// front one by more than the set distance, and the last one in wins the round. update walks
// through running, won, replacing, countdown and waiting back to running, and the timed states
// share one timer, set for the next state on leaving the one before. out marks who has left the
// round, eliminatedCount numbers them, and eliminationOrder carries that number to replaceKarts as
// a grid slot. onRaceStart deals out the starting points and opens the first round.
KT_DEFINE_TYPE(RaceSystemEliminationClassic, "EliminateClassicSystem", &RaceGameSubsystem::s_typeInfo);

namespace {
const char* const kClassicEvents[4] = {"RACE_FLOW_START", "RACE_FLOW_RESTART", "RACE_FLOW_FINISHED", "RACE_FLOW_QUIT"};

// Callers give only the last part of the rule's path. snprintf cuts the joined name at 127
// characters, so a longer one stays inside the buffer but would name another rule.
float rule(const char* field) {
  char name[128];
  std::snprintf(name, sizeof(name), "elimination_rules.elimination classic.%s", field);
  return RaceModeSupport::readFloat(name);
}

// Has to hold before out is indexed by kart; a kart outside 0 to 11 is neither tracked nor counted
// in a round.
bool validIndex(const Kart& kart) { return kart.getIndex() >= 0 && kart.getIndex() < 12; }

// The states that hold the field call this again on each update, not just once on entry.
void stop(Kart& kart) { kart.applySpeedMultiplier(0.0f); }

AIManagerSystem* aiManager() {
  KartSystem* karts = KartSystem::get();
  return karts != nullptr ? karts->aiManager : nullptr;
}
} // namespace

RaceSystemEliminationClassic::~RaceSystemEliminationClassic() { RaceModeSupport::unsubscribe(m_events, 4); }

GameSubsystem* RaceSystemEliminationClassic::make(KtIAllocPool* heap) { return ktPoolNew<RaceSystemEliminationClassic>(heap); }

// Sets only the state and the timer; clearRound resets the flags, counts and order when the race
// starts.
KtErrorCode RaceSystemEliminationClassic::initialise() {
  state = kIdle;
  timer = 0.0f;
  if (m_network == nullptr) m_network = &NetworkMessaging::get();
  return 0;
}

void RaceSystemEliminationClassic::activate() {
  eliminationDistance = rule("eliminationDistance");
  countdownTime = rule("countdownTime");
  victoryTime = rule("victoryTime");
  startingPoints = static_cast<int32_t>(rule("startingPoints"));
  victoryPoints = static_cast<int32_t>(rule("victoryPoints"));
  fadeInTime = rule("fadeInTime");
  fadeInStateTime = rule("fadeInStateTime");
  fadeOutTime = rule("fadeOutTime");
  fadeOutStateTime = rule("fadeOutStateTime");
}

void RaceSystemEliminationClassic::onRaceActivate() {
  RaceModeSupport::subscribe(m_events, kClassicEvents, 4, "RaceSystemEliminationClassic");
  if (manager == nullptr) manager = RaceManager::get();
}

void RaceSystemEliminationClassic::onRaceDeactivate() { RaceModeSupport::unsubscribe(m_events, 4); }

bool RaceSystemEliminationClassic::authority() const { return m_network == nullptr || RaceModeSupport::isAuthority(*m_network); }

Entrant* RaceSystemEliminationClassic::viewportEntrant() const {
  return EntrantIterator::findInViewport(0);
}

// before is the number already out in this round, inRound the number still in, this kart included.
// Four karts get -2, -1 and 1, and winRound gives the last one 2. The first two tests go first: in
// a field of two the loser gets -2, although inRound is 2. With victoryPoints 10, a kart at 8
// rises to 9 but one at 9 gets 0, which leaves the target to a round win.
int32_t RaceSystemEliminationClassic::eliminationPoints(uint32_t before, uint32_t inRound, int32_t points) const {
  if (before == 0) return -2;
  if (before == 1) return -1;
  // The table's third out is the last kart out of four; in a larger field the ones between keep
  // their points: losing one each, a field of twelve would sink below the winner's two a round and
  // nobody would ever reach the victory points.
  if (inRound == 2) return points < victoryPoints - 1 ? 1 : 0;
  return 0;
}

// Gives the rearmost kart still in and its gap to the front one, or null and 0 when nobody is in.
Kart* RaceSystemEliminationClassic::trackedBehind(float& distance) const {
  Kart* front = nullptr;
  Kart* back = nullptr;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    Kart* kart = it.current;
    if (!validIndex(*kart) || out[kart->getIndex()] != 0) continue;
    // The first kart sets both pointers, so a set back means a set front. At equal distances front
    // keeps the earlier kart and back takes the later, so two level karts are not taken for one.
    if (front == nullptr || kart->getRacePosition().raceDistance > front->getRacePosition().raceDistance) front = kart;
    if (back == nullptr || kart->getRacePosition().raceDistance <= back->getRacePosition().raceDistance) back = kart;
  }
  distance = back != nullptr ? front->getRacePosition().raceDistance - back->getRacePosition().raceDistance : 0.0f;
  return back;
}

bool RaceSystemEliminationClassic::usePressed(const Kart& kart) const {
  // A player's kart its AI drives (nobody at the controls) moves on as a computer driver's does:
  // waiting for a press that never comes would hold the match for ever.
  const AIManagerSystem* ai = aiManager();
  if (ai != nullptr && ai->isDriverActive(kart.getIndex())) return true;
  // A kart without an entrant or a player counts as pressing, so it holds nothing up.
  return kart.getEntrant() == nullptr || kart.getEntrant()->player == nullptr || kart.getInput().getActionValue(KartInput::kUse) != 0.0f;
}

void RaceSystemEliminationClassic::reportFinished(Entrant& entrant) {
  if (manager != nullptr) manager->finishEntrant(entrant);
}

KtErrorCode RaceSystemEliminationClassic::update(float dt) {
  switch (state) {
  case kRunning: updateRunning(); break;
  case kWon: updateWon(dt); break;
  case kReplacing: updateReplacing(dt); break;
  case kCountdown:
    stopAll();
    timer -= dt;
    if (timer > 0.0f) break;
    // kCountdown has used up fadeInStateTime, and kWaiting now counts down countdownTime: with 1
    // and 3 the karts stand for about 4 in all.
    timer = countdownTime;
    state = kWaiting;
    break;
  case kWaiting:
    // The next round starts once the countdown is over; the points of the earlier rounds stay.
    stopAll();
    timer -= dt;
    if (timer <= 0.0f) startRound();
    break;
  default: break;
  }
  return 0;
}

void RaceSystemEliminationClassic::stopAll() {
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) stop(*it.current);
}

// Opens the second round and later ones; the first comes from onRaceStart. eliminatedCount is
// already 0 here, as winRound cleared it.
void RaceSystemEliminationClassic::startRound() {
  state = kRunning;
  timer = 0.0f;
  for (uint8_t& flag : out) flag = 0;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) it.current->setControlsEnabled(1);
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) it.get()->score.extraRank = kStillIn;
  KtLog::outputArgs("GAME", "Classic elimination: a round starts\n");
}

void RaceSystemEliminationClassic::updateRunning() {
  if (!authority()) return;
  float distance = 0.0f;
  const Kart* tracked = trackedBehind(distance);
  Kart* left = nullptr;
  int32_t inRound = 0;
  // Counted in a pass of its own before anyone goes out, so that eliminationPoints gets a number
  // that includes the kart about to leave.
  uint32_t wereIn = 0;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next())
    if (validIndex(*it.current) && out[it.current->getIndex()] == 0) ++wereIn;
  bool someoneOut = false;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    Kart& kart = *it.current;
    if (!validIndex(kart)) continue;
    if (out[kart.getIndex()] != 0) {
      stop(kart);
      continue;
    }
    // At most one kart goes out per update. With eliminationDistance 50 and the front at 400, a
    // kart at 349 is out while one at 350 stays in.
    if (!someoneOut && &kart == tracked && eliminationDistance < distance) {
      someoneOut = true;
      out[kart.getIndex()] = 1;
      kart.getProgress().eliminated = 1;
      kart.setControlsEnabled(0);
      stop(kart);
      Entrant* entrant = kart.getEntrant();
      if (entrant != nullptr) {
        RaceModeSupport::addPoints(entrant, eliminationPoints(eliminatedCount, wereIn, entrant->score.points));
        // Points stop at 0: a kart with 1 that gets -2 lands on -1 and is given 1 back.
        if (entrant->score.points < 0) RaceModeSupport::addPoints(entrant, -entrant->score.points);
        // Order and rank both use the count before it goes up, so the first kart out is number 0.
        if (entrant->slotIndex >= 0 && entrant->slotIndex < 12) eliminationOrder[entrant->slotIndex] = static_cast<int32_t>(eliminatedCount);
        // equal points rank by the round: the later out ahead, those still in (the winner) first
        entrant->score.extraRank = static_cast<int32_t>(eliminatedCount);
      }
      KtLog::outputArgs("GAME", "Classic elimination: kart %d out, %u before it\n", kart.getIndex(), eliminatedCount);
      eliminatedCount += 1;
      kart.getPowerupModule().clearHeldPowerup();
      continue;
    }
    // A kart put out in this pass has already left through continue, so the round can be won in
    // the same update as its last elimination.
    ++inRound;
    left = &kart;
  }
  if (inRound == 1 && left != nullptr) winRound(*left);
}

void RaceSystemEliminationClassic::winRound(Kart& kart) {
  RaceModeSupport::postSound(140, nullptr);
  winner = &kart;
  kart.setControlsEnabled(0);
  stop(kart);
  kart.getPowerupModule().clearHeldPowerup();
  Entrant* entrant = kart.getEntrant();
  // The winner takes the number after the last kart out, 3 in a field of four. It has to be stored
  // before eliminatedCount is cleared.
  if (entrant != nullptr && entrant->slotIndex >= 0 && entrant->slotIndex < 12)
    eliminationOrder[entrant->slotIndex] = static_cast<int32_t>(eliminatedCount);
  eliminatedCount = 0;
  RaceModeSupport::addPoints(entrant, 2);
  KtLog::outputArgs("GAME", "Classic elimination: kart %d wins the round with %d points\n", kart.getIndex(),
                    entrant != nullptr ? entrant->score.points : 0);
  // The 2 points are already in: with victoryPoints 10, a winner who had 7 plays on at 9 and one
  // who had 8 ends the match. A winner without an entrant also takes the else branch.
  if (entrant != nullptr && entrant->score.points < victoryPoints) {
    RaceModeSupport::postOnScreenMessage(viewportEntrant(), 10, 1, nullptr, -1);
    timer = victoryTime;
    state = kWon;
  } else {
    finish();
    state = kIdle;
    timer = 0.0f;
  }
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) it.current->setControlsEnabled(0);
}

// Lasts victoryTime and, when a player won, on until that kart's use press. The timer may fall far
// below 0 meanwhile; it is set anew on leaving.
void RaceSystemEliminationClassic::updateWon(float dt) {
  stopAll();
  timer -= dt;
  if (timer > 0.0f || winner == nullptr) return;
  const bool player = winner->getEntrant() != nullptr && winner->getEntrant()->player != nullptr;
  // This point is reached on each update while the press is awaited, so the flag keeps the change
  // from message 10 to 29 to one time per win.
  if (victoryMessageShown == 0) {
    RaceModeSupport::postOnScreenMessage(viewportEntrant(), 10, 0, nullptr, -1);
    if (player) RaceModeSupport::postOnScreenMessage(viewportEntrant(), 29, 1, nullptr, -1);
    victoryMessageShown = 1;
  }
  if (player && !usePressed(*winner)) return;
  RaceModeSupport::postOnScreenMessage(viewportEntrant(), 29, 0, nullptr, -1);
  victoryMessageShown = 0;
  RaceModeSupport::postScreenFade(viewportEntrant(), 0.0f, 1.0f, fadeOutTime);
  // fadeOutTime is the length of the fade, fadeOutStateTime the wait before the karts are moved.
  // The wait must not be the shorter one, or the move would show.
  timer = fadeOutStateTime;
  state = kReplacing;
}

void RaceSystemEliminationClassic::updateReplacing(float dt) {
  stopAll();
  timer -= dt;
  if (timer > 0.0f) return;
  struct {
    MessageRecord header;
  } countdown{};
  RaceModeSupport::post(countdown, "RACE_EVENT_ELIMINATION_CLASSIC_COUNTDOWN");
  timer = fadeInStateTime;
  state = kCountdown;
  // Done before the fade back in is posted, so that the karts already stand in their slots when
  // the picture returns.
  replaceKarts();
  RaceModeSupport::postScreenFade(viewportEntrant(), 1.0f, 0.0f, fadeInTime);
}

// Every kart side by side at the winner's distance, in the grid slot of its order of going out.
void RaceSystemEliminationClassic::replaceKarts() {
  AIManagerSystem* ai = aiManager();
  // Read once before the loop, because the winner is itself one of the karts the loop moves.
  const float distance = winner != nullptr ? winner->getRacePosition().lapDistance : 0.0f;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    Kart& kart = *it.current;
    // Two karts share a row, and rows lie 6 apart: slot 0 stands at the distance itself, slot 3 is
    // 6 behind on side 1, slot 11 is 30 behind on side 1. A kart without a usable entrant slot
    // falls back to 0.
    const int32_t slot = kart.getEntrant() != nullptr && kart.getEntrant()->slotIndex >= 0 && kart.getEntrant()->slotIndex < 12
                             ? eliminationOrder[kart.getEntrant()->slotIndex]
                             : 0;
    if (winner != nullptr)
      kart.resetOnTrack(winner->getProgress().getMainVolume(), distance - 6.0f * static_cast<float>(slot / 2), static_cast<uint8_t>(slot % 2));
    if (ai != nullptr) ai->resetDriverForKart(kart.getIndex());
    // Clears only the kart's own mark; the flags in out last until startRound.
    kart.getProgress().eliminated = 0;
    kart.getGhostFlags().reset();
  }
}

void RaceSystemEliminationClassic::finish() {
  if (!authority()) return;
  AIManagerSystem* ai = aiManager();
  // Every result first, while the karts out of the last round are still marked out in it.
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
    reportFinished(*it.get());
    it.get()->score.finished = 1;
  }
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next())
    if (Kart* kart = it.get()->kart) {
      kart->getProgress().eliminated = 0;
      kart->setControlsEnabled(1);
      if (ai != nullptr) ai->resetDriverForKart(kart->getIndex());
      kart->getGhostFlags().reset();
    }
}

// Leaves points and extraRank alone, so after a restart they keep their values until onRaceStart
// sets them.
void RaceSystemEliminationClassic::clearRound() {
  state = kIdle;
  timer = 0.0f;
  winner = nullptr;
  victoryMessageShown = 0;
  eliminatedCount = 0;
  for (int32_t& order : eliminationOrder) order = 0;
  for (uint8_t& flag : out) flag = 0;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    it.current->getProgress().eliminated = 0;
    it.current->getGhostFlags().reset();
  }
}

// clearRound goes first because it sets state to kIdle, which would otherwise undo the change to
// kRunning.
void RaceSystemEliminationClassic::onRaceStart(MessageRecord*) {
  clearRound();
  state = kRunning;
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
    // Adding the negated points brings them to 0: an entrant with 7 left over gets -7 and then
    // startingPoints.
    RaceModeSupport::addPoints(it.get(), -it.get()->score.points);
    RaceModeSupport::addPoints(it.get(), startingPoints);
    it.get()->score.extraRank = kStillIn;
  }
}

void RaceSystemEliminationClassic::onRaceRestart(MessageRecord*) { clearRound(); }

void RaceSystemEliminationClassic::onRaceFinished(MessageRecord*) {
  state = kIdle;
  AIManagerSystem* ai = aiManager();
  // The AI takes over the local karts, players' karts included; without an AI manager nothing is
  // changed.
  for (KartIterator it = KartIterator::first(); it.current != nullptr && ai != nullptr; it.next())
    if (it.current->isLocal()) ai->setDriverActive(it.current->getIndex(), true);
}
