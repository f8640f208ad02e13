// The standing and the rolling start.
#include "race/flow/race_start_sequences.h"

#include "ai/ai_manager_system.h"

#include "base/app/kt_application_module.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "camera_audio/audio/audio_event_player.h"
#include "camera_audio/cameras/camera_chase_component.h"
#include "camera_audio/cameras/camera_system.h"
#include "framework/game_module.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_curve.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_flow_system.h"
#include "race/flow/race_manager.h"
#include "track/track_space.h"
#include "track/track_space_system.h"

#include <cstring>

// Runs the two ways a race can begin: a standing start counted down by lights, and a rolling start
// measured by the distance left to the line. For both, initialise finds the race flow, activate
// looks up tuning entries, and onRaceActivate subscribes to the flow's messages until
// onRaceDeactivate. Their update methods work only while the flow is in eRaceStarting. When the
// countdown or the distance runs out, the authority asks the flow for the running state, and other
// peers wait for the state to change.
KT_DEFINE_TYPE(RaceStartGridSequence, "RaceStartGridSequence", &RaceStartSequenceGameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(RaceStartRollingSequence, "RaceStartRollingSequence", &RaceStartSequenceGameSubsystem::s_typeInfo);

namespace {
RaceStartGridSequence* g_grid = nullptr;
// The order must match the callbacks the constructor puts in m_events, because subscribeAll pairs
// names and delegates by index.
const char* const kGridEvents[4] = {"RACE_FLOW_START", "RACE_FLOW_BEGIN", "RACE_FLOW_RESTART", "RACE_FLOW_ENTER"};
const char* const kRollingEvents[3] = {"RACE_FLOW_START", "RACE_FLOW_BEGIN", "RACE_FLOW_RESTART"};

// A missing entry reads as 0, so callers that must tell missing from zero use hasValue.
float number(const GameValueEntry* e) { return e != nullptr ? GameValueFloat::readNumber(e->value) : 0.0f; }
bool hasValue(const GameValueEntry* e) { return e != nullptr && e->value != nullptr; }

void playThroughAudio(int32_t event, int32_t other) {
  if (AudioEventPlayer* audio = AudioEventPlayer::get())
    (void)audio->postEvent(event, -1, other, -1, 0, 0, 0, nullptr, nullptr, 0, nullptr, 0);
}

// A nonzero hash marks a live subscription, so repeated calls with the same on value do nothing
// more. Without a message system the delegates are left as they are.
void subscribeAll(MessageDelegate* delegates, const char* const* names, uint32_t count, bool on) {
  MessageSystem* bus = MessageSystem::get();
  for (uint32_t i = 0; bus != nullptr && i < count; ++i) {
    if (on && delegates[i].hash == 0) (void)bus->subscribe(names[i], &delegates[i]);
    if (!on && delegates[i].hash != 0) bus->unsubscribe(delegates[i].hash, &delegates[i]), delegates[i].hash = 0;
  }
}

// The owner's flow system is preferred; the global one serves when there is no owner or its system
// is of another type.
RaceFlowSystem* flowOf(GameModule* owner) {
  RaceFlowSystem* flow = owner != nullptr ? dynamic_cast<RaceFlowSystem*>(owner->getRaceFlowSystem()) : nullptr;
  return flow != nullptr ? flow : RaceFlowSystem::get();
}

bool isStarting(const RaceFlowSystem* flow) { return flow != nullptr && flow->getState() == eRaceStarting; }

// The viewport-0 chase set's field of view ("fov" of "default_slow").
float slowFieldOfView(const CameraChaseComponent* component) {
  // The cast is needed because chase() is not callable on a const component; the value is only
  // read.
  return component != nullptr ? const_cast<CameraChaseComponent*>(component)->chase().sets[CameraLogicChase3::kDefaultSlow].get(ChaseCameraParams::kFov)
                              : 0.0f;
}
} // namespace

// Only binds the callbacks. Nothing is heard until onRaceActivate subscribes them.
RaceStartGridSequence::RaceStartGridSequence() : playSound(&playThroughAudio) {
  startType = kStanding;
  m_events[0].callback = MessageDelegate::Callback::fromMember(this, &RaceStartGridSequence::onStart);
  m_events[1].callback = MessageDelegate::Callback::fromMember(this, &RaceStartGridSequence::onBegin);
  m_events[2].callback = MessageDelegate::Callback::fromMember(this, &RaceStartGridSequence::onRestart);
  m_events[3].callback = MessageDelegate::Callback::fromMember(this, &RaceStartGridSequence::onEnter);
  g_grid = this;
}

RaceStartGridSequence::~RaceStartGridSequence() {
  (void)shutdown();
  if (g_grid == this) g_grid = nullptr;
}

GameSubsystem* RaceStartGridSequence::make(KtIAllocPool* heap) { return ktPoolNew<RaceStartGridSequence>(heap); }

RaceStartGridSequence* RaceStartGridSequence::get() { return g_grid; }

KtErrorCode RaceStartGridSequence::initialise() {
  if (raceFlow == nullptr) raceFlow = flowOf(owner);
  return 0;
}

void RaceStartGridSequence::activate() {
  const GameValueDatabase* values = GameValueDatabase::instance();
  // The entry is stored rather than its number, and perLightTime reads the value through it on
  // each call.
  m_perLight = values != nullptr ? values->lookup("start_modes.grid.perLightTimer") : nullptr;
  CameraSystem* cameras = CameraSystem::get();
  gridCamera.loadTweakables(values, slowFieldOfView(cameras != nullptr ? cameras->getViewportCamera(0) : nullptr));
}

KtErrorCode RaceStartGridSequence::shutdown() {
  subscribe(false);
  return 0;
}

float RaceStartGridSequence::perLightTime() const { return number(m_perLight); }

void RaceStartGridSequence::subscribe(bool on) { subscribeAll(m_events, kGridEvents, 4, on); }

void RaceStartGridSequence::onRaceActivate() {
  subscribe(true);
  reset();
}

void RaceStartGridSequence::onRaceDeactivate() { subscribe(false); }

void RaceStartGridSequence::reset() {
  startCuePlayed = 0;
  gridCameraShown = 0;
  // This depends on the stage the previous run reached, so it has to come before the stage is set
  // back to 1.
  if (lightStage == 5) playSound(60, -1);
  lightStage = 1;
  goDelay = 1.0f;
  lightTimer = 0.0f;
  // A positive setting skips the lights, 0 keeps them, and a negative one defers to the
  // configuration. Without a configuration store skip stays false.
  bool skip = skipLightsSetting > 0;
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  if (skipLightsSetting < 0 && application != nullptr && application->getConfigStore() != nullptr)
    (void)application->getConfigStore()->getBool("Game.SkipLights", skip, false);
  skipLights = skip ? 1 : 0;
  // Skipping still goes through the light steps, but starts at stage 4 and shortens the final wait
  // from 1.0 to 0.1 seconds.
  if (skip) lightStage = 4, goDelay = 0.1f;
}

// reset also clears gridCameraShown, so the next update in the starting state can push the grid
// camera onto the view again.
void RaceStartGridSequence::onRestart(MessageRecord*) {
  reset();
  CameraSystem* cameras = CameraSystem::get();
  if (CameraChaseComponent* view = cameras != nullptr ? cameras->getViewportCamera(0) : nullptr) view->resetLogics();
}

void RaceStartGridSequence::onStart(MessageRecord*) {
  playSound(60, 18);
  startCuePlayed = 1;
}

void RaceStartGridSequence::startGridCamera() {
  CameraSystem* cameras = CameraSystem::get();
  CameraChaseComponent* view = cameras != nullptr ? cameras->getViewportCamera(0) : nullptr;
  // gridCameraShown is still 0 here, so update tries again until viewport 0 has a camera.
  if (view == nullptr) return;
  gridCameraShown = 1;
  // Loaded again because the view's field of view may differ from the one activate saw. It must
  // precede pushLogic, which takes its blend time from these values.
  gridCamera.loadTweakables(GameValueDatabase::instance(), slowFieldOfView(view));
  gridCamera.sweepTime = 0.0f;
  view->pushLogic(&gridCamera, 0.0f, gridCamera.value(CameraLogicStartRace::kBlendTime));
  // the first rendered frame already shows the grid view
  if (const Kart* kart = view->getTarget()) gridCamera.computePose(0.01f, kart->getPhysics().getTransform());
  // The pose computed above has to reach the camera before the viewport cameras are pushed, hence
  // this update with no elapsed time.
  if (view->camera != nullptr) (void)view->camera->update(0.0);
  cameras->pushViewportCameras();
}

// Uses the stage before the increment for the message and the stage after it for the go cue. From
// stage 1, with goDelay 1.0 and 0.5 seconds per light, it posts lightsLeft 4 and timeToGo 1.0 +
// 0.5 * 3 = 2.5.
void RaceStartGridSequence::advanceLight() {
  const uint32_t s = lightStage++;
  // The header must stay the first member, since the bus receives its address together with the
  // size of the whole struct.
  struct {
    MessageRecord header;
    uint32_t lightsLeft;
    float timeToGo;
  } message{{}, 5 - s, goDelay + perLightTime() * static_cast<float>(4 - static_cast<int32_t>(s))};
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&message.header, "STARTLIGHTSCHANGED", sizeof(message));
  KtLog::outputArgs("GAME", "Start lights: %u left, %.2f s to go\n", message.lightsLeft, static_cast<double>(message.timeToGo));
  playSound(17, -1);
  // Tested after the increment, so the cue plays once, on the step that arrives at kGo.
  if (lightStage == kGo) playSound(59, 60);
}

