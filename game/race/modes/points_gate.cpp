// One points gate: touches, the host's score, the star and the colour shown.
#include "race/modes/points_gate.h"

#include "base/containers/kt_vector.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_alloc_only.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart/kart_net_messages.h"
#include "physics/components/kt_static_physics_component.h"
#include "physics/kt_physics_object.h"
#include "progression/entrants/entrant.h"
#include "race/modes/race_mode_messages.h"
#include "race/modes/race_mode_support.h"
#include "race/modes/race_system_points_gate.h"
#include "race/systems/race_system_vfx_spawner.h"

#include <algorithm>

namespace {
// The collision effect of each colour: red, blue, yellow.
constexpr uint32_t kCollisionEffect[3] = {3, 5, 4};
constexpr uint32_t kStarEffect = 6;
constexpr uint32_t kPointsChangeEffect = 2;
// The trigger's overlaps live in a scratch block on the stack: a gate's frame allocates nothing.
constexpr uint32_t kGateOverlapFlags = 7;
constexpr uint32_t kGateScratchBytes = 1024;
constexpr uint32_t kGateMaxOverlaps = 64;  // half the scratch: room for the pool's own words

void playEffect(uint32_t kind, const void* owner, const KtMatrix4& at) {
  if (RaceSystemVFXSpawner* vfx = RaceSystemVFXSpawner::get()) (void)vfx->play(kind, reinterpret_cast<uintptr_t>(owner), 1, at);
}
} // namespace

// A negative id is refused before anything is stored. A colour outside 0 to 2 becomes red (7 gives
// 0), so colourIndex can index kCollisionEffect and the tuning's colours without another check.
KtErrorCode PointsGate::initialise(int32_t placedId, int32_t colourOfGate, const KtMatrix4& at) {
  KT_FAIL_IF(placedId < 0, KtErr::kBadNumber, "PointsGate: no \"WOPSUniqueId\"");
  gateId = placedId;
  colourIndex = colourOfGate >= 0 && colourOfGate <= 2 ? colourOfGate : kRed;
  transform = at;
  return 0;
}

KtErrorCode PointsGate::activate() {
  touchTimer = 0.0f;
  activationTimer = 0.0f;
  state = kActive;
  colour = m_owner->tuning.colours[colourIndex];
  showStar(false);
  return m_owner->registerGate(this);
}

void PointsGate::deactivate() { (void)m_owner->unregisterGate(this); }

void PointsGate::update(float dt) {
  // With an activationTime of 2.0 and steps of 0.5, the fourth update wakes the gate. With 0 it is
  // not counted and the gate stays inactive.
  if (state == kInactive && m_owner->tuning.activationTime > 0.0f) {
    activationTimer = std::min(activationTimer + dt, m_owner->tuning.activationTime);
    if (activationTimer >= m_owner->tuning.activationTime) {
      state = kActive;
      colour = m_owner->tuning.colours[colourIndex];
      activationTimer = 0.0f;
    }
  }
  // Inactive gates test for karts too, so waking changes the state and colour but does not decide
  // whether a touch counts.
  if (trigger != nullptr && (state == kActive || state == kInactive)) kartTest();
  if (touchTimer > 0.0f) {
    touchTimer -= dt;
    if (touchTimer <= 0.0f) touchTimer = 0.0f, lastToucher = nullptr;
  }
}

