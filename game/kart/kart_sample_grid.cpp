// The program's grid and the test track's track spaces, and the race's maker, as the kart system reaches them.
#include "kart/kart_sample_grid.h"

#include "ai/ai_world_system.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_file.h"
#include "base/xml/kt_xml_reader.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "track/track_space_volume.h"
#include "kart/kart_race_driver.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "world/kt_component_init_context.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// Keeps the race's settings as process-wide state and builds the route that laps are counted on.
// The karts asked for and a mode's own field are held apart and settled into one count, which the
// spawn filter compares with the number ending a kart's name. The route comes from the track-space
// document, whose splines are read first, or from volumes laid along the centre line; both ways
// leave an existing main route alone. The race and log makers are function pointers, null until
// installed.
bool g_enabled = false;
int32_t g_modeField = 0;
int32_t g_askedKarts = KartSampleGrid::kDefaultKarts;
int32_t g_karts = KartSampleGrid::kDefaultKarts;
// A mode's field wins while it is above 0 and leaves the asked count untouched: 8 asked with a
// field of 2 gives 2, and a field of 0 brings back 8. Both setters must call this, as gridKarts()
// reads only the settled count.
void settleKarts() { g_karts = g_modeField > 0 ? g_modeField : g_askedKarts; }
KartSampleGrid::RaceMaker g_makeRace = nullptr;
KartSampleGrid::RaceMaker g_makeRaceLog = nullptr;
bool g_raceLog = false;
size_t g_raceBytes = 0;

// The test track's track space and splines, which the track writer writes beside its other files.
constexpr const char* kTrackSpaceFile = "data/tracks/kart_test/trackspace.xml";
constexpr const char* kSplineFile = "data/tracks/kart_test/splines.xml";
constexpr const char* kAiSplineFile = "data/tracks/kart_test/ai_splines.xml";

// The track's splines (the AI's racing line among them), read before the track space files them.
void loadSplineFile(TrackSpaceSystem& spaces) {
  KtFile file;
  // open gives 0 on success. A missing file costs only a warning, and loadTrackSpaces goes on to
  // the track spaces either way.
  if (file.open(kSplineFile, 0) != 0) {
    KtLog::warning("GAME", "Track spaces: no splines in %s\n", kSplineFile);
    return;
  }
  KtXmlReader reader(&file, &KtMemorySystem::getDefault(), 4096);
  if (KtErrorCode code = spaces.loadSplines(reader)) KtLog::warning("GAME", "Track spaces: splines not read (%d)\n", static_cast<int32_t>(code));
  (void)file.close();
}

// The track's AI spline data, as its AISplineData object would hand it to the AI.
void loadAiSplineFile() {
  AIWorldSystem* ai = AIWorldSystem::get();
  KtFile file;
  if (ai == nullptr || file.open(kAiSplineFile, 0) != 0) {
    KtLog::warning("GAME", "Track spaces: no AI lines in %s\n", kAiSplineFile);
    return;
  }
  KtXmlReader reader(&file, &KtMemorySystem::getDefault(), 4096);
  if (!ai->loadSplineData(reader)) KtLog::warning("GAME", "Track spaces: no AI lines read from %s\n", kAiSplineFile);
  (void)file.close();
}

// The document loaded as track space n; the load's code.
KtErrorCode loadTrackSpaceFile(TrackSpaceSystem& spaces, uint32_t n) {
  KtFile file;
  if (const KtErrorCode opened = file.open(kTrackSpaceFile, 0)) return opened;
  KtXmlReader reader(&file, &KtMemorySystem::getDefault(), 4096);
  // The code is held until the file is closed, so a failed load closes it too.
  const KtErrorCode loaded = spaces.loadTrackSpace(n, reader);
  (void)file.close();
  return loaded;
}
} // namespace

void KartSampleGrid::enable() { g_enabled = true; }

bool KartSampleGrid::isEnabled() { return g_enabled; }

void KartSampleGrid::setKarts(int32_t karts) {
  g_askedKarts = karts < 1 ? 1 : karts > kMaxKarts ? kMaxKarts : karts;
  settleKarts();
}

void KartSampleGrid::setModeField(int32_t karts) {
  // Unlike setKarts, which lifts 0 to 1, this keeps 0, since 0 means no mode field; -3 becomes 0
  // and 20 becomes 12.
  g_modeField = karts < 0 ? 0 : karts > kMaxKarts ? kMaxKarts : karts;
  settleKarts();
}

int32_t KartSampleGrid::gridKarts() { return g_karts; }

bool KartSampleGrid::takesGridPlace(void*, const KtComponentInitContext& def) {
  if (std::strncmp(def.templateName, "KartRacer", 9) != 0 || def.name == nullptr) return true;
  const char* mark = std::strrchr(def.name, '_');
  char* end = nullptr;
  const long place = mark != nullptr ? std::strtol(mark + 1, &end, 10) : 0;
  // Refuses only a name ending in a whole number past the count: with 4 karts "_4" spawns and "_5"
  // does not, while "_5b", a bare "_" or no underscore passes. The mark is tested first because
  // end stays null without one.
  return mark == nullptr || end == mark + 1 || *end != 0 || place <= g_karts;
}

