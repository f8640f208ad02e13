// The race modifier system: the punch-drunk leader, the random horns, the monsoon and the
// mirrored view.
#include "race/race_system_race_modifier.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/game_module.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart/kart_parameter_table.h"
#include "kart/kart_state.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"
#include "framework/race_settings.h"
#include "track/environment/environment_system.h"
#include "track/track_space_volume.h"
#include "ui/utils/utils_text.h"
#include "race/race_system_slipstream.h"

// Runs the race modifiers that need work during a race, each behind its own flag in the race
// rules. Activation subscribes and sets the mirrored view; the race start arms the horn timer and
// starts the monsoon; update then moves the punch-drunk flag to the leader, sounds horns and sets
// each kart's wet road flag. The finish clears the timers and punch-drunk flags, while restart,
// quit, closed results and deactivation go through reset, which also ends the monsoon.
KT_DEFINE_TYPE(RaceSystemRaceModifier, "RaceModifierSystem", &RaceGameSubsystem::s_typeInfo);

namespace {
RaceSystemRaceModifier* g_raceModifiers = nullptr;

// A kart without an entrant, or whose entrant has no player, counts as AI-driven.
bool raceModifierHumanDriven(const Kart& kart) { return kart.getEntrant() != nullptr && kart.getEntrant()->player != nullptr; }

// The route the kart follows is covered: no weather reaches it.
bool raceModifierUnderCover(const Kart& kart) {
  const TrackSpaceVolume* volume = kart.getProgress().getCurrentVolume();
  return volume != nullptr && volume->getUnderCover() != 0;
}
} // namespace

RaceSystemRaceModifier::RaceSystemRaceModifier() { g_raceModifiers = this; }

RaceSystemRaceModifier::~RaceSystemRaceModifier() {
  subscribe(false);
  if (g_raceModifiers == this) g_raceModifiers = nullptr;
}

GameSubsystem* RaceSystemRaceModifier::make(KtIAllocPool* heap) { return ktPoolNew<RaceSystemRaceModifier>(heap); }

RaceSystemRaceModifier* RaceSystemRaceModifier::get() { return g_raceModifiers; }

KtErrorCode RaceSystemRaceModifier::initialise() {
  // The pointer refers to the rules' own bytes, so a later change there is seen at the next isSet.
  // Without a store it stays null and isSet answers false for every modifier.
  if (RaceSettingsStore* store = RaceSettingsStore::get()) modifierFlags = store->rules.modifiers;
  // An environment set beforehand is kept; the owner's is looked up only when there is none.
  if (owner != nullptr && environment == nullptr) environment = dynamic_cast<EnvironmentSystem*>(owner->getEnvironmentSystem());
  return 0;
}

void RaceSystemRaceModifier::activate() {
  punchDrunkCooldown = KartParameterTable::readNamed("race_modifiers.punch_drunk.cooldown_timer");
  punchDrunkAiSpeed = KartParameterTable::readNamed("race_modifiers.punch_drunk.ai_max_speed_multiplier");
  rushHourInitial = KartParameterTable::readNamed("race_modifiers.rush_hour.initial_timer");
  rushHourMin = KartParameterTable::readNamed("race_modifiers.rush_hour.min_rand_time");
  rushHourMax = KartParameterTable::readNamed("race_modifiers.rush_hour.max_rand_time");
  monsoonSlowDown = KartParameterTable::readNamed("race_modifiers.monsoon.slow_down");
  monsoonDisabledTime = KartParameterTable::readNamed("race_modifiers.monsoon.disabled_time");
}

KtErrorCode RaceSystemRaceModifier::shutdown() {
  subscribe(false);
  return 0;
}

