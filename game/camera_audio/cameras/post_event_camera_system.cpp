// The post-event camera: the opening look behind, the trackside cuts and the results view.
#include "camera_audio/cameras/post_event_camera_system.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "camera_audio/cameras/camera_chase_component.h"
#include "camera_audio/cameras/camera_system.h"
#include "camera_audio/cameras/camera_trigger_component.h"
#include "framework/game_module.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/kart_view.h"
#include "framework/multiplayer_manager_system.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "progression/entrants/entrant.h"
#include "world/ui/kt_ui_module.h"
#include "ui/kt_ui_system.h"
#include "world/camera/kt_viewport_manager_module.h"
#include "world/kt_world_object_store.h"

// Drives the camera of viewport 0 once a race is over for the kart being watched. Race flow
// messages and a UI event set flags and timers, and update reads them each frame: it picks an
// entrant, holds the opening look behind for a tuned time, then hands over to replay. There
// trackside cameras alternate with the chase view. The tuned values are looked up on activation,
// and the messages are heard between race activation and deactivation.
KT_DEFINE_TYPE(PostEventCameraSystem, "PostEventCamSys", &RaceGameSubsystem::s_typeInfo);

namespace {
// The order must match the Value enum, since loadTweakables fills m_values by the same index that
// value reads.
const char* const kValueNames[] = {"post_event_camera.maximum_camera_distance", "post_event_camera.camera_obstructed_timeout",
                                   "post_event_camera.minimum_camera_duration",
                                   "post_event_camera.initial_look_behind_duration"};
const float kCut = 0.0f;  // trackside cameras cut in and out

KtUISystem* uiSystemOf(GameModule* owner) {
  KtUIModule* module = owner != nullptr ? owner->getKtUIModule() : nullptr;
  return module != nullptr ? module->getUISystem() : nullptr;
}

// The first kart still racing, in kart order.
Kart* firstRacingKart() {
  // The first index without a kart ends the loop; null is also the answer when every kart has
  // finished.
  for (int32_t i = 0; Kart* kart = KartView::at(i); ++i)
    if (!KartView::get()->isRaceOver(*kart)) return kart;
  return nullptr;
}

bool isLocalPlayer(const Entrant* entrant) { return entrant != nullptr && entrant->player != nullptr && entrant->player->isLocal(); }
} // namespace

PostEventCameraSystem::PostEventCameraSystem() = default;

// The delegates are members, so the bus must not keep pointers to them after this. After a
// shutdown their hashes are 0 and nothing more happens.
PostEventCameraSystem::~PostEventCameraSystem() { subscribe(false); }

GameSubsystem* PostEventCameraSystem::make(KtIAllocPool* heap) { return ktPoolNew<PostEventCameraSystem>(heap); }

// The route is an identity to compare, not something to read through. It may be set even when null
// is returned, so callers test the component first.
CameraTriggerComponent* PostEventCameraSystem::trackRouteCamera(const Kart& kart, const void** route, void*) {
  KtWorldObjectRecord* camera = KartView::get()->routeCameraOf(kart);
  if (camera == nullptr || camera->root == nullptr) return nullptr;
  *route = camera;  // sections linked to one camera count as one route
  return static_cast<CameraTriggerComponent*>(KtGameObjectInstance::findComponent(camera->root, &CameraTriggerComponent::s_typeInfo));
}

KtErrorCode PostEventCameraSystem::initialise() {
  if (owner != nullptr) {
    // Only empty pointers are filled, so a system set beforehand stays in place.
    if (cameras == nullptr) cameras = dynamic_cast<CameraSystem*>(owner->getCameraSystem());
    if (viewports == nullptr) viewports = owner->getKtViewportManagerModule();
    if (multiplayer == nullptr) multiplayer = owner->getMultiplayerManagerSystem();
    if (players == nullptr) players = owner->getPlayersSystem();
  }
  if (KtUISystem* ui = uiSystemOf(owner))
    m_uiHandlerAdded =
        ui->addEventHandler("RaceToNext", KtUISystem::EventHandler::fromMember(this, &PostEventCameraSystem::onUiRaceToNext)) == 0;
  return 0;
}

void PostEventCameraSystem::activate() {
  loadTweakables();
  enabled = 1;
}

void PostEventCameraSystem::loadTweakables() {
  const GameValueDatabase* database = GameValueDatabase::instance();
  for (uint32_t i = 0; i < kValueCount; ++i) m_values[i] = database != nullptr ? database->lookup(kValueNames[i]) : nullptr;
}

float PostEventCameraSystem::value(Value which) const {
  const GameValueEntry* entry = m_values[which];
  // A missing entry reads as 0. The opening look then ends on the second update, when the timer is
  // first above 0.
  return entry != nullptr ? GameValueFloat::readNumber(entry->value) : 0.0f;
}

