// The engine's whole frame loop on the sample data: the shell's display link (free-running),
// the tick with its fences, queues, tasks and module lists, and a null graphics device. One
// iteration is one frame; there is no reference library for this, so the figure is absolute:
// the cost every later frame pays before it does any work of its own.
#include "base/app/kt_application.h"
#include "base/app/kt_igfx_system.h"
#include "base/core/kt_path.h"
#include "platform/host/kt_device.h"
#include "platform/ios/vyr_application.h"
#include "platform/ios/vyr_view_controller.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

constexpr int kFrames = 10000;

int32_t deviceTier() { return KtDevice::getInfo()->tier; }

KtApplicationEntries engineEntries() {
  KtApplicationEntries e;
  e.initialise = [](void*) { return ktApplicationInitialise(); };
  e.tick = [](void*, int render) { (void)ktApplicationTick(render); };
  e.lifecycleEvent = [](void*, int code) { ktApplicationLifecycleEvent(code); };
  e.screenChanged = [](void*, int flag) { ktApplicationScreenChanged(flag); };
  return e;
}

// machine picks the tier: "iPhone3,1" is tier 0 (update task inline), "iPhone6,1" tier 3
// (update task on its thread, handed each frame through the go and done signals).
void emptyFrame(benchmark::State& state, const char* machine) {
  const std::string documents = (std::filesystem::temp_directory_path() / "kova_bench_documents").string();
  std::filesystem::create_directories(documents);
  (void)KtPath::setBundleResourcesFolder(KOVA_SOURCE_DIR);
  (void)KtPath::setDocumentsFolder(documents.c_str());
  KtDevice::setMachineNameOverride(machine);
  KtApplication::setTierQuery(&deviceTier);
  KtGfxLaunchOptions gfx;
  gfx.device = "null";
  KtApplication::setGfxLaunchOptions(gfx);
  VyrViewController::resetEngineInitialised();
  {
    VyrApplication shell;
    if (shell.start(KtHostConfig::nullVariants(), engineEntries(), true) != 0 || shell.run(1) != 1) {
      state.SkipWithError("the engine did not start");
      return;
    }
    for (auto _ : state) {
      if (shell.run(1) != 1) state.SkipWithError("the display link stopped");
    }
    shell.terminate();
  }
  ktApplicationShutdown();
  KtDevice::setMachineNameOverride(nullptr);
  state.SetItemsProcessed(state.iterations());
}

} // namespace

// Wall time: on tier 3 the frame's work is shared with the update thread.
BENCHMARK_CAPTURE(emptyFrame, tier0, "iPhone3,1")->Name("Kova/frame_tier0")->Iterations(kFrames)->UseRealTime();
BENCHMARK_CAPTURE(emptyFrame, tier3, "iPhone6,1")->Name("Kova/frame_tier3")->Iterations(kFrames)->UseRealTime();