void RaceSystemRaceModifier::subscribe(bool on) {
  MessageSystem* bus = MessageSystem::get();
  const struct {
    const char* name;
    MessageDelegate* delegate;
  } kEvents[] = {{"RACE_FLOW_START", &m_start},
                 {"RACE_FLOW_ENTER", &m_enter},
                 {"RACE_FLOW_RESTART", &m_restart},
                 {"RACE_FLOW_FINISHED", &m_finished},
                 {"RACE_FLOW_QUIT", &m_quit}};
  for (const auto& event : kEvents) {
    // A hash of 0 marks a delegate that is not subscribed, so calling this twice with the same
    // value neither adds nor removes anything a second time.
    if (on && bus != nullptr && event.delegate->hash == 0 && bus->subscribe(event.name, event.delegate) != 0)
      KtLog::warning("GAME", "RaceSystemRaceModifier: %s will not be heard\n", event.name);
    if (!on && event.delegate->hash != 0) {
      if (bus != nullptr) bus->unsubscribe(event.delegate->hash, event.delegate);
      // Cleared even when the message system is already gone, so the delegate can be subscribed
      // afresh later.
      event.delegate->hash = 0;
    }
  }
  // The UI handler is tracked by a flag of its own, which keeps each add paired with one remove.
  if (on != m_resultsHeard) {
    if (on)
      UiEvents::addHandler("ResultsClosed", m_resultsClosed);
    else
      UiEvents::removeHandler("ResultsClosed", m_resultsClosed);
    m_resultsHeard = on;
  }
}

void RaceSystemRaceModifier::onRaceActivate() {
  subscribe(true);
  // Assigned both ways, so a race without Mirror Mode also clears a view left mirrored.
  if (environment != nullptr) environment->mirrorMode = isSet(RaceSettings::kMirrorMode);
}

void RaceSystemRaceModifier::onRaceDeactivate() {
  if (isSet(RaceSettings::kMirrorMode) && environment != nullptr) environment->mirrorMode = false;
  subscribe(false);
  // Called directly, since the messages that would trigger it are no longer heard after the line
  // above.
  reset();
}

void RaceSystemRaceModifier::postWeather(const char* name) {
  MessageSystem* bus = MessageSystem::get();
  if (bus == nullptr) return;
  struct {
    MessageRecord header;
    uint32_t word;
  } message{{}, 0};
  // The size covers the header and the zero word behind it.
  bus->post(&message.header, name, sizeof(message));
}

void RaceSystemRaceModifier::onRaceStart(MessageRecord*) {
  if (isSet(RaceSettings::kRushHour)) rushHourTimer = rushHourInitial;
  // The started flag keeps a repeated start message from starting the weather twice without a
  // reset between.
  if (isSet(RaceSettings::kMonsoon) && wetWeatherStarted == 0) {
    if (environment != nullptr) environment->startWetWeather();
    postWeather("WETWEATHERSTART");
    wetWeatherStarted = 1;
    KtLog::outputArgs("GAME", "Race modifiers: the monsoon starts\n");
  }
}

void RaceSystemRaceModifier::clearTimers() {
  punchDrunkTarget = nullptr;
  punchDrunkTimer = 0.0f;
  // At 1e38 a frame time is far below the float's precision, so subtracting it changes nothing and
  // the horn stays silent until a race start sets a real time.
  rushHourTimer = kNever;
  if (!isSet(RaceSettings::kPunchDrunk)) return;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next())
    it.current->setPunchDrunk(0, 0);
}

// The monsoon is left running after the finish; it ends with reset.
void RaceSystemRaceModifier::onRaceFinished(MessageRecord*) { clearTimers(); }

void RaceSystemRaceModifier::reset() {
  clearTimers();
  if (!isSet(RaceSettings::kMonsoon)) return;
  // Ending the weather and posting the message do not depend on wetWeatherStarted, so a quit
  // followed by deactivation posts "WETWEATHEREND" twice. Only the log line is held back.
  if (environment != nullptr) environment->endWetWeather();
  if (wetWeatherStarted != 0) KtLog::outputArgs("GAME", "Race modifiers: the monsoon ends\n");
  wetWeatherStarted = 0;
  postWeather("WETWEATHEREND");
}

KtErrorCode RaceSystemRaceModifier::update(float dt) {
  if (isSet(RaceSettings::kPunchDrunk)) updatePunchDrunk(dt);
  if (isSet(RaceSettings::kRushHour)) updateRushHour(dt);
  if (isSet(RaceSettings::kMonsoon)) updateMonsoon();
  return 0;
}

