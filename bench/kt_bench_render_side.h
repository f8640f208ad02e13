// The render side of the model benchmarks without a renderer: name tables, a pipeline with the
// main and player scenes, and the new-model manager over its own channel and processor.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_render_new_model.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_command_processor.h"
#include "render/kt_rn_new_model_manager.h"
#include "render/kt_rn_services.h"

#include <memory>
#include <vector>

namespace kt_bench {

// Builds the name tables, then a pipeline that reads them, then a manager that is given both, all
// on the default memory system's pool. Work queued on the channel waits until frame() swaps the
// queue, lets the processor run it and then destroys what was deferred. Models go in the shared
// vector, which the destructor empties.
struct RenderSide {
  static constexpr const char* kScenes[] = {"MAIN_SCENE", "PLAYER_1", "PLAYER_2", "PLAYER_3", "PLAYER_4"};
  RenderSide(uint32_t maxModels, uint32_t queueBytes) : channel(pool, 4 * maxModels, queueBytes) {
    for (const char* layer : {"main", "shadow"}) (void)names.registerLayer(layer);
    for (const char* t : {"default", "defaultLOD1", "defaultLOD2"}) (void)names.registerTechnique(t);
    pipeline = std::make_unique<KtRenderPipeline>(pool, pool, nullptr, 0u, 512u, &names, nullptr);
    for (const char* scene : kScenes) (void)pipeline->registerSceneName(scene);
    KtRnNewModelManagerParams p;
    p.services = &services;
    p.allocator = pool;
    p.names = &names;
    p.pipeline = pipeline.get();
    p.maxModels = maxModels;
    manager = std::make_unique<KtRnNewModelManager>(p);
    manager->registerNames(names);
    (void)manager->start();
    manager->setMinimumSizeRatio(0.001f);
  }
  // Models go first and one more frame follows, so whatever their destruction queues or defers is
  // handled while the manager, pipeline and channel still exist.
  ~RenderSide() {
    models.clear();
    frame();
  }
  void frame() {
    channel.queue().swap();
    processor.processCommands();
    processor.destroyDeferred();
  }
  // Declaration order matters here: the pool is read by the initialisers of services and channel,
  // and the processor takes the addresses of both.
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtRnServices services{pool, 16};
  KtRnCommandChannel channel;
  KtRnCommandProcessor processor{&channel, &services};
  KtRenderNameTables names;
  std::unique_ptr<KtRenderPipeline> pipeline;
  std::unique_ptr<KtRnNewModelManager> manager;
  std::vector<std::unique_ptr<KtRenderNewModel>> models;
};

} // namespace kt_bench
