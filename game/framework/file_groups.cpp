// File groups: the twelve content batches and their elements.
#include "file_groups.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "database/database.h"
#include "database/event_database_entries.h"
#include "environment_load_steps.h"
#include "game_module.h"
#include "game_services.h"
#include "skid_mark_steps.h"
#include "gamevalues/game_value.h"
#include "gamevalues/game_value_database.h"
#include "world/loading/kt_world_control_module.h"
#include "world/locale/kt_locale_module.h"
#include "world/ui/kt_ui_module.h"

#include <cstdio>

// Loads and unloads the game's content in numbered batches, each an ordered list of elements.
// build() fills the batches; loadBatch and unloadBatch merely start the first or last element, and
// update() must then be called repeatedly to poll the requests and move on to the next one.
// Elements answer through their state and failed fields, which the batch reads to choose its next
// step and to report its own state. Batches only point to their elements; m_owned is the list by
// which the system frees them.
KT_DEFINE_TYPE(FileGroupSystem, "FileGroupSystem", &GameSubsystem::s_typeInfo);

namespace {
KtWorldControlModule* worldControlOf(GameModule* game) {
  return game != nullptr ? game->getKtWorldControlModule() : nullptr;
}

// The environment's load steps; null when the game area did not install the environment.
EnvironmentLoadSteps* environmentOf(GameModule* game) {
  return game != nullptr ? environmentLoadStepsOf(game->getEnvironmentSystem()) : nullptr;
}

// One list of requests at a time per element; a refused start is a failure at once.
KtAsyncRequestList* newRequests(KtIAllocPool* pool) { return ktPoolNew<KtAsyncRequestList>(pool, pool); }

// Starts a group's load or unload into a fresh request list; a group the asset-group data does
// not define starts no request and so counts as done. On a refusal the list is gone again and
// the code is returned: nothing will ever finish, so the caller's element ends there.
KtErrorCode startGroup(GameModule* game, const char* name, bool loading, KtIAllocPool* pool,
                       KtAsyncRequestList*& requests) {
  KtLog::outputArgs("GAME", "File groups: %s group %s\n", loading ? "loading" : "unloading", name);
  // A list left from an earlier start is freed here, since the pointer is about to be overwritten.
  ktPoolDelete(pool, requests);
  requests = newRequests(pool);
  KtWorldControlModule* control = worldControlOf(game);
  KtErrorCode code = requests == nullptr ? KtError::setLast(KtErr::kNoMemory) : 0;
  if (code == 0 && control == nullptr) code = KtError::setLast(KtErr::kMissingObject);
  if (code == 0 && control->isAssetGroupKnown(name))
    code = loading ? control->loadAssetGroup(name, requests) : control->unloadAssetGroup(name, requests);
  if (code == 0) return 0;
  KtLog::outputArgs("GAME", "File groups: group %s was refused (%s)\n", name, KtError::name(code));
  ktPoolDelete(pool, requests);
  requests = nullptr;
  return code;
}

// What a finished request list says: 36 still pending, else the list's final code.
KtErrorCode poll(KtAsyncRequestList*& requests, KtIAllocPool* pool) {
  if (requests == nullptr) return 0;
  const KtErrorCode status = requests->getStatus();
  if (status == KtErr::kPending) return status;
  // The list is freed only once it is no longer pending. The null pointer afterwards means that
  // nothing runs, which a further poll reports as success.
  ktPoolDelete(pool, requests);
  requests = nullptr;
  return status;
}
} // namespace

// ---- asset groups ----

void AssetGroupElement::releaseRequests() {
  ktPoolDelete(allocator, requests);
  requests = nullptr;
}

// The caller sets the busy state before this call, because a refusal overwrites it with kUnloaded.
// A refused unload does not count as failed, but it too ends as unloaded, so the batch never waits
// for a request that was not started.
void AssetGroupElement::start(GameModule* game, bool loading) {
  if (startGroup(game, name, loading, allocator, requests) == 0) return;
  if (loading) failed = 1;
  state = kUnloaded;
}

