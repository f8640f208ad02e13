// Track-space system: owned objects, the name table, loading and unloading of splines and track
// spaces, the rendering-set references, and the announcement of a finished load.
#include "track/track_space_system.h"

#include "ai/ai_world_system.h"
#include "ai/spline.h"
#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "game_data_store_gvdb.h"
#include "game_module.h"
#include "message_system.h"
#include "track/environment/rendering_parameter_set.h"
#include "track/track_space.h"
#include "track/track_space_component.h"
#include "track/track_space_spline_set.h"
#include "track/track_space_volume.h"
#include "ui/utils/spline_path.h"
#include "ui/utils/utils.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_game_object_definitions.h"

// Owns the two track spaces, the spline set, the rendering-set lists and the name table, and runs
// their loading and unloading. initialise finds the heaps, has create make the objects, then
// connects the AI world and the game values. Splines are loaded or borrowed first, then each track
// space is read or built and finalised, and track space 0 is filed with the AI's racing line.
// update announces a finished load once the m_loadFinished flag is up. The unload methods undo
// each stage, and destroyOwned takes everything down in an order that respects who still refers to
// whom.
KT_DEFINE_TYPE(TrackSpaceSystem, "TrackSpaceSystem", &GameSubsystem::s_typeInfo);

namespace {
// The most recently constructed system; its destructor empties the slot.
TrackSpaceSystem* s_instance = nullptr;

// Creates components with the system they were registered for.
class TrackSpaceComponentFactory : public KtGameComponentFactory {
public:
  TrackSpaceComponentFactory() : KtGameComponentFactory(TrackSpaceComponent::s_typeInfo) {}
  KtGameComponent* createComponent() override { return ktPoolNew<TrackSpaceComponent>(owner, system); }
  TrackSpaceSystem* system = nullptr;
};
// Both factories are registered and unregistered by address, so they must outlive the
// registration.
TrackSpaceComponentFactory s_componentFactory;
KtGameComponentFactoryOf<TrackSpaceObject> s_objectFactory;
} // namespace

GameSubsystem* TrackSpaceSystem::make(KtIAllocPool* heap) { return ktPoolNew<TrackSpaceSystem>(heap); }
TrackSpaceSystem* TrackSpaceSystem::getInstance() { return s_instance; }

// Counts the lists of this type in track space 0 with an index from 0 to 15 that hold volumes and
// carry none of the three flags. If indices 0, 1 and 2 have volumes and 1 is marked vip, the
// result is 2.
uint32_t TrackSpaceSystem::countRequirementChains(uint32_t type) const {
  const TrackSpace* space = getTrackSpace(0);
  if (space == nullptr) return 0;
  uint32_t count = 0;
  for (uint32_t i = 0; i < 16; ++i) {
    const TrackSpaceVolumeList* list = space->findVolumeList(type, i);
    if (list == nullptr || space->getVolumeCount(type, i) == 0) continue;
    // a chain that requirements, the AI's recovery or the VIP route keep apart is not one to take
    if (list->excludeFromRequirements == 0 && list->aiRecovery == 0 && list->vip == 0) ++count;
  }
  return count;
}

float TrackSpaceSystem::firstListLength() const {
  const TrackSpace* space = getTrackSpace(0);
  return space != nullptr ? space->getVolumeListLength(0, 0) : 0.0f;
}

TrackSpaceSystem::TrackSpaceSystem() { s_instance = this; }

TrackSpaceSystem::~TrackSpaceSystem() {
  destroyOwned();
  // A system constructed later may already hold the slot, and then it must keep it.
  if (s_instance == this) s_instance = nullptr;
}

