// A four-pass post-process instance (a two-pass blur of a 256 x 256 scene into half-size targets,
// a radial pass, a copy to the screen) run by KtRnPostProcessManager each frame (Kova), beside a
// plain GL loop issuing the same framebuffer binds, clears, program stages, buffers, uniforms,
// textures and draws (Ref), with the names and uniform locations read once from the device's
// objects. Both present and wait for glFinish; the figure is the main thread's CPU time per
// frame, with the per-pass time as a counter, and the reference first checks both leave the same
// image.
#include "kt_bench_gfx_scene.h"
#include "base/core/memory/kt_memory_heap.h"
#include "gfx/ios/kt_gfx_objects_ios.h"
#include "kt_post_process_builder.h"
#include "render/kt_rn_post_process_manager.h"
#include "render/kt_rn_resource_registry.h"
#include "render/kt_rn_resource_set.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

namespace pp = kt_post_process;
using namespace kt_bench;

// One effect is drawn two ways from the same GL objects. Effect loads the shaders and the
// fourPasses description through the registry and has the manager create an instance; GlPasses
// then reads that instance, copying out program names, textures, framebuffers and uniform values,
// and its draw replays the passes with bare GL calls. postProcessFrame picks one path, runs a
// warm-up frame, compares the two images in the reference row, and then times. GlPasses owns none
// of the names it holds, so the Effect it was built from must outlive it.
constexpr int kPasses = 4;

// Both targets are half the scene's size, 128 x 128, and the passes alternate between them: scene
// to 0, 0 to 1, 1 to 0, 0 to the screen. No pass reads the target it writes, so two are enough.
pp::Description fourPasses() {
  pp::Description d;
  d.name = "four";
  d.targets.push_back({"scene", 0.5f, 0.5f, 1.0f, "R8G8B8A8", 3});
  d.targets.push_back({"scene", 0.5f, 0.5f, 1.0f, "R8G8B8A8", 3});
  // A negative from means the input is found by its name, and a negative to sends the output to
  // the backbuffer. Otherwise the index picks one of the description's targets and the name stays
  // empty.
  const auto pass = [](const char* name, const char* shader, const char* source, int32_t from, int32_t to) {
    pp::Pass p;
    p.name = name;
    p.shader = shader;
    p.inputs.push_back({source, "s_source", "filter_linear", from});
    p.output = to < 0 ? "backbuffer" : "";
    p.outputIndex = to;
    return p;
  };
  pp::Pass h = pass("h", "pp_blur", "scene", -1, 0);
  h.constants.push_back({"g_direction", {1, 0, 0, 0}});
  pp::Pass v = pass("v", "pp_blur", "", 0, 1);
  v.constants.push_back({"g_direction", {0, 1, 0, 0}});
  pp::Pass r = pass("r", "pp_radial", "", 1, 0);
  r.constants.push_back({"g_strength", {0.2f, 0, 0, 0}});
  d.passes = {h, v, r, pass("final", "pp_copy", "", 0, -1)};
  return d;
}

