// The device benchmarks' frame of 2,000 draws recorded once as a render command buffer and played
// by KtRenderCommandPlayer each frame (Kova), beside the same draws issued by a plain GL loop (Ref):
// the same programs, buffers, textures and state values, read once from the device's objects, with
// only the calls a sorted draw list needs. Both present and wait for glFinish; the figure is the
// main thread's CPU time per frame, the counters give the GL calls each frame issues, and the
// reference first checks that both frames leave the same image.
#include "kt_bench_gfx_scene.h"
#include "gfx/ios/kt_gfx_objects_ios.h"
#include "render/kt_render_command_player.h"

#include <benchmark/benchmark.h>

#include <cstddef>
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

// What draw i binds, for the recording and the plain loop alike: the scene's sorting, with the
// texturing shader last so the read-back image shows which textures the last draws bound.
size_t blendOf(int i) { return size_t(i / 100) % 3; }
size_t rasteriserOf(int i) { return size_t(i / 250) % 2; }
size_t depthOf(int i) { return size_t(i / 1000) % 2; }
size_t pixelOf(int i) { return size_t(kShaders - 1) - size_t(i / 500) % kShaders; }
size_t textureOf(int i) { return size_t(i / 4) % kTextures; }

std::vector<uint32_t> recordFrame(const Scene& scene) {
  Recorder r;
  float one = 1.0f;
  uint32_t depthBits;
  std::memcpy(&depthBits, &one, 4);
  r.op(4).word(kGfxClearColour | kGfxClearDepth).word(ktGfxPackColour(0, 0, 0, 255)).word(depthBits).word(0);
  for (int i = 0; i < kDraws; ++i) {
    r.op(15).ptr(scene.blends[blendOf(i)]).word(0);
    r.op(12).ptr(scene.rasterisers[rasteriserOf(i)]);
    r.op(16).ptr(scene.depths[depthOf(i)]).word(0);
    r.op(17).ptr(scene.bound);
    r.op(25).ptr(scene.pixels[pixelOf(i)]);
    r.op(30).word(0).ptr(scene.textures[textureOf(i)]);
    r.op(9).word(uint32_t(sizeof(Vertex)) << 8).word(0).word(0).ptr(scene.vb);
    r.op(10).ptr(scene.ib);
    r.op(6).word(uint32_t((i % 64) * 3)).word(1).word(0);
  }
  r.op(39);
  return r.words;
}

// The recorded frame written by hand against GL: names and state values taken once from the scene.
struct GlFrame {
  struct Blend {
    bool enable;
    GLenum source, destination, operation;
  };

  explicit GlFrame(const Scene& scene) {
    const auto* screen = static_cast<const KtGfxRenderTargetSetupIOS*>(scene.screen);
    // A back-buffer setup may have no framebuffer of its own: the view's is the one it draws to.
    framebuffer = screen->framebuffer != 0 ? screen->framebuffer : scene.view->framebuffer().framebuffer;
    width = screen->width;
    height = screen->height;
    GLint bound = 0;
    glGetIntegerv(GL_PROGRAM_PIPELINE_BINDING, &bound);
    pipeline = GLuint(bound);
    const auto* shader = static_cast<const KtGfxBoundVertexShaderIOS*>(scene.bound);
    vertexProgram = shader->vertexShader->shader.program;
    attributes.assign(shader->attributes, shader->attributes + shader->attributeCount);
    stride = GLsizei(shader->stride);
    for (KtGfxPixelShader* p : scene.pixels) pixelPrograms.push_back(static_cast<KtGfxPixelShaderIOS*>(p)->shader.program);
    for (KtGfxTexture2D* t : scene.textures) textures.push_back(static_cast<KtGfxTexture2DIOS*>(t)->texture);
    for (KtGfxBlendState* b : scene.blends) {
      const auto* ios = static_cast<const KtGfxBlendStateIOS*>(b);
      blends.push_back({ios->blendEnable, ios->source, ios->destination, ios->operation});
    }
    for (KtGfxRasteriserState* r : scene.rasterisers) culls.push_back(static_cast<const KtGfxRasteriserStateIOS*>(r)->desc.cullMode);
    for (KtGfxDepthStencilState* d : scene.depths) {
      const auto* ios = static_cast<const KtGfxDepthStencilStateIOS*>(d);
      depthWrites.push_back(ios->depthWrite ? GL_TRUE : GL_FALSE);
      depthFunction = ios->depthFunction;
    }
    vb = static_cast<const KtGfxVertexBufferIOS*>(scene.vb)->buffer;
    ib = static_cast<const KtGfxIndexBufferIOS*>(scene.ib)->buffer;
  }