void PointsGate::kartTest() {
  alignas(16) uint8_t storage[kGateScratchBytes];
  KtMemoryAllocOnly scratch(storage, kGateScratchBytes, KtPoolParams("GATE_SCRATCH"));
  // Declared after the pool it draws on, so it is destroyed first.
  KtVector<KtPhysicsGeometry*> overlaps(&scratch);
  if (overlaps.setCapacity(kGateMaxOverlaps, kGateMaxOverlaps) != 0) return;
  if (trigger->getOverlappingGeometries(overlaps, kGateOverlapFlags) != 0) return;  // logged
  for (uint32_t i = 0; i < overlaps.count(); ++i) {
    // The cast checks nothing: the geometry's user data must be the component hierarchy of its
    // object. Null entries and objects without a kart are passed over. If two geometries of one
    // kart are listed, the second stops at the touch guard the first has set.
    auto* object = overlaps[i] != nullptr ? reinterpret_cast<KtGameComponentHierarchy*>(overlaps[i]->getUserData()) : nullptr;
    auto* kart = object != nullptr ? static_cast<Kart*>(KtGameObjectInstance::findComponent(object, &Kart::s_typeInfo)) : nullptr;
    if (kart != nullptr) onOverlap(*kart);
  }
}

void PointsGate::onOverlap(Kart& kart) {
  if (state != kActive && state != kInactive) return;
  if (&kart == lastToucher && touchTimer > 0.0f) return;
  // The guard is taken before the filters below, so a kart simulated elsewhere or only ghosted
  // holds it as well. Another kart gets through at once and replaces the one remembered.
  lastToucher = &kart;
  touchTimer = kTouchGuard;
  if (!kart.isLocal() || kart.getGhostFlags().isGhostedOnly() || kart.getProgress().eliminated != 0) return;
  if (kart.getEntrant() != nullptr && kart.getEntrant()->score.finished != 0) return;
  // Posted on the touch itself, whether or not the host then scores it.
  postPerkEvent(kart.getEntrant(), 60);
  postPerkEvent(kart.getEntrant(), 63);
  RaceModeMessage message(RaceModeMessage::kGateTouched);
  message.kartIndex = KartNetMessages::getKartNetIndex(&kart);
  message.gateId = gateId;
  m_owner->network().sendToHost(message.header.id, RaceModeMessages::encode(message), RaceModeMessage::kChannel, true);
}

void PointsGate::onKartTouched(Kart& kart) {
  GateChainRecord* chain = m_owner->chainOf(&kart);
  if (chain == nullptr || (kart.getEntrant() != nullptr && kart.getEntrant()->score.finished != 0)) return;
  if (chain->gateCooldown > 0.0f) return;
  if (RaceModeSupport::lastAndTooFarBehind(kart, m_owner->tuning.lastKartDistance)) return;
  if (m_owner->canScoreGate(kart, this) == 0) return;
  // The cooldown sits in the kart's chain record, so it spans all gates. It starts only after
  // every check has passed: a refused touch does not delay the next one.
  chain->gateCooldown = m_owner->tuning.minimumTimeBetweenGates;
  RaceModeMessage message(RaceModeMessage::kGateScored);
  int32_t multiplier = m_owner->nextMultiplier(kart, *this, message.multiplierReset, message.timeLeft);
  // A star raises multiplier through the reference, so the message must take its multiplier after
  // this call.
  const int32_t total = score(multiplier);
  const PointsGateTuning& t = m_owner->tuning;
  m_owner->addPoints(kart, total);
  message.kartIndex = KartNetMessages::getKartNetIndex(&kart);
  message.gateId = gateId;
  message.multiplier = static_cast<uint32_t>(multiplier);
  message.basePoints = t.pointAllocation;
  message.totalPoints = total;
  message.star = hasStar;
  m_owner->network().sendToAll(message.header.id, RaceModeMessages::encode(message), RaceModeMessage::kChannel, true);
}