void AssetGroupElement::load(GameModule* game) {
  if (state != kUnloaded) return;
  state = kLoading;
  failed = 0;
  start(game, true);
}

void AssetGroupElement::unload(GameModule* game) {
  // A group that may not be unloaded is just marked so, in whatever state it is; no request goes
  // out, and a later load asks for the group again.
  if (!unloadable) {
    state = kUnloaded;
    return;
  }
  if (state != kLoaded) return;
  state = kUnloading;
  start(game, false);
}

void AssetGroupElement::update(float) {
  if (state != kLoading && state != kUnloading) return;
  const KtErrorCode status = poll(requests, allocator);
  if (status == KtErr::kPending) return;
  if (status != 0) {
    // As in start(), only a load can fail the element; an unload that ends with an error still
    // leaves it unloaded.
    if (state == kLoading) failed = 1;
    state = kUnloaded;
    return;
  }
  state = state == kLoading ? kLoaded : kUnloaded;
}

// Keeps its own copy of the name, so the caller's string may be short-lived. The base constructor
// receives the address of copy before the text is there: it may keep the pointer but must not read
// through it yet.
NamedAssetGroupElement::NamedAssetGroupElement(const char* groupName, bool canUnload, KtIAllocPool* allocator)
    : AssetGroupElement(copy, allocator) {
  (void)KtString::copyBounded(copy, groupName != nullptr ? groupName : "", sizeof(copy));
  unloadable = canUnload;
}

// ---- game values, UI, environment ----

void GameValueDataElement::load(GameModule*) {
  if (state != kUnloaded) return;
  state = kLoaded;
  if (GameValueDatabase* values = GameValueDatabase::instance()) values->onMainDataLoaded();
}

void GameValueDataElement::unload(GameModule*) {
  // The values themselves are not touched; the reset state lets the next load announce the data
  // again.
  if (state == kLoaded) state = kUnloaded;
}

// build() puts this element last in its batches, so the groups before it are loaded when the
// colour grading is resolved and the UI starts to render.
void UiRefreshElement::load(GameModule* game) {
  if (state != kUnloaded) return;
  if (EnvironmentLoadSteps* environment = environmentOf(game)) environment->onRenderPostLoad();
  KtUIModule* ui = game != nullptr ? game->getKtUIModule() : nullptr;
  // A UI that is not ready is left alone, and the element still counts as loaded; it tries again
  // only after an unload.
  if (ui != nullptr && ui->isReadyToRender()) ui->startRendering();
  state = kLoaded;
}

void UiRefreshElement::unload(GameModule*) {
  if (state == kLoaded) state = kUnloaded;
}

void EnvironmentElement::load(GameModule* game) {
  if (state != kUnloaded) return;
  state = kLoaded;
  if (game == nullptr) return;
  // Mode 0 drives the environment's materials, any other mode the skid marks'. build() uses 0 in
  // batch 3 and 1 in batch 4; only mode 0 has an unload step.
  if (mode == 0) {
    if (EnvironmentLoadSteps* environment = environmentOf(game)) environment->onRenderLoad();
  } else if (SkidMarkSteps* skids = skidMarkStepsOf(game->getKartSkidMarksSystem())) {
    skids->reloadMaterials();
  }
}

void EnvironmentElement::unload(GameModule* game) {
  if (state != kLoaded) return;
  state = kUnloaded;
  if (mode == 0 && game != nullptr)
    if (EnvironmentLoadSteps* environment = environmentOf(game)) environment->onRenderUnload();
}

