// The kart animation controller: network look-ups, the per-frame controls, gestures, idle
// fidgets, the kart network's events and the presentation reset. The skin is in kart_skin.cpp.
#include "kart/presentation/kart_skinning_test.h"

#include "base/core/kt_log.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "kart/presentation/kart_driver_component.h"
#include "kart/presentation/kart_wheel_hubs.h"
#include "logic/animation/kt_morpheme_component.h"
#include "platform/host/kt_anim_kit_network.h"
#include "player.h"
#include "progression/entrants/entrant.h"
#include "ui/utils/utils.h"
#include "ui/utils/utils_text.h"
#include "world/render/kt_model_component.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdio>

KT_DEFINE_TYPE(KartSkinningTest, "KartSkinTest", &KartMorphemeComponent::s_typeInfo);

// The position in this table is the control's index, so kBrakeSmooth (21) is "brake_smooth" and
// kGestureLeftRight (32) is "gesture_left_right". Inserting or moving a name shifts the later
// constants onto other network parameters.
const char* const KartAnimControl::kNames[kCount] = {
    "acceleration", "revving", "fidget_variations", "speed", "lean", "corner", "boost_shake", "brake",
    "roadbump_size", "jump_cycle_variations", "jump_land_variations", "hit_reaction_direction", "look_back",
    "damage", "double_damage", "gestures_variations", "gestures_tease_var", "gestures_sad_vars",
    "magic_reaction_vars", "takedamage_stages", "quick_boost", "brake_smooth", "steeringwheel", "ges_vars",
    "ges_winrace_vars", "ges_podiumfinish_vars", "ges_tophalf_vars", "ges_bottomhalf_vars", "ges_overtake_vars",
    "ges_overtaken_vars", "ges_jostle_vars", "ges_weaponhit_vars", "gesture_left_right"};

// Indexed by request number, like the control names. Names may repeat: 8, 9 and 11 are all
// "boost", and 6 and 41 are both "ars_in_the_air", so those numbers resolve to the same network
// message.
const char* const KartAnimRequest::kNames[kCount] = {
    "startfidgets", "end_fidgets", "play_fidget", "fidget_idle", "fidget_relax", "fidget_chill", "ars_in_the_air",
    "back_to_normal", "boost", "boost", "wheel_spin", "boost", "gearup", "geardown", "roadbump", "magic", "jump",
    "jump_land", "jump_end", "medhit_reaction", "gestures", "hardhit_reaction", "gestures_sad", "magic_reaction",
    "magic_use", "gestures_tease", "takedamage", "start_delay_boost_cancel", "magic_bottle", "magic_teleport",
    "magic_bottle_end", "magic_teleport_end", "inloco_accell", "magic_bubble", "magic_bubble_land", "magic_wet_tyre",
    "magic_balloons", "magic_balloons_end", "pitstop", "ges_start", "ges_end", "ars_in_the_air", "reset"};

// These names also complete the cool-down keys in lookUpNetwork, for example
// "kart_anim.gesture_cooldowns.win", so renaming one changes which game value is read.
const char* const KartGestureKind::kNames[kCount] = {
    "win", "podium", "topHalf", "bottomHalf", "overtaking", "overtaken", "jostle", "hitSomeone", "getPickup",
    "stageThreeBoostCheer", "jumpBoostCheer", "takeShortcut", "getKey", "teleported", "afterHit", "teleportedOn",
    "wetWeather", "goOffroad"};

