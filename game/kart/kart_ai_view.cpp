// The AI's view of the karts: entrants, progress, power-ups and the race settings by kart index.
#include "kart/kart_ai_view.h"

#include "ai/ai_avoidance.h"
#include "ai/ai_hint_set.h"
#include "ai/ai_tuning.h"
#include "ai/ai_world_system.h"
#include "camera_audio/world_animation/mover_base_class.h"
#include "camera_audio/world_animation/mover_manager_system.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value_curve.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_ray_query.h"
#include "progression/entrants/entrant.h"
#include "framework/network/network_messaging.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_flow_manager.h"
#include "framework/race_settings.h"
#include "track/race_track_object.h"
#include "track/track_space.h"
#include "track/track_space_object.h"
#include "track/track_space_property.h"
#include "track/track_space_system.h"
#include "track/track_space_volume.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

// The AI manager reads the route a switch names at these offsets.
static_assert(offsetof(KartSwitchedRouteMessage, kart) == 8 && offsetof(KartSwitchedRouteMessage, to) == 28);

// Snapshots one kart for the drivers. With no system, a negative index or no kart it returns false
// before out is written, so a caller must check the result before reading it. After that point out
// is reset, and a kart without an entrant still succeeds: hasEntrant, the player flags, id and
// team then keep AIKartState's defaults while the race fields are filled.
bool KartAIView::getKartState(int32_t kartIndex, AIKartState& out) const {
  const Kart* kart = m_system != nullptr && kartIndex >= 0 ? m_system->getKart(kartIndex) : nullptr;
  if (kart == nullptr) return false;
  out = AIKartState{};
  if (const Entrant* entrant = kart->getEntrant()) {
    out.hasEntrant = true;
    out.controlledByPlayer = entrant->player != nullptr;
    out.remotePlayer = entrant->isRemote();
    // a computer driver's entrant has no player; under UI automation the AI drives every kart
    out.aiFlag = entrant->player == nullptr || UiAutomation::isRunning();
    out.entrantId = entrant->id;
    out.team = entrant->team;
  }
  out.hasProgress = true;
  out.finished = kart->hasFinished();
  out.raceDistance = kart->getProgress().raceDistance;
  out.inPits = kart->getDamage().isInPits();
  out.hasPowerupHolder = true;
  out.heldPowerup = kart->getPowerupModule().heldKind;
  // Ready needs both tests: the module must be in its ready state and hold a kind other than
  // kNone.
  out.powerupReady = kart->getPowerupModule().state == KartPowerupModule::kReady && kart->getPowerupModule().heldKind != KartPowerupModule::kNone;
  // Perks hang on the entrant, not the kart, so a kart without one reports no perk flags.
  out.perkFlags = kart->getEntrant() != nullptr ? kart->getEntrant()->perkMachine.flags.writable.mask() : 0;
  out.tailwindOpen = kart->getTailwindEffect().active;
  out.trapped = kart->isHeld();
  out.damageRatio = kart->getDamage().getDamageRatio();
  out.lap = kart->getProgress().lap;
  out.driftCharge = kart->getBatteryPoint().charge;
  out.driftLevel = kart->getBatteryPoint().battery.level;
  out.hasTank = kart->getFuelModule().enabled;
  out.fuel = kart->getFuelModule().fuel;
  return true;
}

// Hands out live pointers to the kart and to the power-up module inside it, so the slot is usable
// only while that kart exists. The start transform is the exception: it is copied and stays as it
// was at this call.
bool KartAIView::fillKartSlot(int32_t kartIndex, AIWorldKartSlot& out) const {
  Kart* kart = m_system != nullptr && kartIndex >= 0 ? m_system->getKart(kartIndex) : nullptr;
  if (kart == nullptr) return false;
  out.kart = kart;
  out.powerupHolder = &kart->getPowerupModule();
  out.objectComponent = kart;
  out.startTransform = *kart->getWorldTransform();
  return true;
}

void KartAIView::getHints(int32_t kartIndex, AIHintSet& out) const {
  // Cleared before any lookup, so a kart that is off the track or missing gives an empty set and
  // not the hints of an earlier call.
  out.clear();
  const Kart* kart = m_system != nullptr && kartIndex >= 0 ? m_system->getKart(kartIndex) : nullptr;
  const TrackSpaceVolume* volume = kart != nullptr ? kart->getProgress().getCurrentVolume() : nullptr;
  if (volume == nullptr) return;
  // The loop has no count to run to: n asks for the volume's first, second, third AI hint, and the
  // first null ends it.
  for (uint32_t n = 0;; ++n) {
    const auto* hint = static_cast<const Property_AiHint*>(volume->findProperty(TrackSpaceProperty::kAiHint, n));
    if (hint == nullptr) break;
    out.set(hint->hint, hint->value);
  }
}

