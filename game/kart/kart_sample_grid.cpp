// The sample race's grid and track spaces, and its maker, as the kart system reaches them.
#include "kart/kart_sample_grid.h"

#include "ai/ai_world_system.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_file.h"
#include "base/xml/kt_xml_reader.h"
#include "kart/kart_race_driver.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "world/kt_component_init_context.h"

#include <cstdlib>
#include <cstring>

namespace {
bool g_enabled = false;
bool g_timeTrial = false;
int32_t g_askedKarts = KartSampleGrid::kDefaultKarts;
int32_t g_karts = KartSampleGrid::kDefaultKarts;
void settleKarts() { g_karts = g_timeTrial ? 1 : g_askedKarts; }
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
  if (file.open(kSplineFile, 0) != 0) {
    KtLog::warning("GAME", "Kart sample race: no splines in %s\n", kSplineFile);
    return;
  }
  KtXmlReader reader(&file, &KtMemorySystem::getDefault(), 4096);
  if (KtErrorCode code = spaces.loadSplines(reader)) KtLog::warning("GAME", "Kart sample race: splines not read (%d)\n", static_cast<int32_t>(code));
  (void)file.close();
}

// The track's AI spline data, as its AISplineData object would hand it to the AI.
void loadAiSplineFile() {
  AIWorldSystem* ai = AIWorldSystem::get();
  KtFile file;
  if (ai == nullptr || file.open(kAiSplineFile, 0) != 0) {
    KtLog::warning("GAME", "Kart sample race: no AI lines in %s\n", kAiSplineFile);
    return;
  }
  KtXmlReader reader(&file, &KtMemorySystem::getDefault(), 4096);
  if (!ai->loadSplineData(reader)) KtLog::warning("GAME", "Kart sample race: no AI lines read from %s\n", kAiSplineFile);
  (void)file.close();
}

// The document loaded as track space n; the load's code.
KtErrorCode loadTrackSpaceFile(TrackSpaceSystem& spaces, uint32_t n) {
  KtFile file;
  if (const KtErrorCode opened = file.open(kTrackSpaceFile, 0)) return opened;
  KtXmlReader reader(&file, &KtMemorySystem::getDefault(), 4096);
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

void KartSampleGrid::setTimeTrial(bool on) {
  g_timeTrial = on;
  settleKarts();
}

int32_t KartSampleGrid::gridKarts() { return g_karts; }

bool KartSampleGrid::takesGridPlace(void*, const KtComponentInitContext& def) {
  if (std::strncmp(def.templateName, "KartRacer", 9) != 0 || def.name == nullptr) return true;
  const char* mark = std::strrchr(def.name, '_');
  char* end = nullptr;
  const long place = mark != nullptr ? std::strtol(mark + 1, &end, 10) : 0;
  return mark == nullptr || end == mark + 1 || *end != 0 || place <= g_karts;
}

bool KartSampleGrid::loadTrackSpaces() {
  TrackSpaceSystem* spaces = TrackSpaceSystem::getInstance();
  TrackSpace* space = spaces != nullptr ? spaces->getTrackSpace(0) : nullptr;
  if (space == nullptr || space->getMainRoute() != nullptr) return space != nullptr;
  loadSplineFile(*spaces);
  for (uint32_t n = 0; n < 2; ++n) {
    const KtErrorCode code = loadTrackSpaceFile(*spaces, n);
    if (code == 0 && spaces->getTrackSpace(n)->getMainRoute() != nullptr) continue;
    KtLog::warning("GAME", "Kart sample race: no track space %u from %s (%d)\n", n, kTrackSpaceFile, static_cast<int32_t>(code));
    for (uint32_t m = 0; m <= n; ++m) spaces->unloadTrackSpace(m);
    spaces->unloadSplines();
    return false;
  }
  KtLog::outputArgs("GAME", "Kart sample race: a route of %u volumes, %.1f m a lap, from %s (gameplay and art track space)\n",
                    space->getMainRoute()->volumes.count(), static_cast<double>(space->getMainLength()), kTrackSpaceFile);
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
