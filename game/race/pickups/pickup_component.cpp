// The pick-ups' shared state machine: initialise, activation, the frame's ramps, the kart test,
// collection and respawn.
#include "race/pickups/pickup_component.h"

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_alloc_only.h"
#include "base/math/kt_math.h"
#include "base/value/kt_ivalue_container.h"
#include "base/value/kt_short_name.h"
#include "camera_audio/audio/audio_event_player.h"
#include "framework/network/network_messaging.h"
#include "framework/overlap_scratch.h"
#include "kart/kart.h"
#include "kart/kart_net_messages.h"
#include "progression/entrants/entrant.h"
#include "physics/components/kt_static_physics_component.h"
#include "physics/kt_physics_object.h"
#include "race/flow/race_manager.h"
#include "race/pickups/pickup_net_messages.h"
#include "race/pickups/race_system_pickup.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "ui/utils/utils_material.h"
#include "world/kt_component_init_context.h"
#include "world/kt_world_object_component.h"
#include "world/render/kt_render_property_reader.h"

#include <algorithm>
#include <cstring>

// Each pick-up alternates between available and collected, and update() runs just the branch for
// the state it finds. While available it animates and looks for a touching kart; a collection
// starts the press and fade ramps, and the respawn timer brings it back. Each ramp works from a
// start value saved at the last state change and a timer, so the code that changes state must set
// both. On net role 1 a touch only sends a request, while the other roles collect directly and
// role 0 then tells the rest. activate() registers with the owner and the track space, and
// deactivate() undoes both.
KT_DEFINE_TYPE(PickupComponentBase, "PickupComp", &KtGameComponent::s_typeInfo);

namespace {
constexpr uint32_t kGhostFlagNoPickups = 4;

// A ramp with no duration counts as finished, which avoids dividing by zero. 0.1 of 0.4 seconds
// gives 0.25.
float ratio(float t, float time) { return time > 0.0f ? KtMath::clamp01(t / time) : 1.0f; }

// The id the placement gives; a test or a hand-placed object may carry it among its own values.
TrackSpace* trackSpace() {
  // Null when there is no track space system, so callers test the result before registering or
  // unregistering.
  TrackSpaceSystem* system = TrackSpaceSystem::getInstance();
  return system != nullptr ? system->getTrackSpace(0) : nullptr;
}
} // namespace

// One set of values shared by all pick-ups. They read it by reference while animating, so a new
// load() shows on those already active.
PickupTuning& PickupTuning::get() {
  static PickupTuning tuning;
  return tuning;
}

PickupComponentBase::~PickupComponentBase() {
  if (soundObject != nullptr)
    if (AudioEventPlayer* player = AudioEventPlayer::get()) player->releaseSoundObject(soundObject);
  // Covers a pick-up destroyed while the track space still refers to trackObject, which is a
  // member and dies with it.
  if (trackObject.manager != nullptr || trackObject.getTrackReferenceCount() != 0)
    if (TrackSpace* space = trackSpace()) space->unregisterPickup(&trackObject);
}

KtErrorCode PickupComponentBase::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  (void)KtRenderPropertyReader::readFloat(ctx.sources, "respawnTime", respawnTime);
  // Made once, so a repeated initialise() does not leave an earlier sound object behind.
  if (soundObject == nullptr)
    if (AudioEventPlayer* player = AudioEventPlayer::get()) soundObject = player->createSoundObject("PickupComponent", -1, 0, 0);
  return readPlacementId(ctx, placementId);
}

