// The steering assist: the allowed heading range from the AI splines ahead, and the PID
// correction added to the player's steering.
#include "kart/kart_steering_assist.h"

#include "framework/game_clock.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "player.h"
#include "progression/entrants/entrant.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kLargest = 3.4028235e+38f;
// Each string is looked up at its own index and parameter() reads by enumerator, so the order must
// follow Parameter: "gain" sits at index 4, the value of kGain. The assertion below checks the
// count, not the order. The strings are lookup keys, so their spelling is part of the data.
constexpr const char* kFields[] = {"maxSplineCurvature", "inputFactor", "directionFactor", "positionFactor", "gain",
                                   "gainRamp", "maxCorrection", "PID_K_ErrorProportion", "PID_K_ErrorIntegral",
                                   "PID_K_ErrorDerivative", "maxDistanceForMultilpleSplines", "timeToTurnOn",
                                   "pathLookAheadDistance", "timeToTurnOff"};
static_assert(sizeof(kFields) / sizeof(kFields[0]) == KartSteeringAssist::kParameterCount);

float now() {
  const GameClock* clock = GameClock::current();
  return clock != nullptr ? clock->gameTime : 0.0f;
}

float dot3(const KtVector4& a, const KtVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A zero vector stays zero instead of dividing by zero, so a kart without velocity has a heading
// whose dot product with anything is 0.
KtVector4 unit3(const KtVector4& v) {
  const float length = std::sqrt(dot3(v, v));
  return length > 0.0f ? KtVector4{v.x / length, v.y / length, v.z / length, 0.0f} : KtVector4{};
}
} // namespace

// An instance that is not found leaves every tuning pointer null. tutorialControls is decided here
// once, so a player or controller given to the entrant later has no effect until the next call.
void KartSteeringAssist::initialise(Kart* owner) {
  kart = owner;
  GameValueCollection collection(GameValueDatabase::instance(), "kart.150cc", "steeringAssist");
  GameValueCollection instance = collection.findInstanceByName("Human_SteeringAssist");
  for (uint32_t i = 0; i < kParameterCount; ++i) parameters[i] = instance.isValid() ? instance.getField(kFields[i]) : nullptr;
  m_steeringCorrection = m_totalSteering = m_error = previousError = errorIntegral = errorDerivative = pidOutput = 0.0f;
  const Entrant* entrant = owner != nullptr ? owner->getEntrant() : nullptr;
  tutorialControls = entrant != nullptr && entrant->player != nullptr && entrant->player->controller != 0;
  switchOff();
}

float KartSteeringAssist::parameter(Parameter which) const { return KartParameterTable::readNumber(parameters[which]); }

// The range is left inverted, lowest at +max and highest at -max, so that the first sample
// compared against it replaces both ends.
void KartSteeringAssist::switchOff() {
  dpTangent = 0.0f;
  m_assistMode = 0;
  turnOnTime = -1.0f;
  m_turnOnTransitionTween = 0.0f;
  for (uint32_t i = 0; i < kMaxResults; ++i) {
    queryResults[i] = AINearbySpline{};
    lookAheadSamples[i] = SplinePoint{};
  }
  m_numQueryResults = 0;
  minDot = kLargest;
  maxDot = -kLargest;
}