namespace {
// Binding kinds of the scalar controls: tweakable prefixes, or smoothed / raw.
enum Binding : uint8_t { kRaw, kSmoothed, kTweakable };
// The prefix is read for kTweakable controls alone; the other kinds leave it null.
struct ControlBinding {
  Binding kind;
  const char* prefix;
};
// Runs parallel to KartAnimControl::kNames and must keep its order. The prefix need not match the
// control's name: "lean" (4) is tuned by "kart_anim.banking" and "brake" (7) by
// "kart_anim.braking".
constexpr ControlBinding kBindings[KartAnimControl::kCount] = {
    {kTweakable, "kart_anim.acceleration"}, {kRaw, nullptr}, {kRaw, nullptr}, {kTweakable, "kart_anim.speed"},
    {kTweakable, "kart_anim.banking"}, {kSmoothed, nullptr}, {kSmoothed, nullptr}, {kTweakable, "kart_anim.braking"},
    {kSmoothed, nullptr}, {kRaw, nullptr}, {kRaw, nullptr}, {kRaw, nullptr}, {kRaw, nullptr}, {kRaw, nullptr},
    {kRaw, nullptr}, {kRaw, nullptr}, {kRaw, nullptr}, {kRaw, nullptr}, {kRaw, nullptr}, {kRaw, nullptr},
    {kRaw, nullptr}, {kRaw, nullptr}, {kTweakable, "kart_anim.steering_wheel"}, {kRaw, nullptr}, {kRaw, nullptr},
    {kRaw, nullptr}, {kRaw, nullptr}, {kRaw, nullptr}, {kRaw, nullptr}, {kRaw, nullptr}, {kRaw, nullptr},
    {kRaw, nullptr}, {kRaw, nullptr}};
const char* const kVectorNames[KartAnimControl::kVectorCount] = {
    "steering_target_front", "suspension_fr_target", "suspension_fl_target", "suspension_br_target",
    "suspension_bl_target", "steering_target_back"};
// The value written to "ges_vars" for each gesture kind. Kinds may share one: hitSomeone (7),
// jumpBoostCheer (10) and teleported (13) all play variation 7, yet each keeps its own cool-down
// because the timers go by kind.
constexpr float kGestureVariations[KartGestureKind::kCount] = {0, 1, 2, 3, 4, 5, 6, 7, 13, 12, 7, 11, 11, 7, 9, 8, 8, 10};

struct StatePath {
  uint32_t index;
  const char* path;
};
// Sparse on purpose of the indexing: a state number without a path here keeps kNoNode from the
// constructor, and isInState then answers false for it.
constexpr StatePath kStatePaths[] = {
    {0, "Gameplay|Kart_And_Driver"},
    {1, "Gameplay|Kart_And_Driver|StateMachine_undamag|IdleState"},
    {7, "Gameplay|Kart_And_Driver|StateMachine_undamag|LocomotionState|LocomotionForwards"},
    {8, "Gameplay|Kart_And_Driver|StateMachine_undamag|jump_launch|kp_ml_loc_jump_launch"},
    {14, "Gameplay|gp_kt_mgc_bubble"},
    {15, "Gameplay|TakingDamage"},
};

// The tweakables, looked up once by readTweakables and read at every use.
enum Tweakable : uint32_t {
  kStartTime, kFidgetTime, kStateTime, kBrakeSmoothTime, kHelmetScaleEnd, kWetTyreMaterial, kSpinUpTime,
  kMaxSpinRotation, kMaxSpinTime, kTweakableCount
};
const char* const kTweakableNames[kTweakableCount] = {
    "kart_anim.idle_fidgets.start_time", "kart_anim.idle_fidgets.fidget_time", "kart_anim.idle_fidgets.state_time",
    "kart_anim.brake_smooth_time", "kart_anim.helmet_scale.end", "kart_liveries.common_assets.wet_weather_tyre_material",
    "kart_anim.wheel_spin.spin_up_time", "kart_anim.wheel_spin.max_spin_rotation", "kart_anim.wheel_spin.max_spin_time"};
// Shared by all controllers and null until readTweakables has run, which activate does before
// anything else here reads a tweakable.
const GameValueEntry* s_tweakables[kTweakableCount] = {};
int32_t s_instanceCount = 0;

float tweakable(Tweakable t) { return KartParameterTable::readNumber(s_tweakables[t]); }

// The "FORCEKARTVIS" record: the header, the kart index and the visible byte (16 bytes).
struct ForceKartVisMessage {
  MessageRecord header;
  uint32_t kartIndex;
  uint8_t visible;
  uint8_t pad[3];
};
// The size is handed to the message bus with the record, so the layout has to stay an 8-byte
// header, the 4-byte index and 4 bytes for the flag and its padding.
static_assert(sizeof(ForceKartVisMessage) == 16);

// Checks each link in turn, so a kart without an entrant, or an entrant without a player, counts
// as having no local player.
bool hasLocalPlayer(const Kart& kart) {
  const Entrant* entrant = kart.getEntrant();
  return entrant != nullptr && entrant->player != nullptr && entrant->player->remote == 0;
}
} // namespace

