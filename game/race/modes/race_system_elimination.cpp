// The elimination race system: the wait for the starting lap, the warning, the rounds, the
// eliminated karts' boosts and power-ups, and the results once the rounds are over.
#include "race/modes/race_system_elimination.h"

#include "ai/ai_manager_system.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "kart/kart.h"
#include "kart/kart_net_messages.h"
#include "kart/kart_state.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_manager.h"
#include "race/modes/race_mode_messages.h"
#include "race/modes/race_mode_support.h"
#include "weapons/powerups/powerup_manager.h"

#include <cmath>
#include <cstdio>

// Runs a knockout race as a state machine in which the deciding device only sends messages and the
// handlers carry out the effects. RACE_FLOW_START opens the wait, the start message the warning,
// and the warning leads into the rounds. A round ends at roundStart plus its listed length,
// measured in race time, so no per-frame timer can drift. The elimination handler marks the kart,
// moves roundStart and roundIndex on together and announces the next round. roundIndex thus
// doubles as the number of karts out, on which the end test and the results build.
KT_DEFINE_TYPE(RaceSystemElimination, "EliminateSystem", &RaceGameSubsystem::s_typeInfo);

namespace {
// The order matches m_events, so index 3, quit, lands in onRaceRestart just as index 1 does. A new
// event needs an entry in both arrays and a higher count in the subscribe and unsubscribe calls.
const char* const kEliminationEvents[5] = {"RACE_FLOW_START", "RACE_FLOW_RESTART", "RACE_FLOW_FINISHED", "RACE_FLOW_QUIT", "POWERUPUSED"};
constexpr const char* kRules = "elimination_rules.elimination";
constexpr int32_t kBounceKind = 12;

int32_t entrantCount() {
  int32_t n = 0;
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) ++n;
  return n;
}

float ruleFloat(const char* field) {
  const GameValueEntry* entry = RaceModeSupport::rulesField(kRules, "EliminationProperties", field);
  return GameValueFloat::readNumber(entry != nullptr ? entry->value : nullptr, 0.0f);
}

// The karts ahead of kart: its race position.
int32_t aheadOf(const Kart& kart) { return kart.getRacePosition().position; }
} // namespace

// The router's handlers and m_events are bound to this object and have to go before it does. After
// an earlier shutdown m_registered is false, so the router is left alone here.
RaceSystemElimination::~RaceSystemElimination() { (void)shutdown(); }

GameSubsystem* RaceSystemElimination::make(KtIAllocPool* heap) { return ktPoolNew<RaceSystemElimination>(heap); }

// Either both handlers end up registered or neither does. A second call clears the race state
// again but stops before registering twice.
KtErrorCode RaceSystemElimination::initialise() {
  reset();
  state = kIdle;
  if (m_network == nullptr) m_network = &NetworkMessaging::get();
  if (m_registered) return 0;
  using Handler = NetworkMessageRouter::Handler;
  NetworkMessageRouter& router = m_network->router();
  if (KtErrorCode code = router.registerHandler(RaceModeMessage::kEliminationStart,
                                                Handler::fromMember(this, &RaceSystemElimination::onEliminationStart)))
    return KT_FAIL(code, "RaceSystemElimination: cannot hear message 50");
  if (KtErrorCode code = router.registerHandler(RaceModeMessage::kKartEliminated,
                                                Handler::fromMember(this, &RaceSystemElimination::onKartEliminated))) {
    // Without this, message 50 would stay bound to this object while m_registered is false, and
    // shutdown would leave it in the router.
    router.unregisterHandler(RaceModeMessage::kEliminationStart);
    return KT_FAIL(code, "RaceSystemElimination: cannot hear message 51");
  }
  m_registered = true;
  return 0;
}

// m_registered implies that initialise found a messaging, hence no null check. The messaging must
// not be swapped while it is true, or the handlers would be taken from the wrong router.
KtErrorCode RaceSystemElimination::shutdown() {
  RaceModeSupport::unsubscribe(m_events, 5);
  if (m_registered) {
    m_network->router().unregisterHandler(RaceModeMessage::kEliminationStart);
    m_network->router().unregisterHandler(RaceModeMessage::kKartEliminated);
  }
  m_registered = false;
  return 0;
}

