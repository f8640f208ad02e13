// One points gate of the "Gates" race mode: it notices karts driving through it, asks the host to
// score them (message 72), shows its colour and its star, and applies the score the host decided
// (73). Per-kart multiplier chains, the gate list and the stars belong to the points-gate race
// system.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"

#include <cstdint>

class Kart;
class KtStaticPhysicsComponent;
class RaceSystemPointsGate;
struct RaceModeMessage;

class PointsGate {
public:
  enum PointsGateState : uint32_t { kNone, kUnused, kActive, kInactive };
  enum Colour : int32_t { kRed, kBlue, kYellow };
  static constexpr float kTouchGuard = 0.5f;

  explicit PointsGate(RaceSystemPointsGate* owner) : m_owner(owner) {}
  // The gate's placed-object index (87 when below 0) and colour; the transform it stands at.
  [[nodiscard]] KtErrorCode initialise(int32_t placedId, int32_t colour, const KtMatrix4& transform);
  // Active, registered with the system (12 when its list cannot grow).
  [[nodiscard]] KtErrorCode activate();
  void deactivate();
  // The state's step (with a trigger zone, the karts inside it drive through), then the touch guard.
  void update(float dt);
  // A kart that drove through the gate this frame (a trigger's overlap): asks the host once per
  // touch guard, for a kart simulated here, not only ghosted and not finished.
  void onOverlap(Kart& kart);
  // The host's decision on a touch (72): the score sent to all (73), or nothing.
  void onKartTouched(Kart& kart);
  // Every device: the host's score (73).
  void applyScore(Kart& kart, const RaceModeMessage& score);
  // Message 75: the gate carries a star.
  void setStar();
  // The system's reset: inactive, no star, the guard cleared.
  void reset();
  // The points kart would score here now, without side effects.
  int32_t previewPoints(const Kart& kart) const;

  uint32_t state = kNone;
  int32_t gateId = -1;
  KtMatrix4 transform;
  Kart* lastToucher = nullptr;
  float touchTimer = 0.0f;
  float activationTimer = 0.0f;
  float trackDistance = 0.0f;
  uint8_t hasStar = 0;
  int32_t colourIndex = kRed;
  uint32_t colour = 0;  // shown: the colour value, black while inactive with an activation time
  float starVisibility[4] = {};
  float reach = 4.0f;  // how near the gate's centre a kart drives through it, until gates carry a trigger volume
  KtStaticPhysicsComponent* trigger = nullptr;  // a placed gate's zone

private:
  // Every kart inside the trigger zone drives through.
  void kartTest();
  // The points at multiplier (with a star: the star's points, and the multiplier raised).
  int32_t score(int32_t& multiplier) const;
  void showStar(bool shown);
  RaceSystemPointsGate* m_owner;
};