KartSkinningTest::KartSkinningTest(KtIAllocPool* pool, KartSystem* owner)
    : KartMorphemeComponent(pool), system(owner), instanceIndex(s_instanceCount++) {
  // kNoNode and -1 mark "not looked up". They must be in place before activate, since isInState
  // compares against kNoNode and lookUpNetwork fills in just the states that have a path.
  std::fill(std::begin(stateIds), std::end(stateIds), KtMorphemeComponent::kNoNode);
  std::fill(std::begin(requestIds), std::end(requestIds), -1);
  for (KtVector4& p : wheelPosition) p = {0.0f, 0.0f, 0.0f, 1.0f};
}

KartSkinningTest::~KartSkinningTest() { --s_instanceCount; }

int32_t KartSkinningTest::getInstanceCount() { return s_instanceCount; }

void* KartSkinningTest::getInterface(const KtObjectTypeInfo* type) {
  // Hands out the embedded link object, not the controller itself, so the pointer is valid only as
  // long as this controller lives. Other types give null.
  return type == &KtILinkable::s_typeInfo ? static_cast<KtILinkable*>(&m_linkable) : nullptr;
}

// The table is static, so each activation refreshes the pointers for every controller at once.
void KartSkinningTest::readTweakables() {
  for (uint32_t i = 0; i < kTweakableCount; ++i) s_tweakables[i] = GameValueDatabase::findValue(kTweakableNames[i]);
}

// A missing system, kart or network skips its own step without failing the activation. Errors come
// from the base, from a missing existence component or from the driver links.
KtErrorCode KartSkinningTest::activate() {
  if (KtErrorCode code = KartMorphemeComponent::activate()) return code;
  readTweakables();
  if (system != nullptr) (void)system->addAnimationComponent(this);
  if (kart != nullptr) kart->setAnimation(this);
  // A negative result leaves the flag false, so the hubs are tried again on the next activation;
  // after one success they are not logged again.
  if (kart != nullptr && !reportedHubs) reportedHubs = KartWheelHubs::logFound(kart->getIndex(), hubBone) >= 0;
  if (network != nullptr) lookUpNetwork();
  if (existence() == nullptr) return KtError::setLast(KtErr::kNotFound);
  return addDriverLinks();
}

// Resolves names to ids once, so the per-frame code works with indices and never searches by
// string. It runs on each activation with a network.
void KartSkinningTest::lookUpNetwork() {
  const KtAnimKit::Network* net = network->getNetwork();
  const void* definition = net != nullptr ? net->getDefinition() : nullptr;
  // Restarted here because a second activation counts the found states again.
  stateCount = 0;
  for (const StatePath& s : kStatePaths) {
    uint32_t id = KtAnimKit::findNodeId(definition, s.path);
    // The bubble node may sit at either of two places in the network; the nested path is tried
    // only when the top-level one is absent.
    if (s.index == KartAnimState::kBubble && id == KtAnimKit::kInvalidId)
      id = KtAnimKit::findNodeId(definition, "Gameplay|Kart_And_Driver|gp_kt_mgc_bubble");
    // Ids are stored in 16 bits. One that does not fit becomes kNoNode, because plain truncation
    // could turn it into the id of a different node.
    stateIds[s.index] = id < KtMorphemeComponent::kNoNode ? static_cast<uint16_t>(id) : KtMorphemeComponent::kNoNode;
    if (stateIds[s.index] != KtMorphemeComponent::kNoNode) ++stateCount;
  }
  for (uint32_t c = 0; c < KartAnimControl::kCount; ++c) {
    if (kBindings[c].kind == kTweakable) controls[c].bind(network, KartAnimControl::kNames[c], kBindings[c].prefix);
    else controls[c].bindDefault(network, KartAnimControl::kNames[c], kBindings[c].kind == kSmoothed);
  }
  // updateControls still feeds this control the speed ratio each frame; only its enabled flag is
  // cleared, after the loop above has bound it.
  controls[KartAnimControl::kSpeed].setEnabled(false);
  for (uint32_t v = 0; v < KartAnimControl::kVectorCount; ++v) vectorControls[v].bindDefault(network, kVectorNames[v], true);
  for (uint32_t r = 0; r < KartAnimRequest::kCount; ++r) requestIds[r] = network->findMessage(KartAnimRequest::kNames[r]);
  fidgetVariationCount = 7;
  for (uint32_t k = 0; k < KartGestureKind::kCount; ++k) {
    gestureVariation[k] = kGestureVariations[k];
    char name[96];
    // The longest key, the one for "stageThreeBoostCheer", takes 48 characters and the terminator,
    // well inside the buffer.
    std::snprintf(name, sizeof(name), "kart_anim.gesture_cooldowns.%s", KartGestureKind::kNames[k]);
    // The number itself is copied, unlike the entries in s_tweakables, so a changed cool-down
    // takes effect at the next activation.
    gestureCooldown[k] = KartParameterTable::readNumber(GameValueDatabase::findValue(name));
  }
  (void)network->addEventListener(KtMorphemeComponent::EventListener::fromMember(this, &KartSkinningTest::onNetworkEvent));
  network->setRootMotionCallback(KtMorphemeComponent::RootMotionCallback::fromMember(this, &KartSkinningTest::onPoseUpdated));
}

