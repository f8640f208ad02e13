// One trophy's timed transitions and its collection.
#include "race/modes/trophy.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/gamevalues/game_value_xy_curve.h"
#include "kart/kart.h"
#include "progression/entrants/entrant.h"
#include "race/modes/race_mode_support.h"
#include "race/modes/race_system_catch_the_trophy.h"
#include "ui/utils/utils.h"

#include <algorithm>
#include <cmath>

namespace {
// m with its axes scaled by s about its own origin.
KtMatrix4 scaled(const KtMatrix4& m, float s) {
  KtMatrix4 out = m;
  // Only the three axes are scaled; column 3, the position, is copied as it is, so a trophy grows
  // and shrinks in place.
  for (int i = 0; i < 3; ++i) out.col[i] = Utils::scale(m.col[i], s);
  return out;
}

// A total of zero or less counts as finished (1), so a timing missing from the values completes
// its transition at once instead of dividing by zero.
float fraction(float timer, float total) { return total > 0.0f ? std::clamp(timer / total, 0.0f, 1.0f) : 1.0f; }
} // namespace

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
  offsetX = value("offset.x");
  offsetY = value("offset.y");
  offsetZ = value("offset.z");
  offsetScale = value("offset.scale");
  flashTime = value("despawn_flash.flash_time");
  flashMultiplier = value("despawn_flash.flash_frequency_multiplier");
  flashFrequency = GameValueDatabase::findValue("catch_the_trophy.race_mode_values.despawn_flash.flash_frequency");
  lastKartDistance = RaceModeSupport::readFloat("kart_global.race.12th_pos_min_distance_to_score");
}

// Leaves the trophy parked at size 0 with no holder; update then keeps it there until
// startSpawning or setDropped moves it on. Both rest and shown transforms start at the given
// place.
void Trophy::applySpawnContext(const KtMatrix4& at, uint32_t owner, uint32_t serial) {
  restTransform = shownTransform = at;
  drawnTransform = KtMatrix4::kIdentity;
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
  // The holder here is the kart that lost the trophy: tryCollect refuses it on the authority until
  // the landing clears the field.
  holder = &kart;
  dropOrigin = *kart.getWorldTransform();
  timer = 0.0f;
  RaceModeSupport::postSound(129, kart.getEntrant());
}

float Trophy::flight() const { return fraction(timer, m_owner->statics.dropped); }

KtMatrix4 Trophy::riding(float size) const {
  const TrophyStatics& s = m_owner->statics;
  KtMatrix4 at = holder != nullptr ? *holder->getWorldTransform() : shownTransform;
  KtVector4 p = at.col[3];
  // The offsets follow the kart's axes before these are scaled, so size changes how big the trophy
  // is but not where it rides.
  p = Utils::add(p, Utils::scale(at.col[0], s.offsetX));
  p = Utils::add(p, Utils::scale(at.col[1], s.offsetY));
  p = Utils::add(p, Utils::scale(at.col[2], s.offsetZ));
  at = scaled(at, size);
  at.col[3] = {p.x, p.y, p.z, 1.0f};
  return at;
}

void Trophy::fly(float t) {
  KtMatrix4 m;
  Utils::interpolateTransform(m, dropOrigin, restTransform, t);
  // the arc rises along the landing spot's up axis
  const float lift = m_owner->statics.dropHeight * std::sin(3.14159265f * t);
  m.col[3] = Utils::add(m.col[3], Utils::scale(restTransform.col[1], lift));
  m.col[3].w = 1.0f;
  shownTransform = m;
}

void Trophy::flash(float life) {
  const TrophyStatics& s = m_owner->statics;
  if (!(life - timer <= s.flashTime)) return;
  // p runs from 0 to 1 over the flash window. With a life of 10, a flashTime of 4 and the timer at
  // 7, 3 seconds remain and p is 0.25.
  const float p = 1.0f - fraction(life - timer, s.flashTime);
  const GameValueXYCurveData* curve =
      s.flashFrequency != nullptr ? GameValueXYCurve::getCurve(s.flashFrequency->value) : nullptr;
  const float f = curve != nullptr ? GameValueXYCurve::evaluate(*curve, p) : 0.0f;
  const int32_t k = static_cast<int32_t>(f * timer * s.flashMultiplier);
  // Two steps shown, two hidden: a product of 5.7 gives k = 5, remainder 1, shown; 6.2 gives
  // remainder 2, hidden. Without a curve k stays 0 and the trophy shown.
  visible = (k % 4) < 2 ? 1 : 0;
}

int32_t Trophy::tryCollect(Kart& kart, bool authority) {
  if (kart.getGhostFlags().isGhostedOnly() || kart.getBottleRocketEffect().active) return 0;
  // Without authority the holder and state go unchecked, but the ghost, bottle rocket and distance
  // tests still apply.
  if (authority && (&kart == holder || !collectable())) return 0;
  if (RaceModeSupport::lastAndTooFarBehind(kart, m_owner->statics.lastKartDistance)) return 0;
  scale = m_owner->statics.offsetScale;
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
  case kParked: drawnTransform = KtMatrix4::kIdentity; break;
  case kSpawning:
    timer = std::min(timer + dt, s.spawning);
    drawnTransform = scaled(shownTransform, fraction(timer, s.spawning));
    if (timer >= s.spawning) state = kWaiting, holder = nullptr;  // the timer runs on: life counts from the spawn
    break;
  case kWaiting: {
    // A slot trophy's timer still holds its spawning time, so with 1 second of spawning and a life
    // of 10 it waits 9 more.
    const float life = kind == kDropped ? s.droppedLife : s.normalLife;
    timer = std::min(timer + dt, life);
    drawnTransform = shownTransform;
    flash(life);
    // The last blink may have hidden the trophy, so it is shown again for its shrinking.
    if (timer >= life) visible = 1, timer = 0.0f, state = kDying;
    break;
  }
  case kDropping:
    timer = std::min(timer + dt, s.dropped);
    fly(flight());
    // Landing snaps to the exact rest transform, restarts the timer so that the dropped life
    // counts from here, and frees the former holder to collect it.
    if (timer >= s.dropped) shownTransform = restTransform, state = kWaiting, holder = nullptr, timer = 0.0f;
    drawnTransform = shownTransform;
    break;
  case kCollected:
    timer = std::min(timer + dt, s.collected);
    drawnTransform = riding(scale);
    if (timer < s.collected) break;
    state = kCollectionDying;
    shownTransform = restTransform = drawnTransform;
    timer = 0.0f;
    // The score message goes out on any device that gets here, for entrants still racing; only the
    // authority reports the collection to the owner below.
    if (holder != nullptr && holder->getEntrant() != nullptr && holder->getEntrant()->score.finished == 0)
      RaceModeSupport::postScoreIncrease(holder->getEntrant(), kind == kDropped ? s.droppedValue : s.startPoints, nullptr);
    if (holder != nullptr && m_owner->isAuthority()) m_owner->onTrophyCollected(*holder, *this);
    break;
  case kCollectionDying:
    timer = std::min(timer + dt, s.collectionDying);
    drawnTransform = riding(scale * (1.0f - fraction(timer, s.collectionDying)));
    if (timer >= s.collectionDying) despawn();
    break;
  case kDying:
    timer = std::min(timer + dt, s.dying);
    drawnTransform = scaled(shownTransform, 1.0f - fraction(timer, s.dying));
    if (timer >= s.dying) despawn();
    break;
  default: break;
  }
}
