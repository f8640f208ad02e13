// The kart's frame in its fixed order: input, effects, progress and states, the one-frame
// speed, acceleration and turning modifiers, the physics object and the handling, the modules,
// air time and the per-frame events. Nothing here allocates.
#include "kart/kart.h"

#include "ai/ai_manager_system.h"
#include "base/core/kt_log.h"
#include "framework/game_stand_in_systems.h"
#include "framework/gamevalues/game_value.h"
#include "framework/race_flow_requests.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart_effects_glue.h"
#include "kart/kart_handling_math.h"
#include "kart/kart_net_messages.h"
#include "kart/kart_system.h"
#include "kart/presentation/blue_bubble_aim_assist.h"
#include "kart/presentation/kart_skinning_test.h"
#include "progression/entrants/race_sync_messages.h"
#include "player.h"
#include "progression/entrants/entrant.h"
#include "track/surface_material_properties.h"
#include "track/track_space_volume.h"
#include "ui/utils/utils.h"
#include "ui/utils/utils_material.h"
#include "world/kt_world_object_component.h"
#include "world/render/kt_model_component.h"
#include "world/render/kt_pose_component.h"

#include <cmath>

namespace {
// The header sits first so that a pointer to it, posted with the size of the whole struct, covers
// the kart and the value behind it.
struct KartEventMessage {
  MessageRecord header;
  Kart* kart;
  float value;
};

// Without a message system the event is dropped silently, so the frame's steps can post without
// checking for one.
void postKartEvent(Kart* kart, const char* name, float value) {
  if (MessageSystem* bus = MessageSystem::get()) {
    KartEventMessage message{{}, kart, value};
    bus->post(&message.header, name, sizeof(message));
  }
}

// Same layout as KartEventMessage but with an integer payload, so a listener has to know from the
// message name whether to read a count or a float.
void postKartCount(Kart* kart, const char* name, int32_t count) {
  if (MessageSystem* bus = MessageSystem::get()) {
    struct {
      MessageRecord header;
      Kart* kart;
      int32_t count;
    } message{{}, kart, count};
    bus->post(&message.header, name, sizeof(message));
  }
}

// Tolerates a null entrant, which is why roughGround can raise its perk events outside its own
// entrant checks.
void perkEvent(Entrant* entrant, int32_t id) {
  if (entrant != nullptr) entrant->perkMachine.handleEvent(PerkEvent{id, entrant, nullptr});
}

// 60 * dt is the step measured in sixtieths of a second. Raising a per-frame factor to that power
// makes the easing cover the same share of the gap over a given time at different frame rates.
constexpr float kRateBase = 60.0f;
constexpr float kFullEffectsDistance = 120.0f;  // nearer than this to a camera: every effect shows
} // namespace

// Falls back to 0 without a system or race manager. updateGhosting tests for state 4, so a kart
// outside a race gets no state or rule ghosting from it.
int32_t Kart::raceFlowState() const {
  const KartSystem* system = KartSystem::get();
  return system != nullptr && system->raceManager != nullptr ? system->raceManager->getRaceFlowState() : 0;
}

bool Kart::isHittable() const { return !dematerialised && !damage.isRepairing() && progress.eliminated == 0; }

// The reversal is applied as the value is stored, so code reading handling.steerInput sees the
// final sign and must not reverse it again.
void Kart::setAdjustedSteering(float steer) { handling.steerInput = steeringReversed ? -steer : steer; }

void Kart::update(float dt) {
  beginFrame(dt);
  note(KartTraceStep::ForceOffRoad);
  // The request lasts one frame: it is latched and cleared at once, so whoever wants the kart kept
  // off-road has to set it again for the next frame.
  const bool offRoadRequested = forceOffRoad;
  forceOffRoad = false;
  updateInputFlags(dt);
  updateSlipstreamColour(dt);
  applySurfaceBoosts();
  note(KartTraceStep::RoughGround);
  if (physics.inAir == 0) {
    roughGround();
  } else {
    // In the air the wheel count is not taken, so offRoad and roughWheelCount keep their last
    // values from the ground and just the rumble stops.
    stopForceFeedbackEffect(kFeedbackRumbleStrip);
  }
  // Has to follow roughGround, which overwrites offRoad with the result of its own wheel count.
  if (offRoadRequested) offRoad = true;
  stepTimersAndModifiers(dt);
  // False means the body had to be rebuilt: the rest of the frame is skipped, since its steps
  // would work from a placement that has just been replaced or has no body behind it.
  if (!stepBodyAndHandling(dt)) return;
  platformRider.update();
  stepBubbleAudioAndModules(dt);
  stepHeldUse(dt);
  note(KartTraceStep::AirTime);
  airTimeStep(dt);
  note(KartTraceStep::VisualOrientation);
  updateVisualOrientation(dt);
  stepSafeTransform(dt);
  stepGhostingAndMaterial(dt);
  stepSplineJumpAndOverdrive(dt);
  stepLocalPlayer(dt);
  note(KartTraceStep::Animation);
  note(KartTraceStep::DistanceDriven);
  postDistance();
  // Cleared near the end so the steps above can still see it; a frame cut short by the body
  // rebuild leaves it set for the next one.
  respawned = false;
  if (hornCooldown > 0.0f) hornCooldown -= dt;
  if (animation != nullptr) animation->updateGestures(dt);
}