// Undoes the registrations of activate, driver links first while the network and kart are still
// attached. The result is 0 whatever the removals report.
KtErrorCode KartSkinningTest::deactivate() {
  removeDriverLinks();
  if (network != nullptr)
    (void)network->removeEventListener(KtMorphemeComponent::EventListener::fromMember(this, &KartSkinningTest::onNetworkEvent));
  if (system != nullptr) (void)system->removeAnimationComponent(this);
  // the kart may outlive the controller: it goes back to its own wheel hubs
  if (kart != nullptr && kart->getAnimation() == this) kart->setAnimation(nullptr);
  return 0;
}

// An index out of range is ignored. The value goes in with a time step of zero, as it is set by an
// event and not by the frame.
void KartSkinningTest::setControlValue(uint32_t control, float value) {
  if (control < KartAnimControl::kCount) controls[control].update(value, 0.0f, false);
}

// Each half checks its own target, so a kart without a driver still animates and a driver without
// a kart network still gets the request.
void KartSkinningTest::sendRequest(uint32_t request, int32_t value) {
  sendNetworkRequest(request, value);
  sendDriverRequest(request, value);
}

void KartSkinningTest::sendNetworkRequest(uint32_t request, int32_t value) {
  if (request >= KartAnimRequest::kCount || network == nullptr) return;
  // The network's answer is used only for the log line; a request that is not taken is not
  // repeated.
  const bool taken = network->sendMessage(requestIds[request], static_cast<uint32_t>(value));
  logFirstKart("request \"%s\" (%d) to the kart network%s", KartAnimRequest::kNames[request], value, taken ? "" : ", not taken");
}

void KartSkinningTest::sendDriverRequest(uint32_t request, int32_t value) {
  if (driver == nullptr || request >= KartAnimRequest::kCount) return;
  driver->sendRequest(request, value);
  logFirstKart("request \"%s\" (%d) to the driver", KartAnimRequest::kNames[request], value);
}

template <class... Args>
void KartSkinningTest::logFirstKart(const char* format, Args... args) const {
  // only kart 0: one kart's presentation is what --log follows
  if (kart == nullptr || kart->getIndex() != 0) return;
  // Longer text is cut to 159 characters, and the hash below is taken from the cut line.
  char line[160];
  std::snprintf(line, sizeof(line), format, args...);
  if (!KtLog::frameTraces()) {
    // The hash covers the formatted text, so the same request with another value counts as a new
    // line and is told again.
    uint32_t hash = 2166136261u;  // FNV-1a
    for (const char* c = line; *c != 0; ++c) hash = (hash ^ static_cast<uint8_t>(*c)) * 16777619u;
    // The search stops at the filled part, so the zeroed slots behind it are never compared.
    uint32_t* end = loggedLines + loggedLineCount;
    if (std::find(loggedLines, end, hash) != end) return;
    // past the kept ones a new line is still told, only not remembered
    if (loggedLineCount < kLoggedLinesKept) loggedLines[loggedLineCount++] = hash;
  }
  KtLog::outputArgs("GAME", "Kart 0: %s\n", line);
}

// The control is written first, so the variation is already in place when the request that uses it
// arrives.
void KartSkinningTest::setControlAndRequest(uint32_t request, uint32_t control, uint32_t value) {
  setControlValue(control, static_cast<float>(value));
  sendRequest(request, 1);
}