// Finds the number that names this pick-up in network messages. out is written only on success, so
// a failure leaves the caller's id as it was.
KtErrorCode PickupComponentBase::readPlacementId(KtComponentInitContext& ctx, int32_t& out) {
  KtComponentPropertySources top;
  top.instanceSet = ctx.instanceOverrides;
  top.spawnSet = ctx.spawnOverrides;
  const KtComponentPropertySources* from = &ctx.sources;
  // The component's own properties come first. Only when they lack the id are the object's
  // instance and spawn overrides searched.
  if (ctx.sources.findProperty(KtShortName("WOPSUniqueId")) == nullptr) from = &top;
  const char* type = KtRenderPropertyReader::typeName(*from, "WOPSUniqueId");
  KT_FAIL_IF(type[0] == '\0', KtErr::kBadNumber, "Pickups: %s has no WOPSUniqueId", ctx.name != nullptr ? ctx.name : "?");
  const bool integer = std::strstr(type, "int") != nullptr;
  KT_FAIL_IF(!integer, KtErr::kBadNumber, "Pickups: WOPSUniqueId of %s is a %s, not an integer", ctx.name != nullptr ? ctx.name : "?", type);
  // Records an error for a type other than int32 but does not return.
  if (std::strcmp(type, "int32") != 0) (void)KtError::setLast(KtErr::kFailed);  // another integer type is still read
  int32_t id = -1;
  // -1 is reserved for no id, so it is refused even when it was read correctly.
  KT_FAIL_IF(!KtRenderPropertyReader::readInt(*from, "WOPSUniqueId", id) || id == -1, KtErr::kBadNumber,
             "Pickups: %s has no valid WOPSUniqueId", ctx.name != nullptr ? ctx.name : "?");
  out = id;
  return 0;
}


KtErrorCode PickupComponentBase::activate() {
  // A refused registration is only logged and activation goes on.
  if (owner != nullptr && owner->registerPickup(this) != 0)
    KtLog::warning("GAME", "Pickups: pick-up %d is not registered and will not be updated\n", placementId);
  // Source of the overlaps for kartTest(); without this component the pick-up cannot detect a
  // kart.
  overlapSource = parent != nullptr ? static_cast<KtStaticPhysicsComponent*>(KtGameObjectInstance::findComponent(
                                          parent, &KtStaticPhysicsComponent::s_typeInfo))
                                    : nullptr;
  model = parent != nullptr ? static_cast<KtModelComponent*>(KtGameObjectInstance::findComponent(parent, &KtModelComponent::s_typeInfo))
                            : nullptr;
  if (parent != nullptr && KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo))
    baseTransform = static_cast<KtWorldObjectComponent*>(parent)->transform;
  bound = 0;
  // Both mesh groups are needed before any parameter is looked up. Otherwise bound stays 0 and the
  // colour and emission updates are skipped.
  if (model != nullptr && model->findMeshGroup("cylinder") >= 0 && model->findMeshGroup("pickup_button") >= 0) {
    // The rows must keep the order of Param, because setParam() uses that enum to index params.
    const struct {
      const char* node;
      const char* name;
    } kBinds[4] = {{"cylinder", "m_effectColour"}, {"cylinder", "m_effectAmountCylinder"}, {"pickup_button", "g_emissiveScale"},
                   {"pickup_button", "g_diffuseColour"}};
    for (uint32_t i = 0; i < 4; ++i)
      if (Utils::findShaderParamByName(model, kBinds[i].node, kBinds[i].name, &params[i])) bound = 1;
  }
  // Set before registerPickup(), so the track space is handed an object that already has its
  // place.
  trackObject.worldTransform = baseTransform;
  if (TrackSpace* space = trackSpace()) space->registerPickup(&trackObject);
  if (bound != 0) refreshColours();
  const PickupTuning& t = PickupTuning::get();
  // Starting the timers at their end values skips the ramps: the first update finds the button
  // fully released and the cylinder at its normal emission, with no burst as after a respawn.
  pressTimer = t.buttonOnRelease;
  emissionTimer = t.cylinderActiveToNormal;
  emissionStart = emission;
  settled = 1;
  objectTimer = t.objectActivation;
  state = kAvailable;
  respawnTimer = respawnTime;
  return 0;
}

KtErrorCode PickupComponentBase::deactivate() {
  if (owner != nullptr) (void)owner->unregisterPickup(this);  // 2 when it never was
  if (TrackSpace* space = trackSpace()) space->unregisterPickup(&trackObject);
  return 0;
}

