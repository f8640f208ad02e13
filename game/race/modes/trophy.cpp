// One trophy's timed transitions and its collection.
#include "race/modes/trophy.h"

#include "kart/kart.h"
#include "progression/entrants/entrant.h"
#include "race/modes/race_mode_support.h"
#include "race/modes/race_system_catch_the_trophy.h"

#include <algorithm>

void TrophyStatics::load() {
  constexpr const char* kBase = "catch_the_trophy.race_mode_values.";
  char name[128];
  const auto value = [&](const char* field) {
    std::snprintf(name, sizeof(name), "%s%s", kBase, field);
    return RaceModeSupport::readFloat(name);
  };
  spawning = value("transition_times.spawning");
  collected = value("transition_times.collected");
  collectionDying = value("transition_times.collection_dying");
  dropped = value("transition_times.dropped");
  dying = value("transition_times.dying");
  dropHeight = value("drop_height");
  normalLife = value("normal_trophy_life");
  droppedLife = value("dropped_trophy_life");
  startPoints = static_cast<int32_t>(value("trophy_start_points"));
  droppedValue = static_cast<int32_t>(value("dropped_trophy_value"));
  lastKartDistance = RaceModeSupport::readFloat("kart_global.race.12th_pos_min_distance_to_score");
}

void Trophy::applySpawnContext(const KtMatrix4& at, uint32_t owner, uint32_t serial) {
  restTransform = shownTransform = at;
  timer = 0.0f, scale = 0.0f;
  value = 0;
  state = kParked;
  kind = kSlot;
  holder = nullptr;
  visible = 1;
  ownerId = owner, sequence = serial;
}

void Trophy::startSpawning() {
  holder = nullptr;
  kind = kSlot;
  state = kSpawning;
  timer = 0.0f;
  RaceModeSupport::postSound(128, nullptr, 128);
}

void Trophy::setDropped(Kart& kart) {
  state = kDropping;
  kind = kDropped;
  holder = &kart;
  dropOrigin = *kart.getWorldTransform();
  timer = 0.0f;
  RaceModeSupport::postSound(129, kart.getEntrant());
}

float Trophy::flight() const {
  const float total = m_owner->statics.dropped;
  return total > 0.0f ? std::clamp(timer / total, 0.0f, 1.0f) : 1.0f;
}

int32_t Trophy::tryCollect(Kart& kart, bool authority) {
  if (kart.getGhostFlags().isGhostedOnly() || kart.getBottleRocketEffect().active) return 0;
  if (authority && (&kart == holder || !collectable())) return 0;
  if (RaceModeSupport::lastAndTooFarBehind(kart, m_owner->statics.lastKartDistance)) return 0;
  scale = 1.0f;
  state = kCollected;
  timer = 0.0f;
  holder = &kart;
  return 1;
}

void Trophy::despawn() {
  state = kNotSpawned;
  holder = nullptr;
  m_owner->onTrophyDespawned(*this);
}

void Trophy::update(float dt) {
  const TrophyStatics& s = m_owner->statics;
  switch (state) {
  case kSpawning:
    timer = std::min(timer + dt, s.spawning);
    if (timer >= s.spawning) state = kWaiting, holder = nullptr;  // the timer runs on: life counts from the spawn
    break;
  case kWaiting: {
    const float life = kind == kDropped ? s.droppedLife : s.normalLife;
    timer = std::min(timer + dt, life);
    if (timer >= life) visible = 1, timer = 0.0f, state = kDying;
    break;
  }
  case kDropping:
    timer = std::min(timer + dt, s.dropped);
    if (timer >= s.dropped) shownTransform = restTransform, state = kWaiting, holder = nullptr, timer = 0.0f;
    break;
  case kCollected:
    timer = std::min(timer + dt, s.collected);
    if (timer < s.collected) break;
    state = kCollectionDying;
    timer = 0.0f;
    if (holder != nullptr && holder->getEntrant() != nullptr && holder->getEntrant()->score.finished == 0)
      RaceModeSupport::postScoreIncrease(holder->getEntrant(), kind == kDropped ? s.droppedValue : s.startPoints, nullptr);
    if (holder != nullptr && m_owner->isAuthority()) m_owner->onTrophyCollected(*holder, *this);
    break;
  case kCollectionDying:
    timer = std::min(timer + dt, s.collectionDying);
    if (timer >= s.collectionDying) despawn();
    break;
  case kDying:
    timer = std::min(timer + dt, s.dying);
    if (timer >= s.dying) despawn();
    break;
  default: break;
  }
}
