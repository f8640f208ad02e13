// The kart handling's frame step, its start line and its air events.
#include "kart/kart_handling.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "base/math/kt_math.h"
#include "camera_audio/audio/audio_event_player.h"
#include "framework/debug_dashboard.h"
#include "framework/game_clock.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart/kart_handling_math.h"
#include "kart/kart_net_messages.h"
#include "kart/kart_parameter_table.h"
#include "kart/kart_physics.h"
#include "progression/entrants/entrant.h"
#include "track/surface_material_properties.h"
#include "track/track_space_system.h"
#include "track/track_space_volume.h"
#include "ui/utils/spline_path.h"
#include "ui/utils/utils.h"
#include "ui/utils/utils_text.h"
#include "world/kt_game_object_instances.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
using namespace KartParam;
// Turns pedals, steering, contacts and ground into the velocities given to a kart's physics body.
// Each step reads the body, updates drive state, probe, drift and suspension, and then, for a
// local kart, runs the air, spline-jump or ground part; a remote kart on the ground just gets its
// alignment and suspension. These parts hand results on through shared members such as velocity,
// yawRate and the angular terms, so their order matters, and decay closes the step. Beside this,
// the throttle timers and the start signal choose a start outcome, which becomes a boost or an
// animation.
constexpr float kSinOne = 0.84147096f;  // a yaw rate of 1 turns the body at sin 1 rad/s
constexpr const char* kStartLightsEvent = "STARTLIGHTSCHANGED";
constexpr uint32_t kBoostStartSmall = 0x40000004u;
constexpr uint32_t kBoostStartFull = 0x40000020u;

KtVector4 zero3(KtVector4 v) { return {v.x, v.y, v.z, 0.0f}; }
// Shortens v by amount along its own direction; a zero vector stays zero.
KtVector4 shorten(const KtVector4& v, float amount) {
  const float length = Utils::length(v);
  if (length <= 0.0f) return KtVector4{};
  // A length of 2 shortened by 0.5 is scaled by 0.75. An amount beyond the length gives zero, so
  // the vector never flips round.
  return Utils::scale(v, (length - (amount < length ? amount : length)) / length);
}
// Works on either sign without passing zero: with a step of 2, 3 becomes 1, -3 becomes -1 and 1
// becomes 0.
float toward0(float value, float step) { return value > 0.0f ? (value > step ? value - step : 0.0f) : (value < -step ? value + step : 0.0f); }
} // namespace

KartHandling::KartHandling()
    : startLightsDelegate(MessageDelegate::Callback::fromMember(this, &KartHandling::onStartLightsChanged)) {
  for (int i = 0; i < kMultipliers; ++i) multipliers[i] = previousMultipliers[i] = 1.0f;
}

// The bus knows the start-lights delegate by the address of a member, so it has to be unsubscribed
// before this object goes.
KartHandling::~KartHandling() { shutdown(); }

KtErrorCode KartHandling::initialise(Kart* owner, KartClassParameters* params) {
  kart = owner;
  classParams = params;
  drift.classParams = params;
  drift.enabled = true;
  steeringAssist.initialise(owner);
  // The flag keeps a repeated initialise from registering the contact listener twice.
  if (owner != nullptr && !m_listening) {
    m_listening = true;
    (void)owner->getPhysics().addContactListener(&KartHandling::onContact, this);  // a full table ignores it
  }
  // The panel names are fixed, so kart 0 alone registers them.
  if (owner != nullptr && owner->getIndex() == 0 && !m_pagesAdded) {
    DebugDashboard& dashboard = DebugDashboard::get();
    // Set before the panels are added, so shutdown also removes the first one if the second found
    // no room.
    m_pagesAdded = true;
    if (dashboard.addPanel("kartdrift", DebugDashboard::PanelCallback::fromMember(this, &KartHandling::printDriftPage), 0) != 0 ||
        dashboard.addPanel("kartsteeringaid", DebugDashboard::PanelCallback::fromMember(this, &KartHandling::printAssistPage), 0) != 0)
      KtLog::outputArgs("GAME", "Kart 0: the dashboard has no room for the handling pages\n");
  }
  if (MessageSystem* bus = MessageSystem::get()) (void)bus->subscribe(kStartLightsEvent, &startLightsDelegate);  // no lights without a bus
  resetStates();
  return 0;
}

void KartHandling::shutdown() {
  if (m_pagesAdded) {
    DebugDashboard::get().removePanel("kartdrift");
    DebugDashboard::get().removePanel("kartsteeringaid");
    m_pagesAdded = false;
  }
  if (MessageSystem* bus = MessageSystem::get(); bus != nullptr && startLightsDelegate.hash != 0)
    bus->unsubscribe(startLightsDelegate.hash, &startLightsDelegate);
  // A zero hash marks the delegate as not subscribed, so the destructor can call shutdown again
  // after an explicit one.
  startLightsDelegate.hash = 0;
}

void KartHandling::resetStates() {
  driveState.reset();
  orientationState.reset();
  suspensionState.reset();
  groundProbe.reset();
  drift.reset();
}

void KartHandling::restartAfterRespawn() {
  resetStates();
  // Both the carried velocity and the body's must go to zero: groundStep builds on the carried
  // one, so clearing the body alone would bring the old speed back on the next step.
  velocity = yawAngularVelocity = airPitchAngularVelocity = orientationAngularVelocity = KtVector4{};
  kart->getPhysics().setLinearVelocity(KtVector4{});
  kart->getPhysics().setAngularVelocity(KtVector4{});
}