void RaceSystemElimination::activate() {
  m_tailwind.enabled = RaceModeSupport::readBool("elimination_rules.elimination.eliminated.tailwind_enabled");
  m_tailwind.speed = RaceModeSupport::readFloat("elimination_rules.elimination.eliminated.tailwind_speed_modifier");
  m_tailwind.turn = RaceModeSupport::readFloat("elimination_rules.elimination.eliminated.tailwind_turn_speed_multiplier");
  m_tailwind.acceleration = RaceModeSupport::readFloat("elimination_rules.elimination.eliminated.tailwind_accelleration_multiplier");
}

void RaceSystemElimination::onRaceActivate() {
  RaceModeSupport::subscribe(m_events, kEliminationEvents, 5, "RaceSystemElimination");
  if (manager == nullptr) manager = RaceManager::get();
  // Kept as a pointer to the list's entry, unlike the plain numbers below; roundLength looks the
  // length up in it on each call.
  m_rules.rounds = RaceModeSupport::rulesField(kRules, "EliminationProperties", "round_elimination_time");
  m_rules.warningTime = ruleFloat("warning_time");
  m_rules.startingLap = static_cast<int32_t>(ruleFloat("starting_lap"));
  m_rules.powerupRespawnTime = ruleFloat("powerup_respawn_time");
  m_rules.timeAfterStartingLap = ruleFloat("time_after_starting_lap");
  m_rules.resultsDelay = ruleFloat("results_delay");
}

void RaceSystemElimination::onRaceDeactivate() {
  reset();
  RaceModeSupport::unsubscribe(m_events, 5);
}

float RaceSystemElimination::roundLength(uint32_t index) const { return RaceModeSupport::listAt(m_rules.rounds, index); }

// With no messaging at all the device is alone and decides for itself.
bool RaceSystemElimination::authority() const { return m_network == nullptr || RaceModeSupport::isAuthority(*m_network); }

void RaceSystemElimination::setCountdown(float value) {
  if (manager != nullptr) manager->eliminationCountdown = value;
}

KtErrorCode RaceSystemElimination::update(float dt) {
  switch (state) {
  case kWaiting: updateWaiting(dt); break;
  case kWarning: updateWarning(); break;
  case kRounds: updateRounds(dt); break;
  default: break;
  }
  // Done in each state, after its step. Each elimination adds one to roundIndex, so 8 entrants at
  // roundIndex 3 leave 5.
  if (manager != nullptr) manager->eliminationCount = static_cast<uint32_t>(entrantCount()) - roundIndex;
  return 0;
}

void RaceSystemElimination::updateWaiting(float dt) {
  setCountdown(-1.0f);
  if (!authority()) return;
  // Counted down before the delay can be armed below, so the arming update does not take its own
  // dt off. fmax stops at exactly 0, which is what lets the later test compare with 0.0f.
  startDelay = std::fmax(0.0f, startDelay - dt);
  Entrant* leader = nullptr;
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr && leader == nullptr; it.next())
    if (it.get()->score.position == 0) leader = it.get();
  // With startingLap 2 and a delay of 5, the leader's lap reaching 2 sets startDelay to 5, and
  // startDelayRunning keeps the next updates from setting it again. A delay of 0 sends the message
  // in this same update.
  if (leader != nullptr && leader->score.lap >= m_rules.startingLap && startDelayRunning == 0) {
    startDelayRunning = 1;
    startDelay = m_rules.timeAfterStartingLap;
  }
  if (startDelayRunning == 0 || startDelay != 0.0f) return;
  startDelayRunning = 0;
  // state stays kWaiting, since onEliminationStart is what moves it on. The sender's race time
  // goes along so that the warning is measured from it and not from the arrival.
  RaceModeMessage message(RaceModeMessage::kEliminationStart);
  message.raceTime = RaceModeSupport::raceTime();
  m_network->sendToAll(message.header.id, RaceModeMessages::encode(message), RaceModeMessage::kChannel, true);
}