// Makes the pick-up collectable again at once, without the respawn cues. The animation timers and
// start values are left alone, unlike in startRespawn().
void PickupComponentBase::reset() {
  state = kAvailable;
  respawnTimer = respawnTime;
  collector = nullptr;
}

void PickupComponentBase::update(float dt) {
  preUpdate(dt);
  // The else matters: a pick-up collected in this update does not also run updateCollected(), so
  // its countdown starts with the next one.
  if (state == kAvailable) updateAvailable(dt);
  else if (state == kCollected) updateCollected(dt);
  const RaceManager* race = RaceManager::get();
  if (race != nullptr && race->firstEventTutorial.isActive() != 0) {
    const uint8_t hidden = race->firstEventTutorial.pickupsAllowed() == 0 ? 1 : 0;
    // Visibility is touched only when the tutorial's answer changes, not on each update.
    if (hidden != tutorialHidden && model != nullptr) model->setVisible(hidden != 0 ? 0 : 1);
    tutorialHidden = hidden;
  } else {
    tutorialHidden = 0;
  }
  if (bound != 0) {
    // The button and the cylinder share one emission value, carried in the first component.
    setParam(kButtonEmissive, {emission, 1.0f, 1.0f, 1.0f});
    setParam(kCylinderAmount, {emission, 1.0f, 1.0f, 1.0f});
  }
  if (soundObject != nullptr)
    if (AudioEventPlayer* player = AudioEventPlayer::get()) player->moveSoundObject(soundObject, baseTransform.col[3]);
}

void PickupComponentBase::postCue(int32_t cue) const {
  AudioEventPlayer* player = AudioEventPlayer::get();
  if (player == nullptr || soundObject == nullptr) return;
  (void)player->postEvent(cue, AudioEventPlayer::kNone, cue, AudioEventPlayer::kNone, 8, 1, 2, nullptr, &soundObject->position, 0, soundObject, 1);
}

void PickupComponentBase::playCollectFeedback(Kart& kart) {
  // Only a kart driven by a player and still racing gets the effect.
  if (kart.getEntrant() == nullptr || kart.getEntrant()->player == nullptr || kart.hasFinished() || kart.isRaceOver()) return;
  kart.setForceFeedbackEffect(Kart::kFeedbackPickup, 1.0f);
}

// A respawned pick-up first flares up to the maximum emission (settled is 0), then sinks to the
// normal one while the object's glow rises to 1.
void PickupComponentBase::animateAvailable(float dt) {
  const PickupTuning& t = PickupTuning::get();
  if (settled == 0) {
    emissionTimer = std::min(t.cylinderActivation, emissionTimer + dt);
    const float e = ratio(emissionTimer, t.cylinderActivation);
    // Linear blend: from 0 to a maximum of 4 over 0.5 seconds, a timer at 0.25 gives 2.
    emission = emissionStart * (1.0f - e) + e * t.cylinderMaxEmission;
    if (emissionTimer >= t.cylinderActivation) {
      // The next ramps start from the values reached here, so nothing jumps when the phase
      // changes.
      settled = 1, emissionStart = emission, emissionTimer = 0.0f;
      objectStart = objectGlow, objectTimer = 0.0f;
    }
  } else {
    emissionTimer = std::min(t.cylinderActiveToNormal, emissionTimer + dt);
    const float e = ratio(emissionTimer, t.cylinderActiveToNormal);
    emission = emissionStart * (1.0f - e) + e * t.cylinderNormalEmission;
    objectTimer = std::min(t.objectActiveToNormal, objectTimer + dt);
    const float l = ratio(objectTimer, t.objectActiveToNormal);
    objectGlow = l + objectStart * (1.0f - l);
  }
  // Repeated each update because the scheme's colours cycle, and because collect() has turned the
  // button black.
  if (bound != 0) refreshColours();
  // The small floor keeps the division below valid when the release time is 0.
  const float release = t.buttonOnRelease > 0.0f ? t.buttonOnRelease : 0.001f;
  pressTimer = std::min(release, pressTimer + dt);
  // Runs from fully pressed to 0: a quarter of the way through the release, 0.75 of the depression
  // is left.
  depression = t.buttonDepression * (1.0f - pressTimer / release);
}

