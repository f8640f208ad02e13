// The program's entry: filters standard error, installs the engine areas and the game areas'
// systems this program runs, then hands over to the engine.
#include "ai/ai_world_system.h"
#include "base/app/kt_application.h"
#include "devtools/kt_devtools_area.h"
#include "game_area_systems.h"
#include "gfx/kt_gfx_system.h"
#include "kart/kart_system.h"
#include "platform/ios/kt_engine_main.h"
#include "platform/host/kt_stderr_filter.h"
#include "storage/manager/kt_storage_system.h"
#include "track/environment/environment_system.h"
#include "track/track_space_system.h"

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
  return ktEngineMain(argc, argv);
}
