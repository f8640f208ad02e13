// AI world system: owns the AI lines and tuning, counts the shortcut timers down and steps the
// lines' preparation every frame.
#include "ai/ai_world_system.h"

#include "ai/ai_abilities.h"
#include "ai/ai_avoidance.h"
#include "ai/ai_dynamic_difficulty.h"
#include "ai/ai_route_source.h"
#include "ai/ai_shortcut_event_node.h"
#include "ai/ai_spline_data_component.h"
#include "ai/ai_spline_set.h"
#include "ai/spline.h"
#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/gamevalues/game_value_database.h"
#include "game_module.h"
#include "logic/events/kt_event_module.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_game_object_definitions.h"

#include <algorithm>

// Runs the shared AI state through the subsystem's life: pools are looked up and objects created
// at initialise, tuning is loaded at activate, timers and line preparation advance in update, and
// shutdown releases it all. The line set is the exception to that order, since a track space may
// hand over routes or lines before initialise; it is then made on demand and kept. Two track space
// messages build and clear the route lines. Queries for nearby lines go over the track's line and
// the set's three families, and merge the results into one sorted list.
KT_DEFINE_TYPE(AIWorldSystem, "AIWorldSystem", &GameSubsystem::s_typeInfo);

GameSubsystem* AIWorldSystem::make(KtIAllocPool* heap) { return ktPoolNew<AIWorldSystem>(heap, heap); }

namespace {
// Set by the constructor, so the system made last is the one get() returns.
AIWorldSystem* g_aiWorld = nullptr;
constexpr const char* kPostInitialiseEvent = "TRACKSPACEPOSTINITIALISE";
constexpr const char* kPreUninitialiseEvent = "TRACKSPACEPREUNINITIALISE";

// The nearest point of the spline: from the volume's grid cell when it has one, else by a walk
// over every segment.
AINearbySpline nearestOn(Spline& spline, const KtVector4& position, TrackSpaceVolume* volume) {
  // The hint stays at its default here, and the fallback walk relies on that to start at the
  // line's beginning.
  SplineQuery query;
  query.position = {position.x, position.y, position.z, 0.0f};
  query.volume = volume;
  SplinePoint point;
  AINearbySpline found;
  if (!spline.findNearestInGrid(query, point)) {
    // The fallback starts from a fresh point, so the comparison below can tell whether the walk
    // wrote anything.
    point = SplinePoint{};
    (void)spline.findNearestFromHint(query, point);  // nothing accepted early: the whole line is walked
    // The walk's return value reports early acceptance, not whether a point was found, so the
    // untouched default distance serves as the sign of an empty result. The caller then sees a
    // null spline.
    if (point.distanceSquared == SplinePoint{}.distanceSquared) return found;
  }
  found.spline = &spline;
  found.distanceAlong = point.distance;
  found.point = {point.point.x, point.point.y, point.point.z, 0.0f};
  found.distanceSquared = point.distanceSquared;
  return found;
}

// Any link absent from owner to builder gives null, which postInitialise and shutdown take as
// nothing to register with.
KtGameObjectDefinitions* definitionsOf(GameModule* owner) {
  KtGameObjectBuilderModule* builder = owner != nullptr ? owner->getKtGameObjectBuilderModule() : nullptr;
  return builder != nullptr ? builder->getDefinitions() : nullptr;
}
} // namespace

AIWorldSystem::AIWorldSystem(KtIAllocPool* heap)
    : m_heap(heap),
      m_trackSpacePostInitialise(MessageDelegate::Callback::fromMember(this, &AIWorldSystem::onTrackSpacePostInitialise)),
      m_trackSpacePreUninitialise(MessageDelegate::Callback::fromMember(this, &AIWorldSystem::onTrackSpacePreUninitialise)) {
  // A negative timer is at rest: update leaves it alone and isShortcutOpen reports it open. All
  // shortcuts thus start open.
  std::fill(std::begin(m_shortcutTimers), std::end(m_shortcutTimers), -1.0f);
  g_aiWorld = this;
}

// The delegates go first, because their handlers use m_splines and the bus holds pointers to these
// members.
AIWorldSystem::~AIWorldSystem() {
  unsubscribe();
  destroyOwned();
  // Destroying an older system must not hide a newer one that has replaced it.
  if (g_aiWorld == this) g_aiWorld = nullptr;
}

AIWorldSystem* AIWorldSystem::get() { return g_aiWorld; }