void ColourGradingElement::load(GameModule* game) {
  // The race settings must name the track before this runs. For a track "bay" the group is
  // "bay_colourgrading" and the material file "cd_bay.material".
  const char* track = CurrentRaceSettings::getCurrent().trackName;
  std::snprintf(groupName, sizeof(groupName), "%s_colourgrading", track);
  char material[256];
  std::snprintf(material, sizeof(material), "vaid://vyr_package/materials/environments/cd_%s.material", track);
  materialId = KtHash::md5Id64(material);
  // Only the id is handed over here; the UiRefreshElement at the end of the same batch has it
  // resolved, once the group is loaded.
  if (EnvironmentLoadSteps* environment = environmentOf(game)) environment->setColourGrading(track, materialId);
  AssetGroupElement::load(game);
}

// ---- kart assets ----

KartAssetsElement::~KartAssetsElement() { ktPoolDelete(allocator, requests); }

// Only records which variant is wanted; advance() and update() do the work in steps. With the
// standard variant loaded and the mirrored one wanted, advance() starts unloading the standard
// one, and update() starts the mirrored load when that has finished.
void KartAssetsElement::load(GameModule* game) {
  m_game = game;
  wanted = CurrentRaceSettings::getCurrent().mirrored ? kMirrored : kStandard;
  advance();
}

void KartAssetsElement::unload(GameModule* game) {
  m_game = game;
  wanted = kNone;
  advance();
}

void KartAssetsElement::advance() {
  if (requests != nullptr) return;  // the running request decides what comes next
  if (wanted == current) {
    state = wanted == kNone ? kUnloaded : kLoaded;
    return;
  }
  if (current == kNone) {
    failed = 0;
    startRequest(true, wanted);
  } else {
    startRequest(false, current);
  }
}

void KartAssetsElement::startRequest(bool loading, int32_t variant) {
  state = loading ? kLoading : kUnloading;
  unloadingCurrent = !loading;
  if (startGroup(m_game, nameOf(variant), loading, allocator, requests) == 0) return;
  // Here a refused unload counts as a failure too. current keeps its value, so the next advance()
  // starts from the same variant.
  failed = 1;
  state = kUnloaded;
}

void KartAssetsElement::update(float) {
  if (requests == nullptr) return;
  const KtErrorCode status = poll(requests, allocator);
  if (status == KtErr::kPending) return;
  if (status != 0) {
    failed = 1;
    state = kUnloaded;
    return;
  }
  if (!unloadingCurrent) {
    current = wanted;
    state = kLoaded;
    return;
  }
  current = kNone;
  if (wanted == kNone) {
    state = kUnloaded;
    return;
  }
  // Started in the same update that saw the unload end: the state goes straight to kLoading, and
  // the batch never sees a kUnloaded that would make it step backwards.
  startRequest(true, wanted);
}

// ---- world ----

void WorldElement::load(GameModule* game) {
  if (state != kUnloaded) return;
  // Set before start(), so that a callback arriving while start() still runs finds the load under
  // way and its result is not overwritten.
  state = kLoading;
  failed = 0;
  const char* name = "frontend_world";
  // Outside a race load the front-end world is used. In one, a track the database does not know
  // serves as the file name itself, while a known track gives its base's file name; without a base
  // the name is empty and the load fails below.
  if (UiFlow::instance().flowMode == UiFlow::kLoadRace) {
    const char* track = CurrentRaceSettings::getCurrent().trackName;
    Database* database = Database::instance();
    TrackDatabaseEntry* entry = database != nullptr ? database->findTrack(track) : nullptr;
    if (entry == nullptr) name = track;
    else name = entry->base != nullptr ? GameValueString::read(entry->base->file_name->value) : "";
  }
  (void)KtString::copyBounded(worldName, name, sizeof(worldName));
  KtWorldControlModule* control = worldControlOf(game);
  KtWorldLifetime* lifetime = control != nullptr ? control->getWorldLifetime() : nullptr;
  if (worldName[0] == 0 || lifetime == nullptr) {
    KtLog::outputArgs("GAME", "File groups: no world to start (%s)\n", worldName[0] == 0 ? "no file name" : "no world control");
    failed = 1;
    state = kUnloaded;
    return;
  }
  (void)control->disallowExit();  // reported where it failed; the world still starts
  (void)lifetime->start(worldName, KtWorldLoadedCallback::fromMember(this, &WorldElement::onManualDone),
                        KtWorldLoadedCallback::fromMember(this, &WorldElement::onStreamingDone));  // both delegates hear a failure
}