void Kart::beginFrame(float dt) {
  lastStepTime = dt;
  KartSystem* system = KartSystem::get();
  // getStepSerial increments the system's counter on every call, so karts stepped in the same
  // frame get different numbers and an extra call would use one up.
  if (system != nullptr) stepSerial = system->getStepSerial();
  note(KartTraceStep::FindPlayer);
  const AIManagerSystem* ai = system != nullptr ? system->aiManager : nullptr;
  aiActive = ai != nullptr && ai->isDriverActive(kartIndex);
  note(KartTraceStep::Input);
  input.update(dt);
  note(KartTraceStep::RunningTime);
  runningTime += dt;
  placeRigWheels();
  stepParts(dt);
}

void Kart::updateInputFlags(float dt) {
  note(KartTraceStep::InputFlags);
  if (m_local) {
    // Clamped before leanWithSteer, which reads steerAmount: a steerInput of 1.4 leans the kart as
    // 1.0 does.
    steerAmount = std::fmax(-1.0f, std::fmin(1.0f, handling.steerInput));
    leanWithSteer(dt);
    braking = handling.brakeInput > 0.0f;
    accelerating = handling.throttleInput > 0.0f;
  } else {
    // A replica's pedal flags are the peers' (applyNetworkInput); its handling drives nothing.
    note(KartTraceStep::Replica);
    handling.steerInput = handling.throttleInput = handling.brakeInput = handling.pedalSum = 0.0f;
  }
}

void Kart::updateSlipstreamColour(float dt) {
  note(KartTraceStep::Slipstream);
  // The time grows for any slipstreaming kart until mastery, whereas the colouring below is
  // limited to unfinished player karts whose entrant has modifier bit 0x4.
  if (slipstreaming && !slipstreamMastered) slipstreamTime += dt;
  if (!slipstreaming || entrant == nullptr || (entrant->modifierFlags & 0x4) == 0 || entrant->player == nullptr || finished) return;
  const float t1 = parameters.getFloat(KartParam::slipstream_KG_slipstreamMasterLevelOneTime);
  const float t2 = parameters.getFloat(KartParam::slipstream_KG_slipstreamMasterLevelTwoTime);
  const float t3 = parameters.getFloat(KartParam::slipstream_KG_slipstreamMasterLevelThreeTime);
  const float t = slipstreamTime;
  // The bands are not in name order: the level-two colour shows in the second band.
  struct Band {
    KartParam::Slot colour;
    const char* name;
  };
  static constexpr Band kBands[] = {{KartParam::slipstream_KG_slipstreamNormalColour, "slipstream.KG_slipstreamNormalColour"},
                                    {KartParam::slipstream_KG_slipstreamLevelTwoColour, "slipstream.KG_slipstreamLevelTwoColour"},
                                    {KartParam::slipstream_KG_slipstreamLevelOneColour, "slipstream.KG_slipstreamLevelOneColour"},
                                    {KartParam::slipstream_KG_slipstreamLevelThreeColour, "slipstream.KG_slipstreamLevelThreeColour"}};
  // The three times are lengths that add up, not absolute marks. With t1 = 1, t2 = 2 and t3 = 3, a
  // time of 2 picks band 1, 4 picks band 2 and 7 picks band 3; mastery picks band 3 at once.
  const Band& band = kBands[(slipstreamMastered || t > t1 + t2 + t3) ? 3 : t > t1 + t2 ? 2 : t > t1 ? 1 : 0];
  cues.slipstreamColour = band.name;
  // The models are recoloured just when the slot differs from the one they already show, while the
  // cue's name is refreshed each time.
  if (band.colour != effectModels.slipstreamColourSlot) effectModels.colourSlipstream(band.colour);
}