int32_t KartAIView::findKartIndex(const void* kart) const {
  // A null argument has to be refused here, because getKart can return null and an empty place
  // would otherwise match it. The pointer is only compared by address and never read through.
  if (m_system == nullptr || kart == nullptr) return -1;
  for (int32_t i = 0; i < m_system->getKartCount(); ++i)
    if (m_system->getKart(i) == kart) return i;
  return -1;
}

int32_t KartAIView::findEntrantKartIndex(const void* entrant) const {
  // Null is refused up front, since a kart without an entrant would otherwise count as a match for
  // it.
  if (m_system == nullptr || entrant == nullptr) return -1;
  for (int32_t i = 0; i < m_system->getKartCount(); ++i)
    if (const Kart* kart = m_system->getKart(i); kart != nullptr && kart->getEntrant() == entrant) return i;
  return -1;
}

void KartAIView::refreshClassParameters(int32_t kartIndex) {
  if (Kart* kart = m_system != nullptr && kartIndex >= 0 ? m_system->getKart(kartIndex) : nullptr) kart->loadParameters();
}

// Each group of fields depends on its own service. Without the settings store the mode and lap
// fields keep their defaults, and without a track space so does lapLength, so the call works
// outside a loaded race too.
AIRaceSettings KartAIView::getRaceSettings() const {
  AIRaceSettings race;
  race.uiAutomation = UiAutomation::isRunning();
  if (const RaceSettingsStore* store = RaceSettingsStore::get()) {
    race.timeTrial = store->isMode(6);  // the "Time Trial" slot
    race.teamRace = store->teamKind != 0;
    race.laps = store->getCurrent().laps;
  }
  const TrackSpaceSystem* spaces = TrackSpaceSystem::getInstance();
  const TrackSpace* space = spaces != nullptr ? spaces->getTrackSpace(0) : nullptr;
  if (space != nullptr) race.lapLength = space->getVolumeListLength(0, 0);
  return race;
}

namespace {
// A track object as the drivers see it, standing at a world transform's origin.
AITrackObject trackObjectAt(const KtMatrix4& world) {
  AITrackObject o;
  const KtVector4& at = world.col[3];
  o.position = {at.x, at.y, at.z, 0.0f};
  return o;
}

// The kart tuning slot of each AI key, found by name once (kCount: the table has no such key).
const KartParam::Slot* aiTuningSlots() {
  // One table shared by all views. It is filled by the initializer of the static below, which C++
  // runs once, on the first call, even when several threads arrive together.
  static KartParam::Slot slots[static_cast<uint32_t>(AITuning::kCount)];
  static const bool found = [] {
    for (uint32_t k = 0; k < static_cast<uint32_t>(AITuning::kCount); ++k) {
      // kCount marks a key without a slot. It is no valid slot, so getTuning and sampleTuning test
      // for it before they use the entry.
      slots[k] = KartParam::kCount;
      // The search doesn't stop at a match, so if two slots shared a name the later one would be
      // kept.
      for (uint32_t s = 0; s < KartParam::kCount; ++s)
        if (std::strcmp(KartParam::keyName(static_cast<KartParam::Slot>(s)), aiTuningName(static_cast<AITuning>(k))) == 0)
          slots[k] = static_cast<KartParam::Slot>(s);
    }
    return true;
  }();
  (void)found;
  return slots;
}

KtVector3 vec3(const KtVector4& v) { return {v.x, v.y, v.z, 0.0f}; }

// How far (m) the point lies outside the node's track edges; 0 on the road or without a node.
float offTrackDistance(const TrackSpaceVolume* node, const KtVector4& at) {
  float outside = 0.0f;
  for (uint32_t side = 0; node != nullptr && side < 2; ++side) {
    const KtVector4& plane = node->getTrackSidePlane(side);
    const float length = std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
    // The planes face outward, so a positive result is outside. Dividing by the normal's length
    // turns it into metres even if the plane isn't normalized: with normal (2, 0, 0) and w = 10, a
    // point at x = 8 gives (16 - 10) / 2 = 3 m, while x = 4 gives -1 and leaves the result at 0. A
    // plane with a zero normal is skipped to avoid the division.
    if (length > 0.0f) outside = std::max(outside, (plane.x * at.x + plane.y * at.y + plane.z * at.z - plane.w) / length);
  }
  return outside;
}
} // namespace