void KartHandling::reset() {
  slipTween = 0.0f;
  steerInput = throttleInput = brakeInput = pedalSum = 0.0f;
  yawRate = collisionYawRate = collisionYawRateNext = 0.0f;
  kartToKartResponseVelocity = KtVector4{};
  kartToKartResponseScale = 1.0f;
  kartToKartResponseTime = 0.0f;
  for (float& m : multipliers) m = 1.0f;
  throttleOn = false;
  throttleHeldTime = lastThrottleHeldTime = timeSinceThrottleChange = throttleReleasedTime = 0.0f;
  // -1 means no window is open; step counts down positive values only.
  startBoostWindow = -1.0f;
  timeSinceReset = 0.0f;
  resetStates();
}

void KartHandling::addPendingDisplacement(const KtVector4& linear, const KtVector4& angular) {
  // Displacements add up until the next step. A grounded one turns the sum into a velocity; decay
  // then discards the sum whether or not it was used.
  pendingDisplacementA = Utils::add(pendingDisplacementA, linear);
  pendingDisplacementB = Utils::add(pendingDisplacementB, angular);
  hasPendingDisplacement = true;
}

float KartHandling::getLocalForward(const KtVector4& v) const { return HandlingMath::applyRows(kartBasisInverse, v).z; }

float KartHandling::getLeanSteer() const {
  float lean = yawRate;
  if (localVelocity.z == 0.0f)
    lean = steerInput * (classParams != nullptr ? classParams->getTurnSpeed(kart != nullptr ? kart->getEntrant() : nullptr) : 0.0f);
  // steer gives a reversing kart a negated yaw rate, so the sign is turned back here to keep the
  // lean on the side of the steering input.
  return driveState.driveDirection == KartDriveState::kReverse ? -lean : lean;
}

void KartHandling::stepHeld() {
  for (int i = 0; i < kMultipliers; ++i) {
    // The values just used are kept and the live ones return to 1, so code that scales a
    // multiplier has to do it again for each step.
    previousMultipliers[i] = multipliers[i];
    multipliers[i] = 1.0f;
  }
}

void KartHandling::step(float dt) {
  // Written as a negated comparison so that NaN is rejected too; dt is used as a divisor further
  // on.
  if (!(dt > 0.0f) || kart == nullptr || classParams == nullptr) return;
  KartPhysics& physics = kart->getPhysics();
  // Has to come before readFrame, so that the step reads the stopped body and not the speed from
  // before the respawn.
  if (kart->isRespawned()) restartAfterRespawn();
  const bool local = kart->isLocal();
  const bool grounded = physics.inAir == 0;
  const bool wasGrounded = physics.wasInAir == 0;
  readFrame(dt);
  if (grounded && hasPendingDisplacement && !kart->splineJumpActive) {
    // A displacement of 0.1 at a dt of 0.02 becomes a velocity of 5. It stays in use after this
    // step and is shortened by decay.
    displacementVelocityA = Utils::scale(pendingDisplacementA, 1.0f / dt);
    displacementVelocityB = Utils::scale(pendingDisplacementB, 1.0f / dt);
  }
  // Pedals and drive state.
  KartPedals pedals;
  pedals.throttle = throttleInput;
  pedals.brake = brakeInput;
  pedals.signedSpeed = getLocalForward(bodyLinearVelocity);
  pedals.local = local;
  // Works on the copies in pedals, so the drift and ground code further down still see the
  // unfiltered inputs.
  drift.filterPedals(pedals.throttle, pedals.brake);
  const KartDriveParameters driveParams = KartDriveParameters::read(*classParams);
  driveState.update(pedals, driveParams, dt);
  feedEngineSound(pedals, driveParams.maxRpm);

  runProbe(dt, local, grounded, wasGrounded);
  // Reads the transform, flight direction and normal that runProbe has just stored, so the two
  // cannot be swapped.
  orientationState.computeTargets();
  runDrift(dt, grounded);
  updateSurfaceFlags();
  collideWithTouchingKarts();
  playImpactFeedback();
  runSuspension(dt, grounded, wasGrounded);
  // Placed before the air and ground parts because it sets the velocity they start from: the
  // body's at take-off, the carried one at landing.
  if (grounded != wasGrounded) airEvents(grounded, local);
  throttleTimers(dt, local);
  if (animationRequestDelay > 0.0f) {
    animationRequestDelay -= dt;
    if (animationRequestDelay <= 0.0f) {
      const Entrant* entrant = kart->getEntrant();
      animation.request(entrant != nullptr && entrant->playModifierData.getFlag(1) ? 6 : 41);
    }
  }
  if (startBoostWindow > 0.0f) {
    // throttleTimers has just refreshed throttleOn, so a press counts in the step it is made, even
    // in the one where the window runs out.
    startBoostWindow -= dt;
    if (throttleOn) {
      startBoostWindow = -1.0f;
      sendStartOutcome(1);
    }
  }
  // Read once, so the ground part and decay go by the same answer even if the flag changes while
  // the jump is stepped.
  const bool jumping = kart->splineJumpActive;
  // Must precede the ground part, which turns the body by the yawRate set here.
  if (local) steer(dt);
  if (local && !grounded && kart->splineJumpSpline == nullptr) airStep(dt, wasGrounded);
  if (local && jumping) stepSplineJump(dt);
  if (local && grounded && !jumping) {
    // Sets the orientation and yaw velocities that groundStep adds together, so it runs first.
    groundAngularTerms(dt);
    groundStep(dt);
  }
  if (!local && grounded) {
    groundAngularTerms(dt);
    const KtVector4 up = kartBasis.col[1];
    // Drops the part of the body's speed along the up axis; the suspension's vertical speed then
    // takes its place. No pedal forces act on a remote kart.
    const KtVector4 flat = Utils::sub(bodyLinearVelocity, Utils::scale(up, Utils::dot(bodyLinearVelocity, up)));
    physics.setLinearVelocity(Utils::add(flat, Utils::scale(up, suspensionState.verticalSpeed())));
    physics.setAngularVelocity(Utils::add(bodyAngularVelocity, orientationAngularVelocity));
  }
  const float p = throttleInput - brakeInput;
  // For a player either pedal is enough, so pressing both equally still lights them; for the
  // others the two pedals must not cancel out.
  brakeLights = driveState.pedalAgainstDirection && (kart->getEntrant() != nullptr && kart->getEntrant()->player != nullptr
                                                         ? (brakeInput != 0.0f || throttleInput != 0.0f)
                                                         : p != 0.0f);
  brakeLights = brakeLights || drift.lockSide != 0 || forceBrakeLights;
  decay(dt, !grounded || jumping);
}