KtErrorCode TrackSpaceSystem::initialise() {
  if (KtErrorCode code = GameSubsystem::initialise()) return code;
  // Each lookup falls through to null when the one before it found nothing, so a missing owner,
  // application or map manager all end in the single failure below. Past that check owner is known
  // to be set.
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  KtIAllocPool* modules = maps != nullptr ? maps->findPool("UPDATE", "SYSTEM_MODULES") : nullptr;
  KtIAllocPool* trackSpace = maps != nullptr ? maps->findPool("UPDATE", "TRACK_SPACE") : nullptr;
  KT_FAIL_IF(modules == nullptr || trackSpace == nullptr, KtErr::kMissingObject,
             "TrackSpaceSystem: no heap %s in UPDATE", modules == nullptr ? "SYSTEM_MODULES" : "TRACK_SPACE");
  if (KtErrorCode code = create(trackSpace, modules)) return code;
  // This has to follow create, because setAIWorld offers trackSpaces[0] as the route source and
  // setGameValues writes into the track spaces.
  setAIWorld(dynamic_cast<AIWorldSystem*>(owner->getAIWorldSystem()));
  m_worldObjects = owner->getKtWorldObjectModule();
  if (GameDataStoreGVDB* store = owner->getGameDataStoreGVDB()) setGameValues(store->getDatabase());
  enabled = 1;
  return 0;
}

KtErrorCode TrackSpaceSystem::create(KtIAllocPool* trackSpaceHeap, KtIAllocPool* moduleHeap) {
  // Must run before the heap members change, since it deletes the old objects through the heaps
  // they came from.
  destroyOwned();
  m_trackSpaceHeap = trackSpaceHeap;
  m_moduleHeap = moduleHeap;
  m_splineSet = ktPoolNew<TrackSpaceSplineSet>(trackSpaceHeap, trackSpaceHeap, this);
  trackSpaces[0] = ktPoolNew<TrackSpace>(moduleHeap, trackSpaceHeap, this, 0u);
  trackSpaces[1] = ktPoolNew<TrackSpace>(moduleHeap, trackSpaceHeap, this, 1u);
  for (auto*& sets : m_sets)
    if ((sets = ktPoolNew<KtVector<RenderingParameterSet*>>(moduleHeap, trackSpaceHeap)) != nullptr)
      (void)sets->setCapacity(0, KtVector<RenderingParameterSet*>::kUnbounded);
  // The objects are all attempted first and checked together, so one destroyOwned clears up
  // whatever part was made.
  bool made = m_splineSet != nullptr && trackSpaces[0] != nullptr && trackSpaces[1] != nullptr;
  for (auto* sets : m_sets) made = made && sets != nullptr;
  if (!made) {
    destroyOwned();
    return KT_FAIL(KtErr::kNoMemory, "TrackSpaceSystem: no room for the track spaces");
  }
  // Covers an AI world set before this call; when none is set yet, setAIWorld makes the connection
  // later.
  if (m_aiWorld != nullptr) m_aiWorld->setRouteSource(trackSpaces[0]);
  return 0;
}

// The pointer is kept in the track spaces, not in the system, so it must be given again after
// create has made new ones.
void TrackSpaceSystem::setGameValues(const GameValueDatabase* values) {
  for (TrackSpace* space : trackSpaces)
    if (space != nullptr) space->gameValues = values;
}

void TrackSpaceSystem::setAIWorld(AIWorldSystem* ai) {
  // Works on the old m_aiWorld, so it must come before the pointer is replaced.
  withdrawRoutes();
  m_aiWorld = ai;
  if (m_aiWorld != nullptr && trackSpaces[0] != nullptr) m_aiWorld->setRouteSource(trackSpaces[0]);
}

// The pointer comparison stands before getRouteSource, so an AI world that has gone is not
// dereferenced. A route source that is not track space 0 is left in place.
void TrackSpaceSystem::withdrawRoutes() {
  // Only while that AI world still lives (it clears the process's slot when it goes).
  if (m_aiWorld != nullptr && m_aiWorld == AIWorldSystem::get() && trackSpaces[0] != nullptr &&
      m_aiWorld->getRouteSource() == trackSpaces[0])
    m_aiWorld->setRouteSource(nullptr);
}