  // Draws the frame, presentation aside; answers the GL calls it issued.
  uint32_t draw() const {
    uint32_t calls = glClearFrame(framebuffer, width, height);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(depthFunction);
    glBlendColor(0.0f, 0.0f, 0.0f, 0.0f);
    glBindProgramPipeline(pipeline);
    glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vertexProgram);
    glActiveTexture(GL_TEXTURE0);
    calls += 6 + glBindStream(vb, ib, attributes, stride);
    size_t blend = SIZE_MAX, cull = SIZE_MAX, depth = SIZE_MAX, pixel = SIZE_MAX, texture = SIZE_MAX;
    for (int i = 0; i < kDraws; ++i) {
      if (const size_t b = blendOf(i); b != blend) {
        blend = b;
        if (blends[b].enable) {
          glEnable(GL_BLEND);
          glBlendFunc(blends[b].source, blends[b].destination);
          glBlendEquation(blends[b].operation);
          calls += 3;
        } else {
          glDisable(GL_BLEND);
          calls += 1;
        }
      }
      if (const size_t c = rasteriserOf(i); c != cull) {
        cull = c;
        if (culls[c] == kGfxCullNone) {
          glDisable(GL_CULL_FACE);
          calls += 1;
        } else {
          glEnable(GL_CULL_FACE);
          glCullFace(culls[c] == kGfxCullFront ? GL_FRONT : GL_BACK);
          calls += 2;
        }
      }
      if (const size_t d = depthOf(i); d != depth) {
        depth = d;
        glDepthMask(depthWrites[d]);
        calls += 1;
      }
      if (const size_t p = pixelOf(i); p != pixel) {
        pixel = p;
        glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, pixelPrograms[p]);
        calls += 1;
      }
      if (const size_t t = textureOf(i); t != texture) {
        texture = t;
        glBindTexture(GL_TEXTURE_2D, textures[t]);
        calls += 1;
      }
      glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(uintptr_t((i % 64) * 3 * 2)));
      calls += 1;
    }
    return calls;
  }

  GLuint framebuffer = 0, pipeline = 0, vertexProgram = 0, vb = 0, ib = 0;
  GLsizei width = 0, height = 0, stride = 0;
  GLenum depthFunction = GL_LEQUAL;
  std::vector<KtGfxBoundAttribute> attributes;
  std::vector<GLuint> pixelPrograms, textures;
  std::vector<Blend> blends;
  std::vector<uint32_t> culls;
  std::vector<GLboolean> depthWrites;
};

std::vector<uint8_t> readBack(const GlFrame& gl) {
  std::vector<uint8_t> rgba(size_t(gl.width) * size_t(gl.height) * 4);
  glReadPixels(0, 0, gl.width, gl.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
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
  const GlFrame gl(scene);
  uint32_t glCalls = 0;
  auto play = [&] {
    (void)scene.device->setRenderTargetSetup(scene.screen, 1);
    KtRenderCommandState kept;
    if (commands.run(scene.device, buffer, kept) != 0) state.SkipWithError("the recorded frame did not play");
  };
  auto frame = [&] {
    if (player) {
      play();
    } else {
      glCalls = gl.draw();
    }
    (void)scene.device->present();
    glFinish();
  };
  frame();  // first use of every program outside the measurement
  if (!player) {
    // Both frames must leave the same image, read before presenting.
    play();
    const std::vector<uint8_t> played = readBack(gl);
    (void)scene.device->present();
    (void)gl.draw();
    const std::vector<uint8_t> plain = readBack(gl);
    (void)scene.device->present();
    glFinish();
    if (glGetError() != GL_NO_ERROR) state.SkipWithError("the plain GL frame raised a GL error");
    if (played != plain) state.SkipWithError("the plain GL frame differs from the played one");
    bool drew = false;
    for (size_t p = 0; p + 3 < plain.size() && !drew; p += 4) drew = (plain[p] | plain[p + 1] | plain[p + 2]) != 0;
    if (!drew) state.SkipWithError("the frames drew nothing");
  }
  scene.device->gl().resetCounts();
  frame();
  const double calls = player ? scene.device->gl().total() : glCalls;
  for (auto _ : state) frame();
  state.counters["gl_calls"] = calls;
  state.counters["draws"] = kDraws;
  if (scene.device->gl().errors() != 0) state.SkipWithError("GL reported errors");
}

} // namespace

BENCHMARK_CAPTURE(commandFrame, player, true)->Name("Kova/CommandPlayer2000Draws")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(commandFrame, loop, false)->Name("Ref/CommandPlayer2000Draws")->Unit(benchmark::kMillisecond);
