// The loading state's placement steps: which files the game values ask for, their group in the
// load's batch, and reading them from the asset manager once loaded.
#include "race/placement/placement_asset_files.h"
#include "race/placement/world_object_placement_system.h"

#include "base/app/kt_application.h"
#include "base/app/kt_application_module.h"
#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "framework/file_groups.h"
#include "framework/game_module.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/race_settings.h"
#include "storage/manager/kt_storage_system.h"
#include "world/loading/kt_world_control_module.h"

#include <cstring>

namespace {
// Decides which placement files a load needs and carries them from game values to placed objects.
// prepareLoad collects the race mode, performance tier and track names in a Request, has the
// groups worked out from it, and adds them to the loader's batch. Once that batch is loaded,
// loadPlacements reads the files through the asset manager; it does nothing when no groups were
// prepared.
struct Request {
  char mode[64] = {};
  char base[64] = {};
  char modeFile[64] = {};
  char perfFile[64] = {};
  bool hasMode = false;
  bool hasPerf = false;
};

// Keeps at most 63 characters and cuts the rest. strncpy writes no terminator when the text fills
// the space, hence the explicit one; null becomes empty text.
void copyText(char (&out)[64], const char* text) {
  std::strncpy(out, text != nullptr ? text : "", sizeof(out) - 1);
  out[sizeof(out) - 1] = '\0';
}

const char* textOf(const GameValueEntry* entry) { return GameValueString::read(entry->value); }

// The current event's race mode and track; "Race" on "default" without settings.
void readEvent(Request& request, const char*& track) {
  uint32_t mode = 0;
  track = "default";
  if (RaceSettingsStore* store = RaceSettingsStore::get()) {
    mode = store->getCurrent().raceMode;
    track = store->getCurrent().trackName;
  }
  // A mode number beyond the known names becomes "Race" instead of indexing past the table.
  copyText(request.mode, WorldObjectPlacementSystem::placementModeName(
                             mode < RaceSettings::kKnownModes ? RaceSettings::kKnownModeNames[mode] : "Race"));
}

void readRequest(Request& request) {
  const char* track = nullptr;
  readEvent(request, track);
  // The track's name serves as the base until the track's own entry is found below, so a missing
  // entry or missing game values still leave a base.
  copyText(request.base, track);
  const GameValueDatabase* values = GameValueDatabase::instance();
  if (values == nullptr) {
    KtLog::outputArgs("GAME", "WOPS: no game values, placing nothing\n");
    return;
  }
  uint8_t found = 0;
  GameValueCollection modeView = GameValueCollection(values, "racemodes", "RaceMode").findInstanceByName(request.mode, &found);
  if (found != 0 && modeView.hasChildCollection("WOPS")) {
    GameValueCollection wops = GameValueCollection::initChild(modeView, "WOPS").getInstance(0);
    request.hasMode = wops.isValid();
    if (request.hasMode) copyText(request.modeFile, textOf(wops.getField("file_name")));
  }
  const char* tier = WorldObjectPlacementSystem::tierName(static_cast<uint32_t>(KtApplication::performanceTier()));
  // Cleared before each search, so that an earlier hit cannot pass for a result of this one.
  found = 0;
  GameValueCollection perf = GameValueCollection(values, "wops.performance_groups", "PerformanceGroup").findInstanceByName(tier, &found);
  request.hasPerf = found != 0 && perf.isValid();
  if (request.hasPerf) copyText(request.perfFile, textOf(perf.getField("file_name")));
  found = 0;
  GameValueCollection entry = GameValueCollection(values, "tracks.Tracks", "Track").findInstanceByName(track, &found);
  if (found != 0) copyText(request.base, textOf(entry.getField("base")));
}

// Without a world control module no group counts as known.
bool groupKnown(void* context, const char* group) {
  auto* control = static_cast<KtWorldControlModule*>(context);
  return control != nullptr && control->isAssetGroupKnown(group);
}
} // namespace

bool WorldObjectPlacementSystem::prepareLoad(FileGroupSystem* groups, int32_t batch) {
  Request request;
  readRequest(request);
  KtLog::outputArgs("GAME", "WOPS: mode %s file \"%s\"%s, tier file \"%s\"%s, base \"%s\"\n", request.mode,
                    request.modeFile, request.hasMode ? "" : " (none)", request.perfFile,
                    request.hasPerf ? "" : " (none)", request.base);
  // The request's pointers lead into the local buffers above, so they are valid only until this
  // function returns.
  LoadRequest load;
  load.baseName = request.base;
  // Null stands for no mode file at all; a mode entry whose file name is empty passes empty text
  // instead.
  load.raceModeFileName = request.hasMode ? request.modeFile : nullptr;
  load.perfFileName = request.hasPerf ? request.perfFile : nullptr;
  // Cleared before anything can fail, so a load without placement groups does not inherit the old
  // ones.
  if (groups != nullptr) groups->clearBatch(batch);  // the previous load's groups
  if (!prepareLoad(load, &groupKnown, owner != nullptr ? owner->getKtWorldControlModule() : nullptr)) {
    KtLog::outputArgs("GAME", "WOPS: no placement groups\n");
    return false;
  }
  // The loop ends at the first null group. Without a group system the names are only logged, and
  // the result is still true.
  for (uint32_t i = 0; const char* group = getGroup(i); ++i) {
    if (groups == nullptr) KtLog::outputArgs("GAME", "WOPS: group %s\n", group);
    else if (groups->addNamedGroup(batch, group) == 0) KtLog::outputArgs("GAME", "WOPS: group %s joins batch %d\n", group, batch);
    // a group that cannot join is logged there; the race runs without its objects
  }
  return true;
}

void WorldObjectPlacementSystem::loadPlacements() {
  if (getGroupCount() == 0) return;
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  // A missing module or another kind of storage system gives null here, and the source below then
  // finds no files.
  auto* storage = application != nullptr ? dynamic_cast<KtStorageSystem*>(application->getStorageSystem()) : nullptr;
  // Being local, the source releases any asset still open when this function returns, even after a
  // read that ended early.
  PlacementAssetFiles files(storage != nullptr ? storage->getAssetManager() : nullptr);
  // The error is logged and goes no further; the caller gets no sign of it.
  if (KtErrorCode code = loadPlacements(files))
    KtLog::outputArgs("GAME", "WOPS: placement ended early (%s)\n", KtError::name(code));
}

// Resets only the found flags; the group list is not touched here.
void WorldObjectPlacementSystem::releaseFiles() {
  for (bool& found : m_found) found = false;
}