// The manager with its registry, the three shaders, the scene target and the instance.
struct Effect {
  explicit Effect(Scene& scene) : device(scene.device) {
    KtIAllocPool* pool = &KtMemorySystem::getDefault();
    // aligned_alloc expects a size that is a multiple of the alignment; 0x100000 is eight times
    // 0x20000.
    stagingMemory = std::aligned_alloc(0x20000, 0x100000);
    staging = std::make_unique<KtMemoryHeap>(stagingMemory, 0x100000, KtPoolParams("bench staging"));
    registry = std::make_unique<KtRnResourceRegistry>(pool, pool, staging.get(), device);
    set = std::make_unique<KtRnResourceSet>(pool, KtRnResourceLimits{});
    (void)set->registerAll(*registry);
    manager = std::make_unique<KtRnPostProcessManager>(pool, device, registry.get(), 2);
    KtGfxRenderTarget2DDesc desc;
    desc.width = desc.height = 256;
    desc.levelCount = 1;
    desc.format = kRnPostFormatRgba8;
    target = device->createRenderTarget2D(&desc);
    (void)manager->registerNamedTarget("scene", 5, target);
    (void)manager->registerTargetInfo("scene", 256, 256, 1, kRnPostFormatRgba8);
    const char* names[3] = {"pp_blur", "pp_radial", "pp_copy"};
    const char* pixels[3] = {pp::blurPixelShader(), pp::radialBlurPixelShader(), pp::copyPixelShader()};
    bool made = true;
    // Since &= does not short-circuit, each shader is tried even after one fails, and made stays
    // true only if every load returned 0. The shaders go in before the description that names
    // them.
    for (uint64_t i = 0; i < 3; ++i) made &= load("SH", pp::shaderData(names[i], pp::screenVertexShader(), pixels[i]), i + 1) == 0;
    made &= load("PP", fourPasses().write(), 10) == 0;
    // A null instance is the only sign of a failed load, so the caller has to test it before using
    // the effect.
    instance = made ? manager->createInstance("four", "four", nullptr, 0) : nullptr;
  }
  // The order matters: the instance and the names go while the manager exists, the set unregisters
  // while the registry exists, and the staging memory is freed only after the registry and the
  // heap built over it. The set's own pointer is released later, with the members.
  ~Effect() {
    if (instance != nullptr) (void)manager->destroyInstance(instance);
    (void)manager->unregisterNamedTarget("scene");
    (void)manager->unregisterTargetInfo("scene");
    manager.reset();
    set->unregisterAll(*registry);
    registry.reset();
    staging.reset();
    std::free(stagingMemory);
    (void)device->destroyRenderTarget2D(target);
  }
  // Copies the data into a block from the registry's staging heap and creates the resource from
  // that copy. When no block is available it returns kNoMemory and creates nothing.
  KtErrorCode load(const char* code, const pp::Bytes& data, uint64_t id) {
    const pp::Bytes blob = pp::blobOf(code);
    void* block = registry->allocateStagingBlock(uint32_t(data.size()), 16);
    if (block == nullptr) return KtErr::kNoMemory;
    std::memcpy(block, data.data(), data.size());
    return registry->createResource(block, uint32_t(data.size()), {blob.data(), uint32_t(blob.size())}, id, nullptr, true);
  }
  // The scene's picture: a clear of its own colour, so the passes have something to move.
  void fillScene() {
    // Filling once is enough, because the passes read the scene target and never draw to it, so
    // every frame starts from the same picture.
    const uint32_t colour = ktGfxPackColour(200, 120, 40, 255);
    (void)device->setRenderTargetSetup(manager->findNamedTarget("scene")->setup, 1);
    (void)device->clear(kGfxClearColour, &colour, 1.0f, 0);
  }

  KtGfxIOS* device;
  void* stagingMemory = nullptr;
  std::unique_ptr<KtMemoryHeap> staging;
  std::unique_ptr<KtRnResourceRegistry> registry;
  std::unique_ptr<KtRnResourceSet> set;
  std::unique_ptr<KtRnPostProcessManager> manager;
  KtGfxRenderTarget2D* target = nullptr;
  KtRnPostProcessInstance* instance = nullptr;
};

// The instance's passes written by hand against GL.
struct GlPasses {
  // A location of -1 in constant or dim marks a uniform the pass does not have, and draw then
  // skips its upload.
  struct Pass {
    GLuint framebuffer, pixelProgram, texture;
    GLsizei width, height;
    bool scissor;
    GLint constant, dim;
    float value[4], dimValue[4];
  };