// Touching karts in kart-index order, so the pushes add up the same whatever order the physics
// found the contacts in; a ghosted kart touches nobody.
void KartHandling::collideWithTouchingKarts() {
  KartPhysics& physics = kart->getPhysics();
  if (kart->getGhostFlags().isGhosted() || physics.touchingCount == 0) return;
  Kart* touching[KartPhysics::kMaxTouching];
  uint32_t count = 0;
  for (uint32_t i = 0; i < physics.touchingCount; ++i) {
    auto* other = static_cast<Kart*>(KtGameObjectInstance::findComponent(physics.touchingObjects[i], &Kart::s_typeInfo));
    if (other == nullptr || other == kart || other->getGhostFlags().isGhosted()) continue;
    // An insertion sort as the karts are found: indices 5, 2, 7 end up as 2, 5, 7. The array
    // suffices as long as touchingCount stays within kMaxTouching.
    uint32_t at = count++;
    for (; at > 0 && touching[at - 1]->getIndex() > other->getIndex(); --at) touching[at] = touching[at - 1];
    touching[at] = other;
  }
  for (uint32_t i = 0; i < count; ++i) collideWithKart(*touching[i]);
}

void KartHandling::readFrame(float) {
  KartPhysics& physics = kart->getPhysics();
  bodyAngularVelocity = physics.getAngularVelocity();
  bodyLinearVelocity = physics.getLinearVelocity();
  const KtMatrix4 body = physics.getTransform();
  // Uses the body's forward axis but the ground's normal, so speeds are measured along the surface
  // even while the body is still tilted against it.
  kartBasis = HandlingMath::makeBasis(body.col[2], Utils::scale(body.col[1], -1.0f), physics.groundNormal);
  kartBasisInverse = HandlingMath::invertRows(kartBasis);
  // Taken from the velocity the handling carries between steps, not from the body's, which also
  // contains pushes and suspension.
  localVelocity = zero3(HandlingMath::applyRows(kartBasisInverse, velocity));
}

void KartHandling::runProbe(float dt, bool local, bool grounded, bool wasGrounded) {
  KartPhysics& physics = kart->getPhysics();
  const KtMatrix4 body = physics.getTransform();
  KartGroundProbeRequest request;
  request.basis = kartBasis;
  request.position = body.col[3];
  request.velocity = bodyLinearVelocity;
  request.airborne = !grounded;
  // The threshold is tuned, so a kart may count as falling only some time after it leaves the
  // ground.
  request.falling = !grounded && bodyLinearVelocity.y < classParams->getFloat(air_KG_inAirUpSpeedToConsiderFalling);
  request.justLanded = grounded && !wasGrounded;
  // airStep, which acts on the predicted landing time, runs for local karts alone.
  request.predict = request.falling && local;
  request.aheadTime = classParams->getFloat(air_KG_inAirTestAheadForGroundTime);
  request.steps = classParams->getInt(air_KG_inAirTestNumTestSteps);
  groundProbe.update(request, physics.world, dt);
  KtVector4 normal = physics.groundNormal;
  const KtPhysicsRayResult& hit = groundProbe.groundHit;
  // The predicted normal replaces the current one only if the hit faces upward, within about 84
  // degrees of vertical, and its surface is driveable or unknown. Otherwise the kart would turn
  // itself to meet a wall.
  if (groundProbe.timeToGround < KartGroundProbe::kNoLanding && hit.hitNormal.y > 0.1f) {
    const SurfaceMaterialProperties* surface = KartPhysics::surfaceOf(hit);
    if (surface == nullptr || surface->driveable != 0) normal = hit.hitNormal;
  }
  orientationState.update(body, bodyLinearVelocity, normal, steerInput * classParams->getFloat(air_GLOBAL_inAirTurnRate) * -0.5f);
}

void KartHandling::runDrift(float dt, bool grounded) {
  KartHandlingModuleInput& in = drift.input;
  const float speed = std::sqrt(Utils::dot(velocity, velocity));
  // Below a speed of 0.01 the direction is zero, which avoids dividing by almost nothing.
  in.direction = speed > 0.01f ? Utils::scale(velocity, 1.0f / speed) : KtVector4{};
  in.steer = steerInput;
  in.brake = brakeInput;
  in.throttle = throttleInput;
  in.forwardSpeed = localVelocity.z;
  // In the air the clearance is replaced by a huge number, so a test for being near the ground
  // fails.
  in.heightAboveGround = grounded ? kart->getPhysics().groundClearance : 1e38f;
  in.aiDriven = kart->aiActive;
  in.bubbleShown = kart->bubbleActive;
  in.movingForward = driveState.driveDirection == KartDriveState::kForward;
  in.grounded = grounded;
  in.onSplineJump = kart->splineJumpActive;
  in.bodyVelocity = bodyLinearVelocity;
  in.boosting = kart->getActiveBoost(nullptr, nullptr) != 0;
  // This, slip and yawRate are still the previous step's values here, as steer and groundStep run
  // after the drift.
  in.maxYawRate = maxYawRate;
  in.dt = dt;
  in.slip = slipTween;
  in.yawRate = yawRate;
  in.lastHitTime = kart->lastWallContactTime;
  in.lastBumpTime = kart->lastKartContactTime;
  in.raceTime = GameClock::getRaceTime();
  in.dropRequested = kart->dropRequest && driveState.armed;
  in.slippery = oilCovered;
  in.onStraight = kart->onStraight;
  drift.update(dt);
}