// Runs from create, shutdown and the destructor, so pointers are nulled as their objects go and a
// repeated call finds nothing to delete. Routes are withdrawn first, while trackSpaces[0] still
// exists.
void TrackSpaceSystem::destroyOwned() {
  withdrawRoutes();
  // The track spaces first: their rendering properties release their sets into the lists.
  for (TrackSpace*& space : trackSpaces) {
    ktPoolDelete(m_moduleHeap, space);
    space = nullptr;
  }
  // Misc first, lighting last; sets others still hold (fixed properties) go with their lists.
  for (uint32_t i = 5; i-- > 0;) {
    // i runs 4, 3, 2, 1, 0: the loop tests before it decrements, so the unsigned counter is not
    // used after wrapping.
    if (m_sets[i] != nullptr)
      for (RenderingParameterSet* set : *m_sets[i]) RenderingParameterSets::destroy(set);
    ktPoolDelete(m_moduleHeap, m_sets[i]);
    m_sets[i] = nullptr;
  }
  ktPoolDelete(m_trackSpaceHeap, m_splineSet);
  m_splineSet = nullptr;
  freeNameTable();
}

KtErrorCode TrackSpaceSystem::postInitialise() {
  KtGameObjectBuilderModule* builder = owner != nullptr ? owner->getKtGameObjectBuilderModule() : nullptr;
  KtGameObjectDefinitions* definitions = builder != nullptr ? builder->getDefinitions() : nullptr;
  // Without a builder or heap, registration is skipped and this still counts as success.
  if (definitions == nullptr || m_trackSpaceHeap == nullptr) return 0;
  // Set before registering, because createComponent passes it to each component it makes.
  s_componentFactory.system = this;
  const KtErrorCode first = definitions->registerComponentFactory(&s_componentFactory, m_trackSpaceHeap);
  const KtErrorCode second = definitions->registerComponentFactory(&s_objectFactory, m_trackSpaceHeap);
  // One success is enough to make shutdown unregister; it then tries both factories.
  m_factoriesRegistered = first == 0 || second == 0;
  return second != 0 ? second : first;
}

KtErrorCode TrackSpaceSystem::update(float dt) {
  if (KtErrorCode code = GameSubsystem::update(dt)) return code;
  // The exchange reads and clears the flag in one step, so each raise is announced at most once
  // and one made during the announcement waits for the next update.
  if (m_loadFinished.exchange(0, std::memory_order_acq_rel) != 0) {
    for (uint32_t n = 0; n < 2; ++n) {
      const TrackSpace* space = trackSpaces[n];
      for (const TrackSpaceVolumeList* route : space->routes)
        KtLog::outputArgs("GAME", "TrackSpace %u: route kind %d index %u, %u volumes, length %.1f\n", n, route->type,
                          route->index, route->volumes.count(), space->getVolumeListLength(route->type, route->index));
    }
    m_announced = 1;
    MessageRecord record;
    if (MessageSystem* bus = MessageSystem::get()) bus->post(&record, kPostInitialiseEvent, sizeof(record));
    KtLog::outputArgs("GAME", "TrackSpaceSystem: %s posted\n", kPostInitialiseEvent);
  }
  if (debugDrawMode != 0 && m_splineSet != nullptr)
    for (const TrackSpaceSplineRecord* record : m_splineSet->trackSpaceSplines) {
      // A record that borrows the AI's spline has no knots of its own to draw.
      if (record->path == nullptr) continue;
      // Pit and shortcut lines have their own colours; main and unrecognised ones share the third.
      const uint32_t colour = record->type == 1 ? 0xff00ff00u : (record->type == 2 ? 0xffff0000u : 0xff00ffffu);
      // Joins neighbouring knots: 5 points give 4 lines, and fewer than 2 give none.
      for (uint32_t i = 1; i < record->path->getPointCount(); ++i)
        Utils::debugDrawLine(record->path->getPoint(i - 1).position, record->path->getPoint(i).position, colour,
                             "track_space.splines");
    }
  return 0;
}

KtErrorCode TrackSpaceSystem::shutdown() {
  KtGameObjectBuilderModule* builder = owner != nullptr ? owner->getKtGameObjectBuilderModule() : nullptr;
  KtGameObjectDefinitions* definitions = builder != nullptr ? builder->getDefinitions() : nullptr;
  if (m_factoriesRegistered && definitions != nullptr) {
    (void)definitions->unregisterComponentFactory(&s_componentFactory);  // absent is fine
    (void)definitions->unregisterComponentFactory(&s_objectFactory);
  }
  // Cleared so that a second shutdown does not unregister again.
  m_factoriesRegistered = false;
  destroyOwned();
  return GameSubsystem::shutdown();
}