KtErrorCode PostEventCameraSystem::shutdown() {
  KtUISystem* ui = uiSystemOf(owner);
  if (m_uiHandlerAdded && ui != nullptr)
    (void)ui->removeEventHandler("RaceToNext", KtUISystem::EventHandler::fromMember(this, &PostEventCameraSystem::onUiRaceToNext));
  m_uiHandlerAdded = false;
  subscribe(false);
  return 0;
}

// A delegate's hash is its state: 0 means not subscribed. Repeated calls in either direction are
// therefore harmless, and one failed subscription is logged without stopping the others.
void PostEventCameraSystem::subscribe(bool on) {
  MessageSystem* bus = MessageSystem::get();
  const struct {
    const char* name;
    MessageDelegate* delegate;
  } kEvents[] = {{"RACE_FLOW_START", &m_start}, {"RACE_FLOW_RESTART", &m_restart}, {"RACE_FLOW_FINISHED", &m_finished}, {"RACE_FLOW_QUIT", &m_quit}};
  if (on) {
    for (const auto& event : kEvents)
      if (bus != nullptr && event.delegate->hash == 0 && bus->subscribe(event.name, event.delegate) != 0)
        KtLog::warning("GAME", "PostEventCameraSystem: %s will not be heard\n", event.name);
    return;
  }
  for (uint32_t i = 4; i-- > 0;) {  // the other way round
    if (kEvents[i].delegate->hash == 0) continue;
    if (bus != nullptr) bus->unsubscribe(kEvents[i].delegate->hash, kEvents[i].delegate);
    // Cleared even without a bus, so a later subscribe(true) can register the delegate again.
    kEvents[i].delegate->hash = 0;
  }
}

void PostEventCameraSystem::onRaceActivate() {
  subscribe(true);
  useStoredKart = false;
  storedKart = nullptr;
  tracksideCuts = 0;
  armOpening();
}

void PostEventCameraSystem::armOpening() {
  // Nothing else clears the flag: without this the opening look behind would never be shown.
  lookBehindDone[0] = false;
  // Must be exactly 0: update takes that value as the sign that the look behind has yet to be
  // started.
  timer[0] = 0.0f;
  nextLookBehind = true;
}

void PostEventCameraSystem::onRaceDeactivate() {
  subscribe(false);
  if (viewports != nullptr && viewports->getViewportCount() > 0 && cameras != nullptr)
    if (CameraChaseComponent* chase = cameras->getViewportCamera(0)) chase->setTarget(nullptr);
  resetViewports();
  raceFinished = false;
  followResultsKart = false;
}

void PostEventCameraSystem::resetViewports() {
  for (uint32_t i = 0; i < kViewports; ++i) {
    followedKart[i] = nullptr;
    lastRoute[i] = nullptr;
    timer[i] = 0.0f;
    // True means no opening look is pending; armOpening clears it for viewport 0.
    lookBehindDone[i] = true;
    tracksideRunning[i] = false;
  }
  resultsKart = nullptr;
  nextLookBehind = true;
}

void PostEventCameraSystem::onFlowEvent(MessageRecord*) {
  followedKart[0] = nullptr;
  // Forgetting the route lets the same trackside camera start again in the next run.
  lastRoute[0] = nullptr;
  raceFinished = false;
}

void PostEventCameraSystem::onRaceBegins(MessageRecord* record) {
  onFlowEvent(record);
  armOpening();
}

void PostEventCameraSystem::onFinished(MessageRecord* record) {
  // Has to come first, as it clears raceFinished.
  onFlowEvent(record);
  raceFinished = true;
}

void PostEventCameraSystem::onUiRaceToNext(void*) { (void)onRaceToNext(); }

// Picks the local player's kart with the lowest position number: of 5 and 3 it takes 3. Without
// one it returns false and leaves the target and the results flag alone, though the viewport
// layout has been applied by then.
bool PostEventCameraSystem::onRaceToNext() {
  if (multiplayer != nullptr) multiplayer->applyViewportLayout(true);
  // the standings from the first place: the best-placed kart of a local player
  Kart* best = nullptr;
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
    Kart* kart = it.get()->kart;
    if (kart != nullptr && isLocalPlayer(it.get()) && (best == nullptr || KartView::get()->positionOf(*kart) < KartView::get()->positionOf(*best)))
      best = kart;
  }
  if (best == nullptr) return false;
  resultsKart = best;
  if (CameraChaseComponent* chase = cameras != nullptr ? cameras->getViewportCamera(0) : nullptr) chase->setTarget(best);
  // From here replay prefers resultsKart to its other sources, until the race is deactivated.
  followResultsKart = true;
  KtLog::outputArgs("GAME", "Post-event camera: the results follow kart %d\n", KartView::get()->indexOf(*best));
  return true;
}