namespace {
// Prints one formatted line a row of the panel.
struct PagePrinter {
  DebugDashboardPanel* panel;
  int32_t row = 0;
  template <typename... Args>
  void operator()(const char* format, Args... args) {
    char text[128];
    // Rows longer than 127 characters are cut off, not overrun.
    std::snprintf(text, sizeof(text), format, args...);
    DebugDashboard::printCell(panel, text, row++, 0.0f);
  }
  // Chosen over the template when there are no arguments, so a percent sign in plain text is
  // printed as it stands.
  void operator()(const char* text) { DebugDashboard::printCell(panel, text, row++, 0.0f); }
};
} // namespace

void KartHandling::printDriftPage(DebugDashboardPanel* panel) { drift.printPage(PagePrinter{panel}); }

void KartHandling::printAssistPage(DebugDashboardPanel* panel) {
  if (Utils::DebugLineTarget* lines = Utils::getDebugLineTarget()) {
    const KartSteeringAssist& a = steeringAssist;
    for (int32_t i = 0; i < a.m_numQueryResults; ++i) {
      lines->drawLine(a.position, a.queryResults[i].point, 0xffffff00u, "kartsteeringaid");
      const KtVector3& ahead = a.lookAheadSamples[i].point;
      lines->drawLine(a.position, {ahead.x, ahead.y, ahead.z, 0.0f}, 0xff00ff00u, "kartsteeringaid");
    }
  }
  steeringAssist.printPage(PagePrinter{panel});
}

void KartHandling::updateSurfaceFlags() {
  // Cleared first, after which a single wheel with a valid contact on such a surface is enough to
  // set a flag.
  onSuperSticky = false;
  onIce = false;
  for (const KartWheelContact& contact : kart->getPhysics().ground)
    if (contact.valid != 0 && contact.surface != nullptr) {
      onSuperSticky = onSuperSticky || contact.surface->superSticky != 0;
      onIce = onIce || contact.surface->ice != 0;
    }
}

void KartHandling::runSuspension(float dt, bool grounded, bool wasGrounded) {
  KartPhysics& physics = kart->getPhysics();
  KartSuspensionRequest request;
  request.basis = physics.getTransform();
  request.height = physics.groundClearance;
  request.verticalSpeed = Utils::dot(bodyLinearVelocity, request.basis.col[1]);
  request.active = grounded;
  // True in the landing step only: the spring takes over the body's fall speed once and runs on
  // its own from then on.
  request.useVerticalSpeed = grounded && !wasGrounded;
  // Relies on updateSurfaceFlags having run earlier in the step.
  request.superSticky = onSuperSticky;
  KartSuspensionParameters params;
  params.stiffness = classParams->getFloat(suspension_GLOBAL_groundUpForceSpringStiffness);
  params.damping = classParams->getFloat(suspension_GLOBAL_groundUpForceSpringDamping);
  params.minHeight = classParams->getFloat(physics_KG_physicsExtremeElementsMinSurfaceHeight);
  suspensionState.update(request, params, dt);
}

void KartHandling::throttleTimers(float dt, bool local) {
  const float throttle = local ? throttleInput : (throttleInput > 0.0f ? 1.0f : 0.0f);
  const bool on = throttle > 0.0f;
  if (on != throttleOn) {
    if (on) {
      lastThrottleHeldTime = throttleHeldTime;
      // Starts from the length of the release that has just ended, not from zero, and keeps
      // growing. After 2 s released and 0.1 s held it reads about 2.1, which is what the
      // start-line check compares.
      timeSinceThrottleChange = throttleReleasedTime;
      throttleHeldTime = throttleReleasedTime = 0.0f;
    }
    throttleOn = on;
  }
  if (throttleOn) {
    throttleHeldTime += dt;
    throttleReleasedTime = 0.0f;
  } else {
    throttleReleasedTime += dt;
  }
  timeSinceThrottleChange += dt;
}

void KartHandling::onStartLightsChanged(MessageRecord* message) {
  uint32_t word = 0;
  // A message too short to carry the word leaves it at 0 and is ignored; memcpy avoids relying on
  // the payload's alignment.
  if (message != nullptr && message->size >= sizeof(MessageRecord) + sizeof(word))
    std::memcpy(&word, reinterpret_cast<const uint8_t*>(message) + sizeof(MessageRecord), sizeof(word));
  // The random delay makes karts that receive the same message begin the animation at different
  // moments.
  if (word == 1) animationRequestDelay = Utils::randomFloat(0.0f, 0.75f);
}

void KartHandling::onStartLightsGo() {
  if (kart == nullptr || classParams == nullptr) return;
  // startHandled lets the start be judged once only, and a kart that already has a drive direction
  // is left alone.
  if (driveState.driveDirection != KartDriveState::kNone || !driveState.armed || startHandled || !kart->isLocal()) return;
  const float before = classParams->getFloat(startline_KG_startLineBoostWindowBeforeGo);
  if (throttleOn) {
    // Pressed early: a short press after a long release earns the boost, a long one spins.
    const bool boost = throttleHeldTime < before && timeSinceThrottleChange > before;
    // With a limit of 0.5 s, a press held for 0.3 s after a 2 s release gives outcome 1. Held for
    // 0.8 s it gives 2, and so does a press held for 0.2 s after a release of just 0.1 s.
    sendStartOutcome(boost ? 1 : 2);
    driveState.setDirection(KartDriveState::kForward, classParams->getFloat(handling_KCSV_gearShiftDelay));
  } else {
    sendStartOutcome(0);
    // A late press can still earn outcome 1: step watches for it until this window closes. The
    // throttle must have been up for longer than the limit before the signal, so a release at the
    // last moment does not count.
    if (throttleReleasedTime > before) startBoostWindow = classParams->getFloat(startline_KG_startLineBoostWindowAfterGo);
  }
  startHandled = true;
}