// The view borrows the kart system and the shared slot table and owns neither. The first view
// built triggers the name search, so later lookups by key are a plain array read.
KartAIView::KartAIView(const KartSystem* system) : m_system(system), m_tuningSlots(aiTuningSlots()) {}

bool KartAIView::getKartPosition(int32_t kartIndex, KtVector3& out) const {
  const Kart* kart = m_system != nullptr && kartIndex >= 0 ? m_system->getKart(kartIndex) : nullptr;
  if (kart == nullptr) return false;
  const KtVector4& at = kart->getPhysics().getTransform().col[3];
  out = {at.x, at.y, at.z, 0.0f};
  return true;
}

bool KartAIView::getKartPose(int32_t kartIndex, AIKartPose& out) const {
  const Kart* kart = m_system != nullptr && kartIndex >= 0 ? m_system->getKart(kartIndex) : nullptr;
  if (kart == nullptr) return false;
  out = AIKartPose{};
  out.world = kart->getPhysics().getTransform();
  out.velocity = vec3(kart->getPhysics().getLinearVelocity());
  const KtVector4& f = out.world.col[2];
  // Speed is the velocity's share along the kart's forward axis, column 2, and so has a sign. With
  // forward (0, 0, 1), a velocity of (3, 0, 4) gives 4; rolling backward is negative and a pure
  // sideways slide gives 0.
  out.speed = out.velocity.x * f.x + out.velocity.y * f.y + out.velocity.z * f.z;
  out.node = kart->getProgress().getCurrentVolume();
  out.hasRoute = out.node != nullptr;
  // Without a node this is 0, the same as on the road, so hasRoute has to be read first to tell
  // the two apart.
  out.offTrack = offTrackDistance(out.node, out.world.col[3]);
  out.wet = kart->isRoadWet();
  out.boostActive = kart->getBoostTimeLeft() > 0.0f;
  out.hitReaction = kart->getHitReaction() != 0;
  out.inAir = kart->getAirTime() > 0.0f;
  out.teleporting = kart->wasResetThisFrame();
  out.onStartGrid = !kart->hasRaceStarted();
  out.racePosition = kart->getRacePosition().position;
  // This counts the kart system's karts; it doesn't walk the entrants as getLevelInputs does.
  out.entrantCount = m_system->getKartCount();
  return true;
}

// The smaller set a driver needs about another kart. It leaves out the node and edge distance,
// which getKartPose works out.
bool KartAIView::getKartNeighbour(int32_t kartIndex, AIKartNeighbour& out) const {
  const Kart* kart = m_system != nullptr && kartIndex >= 0 ? m_system->getKart(kartIndex) : nullptr;
  if (kart == nullptr) return false;
  out = AIKartNeighbour{};
  out.velocity = vec3(kart->getPhysics().getLinearVelocity());
  out.teleporting = kart->wasResetThisFrame();
  out.hitReaction = kart->getHitReaction() != 0;
  out.heldPowerup = kart->getPowerupModule().heldKind;
  out.tailwindOpen = kart->getTailwindEffect().active;
  if (const Entrant* entrant = kart->getEntrant()) out.team = entrant->team;
  return true;
}

float KartAIView::getHeadingError(int32_t kartIndex) const {
  const Kart* kart = m_system != nullptr && kartIndex >= 0 ? m_system->getKart(kartIndex) : nullptr;
  const TrackSpaceVolume* node = kart != nullptr ? kart->getProgress().getCurrentVolume() : nullptr;
  if (node == nullptr) return 0.0f;
  const KtVector4& f = kart->getPhysics().getTransform().col[2];
  const KtVector4& nf = node->getStartTransform().col[2];
  // The plain difference can jump by a full turn where headings wrap, so remainder brings it into
  // -pi to pi. A kart at 3.0 and a node at -3.0 differ by 6.0, which becomes about -0.28: the
  // short way round. A kart without a node reports 0, just like a perfectly aligned one.
  return std::remainder(KtVector3::heading(vec3(f)) - KtVector3::heading(vec3(nf)), 6.2831853f);
}