// kNone equals kCount, so asking for it gives false, as does a state whose node was not found.
bool KartSkinningTest::isInState(uint32_t state) const {
  if (state >= KartAnimState::kCount || stateIds[state] == KtMorphemeComponent::kNoNode || network == nullptr) return false;
  const KtAnimKit::Network* net = network->getNetwork();
  return net != nullptr && net->getActiveNode() == stateIds[state];
}

// The newest request replaces a waiting one that is not exclusive, which then never plays. An
// exclusive one holds the slot until it plays or times out. The cool-down counts from when the
// kind last played, not from when it was asked.
void KartSkinningTest::requestGesture(uint32_t kind, int32_t side, float delay, float timeout, bool exclusive) {
  if (kind >= KartGestureKind::kCount) return;
  const bool refused = gestureTimer[kind] > 0.0f || (gesture.pending != 0 && gesture.exclusive != 0);
  logFirstKart("gesture \"%s\" asked (side %d)%s", KartGestureKind::kNames[kind], side, refused ? ", refused" : "");
  if (refused) return;
  gesture = PendingGesture{kind, side, delay, timeout, static_cast<uint8_t>(exclusive ? 1 : 0), 1};
}

// There is one pending slot. The delay runs out first, and the timeout counts only afterwards,
// while the driver is busy: delay 0.5 and timeout 1 can hold the slot for about 1.5 seconds.
// update does not call this, so the queue moves only when the owner does.
void KartSkinningTest::updateGestures(float dt) {
  if (gesture.pending != 0) {
    // Tested before anything else, so a request made with a timeout of zero is dropped even if the
    // driver is ready.
    if (gesture.timeout <= 0.0f) {
      gesture.pending = 0;
    } else if (gesture.delay > 0.0f) {
      gesture.delay -= dt;
    } else if (driver != nullptr && driver->isInState(KartDriverComponent::kUndamaged)) {
      // without a linked driver a gesture waits like one whose driver is busy, then drops
      setControlValue(KartAnimControl::kGesVars, gestureVariation[gesture.kind]);
      // Side 1 gives 1 and any other side gives 0. Both controls are written before the start
      // request, which depends on them to choose the gesture.
      setControlValue(KartAnimControl::kGestureLeftRight, gesture.side == 1 ? 1.0f : 0.0f);
      logFirstKart("gesture \"%s\" plays (side %d)", KartGestureKind::kNames[gesture.kind], gesture.side);
      sendDriverRequest(KartAnimRequest::kGesStart, 1);
      // The loop below already takes this frame's time off the new timer: a cool-down of 3 with a
      // step of 0.1 leaves 2.9. A timer may end slightly below zero, which counts as expired.
      gestureTimer[gesture.kind] = gestureCooldown[gesture.kind];
      gesture.pending = 0;
    } else {
      gesture.timeout -= dt;
    }
  }
  for (float& t : gestureTimer)
    if (t > 0.0f) t -= dt;
}

// The state has to be found before the fidgets, which run in one state only. Visibility and the
// update flags are handled even without a kart or network.
void KartSkinningTest::update(float dt) {
  updateDriverVisibility();
  if (network != nullptr && kart != nullptr) {
    currentState = KartAnimState::kNone;
    // Stops at the first match, so the lowest state number wins; with no match the state stays
    // kNone.
    for (uint32_t s = 0; s < KartAnimState::kCount && currentState == KartAnimState::kNone; ++s)
      if (isInState(s)) currentState = s;
    updateControls(dt);
    updateWetTyres(dt);
    updateFidgets();
    updateWheelSpin(dt);
  }
  chooseUpdateFlags();
}

void KartSkinningTest::updateDriverVisibility() {
  // Parts not yet linked are skipped: the visibility reaches them once they are.
  const auto show = [](KtGameComponentHierarchy* object, bool visible) {
    // The model component is searched for on each update, so no pointer to it can go stale when a
    // part is linked or unlinked.
    auto* m = object != nullptr ? static_cast<KtModelComponent*>(KtGameObjectInstance::findComponent(object, &KtModelComponent::s_typeInfo)) : nullptr;
    if (m != nullptr) m->setVisible(visible ? 1 : 0);
  };
  // A part shows only when both of its bits are set: 0x01 and 0x10 for the body, 0x04 and 0x40 for
  // the helmet and its attachment. Both the constructed value 0x355 and the reset value 0x755
  // contain all four.
  show(driverBody, (visibility & 0x11) == 0x11);
  show(driverHelmet, (visibility & 0x44) == 0x44);
  show(helmetAttachment, (visibility & 0x44) == 0x44);
}