void KartHandling::sendStartOutcome(int32_t outcome) {
  // With a launch handler registered, the outcome is sent and not applied here as well, which
  // would start the boost twice.
  if (NetworkMessaging::get().router().hasHandler(KartNetMessages::kLaunch)) {
    KartNetMessages::sendKartLaunch(kart, static_cast<uint32_t>(outcome));
    return;
  }
  applyStartOutcome(outcome);
}

void KartHandling::applyStartOutcome(int32_t outcome) {
  lastStartOutcome = outcome;
  const Entrant* entrant = kart != nullptr ? kart->getEntrant() : nullptr;
  // An assisted entrant gets the small boost for outcomes 0 and 2 as well, in place of the
  // animations.
  const bool assisted = entrant != nullptr && (entrant->playModifierData.getFlag(1) || entrant->readablePerkFlag(5));
  uint32_t word = 0;  // the start's boost, if it earns one
  switch (outcome) {
  case 0:
    if (assisted) word = kBoostStartSmall;
    else animation.request(7);
    break;
  case 1:
    if (kart == nullptr || !kart->isLocal()) break;
    if (!assisted) word = kBoostStartFull;
    else if (kart->getActiveBoost(nullptr, nullptr) == 0) word = kBoostStartSmall;
    break;
  case 2:
    if (assisted) word = kBoostStartSmall;
    else animation.request(10);  // the wheel-spin start
    break;
  default: break;
  }
  // Outcomes without a boost leave startBoostWord at its earlier value.
  if (word == 0) return;
  startBoostWord = word;
  if (kart != nullptr) kart->applyBoost(word);
}

void KartHandling::steer(float dt) {
  if (!driveState.armed) {
    yawRate = 0.0f;
    return;
  }
  const Entrant* entrant = kart->getEntrant();
  const float graphSpeed = classParams->getFloat(global_GLOBAL_maxspeedForGraphs);
  const float ratio = graphSpeed > 0.0f ? KtMath::clamp(std::fabs(localVelocity.z) / graphSpeed, 0.0f, 1.0f) : 0.0f;
  // Turn speed is in degrees: with the curve and the multiplier at 1, a value of 90 gives a
  // maximum of about 1.57 radians a second.
  float maxYaw = HandlingMath::sampleCurve(*classParams, handling_KCSV_turnSpeedGraph, ratio) * turnMultiplier() *
                 classParams->getTurnSpeed(entrant) / 180.0f * KtMath::kPi;
  if (driveState.driveDirection == KartDriveState::kReverse) maxYaw = -maxYaw;
  float steering = steerInput;
  // The assist gets the steering before the target is formed, so a change it makes to it feeds
  // into the yaw rate.
  steeringAssist.apply(maxYaw, steering, dt);
  maxYawRate = maxYaw;
  const float target = steering * maxYaw;
  const float d = yawRate;
  // In reverse the maximum is negative, so the lerp reads its curve at 0.
  const float f = maxYaw > 1e-4f ? KtMath::clamp(std::fabs(target - d) / maxYaw, 0.0f, 1.0f) : 0.0f;
  // The flag passed is true when the kart already turns at least as fast as the target, so easing
  // out of a turn can have a different rate from turning in.
  const float lerp = classParams->getTurnSpeedLerp(entrant, std::fabs(d) >= std::fabs(target)) *
                     HandlingMath::sampleCurve(*classParams, handling_KCSV_turnSpeedLerpGraph, f) * turnResponseMultiplier();
  // Makes the lerp independent of the step length, as it is a share per sixtieth of a second: 0.2
  // stays 0.2 at a dt of 1/60 and becomes 1 - 0.8 * 0.8 = 0.36 at 1/30.
  const float h = 1.0f - std::pow(1.0f - KtMath::clamp(lerp, 0.0f, 1.0f), dt * 60.0f);
  yawRate = target * h + d * (1.0f - h);
}

void KartHandling::airStep(float dt, bool firstInAir) {
  KartPhysics& physics = kart->getPhysics();
  physics.setGravityScale(kAirGravityScale);
  const float falling = groundProbe.fallTime;
  if (falling > 0.0f) {
    const float u = 2.0f * falling;
    const float angle = u > 1.0f ? KtMath::kPi : u * KtMath::kPi;
    // Eases the turn in along a cosine: 0 at the start of the fall, 0.5 after a quarter of a
    // second and 1 from half a second on.
    const float c = 1.0f - (std::cos(angle) + 1.0f) * 0.5f;
    const float time = classParams->getFloat(air_KG_inAirFallingAngleOrientationTime);
    airPitchAngularVelocity = time > 0.0f ? Utils::scale(orientationState.fallDelta, c / time) : KtVector4{};
    orientationAngularVelocity = yawAngularVelocity = KtVector4{};
  }
  const float toGround = groundProbe.timeToGround;
  if (toGround < KartGroundProbe::kNoLanding) {
    // A predicted landing overrides the fall turn. The remaining rotation is divided by the
    // remaining time: 0.5 s to go means turning at twice the delta per second, which closes it at
    // touchdown.
    orientationAngularVelocity = toGround > 0.0f ? Utils::scale(orientationState.landDelta, 1.0f / toGround) : KtVector4{};
    airPitchAngularVelocity = yawAngularVelocity = KtVector4{};
  }
  // The first step in the air drops any turn left over from the ground.
  if (firstInAir) orientationAngularVelocity = airPitchAngularVelocity = yawAngularVelocity = KtVector4{};
  physics.setAngularVelocity(Utils::add(orientationAngularVelocity, airPitchAngularVelocity));
  // Pushes from other karts and displacements act only across the kart's up axis in the air.
  const KtMatrix4 body = physics.getTransform();
  KtVector4 linear = physics.getLinearVelocity();
  for (const KtVector4* push : {&kartToKartResponseVelocity, &displacementVelocityA})
    if (Utils::dot(*push, *push) > 1.1920929e-07f) {
      const KtVector4 flat = Utils::sub(*push, Utils::scale(body.col[1], Utils::dot(*push, body.col[1])));
      // Scaled by dt, so in the air a push acts as an acceleration, whereas groundStep adds the
      // same vectors as velocities.
      linear = Utils::add(linear, Utils::scale(flat, dt));
    }
  physics.setLinearVelocity(linear);
  if (steerInput != 0.0f && !kart->splineJumpActive)  // a jump steers along its path only
    physics.applyImpulse(Utils::scale(body.col[0], -steerInput * classParams->getFloat(air_GLOBAL_inAirSidewaysForce) * dt));
}