float KartAIView::getTuning(int32_t kartIndex, AITuning key) const {
  const Kart* kart = m_system != nullptr && kartIndex >= 0 ? m_system->getKart(kartIndex) : nullptr;
  const uint32_t k = static_cast<uint32_t>(key);
  // The range test on k must come before the table read. All three failures return 0, which a
  // caller can't tell from a parameter that really is 0.
  if (kart == nullptr || k >= static_cast<uint32_t>(AITuning::kCount) || m_tuningSlots[k] == KartParam::kCount) return 0.0f;
  return kart->getParameters().getFloat(m_tuningSlots[k]);
}

float KartAIView::sampleTuning(int32_t kartIndex, AITuning key, float x) const {
  const Kart* kart = m_system != nullptr && kartIndex >= 0 ? m_system->getKart(kartIndex) : nullptr;
  const uint32_t k = static_cast<uint32_t>(key);
  if (kart == nullptr || k >= static_cast<uint32_t>(AITuning::kCount) || m_tuningSlots[k] == KartParam::kCount) return 0.0f;
  // Samples one class's curve at x, or gives 0 when the value has no control points.
  const auto at = [x](const GameValue* value) {
    const GameValueControlCurve* curve = GameValueCurve::getControlPoints(value);
    return curve != nullptr ? GameValueCurve::sample(*curve, x) : 0.0f;
  };
  const KartParam::Slot slot = m_tuningSlots[k];
  const float first = at(KartClassParameters::getValue(slot, 0));
  if (!KartParam::hasTwoClasses(slot)) return first;
  // Both classes are sampled first and the results blended, not the curves themselves. With 10
  // from class 0, 14 from class 1 and a classBlend of 0.25 this gives 11. The blend is the one
  // applyLevel sets on the kart.
  return first + kart->getParameters().classBlend * (at(KartClassParameters::getValue(slot, 1)) - first);
}

// Tells only whether something lies between the two points; the hit's details are dropped. False
// also covers a missing kart or physics world. Although const, it changes the kart's boxes for the
// length of the query, so nothing may return between switching them off and on again, or other
// rays would pass through this kart.
bool KartAIView::castRay(int32_t kartIndex, const KtVector3& from, const KtVector3& to) const {
  Kart* kart = m_system != nullptr && kartIndex >= 0 ? m_system->getKart(kartIndex) : nullptr;
  if (kart == nullptr || kart->getPhysicsWorld() == nullptr) return false;
  KtPhysicsRayQuery query;
  query.setWorld(kart->getPhysicsWorld());
  KtPhysicsRayResult hit;
  // the kart's own boxes stay out of the ray
  if (kart->getPhysics().worldBox != nullptr) kart->getPhysics().worldBox->setRayQueryable(0);
  if (kart->getPhysics().kartBox != nullptr) kart->getPhysics().kartBox->setRayQueryable(0);
  const int32_t found = query.castRay(KtVector4{from.x, from.y, from.z, 1.0f}, KtVector4{to.x, to.y, to.z, 1.0f}, hit, KartPhysics::kRayGroup);
  if (kart->getPhysics().worldBox != nullptr) kart->getPhysics().worldBox->setRayQueryable(1);
  if (kart->getPhysics().kartBox != nullptr) kart->getPhysics().kartBox->setRayQueryable(1);
  return found != 0;
}

// Expects a node that isn't null and room for max entries in out; getTrackObjects checks the
// pointers before calling.
uint32_t KartAIView::trackSpaceObjectsOf(const TrackSpaceVolume* node, AITrackObject* out, uint32_t max) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < node->trackSpaceObjects.count() && n < max; ++i) {
    const TrackSpaceObjectEntry* object = node->trackSpaceObjects[i];
    if (object == nullptr) continue;
    AITrackObject& o = out[n++];
    o = trackObjectAt(object->transform);
    // the kind is the state the drivers judge: jumps (0) and boost pads (3) draw them, obstacles (2) repel
    o.state = object->type;
    o.kind = object->type;
    // the overlap box's half extents are five times the dimensions
    const KtVector4& d = object->dimensions;
    // This is the half diagonal, a sphere around the whole box. Dimensions (3, 4, 0) have length 5
    // and give a radius of 25, matching half extents of 15, 20 and 0.
    o.radius = 5.0f * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  }
  return n;
}

