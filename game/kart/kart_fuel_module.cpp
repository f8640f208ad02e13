// The kart's fuel: burning, refills and drops, the multipliers, the tenth and twelfth marks.
#include "kart/kart_fuel_module.h"

#include "camera_audio/audio/audio_event_player.h"
#include "kart/kart.h"
#include "kart/kart_handling_math.h"
#include "kart/kart_net_messages.h"
#include "kart/vfx/race_vfx_player.h"
#include "framework/game_stand_in_systems.h"
#include "progression/entrants/entrant.h"
#include "base/core/kt_log.h"

#include <atomic>
#include <cmath>

namespace {
// Keeps the tank level as a fraction from 0 to 1 and turns it into speed and turning multipliers.
// On a local kart, burning, refills and drops follow one path: report a crossed tenth, store the
// clamped level, then call updateModifiers. That method compares the new level with the one last
// written to the entrant, which is how it notices the tank running dry or passing a twelfth.
// Remote karts neither burn fuel nor apply multipliers, but they do show the refill effect.
float clamp01(float v) { return std::fmax(0.0f, std::fmin(1.0f, v)); }
// What a tank leaves at the least, dry or not: enough to reach the next pick-up or the line (a
// refilled kart never drives slower than a dry one).
constexpr float kDryCrawl = 0.3f;
// A value of 0.25 comes back as 0.3 while 0.8 passes unchanged. NaN fails the comparison and so
// becomes the floor too.
float crawlFloor(float tuned) {
  if (tuned >= kDryCrawl) return tuned;
  static std::atomic<bool> reported{false};  // once a process: every dry kart reads the same tuning
  // exchange returns the previous value, so just the first caller sees false and logs, even if
  // several threads arrive together.
  if (!reported.exchange(true))
    KtLog::warning("GAME", "KartFuelModule: a fuel multiplier of %.3f would strand the kart; %.2f used\n", tuned, kDryCrawl);
  return kDryCrawl;
}

void postKart(Kart* kart, const char* name) {
  if (MessageSystem* bus = MessageSystem::get()) {
    struct {
      MessageRecord header;
      Kart* kart;
    } message{{}, kart};
    bus->post(&message.header, name, sizeof(message));
  }
}
} // namespace

void KartFuelModule::soundEvent(int32_t id) {
  AudioEventPlayer* player = AudioEventPlayer::get();
  if (player == nullptr || kart == nullptr) return;
  const int32_t N = AudioEventPlayer::kNone;
  player->postEvent(id, N, N, N, 7, 2, 3, kart->getEntrant(), nullptr, 0, nullptr);
}

void KartFuelModule::crossTenth(float from, float to, bool rising) {
  // Levels are compared in whole tenths: 0.52 to 0.48 goes from 5 to 4 and posts, 0.58 to 0.52
  // stays at 5 and does not. A change across several tenths still posts a single message.
  const float a = std::floor(from * 10.0f), b = std::floor(to * 10.0f);
  if (rising ? !(b > a) : !(b < a)) return;
  if (MessageSystem* bus = MessageSystem::get()) {
    struct {
      MessageRecord header;
      Kart* kart;
      float level;
      // The level sent is the one from before the change.
      uint8_t rising;
    } message{{}, kart, from, rising ? uint8_t{1} : uint8_t{0}};
    bus->post(&message.header, "FUELCHANGE", sizeof(message));
  }
}

void KartFuelModule::initialise(Kart& owner) {
  // Resolved by name once, so that update can look the perk up by key while burning.
  burnPerk = Entrant::resolvePerkValue("fuel.multiplier_burn_rate");
  KartResettingModule::initialise(owner);
}

void KartFuelModule::reset() {
  if (kart == nullptr || !enabled) return;
  const float tank = kart->getParameters().getFloat(KartParam::fuel_FUEL_tankSize);
  // The starting fuel is in tank units: 30 in a tank of 60 gives 0.5. A tank size of zero gives an
  // empty tank rather than a division by zero.
  fuel = tank > 0.0f ? clamp01(kart->getParameters().getFloat(KartParam::fuel_FUEL_startingFuel) / tank) : 0.0f;
  // These ones last on a remote kart, where updateModifiers returns early; a local kart has them
  // replaced by the next call.
  speedMultiplier = turnSpeedMultiplier = wheelTurnMultiplier = 1.0f;
  updateModifiers();
  pickupEffect = nullptr;
}

