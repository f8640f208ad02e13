// The program's entry: filters standard error, installs the engine areas and the game areas'
// systems this program runs, then hands over to the engine.
#include "ai/ai_world_system.h"
#include "base/app/kt_application.h"
#include "devtools/kt_devtools_area.h"
#include "game_area_systems.h"
#include "gfx/kt_gfx_system.h"
#include "kart/kart_sample_race.h"
#include "kart/kart_system.h"
#include "platform/ios/kt_engine_main.h"
#include "platform/host/kt_stderr_filter.h"
#include "storage/manager/kt_storage_system.h"
#include "track/environment/environment_system.h"
#include "track/track_space_system.h"

#include <cstdio>
#include <cstring>

namespace {
// The game's own option, taken out before the engine reads the rest: "--kart-log FILE" runs the
// sample race on the karts' test track and logs every kart's frame to FILE.
int takeGameOptions(int argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--kart-log") != 0) {
      argv[kept++] = argv[i];
      continue;
    }
    if (i + 1 >= argc || argv[i + 1][0] == 0) {
      std::fprintf(stderr, "kova: option '--kart-log' needs a value FILE (code %d: %s)\n", KtErr::kInvalid,
                   KtError::text(KtErr::kInvalid));
      return -1;
    }
    KartSampleRace::enable(argv[++i]);
  }
  argv[kept] = nullptr;
  return kept;
}
} // namespace

int main(int argc, char** argv) {
  // Without the filter the system libraries' "AssertMacros:" lines would still reach the terminal.
  (void)KtStderrFilter::install();
  // The core drives these areas only through their interfaces; an area not named here is absent.
  KtEngineAreas areas;
  areas.storage = &KtStorageSystem::area();
  areas.devtools = &KtDevtoolsArea::get();
  areas.gfx = &KtGfxSystem::area();
  KtApplication::installAreas(areas);
  // The game areas' systems, made by GameModule in their places of the system order.
  static const GameAreaSystemMaker kSystems[] = {{"AIWorldSystem", &AIWorldSystem::make},
                                                 {"KartSystem", &KartSystem::make},
                                                 {"TrackSpaceSystem", &TrackSpaceSystem::make},
                                                 {"EnvironmentSystem", &EnvironmentSystem::make}};
  GameAreaSystems::install(kSystems, 4);
  const int engineArgc = takeGameOptions(argc, argv);
  if (engineArgc < 0) return KtErr::kInvalid;
  return ktEngineMain(engineArgc, argv);
}