// Called at the start of each load or build, because both unload methods free the table.
KtErrorCode TrackSpaceSystem::ensureNameTable() {
  if (nameTable != nullptr) return 0;
  nameTable = ktPoolNew<KtVector<Name>>(m_trackSpaceHeap, m_trackSpaceHeap);
  KT_FAIL_IF(nameTable == nullptr, KtErr::kNoMemory, "TrackSpaceSystem: no room for the name table");
  (void)nameTable->setCapacity(0, KtVector<Name>::kUnbounded);
  return 0;
}

void TrackSpaceSystem::freeNameTable() {
  ktPoolDelete(m_trackSpaceHeap, nameTable);
  nameTable = nullptr;
}

// Finds the name without regard to case, or adds it. On an empty table "Alpha" gives 0, "Beta" 1
// and "alpha" 0 again. The result is -1 without a table, without a name or when there is no room.
// An index holds until freeNameTable runs.
int32_t TrackSpaceSystem::getNameIndex(const char* name) {
  if (nameTable == nullptr || name == nullptr) return -1;
  for (uint32_t i = 0; i < nameTable->count(); ++i)
    if (KtString::compareNoCase((*nameTable)[i].text, name) == 0) return static_cast<int32_t>(i);
  Name entry;
  (void)KtString::copyBounded(entry.text, name, sizeof(entry.text));
  if (nameTable->append(entry) != 0) return -1;
  return static_cast<int32_t>(nameTable->count() - 1);
}

// The pointer leads into the table itself, so it must not be kept past an unload.
const char* TrackSpaceSystem::getName(int32_t index) const {
  if (nameTable == nullptr || index < 0 || static_cast<uint32_t>(index) >= nameTable->count()) return nullptr;
  return (*nameTable)[static_cast<uint32_t>(index)].text;
}

// Offers the AI the first main-route AI spline that has index 0 and a path, and tries no other
// even if that one is refused. Callers have already checked m_splineSet.
void TrackSpaceSystem::handRacingLineToAI() {
  if (m_aiWorld == nullptr) return;
  for (uint32_t i = 0; i < m_splineSet->getAiSplineCount(); ++i) {
    const TrackSpaceSplineRecord* record = m_splineSet->getAiSpline(i);
    if (record->type != 0 || record->index != 0 || record->path == nullptr) continue;
    // The flag is raised only when the AI took the line, so unloadSplines knows whether there is
    // one to clear.
    if (m_aiWorld->setRacingLine(*record->path) != 0) KtLog::warning("GAME", "TrackSpaceSystem: the AI keeps no racing line\n");
    else m_handedRacingLine = true;
    return;
  }
}

KtErrorCode TrackSpaceSystem::loadSplines(KtIXmlReader& reader) {
  KT_FAIL_IF(m_splineSet == nullptr, KtErr::kNotSetUp, "TrackSpaceSystem: splines loaded before initialise");
  if (KtErrorCode code = ensureNameTable()) return code;
  const KtErrorCode loadedCode = m_splineSet->load(reader);
  // Built even after a failed load, because the splines read before the failure stay in the set.
  // The racing line is handed over after this, with its path already built.
  const KtErrorCode built = m_splineSet->buildPaths();
  handRacingLineToAI();
  return loadedCode != 0 ? loadedCode : built;
}

// Nothing is handed to the AI here, since the default record already borrows the AI's own line.
KtErrorCode TrackSpaceSystem::buildDefaultSplines() {
  KT_FAIL_IF(m_splineSet == nullptr, KtErr::kNotSetUp, "TrackSpaceSystem: splines built before initialise");
  if (KtErrorCode code = ensureNameTable()) return code;
  const KtErrorCode built = m_splineSet->buildDefault();
  const KtErrorCode paths = m_splineSet->buildPaths();
  return built != 0 ? built : paths;
}