KtErrorCode AIWorldSystem::initialise() {
  if (KtErrorCode code = GameSubsystem::initialise()) return code;
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  // Both pools are looked up before anything is created, so a failure here leaves no objects
  // behind and enabled unchanged.
  KtIAllocPool* systemPool = maps != nullptr ? maps->findPool("UPDATE", "AI_SYSTEM") : nullptr;
  KtIAllocPool* aiPool = maps != nullptr ? maps->findPool("UPDATE", "AI") : nullptr;
  KT_FAIL_IF(systemPool == nullptr || aiPool == nullptr, KtErr::kMissingObject, "AIWorldSystem: no heap %s in UPDATE",
             systemPool == nullptr ? "AI_SYSTEM" : "AI");
  if (KtErrorCode code = create(systemPool, aiPool)) return code;
  enabled = 1;
  return 0;
}

KtErrorCode AIWorldSystem::create(KtIAllocPool* systemPool, KtIAllocPool* aiPool) {
  std::fill(std::begin(m_shortcutTimers), std::end(m_shortcutTimers), -1.0f);
  m_systemPool = systemPool;
  m_aiPool = aiPool;
  // A set made by a hand-over before initialise stays, with its line.
  if (m_splines == nullptr && (m_splines = ktPoolNew<AISplineSet>(systemPool, aiPool)) != nullptr) m_splinesPool = systemPool;
  // Each object is made only when absent, so calling create again keeps those that exist. If one
  // cannot be made, the others stay owned and destroyOwned releases them later.
  if (m_abilities == nullptr) m_abilities = ktPoolNew<AIAbilities>(systemPool);
  if (m_avoidance == nullptr) m_avoidance = ktPoolNew<AIAvoidanceSettings>(systemPool);
  if (m_dds == nullptr) m_dds = ktPoolNew<AIDynamicDifficulty>(systemPool);
  KT_FAIL_IF(m_splines == nullptr || m_abilities == nullptr || m_avoidance == nullptr || m_dds == nullptr,
             KtErr::kMissingObject, "AIWorldSystem: no room for the AI's lines and tuning");
  subscribe();
  return 0;
}

KtErrorCode AIWorldSystem::postInitialise() {
  KtGameObjectDefinitions* definitions = definitionsOf(owner);
  if (definitions == nullptr || m_systemPool == nullptr) return GameSubsystem::postInitialise();
  // A null m_systemPool means create has not run; registration is then skipped without an error.
  const KtErrorCode code = definitions->registerComponentFactory(&AISplineDataComponent::factory(this), m_systemPool);
  KT_FAIL_IF(code != 0, KtErr::kMissingObject, "AIWorldSystem: the AISplineData factory is not registered (%d)",
             static_cast<int32_t>(code));
  // Shutdown unregisters only when this is set, so a failed or skipped registration is never
  // undone.
  m_factoryRegistered = true;
  return GameSubsystem::postInitialise();
}

void AIWorldSystem::activate() { loadTuning(GameValueDatabase::instance()); }

void AIWorldSystem::loadTuning(const GameValueDatabase* database) {
  if (database == nullptr) return;  // the tuning keeps its zero defaults
  if (m_abilities != nullptr) m_abilities->load(database);
  if (m_avoidance != nullptr) m_avoidance->load(database);
  if (m_dds != nullptr) m_dds->load(database);
}

KtErrorCode AIWorldSystem::update(float dt) {
  if (KtErrorCode code = GameSubsystem::update(dt)) return code;
  ++m_frame;
  // A timer stops once it falls below zero. Closed for 2 seconds at a dt of 0.5, it reaches 0 on
  // the fourth update and counts as open, goes to -0.5 on the fifth and stays there.
  for (float& timer : m_shortcutTimers)
    if (timer >= 0.0f) timer -= dt;
  if (m_splines != nullptr && m_splines->update()) {
    // m_frame was raised before this step, so the first possible ready frame is 1 and 0 can keep
    // meaning "not yet".
    m_readyFrame = m_frame;
    logReady();
  }
  return 0;
}