void RaceSystemElimination::updateWarning() {
  if (RaceModeSupport::raceTime() - roundStart < m_rules.warningTime) return;
  state = kRounds;
  // Adds the warning's length instead of taking the current time, so a late frame does not shift
  // the round: a start at 60 with a warning of 3 gives 63, even if this update runs at 63.02.
  roundStart += m_rules.warningTime;
  postRoundStarted();
}

void RaceSystemElimination::postRoundStarted() {
  struct {
    MessageRecord header;
    uint32_t round;
    float length;
  } started{{}, roundIndex, roundLength(roundIndex)};
  RaceModeSupport::post(started, "ELIMINATIONSTARTED");
}

void RaceSystemElimination::updateRounds(float dt) {
  int32_t playersOut = 0;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    if (it.current->getProgress().eliminated == 0) continue;
    stepEliminated(*it.current, dt);
    if (it.current->getEntrant() != nullptr && it.current->getEntrant()->player != nullptr) ++playersOut;
  }
  const int32_t players = RaceModeSupport::playerCount();
  // 12 entrants are down to one kart at roundIndex 11. Without the players > 0 test, a race with
  // no players would end at once, as 0 >= 0 holds.
  if (static_cast<int32_t>(roundIndex) == entrantCount() - 1 || (players > 0 && playersOut >= players)) {
    setCountdown(-1.0f);
    resultsTimer += dt;
    // This repeats on later updates while state stays kRounds; the done flags make those calls
    // pass over entrants already reported.
    if (resultsTimer > m_rules.resultsDelay) finish();
    return;
  }
  // The last kart still racing: the most karts ahead, ties to the later kart.
  Kart* last = nullptr;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next())
    if (it.current->getProgress().eliminated == 0 && (last == nullptr || aheadOf(*it.current) >= aheadOf(*last))) last = it.current;
  lastPlace = last != nullptr ? last->getEntrant() : nullptr;
  const float limit = roundLength(roundIndex);
  const float elapsed = RaceModeSupport::raceTime() - roundStart;
  setCountdown(std::fmax(0.0f, limit - elapsed));
  countdownSounds(limit, elapsed);
  // The countdown above runs on each device, but only the deciding one sends. The round is not
  // closed here: eliminate moves roundStart and roundIndex on when the message is handled.
  if (elapsed > limit && authority()) {
    RaceModeMessage message(RaceModeMessage::kKartEliminated);
    message.kartIndex = KartNetMessages::getKartNetIndex(last);
    message.otherKartIndex = last != nullptr ? static_cast<uint32_t>(aheadOf(*last)) : 0;
    if (message.otherKartIndex > 12) message.otherKartIndex = 12;
    m_network->sendToAll(message.header.id, RaceModeMessages::encode(message), RaceModeMessage::kChannel, true);
  }
}

// Turns the time left into a whole second, rounded up: 3.4 left gives 4 and sound 97, 2.9 gives 3
// and sound 98. m_lastSeconds lets a second sound once instead of on each frame. At 0 and from 30
// up nothing sounds, but the value is still stored.
void RaceSystemElimination::countdownSounds(float limit, float elapsed) {
  // fmax has to come before the unsigned cast, because converting a negative float such as -2.0 to
  // an unsigned type is undefined.
  const int32_t seconds = static_cast<int32_t>(static_cast<uint32_t>(std::fmax(0.0f, limit - elapsed + 1.0f)));
  if (seconds == m_lastSeconds) return;
  if (seconds >= 1 && seconds <= 29)
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next())
      RaceModeSupport::postSound(seconds >= 4 ? 97 : 98, it.get());
  m_lastSeconds = seconds;
}

void RaceSystemElimination::stepEliminated(Kart& kart, float dt) {
  if (m_tailwind.enabled) {
    kart.applySpeedMultiplier(m_tailwind.speed);
    kart.getHandling().turnMultiplier() *= m_tailwind.turn;
    kart.getHandling().accelerationMultiplier() *= m_tailwind.acceleration;
  }
  if (!kart.isLocal() || kart.getIndex() < 0 || kart.getIndex() >= static_cast<int32_t>(kMaxKarts)) return;
  float& respawn = powerupRespawn[kart.getIndex()];
  // 0 or below means that no timer runs. onPowerupUsed arms it, the update that takes it to 0 or
  // below gives the power-up, and the next one returns here. If the kart holds something at that
  // moment it gets nothing, and only a further use arms the timer again.
  if (!(respawn > 0.0f)) return;
  respawn -= dt;
  PowerupManager* powerups = PowerupManager::get();
  if (respawn <= 0.0f && !kart.getPowerupModule().holdsAnything() && powerups != nullptr)
    (void)powerups->givePowerup(kart, kBounceKind, 0, 0);
}

