// The ECM effect's life: who is jammed, for how long, and what is seen and heard.
#include "weapons/powerups/ecm_effect.h"

#include "base/core/kt_log.h"
#include "camera_audio/audio/audio_event_player.h"
#include "framework/game_services.h"
#include "kart/kart.h"
#include "kart/kart_parameter_table.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"
#include "weapons/powerups/powerup_manager.h"

#include <algorithm>

namespace {
// Runs one ECM use at a time: start picks the karts to jam from the launch record and switches
// their effects on, update counts the time down, and stop switches everything off again. The
// affected array and its count link the two ends, since stop undoes the kart effects for exactly
// the karts that start stored. The kart pointers are borrowed, so the karts have to outlive a
// running effect or stop must be called first.
constexpr int32_t kNoSound = AudioEventPlayer::kNone;

void postEcmSound(Entrant* entrant, int32_t play, int32_t stop = kNoSound) {
  if (AudioEventPlayer* player = AudioEventPlayer::get())
    (void)player->postEvent(play, stop, kNoSound, kNoSound, 0, 0, 0, entrant, nullptr, 0, nullptr);
}

// Whether the source's entrant spares the kart: a teammate, or an entrant its play modifiers
// shield from the ECM.
bool sparedByEcm(const Entrant* source, const Kart& kart) {
  const Entrant* entrant = kart.getEntrant();
  if (source == nullptr || entrant == nullptr) return false;
  // The null test keeps two entrants without a group from counting as teammates.
  if (source->group != nullptr && entrant->group == source->group) return true;
  return entrant->playModifierData.getFlag(PlayModifierData::kEcmEffect);
}
} // namespace

void EcmEffect::start(const WeaponLaunchRecord& record) {
  if (active != 0) stop();  // a second use starts from the beginning
  active = 1;
  source = record.owner;
  if (source != nullptr) source->getVfx().startECMAttacker();
  const float duration = KartParameterTable::readNamed("powerups.ecm.duration");
  const Entrant* sourceEntrant = source != nullptr ? source->getEntrant() : nullptr;
  const float multiplier = sourceEntrant != nullptr ? sourceEntrant->getPerkValue("weapon.multiplier_static_time") : 1.0f;
  // The lower bound is applied last and so wins: with a multiplier of 1.5, a duration of 4 gives 6
  // seconds, but a duration of 0.5 gives 0.75 and is raised to 1.
  remaining = std::max(1.0f, std::min(duration * multiplier, duration * 1000.0f));
  affectedCount = 0;
  for (uint32_t i = 0; i < record.opponentCount && i < WeaponLaunchRecord::kMaxOpponents; ++i) {
    Kart* kart = record.opponents[i];
    // Null karts are dropped here, which is why stop can use the stored pointers unchecked; the
    // last test keeps the count within the array.
    if (kart == nullptr || !kart->isHittable() || sparedByEcm(sourceEntrant, *kart) || affectedCount == kMaxAffected) continue;
    affected[affectedCount++] = kart;
    kart->setPowerupEffectActive(true);
    kart->getVfx().startECM();
    if (kart->getEntrant() != nullptr && kart->getEntrant()->getPrimaryViewport() == 0) HudServices::instance().raiseInterferenceFlag(0);
  }
  if (source != nullptr) {
    postEcmSound(source->getEntrant(), 31);
    postEcmSound(source->getEntrant(), 36, 37);
  }
  // This goes through the record's opponents and not the affected list, so spared karts get these
  // sounds too.
  for (uint32_t i = 0; i < record.opponentCount && i < WeaponLaunchRecord::kMaxOpponents; ++i)
    if (Kart* kart = record.opponents[i]) {
      postEcmSound(kart->getEntrant(), kart->isLocal() ? 33 : 32);
      postEcmSound(kart->getEntrant(), 36, 37);
    }
  if (m_manager != nullptr && source != nullptr) m_manager->playScreenEffect(source->getEntrant(), record.kind);
  KtLog::outputArgs("GAME", "ECM: kart %d jams %u karts for %.2f s\n", source != nullptr ? source->getIndex() : -1, affectedCount,
                    static_cast<double>(remaining));
}

void EcmEffect::stop() {
  // An idle effect returns here, so a reset without a running ECM leaves the HUD flags and sounds
  // alone.
  if (active == 0) return;
  HudServices::instance().clearInterferenceFlags();
  if (source != nullptr) source->getVfx().stopECMAttacker();
  // Only the first affectedCount entries are valid, and each is cleared so that no old kart
  // pointer stays behind.
  for (uint32_t i = 0; i < affectedCount; ++i) {
    affected[i]->setPowerupEffectActive(false);
    affected[i]->getVfx().stopECM();
    affected[i] = nullptr;
  }
  affectedCount = 0;
  // every racer's jamming sounds end
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next())
    if (Entrant* entrant = it.current->getEntrant()) {
      postEcmSound(entrant, 37);
      postEcmSound(entrant, 34);
    }
  active = 0;
  remaining = 0.0f;
  source = nullptr;
}

void EcmEffect::update(float dt) {
  if (active == 0) return;
  // Clamping at 0 makes the exact comparison below reliable: 0.01 left and a frame of 0.016 give
  // 0, not -0.006.
  remaining = std::max(0.0f, remaining - dt);
  if (remaining == 0.0f) stop();
}