void PickupComponentBase::updateAvailable(float dt) {
  animateAvailable(dt);
  kartTest();
}

void PickupComponentBase::updateCollected(float dt) {
  const PickupTuning& t = PickupTuning::get();
  respawnTimer = std::max(0.0f, respawnTimer - dt);
  emissionTimer = std::min(t.cylinderPressed, emissionTimer + dt);
  // Fades to 0 from the emission that enterCollected() saved.
  emission = emissionStart * (1.0f - ratio(emissionTimer, t.cylinderPressed));
  objectTimer = std::min(t.objectPressed, objectTimer + dt);
  objectGlow = objectStart * (1.0f - ratio(objectTimer, t.objectPressed));
  const float pressed = t.buttonPressed > 0.0f ? t.buttonPressed : 0.01f;
  pressTimer = std::min(pressed, pressTimer + dt);
  const float p = pressTimer / pressed;
  // Starts at the depth the button had when touched, so a collection during the release does not
  // make it jump.
  depression = depressionAtCollection * (1.0f - p) + p * t.buttonDepression;
  if (respawnTimer > 0.0f) return;
  // Must come before kartTest(), since collect() refuses a pick-up that is not available on roles
  // other than 1. A kart still standing on it can so take it again in the same update, and the
  // respawn cues are posted all the same.
  startRespawn();
  kartTest();
  postCue(kCueRespawn);
  postCue(kCueRespawnGlow);
}

void PickupComponentBase::startRespawn() {
  // Clearing settled starts the flare in animateAvailable(), from whatever emission is left.
  pressTimer = 0.0f, emissionTimer = 0.0f, emissionStart = emission, settled = 0;
  state = kAvailable;
  // Refilled here so that the next collection finds a full countdown.
  respawnTimer = respawnTime;
  logRespawn();
}

void PickupComponentBase::logRespawn() {
  // Without frame traces each pick-up logs only its first return, which keeps the log short.
  if (KtLog::frameTraces() || respawnLogged == 0)
    KtLog::outputArgs("GAME", "Pickups: pick-up %d respawns%s\n", placementId,
                      KtLog::frameTraces() ? "" : " (its further returns with --log-frames)");
  respawnLogged = 1;
}

bool PickupComponentBase::tutorialAllowsPickups() const {
  const RaceManager* race = RaceManager::get();
  // Pick-ups are allowed when there is no race manager or no active tutorial.
  return race == nullptr || race->firstEventTutorial.isActive() == 0 || race->firstEventTutorial.pickupsAllowed() != 0;
}

bool PickupComponentBase::simulatedHere(const Kart& kart) const { return kart.isLocal(); }

// Gives the pick-up to the first overlapping kart that passes the checks.
void PickupComponentBase::kartTest() {
  if (!tutorialAllowsPickups() || overlapSource == nullptr) return;
  // The list lives in a scratch block on the stack: a pick-up's frame allocates nothing.
  alignas(16) uint8_t storage[OverlapScratch::kBytes];
  KtMemoryAllocOnly scratch(storage, OverlapScratch::kBytes, KtPoolParams("PICKUP_SCRATCH"));
  // Declared after scratch so that it is destroyed first, as its storage lives in that block.
  KtVector<KtPhysicsGeometry*> overlaps(&scratch);
  // Reserves the whole capacity up front. If that fails, this update's test is skipped.
  if (overlaps.setCapacity(OverlapScratch::kMaxOverlaps, OverlapScratch::kMaxOverlaps) != 0) return;
  if (overlapSource->getOverlappingGeometries(overlaps, OverlapScratch::kFlags) != 0) return;  // logged
  for (uint32_t i = 0; i < overlaps.count(); ++i) {
    // Relies on the geometry's user data being null or a component hierarchy, as the cast checks
    // nothing.
    auto* object = overlaps[i] != nullptr ? reinterpret_cast<KtGameComponentHierarchy*>(overlaps[i]->getUserData()) : nullptr;
    auto* kart = object != nullptr ? static_cast<Kart*>(KtGameObjectInstance::findComponent(object, &Kart::s_typeInfo)) : nullptr;
    if (kart == nullptr || !simulatedHere(*kart) || !canCollect(*kart) || kart->getGhostFlags().isGhostedOnly() ||
        kart->getGhostFlags().hasFlags(kGhostFlagNoPickups))
      continue;
    // Nothing changes locally on role 1, so the request goes out again on each update while the
    // kart still overlaps and the pick-up is available.
    if (netGameRole() == 1) sendCollect(*kart, true);
    else (void)collect(*kart);
    // Ends the search even if collect() refused: with two eligible karts on the pick-up, only the
    // first in the list is tried.
    return;
  }
}