void RaceSystemElimination::onPowerupUsed(MessageRecord* record) {
  struct Used {
    MessageRecord header;
    uint32_t kind;
    Kart* kart;
  };
  // Checked before the cast, since a shorter record would have no kart field to read.
  if (record->size < sizeof(Used)) return;
  const Kart* kart = reinterpret_cast<const Used*>(record)->kart;
  if (kart == nullptr || kart->getProgress().eliminated == 0 || kart->getIndex() < 0 || kart->getIndex() >= static_cast<int32_t>(kMaxKarts)) return;
  powerupRespawn[kart->getIndex()] = m_rules.powerupRespawnTime;
}

void RaceSystemElimination::onEliminationStart(const NetworkMessage& received) {
  RaceModeMessage message;
  if (RaceModeMessages::decode(received, message) != 0) return;
  // Has to come first: reset clears roundStart and sets state to kIdle, which would undo the two
  // lines after it.
  reset();
  state = kWarning;
  roundStart = message.raceTime;
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
    RaceModeSupport::postOnScreenMessage(it.get(), 5, 1, nullptr, -1);
    RaceModeSupport::postSound(96, it.get());
  }
}

void RaceSystemElimination::onKartEliminated(const NetworkMessage& received) {
  RaceModeMessage message;
  if (RaceModeMessages::decode(received, message) != 0) return;
  Kart* kart = KartNetMessages::getKartByNetIndex(message.kartIndex);
  Entrant* entrant = kart != nullptr ? kart->getEntrant() : nullptr;
  if (entrant == nullptr) return;  // names no kart here: ignored
  eliminate(*kart, *entrant, message.otherKartIndex);
}

void RaceSystemElimination::eliminate(Kart& kart, Entrant& entrant, uint32_t aheadCount) {
  RaceModeSupport::postSound(99, &entrant, 100);
  struct {
    MessageRecord header;
    Kart* kart;
    uint32_t ahead;
  } out{{}, &kart, aheadCount};
  RaceModeSupport::post(out, "KARTELIMINATED");
  if (m_tailwind.enabled) entrant.score.tailwind = 1;
  kart.getProgress().eliminated = 1;
  kart.getDamage().finishRepair(true);
  kart.getDamage().setEnabled(false);
  const float now = manager != nullptr ? manager->raceTime : RaceModeSupport::raceTime();
  // roundIndex has not moved yet, so the first kart out gets 0 and the second 1. reportFinished
  // later passes extraTime on as the finish time of a kart that is out.
  entrant.score.extraRank = static_cast<int32_t>(roundIndex);
  entrant.score.extraTime = now;
  lastEliminationTime = now;
  PowerupManager* powerups = PowerupManager::get();
  if (kart.isLocal()) {
    kart.getPowerupModule().clearHeldPowerup();
    if (powerups != nullptr) (void)powerups->givePowerup(kart, kBounceKind, 0, 0);
  }
  char name[64] = {};
  RaceModeSupport::displayName(entrant, name, sizeof(name));
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next())
    RaceModeSupport::postOnScreenMessage(it.get(), it.get() == &entrant ? 6 : 7, 1, it.get() == &entrant ? nullptr : name,
                                         entrant.slotIndex);
  KtLog::outputArgs("GAME", "Elimination: kart %d out in round %u (%u ahead), shown to the others as \"%s\"\n", kart.getIndex(),
                    roundIndex + 1, aheadCount, name);
  // Needs the old index, so it comes before the increment. Adding the listed length keeps message
  // delay out of the clock: a round of 30 that began at 63 leads to 93, even if the message
  // arrives at 93.2.
  roundStart += roundLength(roundIndex);
  roundIndex += 1;
  // With 12 entrants the eleventh elimination makes roundIndex 11, and 11 + 1 equals 12: one kart
  // is left, so no further round is announced.
  if (static_cast<int32_t>(roundIndex) + 1 != entrantCount()) postRoundStarted();
}