void Kart::applySurfaceBoosts() {
  note(KartTraceStep::SurfaceBoosts);
  if (bubbleActive || !m_local) return;
  // The first touching wheel on a boosting surface decides, and the break keeps it to one boost
  // request a frame however many wheels are on the pad. A surface marked as both counts as a super
  // boost.
  for (const KartWheelContact& wheel : physics.ground) {
    if (wheel.valid == 0 || wheel.surface == nullptr || (wheel.surface->speedPad == 0 && wheel.surface->superBoost == 0)) continue;
    applyBoost(wheel.surface->superBoost != 0 ? 0x18000002u : 0x8000002u);
    break;
  }
}

void Kart::stepTimersAndModifiers(float dt) {
  note(KartTraceStep::Timers);
  speedLimits.stepTimers(dt);
  boostRequestAge += dt;
  // The countdown falls by dt, stops at 0 and cannot exceed the boost time left. With 0.5 s left,
  // a countdown of 1.0 and dt of 0.1 become min(0.5, 0.9) = 0.5.
  boostCountdown = std::fmin(boostTimeLeft, std::fmax(0.0f, boostCountdown - dt));
  note(KartTraceStep::BoostStart);
  // A negative wait stands for no boost waiting on its animation. From 0 up it counts until the
  // parameter's time is reached, and then the boost starts without waiting longer.
  if (boostAnimationWait >= 0.0f) {
    boostAnimationWait += dt;
    if (boostAnimationWait >= parameters.getFloat(KartParam::boost_KG_kartForceApplyBoostFromAnimTime)) startQueuedBoost();
  }
  note(KartTraceStep::Modifiers);
  if (boostType != 0) boostStep(dt);
  // A second test rather than an else: if boostStep ends the boost and sets the type to 0, the
  // ordinary speed limits are composed in this same frame instead of one frame late.
  if (boostType == 0) {
    boostElapsed = 0.0f;
    note(KartTraceStep::Composition);
    speedLimits.compose(*this, dt);
  }
  if (hitReaction != 0) note(KartTraceStep::HitReaction);
  speedLimits.stepHitReaction(*this, dt);
  if (powerupUseLockTime > 0.0f) powerupUseLockTime -= dt;
}

// Returns false just for a body whose transform is not finite; a kart with no body still returns
// true, so its timers, modules and events go on running.
bool Kart::stepBodyAndHandling(float dt) {
  note(KartTraceStep::Physics);
  if (physics.body == nullptr) {
    // Without a body the handling cannot step: its multipliers still roll over.
    handling.stepHeld();
    return true;
  }
  const KtMatrix4 body = physics.getTransform();
  // Caught before anything is derived from the transform, as a NaN would otherwise spread into
  // worldTransform and from there into lastSafeTransform, the very pose the rebuild relies on.
  if (!KartPhysics::isFinite(body)) {
    KtLog::warning("GAME", "Kart %d: the body's transform is not a number; rebuilding it\n", kartIndex);
    physics.shutdown();
    if (physics.create() == 0) {
      resetTo(lastSafeTransform);
      notePlacement(kRebuilt);
    }  // else logged; the kart stands still
    return false;
  }
  note(KartTraceStep::PhysicsObject);
  // Read before resetThisFrame is cleared below, so a kart that was just reset gets the full probe
  // for one frame even when no player drives it.
  const bool probeAll = resetThisFrame || (entrant != nullptr && entrant->player != nullptr);
  physics.update(dt, handling.localVelocity.z, probeAll);
  resetThisFrame = false;
  note(KartTraceStep::VisualTransform);
  // Comes before setVisualTransform, which builds a local kart's upright pose from visualUp; a
  // replica is drawn with the body's own axes and needs no smoothing here.
  if (m_local) updateVisualUp(body, dt);
  setVisualTransform(body);
  note(KartTraceStep::Handling);
  if (heldBy != nullptr) {
    handling.stepHeld();
  } else {
    handling.step(dt);
  }
  // Runs after the handling, so the velocities taken from the peer are the last ones written to
  // the body this frame.
  if (!m_local) updateNetworkReplica(dt);
  return true;
}

void Kart::takeOverFromPeer() {
  m_local = true;
  // A replica's handling never integrated: its velocity is stale, the body's is the peer's motion.
  handling.velocity = physics.getLinearVelocity();
  handling.velocity.w = 0.0f;
}