void KartFuelModule::update(float dt) {
  if (kart == nullptr || !enabled) return;
  Kart& k = *kart;
  if (k.isLocal()) {
    // All of these must hold, so a kart that is boosting, held, in a bubble or on a spline jump
    // keeps its fuel. The entrant is tested first because the burn below uses it unchecked.
    const bool burning = k.getEntrant() != nullptr && k.getEntrant()->score.stop == 0 && !k.isSplineJumpActive() && !k.isBubbleActive() &&
                         !k.isHeld() && k.getHandling().pedalSum > 0.0f && k.getActiveBoost(nullptr, nullptr) == 0;
    if (burning) {
      const KartClassParameters& p = k.getParameters();
      const float s = clamp01(k.getAbsSpeedRatio());
      // The product is in tank units for this step. With a burn rate of 2, the other factors at 1
      // and dt 0.02 it is 0.04, which a tank of 40 turns into a fraction of 0.001.
      const float burn = HandlingMath::sampleCurve(p, KartParam::fuel_FUEL_burnRate, s) * p.getFloat(KartParam::fuel_FUEL_burnRateMultiplier) *
                         HandlingMath::sampleCurve(p, KartParam::fuel_FUEL_burnRateFuelAmount, clamp01(fuel)) *
                         k.getEntrant()->getPerkValue(burnPerk) * dt;
      const float tank = p.getFloat(KartParam::fuel_FUEL_tankSize);
      const float delta = tank > 0.0f ? burn / tank : 0.0f;
      if (delta != 0.0f) {
        // Must run before the level is stored, since it needs both the old and the new value.
        crossTenth(fuel, fuel - delta, false);
        fuel = std::fmax(fuel - delta, 0.0f);
        updateModifiers();
      }
    }
    // Applied on each update, burning or not, because the handling sets its multipliers back to 1
    // at the end of its step.
    k.applySpeedMultiplier(speedMultiplier);
    k.getHandling().turnMultiplier() *= turnSpeedMultiplier;
    k.getHandling().turnResponseMultiplier() *= wheelTurnMultiplier;
  }
  if (pickupEffectTime > 0.0f) {
    pickupEffectTime -= dt;  // the effect follows the kart until it stops
    RaceVFXPlayer* spawner = RaceVFXPlayer::get();
    if (spawner != nullptr) spawner->moveEffect(pickupEffect, tag(), *k.getWorldTransform());
    if (pickupEffectTime <= 0.0f) {
      if (spawner != nullptr) (void)spawner->stopEffect(kRefillEffect, pickupEffect, tag());
      pickupEffect = nullptr;
    }
  }
}

void KartFuelModule::addFuel(float amount) {
  if (kart == nullptr || !enabled) return;
  if (kart->isLocal()) {
    // The amount is a fraction of the tank, not tank units. The unclamped sum is compared, so 0.95
    // plus 0.1 counts as reaching the tenth mark before the level is capped at 1.
    crossTenth(fuel, fuel + amount, true);
    fuel = std::fmin(fuel + amount, 1.0f);
    updateModifiers();
  }
  RaceVFXPlayer* spawner = RaceVFXPlayer::get();
  // a refill while the last one still shows replaces it
  if (spawner != nullptr && pickupEffect != nullptr) (void)spawner->stopEffect(kRefillEffect, pickupEffect, tag());
  pickupEffect = spawner != nullptr ? spawner->play(kRefillEffect, tag(), 1, *kart->getWorldTransform()) : nullptr;
  // Counted, and the timer below started, even when there is no spawner to show the effect.
  ++refillEffects;
  pickupEffectTime = kart->getParameters().getFloat(KartParam::fuel_FUEL_pickupVfxTime);
}