KtErrorCode TrackSpaceSystem::loadTrackSpace(uint32_t n, KtIXmlReader& reader) {
  TrackSpace* space = getTrackSpace(n);
  KT_FAIL_IF(space == nullptr, KtErr::kInvalid, "TrackSpaceSystem: no track space %u", n);
  if (KtErrorCode code = ensureNameTable()) return code;
  const KtErrorCode loadedCode = space->load(reader);
  // Finalised even when loading failed, so that what was read is completed; the load's code still
  // takes precedence in the result.
  const KtErrorCode finalised = space->finalise();
  fileRacingLine(n);
  return loadedCode != 0 ? loadedCode : finalised;
}

KtErrorCode TrackSpaceSystem::buildTrackSpace(uint32_t n) {
  TrackSpace* space = getTrackSpace(n);
  KT_FAIL_IF(space == nullptr, KtErr::kInvalid, "TrackSpaceSystem: no track space %u", n);
  if (KtErrorCode code = ensureNameTable()) return code;
  // Takes its routes from the spline set, so the splines must be loaded or borrowed beforehand.
  const KtErrorCode built = space->buildFromSplines();
  const KtErrorCode finalised = space->finalise();
  fileRacingLine(n);
  return built != 0 ? built : finalised;
}

// Only track space 0 is filed with the racing line; any other n returns at once. Callers have
// checked that the track space exists.
void TrackSpaceSystem::fileRacingLine(uint32_t n) {
  Spline* line = n == 0 && m_aiWorld != nullptr ? m_aiWorld->getTrackLine() : nullptr;
  if (line == nullptr) return;
  (void)line->setVolumeRange(trackSpaces[0], nullptr, nullptr);
  trackSpaces[0]->logLine(*line);
}

void TrackSpaceSystem::releaseLineGrids() {
  // The grids key on volumes about to go: emptied, so a later track's volumes never match them.
  Spline* racingLine = m_aiWorld != nullptr ? m_aiWorld->getTrackLine() : nullptr;
  if (racingLine != nullptr) (void)racingLine->setVolumeRange(nullptr, nullptr, nullptr);
  // The set is tested in the loop condition, so a missing one ends the loop before its count is
  // asked for.
  for (uint32_t i = 0; m_splineSet != nullptr && i < m_splineSet->getPowerupSplineCount(); ++i)
    (void)m_splineSet->getPowerupSpline(i)->setVolumeRange(nullptr, nullptr, nullptr);
}

void TrackSpaceSystem::unloadTrackSpace(uint32_t n) {
  // Must come before the reset and clear below, while the volumes the grids refer to still exist.
  if (n == 0) releaseLineGrids();
  if (TrackSpace* space = getTrackSpace(n)) {
    space->reset();
    space->clear();
  }
  // The names go whichever track space is unloaded, and the next load starts a new table from
  // index 0.
  freeNameTable();
}

void TrackSpaceSystem::unloadSplines() {
  if (m_splineSet != nullptr) {
    // Segments are released first, because clear deletes the paths that hold them.
    m_splineSet->releasePaths();
    m_splineSet->clear();
  }
  // Only a line the track gave the AI goes with the track.
  if (m_aiWorld != nullptr && m_handedRacingLine) m_aiWorld->clearRacingLine();
  m_handedRacingLine = false;
  freeNameTable();
}

RenderingParameterSet* TrackSpaceSystem::acquireRenderingSet(uint32_t kind, const char* file, const char* type,
                                                             const char* name) {
  // A set cannot be asked for without a name; file and type are optional, and an empty text for
  // either is passed on as null.
  if (name == nullptr || name[0] == 0) return nullptr;
  return RenderingParameterSets::acquire(kind, this, file != nullptr && file[0] != 0 ? file : nullptr,
                                         type != nullptr && type[0] != 0 ? type : nullptr, name, nullptr);
}

// Reading track space 0 is enough, as setGameValues gives both the same pointer.
const GameValueDatabase* TrackSpaceSystem::getGameValues() const {
  return trackSpaces[0] != nullptr ? trackSpaces[0]->gameValues : nullptr;
}

// The kind must match the set's own; a null set or one of another kind is ignored. The system
// passes itself as it did in acquireRenderingSet, so the two calls pair up.
void TrackSpaceSystem::releaseRenderingSet(uint32_t kind, RenderingParameterSet* set) {
  if (set != nullptr && set->kind == kind) (void)RenderingParameterSets::release(this, set);
}
