// The chase logic's frame: kart state, layer weights, shakes and the obstruction pull.
#include "camera_audio/cameras/camera_logic_chase3.h"

#include "camera_audio/cameras/camera_chase_component.h"
#include "camera_audio/cameras/camera_easing.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_curve.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/kart_view.h"
#include "physics/kt_physics_ray_query.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Produces the chase camera in a fixed sequence each frame. update picks an obstruction probe and
// reads the kart into a plain state; updateWith turns that state into layer activations and
// weights, hands this logic to each layer in turn, applies its own shake and lastly lets obstruct
// draw the camera towards the kart. initialise must come first, since it loads the parameter sets
// and sets snap, which makes the next frame start without boost, air or obstruction handling.
KT_DEFINE_TYPE(CameraLogicChase3, "CameraLogicChase3", &CameraLogicBase::s_typeInfo);

namespace {
const char* const kDampingKeys[6] = {"camera.chase3.damping.forwardsCam.lengthIncrease",
                                     "camera.chase3.damping.backwardsCam.lengthIncrease",
                                     "camera.chase3.damping.forwardsCam.lengthDecrease",
                                     "camera.chase3.damping.backwardsCam.lengthDecrease",
                                     "camera.chase3.damping.forwardsCam.kartSpeedPercentEffect",
                                     "camera.chase3.damping.backwardsCam.kartSpeedPercentEffect"};

float curveAt(const GameValueEntry* e, float t) {
  const GameValueControlCurve* c = e != nullptr ? GameValueCurve::getControlPoints(e->value) : nullptr;
  return c != nullptr ? GameValueCurve::sample(*c, t) : 0.0f;
}
KtVector4 add(const KtVector4& a, const KtVector4& b, float s) { return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, 1.0f}; }
} // namespace

// The order is the index into sets, and initialise pairs the four boost sets with the four boost
// toggles by offset, so those names must stay adjacent and in step with the toggles.
const char* const CameraLogicChase3::kSetNames[kSetCount] = {
    "default_slow", "default_fast", "look_behind", "boost_tiny", "boost_short", "boost", "boost_long", "inair",
    "tailwind_normal", "bottlerocket_normal", "bottlerocket_override"};

void CameraLogicChase3::initialise(const GameValueDatabase* database, int32_t tier) {
  m_database = database;
  for (uint32_t i = 0; i < kSetCount; ++i) sets[i].load(database, tier, "camera.chase3", kSetNames[i]);
  for (uint32_t i = 0; i < 6; ++i) m_damping[i] = database != nullptr ? database->lookup(kDampingKeys[i]) : nullptr;
  slow.setParams(&sets[kDefaultSlow], database);
  fast.setParams(&sets[kDefaultFast], database);
  behind.setParams(&sets[kLookBehind], database);
  for (uint32_t i = 0; i < 4; ++i) toggles[kToggleBoostTiny + i].setParams(&sets[kBoostTiny + i], database);
  toggles[kToggleAir].setParams(&sets[kInAir], database);
  toggles[kToggleTailwind].setParams(&sets[kTailwind], database);
  toggles[kToggleRocket].setParams(&sets[kBottleRocketNormal], database);
  toggles[kToggleRocketOverride].setParams(&sets[kBottleRocketOverride], database);
  // a long first step leaves the boost and air layers inactive and faded out
  for (uint32_t i = 0; i < 4; ++i) toggles[kToggleBoostTiny + i].stepHeld(*this, 10.0f, 1.0f, false);
  toggles[kToggleAir].step(*this, 10.0f, 1.0f);
  pull = 1.0f;
  std::fill(fractions, fractions + kProbes, 1.0f);
  nextProbe = blockingProbe = 0;
  retest = 0;
  snap = 1;
  fieldOfView = 1.0472f;
}

ChaseKartState CameraLogicChase3::readKart(const Kart* kart) {
  ChaseKartState s;
  if (kart == nullptr) return s;
  const KartView* view = KartView::get();
  s.hasKart = true;
  s.frame = view->bodyTransformOf(*kart);
  s.frame.col[0].w = s.frame.col[1].w = s.frame.col[2].w = 0.0f;
  s.frame.col[3].w = 1.0f;
  s.speedRatioA = s.speedRatioB = std::clamp(view->speedRatioOf(*kart), 0.0f, 1.0f);
  s.boosting = view->activeBoostOf(*kart, &s.boostValues[0], &s.boostValues[1]) != 0;
  s.boostKinds = view->boostTypeOf(*kart);
  s.boostApplied = view->boostStarted(*kart);
  s.inAir = view->isInAir(*kart);
  return s;
}