// Fills out in two stages: first what the node or the mover manager knows for the category, then
// what the registered sources add behind it. n runs through both, so max limits the total. A
// category without a branch here gets its entries from the sources alone.
uint32_t KartAIView::getTrackObjects(uint32_t category, const TrackSpaceVolume* node, AITrackObject* out, uint32_t max) const {
  if (node == nullptr || out == nullptr) return 0;
  uint32_t n = 0;
  // The volume registries the race objects file themselves in; the movers by where they stand.
  const KtVector<RaceTrackObject*>* list = nullptr;
  if (category == static_cast<uint32_t>(AvoidanceCategory::kPickups)) list = &node->pickups;
  if (category == static_cast<uint32_t>(AvoidanceCategory::kStars)) list = &node->starPickups;
  if (category == static_cast<uint32_t>(AvoidanceCategory::kHazards)) n = moversInside(node, out, max);
  if (category == static_cast<uint32_t>(AvoidanceCategory::kBoostJumps)) n = trackSpaceObjectsOf(node, out, max);
  for (uint32_t i = 0; list != nullptr && i < list->count() && n < max; ++i) {
    const RaceTrackObject* object = (*list)[i];
    if (object == nullptr) continue;
    AITrackObject& o = out[n++];
    o = trackObjectAt(object->worldTransform);
    o.kind = object->kind;
    // Live values are read through pointers that may be null. An object without them counts as
    // state 0 and active.
    o.state = object->liveState != nullptr ? static_cast<int32_t>(*object->liveState) : 0;
    o.active = object->liveActive == nullptr || *object->liveActive != 0;
  }
  // Each source gets the space that is left and its answer is cut to that. With max 8 and 5
  // entries written, it is offered 3, and a return of 10 still counts as 3, which keeps max - n
  // from wrapping below zero.
  for (const AIObjectSource* source : m_sources)
    if (source != nullptr && n < max) n += std::min(source->getTrackObjects(category, node, out + n, max - n), max - n);
  return n;
}

// Projectiles come from the registered sources alone, appended in slot order under the same limit
// as in getTrackObjects.
uint32_t KartAIView::getProjectiles(KtVector3* out, uint32_t max) const {
  uint32_t n = 0;
  for (const AIObjectSource* source : m_sources)
    if (source != nullptr && out != nullptr && n < max) n += std::min(source->getProjectiles(out + n, max - n), max - n);
  return n;
}

float KartAIView::getGateReward(int32_t kartIndex, const AITrackObject& gate) const {
  float reward = gate.reward;
  for (const AIObjectSource* source : m_sources)
    if (source != nullptr && source->getGateReward(kartIndex, gate, reward)) return reward;
  // Falls back to the gate's own value and not to the local, which a source may have changed
  // before it declined. The first source that returns true decides, so slot order matters.
  return gate.reward;
}

// The first source that knows a price for this kart wins; without one the price is 0.
int32_t KartAIView::getGatedLanePrice(int32_t kartIndex) const {
  int32_t price = 0;
  for (const AIObjectSource* source : m_sources)
    if (source != nullptr && source->getGatedLanePrice(kartIndex, price)) return price;
  return 0;
}

int32_t KartAIView::getPitPrice() const {
  int32_t price = 0;
  for (const AIObjectSource* source : m_sources)
    if (source != nullptr && source->getPitPrice(price)) return price;
  return 0;
}

bool KartAIView::addObjectSource(const AIObjectSource* source) {
  if (source == nullptr) return false;
  // The whole list is searched before a slot is taken, because removal leaves holes. With A,
  // empty, C listed, adding C again must not fill the hole, or C's objects would be reported
  // twice. A repeat counts as success; false means null or no free slot.
  for (const AIObjectSource* listed : m_sources)
    if (listed == source) return true;
  for (const AIObjectSource*& slot : m_sources)
    if (slot == nullptr) return slot = source, true;
  return false;
}

// The slot is emptied and the others stay put, which keeps their order and is why each loop over
// m_sources tests for null. The view calls straight through these pointers, so a source has to be
// removed before it is destroyed.
void KartAIView::removeObjectSource(const AIObjectSource* source) {
  for (const AIObjectSource*& slot : m_sources)
    if (slot == source) slot = nullptr;
}