void Kart::leanWithSteer(float dt) {
  // Eases toward the target, which has the opposite sign to the steering. At full steer from 0, a
  // 1/60 s frame covers 30% of the way, to about -0.141; a 1/30 s frame covers 1 - 0.7^2 = 51%,
  // the same as two short ones.
  visualLean += (1.0f - std::pow(0.7f, kRateBase * dt)) * (-0.47123894f * steerAmount - visualLean);
}

void Kart::updateNetworkReplica(float dt) {
  // The smoothing is fed even while the kart is held, so it stays up to date with the body; just
  // its correction is ignored then.
  netSmoothing.update(physics.getTransform(), physics.getLinearVelocity(), physics.getAngularVelocity(),
                      static_cast<uint32_t>(resetCounter));
  KtMatrix4 placed;
  uint8_t snap = 0;
  KtVector4 linear, angular;
  // without a target the body keeps its own motion; a held kart goes where its weapon takes it
  if (heldBy == nullptr && netSmoothing.getCorrection(placed, snap, linear, angular) == 1) {
    // A snap moves the body outright. Otherwise the pose is left alone and the correction works
    // through the velocities, which are set in both cases.
    if (snap != 0) {
      physics.setTransform(placed);
      ++netSnapCount;
      KtLog::outputArgs("GAME", "Kart %d: placed at its peer's state (snap %u)\n", kartIndex, netSnapCount);
    }
    physics.setLinearVelocity(linear);
    physics.setAngularVelocity(angular);
  }
  const KtVector4 v = physics.getLinearVelocity();
  const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  const KtVector4 right = physics.getTransform().col[0];
  // The share of the motion that points along the kart's right axis, from -1 to 1; a standing kart
  // gives 0 instead of dividing by zero.
  const float side = speed > 0.0f ? (right.x * v.x + right.y * v.y + right.z * v.z) / speed : 0.0f;
  // A replica has no steering input, so its steering is estimated from its sideways drift: a side
  // of 0.25 gives -0.5, and beyond 0.5 either way it saturates.
  steerAmount = std::fmax(-1.0f, std::fmin(1.0f, -2.0f * side));
  leanWithSteer(dt);
  handling.steerInput = handling.throttleInput = handling.brakeInput = handling.pedalSum = 0.0f;
}

void Kart::updateVisualUp(const KtMatrix4& body, float dt) {
  if (physics.inAir != 0) {
    // In the air there is no ground to follow, so the body's up axis is taken unsmoothed and
    // becomes the starting point for easing on landing.
    visualUp = body.col[1];
    return;
  }
  // The share of the gap closed this frame, linear in dt: a stiffness of 0.2 at 1/60 s closes a
  // fifth of it.
  const float k = kRateBase * dt * parameters.getFloat(KartParam::suspension_KG_suspensionSpringStiffness);
  KtVector4 pulled{visualUp.x - k * (visualUp.x - physics.groundNormal.x), visualUp.y - k * (visualUp.y - physics.groundNormal.y),
                   visualUp.z - k * (visualUp.z - physics.groundNormal.z), 0.0f};
  const float n = std::sqrt(pulled.x * pulled.x + pulled.y * pulled.y + pulled.z * pulled.z);
  // Easing between two unit vectors shortens the result, hence the renormalising. If they cancel
  // out or a value is not finite, the previous up stays.
  if (n > 0.0f && std::isfinite(n)) visualUp = KtVector4{pulled.x / n, pulled.y / n, pulled.z / n, 0.0f};
}

void Kart::stepBubbleAudioAndModules(float dt) {
  note(KartTraceStep::AoBlob);
  KartEffectsGlue::postBlob(*this);
  // Advanced before stepSafeTransform, which ends the bubble once this timer passes 0.5, so the
  // end falls in the frame that crosses the mark.
  if (bubbleActive || dematerialised) bubbleTimer += dt;
  if (bubbleActive && bubbleTimer > 0.5f && !bubbleVisible) bubbleFadeTimer += dt;
  note(KartTraceStep::Audio);
  audio.update(dt);
  note(KartTraceStep::Modules);
  moduleSteps(dt);
}