KtErrorCode RaceStartGridSequence::update(float dt) {
  // Counts in every state, unlike lightTimer, which runs only during the start.
  totalTime += dt;
  if (!isStarting(raceFlow)) return 0;
  if (gridCameraShown == 0 && lightStage < kGo) startGridCamera();
  lightTimer += dt;
  if (lightStage <= 5 && lightTimer >= perLightTime()) {
    // Subtracting keeps the surplus: at 0.5 seconds per light, a timer of 0.52 leaves 0.02 for the
    // next one. At most one light advances per update, so a long frame catches up over the
    // following updates.
    lightTimer -= perLightTime();
    advanceLight();
  }
  // repeated each update until the order comes back
  if (lightStage == kGo && lightTimer >= goDelay && raceFlow->isAuthority()) raceFlow->requestRunning();
  return 0;
}

RaceStartRollingSequence::RaceStartRollingSequence() : playSound(&playThroughAudio) {
  startType = kRolling;
  m_events[0].callback = MessageDelegate::Callback::fromMember(this, &RaceStartRollingSequence::onStart);
  m_events[1].callback = MessageDelegate::Callback::fromMember(this, &RaceStartRollingSequence::onBegin);
  m_events[2].callback = MessageDelegate::Callback::fromMember(this, &RaceStartRollingSequence::onRestart);
}