void KartSkinningTest::updateControls(float dt) {
  using namespace KartAnimControl;
  // a remote kart moves as its peer says: the newest velocity its smoothing received
  const KtVector4 velocity = kart->isLocal() ? kart->getPhysics().getLinearVelocity() : kart->getNetSmoothing().getNewestVelocity();
  // The length of the whole velocity, so falling or climbing counts too, and reversing still gives
  // a positive number.
  const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
  const float top = kart->getMaxForwardSpeed();
  // A ratio to the top speed, capped at 2: speed 45 with a top of 30 gives 1.5. A top speed of
  // zero gives 0 instead of a division by zero.
  controls[kSpeed].update(top > 0.0f ? std::clamp(speed / top, 0.0f, 2.0f) : 0.0f, dt, false);
  // the acceleration is the speed change times dt, as the animation tuning expects
  const float a = (speed - previousSpeed) * dt;
  // Grows while the brake is held and drops to zero at once on release, so each press starts a new
  // ramp.
  brakeTime = kart->isBraking() ? brakeTime + dt : 0.0f;
  const float smoothTime = tweakable(kBrakeSmoothTime);
  // Rises linearly to 1: with a smooth time of 0.4, braking for 0.1 gives 0.25. A smooth time of
  // zero or less gives 1 without dividing.
  controls[kBrakeSmooth].update(smoothTime > 0.0f ? std::fmin(brakeTime / smoothTime, 1.0f) : 1.0f, dt, true);
  float acceleration = 0.0f;
  // In reverse, gaining speed is passed on as a negative acceleration and slowing down as 0. Going
  // forwards, only a gain with the accelerator held and the brake released counts.
  if (forwardSpeed(*kart, false) < 0.0f) acceleration = a > 0.0f ? -a : 0.0f;
  else if (!kart->isBraking() && kart->isAccelerating()) acceleration = std::fmax(0.0f, a);
  controls[kAcceleration].update(acceleration, dt, false);
  controls[kRevving].update(0.0f, dt, false);
  // The loss of speed as a positive number, passed on only while braking without accelerating.
  controls[kBrake].update(a <= 0.0f && kart->isBraking() && !kart->isAccelerating() ? -a : 0.0f, dt, false);
  // Leaning happens only in a drift: a steer amount of 0.5 gives 25, and without a drift it is 0.
  controls[kLean].update(kart->getHandling().drift.isActive() ? kart->getSteerAmount() * 50.0f : 0.0f, dt, false);
  controls[kSteeringWheel].update(kart->getVisualLean(), dt, false);
  controls[kCorner].update(0.0f, dt, false);
  previousGear = gear;
  gear = kart->getHandling().driveState.gear;
  // Only a shift upwards sends a request; a lower gear is just recorded.
  if (previousGear < gear) sendRequest(KartAnimRequest::kGearUp, 1);
  // the driver looks back while the kart's own camera is active, until its score stops
  const Entrant* entrant = kart->getEntrant();
  const bool lookBack = entrant != nullptr && entrant->score.stop == 0 && kart->hasActiveCamera();
  controls[kLookBack].update(lookBack ? 1.0f : 0.0f, dt, false);
  // Stored last, because the acceleration above needs the value from the frame before.
  previousSpeed = speed;
}