void RaceSystemElimination::reportFinished(Entrant& entrant) {
  // A kart that went out finished then, not when the last round ended.
  const bool out = entrant.kart != nullptr && entrant.kart->getProgress().eliminated != 0 && entrant.score.extraTime < 1e37f;
  // -1 goes out for an entrant whose kart was not eliminated, and also when extraTime is 1e37 or
  // more, which does not count as a time.
  if (authority() && manager != nullptr) manager->finishEntrant(entrant, out ? entrant.score.extraTime : -1.0f);
}

// Every entrant gets its result once: the players and the karts already out as they are, the karts
// still racing by race position, each ranked as the rounds it would have outlasted (its results
// row shows the time its round would have ended; its finish time is the race's, as it still raced).
void RaceSystemElimination::finish() {
  Entrant* racing[kMaxKarts];
  uint32_t n = 0;
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
    Entrant* entrant = it.get();
    const int32_t slot = entrant->slotIndex;
    // The slot indexes done, so an entrant whose slot lies outside 0 to 11 is passed over without
    // a result.
    if (slot < 0 || slot >= static_cast<int32_t>(kMaxKarts) || done[slot] != 0) continue;
    done[slot] = 1;
    Kart* kart = entrant->kart;
    const bool stillRacing = kart != nullptr && kart->getProgress().eliminated == 0;
    if (entrant->player != nullptr || !stillRacing) {
      // This kart did not go out, so its results row takes the time of the last elimination.
      if (entrant->player != nullptr && stillRacing) entrant->score.extraTime = lastEliminationTime;
      reportFinished(*entrant);
      continue;
    }
    // Sorted by race position, equal positions in arrival order; all twelve fit.
    uint32_t at = n++;
    while (at > 0 && racing[at - 1]->score.position > entrant->score.position) {
      racing[at] = racing[at - 1];
      --at;
    }
    racing[at] = entrant;
  }
  float t = lastEliminationTime;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t index = roundIndex + i;
    // The last index has no round to add, as nobody goes out once one kart is left. With 5
    // entrants, roundIndex 2, a last elimination at 120 and rounds of 20 and 15, t runs 140, 155,
    // 155.
    if (static_cast<int32_t>(index) < entrantCount() - 1) t += roundLength(index);
    racing[i]->score.extraRank = static_cast<int32_t>(index);
    racing[i]->score.extraTime = t;
    reportFinished(*racing[i]);
  }
}

// Shared by setup, the start message, restart, quit and deactivation, so it leaves the rules, the
// tailwind values and the handler registration alone.
void RaceSystemElimination::reset() {
  state = kIdle;
  roundStart = 0.0f;
  roundIndex = 0;
  resultsTimer = 0.0f;
  lastPlace = nullptr;
  startDelay = 0.0f;
  startDelayRunning = 0;
  lastEliminationTime = 0.0f;
  for (float& respawn : powerupRespawn) respawn = 0.0f;
  for (uint8_t& flag : done) flag = 0;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    Kart& kart = *it.current;
    if (kart.getEntrant() != nullptr) kart.getEntrant()->score.tailwind = 0;
    kart.getProgress().eliminated = 0;
    kart.getGhostFlags().reset();
    kart.getDamage().setEnabled(true);
  }
}

void RaceSystemElimination::onRaceStart(MessageRecord*) { state = kWaiting; }

void RaceSystemElimination::onRaceRestart(MessageRecord*) { reset(); }

void RaceSystemElimination::onRaceFinished(MessageRecord*) {
  state = kIdle;
  KartSystem* karts = KartSystem::get();
  AIManagerSystem* ai = karts != nullptr ? karts->aiManager : nullptr;
  // Hands the local karts to the AI, players' karts included; without an AI manager the loop ends
  // before its first kart.
  for (KartIterator it = KartIterator::first(); it.current != nullptr && ai != nullptr; it.next())
    if (it.current->isLocal()) ai->setDriverActive(it.current->getIndex(), true);
}