void Kart::stepHeldUse(float dt) {
  note(KartTraceStep::HeldUse);
  // Perk flag 19 takes precedence: its hold is timed without bringing up the aiming guide, even if
  // flag 11 is set too.
  if (useHeld && entrant != nullptr && entrant->writablePerkFlag(19) && entrant->player != nullptr && !finished) {
    useHoldTime += dt;
  } else if (useHeld && aimAssist != nullptr && entrant != nullptr && entrant->writablePerkFlag(11) &&
             entrant->player != nullptr && entrant->player->remote == 0) {
    // Holding use on a ricochet projectile aims it: the guide shows.
    useHoldTime += dt;
    const int32_t held = powerupModule.heldKind;
    if (useHoldTime > parameters.getFloat(KartParam::modifiers_KG_blueBubbleAimAssistHoldTime) && (held == 0 || held == 7) &&
        aimAssist->active == 0)
      aimAssist->show();
  }
  // Tested apart from the hold, so letting go of use does not hide the guide; it stays and is
  // updated until the held kind is something other than 0 or 7.
  if (aimAssist != nullptr && aimAssist->active != 0) {
    // a released ricochet takes its guide along
    const int32_t held = powerupModule.heldKind;
    if (held != 0 && held != 7) aimAssist->hide();
    else aimAssist->update();
  }
  // Done last, so the branches above still see the accumulated time; a new press starts again from
  // 0.
  if (!useHeld) useHoldTime = 0.0f;
}

void Kart::stepSafeTransform(float dt) {
  note(KartTraceStep::StuckRecord);
  note(KartTraceStep::SafeTransform);
  safeTransformTimer -= dt;
  // In the air the timer keeps falling below 0 without recording. If it runs out during a jump,
  // the pose is taken on the first grounded frame, so the pose stepBodyAndHandling restores was
  // recorded with the kart on the ground.
  if (safeTransformTimer <= 0.0f && physics.inAir == 0) {
    safeTransformTimer = 5.0f;
    lastSafeTransform = worldTransform;
  }
  note(KartTraceStep::BubbleEnd);
  if (bubbleActive && bubbleTimer > 0.5f) {
    cues.gesture = 34;  // "magic_bubble_land"
    bubbleActive = false;
  }
}

void Kart::stepGhostingAndMaterial(float dt) {
  note(KartTraceStep::Visibility);
  note(KartTraceStep::Ghosting);
  // Must precede the material mode, which reads the ghost flags settled here.
  updateGhosting(dt);
  updateMaterialMode(dt);
}

void Kart::updateMaterialMode(float dt) {
  if (entrant == nullptr || entrant->player == nullptr) return;
  const bool ghosted = ghostFlags.flags != 0;
  // Finished beats ghosted, and ghosted beats chrome: a ghosted chrome kart uses mode 4, and the
  // same kart once finished uses mode 1.
  const int32_t mode = finished ? 1 : ghosted ? 4 : entrant->score.chrome != 0 ? 2 : 1;
  if (mode != materialModule.mode) materialModule.setMode(mode);
  note(KartTraceStep::Material);
  materialModule.update(dt);
}

void Kart::stepSplineJumpAndOverdrive(float dt) {
  note(KartTraceStep::SplineJumpEnd);
  // Leaving the spline is not enough: the jump stays active through the remaining flight until the
  // kart is back on the ground.
  if (splineJumpActive && !onJumpSpline && physics.inAir == 0 && m_local) clearSplineJump();
  note(KartTraceStep::InfiniteOverdrive);
  if (infiniteOverdriveActive) {
    infiniteOverdriveTime -= dt;
    if (infiniteOverdriveTime <= 0.0f) {
      infiniteOverdriveActive = false;
      // Running out of infinite overdrive also takes away whatever powerup is still held.
      if (powerupModule.holdsAnything()) powerupModule.clearHeldPowerup();
    }
  }
  note(KartTraceStep::SnapAndAssist);
  // A one-frame request: updateVisualOrientation has already used it earlier in this update.
  snap = false;
}

void Kart::stepLocalPlayer(float dt) {
  note(KartTraceStep::LocalPlayer);
  if (entrant == nullptr || entrant->player == nullptr || entrant->player->remote != 0) return;
  // A resumed race gives an idle player the full idle time again before the pause page returns.
  if (const uint32_t rearms = RaceFlowRequests::get().inputRearms; rearms != inputRearmsSeen) {
    inputRearmsSeen = rearms;
    input.reset();
  }
  // The entrant's idle state is raised once past the idle time and lowered once back.
  const bool idleNow = input.idleTime > KartParameterTable::readNumber(idleLimit);
  // Sent on a change alone, by comparing with the entrant's stored state, so a player who stays
  // idle does not send a message each frame.
  if (idleNow != (entrant->idle != 0)) RaceSyncMessages::setPlayerAway(this, idleNow);
  if (m_local) {
    note(KartTraceStep::Tutorial);
    tutorialModule.update(dt);
  }
  note(KartTraceStep::Warning);
  powerupWarningModule.update(dt);
}

