// The HUD's per-frame work: 24 world points (name pins, perk markers, warnings) projected
// through the viewport-0 layout and placed on the 1280 by 720 canvas, beside GLM's glm::project
// with the same matrices and the same placement matrix built with GLM; and one HUD frame's update
// of both pages with every element bound (no reference: a figure to watch).
#include "hud/op_hud.h"
#include "hud/osd_page_manager.h"
#include "hud/osd_viewport_layout.h"

#include "base/core/memory/kt_memory_system.h"
#include "framework/race_entrant_slot.h"
#include "ui/kt_test_ui_services.h"
#include "world/camera/kt_viewport_manager_module.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {
constexpr int kPoints = 24;

struct HudScene {
  KtViewport viewport;
  OsdViewportLayout layout;
  std::vector<KtMatrix4> points;
  KtMatrix4 element;  // an element drawn at twice its size at (100, 50)

  HudScene() {
    viewport.rect[0] = 0, viewport.rect[1] = 0.5f, viewport.rect[2] = 1, viewport.rect[3] = 0.5f;
    viewport.position = {3, 2, 10, 1};
    viewport.rotation = {0.0f, 0.0998f, 0.0f, 0.995f};
    layout.updateFrom(&viewport);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> across(-20.0f, 20.0f), ahead(-80.0f, -5.0f);
    for (int i = 0; i < kPoints; ++i) {
      KtMatrix4 m;
      m.col[3] = {across(rng), across(rng) * 0.2f, ahead(rng), 1};
      points.push_back(m);
    }
    element.col[0] = {2, 0, 0, 0};
    element.col[1] = {0, 2, 0, 0};
    element.col[3] = {100, 50, 0, 1};
  }
};

const HudScene& hudScene() {
  static HudScene s;
  return s;
}

void KovaHudProjectPlace(benchmark::State& state) {
  const HudScene& sc = hudScene();
  KtMatrix4 placed[kPoints];
  for (auto _ : state) {
    for (int i = 0; i < kPoints; ++i) {
      KtVector4 p;
      float angle = 0.0f;
      if (!sc.layout.projectPoint(sc.points[i], 1, p, angle)) continue;
      sc.layout.buildPlacement(sc.element, p, angle, 0.8f, 16.0f / 9.0f, false, placed[i]);
    }
    benchmark::DoNotOptimize(placed);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void RefHudProjectPlace(benchmark::State& state) {
  const HudScene& sc = hudScene();
  const glm::mat4 view = glm::make_mat4(&sc.layout.view.col[0].x);
  const glm::mat4 projection = glm::make_mat4(&sc.layout.projection.col[0].x);
  // glm::project maps -1..1 onto the viewport rectangle; y up, as the canvas placement wants.
  const glm::vec4 canvas(sc.layout.canvasOffsetX, sc.layout.canvasOffsetY, sc.layout.canvasWidth, sc.layout.canvasHeight);
  const float kx = 2.0f, ky = 2.0f, tx = 100.0f, ty = 50.0f, aspect = 16.0f / 9.0f;
  glm::mat4 placed[kPoints];
  for (auto _ : state) {
    for (int i = 0; i < kPoints; ++i) {
      const KtVector4& t = sc.points[i].col[3];
      const glm::vec3 window = glm::project(glm::vec3(t.x, t.y, t.z), view, projection, canvas);
      // the same aspect correction about the viewport's centre, then the element's local offset
      const float centreX = canvas.x + canvas.z * 0.5f;
      const float x = (window.x - centreX) * (16.0f / 9.0f) / aspect + centreX;
      const float dx = (x - tx) / kx, dy = (window.y - ty) / ky, s = 0.8f;
      glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(dx, dy, s));
      m = glm::rotate(m, 0.0f, glm::vec3(0, 0, 1));
      placed[i] = glm::scale(m, glm::vec3(s));
    }
    benchmark::DoNotOptimize(placed);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// Both pages stepped as in a race: 24 bound elements on op_hud, the layout rebuilt.
void KovaHudFrameUpdate(benchmark::State& state) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtTestUIServices services(pool, pool);
  std::vector<std::unique_ptr<OsdControl>> elements;
  OsdPageManager manager(nullptr, pool);
  manager.init(nullptr);
  for (const UiPageName& name : OP_Hud::kElementNames) {
    elements.push_back(std::make_unique<OsdControl>(&services));
    manager.getHud()->registerControl(name.hash, elements.back().get());
  }
  RaceEntrantSlot racer;
  manager.setViewportEntrant(0, &racer);
  manager.onRaceFlowInitialise(nullptr);
  for (auto _ : state) manager.update(1.0f / 30.0f);
  state.SetItemsProcessed(state.iterations());
  manager.shutdown();
}
}  // namespace

BENCHMARK(KovaHudProjectPlace)->Name("Kova/hud_project_place_24");
BENCHMARK(RefHudProjectPlace)->Name("Ref/hud_project_place_24");
BENCHMARK(KovaHudFrameUpdate)->Name("Kova/hud_frame_update");
