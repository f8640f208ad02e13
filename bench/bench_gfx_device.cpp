// A synthetic frame of 2,000 draws with the state changes of a material-sorted scene, through the
// OpenGL ES device on Mesa: the same frame with state shadowing on (Kova) and off (Ref, every
// binding reaching GL). Counters give the GL calls each frame issues; the time is the whole
// frame to glFinish, so it includes the driver's work.
#include "gfx/kt_blitter.h"
#include "kt_bench_gfx_scene.h"

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace kt_bench;

void syntheticFrame(benchmark::State& state, bool shadowing) {
  Scene scene(shadowing);
  if (!scene.ready()) {
    state.SkipWithError("no OpenGL ES device on this machine");
    return;
  }
  scene.frame();  // first use of every program outside the measurement
  scene.device->gl().resetCounts();
  scene.frame();
  const double calls = scene.device->gl().total();
  for (auto _ : state) scene.frame();
  state.counters["gl_calls"] = calls;
  state.counters["draws"] = kDraws;
  if (scene.device->gl().errors() != 0) state.SkipWithError("GL reported errors");
}

constexpr uint32_t kQuads = 10000;

// 10,000 quads in 8 texture runs, as the debug text and pages queue them: Kova maps the frame's
// buffer (orphaning it) and converts each quad; Ref uploads the same, already converted vertices
// with one glBufferData and draws them in the same 8 runs. Both to glFinish.
void blitterFrame(benchmark::State& state, bool reference) {
  Scene scene(true);
  if (!scene.ready()) {
    state.SkipWithError("no OpenGL ES device on this machine");
    return;
  }
  KtBlitter blitter(&KtMemorySystem::getDefault(), scene.device, kQuads, 0, 8);
  std::vector<KtBlitQuad> quads(kQuads);
  for (uint32_t i = 0; i < kQuads; ++i) {
    const float x = static_cast<float>(i % 100) / 100.0f;
    const float y = static_cast<float>(i / 100) / 100.0f;
    const float corners[4][2] = {{x, y}, {x + 0.01f, y}, {x + 0.01f, y + 0.01f}, {x, y + 0.01f}};
    for (int k = 0; k < 4; ++k) {
      quads[i].position[k][0] = corners[k][0];
      quads[i].position[k][1] = corners[k][1];
      quads[i].position[k][2] = 0.0f;
      quads[i].texCoord[k][0] = corners[k][0];
      quads[i].texCoord[k][1] = corners[k][1];
      for (float& c : quads[i].colour[k]) c = 0.75f;
    }
  }
  std::vector<KtBlitVertex> converted(kQuads * 4);
  for (uint32_t i = 0; i < kQuads; ++i) KtBlitter::writeQuad(quads[i], &converted[i * 4]);
  KtGfxVertexBufferDesc desc;
  desc.byteSize = kQuads * 64;
  desc.flags = 1;
  KtGfxVertexBuffer* refBuffer = scene.device->createVertexBuffer(&desc, nullptr);
  // The reference draws with the blitter's own objects, reached through a first real flush.
  auto frame = [&] {
    const uint32_t black = ktGfxPackColour(0, 0, 0, 255);
    (void)scene.device->setRenderTargetSetup(scene.screen, 1);
    (void)scene.device->clear(kGfxClearColour, &black, 1.0f, 0);
    if (!reference) {
      for (uint32_t run = 0; run < 8; ++run) {
        (void)blitter.setTexture(scene.textures[run]);
        (void)blitter.addQuads(&quads[run * kQuads / 8], kQuads / 8);
      }
      (void)blitter.flush(scene.device);
    } else {
      glBindBuffer(GL_ARRAY_BUFFER, static_cast<KtGfxVertexBufferIOS*>(refBuffer)->buffer);
      glBufferData(GL_ARRAY_BUFFER, kQuads * 64, converted.data(), GL_DYNAMIC_DRAW);
      glBindBuffer(GL_ARRAY_BUFFER, 0);
      // One blitter frame with a single quad per run sets every state; then the full runs.
      for (uint32_t run = 0; run < 8; ++run) {
        (void)blitter.setTexture(scene.textures[run]);
        (void)blitter.addQuads(&quads[0], 1);
      }
      (void)blitter.flush(scene.device);
      (void)scene.device->setVertexBuffer(0, refBuffer, 16, 0);
      for (uint32_t run = 0; run < 8; ++run) {
        (void)scene.device->setPSTexture2D(0, scene.textures[run]);
        (void)scene.device->drawIndexed(run * (kQuads / 8) * 6, (kQuads / 8) * 2, 0);
      }
    }
    (void)scene.device->present();
    glFinish();
  };
  frame();
  for (auto _ : state) frame();
  state.counters["quads_per_ms"] =
      benchmark::Counter(static_cast<double>(kQuads) * static_cast<double>(state.iterations()) / 1000.0,
                         benchmark::Counter::kIsRate);
  (void)scene.device->destroyVertexBuffer(refBuffer);
}

} // namespace

BENCHMARK_CAPTURE(blitterFrame, kova, false)->Name("Kova/Blitter10000Quads")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(blitterFrame, reference, true)->Name("Ref/Blitter10000Quads")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(syntheticFrame, shadowed, true)->Name("Kova/GfxFrame2000Draws")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(syntheticFrame, unshadowed, false)->Name("Ref/GfxFrame2000Draws")->UseRealTime()->Unit(benchmark::kMillisecond);