// Success here is not enough to finish: the element becomes loaded only through onStreamingDone.
void WorldElement::onManualDone(KtErrorCode code) {
  if (code == 0) return;
  failed = 1;
  state = kUnloaded;
}

void WorldElement::onStreamingDone(KtErrorCode code) {
  if (code != 0) {
    failed = 1;
    state = kUnloaded;
    return;
  }
  // onManualDone may already have ended the load as failed; a later success must not turn that
  // into loaded.
  if (state == kLoading) state = kLoaded;
}

void WorldElement::unload(GameModule* game) {
  if (state != kLoaded) return;
  state = kUnloading;
  KtWorldControlModule* control = worldControlOf(game);
  KtWorldLifetime* lifetime = control != nullptr ? control->getWorldLifetime() : nullptr;
  if (lifetime == nullptr) {
    // Called directly, since no stop will report back; the element still reaches kUnloaded and the
    // batch can go on.
    onStopped(KtErr::kMissingObject);
    return;
  }
  (void)lifetime->stop(KtWorldLoadedCallback::fromMember(this, &WorldElement::onStopped));  // done hears it
}

void WorldElement::onStopped(KtErrorCode code) {
  // A stop that fails leaves no world of ours to wait for: the batch must not hang on it.
  if (code != 0) KtLog::outputArgs("GAME", "File groups: world %s did not stop cleanly (%s)\n", worldName, KtError::name(code));
  state = kUnloaded;
  worldName[0] = 0;
}

// ---- batches ----

FileGroupBatch::FileGroupBatch(int32_t batchId, GameModule* game, KtIAllocPool* pool)
    : id(batchId), owner(game), elements(pool) {
  (void)elements.setCapacity(0, KtVector<FileElement*>::kUnbounded);  // no memory until the first add
}

KtErrorCode FileGroupBatch::add(FileElement* element) {
  KT_FAIL_IF(elements.append(element) != 0, KtErr::kNoMemory, "File groups: batch %d cannot grow", id);
  return 0;
}

bool FileGroupBatch::all(int32_t state) const {
  for (const FileElement* e : elements)
    if (e->state != state) return false;
  return true;
}

void FileGroupBatch::startLoad() {
  // A batch that is loaded, or partly so, ignores the call; an empty one has nothing to start.
  if (elements.isEmpty() || !all(FileElement::kUnloaded)) return;
  current = 0;
  elements[0]->load(owner);
}

void FileGroupBatch::startUnload() {
  if (elements.isEmpty() || !all(FileElement::kLoaded)) return;
  // Unloading runs from the last element to the first, so an element goes before the groups it was
  // loaded after.
  current = static_cast<int32_t>(elements.count()) - 1;
  elements[current]->unload(owner);
}

void FileGroupBatch::update(float dt) {
  // -1 means that the batch is idle.
  if (current < 0) return;
  for (FileElement* e : elements) e->update(dt);
  const int32_t state = elements[current]->state;
  // The direction is not stored: the current element's state gives it. Loaded moves on to the next
  // element, unloaded back to the previous one, and a busy state waits. One step is taken per
  // call, so three elements that load at once need three updates: two to load the second and
  // third, one to go idle.
  if (state == FileElement::kLoaded) {
    if (++current >= static_cast<int32_t>(elements.count())) current = -1;
    else elements[current]->load(owner);
  } else if (state == FileElement::kUnloaded) {
    // This serves an unload and also a failed load: when element 3 ends as unloaded, elements 2, 1
    // and 0 are unloaded in turn. The failed mark stays on element 3.
    if (--current < 0) current = -1;
    else elements[current]->unload(owner);
  }
}

