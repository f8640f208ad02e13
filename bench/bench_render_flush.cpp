// The renderer flush: 10^4 dirty model components synced by the "SyncModelComponent" job on a
// one-worker "renderflush" set and waited for by the fence, beside TBB's parallel_for syncing
// the same queued list on every core. Both mark the same components each iteration; wall time.
#include "base/app/kt_frame_time.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/jobs/kt_worker_set.h"
#include "base/jobs/kt_worker_thread_task.h"
#include "base/thread/kt_thread.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_object_definitions.h"
#include "world/render/kt_model_component.h"
#include "world/render/kt_renderer_fence_module.h"
#include "world/render/kt_renderer_flush_module.h"
#include "render/kt_rn_command_channel.h"

#include <benchmark/benchmark.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kComponents = 10000;

// Posting counts and keeps nothing: the reference syncs from many threads at once, which the
// channel's single-writer queue is not made for.
class NullChannel final : public KtRnCommandChannel {
public:
  explicit NullChannel(KtIAllocPool* pool) : KtRnCommandChannel(pool, kComponents + 16, 4096) {}
  void* postCommand(uint32_t, KtRnProxyObject*, uint32_t payloadSize) override {
    alignas(16) thread_local uint8_t scratch[8192];
    posted.fetch_add(1, std::memory_order_relaxed);
    return payloadSize <= sizeof(scratch) ? scratch : nullptr;
  }
  std::atomic<uint32_t> posted{0};
};

// The factory, its components and a null channel (posting counts, keeps nothing).
struct Scene {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtGameObjectDefinitions defs{pool};
  NullChannel channel{pool};
  std::vector<KtModelComponent*> models;

  Scene() {
    if (KtModelComponent::createFactory(defs, pool, kComponents, channel) != 0) return;
    KtComponentAssetResolver resolver(nullptr);
    KtComponentInitContext ctx(pool);
    (void)ctx.setName("bench");
    for (uint32_t i = 0; i < kComponents; ++i) {
      auto* model = static_cast<KtModelComponent*>(KtModelComponent::getFactory()->createComponent());
      if (model == nullptr || model->initialise(ctx, resolver) != 0) break;
      models.push_back(model);
    }
    KtModelComponent::syncAll();
  }
  ~Scene() {
    for (KtModelComponent* m : models) (void)KtModelComponent::getFactory()->destroyComponent(m);
    KtModelComponent::destroyFactory(&defs);
  }
  void markAll() {
    for (KtModelComponent* m : models) m->onTransformChanged(KtMatrix4{});
  }
};

void kovaFlushJob(benchmark::State& state) {
  Scene scene;
  if (scene.models.size() != kComponents) state.SkipWithError("components not made");
  KtWorkerSet set(scene.pool, 1u << 16);
  KtThread thread("renderflush_0", 0);
  KtWorkerThreadTask task("renderflush_0", scene.pool, 3, 0);
  set.addWorker(&task);
  if (task.startOn(thread) != 0) state.SkipWithError("worker did not start");
  KtRendererFlushModule flush;
  flush.initialiseWith(scene.pool, &set);
  KtRendererFenceModule fence;
  fence.setFlushModule(&flush);
  const KtFrameTime time{};
  for (auto _ : state) {
    scene.markAll();
    (void)flush.update(time);
    (void)fence.update(time);
    (void)fence.synchronise();
  }
  (void)flush.shutdown();
  state.SetItemsProcessed(state.iterations() * kComponents);
}

void tbbParallelFor(benchmark::State& state) {
  Scene scene;
  if (scene.models.size() != kComponents) state.SkipWithError("components not made");
  KtModelComponentFactory* factory = KtModelComponent::getFactory();
  for (auto _ : state) {
    scene.markAll();
    KtModelComponent* const* list = factory->dirtyList.begin();
    tbb::parallel_for(0u, factory->dirtyList.count(), [list](uint32_t i) { list[i]->sync(); });
    factory->dirtyList.clear();
  }
  state.SetItemsProcessed(state.iterations() * kComponents);
}

} // namespace

BENCHMARK(kovaFlushJob)->Name("Kova/render_flush_10k")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(tbbParallelFor)->Name("Ref/render_flush_10k")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