void KartSteeringAssist::updateQuery() {
  AIWorldSystem* ai = AIWorldSystem::get();
  if (kart == nullptr || ai == nullptr || kart->getProgress().getMainVolume() == nullptr || kart->getSpeedRatio() < 0.1f ||
      kart->getProgress().wrongWayShown != 0 || kart->getPhysics().inAir != 0) {
    switchOff();
    return;
  }
  const KtMatrix4& world = *kart->getWorldTransform();
  position = KtVector4{world.col[3].x, world.col[3].y, world.col[3].z, 0.0f};
  for (int i = 0; i < 3; ++i) axes[i] = KtVector4{world.col[i].x, world.col[i].y, world.col[i].z, 0.0f};
  const KtVector4 heading = unit3(kart->getPhysics().getLinearVelocity());
  const float radius = parameter(kMaxDistanceForMultipleSplines);
  m_numQueryResults = static_cast<int32_t>(
      ai->findNearbySplines(position, radius * radius, queryResults, kMaxResults, kart->getProgress().getMainVolume()));
  if (m_numQueryResults == 0) {
    switchOff();
    return;
  }
  // The first spline that can be sampled becomes the reference, and its dot product with itself,
  // 1, sets both ends of the range. Another direction 60 degrees away then lowers minDot to 0.5,
  // giving 0.5 to 1.
  bool sampled = false;
  minDot = kLargest;
  maxDot = -kLargest;
  for (int32_t i = 0; i < m_numQueryResults; ++i) {
    SplinePoint& sample = lookAheadSamples[i];
    if (!queryResults[i].spline->sampleAtDistance(queryResults[i].distanceAlong + parameter(kPathLookAheadDistance), sample)) continue;
    const KtVector4 direction = unit3({sample.tangent.x, sample.tangent.y, sample.tangent.z, 0.0f});
    if (!sampled) referenceTangent = direction;
    sampled = true;
    const float d = dot3(direction, referenceTangent);
    if (d >= maxDot) maxDot = d, maxDirection = direction;
    if (d <= minDot) minDot = d, minDirection = direction;
  }
  if (!sampled) {
    switchOff();
    return;
  }
  const float h = dot3(heading, referenceTangent);
  // Signed distance outside the range, zero inside it: with a range of 0.5 to 1, a heading of 0.2
  // gives -0.3. The clamp keeps the value in the domain of the asin in apply().
  dpTangent = h < minDot ? std::clamp(h - minDot, -1.0f, 1.0f) : h > maxDot ? std::clamp(h - maxDot, -1.0f, 1.0f) : 0.0f;
  const float t = now();
  // The start time is taken only on the change from off to on; taking it each frame would hold the
  // ramp at zero.
  if (m_assistMode == 0) turnOnTime = t;
  m_assistMode = 1;
  m_turnOnTransitionTween = std::min((t - turnOnTime) / std::max(parameter(kTimeToTurnOn), 0.01f), 1.0f);
  // The flag from noteSteering() is used up here. In a frame without it, the fade replaces the
  // ramp computed above: 0.2 s after the last steering, with a turn-off time of 0.5 s, the
  // strength is 0.6.
  if (steerChanged) {
    lastSteerTime = t;
    steerChanged = false;
  } else {
    const float x = (t - lastSteerTime) / std::max(parameter(kTimeToTurnOff), 0.01f);
    m_turnOnTransitionTween = x < 1.0f ? 1.0f - x : 0.0f;
  }
}

// updateQuery() has to run first, since it sets the heading error, mode and strength used below.
// The error terms advance even while the mode is off, but ioSteer is then left as the player gave
// it.
void KartSteeringAssist::apply(float& ioMaxYawRate, float& ioSteer, float dt) {
  (void)ioMaxYawRate;
  if (!tutorialControls) return;
  updateQuery();
  const float s = ioSteer;
  m_steeringInput = s;
  // The factor scales asin's range of plus or minus half pi to -1..1, so a dpTangent of 0.5
  // contributes a third of the direction factor.
  const float e = s * parameter(kInputFactor) + parameter(kDirectionFactor) * (std::asin(dpTangent) * 0.63661975f);
  previousError = m_error;
  m_error = e;
  errorIntegral += e * dt;
  errorDerivative = dt > 0.0f ? (e - previousError) / dt : 0.0f;
  pidOutput = parameter(kProportion) * e + parameter(kIntegral) * errorIntegral + parameter(kDerivative) * errorDerivative;
  if (m_assistMode != 1) {
    m_totalSteering = s;
    return;
  }
  // The power is taken of the magnitude, because a negative base with a fractional exponent gives
  // NaN; the sign is put back afterwards, opposite to the PID output. With gain 1, ramp 2 and
  // output 0.5, c is -0.25, and a strength of 0.5 makes it -0.125.
  float c = std::pow(parameter(kGain) * std::fabs(pidOutput), parameter(kGainRamp));
  if (pidOutput > 0.0f) c = -c;
  c *= m_turnOnTransitionTween;
  // The limit bounds the sum of input and correction: 0.7 plus 0.3 under a limit of 0.8 steers
  // 0.8. Keeping it at zero or above preserves the low-to-high order std::clamp requires.
  const float limit = std::max(parameter(kMaxCorrection), 0.0f);
  ioSteer = std::clamp(s + c, -limit, limit);
  m_steeringCorrection = c;
  m_totalSteering = ioSteer;
}