void KartHandling::groundAngularTerms(float dt) {
  const KtMatrix4 body = kart->getPhysics().getTransform();
  const KtMatrix4 target = HandlingMath::alignToNormal(kart->getPhysics().groundNormal, Utils::scale(body.col[1], -1.0f), body.col[0], body.col[3]);
  // On a super-sticky surface the whole difference is closed in one step; otherwise at 8 a second,
  // which is 16 percent of it at a dt of 0.02.
  orientationAngularVelocity = Utils::scale(HandlingMath::rotationDelta(body, target), onSuperSticky ? 1.0f / dt : 8.0f);
  yawAngularVelocity = Utils::scale(body.col[1], -kSinOne * (yawRate + collisionYawRate + collisionYawRateNext));
}

float KartHandling::pedalAcceleration(float p) const {
  // The result lies along the kart's forward axis whatever the drive direction, with the sign
  // coming from p. Braking while driving forward has a negative p and so gives a negative value.
  if (!driveState.pedalWithDirection && !driveState.pedalAgainstDirection) return 0.0f;
  const float acceleration = classParams->getFloat(handling_KCSV_acceleration);
  const float manual = classParams->getFloat(handling_KCSV_decelerationManual);
  if (driveState.driveDirection == KartDriveState::kForward)
    return driveState.pedalWithDirection
               ? p * acceleration * HandlingMath::sampleCurve(*classParams, handling_KCSV_accelerationGraph, 0.0f)
               : p * HandlingMath::sampleCurve(*classParams, handling_KCSV_decelerationManualGraph, 0.0f) * manual;
  if (driveState.driveDirection == KartDriveState::kReverse) return driveState.pedalWithDirection ? p * acceleration : p * manual;
  return 0.0f;
}

float KartHandling::lateralGrip(float lx, float lz, float maxSpeed) const {
  // Reaches 1 at a quarter of the top speed, so below that the grip fades towards cancelling all
  // side slip.
  const float a = maxSpeed > 0.0f ? KtMath::clamp(std::sqrt(lx * lx + lz * lz) / (maxSpeed * 0.25f), 0.0f, 1.0f) : 0.0f;
  // The acceleration that would remove the side speed within a sixtieth of a second: a side speed
  // of 2 gives -120.
  const float cancel = (0.0f - lx) / 0.016666668f;
  // The tuned grips are percentages blended by slip. At a grip of 25 and full weight, the -120
  // above shrinks to -30 and the kart slides on.
  const float grip = classParams->getFloat(handling_KCSV_stdMaxGrip) * 0.01f * slipTween +
                     classParams->getFloat(handling_KCSV_stdMinGrip) * 0.01f * (1.0f - slipTween);
  return cancel * (1.0f - a) + a * (cancel * grip);
}

float KartHandling::slip() const {
  const KtVector4 v{bodyLinearVelocity.x, 0.0f, bodyLinearVelocity.z, 0.0f};
  const float square = Utils::dot(v, v);
  // At a speed of 0.1 or less the direction of travel means little, so no slip is reported.
  if (square <= 0.01f || std::sqrt(square) <= 0.01f) return 0.0f;
  KtVector4 axis = kartBasis.col[2];
  if (driveState.driveDirection != KartDriveState::kForward) axis = Utils::scale(axis, -1.0f);
  // Clamped because rounding can push the product just past 1, where acos returns NaN.
  const float cosine = KtMath::clamp(Utils::dot(Utils::normalise(v), Utils::normalise(axis)), -1.0f, 1.0f);
  const float stdSlip = classParams->getFloat(handling_KCSV_stdSlipAngle);
  const float degrees = std::acos(cosine) * 180.0f / KtMath::kPi;
  // Moving 10 degrees off the nose with a standard angle of 20 gives 0.5. An angle of zero in the
  // tuning counts as full slip.
  return stdSlip > 0.0f ? KtMath::clamp(degrees / stdSlip, 0.0f, 1.0f) : 1.0f;
}