// The kart keeps separate human and AI flags and its setter takes both, so the one not meant is
// passed back unchanged.
void RaceSystemRaceModifier::setPunchDrunk(Kart& kart, uint8_t on) {
  if (raceModifierHumanDriven(kart))
    kart.setPunchDrunk(on, kart.getPunchDrunkAI());
  else
    kart.setPunchDrunk(kart.getPunchDrunkHuman(), on);
}

void RaceSystemRaceModifier::updatePunchDrunk(float dt) {
  punchDrunkTimer -= dt;
  // The timer is a minimum hold, not a period. With a cooldown of 5 s, a leader who stays in front
  // keeps the flag while the timer runs on below 0; a kart that takes the lead at -2 s becomes the
  // target in that same update, and the timer returns to 5.
  if (punchDrunkTimer <= 0.0f) {
    for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
      Kart& kart = *it.current;
      // Position 0 is the leader. A leader who is already the target is skipped, so the timer is
      // not restarted for the same kart.
      if (&kart == punchDrunkTarget || kart.getRacePosition().position != 0) continue;
      setPunchDrunk(kart, 1);
      if (punchDrunkTarget != nullptr) setPunchDrunk(*punchDrunkTarget, 0);
      KtLog::outputArgs("GAME", "Race modifiers: kart %d punch drunk (was %d)\n", kart.getIndex(),
                        punchDrunkTarget != nullptr ? punchDrunkTarget->getIndex() : -1);
      punchDrunkTarget = &kart;
      punchDrunkTimer = punchDrunkCooldown;
    }
  }
  // Applied in every update while the target is AI-driven, whether or not the target has just
  // changed.
  if (punchDrunkTarget != nullptr && !raceModifierHumanDriven(*punchDrunkTarget))
    punchDrunkTarget->applySpeedMultiplier(punchDrunkAiSpeed);
}

void RaceSystemRaceModifier::updateRushHour(float dt) {
  rushHourTimer -= dt;
  if (rushHourTimer > 0.0f) return;
  // Only karts simulated here are candidates, so in a network race a machine sounds the horns of
  // its own karts.
  Kart* local[RaceSystemSlipstream::kMaxKarts] = {};
  int32_t count = 0;
  for (KartIterator it = KartIterator::first(); it.current != nullptr && count < RaceSystemSlipstream::kMaxKarts; it.next())
    if (it.current->isLocal()) local[count++] = it.current;
  // no kart simulated here: nothing to pick from, so the horn waits for one
  if (count == 0) return;
  Kart* kart = local[Utils::randomInt(0, count)];
  if (MessageSystem* bus = MessageSystem::get()) {
    struct {
      MessageRecord header;
      Kart* kart;
    } message{{}, kart};
    bus->post(&message.header, "HONKHORN", sizeof(message));
  }
  kart->setHornPending(true);
  const NetworkMessaging& network = NetworkMessaging::get();
  // Each machine in a session runs its own timer, so the wait grows with the peer count to keep
  // horns about as frequent overall. With a count of 4 and a draw of 10 s, the next horn here
  // comes after 40 s.
  const float factor = network.isSessionActive() ? static_cast<float>(network.peerCount()) : 1.0f;
  rushHourTimer = factor * Utils::randomFloat(rushHourMin, rushHourMax);
  KtLog::outputArgs("GAME", "Race modifiers: kart %d sounds its horn; the next in %.2f s\n", kart->getIndex(),
                    static_cast<double>(rushHourTimer));
}

void RaceSystemRaceModifier::updateMonsoon() {
  if (wetWeatherStarted == 0) return;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    Kart& kart = *it.current;
    const bool tailwind = kart.getEntrant() != nullptr && kart.getEntrant()->score.tailwind != 0;
    // Rewritten in every update, so a kart that leaves cover has a wet road again at the next one.
    // A tailwind score keeps the road dry even in the open.
    kart.setRoadWet(!(raceModifierUnderCover(kart) || tailwind));
  }
}