RaceStartRollingSequence::~RaceStartRollingSequence() { (void)shutdown(); }

GameSubsystem* RaceStartRollingSequence::make(KtIAllocPool* heap) { return ktPoolNew<RaceStartRollingSequence>(heap); }

KtErrorCode RaceStartRollingSequence::initialise() {
  if (raceFlow == nullptr) raceFlow = flowOf(owner);
  return 0;
}

// These two values are common to all tracks; the track's own entries are fetched in
// onRaceActivate, when the track is known.
void RaceStartRollingSequence::activate() {
  const GameValueDatabase* values = GameValueDatabase::instance();
  m_defaultStartDelta = values != nullptr ? values->lookup("start_modes.rolling.default_start_delta") : nullptr;
  m_fadeInTime = values != nullptr ? values->lookup("start_modes.rolling.fade_in_time") : nullptr;
}

KtErrorCode RaceStartRollingSequence::shutdown() {
  subscribe(false);
  return 0;
}

void RaceStartRollingSequence::subscribe(bool on) { subscribeAll(m_events, kRollingEvents, 3, on); }

void RaceStartRollingSequence::onRaceActivate() {
  // A track space that is already set is kept.
  if (trackSpace == nullptr)
    if (TrackSpaceSystem* spaces = TrackSpaceSystem::getInstance()) trackSpace = spaces->getTrackSpace(0);
  // the track's own instance; a track without one starts on the line
  const RaceManager* manager = RaceManager::get();
  GameValueCollection starts(GameValueDatabase::instance(), "start_modes.rolling", "RollingStart");
  GameValueCollection track = manager != nullptr ? starts.findInstanceByName(manager->settings.getCurrent().trackName)
                                                 : GameValueCollection::initInvalid(GameValueDatabase::instance());
  // The order fixes the indices used elsewhere: m_track[0] is the start delta, 1 and 2 the
  // offsets, 3 the reduction distance and 4 the speed curve.
  const char* const fields[5] = {"50cc_start_delta", "offset_x", "offset_z", "start_speed_reduction.reduction_distance.50cc",
                                 "start_speed_reduction.speed_reduction_at_start.50cc"};
  // An invalid instance sets all five to null, so nothing from a previous track remains.
  for (uint32_t i = 0; i < 5; ++i) m_track[i] = track.isValid() ? track.getField(fields[i]) : nullptr;
  subscribe(true);
}