bool KartSampleGrid::loadTrackSpaces() {
  TrackSpaceSystem* spaces = TrackSpaceSystem::getInstance();
  TrackSpace* space = spaces != nullptr ? spaces->getTrackSpace(0) : nullptr;
  // Without space 0 the answer is false; with a main route already there it is true and nothing is
  // loaded again.
  if (space == nullptr || space->getMainRoute() != nullptr) return space != nullptr;
  loadSplineFile(*spaces);
  for (uint32_t n = 0; n < 2; ++n) {
    const KtErrorCode code = loadTrackSpaceFile(*spaces, n);
    // A load code of 0 is not enough: a document that gives no main route counts as a failure as
    // well.
    if (code == 0 && spaces->getTrackSpace(n)->getMainRoute() != nullptr) continue;
    KtLog::warning("GAME", "Track spaces: no track space %u from %s (%d)\n", n, kTrackSpaceFile, static_cast<int32_t>(code));
    // Space n itself is unloaded too, as it may be partly filled. A failure at space 1 also drops
    // space 0, so the pair is kept together or not at all.
    for (uint32_t m = 0; m <= n; ++m) spaces->unloadTrackSpace(m);
    spaces->unloadSplines();
    return false;
  }
  KtLog::outputArgs("GAME", "Track spaces: a route of %u volumes, %.1f m a lap, from %s (gameplay and art track space)\n",
                    space->getMainRoute()->volumes.count(), static_cast<double>(space->getMainLength()), kTrackSpaceFile);
  // Read before markLoaded(), so the AI lines are in place when the systems are told. A failure
  // here only warns and does not undo the track spaces.
  loadAiSplineFile();
  spaces->markLoaded();  // as the track's load job does: the track space's systems hear it is ready
  return true;
}

void KartSampleGrid::installRace(RaceMaker make, size_t bytes) {
  g_makeRace = make;
  g_raceBytes = bytes;
}

void KartSampleGrid::askRaceLog(bool on) { g_raceLog = on; }

bool KartSampleGrid::raceLogAsked() { return g_raceLog; }

void KartSampleGrid::installRaceLog(RaceMaker make) { g_makeRaceLog = make; }

KartRaceDriver* KartSampleGrid::makeRaceLog(KtIAllocPool* heap) { return g_makeRaceLog != nullptr ? g_makeRaceLog(heap) : nullptr; }

KartRaceDriver* KartSampleGrid::makeRace(KtIAllocPool* heap) { return g_makeRace != nullptr ? g_makeRace(heap) : nullptr; }

size_t KartSampleGrid::raceBytes() { return g_raceBytes; }

namespace {
// The centre line's points (x, z pairs, in driving order) from the game values; null without.
const KtVector<float>* centreLine() {
  const GameValueEntry* entry = GameValueDatabase::findValue("tracks.kart_test.centre_line");
  const KtVector<float>* line = entry != nullptr ? GameValueFloatList::getList(entry->value) : nullptr;
  // Six floats are three points, the fewest that can enclose a loop.
  return line != nullptr && line->count() >= 6 ? line : nullptr;
}
} // namespace

bool KartSampleGrid::buildCentreLineRoute(const KtMatrix4* grid) {
  TrackSpaceSystem* spaces = TrackSpaceSystem::getInstance();
  TrackSpace* space = spaces != nullptr ? spaces->getTrackSpace(0) : nullptr;
  const KtVector<float>* line = centreLine();
  if (space == nullptr || line == nullptr) return false;
  if (space->getMainRoute() != nullptr) return true;
  const uint32_t points = line->count() / 2;
  // The start line: the nearest point ahead of the first grid kart.
  uint32_t start = 0;
  float best = 1e30f;
  for (uint32_t i = 0; grid != nullptr && i < points; ++i) {
    const float dx = (*line)[2 * i] - grid->col[3].x, dz = (*line)[2 * i + 1] - grid->col[3].z;
    // A positive dot product with the kart's forward axis means ahead. For a kart at the origin
    // facing +z, a point at z = -5 is nearer than one at z = 20 but is skipped. Distances stay
    // squared, and with no point ahead the start remains point 0.
    if (dx * grid->col[2].x + dz * grid->col[2].z > 0.0f && dx * dx + dz * dz < best) best = dx * dx + dz * dz, start = i;
  }
  // Wide and tall enough for the grass, the crest's jumps and the slope's rise.
  const float width[2] = {-16.0f, 16.0f}, trackWidth[2] = {-6.0f, 6.0f}, height[2] = {-10.0f, 30.0f};
  TrackSpaceVolumeList* route = space->addRoute(TrackSpaceVolumeList::kMain, 0);
  bool made = route != nullptr;
  for (uint32_t n = 0; made && n < points; ++n) {
    // Wraps round the line: with 10 points and start 7, volume 3 sits on point 0 and volume 9 on
    // point 6, facing point 7 where volume 0 lies, which closes the lap.
    const uint32_t i = (start + n) % points, j = (i + 1) % points;
    const float x = (*line)[2 * i], z = (*line)[2 * i + 1];
    float fx = (*line)[2 * j] - x, fz = (*line)[2 * j + 1] - z;
    const float length = std::sqrt(fx * fx + fz * fz);
    fx /= length, fz /= length;
    KtMatrix4 frame;  // lateral = up x forward, up, forward, position
    frame.col[0] = {fz, 0.0f, -fx, 0.0f};
    frame.col[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    frame.col[2] = {fx, 0.0f, fz, 0.0f};
    // The centre line carries no height, so each frame sits at y = 0 and the height range has to
    // take up the track's rise.
    frame.col[3] = {x, 0.0f, z, 1.0f};
    made = space->addVolume(route, static_cast<uint16_t>(n), frame, width, trackWidth, height) != nullptr;
  }
  // finalise runs only when every volume was added, and gives 0 on success. A part-built route is
  // dropped, since the check at the top would take it for a whole one.
  if (!made || space->finalise() != 0) {
    KtLog::warning("GAME", "Track spaces: no route along the centre line; no lap will count\n");
    space->reset();
    space->clear();
    return false;
  }
  space->loaded = 1;
  KtLog::outputArgs("GAME", "Track spaces: a route of %u volumes, %.1f m a lap\n", points,
                    static_cast<double>(space->getMainLength()));
  return true;
}