// Runs a cycle of nine steps while the local player leaves the controls alone. Each step waits its
// time and then sends one request; new input lowers the idle time and ends the cycle.
void KartSkinningTest::updateFidgets() {
  if (currentState != KartAnimState::kKartAndDriver) {
    fidgetReference = fidgetNextTime = 0.0f;
    fidgetStarted = 0;
    return;
  }
  if (!kart->getHandling().startHandled) return;
  // A kart without a local player counts as never idle, so it stays below any positive start time.
  const float idle = hasLocalPlayer(*kart) ? kart->getInput().idleTime : 0.0f;
  if (referenceTaken == 0) {
    fidgetReference = idle;
    referenceTaken = 1;
  }
  const float elapsed = idle - fidgetReference;
  if (elapsed < tweakable(kStartTime)) {
    // The end request goes out only if the fidgets had started, so the driver is not sent one on
    // each ordinary driving frame.
    if (fidgetStarted != 0) sendDriverRequest(KartAnimRequest::kEndFidgets, 1);
    fidgetReference = fidgetNextTime = 0.0f;
    fidgetStarted = 0;
    return;
  }
  if (fidgetStarted == 0) {
    sendDriverRequest(KartAnimRequest::kStartFidgets, 1);
    // The first wait counts from this moment, not from the start of the idle time.
    fidgetNextTime = elapsed;
    fidgetStep = 0;
    fidgetStarted = 1;
  }
  const float f = tweakable(kFidgetTime), s = tweakable(kStateTime);
  // These four steps must stay the ones that reach the default case of the switch below. They and
  // step 3 wait the fidget time; steps 2, 4, 7 and 8 wait the state time.
  const bool random = fidgetStep == 0 || fidgetStep == 1 || fidgetStep == 5 || fidgetStep == 6;
  const float wait = random || fidgetStep == 3 ? f : s;
  if (elapsed < fidgetNextTime + wait) return;
  // Adds the wait instead of taking the current time, so late frames do not add up. Started at 10
  // with a fidget time of 4 and a state time of 2, the steps are due at 14, 18 and 20. At most one
  // step runs per update.
  fidgetNextTime += wait;
  switch (fidgetStep) {
  case 2: sendDriverRequest(KartAnimRequest::kFidgetRelax, 1); break;
  case 3:
    setControlValue(KartAnimControl::kFidgetVariations, 0.0f);
    // This is the one step that also tells the kart's network; the others go to the driver alone.
    sendNetworkRequest(KartAnimRequest::kPlayFidget, 1);
    sendDriverRequest(KartAnimRequest::kPlayFidget, 1);
    break;
  case 4:
  case 8: sendDriverRequest(KartAnimRequest::kFidgetIdle, 1); break;
  case 7: sendDriverRequest(KartAnimRequest::kFidgetChill, 1); break;
  default: playRandomFidget(); break;
  }
  fidgetStep = fidgetStep == 8 ? 0 : fidgetStep + 1;
}

void KartSkinningTest::playRandomFidget() {
  // At most 15 variations keeps the shifts and the full mask inside the 16-bit field, and at least
  // 1 keeps the mask from being empty. With 7 variations the mask is 0x7F.
  const int32_t n = std::clamp(fidgetVariationCount, 1, 15);
  const uint16_t all = static_cast<uint16_t>((1u << n) - 1u);
  if ((fidgetUsedMask & all) == all) fidgetUsedMask = 0;  // never draw from a full mask
  int32_t r = 0;
  // Draws again until an unused variation comes up, so none repeats within a round. It needs a
  // free bit in the mask to end, which the check above provides.
  do r = Utils::randomInt(0, n);
  while ((fidgetUsedMask & (1u << r)) != 0);
  fidgetUsedMask = static_cast<uint16_t>(fidgetUsedMask | (1u << r));
  setControlValue(KartAnimControl::kFidgetVariations, static_cast<float>(r));
  // A finished round keeps the bit of the last draw, so the next round cannot open with the same
  // fidget. With a single variation that bit is already the full mask, and the check at the top
  // clears it on the next call.
  if ((fidgetUsedMask & all) == all) fidgetUsedMask = static_cast<uint16_t>(1u << r);
  sendDriverRequest(KartAnimRequest::kPlayFidget, 1);
}

// A change of tyres is taken up only after the difference has lasted through about two seconds of
// updates, for example 100 steps of 0.02. Network event 160 sets the wanted tyres directly and
// skips this wait.
void KartSkinningTest::updateWetTyres(float dt) {
  const uint8_t flag = kart->hasWetTyres() ? 1 : 0;
  if (flag == wetTyresWanted) return;
  wetSwitchTime += dt;
  if (wetSwitchTime + 1e-3f < 2.0f) return;  // frame times summed in floats fall just short
  wetTyresWanted = flag;
  wetSwitchTime = 0.0f;
}

