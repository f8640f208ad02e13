// Test support for new models: a renderer-less render side (channel, processor, services, name
// tables, a pipeline with the player scenes and group names) and a new-model manager over it.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "base/math/kt_matrix4.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_render_new_model.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_command_processor.h"
#include "render/kt_rn_new_model_manager.h"
#include "render/kt_rn_services.h"
#include "kt_test_model_resources.h"
#include "support/kt_failing_pool.h"
#include "support/kt_test_model_builder.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

// Gives new-model tests a render side they can step by hand, without a renderer. Names, scenes and
// groups are registered first, then the manager learns the names and starts, and only after that
// may models be added. Models made by add() post to the channel, and frame() has the processor
// carry those commands out, so a test alternates between changing models and running frames. Model
// resources come from builder() or resources() and have to outlive the models using them. Teardown
// runs a last frame before the manager goes.
class NewModelFixture : public ::testing::Test {
protected:
  // The order is relied upon: the constructor picks where to start by index.
  static constexpr const char* kScenes[] = {"MAIN_SCENE", "PLAYER_1", "PLAYER_2", "PLAYER_3", "PLAYER_4"};

  explicit NewModelFixture(bool playerOne = true, uint32_t lodGroups = 128) {
    for (const char* layer : {"main", "shadow", "FEmain"}) EXPECT_NE(names.registerLayer(layer), 0u);
    for (const char* t : {"default", "defaultLOD1", "defaultLOD2", "defaultLOD3", "defaultLOD4", "ghost"})
      EXPECT_NE(names.registerTechnique(t), 0u);
    pipeline = std::make_unique<KtRenderPipeline>(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), nullptr,
                                                  0u, 512u, &names, nullptr);
    // Without playerOne the loop starts at index 2, so "MAIN_SCENE" is left out together with
    // "PLAYER_1" and only players 2 to 4 are registered.
    for (uint32_t i = playerOne ? 0 : 2; i < 5; ++i) EXPECT_GE(pipeline->registerSceneName(kScenes[i]), 0);
    EXPECT_EQ(pipeline->addGroupName("world"), 0);
    EXPECT_EQ(pipeline->addGroupName("reflection"), 0);
    KtRnNewModelManagerParams p;
    p.services = &services;
    p.allocator = &pool;
    p.names = &names;
    p.pipeline = pipeline.get();
    p.defaultLightmapIntensity = kLightmap;
    p.maximumLodGroups = lodGroups;
    // The manager gets pointers to the services, pool, names and pipeline, so those have to exist
    // before it and stay until it is gone. Its names are registered before start().
    manager = std::make_unique<KtRnNewModelManager>(p);
    manager->registerNames(names);
    EXPECT_EQ(manager->start(), 0);
    manager->setMinimumSizeRatio(0.0f);
  }
  // Clearing the models and running a frame lets their remaining commands reach a live manager.
  // The explicit reset matters too: by member order the builders and modelResources, declared
  // later, would be destroyed before the manager.
  ~NewModelFixture() override {
    models.clear();
    frame();
    manager.reset();
  }
  // The swap comes first, since the processor works on what has been handed over; deferred
  // destruction comes last, after the commands of this frame have run.
  void frame() {
    channel.queue().swap();
    processor.processCommands();
    processor.destroyDeferred();
  }
  // Only the pointers to model and gi are passed on, so the caller keeps both alive. The model is
  // held by pointer in models, which keeps the returned reference valid while more are added.
  KtRenderNewModel& add(KtRnModelResource* model, const char* group = "", int32_t level = 0,
                        KtRnGIResource* gi = nullptr, const char* object = "object") {
    KtRenderNewModelDescription d;
    std::strncpy(d.lodGroupName, group, sizeof(d.lodGroupName) - 1);
    d.lodGroupLevel = level;
    std::strncpy(d.objectName, object, sizeof(d.objectName) - 1);
    KtRenderNewModelResources r;
    r.model = model;
    r.gi = gi;
    models.push_back(std::make_unique<KtRenderNewModel>(&channel, d, r));
    return *models.back();
  }
  static KtRnNewModel* render(const KtRenderNewModel& m) { return static_cast<KtRnNewModel*>(m.proxy()->renderObject); }
  // A command the update side has no operation for.
  void post(const KtRenderNewModel& m, uint32_t kind, const void* payload, uint32_t size) {
    void* p = channel.postCommand(kind, m.proxy(), size);
    // A fatal check leaves only this helper, not the test that called it.
    ASSERT_NE(p, nullptr);
    // A command without payload may pass null, which memcpy must not be given even for zero bytes.
    if (size != 0) std::memcpy(p, payload, size);
  }
  // Sets the last column only; the other three keep what the default constructor gives them.
  static KtMatrix4 translation(float x, float y, float z) {
    KtMatrix4 m;
    m.col[3] = {x, y, z, 1.0f};
    return m;
  }
  // Builders live as long as the fixture: destroys read their models.
  KtTestModelBuilder& builder() { return builders.emplace_back(); }
  // Real models, made on a device opened at the first.
  KtTestModelResources& resources() { return *modelResources; }
  uint32_t technique(const char* name) const { return names.getTechniqueMask(name); }
  uint32_t layer(const char* name) const { return names.getLayerMask(name); }

  static constexpr float kLightmap[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtRnServices services{&pool, 16};
  KtRnCommandChannel channel{&pool, 4096, 1 << 21};
  KtRnCommandProcessor processor{&channel, &services};
  KtRenderNameTables names;
  std::unique_ptr<KtRenderPipeline> pipeline;
  std::unique_ptr<KtRnNewModelManager> manager;
  // A deque keeps earlier builders in place when builder() adds another, so references a test
  // already holds stay good.
  std::deque<KtTestModelBuilder> builders;
  std::unique_ptr<KtTestModelResources> modelResources = std::make_unique<KtTestModelResources>(names);
  std::vector<std::unique_ptr<KtRenderNewModel>> models;
};
