// One trophy of the catch-the-trophy race mode: grows into view on its slot, waits to be
// collected, flashes and dies when its life runs out, flies from a hit kart to its landing spot,
// or rides on the kart that collected it and vanishes. The host decides who collects it.
#pragma once

#include "base/math/kt_matrix4.h"

#include <cstdint>

class Kart;
class RaceSystemCatchTheTrophy;
struct GameValueEntry;

// The trophies' timings, read once as their system activates (0 when missing).
struct TrophyStatics {
  float spawning = 0.0f, collected = 0.0f, collectionDying = 0.0f, dropped = 0.0f, dying = 0.0f;
  float dropHeight = 0.0f;
  float normalLife = 0.0f, droppedLife = 0.0f;
  float lastKartDistance = 0.0f;  // "kart_global.race.12th_pos_min_distance_to_score"
  int32_t startPoints = 0, droppedValue = 0;
  // Where a collected trophy rides: along the kart's side, up and forward axes, at that size.
  float offsetX = 0.0f, offsetY = 0.0f, offsetZ = 0.0f, offsetScale = 0.0f;
  // The end of a trophy's life flashes: for flashTime seconds, at the curve's frequency (over
  // the flash time) times the multiplier. A missing curve leaves it shown.
  float flashTime = 0.0f, flashMultiplier = 0.0f;
  const GameValueEntry* flashFrequency = nullptr;
  void load();
};

class Trophy {
public:
  enum TrophyState : uint32_t { kParked, kSpawning, kWaiting, kDropping, kCollected, kCollectionDying, kDying, kNotSpawned };
  enum Kind : int32_t { kSlot, kDropped, kUnspawned };

  explicit Trophy(RaceSystemCatchTheTrophy* owner) : m_owner(owner) {}
  // A spawn from the pool at transform, named by its spawn's owner id and sequence: parked.
  void applySpawnContext(const KtMatrix4& at, uint32_t ownerId, uint32_t sequence);
  // Message 53: grows into view.
  void startSpawning();
  // Message 54: flies from kart to where it rests.
  void setDropped(Kart& kart);
  // 1 when kart collects it; authority adds the host's checks (not the holder, a collectable state).
  int32_t tryCollect(Kart& kart, bool authority);
  void update(float dt);
  // Back to the pool.
  void despawn();
  bool collectable() const { return state == kSpawning || state == kWaiting || state == kDying || (state == kDropping && flight() > 0.2f); }
  float flight() const;
  // Where the trophy is drawn this frame (shownTransform grown, shrunk or riding on its holder).
  const KtMatrix4& getDrawnTransform() const { return drawnTransform; }

  int32_t value = 0;
  uint32_t state = kNotSpawned;
  int32_t kind = kUnspawned;
  Kart* holder = nullptr;
  KtMatrix4 restTransform, dropOrigin, shownTransform;
  float timer = 0.0f;
  float scale = 0.0f;
  uint8_t visible = 1;
  uint32_t ownerId = 0, sequence = 0;

private:
  // The holder's transform moved by the riding offset, its axes scaled by size.
  KtMatrix4 riding(float size) const;
  // The flight from dropOrigin to restTransform at t (0..1), raised on an arc.
  void fly(float t);
  // Near the end of its life the trophy blinks: shown while (k mod 4) < 2.
  void flash(float life);

  KtMatrix4 drawnTransform = KtMatrix4::kIdentity;
  RaceSystemCatchTheTrophy* m_owner;
};