float Kart::renderingScale() const {
  const float scale = parameters.getFloat(KartParam::global_GLOBAL_renderingScale);
  // A missing scale reads 0, which would fold the kart and everything placed from it into a point.
  return scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
}

void Kart::setVisualTransform(const KtMatrix4& body) {
  KtMatrix4 visual = body;
  if (m_local) {
    // Upright by the smoothed visual up, heading by the body.
    const KtVector4 up = Utils::normalise(visualUp);
    const KtVector4 right = Utils::normalise(Utils::cross(up, body.col[2]));
    const KtVector4 forward = Utils::normalise(Utils::cross(right, up));
    if (Utils::length(right) > 0.0f && Utils::length(forward) > 0.0f) {
      visual.col[0] = right;
      visual.col[1] = up;
      visual.col[2] = forward;
    }
  }
  const float scale = renderingScale();
  // Scales the three axes and leaves the position column alone, so the kart changes size in place.
  for (int32_t c = 0; c < 3; ++c) visual.col[c] = Utils::scale(visual.col[c], scale);
  worldTransform = visual;
  if (parent != nullptr && KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo)) {
    auto* object = static_cast<KtWorldObjectComponent*>(parent);
    object->transform = visual;
    for (uint32_t i = 0; i < object->childCount; ++i) {
      if (object->children[i] == this) continue;  // the kart's own listener keeps its start transform
      void* listener = object->children[i]->getInterface(&KtITransformListener::s_typeInfo);
      if (listener != nullptr) static_cast<KtITransformListener*>(listener)->onTransformChanged(visual);
    }
  }
  // Pairs of bubble kinds share an index: 1 and 8 give 0, 0 and 7 give 1, 4 and 10 give 2. Other
  // kinds, or a bubble that is inactive or not visible, give -1.
  const int32_t shown = !bubbleActive || !bubbleVisible ? -1
                        : bubbleKind == 1 || bubbleKind == 8 ? 0
                        : bubbleKind == 0 || bubbleKind == 7 ? 1
                        : bubbleKind == 4 || bubbleKind == 10 ? 2
                                                              : -1;
  effectModels.placeBubbles(visual, shown);
  // The slipstream shows while slipstreaming, not held and not bubbled.
  effectModels.placeSlipstream(body, scale, slipstreaming != 0 && heldBy == nullptr && !bubbleActive);
}

void Kart::placeRigWheels() {
  if (animation != nullptr) return;  // the controller places the wheels from its pose
  if (!rigLooked && skinning == nullptr && gameObject != nullptr) {
    // Set before the search, so a kart without a usable pose is searched once and not again each
    // frame; until it has a game object the attempt is not spent.
    rigLooked = true;
    auto* posed = static_cast<KtPoseComponent*>(KtGameObjectInstance::findComponent(gameObject, &KtPoseComponent::s_typeInfo));
    if (KtSkeletonPose* pose = posed != nullptr ? posed->getPose() : nullptr) {
      rig.bindPose(pose);
      // A pose without any hub would leave every wheel unprobed: the box's corners serve instead.
      if (KartWheelHubs::logFound(kartIndex, rig.hubBone) > 0) skinning = &rig;
    }
  }
  // Runs just when the kart's own rig was chosen; a skinning set from elsewhere is left to place
  // its wheels itself.
  if (skinning == &rig)
    for (int32_t w = 0; w < KartWheelHubs::kWheels; ++w) rig.placeWheel(w);
}