int32_t FileGroupBatch::getState() const {
  // An empty batch counts as loaded, so waiting for it ends at once; build() leaves batches 6, 8
  // and 9 empty. A mixture of loaded and unloaded elements is busy.
  if (elements.isEmpty() || all(FileElement::kLoaded)) return FileGroupSystem::kBatchLoaded;
  return all(FileElement::kUnloaded) ? FileGroupSystem::kBatchUnloaded : FileGroupSystem::kBatchBusy;
}

int32_t FileGroupBatch::hasFailed() const {
  for (const FileElement* e : elements)
    if (e->failed) return 1;
  return 0;
}

void FileGroupBatch::clearFailed() {
  for (FileElement* e : elements) e->failed = 0;
}

// ---- the system ----

FileGroupSystem::~FileGroupSystem() { destroy(); }

// Indices 0 to 12 without a group of their own share the standard fonts. Outside that range the
// result is null, and build() then adds no language fonts.
const char* FileGroupSystem::fontGroupFor(int32_t languageIndex) {
  switch (languageIndex) {
    case 6: return "ui_fonts_japanese";
    case 7: return "ui_fonts_russian";
    case 8: return "ui_fonts_polish";
    case 12: return "ui_fonts_korean";
    default: return languageIndex >= 0 && languageIndex <= 12 ? "ui_fonts_standard" : nullptr;
  }
}

KtErrorCode FileGroupSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  m_pool = maps != nullptr ? maps->findPool("UPDATE", "UI") : nullptr;
  m_requestPool = maps != nullptr ? maps->findPool("UPDATE", "GAME_FILE_ELEMENT_LOADING") : nullptr;
  KtIAllocPool* heap = owner != nullptr ? owner->getHeap() : nullptr;
  // Each pool falls back to the owner's heap separately, so one may be missing from the map
  // without affecting the other.
  if (m_pool == nullptr) m_pool = heap;
  if (m_requestPool == nullptr) m_requestPool = heap;
  return initialiseWith(m_pool);
}

KtErrorCode FileGroupSystem::initialiseWith(KtIAllocPool* pool) {
  m_pool = pool;
  // Keeps a request pool that initialise() has found; a direct caller gets one pool for both uses.
  if (m_requestPool == nullptr) m_requestPool = pool;
  KT_FAIL_IF(m_pool == nullptr, KtErr::kMissingObject, "File groups: no pool");
  if (KtErrorCode code = build()) return code;
  for (int32_t id = 0; id < kBatchCount; ++id) m_lastState[id] = getBatchState(id);  // only changes are logged
  enabled = 1;
  return 0;
}

template <class T, class... Args>
KtErrorCode FileGroupSystem::addElement(FileGroupBatch* batch, Args&&... args) {
  T* element = ktPoolNew<T>(m_pool, static_cast<Args&&>(args)...);
  KT_FAIL_IF(element == nullptr, KtErr::kNoMemory, "File groups: no room for an element of batch %d", batch->id);
  if (m_owned->append(element) != 0) {
    // The element is in no list yet, so nothing else would free it.
    ktPoolDelete(m_pool, element);
    return KT_FAIL(KtErr::kNoMemory, "File groups: no room to keep an element of batch %d", batch->id);
  }
  return batch->add(element);  // a dropped element is still freed at shutdown
}

KtErrorCode FileGroupSystem::addGroups(FileGroupBatch* batch, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (KtErrorCode code = addElement<AssetGroupElement>(batch, name, m_requestPool)) return code;
  return 0;
}