void KartHandling::groundStep(float dt) {
  KartPhysics& physics = kart->getPhysics();
  const float p = throttleInput - brakeInput;
  // Works in the kart's frame, x sideways and z forward. The carried velocity is the state
  // integrated here; pushes and suspension are added to the body's velocity alone at the end, so
  // they do not build up in the kart's own speed.
  const KtVector4 l = HandlingMath::applyRows(kartBasisInverse, velocity);
  float lx = l.x;
  float lz = l.z;
  float a = pedalAcceleration(p);
  if (driveState.pedalWithDirection) {
    const float m = accelerationMultiplier() * perkValue("acceleration");
    const float base = classParams->getFloat(handling_KCSV_acceleration);
    // Up to 1 the multiplier scales the acceleration. Beyond that, the excess is taken from the
    // base value: with m 1.5, p 1, a base of 10 and a of 8 the result is 13, not 12.
    if (std::fabs(m) <= 1.0f) a *= m;
    else if (m > 1.0f) a += (m - 1.0f) * p * base;
    else a += (m + 1.0f) * p * base;
  } else if (p < 0.0f) {
    a *= brakeMultiplier();
  }
  const float s = speedMultiplier() * perkValue("speed");
  // Only a factor above 1 moves the hard limit. At 0.8 a limit of 30 stays 30 while the pedal
  // target drops to 24, so a slowed kart eases down through engine drag instead of being cut back
  // at once.
  const float limit = s > 1.0f ? driveState.speedLimit * s : driveState.speedLimit;
  const float pedalTarget = s * limit * std::fabs(p);
  effectiveSpeedLimit = limit;
  const float graphSpeed = classParams->getFloat(global_GLOBAL_maxspeedForGraphs);
  const float c = classParams->getFloat(handling_KCSV_decelerationEngine) *
                  HandlingMath::sampleCurve(*classParams, handling_KCSV_decelerationEngineGraph,
                                            graphSpeed > 0.0f ? KtMath::clamp(std::fabs(lz) / graphSpeed, 0.0f, 1.0f) : 0.0f);
  const int32_t direction = driveState.driveDirection;
  if (direction != KartDriveState::kNone && (p == 0.0f || std::fabs(lz) > std::fabs(pedalTarget))) {
    // fmin keeps whichever slows the kart more, so engine drag never weakens stronger braking. The
    // 0.1 margin keeps the drag from acting around standstill.
    if (direction == KartDriveState::kForward && lz > 0.1f) a = std::fmin(a, -c * decelerationMultiplier());
    if (direction == KartDriveState::kReverse && lz < -0.1f) a = std::fmax(a, c * decelerationMultiplier());
  }
  if (direction != KartDriveState::kNone) {
    float pitch = 0.0f, yaw = 0.0f, roll = 0.0f;
    HandlingMath::matrixToEuler(kartBasis, yaw, pitch, roll);
    pitch = std::fmin(pitch, KtMath::kPi * 0.5f);
    const float climb = p * std::sin(pitch) * classParams->getFloat(handling_KCSV_verticalAcceleration);
    a += direction == KartDriveState::kForward ? climb : -climb;
  }
  float az = a;
  if (direction == KartDriveState::kNone) az = lz > 0.0f ? std::fmin(a, -c) : std::fmax(a, c);
  // Must be set before lateralGrip, which blends its two grips by it.
  slipTween = slip();
  float ax = lateralGrip(lx, lz, limit);
  (void)drift.driftLockGrip(ax, lx, lz, limit);
  extraGfxRotation = drift.extraGfxRotation;
  // Never faster than the limit: the step's horizontal speed is cut back to it exactly.
  const float h = std::sqrt((lx + ax * dt) * (lx + ax * dt) + (lz + az * dt) * (lz + az * dt));
  if (h >= std::fabs(limit) && h > 0.0f) {
    // One factor scales both components, so the direction is kept. At 40 with a limit of 30 it is
    // 0.75, and the accelerations are then solved backwards to end the step on that speed.
    const float k = std::fabs(limit) / h;
    ax = (k * (lx + ax * dt) - lx) / dt;
    az = (k * (lz + az * dt) - lz) / dt;
  }
  // Braking stops the kart; it never carries it through zero into reverse within a step.
  if (driveState.pedalAgainstDirection && std::fabs(lz) < std::fabs(az) * dt) lz = az = 0.0f;
  // Tiny side speeds are snapped to zero so that the kart does not creep sideways.
  if (std::fabs(lx + ax * dt) < 0.005f) lx = ax = 0.0f;
  localAcceleration = {ax, 0.0f, az, 0.0f};
  float vertical = suspensionState.verticalSpeed();
  if (onSuperSticky) vertical += 0.3f * trackSurfaceCorrection(lz);
  localVelocity = {lx + ax * dt, 0.0f, lz + az * dt, 0.0f};
  velocity = HandlingMath::applyRows(kartBasis, localVelocity);
  physics.setAngularVelocity(Utils::add(Utils::add(orientationAngularVelocity, yawAngularVelocity), displacementVelocityB));
  // The suspension sets the vertical speed on the ground, so gravity is switched off; airStep
  // turns it on again.
  physics.setGravityScale(0.0f);
  // The body gets the mean velocity of the step while localVelocity holds the final one: from 10
  // with an acceleration of 5 at a dt of 0.02, the body moves at 10.05 and the carried speed
  // becomes 10.1.
  const KtVector4 mid = HandlingMath::applyRows(kartBasis, KtVector4{lx + 0.5f * ax * dt, vertical, lz + 0.5f * az * dt, 0.0f});
  physics.setLinearVelocity(Utils::add(Utils::add(mid, kartToKartResponseVelocity), displacementVelocityA));
}

float KartHandling::trackSurfaceCorrection(float lz) const {
  const TrackSpaceSystem* spaces = TrackSpaceSystem::getInstance();
  const TrackSpaceVolume* volume = kart != nullptr ? kart->getProgress().getCurrentVolume() : nullptr;
  // A speed of zero also has to leave here, as it would give the cross products below nothing to
  // normalise.
  if (lz == 0.0f || spaces == nullptr || spaces->getTrackSpace(0) == nullptr || volume == nullptr) return 0.0f;
  const KtVector4& bottom = volume->getPlane(TrackSpaceVolume::kBottomFace);
  const KtVector4 up = HandlingMath::applyRows(kartBasisInverse, KtVector4{-bottom.x, -bottom.y, -bottom.z, 0.0f});
  // The double cross product removes the part of the travel direction along up, leaving it flat on
  // the volume's floor.
  const KtVector4 along = Utils::normalise(Utils::cross(Utils::cross(up, KtVector4{0.0f, 0.0f, lz, 0.0f}), up));
  return lz * along.y;
}