// Ghost collision flags from the ghosted state and the race's own reasons (driving the wrong
// way, a reset under way or just done), and the finished kart's word.
void Kart::updateGhosting(float dt) {
  idle = m_local && input.idleTime > parameters.getFloat(KartParam::global_KG_idleTime);
  if (postResetGhostTime > 0.0f) postResetGhostTime = std::fmax(0.0f, postResetGhostTime - dt);
  const bool running = raceFlowState() == 4;
  const bool ghostState = running && states.isActive(KartState::kGhosted);
  // wrongWayTime is still last frame's value, as it is advanced further down.
  bool ruleGhost = running && (wrongWayTime > parameters.getFloat(KartParam::global_KG_wrongWayGhostTime) ||
                               progress.resetUnderWay() || postResetGhostTime > 0.0f);
  if (!m_local) ruleGhost = ruleGhost || netGhost;
  if (m_local) {
    const bool ghost = progress.resetUnderWay() || postResetGhostTime > 0.0f;
    // Peers hear of a change, not of the state each frame; netGhost keeps the value last sent. On
    // a replica the same field adds to its rule ghosting.
    if (ghost != netGhost) KartNetMessages::sendKartGhost(this, ghost);
    netGhost = ghost;
  }
  wrongWayTime = progress.wrongWayShown != 0 ? wrongWayTime + dt : 0.0f;
  // Bit 0x1 is set in every ghosted word used here; 0x2 marks ghosting by the kart's state and 0x4
  // by the race having finished. The tests below work on a copy in order, and later ones can
  // override earlier ones.
  uint32_t word = ghostFlags.flags;
  if (ghostState && (word & 0x2) == 0) {
    word = 3;
  } else if ((word & 0x2) != 0 && !ghostState) {
    // Turns 3 into 0. If a rule still asks for ghosting, the next test makes it 1 in the same
    // frame, so the kart does not turn solid in between.
    word ^= 3u;
  }
  // Rule ghosting applies just when neither higher bit is set, so it cannot replace a 3 or a 5.
  if ((word & ~1u) == 0 && ruleGhost) {
    word = 1;
  } else if (word == 1 && !ruleGhost) {
    word = 0;
  }
  // Once the race is finished, a kart still driving gets 5, even if a test above had just made it
  // 3.
  if (raceFinished && !finished && (word & 0x4) == 0) word = 5;
  if (finished && (word & 0x1) != 0) word = 0;
  // The flags are touched just on a change, so set and reset are not repeated each frame.
  if (word != ghostFlags.flags) {
    if (word == 0) {
      ghostFlags.reset();
    } else {
      ghostFlags.set(word);
    }
  }
}

// The drawn kart's orientation: the body's (or a blend's) turned so its up axis is the smoothed
// ground normal, eased toward it.
void Kart::updateVisualOrientation(float dt) {
  blendTimeRemaining = std::fmax(0.0f, blendTimeRemaining - dt);
  const KtMatrix4 source = blendTimeRemaining > 0.0f ? blendedTransform : worldTransform;
  // In a 1/60 s frame the ground normal closes 35% of its gap and the orientation 25%; a snap
  // closes both at once.
  const float a = snap ? 1.0f : 1.0f - std::pow(0.65f, kRateBase * dt);
  float b = snap ? 1.0f : 1.0f - std::pow(0.75f, kRateBase * dt);
  // groundTime was updated by airTimeStep earlier in this frame, so it is above 0 on the ground. A
  // free flight eases toward the physics ground normal instead of the body's own up.
  const KtVector4 target = (groundTime > 0.0f || heldBy != nullptr || splineJumpActive) ? source.col[1] : physics.groundNormal;
  groundNormal = KtVector4{groundNormal.x + a * (target.x - groundNormal.x), groundNormal.y + a * (target.y - groundNormal.y),
                           groundNormal.z + a * (target.z - groundNormal.z), 0.0f};
  if (heldBy != nullptr) return;
  if (physics.inAir == 0) {
    const float blend = parameters.getFloat(KartParam::air_KG_cameraInAirToGroundOrientationBlendTime);
    if (blend > 0.0f) b += airTime / blend;
    b = std::fmax(0.0f, std::fmin(1.0f, b));
  }
  const KtVector4 up = Utils::normalise(groundNormal);
  const KtVector4 right = Utils::normalise(Utils::cross(up, source.col[2]));
  if (!(std::isfinite(up.x) && std::isfinite(right.x))) return;  // a degenerate frame keeps the last look
  KtMatrix4 aligned = source;
  aligned.col[0] = right;
  aligned.col[1] = up;
  aligned.col[2] = Utils::normalise(Utils::cross(right, up));
  const KtVector4 q = HandlingMath::matrixToQuaternion(aligned);
  // visualOrientation is both the start and the result, so the easing carries on from frame to
  // frame.
  KtQuaternion::slerp(visualOrientation, b, visualOrientation, KtQuaternion{q.x, q.y, q.z, q.w});
}

void Kart::stepParts(float dt) {
  note(KartTraceStep::StepParts);
  note(KartTraceStep::InputAssist);
  note(KartTraceStep::Effects);
  bottleRocketEffect.update(dt);
  tailwindEffect.update(dt);
  positionAdvanceEffect.update(dt);
  note(KartTraceStep::Progress);
  // The progress and the states are stepped ahead of the physics, and updateGhosting reads both
  // later in the same frame.
  progress.update(dt, false);
  note(KartTraceStep::RacePosition);
  racePosition.updateEstimate();
  note(KartTraceStep::States);
  states.update(dt);
}

