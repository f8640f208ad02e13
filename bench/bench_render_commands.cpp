// The device benchmarks' frame of 2,000 draws recorded once as a render command buffer and played
// by KtRenderCommandPlayer each frame (Kova), beside the same draws issued by a plain loop of
// device calls (Ref). Both with the device's state shadowing, both to glFinish; the figure is the
// main thread's CPU time per frame, and the counters give the GL calls each frame issues.
#include "kt_bench_gfx_scene.h"
#include "render/kt_render_command_player.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace kt_bench;

// Opcodes and operands as the renderer records them; pointers take two words.
struct Recorder {
  std::vector<uint32_t> words;
  Recorder& op(uint16_t opcode) {
    words.push_back(opcode);
    return *this;
  }
  Recorder& word(uint32_t value) {
    words.push_back(value);
    return *this;
  }
  Recorder& ptr(const void* pointer) {
    const uint64_t address = uint64_t(uintptr_t(pointer));
    return word(uint32_t(address)).word(uint32_t(address >> 32));
  }
};

std::vector<uint32_t> recordFrame(const Scene& scene) {
  Recorder r;
  float one = 1.0f;
  uint32_t depthBits;
  std::memcpy(&depthBits, &one, 4);
  r.op(4).word(kGfxClearColour | kGfxClearDepth).word(ktGfxPackColour(0, 0, 0, 255)).word(depthBits).word(0);
  for (int i = 0; i < kDraws; ++i) {
    r.op(15).ptr(scene.blends[(i / 100) % scene.blends.size()]).word(0);
    r.op(12).ptr(scene.rasterisers[(i / 250) % scene.rasterisers.size()]);
    r.op(16).ptr(scene.depths[(i / 1000) % scene.depths.size()]).word(0);
    r.op(17).ptr(scene.bound);
    r.op(25).ptr(scene.pixels[(i / 500) % kShaders]);
    r.op(30).word(0).ptr(scene.textures[(i / 4) % kTextures]);
    r.op(9).word(uint32_t(sizeof(Vertex)) << 8).word(0).word(0).ptr(scene.vb);
    r.op(10).ptr(scene.ib);
    r.op(6).word(uint32_t((i % 64) * 3)).word(1).word(0);
  }
  r.op(39);
  return r.words;
}

void commandFrame(benchmark::State& state, bool player) {
  Scene scene(true);
  if (!scene.ready()) {
    state.SkipWithError("no OpenGL ES device on this machine");
    return;
  }
  const std::vector<uint32_t> recorded = recordFrame(scene);
  KtRenderCommandBuffer buffer;
  buffer.data = reinterpret_cast<const uint8_t*>(recorded.data());
  buffer.size = uint32_t(recorded.size() * 4);
  const KtRenderCommandPlayer commands;
  auto frame = [&] {
    if (!player) return scene.frame();
    (void)scene.device->setRenderTargetSetup(scene.screen, 1);
    KtRenderCommandState kept;
    if (commands.run(scene.device, buffer, kept) != 0) state.SkipWithError("the recorded frame did not play");
    (void)scene.device->present();
    glFinish();
  };
  frame();  // first use of every program outside the measurement
  scene.device->gl().resetCounts();
  frame();
  const double calls = scene.device->gl().total();
  for (auto _ : state) frame();
  state.counters["gl_calls"] = calls;
  state.counters["draws"] = kDraws;
  if (scene.device->gl().errors() != 0) state.SkipWithError("GL reported errors");
}

} // namespace

BENCHMARK_CAPTURE(commandFrame, player, true)->Name("Kova/CommandPlayer2000Draws")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(commandFrame, loop, false)->Name("Ref/CommandPlayer2000Draws")->Unit(benchmark::kMillisecond);