KtErrorCode PostEventCameraSystem::update(float dt) {
  if (viewports == nullptr || viewports->getViewportCount() == 0) return 0;
  // Stays null on every path below that does not get as far as a kart in replay.
  followedKart[0] = nullptr;
  Entrant* entrant = nullptr;
  bool fromKartList = false;
  // With a lead player the entrant comes from viewport 0; otherwise it is the stored kart's or
  // that of the first kart still racing.
  if (players != nullptr && players->getLeadPlayer() != nullptr) {
    entrant = CameraSystem::findEntrantInViewport(0);
  } else {
    Kart* kart = useStoredKart ? storedKart : firstRacingKart();
    if (kart == nullptr) return 0;
    entrant = KartView::get()->entrantOf(*kart);
    fromKartList = true;
  }
  if (entrant == nullptr) return 0;
  if (fromKartList) lookBehindDone[0] = true;  // no opening look for a kart taken from the list
  const bool entrantFinished = entrant->kart != nullptr && KartView::get()->isRaceOver(*entrant->kart);
  // Either the entrant's own finish or the race's is enough. A kart from the list passes even in
  // mid-race.
  if (!entrantFinished && !raceFinished && !fromKartList) return 0;
  CameraChaseComponent* chase = cameras != nullptr ? cameras->getViewportCamera(0) : nullptr;
  if (!lookBehindDone[0]) {
    if (timer[0] == 0.0f && chase != nullptr) {
      chase->setLookBehind(true);
      // The look behind shows the kart from the front, so the first chase view after a trackside
      // camera comes from the rear.
      nextLookBehind = false;
      KtLog::outputArgs("GAME", "Post-event camera: looking behind for %.2f s\n", value(kInitialLookBehind));
    }
    // Tested before dt is added. With 1.0 s and steps of 0.5 the timer reads 0, 0.5, 1.0 and 1.5;
    // the fourth update ends the look and the fifth is the first to reach replay.
    if (timer[0] > value(kInitialLookBehind)) lookBehindDone[0] = true;
    timer[0] += dt;
    return 0;
  }
  replay(dt, *entrant, fromKartList);
  return 0;
}

// Chooses the kart, then either cuts to a new trackside camera or, when one has ended, returns to
// the chase view. Without a chase component only the timer moves.
void PostEventCameraSystem::replay(float dt, Entrant& entrant, bool fromKartList) {
  CameraChaseComponent* chase = cameras != nullptr ? cameras->getViewportCamera(0) : nullptr;
  if (chase == nullptr) {
    timer[0] += dt;
    return;
  }
  bool busy = false;
  // Slot 0 is left out; a logic in any higher slot means a camera is still running over the chase
  // view.
  for (uint32_t slot = 1; slot < CameraChaseComponent::kSlots; ++slot) busy = busy || chase->getLogic(slot) != nullptr;
  Kart* kart = nullptr;
  if (followResultsKart) {
    kart = resultsKart;
  } else if (fromKartList) {
    kart = entrant.kart;
    chase->setTarget(kart);
  } else {
    kart = chase->getTarget();
  }
  if (kart == nullptr) return;
  followedKart[0] = kart;
  const void* route = nullptr;
  CameraTriggerComponent* trackside = routeCamera != nullptr ? routeCamera(*kart, &route, routeCameraContext) : nullptr;
  // A camera already started is not restarted while the kart stays on sections linked to it. A
  // different one takes over at once, even if the last is still running.
  if (trackside != nullptr && route != lastRoute[0]) {
    // Cleared before the new camera starts, so that only earlier logics are dropped.
    chase->clearLogics();
    tracksideRunning[0] = true;
    timer[0] = 0.0f;
    trackside->startForViewport(0, &kCut);
    lastRoute[0] = route;
    timer[0] += dt;
    KtLog::outputArgs("GAME", "Post-event camera: trackside camera for kart %d\n", KartView::get()->indexOf(*kart));
    return;
  }
  // Both tests are needed: without tracksideRunning, the view would flip on every update with no
  // trackside camera.
  if (!busy && tracksideRunning[0]) {
    // the trackside camera has ended: back to the chase view, rear and front in turn
    lastRoute[0] = nullptr;
    chase->setLookBehind(nextLookBehind);
    KtLog::outputArgs("GAME", "Post-event camera: chase view from the %s\n", nextLookBehind ? "front" : "rear");
    // After an opening look the chase views run rear, front, rear; without one they begin at the
    // front.
    nextLookBehind = !nextLookBehind;
    tracksideRunning[0] = false;
    ++tracksideCuts;
    timer[0] = 0.0f;
  }
  timer[0] += dt;
}