// Looks the manager up on first use and keeps it. A failed lookup isn't remembered, so the next
// call tries again. The exact type is compared before the cast, because the owner returns only a
// general subsystem pointer.
const MoverManagerSystem* KartAIView::movers() const {
  if (m_movers == nullptr && m_system != nullptr && m_system->owner != nullptr)
    if (GameSubsystem* system = m_system->owner->getMoverManagerSystem(); system != nullptr && system->getType() == &MoverManagerSystem::s_typeInfo)
      m_movers = static_cast<const MoverManagerSystem*>(system);
  return m_movers;
}

// Movers don't register with volumes, so the whole list is tested against the node on each call.
// Node must not be null.
uint32_t KartAIView::moversInside(const TrackSpaceVolume* node, AITrackObject* out, uint32_t max) const {
  const MoverManagerSystem* manager = movers();
  if (manager == nullptr) return 0;
  uint32_t n = 0;
  const KtVector<MoverBaseClass*>& list = manager->getMovers();
  for (uint32_t i = 0; i < list.count() && n < max; ++i) {
    const MoverBaseClass* mover = list[i];
    KtVector4 now, before;
    // a mover a kart destroyed is hidden and untouchable until it comes back
    if (mover == nullptr || mover->disabledByHit != 0 || !mover->getPositions(now, before)) continue;
    if (!node->contains(KtVector4{now.x, now.y, now.z, 1.0f})) continue;
    AITrackObject& o = out[n++];
    o = AITrackObject{};
    o.position = {now.x, now.y, now.z, 0.0f};
    // The step between the two positions, not divided by any time, so it is a distance and not a
    // speed.
    o.moved = {now.x - before.x, now.y - before.y, now.z - before.z, 0.0f};
    KtVector4 lo, hi;
    KtMatrix4 shape;
    if (mover->getLocalBounds(lo, hi, shape)) {
      const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
      // Half the diagonal of the local bounds: extents of 2, 4 and 4 have a diagonal of 6 and give
      // 3. Without bounds the radius keeps its default.
      o.radius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
    }
  }
  return n;
}

TrackSpaceVolume* KartAIView::getNextNode(const TrackSpaceVolume* node) const { return node != nullptr ? node->next : nullptr; }

bool KartAIView::getBoundaryPlane(const TrackSpaceVolume* node, uint32_t i, KtVector3& normal, float& offset) const {
  if (node == nullptr || i > 1) return false;
  // boundary 0 lies on the node's lateral side (up x forward), boundary 1 opposite
  const KtVector4& lateral = node->getStartTransform().col[0];
  for (uint32_t side = 0; side < 2; ++side) {
    const KtVector4& plane = node->getTrackSidePlane(side);
    const float length = std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
    if (!(length > 0.0f)) continue;
    const float along = plane.x * lateral.x + plane.y * lateral.y + plane.z * lateral.z;
    // The sides are matched by direction, not by their order in the node. With lateral (1, 0, 0),
    // a normal of (-1, 0, 0) gives along = -1, so it is passed over for i = 0 and accepted for i =
    // 1.
    if ((i == 0) != (along > 0.0f)) continue;
    normal = {plane.x / length, plane.y / length, plane.z / length, 0.0f};
    // The offset is divided by the same length as the normal, which keeps the plane where it was:
    // (0, 0, 2) with 10 becomes (0, 0, 1) with 5.
    offset = plane.w / length;
    return true;
  }
  return false;
}

void KartAIView::resetKart(int32_t kartIndex, const KtMatrix4& transform) {
  Kart* kart = m_system != nullptr && kartIndex >= 0 ? m_system->getKart(kartIndex) : nullptr;
  if (kart == nullptr) return;
  KtMatrix4 at = transform;
  at.col[3].w = 1.0f;  // the immediate-reset marker is the AI's; the kart takes a plain transform
  kart->resetTo(at);
  kart->notePlacement(Kart::kDriverReset);
}

uint32_t KartAIView::getBranches(const TrackSpaceVolume* node, AIBranch* out, uint32_t max) const {
  // Branches are reported only from the main route; a node already on a branch gives none.
  if (node == nullptr || node->list == nullptr || node->list->type != TrackSpaceVolumeList::kMain) return 0;
  uint32_t n = 0;
  for (TrackSpaceVolume* first : node->branchStarts) {
    const TrackSpaceVolumeList* route = first->list;
    if (n == max) break;
    if (route == nullptr) continue;
    AIBranch& b = out[n++];
    b = AIBranch{};
    b.node = first;
    b.kind = route->type;
    b.mainFlag = route->main != 0;
    for (const TrackSpaceProperty* property : route->properties) {
      if (property->type != TrackSpaceProperty::kAiHint) continue;
      const auto* hint = static_cast<const Property_AiHint*>(property);
      // hasUsage separates a route without the hint from one whose hint value is 0. If a route
      // carries several, the last one stands.
      if (hint->hint == AIHintSet::kShortcutUsage) b.hasUsage = true, b.usage = hint->value;
    }
  }
  return n;
}