void AIWorldSystem::logReady() const {
  // Families 0, 1 and 2 are racing lines, pit lanes and shortcuts. The track's own line is not
  // listed, as it is measured outside this build.
  for (uint32_t family = 0; family < 3; ++family) {
    const uint32_t count = family == 0 ? m_splines->getRacingLineCount()
                                       : (family == 1 ? m_splines->getPitLaneCount() : m_splines->getShortcutCount());
    for (uint32_t i = 0; i < count; ++i) {
      const Spline* line = family == 0 ? m_splines->getRacingLine(i)
                                       : (family == 1 ? m_splines->getPitLane(i) : m_splines->getShortcut(i));
      KtLog::outputArgs("GAME", "AIWorldSystem: line %s kind %d%s, length %.2f, %u segments, %u grid cells\n",
                        line->getName(), line->getKind(), line == m_splines->getMainLine() ? " (main)" : "",
                        static_cast<double>(line->getLength()), line->getSegmentCount(), line->getGridCellCount());
    }
  }
  KtLog::outputArgs("GAME", "AIWorldSystem: the AI lines are ready at frame %u\n", m_frame);
}

KtErrorCode AIWorldSystem::shutdown() {
  // Unregistering needs the owner's definitions, so it comes before the base class shuts down.
  std::fill(std::begin(m_shortcutTimers), std::end(m_shortcutTimers), -1.0f);
  KtGameObjectDefinitions* definitions = definitionsOf(owner);
  if (m_factoryRegistered && definitions != nullptr)
    (void)definitions->unregisterComponentFactory(&AISplineDataComponent::factory(this));
  m_factoryRegistered = false;
  unsubscribe();
  destroyOwned();
  return GameSubsystem::shutdown();
}

void AIWorldSystem::destroyOwned() {
  if (m_splines != nullptr) {
    m_splines->setRouteSource(nullptr);  // the track space may already be gone
    // The set goes back to the pool it was made on, which is m_heap when a hand-over came before
    // initialise, while the other three objects come from m_systemPool.
    ktPoolDelete(m_splinesPool, m_splines);
  }
  m_splines = nullptr;
  ktPoolDelete(m_systemPool, m_abilities);
  ktPoolDelete(m_systemPool, m_avoidance);
  ktPoolDelete(m_systemPool, m_dds);
  m_abilities = nullptr;
  m_avoidance = nullptr;
  m_dds = nullptr;
}

void AIWorldSystem::subscribe() {
  MessageSystem* bus = MessageSystem::get();
  // A nonzero hash means the delegate is already on the bus; without this test a second create
  // would subscribe it twice.
  if (bus == nullptr || m_trackSpacePostInitialise.hash != 0) return;
  // A failed subscription is only logged, so initialise still succeeds. When the first one fails,
  // the second is not tried.
  if (bus->subscribe(kPostInitialiseEvent, &m_trackSpacePostInitialise) != 0 ||
      bus->subscribe(kPreUninitialiseEvent, &m_trackSpacePreUninitialise) != 0)
    KtLog::warning("GAME", "AIWorldSystem: not told of the track space\n");
}

void AIWorldSystem::unsubscribe() {
  MessageSystem* bus = MessageSystem::get();
  for (MessageDelegate* delegate : {&m_trackSpacePostInitialise, &m_trackSpacePreUninitialise}) {
    if (bus != nullptr && delegate->hash != 0) bus->unsubscribe(delegate->hash, delegate);
    // The hash is cleared even without a bus, so a later subscribe starts afresh.
    delegate->hash = 0;
  }
}

// The route lines are made from whatever route source is set at this moment, so setRouteSource
// must come before the message.
void AIWorldSystem::onTrackSpacePostInitialise(MessageRecord*) {
  if (m_splines != nullptr) m_splines->buildRouteLines();
}

void AIWorldSystem::onTrackSpacePreUninitialise(MessageRecord*) {
  if (m_splines != nullptr) m_splines->clearRouteLines();
}

void AIWorldSystem::resetKartSlots() {
  for (AIWorldKartSlot& slot : m_kartSlots) slot = AIWorldKartSlot{};
}

void AIWorldSystem::setKartSlot(uint32_t index, const AIWorldKartSlot& slot) {
  if (index < kKartSlots) m_kartSlots[index] = slot;
}

// The set is created here even before initialise, so the track space need not wait for this
// system.
void AIWorldSystem::setRouteSource(AIRouteSource* routes) {
  if (ensureSplineSet() == 0) m_splines->setRouteSource(routes);
}

AIRouteSource* AIWorldSystem::getRouteSource() const { return m_splines != nullptr ? m_splines->getRouteSource() : nullptr; }

bool AIWorldSystem::loadSplineData(KtIXmlReader& reader) {
  return ensureSplineSet() == 0 && m_splines->loadRacingLines(reader);
}

void AIWorldSystem::clearSplineData() {
  if (m_splines != nullptr) m_splines->clearRacingLines();
}