void KartSkinningTest::captureRootMotion() {
  KtQuaternion rotation;
  // Only the translation is kept. Without a network the previous one stays.
  if (network != nullptr) network->getRootMotion(rootTranslation, rotation);
}

// The second event word selects the action, and numbers not listed are ignored. Events 191 and 192
// refresh the body meshes before the damage parts play, while 190 plays the parts alone.
void KartSkinningTest::onNetworkEvent(const KtMorphemeEvent* event) {
  if (event == nullptr || kart == nullptr) return;
  switch (event->word2) {
  case 160: wetTyresWanted = kart->hasWetTyres() ? 1 : 0; break;
  case 190: kart->getVfx().playDamageParts(); break;
  case 191:
    refreshBodyMeshes();
    kart->getVfx().playDamageParts();
    break;
  case 192:
    refreshBodyMeshes();
    kart->getVfx().playDamageParts();
    // A kart that is still driveable selects stage 0 and any other damage state selects stage 1.
    setControlValue(KartAnimControl::kTakeDamageStages, kart->getDamage().getState() == KartDamage::kDriveable ? 0.0f : 1.0f);
    break;
  case 301: startSpin(true); break;
  case 302: stopSpin(); break;
  case 303: startSpin(false); break;
  default: break;
  }
}

void KartSkinningTest::resetPresentation() {
  if (driver != nullptr) {
    driver->attached = 1;
    driver->setNeckVisible(true);
    driver->enabled = 1;
    // The one assignment sets both flags, so the driver's network runs again and its outputs are
    // processed.
    if (driver->network != nullptr) driver->network->enabled = driver->network->processOutputsFlag = true;
  }
  // The record carries the kart's index: the handler compares it with kart indices.
  if (MessageSystem* bus = MessageSystem::get()) {
    // Without a kart the index is 0xFFFFFFFF, the unsigned form of -1, which stands for no kart.
    ForceKartVisMessage message{{}, kart != nullptr ? static_cast<uint32_t>(kart->getIndex()) : 0xFFFFFFFFu, 1, {}};
    bus->post(&message.header, "FORCEKARTVIS", sizeof(message));
  }
  // Differs from the constructed value only by the added bit 0x400.
  visibility = kResetVisibility;
  if (kart != nullptr) kart->forceVisible(1);
  helmetScale = tweakable(kHelmetScaleEnd);
}

float KartSkinningTest::spinAngleAt(float t, float s0, float s1, float s2) {
  constexpr float kTwoPi = 6.2831855f;
  // The angles in radians covered by spin-up and by the full-speed phase. With s0 = 1, s1 = 2 and
  // s2 = 3 they are 4 pi and 12 pi.
  const float a = s0 * s1 * kTwoPi, b = s1 * s2 * kTwoPi;
  if (t <= s0) {
    // The angle grows with the square of the time: with a spin-up angle of 4 pi, half the spin-up
    // time gives a quarter of it, pi. The test on s0 avoids dividing by zero.
    const float u = s0 > 0.0f ? std::clamp(t / s0, 0.0f, 1.0f) : 1.0f;
    return a * u * u;
  }
  // the full-speed phase includes its end, so the spin reads A + B at S0 + S2
  if (t <= s0 + s2) return a + (s2 > 0.0f ? std::clamp((t - s0) / s2, 0.0f, 1.0f) : 1.0f) * b;
  const float w = s0 > 0.0f ? std::clamp((t - s0 - s2) / s0, 0.0f, 1.0f) : 1.0f;
  return a + b + a * (w - 1.0f) * (w - 1.0f);
}

void KartSkinningTest::updateWheelSpin(float dt) {
  if (spinActive == 0) return;
  spinTime += dt;
  // Read again each frame, so a tuning change also affects a spin that is already running.
  const float s0 = tweakable(kSpinUpTime), s1 = tweakable(kMaxSpinRotation), s2 = tweakable(kMaxSpinTime);
  const float angle = spinAngleAt(spinTime, s0, s1, s2);
  // The spin lasts one spin-up time, the full-speed time and a second spin-up time: 5 seconds for
  // s0 = 1 and s2 = 3.
  if (spinTime > 2.0f * s0 + s2) stopSpin();
  // A backward spin follows the same curve with the sign turned, so both directions share one set
  // of tweakables.
  spinAngle = spinForward != 0 ? angle : -angle;
}
