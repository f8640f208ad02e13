// Light culling: 1,024 lights tested against 4 views as culling jobs on the "rendering" chain
// with 1, 2 and 4 workers (0: the same work inline on one thread). No library does this job; the figure to read is the time per light
// and view, and how it scales with the workers.
#include "base/core/memory/kt_memory_system.h"
#include "base/jobs/kt_job_chain.h"
#include "base/math/kt_frustum.h"
#include "base/math/kt_matrix4.h"
#include "render/kt_render_light.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_command_processor.h"
#include "render/kt_rn_display_list_buffer.h"
#include "render/kt_rn_services.h"
#include "render/kt_rn_visibility.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Lights times views, 1,024 * 4 = 4,096, is the item count of one iteration in both the inline
// loop and the chain loop.
constexpr uint32_t kLights = 1024;
constexpr uint32_t kViews = 4;

// View v sees the quarter x in [v * 50 - 100, v * 50 - 50] of a 200-unit cube.
KtFrustum quarter(uint32_t v) {
  // A point is inside a plane when x * a + y * b + z * c + d is not negative. For v = 1, low is
  // -50: the first plane gives x + 50 >= 0 and the second -x + 0 >= 0, so x lies in [-50, 0]. The
  // other four planes hold y and z within 100 of zero.
  const float low = float(v) * 50.0f - 100.0f;
  KtFrustum f;
  const KtVector4 planes[6] = {{1, 0, 0, -low}, {-1, 0, 0, low + 50.0f}, {0, 1, 0, 100},
                               {0, -1, 0, 100}, {0, 0, 1, 100}, {0, 0, -1, 100}};
  for (int i = 0; i < 6; ++i) f.planes[i] = planes[i];
  return f;
}

void LightCulling(benchmark::State& state) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtRnServices services(pool, 16);
  KtRnCommandChannel channel(pool, 2 * kLights, 1 << 20);
  KtRnCommandProcessor processor(&channel, &services);
  KtRnLightPlugin plugin(services, pool, 0, kLights);
  KtRenderNameTables names;
  plugin.registerNames(names);
  std::mt19937 random(44);
  std::uniform_real_distribution<float> where(-100.0f, 100.0f);
  std::uniform_real_distribution<float> reach(1.0f, 10.0f);
  std::vector<std::unique_ptr<KtRenderLight>> lights;
  for (uint32_t i = 0; i < kLights; ++i) {
    KtRnLightDescription d;
    d.creationType = 1;
    lights.push_back(std::make_unique<KtRenderLight>(&channel, d));
    KtPointLightParams p{};
    p.position[0] = where(random);
    p.position[1] = where(random);
    p.position[2] = where(random);
    p.position[3] = 1.0f;
    p.range = reach(random);
    lights.back()->setPointParams(&p, sizeof(p));
    lights.back()->setTransform(KtMatrix4{});
  }
  // The lights were made and set up through the channel. Swapping its queue and processing it here
  // keeps that work out of the measured loops.
  channel.queue().swap();
  processor.processCommands();
  if (plugin.prepareViews(kViews) != 0) state.SkipWithError("no view lists");

  const uint32_t workers = uint32_t(state.range(0));
  if (workers == 0) {
    // the jobs' work alone, on this thread: the floor the chain's figures are read against
    for (auto _ : state) {
      // Each view walks the whole chunk list again, as a light may reach into more than one
      // quarter.
      for (uint32_t v = 0; v < kViews; ++v) {
        const KtFrustum frustum = quarter(v);
        for (const KtRnLightChunk* c = plugin.chunks(); c != nullptr; c = c->next)
          plugin.runCull(c, frustum, v, KtRnLightPlugin::kCull);
      }
      plugin.endFrame();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLights * kViews);
    // The lights are destroyed while the channel and processor still exist. The swap and
    // processCommands() then handle what their destruction queued, and destroyDeferred() comes
    // last.
    lights.clear();
    channel.queue().swap();
    processor.processCommands();
    processor.destroyDeferred();
    return;
  }
  KtJobChain chain(pool, workers, "rendering", 0);
  KtRnDisplayListBuffer buffer;
  // The buffer is initialised with the chain, so a chain that failed to build short-circuits the
  // test before the buffer is touched.
  if (chain.getBuildError() != 0 || buffer.initialise(pool, &chain, 256, 256, 1 << 16) != 0)
    state.SkipWithError("no chain");
  plugin.setJobSource(&buffer);
  // The requests carry pointers to these blocks, so the array lives outside the loop and stays
  // unchanged while the workers run.
  KtRnViewBlock views[kViews];
  for (uint32_t v = 0; v < kViews; ++v) {
    views[v].frustum = quarter(v);
    views[v].layerMask = plugin.lightMask();
  }
  uint32_t culled = 0;
  for (auto _ : state) {
    KtRnVisibilityRequest request;
    // The jobs of all four views go into one batch, which is closed before the chain is kicked.
    // The counts are read only after waitComplete() returns, and before endFrame() closes the
    // frame.
    request.jobs = buffer.beginBatch();
    for (const KtRnViewBlock& view : views) {
      request.view = &view;
      plugin.submitVisibility(request);
    }
    buffer.endBatch();
    if (chain.kick() != 0 || chain.waitComplete() != 0) state.SkipWithError("chain failed");
    // Reset in each iteration, so the counter shows the last frame's total over the four views and
    // not a sum over all iterations.
    culled = 0;
    for (uint32_t v = 0; v < kViews; ++v) culled += plugin.viewCount(v);
    plugin.endFrame();
  }
  state.counters["culled"] = culled;
  state.SetItemsProcessed(int64_t(state.iterations()) * kLights * kViews);
  (void)chain.stop();
  (void)chain.join();
  // The chain has been stopped and joined by now, so no worker is running when the lights go.
  lights.clear();
  channel.queue().swap();
  processor.processCommands();
  processor.destroyDeferred();
}

} // namespace

// The argument is the worker count read by state.range(0). Real time is used because the culling
// runs on worker threads, whose CPU time the benchmark thread's own clock leaves out.
BENCHMARK(LightCulling)->Name("Kova/light_culling_1024x4")->Arg(0)->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