// Zero already counts as open; the next update with a positive dt takes the timer below zero,
// where it rests.
void AIWorldSystem::openShortcut(int32_t index) {
  if (index >= 0 && index < static_cast<int32_t>(kShortcuts)) m_shortcutTimers[index] = 0.0f;
}

void AIWorldSystem::closeShortcut(int32_t index, float seconds) {
  if (index >= 0 && index < static_cast<int32_t>(kShortcuts)) m_shortcutTimers[index] = seconds;
}

// An index outside the range is reported open, so a caller with no shortcut number is not held
// back.
bool AIWorldSystem::isShortcutOpen(int32_t index) const {
  return index < 0 || index >= static_cast<int32_t>(kShortcuts) || m_shortcutTimers[index] <= 0.0f;
}

uint32_t AIWorldSystem::findNearbySplines(const KtVector4& position, float radiusSquared, AINearbySpline* out, uint32_t max,
                                          TrackSpaceVolume* volume) const {
  if (out == nullptr || m_splines == nullptr) return 0;
  // The cap applies on top of the caller's max, so out needs room for no more than the smaller of
  // the two.
  max = std::min(max, kMaxNearbySplines);
  uint32_t count = 0;
  auto consider = [&](Spline* spline) {
    if (spline == nullptr) return;
    const AINearbySpline found = nearestOn(*spline, position, volume);
    if (found.spline == nullptr || found.distanceSquared > radiusSquared) return;
    // Nearest first; when full, a nearer line pushes the farthest out.
    if (count == max && (max == 0 || out[max - 1].distanceSquared <= found.distanceSquared)) return;
    // When the list is full, the insertion starts at the last place and overwrites the farthest.
    // With max 3 and squared distances 4, 9, 25, a new 16 replaces 25 and gives 4, 9, 16. Equal
    // distances keep the order in which the lines were considered.
    uint32_t at = count < max ? count++ : max - 1;
    for (; at > 0 && out[at - 1].distanceSquared > found.distanceSquared; --at) out[at] = out[at - 1];
    out[at] = found;
  };
  // The track's line comes first and so wins ties against the families.
  consider(m_splines->getTrackLine());
  for (uint32_t i = 0; i < m_splines->getRacingLineCount(); ++i) consider(m_splines->getRacingLine(i));
  for (uint32_t i = 0; i < m_splines->getPitLaneCount(); ++i) consider(m_splines->getPitLane(i));
  for (uint32_t i = 0; i < m_splines->getShortcutCount(); ++i) consider(m_splines->getShortcut(i));
  return count;
}

KtErrorCode AIWorldSystem::ensureSplineSet() {
  if (m_splines != nullptr) return 0;
  // The pool is remembered because m_systemPool may be set later, and the set must be deleted from
  // the one it came from.
  m_splinesPool = m_systemPool != nullptr ? m_systemPool : m_heap;
  m_splines = ktPoolNew<AISplineSet>(m_splinesPool, m_aiPool != nullptr ? m_aiPool : m_heap);
  KT_FAIL_IF(m_splines == nullptr, KtErr::kNoMemory, "AIWorldSystem: no room for the AI's lines");
  return 0;
}

KtErrorCode AIWorldSystem::setRacingLine(const SplinePath& path) {
  if (KtErrorCode code = ensureSplineSet()) return code;
  // The old line goes before the new one is made, so a failure below leaves no track line rather
  // than the previous one.
  clearRacingLine();
  KtIAllocPool* pool = m_splines->getAllocator();
  Spline* line = ktPoolNew<Spline>(pool, pool);
  KT_FAIL_IF(line == nullptr, KtErr::kNoMemory, "AIWorldSystem: no room for the racing line");
  if (KtErrorCode code = line->buildFromPath(path, "racing_line", kSplineRacingLine, nullptr, nullptr)) {
    // Until setTrackLine takes it, the line belongs to this function and has to be released on
    // failure.
    ktPoolDelete(pool, line);
    return KT_FAIL(code, "AIWorldSystem: cannot copy the racing line");
  }
  line->computeDistances();  // sampled at once; the grid waits for the track's volumes
  m_splines->setTrackLine(line);
  return 0;
}

void AIWorldSystem::clearRacingLine() {
  if (m_splines != nullptr) m_splines->setTrackLine(nullptr);
}

Spline* AIWorldSystem::getTrackLine() const { return m_splines != nullptr ? m_splines->getTrackLine() : nullptr; }