// On a failure, what was made so far stays in place until destroy() frees it. The order of the
// calls is the load order within a batch.
KtErrorCode FileGroupSystem::build() {
  m_batches = ktPoolNew<KtVector<FileGroupBatch*>>(m_pool, m_pool);
  KT_FAIL_IF(m_batches == nullptr || m_batches->setCapacity(kBatchCount, kBatchCount) != 0, KtErr::kNoMemory,
             "File groups: no room for the batches");
  m_owned = ktPoolNew<KtVector<FileElement*>>(m_pool, m_pool);
  KT_FAIL_IF(m_owned == nullptr || m_owned->setCapacity(64, KtVector<FileElement*>::kUnbounded) != 0,
             KtErr::kNoMemory, "File groups: no room for the elements");
  for (int32_t id = 0; id < kBatchCount; ++id) {
    FileGroupBatch* batch = ktPoolNew<FileGroupBatch>(m_pool, id, owner, m_pool);
    KT_FAIL_IF(batch == nullptr, KtErr::kNoMemory, "File groups: no room for batch %d", id);
    (void)m_batches->append(batch);  // room for all twelve was made above
  }
  KtLocaleModule* locale = owner != nullptr ? owner->getKtLocaleModule() : nullptr;
  // The language is read once, here: a later change does not alter the fonts in batch 0. Without a
  // locale module index 0 gives the standard fonts.
  const char* fonts = fontGroupFor(locale != nullptr ? locale->getLanguageIndex() : 0);
  FileGroupBatch* const* b = m_batches->begin();
  KtErrorCode code = addGroups(b[0], {"application", "ui_fonts"});
  if (code == 0 && fonts != nullptr) code = addGroups(b[0], {fonts});
  if (code == 0)
    code = addGroups(b[0], {"ui_scenes_core", "ui_scenes_core_ipad", "ui_scenes_core_iphone4", "ui_scenes_core_iphone5",
                            "gamevaluedata"});
  // Follows the "gamevaluedata" group, so the database is told only after that group has loaded.
  if (code == 0) code = addElement<GameValueDataElement>(b[0]);
  if (code == 0) code = addElement<UiRefreshElement>(b[0]);
  if (code == 0)
    code = addGroups(b[1], {"ui_scenes_persistent", "ui_scenes_persistent_ipad", "ui_scenes_persistent_iphone4",
                            "ui_scenes_persistent_iphone5"});
  if (code == 0) code = addElement<UiRefreshElement>(b[1]);
  if (code == 0) code = addGroups(b[2], {"ui_scenes_frontend"});
  if (code == 0) code = addElement<UiRefreshElement>(b[2]);
  if (code == 0) code = addGroups(b[3], {"generic_particles", "environment_assetgroup"});
  // Comes after its asset group, because the materials are made when this element loads.
  if (code == 0) code = addElement<EnvironmentElement>(b[3], 0);
  if (code == 0) code = addGroups(b[3], {"ribbons", "tyremarks_materials", "kart_assets"});
  if (code == 0) code = addElement<EnvironmentElement>(b[4], 1);
  if (code == 0) code = addElement<KartAssetsElement>(b[5], "kart_assets_standard", "kart_assets_mirrored", m_requestPool);
  if (code == 0) code = addElement<ColourGradingElement>(b[7], m_requestPool);
  if (code == 0) code = addGroups(b[7], {"weapon_templates", "spawning_objects"});
  if (code == 0) code = addElement<WorldElement>(b[7]);
  if (code == 0)
    code = addGroups(b[7], {"ui_scenes_ingame", "ui_scenes_ingame_ipad", "ui_scenes_ingame_iphone4",
                            "ui_scenes_ingame_iphone5", "sequence_cameras", "grid_kart_assets"});
  if (code == 0) code = addElement<UiRefreshElement>(b[7]);
  if (code == 0) code = addGroups(b[10], {"perk_data"});
  if (code == 0)
    code = addGroups(b[11], {"ui_scenes_ingame", "ui_scenes_ingame_ipad", "ui_scenes_ingame_iphone4",
                             "ui_scenes_ingame_iphone5"});
  if (code == 0) code = addElement<UiRefreshElement>(b[11]);
  return code;
}