void RaceStartRollingSequence::onRaceDeactivate() { subscribe(false); }

float RaceStartRollingSequence::startDelta() const { return number(m_track[0]); }

// show is 1 to display the message and 0 to remove it.
void RaceStartRollingSequence::postMessage(uint8_t show) {
  struct {
    MessageRecord header;
    Entrant* entrant;
    int32_t kind;
    uint8_t flag;
  } message{{}, kart != nullptr ? kart->getEntrant() : nullptr, 1, show};
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&message.header, "OSDONSCREENMESSAGE", sizeof(message));
}

// Needs a kart and a startLineDistance, both of which setUp provides. With a lap of 1000 and a
// delta of 150, the kart is placed at 850 with 150 remaining.
void RaceStartRollingSequence::placeKart() {
  const float length = startLineDistance;
  float s = length - startDelta();
  // A delta longer than the lap wraps once: 1000 - 1200 = -200 becomes 800, which leaves 200 to
  // go.
  if (s < 0.0f) s += length;
  remainingDistance = length - s;
  KtMatrix4 place;
  if (trackSpace != nullptr) (void)trackSpace->getTransformAtDistance(place, s, nullptr);
  // Applied only when both offsets exist. They are added to the world x and z of the position, not
  // along the kart's own axes.
  if (hasValue(m_track[1]) && hasValue(m_track[2])) place.col[3].x += number(m_track[1]), place.col[3].z += number(m_track[2]);
  kart->reset(place, true);
  kart->getProgress().reset();
  kart->setControlsEnabled(1);
  // The AI drives the kart during the roll, even a player's; onStart switches it off again.
  if (AIManagerSystem* ai = kart->getGameModule() != nullptr ? dynamic_cast<AIManagerSystem*>(kart->getGameModule()->getAIManagerSystem()) : nullptr) {
    ai->setDriverActive(kart->getIndex(), true);
    ai->resetDriverForKart(kart->getIndex());
  }
  const KtVector4 f = place.col[2];
  const float top = kart->getMaxForwardSpeed();
  // Set after the resets so that the kart leaves this method already rolling at top speed along
  // its forward axis.
  kart->getHandling().setVelocity({f.x * top, f.y * top, f.z * top, 0.0f});
  messageDistance = 2.0f * top;  // two seconds at top speed
}

void RaceStartRollingSequence::setUp() {
  // Makes the next update take its first measured distance as the baseline, so the jump to the new
  // position is not counted as travel.
  previousDistance = kUnset;
  messageDistance = startLineDistance = remainingDistance = 0.0f;
  messageShown = 0;
  fadeTimer = number(m_fadeInTime);
  struct {
    MessageRecord header;
    int32_t kind;
    float time;
  } fade{{}, 2, 0.0f};
  // Posted with time 0 here; update posts the matching half-second fade once fadeTimer runs out.
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&fade.header, "UiMessageTriggerFade", sizeof(fade));
  kart = nullptr;
  // Picks the first entrant shown in viewport 0 that has a kart; one without a kart is passed
  // over.
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr && kart == nullptr; it.next())
    if ((it.get()->viewportMask & 1u) != 0) kart = it.get()->kart;
  // 1 means that no reduction has been applied yet, which capSpeed relies on when it divides by
  // this value.
  m_speedCap = 1.0f;
  // Has to be known before placeKart, which measures back from it. It is 0 without a track space.
  startLineDistance = trackSpace != nullptr ? trackSpace->getVolumeListLength(static_cast<uint32_t>(TrackSpaceVolumeList::kMain), 0) : 0.0f;
  if (kart != nullptr) placeKart();
}