void KartFuelModule::dropFuel() {
  if (kart == nullptr) return;
  const float tank = kart->getParameters().getFloat(KartParam::fuel_FUEL_tankSize);
  const float delta = tank > 0.0f ? kart->getParameters().getFloat(KartParam::fuel_FUEL_dropAMount) / tank : 0.0f;
  // Checked after the division, so a tank size of zero, which gives a delta of 0, also ends here.
  if (!enabled || delta == 0.0f || !kart->isLocal()) return;
  crossTenth(fuel, fuel - delta, false);
  fuel = std::fmax(fuel - delta, 0.0f);
  updateModifiers();
}

void KartFuelModule::onOutOfFuel() {
  if (kart == nullptr) return;
  postKart(kart, "KARTOUTOFFUEL");
  soundEvent(108);
  soundEvent(124);
}

void KartFuelModule::updateModifiers() {
  if (kart == nullptr || !enabled || !kart->isLocal()) return;
  Entrant* entrant = kart->getEntrant();
  // The previous level is saved before it is overwritten, as both the dry check and the twelfth
  // marks below depend on it.
  const float shown = entrant != nullptr ? entrant->fuelDisplay : 0.0f;
  if (entrant != nullptr) entrant->fuelDisplay = fuel;
  const KartClassParameters& p = kart->getParameters();
  // An exact comparison works because burning and dropping clamp with fmax, which leaves precisely
  // 0.
  if (fuel == 0.0f) {
    // A previous level above zero means the tank has just run dry, so the message and the network
    // call go out once and not on each later call.
    if (shown > 0.0f) {
      if (MessageSystem* bus = MessageSystem::get()) {
        // entrant first: the HUD reads every on-screen message as entrant, kind, show
        struct {
          MessageRecord header;
          const Entrant* entrant;
          int32_t kind;
          uint8_t flag;
        } message{{}, entrant, 15, 1};
        bus->post(&message.header, "OSDONSCREENMESSAGE", sizeof(message));
      }
      ++dryMessages;
      KartNetMessages::sendOutOfFuel(kart);  // to every peer and to this device
    }
    // A dry kart crawls, never stands: missing or zero tuning would strand it and the race would
    // never end (the same floor holds with fuel in the tank, below).
    speedMultiplier = crawlFloor(p.getFloat(KartParam::fuel_FUEL_speedAtMinimumFuel));
    turnSpeedMultiplier = crawlFloor(p.getFloat(KartParam::fuel_FUEL_turnSpeedAtMinimumFuel));
    wheelTurnMultiplier = crawlFloor(p.getFloat(KartParam::fuel_FUEL_wheelTurnSpeedSpeedAtMinimumFuel));
  } else {
    const float x = clamp01(fuel);
    // A curve value of 0.9 times 0.8 gives 0.72 and is kept; 0.5 times 0.5 gives 0.25 and is
    // raised to the floor of 0.3.
    speedMultiplier = crawlFloor(HandlingMath::sampleCurve(p, KartParam::fuel_FUEL_speedModifier, x) *
                                 p.getFloat(KartParam::fuel_FUEL_speedModifierMultiplier));
    turnSpeedMultiplier = crawlFloor(HandlingMath::sampleCurve(p, KartParam::fuel_FUEL_turnSpeedModifier, x) *
                                     p.getFloat(KartParam::fuel_FUEL_turnSpeedModifierMultiplier));
    wheelTurnMultiplier = crawlFloor(HandlingMath::sampleCurve(p, KartParam::fuel_FUEL_wheelTurnSpeedModifier, x) *
                                     p.getFloat(KartParam::fuel_FUEL_wheelTurnSpeedModifierMultiplier));
  }
  if (shown > 0.0f && fuel < shown) {
    // Counts twelfths of a tank. Falling from 0.52 to 0.48 goes from 6 to 5, so m is 6 and event
    // 118 plays. If several marks are passed at once, just the sound for the old level plays.
    const int32_t n = static_cast<int32_t>(std::floor(fuel / 0.083333336f)), m = static_cast<int32_t>(std::floor(shown / 0.083333336f));
    if (n < m && m >= 1 && m <= 12) soundEvent(124 - m);
  }
}
