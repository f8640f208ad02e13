// The program's entry: filters standard error, installs the engine areas this program runs,
// then hands over to the engine.
#include "base/app/kt_application.h"
#include "devtools/kt_devtools_area.h"
#include "gfx/kt_gfx_system.h"
#include "platform/ios/kt_engine_main.h"
#include "platform/host/kt_stderr_filter.h"
#include "storage/manager/kt_storage_system.h"

int main(int argc, char** argv) {
  // Without the filter the system libraries' "AssertMacros:" lines would still reach the terminal.
  (void)KtStderrFilter::install();
  // The core drives these areas only through their interfaces; an area not named here is absent.
  KtEngineAreas areas;
  areas.storage = &KtStorageSystem::area();
  areas.devtools = &KtDevtoolsArea::get();
  areas.gfx = &KtGfxSystem::area();
  KtApplication::installAreas(areas);
  return ktEngineMain(argc, argv);
}