void KartHandling::airEvents(bool grounded, bool local) {
  KartPhysics& physics = kart->getPhysics();
  if (grounded) {
    // Landing keeps the flight's speed along the nose.
    const KtVector4 u = Utils::scale(kart->worldTransform.col[2], Utils::length(groundProbe.airVelocity));
    localVelocity = HandlingMath::applyRows(kartBasisInverse, u);
    localVelocity.y = 0.0f;
    velocity = HandlingMath::applyRows(kartBasis, localVelocity);
    airPitchAngularVelocity = KtVector4{};
    // A remote kart takes over the landing speed but plays no animation and posts no air time.
    if (!local) return;
    landingAnimation();
    if (MessageSystem* bus = MessageSystem::get()) {
      KartAirTimeMessage message;
      message.kart = kart;
      // The probe has already zeroed airTime in this step, so the saved copy is sent.
      message.airTime = groundProbe.lastAirTime;
      bus->post(&message.header, "AIRTIME", sizeof(message));
    }
    return;
  }
  // Hands the carried ground velocity and current pushes to the body at take-off, because from
  // here the body's own velocity moves the kart.
  physics.setLinearVelocity(Utils::add(Utils::add(velocity, kartToKartResponseVelocity), displacementVelocityA));
  if (!local) return;
  animation.controls[9] = Utils::randomInt(0, 10) < 3 ? 1.0f : 0.0f;
  animation.request(16);
}

void KartHandling::landingAnimation() {
  // A vector square to the flight path, so its angle to the ground normal tells how steeply the
  // path meets the ground; 0 means flying along the surface.
  const KtVector4 flightUp = Utils::normalise(Utils::cross(groundProbe.airVelocity, kart->worldTransform.col[0]));
  const float angle = std::fabs(std::acos(KtMath::clamp(Utils::dot(flightUp, kart->getPhysics().groundNormal), -1.0f, 1.0f)));
  // Under 10 degrees is a soft landing; an angle that is 10 degrees but for the rounding of
  // acos is not (0.17453294 alone would take exactly 10 degrees for soft).
  if (angle < 0.17453294f - 2e-6f) {
    animation.request(18);
    return;
  }
  // The limits are 25 and 45 degrees: an angle of 20 sets 2, 30 sets 1 and 50 sets 0.
  animation.controls[10] = angle < 0.43633232f ? 2.0f : (angle < 0.7853982f ? 1.0f : 0.0f);
  animation.request(17);
}

void KartHandling::decay(float dt, bool airborne) {
  const float length = Utils::length(kartToKartResponseVelocity);
  // Computed before the scale can return to 1 below, so the step in which the time runs out still
  // uses the old scale.
  const float drop = classParams->getFloat(collision_KCol_kartToKartResponseSpeedDropOff) * kartToKartResponseScale * dt;
  kartToKartResponseTime = std::fmax(0.0f, kartToKartResponseTime - dt);
  if (kartToKartResponseTime <= 0.0f) kartToKartResponseScale = 1.0f;
  // A push of 5 with a drop of 1 is scaled by 0.8. fmax stops it at zero, and the length test
  // avoids dividing by zero.
  if (length > 0.0f) kartToKartResponseVelocity = Utils::scale(kartToKartResponseVelocity, std::fmax(0.0f, length - drop) / length);
  displacementVelocityA = shorten(displacementVelocityA, 16.0f * dt);
  displacementVelocityB = shorten(displacementVelocityB, 0.5f * dt);
  if (airborne) {
    // In the air or on a spline jump all pushes end at once instead of fading.
    kartToKartResponseVelocity = KtVector4{};
    displacementVelocityA = displacementVelocityB = KtVector4{};
  }
  hasPendingDisplacement = false;
  pendingDisplacementA = pendingDisplacementB = KtVector4{};
  const float stepSize = 100.0f * dt;
  collisionYawRate = toward0(collisionYawRate, stepSize);
  collisionYawRateNext = toward0(collisionYawRate, stepSize);
  if (airborne) collisionYawRate = collisionYawRateNext = 0.0f;
  // The contact totals start from nothing for the next step.
  contactCount = 0;
  contactPointSum = KtVector4{};
  maxContactImpulse = totalContactImpulse = 0.0f;
  timeSinceReset += dt;
  contactTimerA = std::fmax(0.0f, contactTimerA - dt);
  contactTimerB = std::fmax(0.0f, contactTimerB - dt);
  // Comes last because steering and the ground step above still needed this step's multipliers.
  stepHeld();
}

void KartHandling::feedEngineSound(const KartPedals& pedals, float maxRpm) {
  KartAudio& audio = kart->getAudio();
  audio.setEngineRpm(driveState.rpm, maxRpm);
  audio.setEngineLoad(-pedals.brake, pedals.throttle);
  // Maps the speed ratio onto 0 to 220, so half speed gives 110, and clamps what lies outside.
  audio.setParameter(3, std::fmax(0.0f, std::fmin(220.0f, kart->getAbsSpeedRatio() * 220.0f)));
  if (const AudioEventPlayer* player = AudioEventPlayer::get())
    audio.setParameter(8, player->speedTowardListener(kart->worldTransform.col[3], velocity));
  if (kart->getEntrant() != nullptr && kart->getEntrant()->player != nullptr) {
    audio.setParameter(5, driveState.revBoost);
    audio.setParameter(6, std::fabs(steerInput));
  }
  // These flags come from the driveState.update just before, so this must run after it and once a
  // step, or a shift would be missed or heard twice.
  if (driveState.changedDown) audio.gearDown();
  if (driveState.changedUp) audio.gearUp();
}