void RaceStartRollingSequence::capSpeed() {
  const float reduction = number(m_track[3]);
  const GameValueControlCurve* curve = m_track[4] != nullptr ? GameValueCurve::getControlPoints(m_track[4]->value) : nullptr;
  if (reduction <= 0.0f || curve == nullptr || kart == nullptr) return;
  // The share of the reduction stretch already covered. With a delta of 150, 120 remaining and a
  // reduction distance of 60, f is 30 / 60 = 0.5.
  const float f = (startDelta() - remainingDistance) / reduction;
  // Beyond either end of the stretch the multiplier is left as it stands.
  if (f < 0.0f || f > 1.0f) return;
  const float m = GameValueCurve::sample(*curve, f);
  float& multiplier = kart->getHandling().speedMultiplier();
  if (m < 1.0f && m < m_speedCap) {
    // Dividing by the previous cap removes it before the new one goes in. A multiplier of 0.8
    // under a cap of 0.8 becomes 0.6 when m is 0.6, not 0.48. A sample above the current cap but
    // below 1 changes nothing, so the cap only tightens until setUp restores it.
    multiplier = multiplier / m_speedCap * m;
    m_speedCap = m;
  } else if (m >= 1.0f) {
    multiplier *= m;
  }
}

KtErrorCode RaceStartRollingSequence::update(float dt) {
  if (!isStarting(raceFlow) || trackSpace == nullptr) return 0;
  // The timer is decremented inside the test, so the block runs once, on the update that takes it
  // to 0 or below.
  if (fadeTimer > 0.0f && (fadeTimer -= dt) <= 0.0f) {
    struct {
      MessageRecord header;
      int32_t kind;
      float time;
    } fade{{}, 0, 0.5f};
    if (MessageSystem* bus = MessageSystem::get()) bus->post(&fade.header, "UiMessageTriggerFade", sizeof(fade));
  }
  // Without a kart the distance stays 0, and so does the remainingDistance left by setUp, so the
  // line counts as crossed at once.
  const float d = kart != nullptr ? trackSpace->getTrackDistance(*kart->getWorldTransform(), kart->getProgress().getCurrentVolume()) : 0.0f;
  if (previousDistance == kUnset) previousDistance = d;
  // The change is signed: moving from 850 to 860 takes 150 down to 140, while rolling backwards
  // adds distance.
  remainingDistance -= d - previousDistance;
  previousDistance = d;
  capSpeed();
  // On a lap of 1000, going from 998 to 3 with 2 remaining gives 2 + 995 = 997. With a default
  // delta of 150 that exceeds 850 and counts as crossed. A track's own delta must therefore not
  // exceed that limit, or the start would end immediately.
  if (remainingDistance <= 0.0f || remainingDistance > startLineDistance - number(m_defaultStartDelta)) {
    // over the line: the track distance wrapped from about L to about 0
    if (raceFlow->isAuthority()) raceFlow->requestRunning();
    // Done on every peer, not just the authority, and only if the message was shown.
    if (messageShown != 0) postMessage(0), messageShown = 0;
  } else if (remainingDistance <= messageDistance && messageShown == 0) {
    postMessage(1);
    messageShown = 1;
  }
  return 0;
}

// Hands the kart over from the AI that placeKart activated. kart is null if setUp found none, and
// then only the sound plays.
void RaceStartRollingSequence::onStart(MessageRecord*) {
  if (kart != nullptr && kart->getGameModule() != nullptr)
    if (auto* ai = dynamic_cast<AIManagerSystem*>(kart->getGameModule()->getAIManagerSystem())) ai->setDriverActive(kart->getIndex(), false);
  playSound(18, -1);
}