namespace {
// The track and the world's geometries between the kart's head and the camera; the kart's own
// boxes stay out of the ray.
float probeWorld(void* context, const KtVector4& from, const KtVector4& to) {
  Kart& kart = *static_cast<Kart*>(context);
  const KartView* view = KartView::get();
  KtPhysicsRayQuery query;
  query.setWorld(view->physicsWorldOf(kart));
  KtPhysicsRayResult hit;
  // The kart's bodies are hidden just for this cast. A return added between the two calls would
  // leave them out of later ray queries.
  view->setBodiesRayQueryable(kart, 0);
  const int32_t found = query.castRay(from, to, hit, CameraLogicChase3::kProbeMask);
  view->setBodiesRayQueryable(kart, 1);
  return found != 0 ? hit.fraction : 1.0f;
}
} // namespace

bool CameraLogicChase3::update(float dt) {
  // The base result is ignored: updateWith returns true, so the active flag does not take this
  // logic off the stack.
  CameraLogicBase::update(dt);
  Kart* kart = owner != nullptr ? owner->getTarget() : nullptr;
  // a probe set from outside (a test's) wins; else the kart's physics world answers
  if (m_probe == nullptr || m_probe == &probeWorld) {
    m_probe = kart != nullptr && KartView::get()->physicsWorldOf(*kart) != nullptr ? &probeWorld : nullptr;
    m_probeContext = kart;
  }
  return updateWith(dt, readKart(kart));
}

void CameraLogicChase3::chooseBoost(const ChaseKartState& kart) {
  // The table's order is the priority, and the first match wins: kinds 0x05 choose index 1 through
  // 0x01, and 0x04 is not considered. A boost with no listed bit leaves the layers as they are.
  static const uint32_t kBits[4] = {0x10, 0x01, 0x02, 0x04};
  int32_t chosen = -1;
  for (int32_t i = 0; kart.boosting && i < 4 && chosen < 0; ++i)
    if ((kart.boostKinds & kBits[i]) != 0) chosen = i;
  if (!kart.boosting)
    for (uint32_t i = 0; i < 4; ++i) toggles[kToggleBoostTiny + i].setActive(false);
  boostValue = kart.boosting ? kart.boostValues[0] : 0.0f;
  if (chosen < 0) return;
  ChaseCameraToggleLayer& layer = toggles[kToggleBoostTiny + chosen];
  // Parameters are switched only when the layer has fully faded out, so a layer still in view does
  // not jump to other values.
  if (!layer.isActive() && layer.weight() == 0.0f) {
    layer.switchParams(&sets[kBoostTiny + chosen], m_database);
    layer.setActive(true);
    if (kart.boostApplied) layer.holdTime = kart.boostValues[1];
  } else if (!layer.isActive() && kart.boostApplied) {
    // a renewed boost picks the blend-in up where the fade-out has got to
    const ChaseCameraParams& p = *layer.params();
    // With a blend-out of 0.5 s that has run 0.2 s, left is 0.6; a blend-in of 0.25 s then resumes
    // at 0.15 s. A zero blend-out restarts the blend-in at 0.
    const float outDuration = p.get(ChaseCameraParams::kBlendOutDuration);
    const float left = outDuration != 0.0f ? 1.0f - layer.blendOutClock / outDuration : 0.0f;
    layer.blendInClock = left * p.get(ChaseCameraParams::kBlendInDuration);
    layer.holdTime = kart.boostValues[1];
    layer.setActive(true);
  } else if (layer.isActive() && kart.boostApplied) {
    layer.holdTime = kart.boostValues[1];
  }
}

// Inactive layers are stepped as well, so one just switched off can fade. Tailwind and rocket
// parameters are set only on the change from inactive to active, before setActive hides that
// change.
void CameraLogicChase3::stepLayers(float dt, const ChaseKartState& kart) {
  slow.step(*this, dt, 1.0f);
  fast.step(*this, dt, fastWeight);
  toggles[kToggleAir].step(*this, dt, 1.0f);
  ChaseCameraToggleLayer& tailwind = toggles[kToggleTailwind];
  if (!tailwind.isActive() && kart.tailwind) tailwind.switchParams(&sets[kTailwind], m_database);
  tailwind.setActive(kart.tailwind);
  tailwind.step(*this, dt, 1.0f);
  ChaseCameraToggleLayer& rocket = toggles[kToggleRocket];
  if (!rocket.isActive() && kart.rocketRide) rocket.setParams(&sets[kBottleRocketNormal], m_database);
  rocket.setActive(kart.rocketRide);
  rocket.step(*this, dt, 1.0f);
  for (uint32_t i = 0; i < 4; ++i) toggles[kToggleBoostTiny + i].stepHeld(*this, dt, 1.0f, kart.boostApplied);
  toggles[kToggleRocketOverride].setActive(false);
  toggles[kToggleRocketOverride].step(*this, dt, 1.0f);
}