  GlPasses(const Scene& scene, const Effect& effect) {
    GLint bound = 0;
    // Takes whichever pipeline is bound at this moment, so the device must have bound its own
    // before this constructor runs.
    glGetIntegerv(GL_PROGRAM_PIPELINE_BINDING, &bound);
    pipeline = GLuint(bound);
    const KtRnPostProcessInstance& instance = *effect.instance;
    // The vertex program of pass 0 serves all four passes, because all three shaders were built
    // from the same screenVertexShader.
    const auto* vs = static_cast<const KtGfxBoundVertexShaderIOS*>(instance.passes[0].description->bound->bound);
    vertexProgram = vs->vertexShader->shader.program;
    attributes.assign(vs->attributes, vs->attributes + vs->attributeCount);
    const KtRnPostProcessGrid& quad = effect.manager->grid(0);
    vb = static_cast<const KtGfxVertexBufferIOS*>(quad.vertices)->buffer;
    ib = static_cast<const KtGfxIndexBufferIOS*>(quad.indices)->buffer;
    for (int p = 0; p < kPasses; ++p) {
      const KtRnPostProcessPass& record = instance.passes[p];
      const KtRnPostProcessPassDesc& desc = *record.description;
      const auto& pixel = static_cast<const KtGfxPixelShaderIOS*>(desc.shader->pixelShader)->shader;
      Pass out{};
      out.pixelProgram = pixel.program;
      const KtRnPostProcessInputSource& in = record.inputs[0];
      const auto* source = static_cast<const KtGfxRenderTarget2DIOS*>(in.named != nullptr ? in.named->target : in.target->target);
      out.texture = source->texture;
      if (record.output != nullptr) {
        out.framebuffer = static_cast<const KtGfxRenderTargetSetupIOS*>(record.output->setups[0])->framebuffer;
        out.width = GLsizei(record.output->width);
        out.height = GLsizei(record.output->height);
      } else {
        const auto* screen = static_cast<const KtGfxRenderTargetSetupIOS*>(record.namedOutput->backBufferSetup);
        // A framebuffer of 0 in the screen's setup means the view's framebuffer, so its real name
        // is fetched from the view.
        out.framebuffer = screen->framebuffer != 0 ? screen->framebuffer : scene.view->framebuffer().framebuffer;
        out.width = screen->width;
        out.height = screen->height;
        out.scissor = true;
      }
      // The description gives a slot in the shader's uniform table, and the table gives the GL
      // location. The final pass has no constants and gets -1.
      out.constant = desc.constantCount != 0 ? pixel.uniforms[desc.constants[0].pixelSlot].location : -1;
      if (desc.constantCount != 0) std::memcpy(out.value, desc.constants[0].defaultValue, sizeof(out.value));
      out.dim = desc.inputs[0].pixelDim >= 0 ? pixel.uniforms[desc.inputs[0].pixelDim].location : -1;
      const float w = float(source->desc.width), h = float(source->desc.height);
      // The source's size and its reciprocal: 256 and 1/256 for the first pass, 128 and 1/128 for
      // the later ones.
      const float dim[4] = {w, h, 1.0f / w, 1.0f / h};
      std::memcpy(out.dimValue, dim, sizeof(dim));
      passes.push_back(out);
      // Each pass overwrites this single value, so draw relies on all the shaders sampling from
      // the same unit.
      samplerUnit = desc.inputs[0].pixelUnit;
    }
  }