KtErrorCode FileGroupSystem::update(float dt) {
  // There are no batches before initialisation or after shutdown.
  if (m_batches == nullptr) return 0;
  for (FileGroupBatch* batch : *m_batches) {
    batch->update(dt);
    const int32_t state = batch->getState();
    if (state == m_lastState[batch->id]) continue;
    m_lastState[batch->id] = state;
    static const char* const kNames[] = {"unloaded", "loaded", "busy"};
    KtLog::outputArgs("GAME", "File groups: batch %d %s%s\n", batch->id, kNames[state],
                      batch->hasFailed() ? " (failed)" : "");
  }
  return 0;
}

KtErrorCode FileGroupSystem::shutdown() {
  destroy();
  return 0;
}

// Frees the batches, then the elements they pointed to. The pointers are set to null, so the
// destructor's call after shutdown() does nothing.
void FileGroupSystem::destroy() {
  if (m_batches != nullptr) {
    for (FileGroupBatch* batch : *m_batches) ktPoolDelete(m_pool, batch);
    ktPoolDelete(m_pool, m_batches);
    m_batches = nullptr;
  }
  if (m_owned != nullptr) {
    for (FileElement* element : *m_owned) ktPoolDelete(m_pool, element);
    ktPoolDelete(m_pool, m_owned);
    m_owned = nullptr;
  }
}

// Meant for an empty or unloaded batch: beside loaded elements the new one would make a mixture
// that neither loadBatch nor unloadBatch accepts.
KtErrorCode FileGroupSystem::addNamedGroup(int32_t id, const char* name) {
  FileGroupBatch* batch = findBatch(id);
  KT_FAIL_IF(batch == nullptr || m_owned == nullptr, KtErr::kMissingObject, "File groups: no batch %d", id);
  return addElement<NamedAssetGroupElement>(batch, name, true, m_requestPool);
}

void FileGroupSystem::clearBatch(int32_t id) {
  FileGroupBatch* batch = findBatch(id);
  if (batch == nullptr || batch->count() == 0) return;
  if (batch->getState() != kBatchUnloaded) {
    KtLog::warning("GAME", "File groups: batch %d is in use and keeps its entries\n", id);
    return;
  }
  for (FileElement* element : batch->elements) {
    for (uint32_t i = 0; i < m_owned->count(); ++i) {
      if ((*m_owned)[i] != element) continue;
      // Taken off the list before it is freed, or destroy() would free it a second time.
      m_owned->remove(i);
      break;
    }
    ktPoolDelete(m_pool, element);
  }
  // Drops the pointers to the freed elements; from now on the batch is empty and so reads as
  // loaded.
  batch->clear();
}

FileGroupBatch* FileGroupSystem::findBatch(int32_t id) const {
  if (m_batches == nullptr || id < 0 || id >= static_cast<int32_t>(m_batches->count())) return nullptr;
  return (*m_batches)[static_cast<uint32_t>(id)];
}

void FileGroupSystem::loadBatch(int32_t id) {
  FileGroupBatch* batch = findBatch(id);
  if (batch == nullptr) return;
  KtLog::outputArgs("GAME", "File groups: loading batch %d\n", id);
  batch->startLoad();
}

void FileGroupSystem::unloadBatch(int32_t id) {
  FileGroupBatch* batch = findBatch(id);
  if (batch == nullptr) return;
  KtLog::outputArgs("GAME", "File groups: unloading batch %d\n", id);
  batch->startUnload();
}

int32_t FileGroupSystem::getBatchState(int32_t id) const {
  const FileGroupBatch* batch = findBatch(id);
  // An unknown id reads as unloaded, unlike an empty batch.
  return batch != nullptr ? batch->getState() : kBatchUnloaded;
}

bool FileGroupSystem::isEmpty(int32_t id) const {
  const FileGroupBatch* batch = findBatch(id);
  return batch != nullptr && batch->count() == 0;
}

bool FileGroupSystem::hasFailed(int32_t id) const {
  const FileGroupBatch* batch = findBatch(id);
  return batch != nullptr && batch->hasFailed() != 0;
}

void FileGroupSystem::clearFailed(int32_t id) {
  if (FileGroupBatch* batch = findBatch(id)) batch->clearFailed();
}