void PointsGate::applyScore(Kart& kart, const RaceModeMessage& score) {
  const int32_t multiplier = static_cast<int32_t>(score.multiplier);
  int32_t sound = 100 + multiplier, argument = 8;
  const GateChainRecord* chain = m_owner->chainOf(&kart);
  // A chain counts as lost only if this device still has it running with time left; a reset after
  // it ran out keeps the normal sound. The test comes before recordGateHit, which is handed the
  // new multiplier.
  if (score.multiplierReset != 0 && multiplier <= 1 && chain != nullptr && chain->multiplier > 0 && m_owner->getMultiplierTimeLeft(&kart) > 0.0f) {
    m_owner->loseMultiplier(kart, this);
    sound = 106, argument = 9;
  }
  (void)argument;
  m_owner->recordGateHit(kart, this, multiplier);
  KtLog::outputArgs("GAME", "Gates: kart %d scores %d at gate %d (x%d%s)\n", kart.getIndex(), score.totalPoints, gateId, multiplier,
                    score.star != 0 ? ", star" : "");
  RaceModeSupport::postSound(sound, kart.getEntrant());
  RaceModeSupport::postScoreIncrease(kart.getEntrant(), score.totalPoints, nullptr);
  playEffect(kCollisionEffect[colourIndex], this, *kart.getWorldTransform());
  // The star is read from the message and not from hasStar, so what is played matches what the
  // host scored even where this device's gate differs.
  if (score.star != 0) {
    playEffect(kStarEffect, this, *kart.getWorldTransform());
    RaceModeSupport::postSound(107, kart.getEntrant());
  }
  struct {
    MessageRecord header;
    Kart* kart;
    int32_t colourIndex, multiplier;
    uint8_t chained;
    float timeLeft;
    int32_t basePoints, totalPoints;
    uint8_t star;
  } collision{{}, &kart, colourIndex, multiplier, static_cast<uint8_t>(score.multiplierReset == 0 ? 1 : 0), score.timeLeft,
              score.basePoints, score.totalPoints, score.star};
  RaceModeSupport::post(collision, "GATECOLLISION");
  showStar(false);
  // Scoring at a gate that is still inactive starts its wait again from zero.
  state = kInactive;
  activationTimer = 0.0f;
  if (m_owner->tuning.activationTime > 0.0f) colour = 0xFF000000u;  // black until it wakes again
}

void PointsGate::setStar() {
  showStar(true);
  KtMatrix4 above = transform;
  // The effect is moved along the gate's own second axis, so it follows a tilted gate. With that
  // axis at (0, 1, 0), a gate at y 10 plays it at 11.2.
  above.col[3].x += 1.2f * transform.col[1].x;
  above.col[3].y += 1.2f * transform.col[1].y;
  above.col[3].z += 1.2f * transform.col[1].z;
  playEffect(kPointsChangeEffect, this, above);
}

// The gate stays registered, and as inactive gates still take karts, it can be touched again
// straight away.
void PointsGate::reset() {
  state = kInactive;
  lastToucher = nullptr;
  touchTimer = 0.0f;
  showStar(false);
}

// hasStar decides the points and the drivers' bonus flag, starVisibility what is shown; setting
// both here keeps them in step.
void PointsGate::showStar(bool shown) {
  hasStar = shown ? 1 : 0;
  starVisibility[0] = shown ? 1.0f : 0.0f;
}

// The star's points use the multiplier as it came in, the gate's own points the raised one. With
// 100 per gate, 50 per star, an increase of 1 and multiplier 3, a star that uses the multiplier
// pays 50 * 3 + 100 * 4 = 550, otherwise 50 + 400 = 450, as long as the cap allows 4. Without a
// star it is 300.
int32_t PointsGate::score(int32_t& multiplier) const {
  const PointsGateTuning& t = m_owner->tuning;
  if (hasStar == 0) return t.pointAllocation * multiplier;
  const int32_t starPoints = t.starsUseMultiplier ? t.pointsForStar * multiplier : t.pointsForStar;
  multiplier = std::min(multiplier + t.starMultiplierIncrease, RaceSystemPointsGate::kMaxMultiplier);
  return starPoints + t.pointAllocation * multiplier;
}

// The same sum as the score, so a driver choosing by it gets what it was shown.
int32_t PointsGate::previewPoints(const Kart& kart) const {
  // Both outputs are dropped, and a star's raise stays in the local multiplier.
  uint8_t reset = 0;
  float timeLeft = 0.0f;
  int32_t multiplier = m_owner->nextMultiplier(kart, *this, reset, timeLeft);
  return score(multiplier);
}