  void draw() const {
    glBindProgramPipeline(pipeline);
    for (const Pass& p : passes) {
      glBindFramebuffer(GL_FRAMEBUFFER, p.framebuffer);
      glViewport(0, 0, p.width, p.height);
      // glClear obeys the scissor box, so the test is set before the clear. Left on from the
      // screen pass, it would clip the next frame's first passes to the old box.
      if (p.scissor) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, p.width, p.height);
      } else {
        glDisable(GL_SCISSOR_TEST);
      }
      glDisable(GL_BLEND);
      glDisable(GL_DEPTH_TEST);
      glDisable(GL_CULL_FACE);
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT);
      glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vertexProgram);
      glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, p.pixelProgram);
      // glVertexAttribPointer records the buffer bound at the time of the call, so this bind has
      // to come before the loop.
      glBindBuffer(GL_ARRAY_BUFFER, vb);
      for (const KtGfxBoundAttribute& a : attributes) {
        glEnableVertexAttribArray(a.location);
        glVertexAttribPointer(a.location, a.components, a.type, a.normalised, 8, reinterpret_cast<const void*>(uintptr_t(a.offset)));
      }
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib);
      if (p.constant >= 0) glProgramUniform4fv(p.pixelProgram, p.constant, 1, p.value);
      if (p.dim >= 0) glProgramUniform4fv(p.pixelProgram, p.dim, 1, p.dimValue);
      glActiveTexture(GLenum(GL_TEXTURE0 + samplerUnit));
      glBindTexture(GL_TEXTURE_2D, p.texture);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      // The null pointer is offset 0 in the bound index buffer, and six indices make the quad's
      // two triangles.
      glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    }
  }

  GLuint pipeline = 0, vertexProgram = 0, vb = 0, ib = 0;
  int32_t samplerUnit = 0;
  std::vector<KtGfxBoundAttribute> attributes;
  std::vector<Pass> passes;
};

// Reads the framebuffer bound at the call, so it has to follow the last pass and come before
// present. RGBA rows are always a multiple of 4 bytes, so GL's default pack alignment adds no
// padding.
std::vector<uint8_t> readBack(GLsizei width, GLsizei height) {
  std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

void postProcessFrame(benchmark::State& state, bool manager) {
  Scene scene(true);
  if (!scene.ready()) {
    state.SkipWithError("no OpenGL ES device on this machine");
    return;
  }
  Effect effect(scene);
  if (effect.instance == nullptr) {
    state.SkipWithError("the four-pass instance was not made");
    return;
  }
  effect.fillScene();
  const GlPasses gl(scene, effect);
  auto frame = [&] {
    if (manager) effect.manager->run(effect.instance);
    else gl.draw();
    (void)scene.device->present();
    glFinish();
  };
  frame();  // first use of every program outside the measurement
  if (!manager) {
    const GLsizei w = gl.passes.back().width, h = gl.passes.back().height;
    effect.manager->run(effect.instance);
    const std::vector<uint8_t> managed = readBack(w, h);
    (void)scene.device->present();
    gl.draw();
    (void)scene.device->resetState();  // the plain loop went round the device's kept state
    const std::vector<uint8_t> plain = readBack(w, h);
    (void)scene.device->present();
    size_t differing = 0;
    // Counts differing bytes with no tolerance, so one channel off by 1 is enough to fail the row.
    for (size_t i = 0; i < plain.size(); ++i) differing += plain[i] != managed[i] ? 1 : 0;
    // SkipWithError does not leave the function; it makes the timed loop below run no iterations.
    if (glGetError() != GL_NO_ERROR) state.SkipWithError("the plain GL passes raised a GL error");
    if (differing != 0) state.SkipWithError("the plain GL passes differ from the manager's");
  }
  for (auto _ : state) frame();
  state.counters["passes"] = kPasses;
  // An inverted rate is time per pass: 1,000 frames in 2 s of CPU time are 4,000 passes, 2,000 a
  // second, so 0.5 ms each.
  state.counters["time_per_pass"] =
      benchmark::Counter(double(state.iterations()) * kPasses, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (scene.device->gl().errors() != 0) state.SkipWithError("GL reported errors");
}

} // namespace

// The last argument picks the path: true runs the manager, false runs the plain loop and the image
// check before it.
BENCHMARK_CAPTURE(postProcessFrame, manager, true)->Name("Kova/PostProcess4Passes")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(postProcessFrame, loop, false)->Name("Ref/PostProcess4Passes")->Unit(benchmark::kMicrosecond);