// Returns false, with nothing changed, when the collection is refused.
bool PickupComponentBase::collect(Kart& kart) {
  const int32_t role = netGameRole();
  // the kart has no flag that blocks pick-ups yet: finished and rocket riders are refused
  if (role != 1 && (state != kAvailable || kart.hasFinished() || kart.isRaceOver() || kart.getBottleRocketEffect().active)) return false;
  playCollectFeedback(kart);
  // Set before onCollected(), so that hook can already read who took it.
  collector = &kart;
  onCollected();
  postCue(kCueCollect);
  enterCollected();
  // Saved as the start of the press ramp in updateCollected().
  depressionAtCollection = depression;
  // The black lasts until the pick-up is available again, because refreshColours() is not run by
  // updateCollected().
  if (bound != 0) setParam(kButtonColour, {0.0f, 0.0f, 0.0f, 1.0f});
  afterCollected();
  // Sent last, once the collection has taken effect here.
  if (role == 0) sendCollect(kart, false);
  return true;
}

// Saves the present emission and glow as the start of the fades, even if a flare was still
// running.
void PickupComponentBase::enterCollected() {
  state = kCollected;
  emissionStart = emission, emissionTimer = 0.0f;
  objectStart = objectGlow, objectTimer = 0.0f;
  pressTimer = 0.0f;
}

// The request to the host and the notice to all are the same message. Kart and pick-up travel as
// net index and placement id, so both must mean the same on each device.
void PickupComponentBase::sendCollect(const Kart& kart, bool toHost) const {
  PickupNetMessage message(PickupNetMessage::kCollect);
  message.kartIndex = KartNetMessages::getKartNetIndex(&kart);
  message.placementId = placementId;
  NetworkMessaging& network = NetworkMessaging::get();
  const std::vector<uint8_t> payload = PickupNetMessages::encode(message);
  (void)NetMessageSendPolicy::send(message.header, toHost ? NetMessageSendPolicy{0, NetMessageSendPolicy::kHost}
                                                         : NetMessageSendPolicy::kReliableAll);
  if (toHost) network.sendToHost(message.header.id, payload, PickupNetMessage::kChannel, false);
  else network.sendToAll(message.header.id, payload, PickupNetMessage::kChannel, false);
}

void PickupComponentBase::setParam(Param param, const float (&value)[4]) {
  // A model may offer only some of the parameters; those that were not found are skipped.
  if (model == nullptr || !params[param].isValid()) return;
  Utils::setShaderParam(model, params[param], KtVector4{value[0], value[1], value[2], value[3]});
}

void PickupComponentBase::refreshColours() {
  if (owner == nullptr) return;
  const PickupColourState& colours = owner->getColourState(scheme);
  setParam(kCylinderColour, colours.cylinder);
  setParam(kButtonColour, colours.button);
}

void PickupComponentBase::playEffect() {
  if (owner == nullptr) return;
  // Uses the parent's present transform, so the effect follows an object that moved after
  // activate() stored baseTransform.
  const KtMatrix4 at = parent != nullptr && KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo)
                           ? static_cast<KtWorldObjectComponent*>(parent)->transform
                           : baseTransform;
  (void)owner->playPickupEffect(at);
}
