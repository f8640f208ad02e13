// The wet-weather controller: who is slowed, who is protected, and the rain's start and end.
#include "weapons/powerups/wet_weather_controller.h"

#include "base/core/kt_log.h"
#include "framework/game_services.h"
#include "framework/message_system.h"
#include "framework/race_settings.h"
#include "kart/kart.h"
#include "kart/kart_parameter_table.h"
#include "kart/kart_state.h"
#include "kart/presentation/kart_skinning_test.h"
#include "progression/entrants/entrant.h"
#include "track/environment/environment_system.h"
#include "track/track_space_volume.h"
#include "weapons/powerups/powerup_manager.h"

namespace {
// Runs one wet-weather spell at a time. A start sorts the launch record's opponents into slowed
// karts and protected teammates, turns on the environment's rain and announces the user; updates
// then apply the speed factors until the time is used up. Expiry, a restart and a reset share one
// ending, which undoes marks, protection and wet roads from the lists the start filled. Those
// lists must therefore stay as they are for the whole spell.
constexpr const char* kResultsClosed = "ResultsClosed";

void postKart(const char* name, Kart* kart) {
  MessageSystem* bus = MessageSystem::get();
  if (bus == nullptr) return;
  struct {
    MessageRecord header;
    Kart* kart;
  } message{{}, kart};
  bus->post(&message.header, name, sizeof(message));
}

bool monsoon() {
  const RaceSettingsStore* store = RaceSettingsStore::get();
  return store != nullptr && store->rules.modifiers[RaceSettings::kMonsoon] != 0;
}

// The route the kart follows is covered: no weather reaches it.
bool exemptFromWeather(const Kart& kart) {
  const TrackSpaceVolume* volume = kart.getProgress().getCurrentVolume();
  return volume != nullptr && volume->getUnderCover() != 0;
}
} // namespace

WetWeatherController::WetWeatherController(PowerupManager* manager) : m_manager(manager) {
  // The destructor removes the handler with the same name and member, so the event source is not
  // left with a handler into a destroyed controller.
  UiEvents::addHandler(kResultsClosed, UiEvents::Handler::fromMember(this, &WetWeatherController::onResultsClosed));
}

WetWeatherController::~WetWeatherController() {
  UiEvents::removeHandler(kResultsClosed, UiEvents::Handler::fromMember(this, &WetWeatherController::onResultsClosed));
}

void WetWeatherController::start(const WeaponLaunchRecord& record) {
  // The counts are not zeroed further down: end() does that. Without it a second start would
  // append its karts behind those of the first.
  if (active != 0) {
    active = 0;
    end();
    endEnvironment(true);
  }
  active = 1;
  life = KartParameterTable::readNamed("powerups.wet_weather.LifeTime");
  slowdown = KartParameterTable::readNamed("powerups.wet_weather.slowdown");
  attackerSpeedMult = KartParameterTable::readNamed("powerups.wet_weather.attackerSpeedMult");
  for (EntrantPowerupStatus*& status : marked) status = nullptr;
  const Entrant* mine = record.owner != nullptr ? record.owner->getEntrant() : nullptr;
  for (uint32_t i = 0; i < record.opponentCount && i < kMaxKarts; ++i) {
    Kart* opponent = record.opponents[i];
    Entrant* theirs = opponent != nullptr ? opponent->getEntrant() : nullptr;
    if (theirs == nullptr || mine == nullptr) continue;
    // Team 0 counts as no team: with the user on 0, an opponent on 0 is slowed like the rest,
    // while two karts on team 2 make the opponent a teammate.
    if (mine->team != 0 && theirs->team == mine->team) {
      teammates[teammateCount++] = opponent;
      continue;
    }
    if (opponent->hasFinished() || opponent->isRaceOver()) continue;  // the race is over for it: spared
    // marked keeps the opponent's slot and may have gaps, whereas slowed is packed; end() clears
    // the mark through this pointer.
    marked[i] = &theirs->powerupStatus;
    marked[i]->wetMarked = 1;
    slowed[slowedCount++] = opponent;
    opponent->requestGesture(KartGestureKind::kWetWeather, 0, 3.0f);
  }
  for (uint32_t i = 0; i < slowedCount; ++i) postPerkEvent(slowed[i]->getEntrant(), 161);
  for (uint32_t i = 0; i < teammateCount; ++i) teammates[i]->setWeatherProtected(true);
  if (environment != nullptr) environment->startWetWeather();
  user = record.owner;
  postKart("WETWEATHERSTART", user);
  if (m_manager != nullptr) m_manager->playScreenEffect(mine, kWetWeather);
  KtLog::outputArgs("GAME", "Powerups: wet weather from kart %d for %.2f s: %u slowed, %u protected\n",
                    user != nullptr ? user->getIndex() : -1, static_cast<double>(life), slowedCount, teammateCount);
}

void WetWeatherController::update(float dt) {
  if (active == 0) return;
  life -= dt;
  // In a monsoon the update that uses up the last of the time skips the speed factors. With 0.01 s
  // left and a step of 0.02 s, the karts are slowed once more only when the modifier is off.
  if (!(monsoon() && life <= 0.0f)) {
    for (uint32_t i = 0; i < slowedCount; ++i) {
      Kart& kart = *slowed[i];
      if (exemptFromWeather(kart)) {
        if (&kart != user) kart.setRoadWet(false);
        continue;
      }
      kart.applySpeedMultiplier(slowdown);
      // Tailwind only stops the road from being made wet; the slowdown above has already been
      // applied.
      const bool tailwind = kart.getEntrant() != nullptr && kart.getEntrant()->score.tailwind != 0;
      if (!kart.isRoadWet() && &kart != user && !tailwind) kart.setRoadWet(true);
    }
    if (user != nullptr) user->applySpeedMultiplier(attackerSpeedMult);
  }
  if (life <= 0.0f) {
    active = 0;
    end();
  }
}

void WetWeatherController::end() {
  for (EntrantPowerupStatus*& status : marked) {
    if (status != nullptr) status->wetMarked = 0;
    status = nullptr;
  }
  for (uint32_t i = 0; i < teammateCount; ++i) teammates[i]->setWeatherProtected(false);
  teammateCount = 0;
  // The message and the log line both need user, so it is cleared last.
  postKart("WETWEATHEREND", user);
  for (uint32_t i = 0; i < slowedCount; ++i) {
    postPerkEvent(slowed[i]->getEntrant(), 162);
    slowed[i]->setRoadWet(false);  // the rain is over: no road stays wet under it
  }
  slowedCount = 0;
  endEnvironment(false);
  KtLog::outputArgs("GAME", "Powerups: wet weather of kart %d ends\n", user != nullptr ? user->getIndex() : -1);
  user = nullptr;
}

void WetWeatherController::endEnvironment(bool clearValues) {
  if (environment == nullptr) return;
  environment->endWetWeather();
  // An expiry leaves both factors to the environment; a restart or reset zeroes them at once.
  if (clearValues) environment->wetWeatherFactor = environment->wetTrackFactor = 0.0f;
}

void WetWeatherController::reset() {
  if (active == 0) return;
  active = 0;
  end();
  endEnvironment(true);
}

void WetWeatherController::onResultsClosed() { reset(); }