bool CameraLogicChase3::updateWith(float dt, const ChaseKartState& kart) {
  listed = 0;
  kartFrame = kart.hasKart ? kart.frame : KtMatrix4{};
  ChaseKartState state = kart;
  if (snap != 0) {
    state.tailwind = false;
  } else {
    state.tailwind = kart.tailwind && !kart.eliminated;
    chooseBoost(state);
    ChaseCameraToggleLayer& air = toggles[kToggleAir];
    if (state.inAir && !state.held1) {
      if (air.weight() == 0.0f) air.switchParams(&sets[kInAir], m_database);
      air.setActive(true);
    } else {
      air.setActive(false);
    }
  }
  // Caps the motion after a long frame; elapsed has already taken the full dt.
  const float step = std::min(dt, 0.1f);
  // Makes the smoothing independent of frame rate: a step of 1/60 s gives s = 0.1, and one of 1/30
  // s gives 0.19, the same as two short steps.
  const float s = 1.0f - std::pow(0.9f, 60.0f * step);
  fastWeight = state.speedRatioA * s + fastWeight * (1.0f - s);
  if (fastWeight < 0.01f) fastWeight = 0.0f;
  stepLayers(step, state);
  countdown = std::max(countdown - step, 0.0f);
  const bool lookingBehind = owner != nullptr && owner->lookBehind;
  behind.step(*this, step, lookingBehind ? 1.0f : 0.0f);
  // The shake comes before obstruct, so the pull works on the shaken position.
  ownShake.apply(transform, step, 1.0f);
  if (snap != 0) {
    std::fill(fractions, fractions + kProbes, 1.0f);
    pull = 1.0f;
    nextProbe = 0;
  } else {
    obstruct(step, state, !state.held2 && !state.suspendProbe);
  }
  snap = 0;
  return true;
}

float CameraLogicChase3::probeAt(uint32_t index, const KtVector4& origin, const KtVector4* targets) {
  return m_probe != nullptr ? m_probe(m_probeContext, origin, targets[index]) : 1.0f;
}

void CameraLogicChase3::obstruct(float dt, const ChaseKartState& kart, bool probe) {
  const uint32_t k = owner != nullptr && owner->lookBehind ? 1 : 0;
  const KtVector4 up = kartFrame.col[1], side = kartFrame.col[0];
  const KtVector4 origin = add(kartFrame.col[3], up, 1.0f);
  const KtVector4 camera = transform.col[3];
  const KtVector4 targets[kProbes] = {add(camera, up, 0.0f), add(camera, side, 1.0f), add(camera, side, -1.0f),
                                      add(camera, up, 0.85f), add(camera, up, -0.85f)};
  if (probe) {
    // One target is probed per frame in rotation, so each is refreshed every fifth probing frame.
    // The blocking target is tested again in between when retest asks for it, and if it is also
    // the one whose turn it is, a single ray serves both.
    const uint32_t turn = nextProbe;
    const bool again = retest != 0;
    retest = 0;
    if (again) fractions[blockingProbe] = probeAt(blockingProbe, origin, targets);
    if (!again || turn != blockingProbe) fractions[turn] = probeAt(turn, origin, targets);
    nextProbe = (turn + 1) % kProbes;
  }
  float m = 1.0f;
  for (uint32_t i = 0; i < kProbes; ++i)
    if (fractions[i] < m) m = fractions[i], blockingProbe = i;
  float rate = GameValueFloat::readEntryNumber(m_damping[k]);
  // The decrease rate applies only when the smallest fraction fell since the last call and lies
  // below pull; otherwise the increase rate stands. A missing speed curve reads as 0, which stops
  // the pull for that frame.
  if (!(m >= m_lastBlocking || m >= pull)) {
    const float speed = std::clamp(kart.speedRatioB, 0.0f, 1.0f);
    rate = GameValueFloat::readEntryNumber(m_damping[2 + k]) * std::clamp(curveAt(m_damping[4 + k], speed), 0.0f, 1.0f);
  }
  if (m <= m_lastBlocking && m < 1.0f) retest = 1;
  m_lastBlocking = m;
  const float from = pull;
  // Quadratic easing makes small steps gentler: dt 0.05 at rate 5 gives t = 0.25 and a curve value
  // of 0.125, so pull goes from 1 to 0.95 when m is 0.6.
  pull = CameraEasing[1](&from, &m, std::clamp(dt * rate, 0.0f, 1.0f));
  transform.col[3] = add(origin, {camera.x - origin.x, camera.y - origin.y, camera.z - origin.z, 0.0f}, pull);
}

void CameraLogicChase3::setShake(const char* name) {
  // The running shake is stopped before its data is replaced. A null name leaves the shake stopped
  // and the stored name empty.
  ownShake.stop(true);
  ownShake.load(m_database, name);
  std::snprintf(m_shakeName, sizeof(m_shakeName), "%s", name != nullptr ? name : "");
  if (name != nullptr) ownShake.start();
}

void CameraLogicChase3::listLayer(const ChaseCameraLayer* layer, float weight) {
  // The list restarts at 0 in each updateWith; entries beyond kMaxListed are dropped.
  if (listed >= kMaxListed) return;
  listedNames[listed] = layer->params() != nullptr ? layer->params()->getName() : "";
  listedWeights[listed++] = weight;
}
