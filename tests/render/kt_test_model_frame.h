// Test support: models drawn through the renderer's part of a frame on a real screen (placed by
// the new-model manager, found by visibility in the "main" layer, sorted, their material and mesh
// lists played by the interpreter over a grey clear), and the frame read back against a golden
// grid of colours.
#pragma once

#include "gfx/gfx_fixture.h"
#include "kt_material_type_builder.h"
#include "kt_test_scene.h"
#include "render/kt_render_command_interpreter.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_render_new_model.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_command_processor.h"
#include "render/kt_rn_draw_item_sort.h"
#include "render/kt_rn_model_resource.h"
#include "render/kt_rn_new_model_manager.h"
#include "render/kt_rn_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

// The pixel code of a quad showing "s_diffuse" over its half of the screen.
constexpr const char* kKtSampledQuadPixel = "precision mediump float;\nvarying vec2 v_uv;\nuniform sampler2D s_diffuse;\n"
                                            "void main() { gl_FragColor = texture2D(s_diffuse, v_uv); }\n";

// The type of a quad over the left half, placed by "g_instanceModel" and drawn over what is there
// (no culling, no depth test); sampled gives it the "s_diffuse" sampler its pixel code reads.
inline KtMaterialTypeSource ktPlacedQuadType(const char* pixel, bool sampled) {
  KtMaterialTechniqueSource t;
  t.vertex = "attribute vec2 a_position;\nuniform mat4 g_instanceModel;\nvarying vec2 v_uv;\n"
             "void main() { v_uv = vec2(a_position.x + 1.0, a_position.y * 0.5 + 0.5);\n"
             "  gl_Position = vec4(a_position, 0.0, 1.0) * g_instanceModel; }\n";
  t.pixel = pixel;
  t.rasteriser = {2, kGfxCullNone, 0, 0, 0, 0};
  t.depthStencil = {0, 0, kGfxCompareAlways, 0, 0xFF, 0xFF, 1, 1, 1, 8, 1, 1, 1, 8, 0};
  if (sampled) t.samplers = {{"s_diffuse", {2, 1, 1, 1, 0, 1, 0, 1}}};
  KtMaterialTypeSource type;
  type.elements = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat2, 0, 1}};
  type.techniques = {t};
  type.groups = {{"vertex_c", {{"g_instanceModel", "float4x4"}}}};
  if (sampled) type.groups.push_back({"pixel_s", {{"s_diffuse"}}});
  return type;
}

struct KtTestModelFrame {
  struct Placed {
    KtRnModelResource* model;
    KtMatrix4 where;
    std::vector<KtMatrix4> bones = {};  // the pose's model-space node matrices; none: identity
  };

  // items: the draw items visibility must find.
  static void draw(KtGfxTestScreen& screen, KtIAllocPool* pool, KtRenderNameTables& names,
                   const std::vector<Placed>& models, size_t items) {
    KtRnServices services{pool, 16};
    KtRnCommandChannel channel{pool, 64, 1 << 16};
    KtRnCommandProcessor processor{&channel, &services};
    KtRenderPipeline pipeline(pool, pool, nullptr, 0u, 512u, &names, nullptr);
    for (const char* scene : {"MAIN_SCENE", "PLAYER_1"}) EXPECT_GE(pipeline.registerSceneName(scene), 0);
    KtRnNewModelManagerParams p;
    p.services = &services;
    p.allocator = pool;
    p.names = &names;
    p.pipeline = &pipeline;
    auto manager = std::make_unique<KtRnNewModelManager>(p);
    manager->registerNames(names);
    ASSERT_EQ(manager->start(), 0);
    manager->setMinimumSizeRatio(0.0f);
    auto frame = [&] {
      channel.queue().swap();
      processor.processCommands();
      processor.destroyDeferred();
    };
    std::vector<std::unique_ptr<KtRenderNewModel>> placed;
    for (const Placed& m : models) {
      KtRenderNewModelResources r;
      r.model = m.model;
      placed.push_back(std::make_unique<KtRenderNewModel>(&channel, KtRenderNewModelDescription{}, r));
      placed.back()->setTransform(m.where, m.bones.data(), uint32_t(m.bones.size()));
    }
    frame();

    TestScene scene(16, 4096);
    scene.record.layerMask = names.getLayerMask("main");
    scene.record.sceneMask = pipeline.sceneMask("MAIN_SCENE") | KtRnNewModelManager::playerBit(1);
    KtRnViewBlock view;
    view.frustum = openFrustum();
    std::memset(view.groupMask, 0xff, sizeof(view.groupMask));
    view.layerMask = scene.record.layerMask;
    view.viewpoint = {0, 0, -2, 1};
    view.sceneCount = 1;
    KtRnDrawItemList* lists[1] = {&scene.list};
    KtRnVisibilityRequest request;
    request.view = &view;
    request.lists = lists;
    request.sceneRecords = &scene.record;
    request.sceneRecordCount = 1;
    manager->setViewCount(1, 1);
    manager->submitVisibility(request);
    EXPECT_EQ(scene.list.size(), items);
    KtRnDrawItemSort::sortWithHeap(scene.storage.data(), scene.list.size());

    screen.useScreen();
    const uint32_t grey = ktGfxPackColour(64, 64, 64, 255);
    ASSERT_EQ(screen.device->clear(kGfxClearColour | kGfxClearDepth, &grey, 1.0f, 0), 0);
    KtRnBatch batch;
    batch.device = screen.device;
    batch.items = scene.storage.data();
    batch.itemCount = scene.list.size();
    KtRenderCommandInterpreter interpreter;
    EXPECT_EQ(interpreter.executeBatch(batch), 0);
    ASSERT_EQ(screen.device->present(), 0);
    placed.clear();
    frame();
  }

  // golden: rows × columns colours, top row first, each read at its cell's centre.
  static void expectGolden(KtGfxTestScreen& screen, const KtGfxTestColour* golden, int rows, int columns,
                           int tolerance) {
    const int32_t width = KtGfxTestScreen::kWidth, height = KtGfxTestScreen::kHeight;
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < columns; ++column) {
        const KtGfxTestColour got = screen.pixel(column * width / columns + width / (2 * columns),
                                                 (rows - 1 - row) * height / rows + height / (2 * rows));
        const uint8_t* a = &got.r;
        const uint8_t* b = &golden[row * columns + column].r;
        for (int c = 0; c < 4; ++c)
          EXPECT_NEAR(a[c], b[c], tolerance) << "cell " << row << ", " << column << ": " << got;
      }
  }
};