void Kart::roughGround() {
  int32_t count = 0;
  bool rumble = false;
  for (const KartWheelContact& wheel : physics.ground)
    if (wheel.valid != 0 && wheel.surface != nullptr) {
      count += wheel.surface->roughGround;
      rumble = rumble || wheel.surface->nameTag == SurfaceMaterialProperties::tag("RMBL");
    }
  // With surfaces that count 1 each, three wheels on rough ground make the kart off-road and two
  // do not.
  const bool now = count > 2;
  // The gesture, flags and perk events belong to the crossing, not to being off-road, so they are
  // raised just when the result differs from the stored one.
  if (now != offRoad) {
    if (now) {
      const TrackSpaceVolume* volume = progress.getCurrentVolume();
      if (volume == nullptr || volume->getRouteType() != 2) requestGesture(17, 0, 10.0f);  // "goOffroad", not on a shortcut
      if (entrant != nullptr) entrant->setReadablePerkFlag(37, true), entrant->setReadablePerkFlag(26, false);
      perkEvent(entrant, 151);
    } else {
      if (entrant != nullptr) entrant->setReadablePerkFlag(37, false);
      perkEvent(entrant, 152);
    }
  }
  offRoad = now;
  if (count != roughWheelCount) postKartCount(this, "KARTWHEELSONROUGHGROUNDCHANGED", count);
  if (count == 0) {
    roughWheelCount = 0;
  } else if (count > roughWheelCount) {
    roughWheelCount = count;
    postKartCount(this, "KARTONROUGHGROUND", count);
  }
  if (rumble) {
    // The rumble's strength follows forward speed alone, in either direction: 51 gives 0.2.
    setForceFeedbackEffect(kFeedbackRumbleStrip, std::fabs(handling.localVelocity.z) / 255.0f);
  } else {
    stopForceFeedbackEffect(kFeedbackRumbleStrip);
  }
}

void Kart::moduleSteps(float dt) {
  note(KartTraceStep::PowerupModule);
  powerupModule.update(dt);
  note(KartTraceStep::Damage);
  damage.update(dt);
  if (m_local) {
    note(KartTraceStep::PitRepair);
    // Asked after damage.update, so the rumble starts and stops in the same frame as the repair.
    if (damage.isRepairing()) {
      setForceFeedbackEffect(kFeedbackPitRepair, 1.0f);
    } else {
      stopForceFeedbackEffect(kFeedbackPitRepair);
    }
  }
  note(KartTraceStep::Fuel);
  fuelModule.update(dt);
  note(KartTraceStep::Vfx);
  vfx.setVisibility(hideCounter == 0, cameraDistance < kFullEffectsDistance);
  vfx.update(dt, progress.getCurrentVolume());
  note(KartTraceStep::Battery);
  batteryPoint.update(dt);
  note(KartTraceStep::Jostle);
  jostleModule.update(dt);
}

void Kart::airTimeStep(float dt) {
  if (physics.inAir == 0) {
    airSoundPlayed = false;
    groundTime += dt;
    // On the landing frame airTime still holds the whole flight, so the jump must be posted before
    // the times are cleared. Later grounded frames find 0 and do not repeat it.
    if (airTime > parameters.getFloat(KartParam::air_KG_jumpMinimumTimeInAir)) postKartEvent(this, "KARTJUMP", airTime);
    airTime = airCoastTime = airThrottleTime = 0.0f;
    return;
  }
  groundTime = 0.0f;
  airTime += dt;
  if (handling.throttleInput > 0.0f) {
    airThrottleTime += dt;
  } else {
    airCoastTime += dt;
    // Throttle time is the current unbroken stretch, while coasting adds up over the flight: 0.3 s
    // on, 0.1 s off and 0.2 s on leave 0.2 and 0.1.
    airThrottleTime = 0.0f;
  }
}

// "DISTANCEDRIVEN": the body's move this frame on the ground, 0 in the air.
void Kart::postDistance() {
  float distance = 0.0f;
  if (physics.inAir == 0 && physics.body != nullptr) {
    const KtVector4 d = physics.positionDelta;  // this frame's body position less the previous one
    // The length in three dimensions, so climbing counts too: a move of (0.3, 0, 0.4) gives 0.5.
    distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  }
  lastDistance = distance;
  postKartEvent(this, "DISTANCEDRIVEN", distance);
}