bool KartAIView::getRouteInfo(const TrackSpaceVolume* node, AIRouteInfo& out) const {
  const TrackSpaceVolumeList* route = node != nullptr ? node->list : nullptr;
  if (route == nullptr) return false;
  out = AIRouteInfo{};
  out.kind = route->type;
  out.main = route->main, out.boost = route->boost, out.boost2 = route->boost2;
  out.vip = route->vip, out.containsVip = route->containsVip, out.aiRecovery = route->aiRecovery;
  out.line = route->aiLine;
  return true;
}

// With a node, the kart's progress moves to it; with null, progress is found again from where the
// kart stands.
void KartAIView::setKartRoute(int32_t kartIndex, const TrackSpaceVolume* node) {
  Kart* kart = m_system != nullptr && kartIndex >= 0 ? m_system->getKart(kartIndex) : nullptr;
  if (kart == nullptr || kart->getProgress().trackSpace == nullptr) return;
  // A branch's first volumes overlap the main route's, and progress keeps to the route of the
  // volume it is in: without the move it would never leave the main route.
  TrackSpaceVolume* volume = node != nullptr ? const_cast<TrackSpaceVolume*>(node)
                                             : kart->getProgress().trackSpace->findVolumeAt(kart->getWorldTransform()->col[3], nullptr, 1);
  // If the position lies in no volume, the kart keeps the one it had.
  if (volume != nullptr) kart->getProgress().setVolume(volume, 0);
}

void KartAIView::clearHeldPowerup(int32_t kartIndex) {
  if (Kart* kart = m_system != nullptr && kartIndex >= 0 ? m_system->getKart(kartIndex) : nullptr) kart->getPowerupModule().clearHeldPowerup();
}

bool KartAIView::getLevelInputs(AILevelInputs& out) const {
  // Without entrants it returns false and leaves out untouched.
  if (m_system == nullptr || EntrantIterator::begin().get() == nullptr) return false;
  out = AILevelInputs{};
  // Entrants beyond kMaxRacers are left out, which keeps racerCount inside the array.
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr && out.racerCount < AILevelInputs::kMaxRacers; it.next()) {
    const Entrant* entrant = it.get();
    AILevelInputs::Racer& racer = out.racers[out.racerCount++];
    racer.entrantId = entrant->id;
    racer.player = entrant->player != nullptr;
    racer.kartIndex = entrant->slotIndex;  // each entrant is driven by the driver of its slot
    // the players in entrant order stand in for the players system's iterator
    if (racer.player) out.players[out.playerCount++] = entrant->id;
  }
  out.networkSession = NetworkMessaging::get().isSessionActive();
  if (const UiFlowManager* flow = UiFlowManager::instance()) out.levels[0] = flow->playerLevel, out.levels[1] = flow->eventDifficulty;
  if (const RaceSettingsStore* store = RaceSettingsStore::get()) out.raceMode = static_cast<int32_t>(store->getCurrent().raceMode);
  return true;
}

// Finds the entrant by slot index, the same number getLevelInputs reports as kartIndex, and does
// nothing if there is no match. It goes through the entrants and not m_system, so the skill is
// stored even for an entrant that has no kart yet.
void KartAIView::applyLevel(int32_t kartIndex, float skill, float classBlend, int32_t starStart) {
  Entrant* entrant = nullptr;
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr && entrant == nullptr; it.next())
    if (it.get()->slotIndex == kartIndex) entrant = it.get();
  if (entrant == nullptr) return;
  entrant->aiSkill = skill;
  if (entrant->kart != nullptr) entrant->kart->getParameters().classBlend = classBlend;
  // Negative values are raised to 0 before the cast, since -1 would turn into 4294967295 as
  // unsigned. The amount is written only where localOwner is set.
  if (entrant->currencies.localOwner != 0) entrant->currencies.setValue(3, static_cast<uint32_t>(starStart > 0 ? starStart : 0));
}
