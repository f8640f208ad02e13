// Post-processing on the real device: "PP" descriptions written by the tools' writer, their
// faults, instances over pooled targets, the passes' draws, a two-pass blur read back against its
// golden image, and the renderer running the ".bypass" instance under "togglePostprocessing".
#include "render/kt_rn_post_process_manager.h"

#include "base/config/kt_config_store.h"
#include "base/core/memory/kt_memory_heap.h"
#include "base/jobs/kt_job_executor.h"
#include "gfx/gfx_fixture.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "kt_post_process_builder.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_render_pipeline_script.h"
#include "render/kt_renderer.h"
#include "render/kt_rn_parameter_scope_manager.h"
#include "render/kt_rn_resource_pack.h"
#include "render/kt_rn_resource_registry.h"
#include "render/kt_rn_resource_set.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace pp = kt_post_process;
using Bytes = pp::Bytes;

// A pixel shader writing one constant, which only the pixel stage has. Every pixel shader reads
// the vertex stage's v_uv: ES 3 refuses to draw with stages whose interfaces differ.
constexpr const char* kTintPixel =
    "precision mediump float;\nuniform vec4 g_tint;\nvarying vec2 v_uv;\n"
    "void main() { gl_FragColor = g_tint + vec4(v_uv * 0.0, 0.0, 0.0); }\n";
// The slice vector as a colour: red the slice / 4, green the count / 4.
constexpr const char* kSlicePixel =
    "precision mediump float;\nuniform vec4 g_sliceDim;\nvarying vec2 v_uv;\n"
    "void main() { gl_FragColor = vec4(g_sliceDim.x * 0.25 + v_uv.x * 0.0, g_sliceDim.y * 0.25, 0.0, 1.0); }\n";

// The resource registry with its staging heap and the renderer's resource kinds, on the device.
struct Resources {
  // 512 KiB. It has to stay a multiple of the 0x20000 alignment that open() asks for, as
  // std::aligned_alloc requires; here it is four times that.
  static constexpr uint32_t kStagingBytes = 0x80000;

  void open(KtGfx* device) {
    stagingBuffer = std::aligned_alloc(0x20000, kStagingBytes);
    // The heap only manages this memory. close() frees the buffer itself, after the heap is gone.
    staging = std::make_unique<KtMemoryHeap>(stagingBuffer, kStagingBytes, KtPoolParams("pp staging"));
    registry = std::make_unique<KtRnResourceRegistry>(&general, &general, staging.get(), device);
    set = std::make_unique<KtRnResourceSet>(&general, limits);
    ASSERT_EQ(set->registerAll(*registry), 0);
  }
  void close() {
    // Taken down in the reverse order of use: the kinds leave the registry while it exists, then
    // the registry goes, then the set, and the staging heap and its buffer last, because the
    // registry was given that heap. The check covers a setup that stopped before the registry was
    // made.
    if (registry) set->unregisterAll(*registry);
    registry.reset();
    set.reset();
    staging.reset();
    std::free(stagingBuffer);
    stagingBuffer = nullptr;
  }
  // Stages the data and makes the resource of its kind.
  KtErrorCode load(const char (&code)[3], const Bytes& data, uint64_t id) {
    // The parameter type accepts only a literal of two characters and its terminator, such as "SH"
    // or "PP".
    const Bytes blob = pp::blobOf(code);
    // The data has to lie in a block of the registry's own staging memory before a resource can be
    // made from it, so the caller's bytes are copied there.
    void* block = registry->allocateStagingBlock(uint32_t(data.size()), 16);
    if (block == nullptr) return KtErr::kNoMemory;
    std::memcpy(block, data.data(), data.size());
    return registry->createResource(block, uint32_t(data.size()), {blob.data(), uint32_t(blob.size())}, id, nullptr, true);
  }
  KtErrorCode shader(const char* name, const char* pixel, uint64_t id) {
    // Each shader made here has the same vertex source, which lets the device share one vertex
    // shader among them.
    return load("SH", pp::shaderData(name, pp::screenVertexShader(), pixel), id);
  }

  KtFailingPool general{KtMemorySystem::getDefault()};
  KtRnResourceLimits limits;
  void* stagingBuffer = nullptr;
  std::unique_ptr<KtMemoryHeap> staging;
  std::unique_ptr<KtRnResourceRegistry> registry;
  std::unique_ptr<KtRnResourceSet> set;
};

class PostProcess : public GfxDevice {
protected:
  void SetUp() override {
    GfxDevice::SetUp();
    res.open(device);
    // Tier 0 fixes the grid sizes that the tests count on, 462 and 132 triangles.
    manager = std::make_unique<KtRnPostProcessManager>(&res.general, device, res.registry.get(), 0);
    // Set before any description is loaded, because loading one declares its constants as
    // parameters in this scope.
    manager->setParameterScope(&scopes);
    ASSERT_EQ(res.shader("pp_copy", pp::copyPixelShader(), 1), 0);
    ASSERT_EQ(res.shader("pp_blur", pp::blurPixelShader(), 2), 0);
    ASSERT_EQ(res.shader("pp_tint", kTintPixel, 3), 0);
    ASSERT_EQ(res.shader("pp_slice", kSlicePixel, 4), 0);
    KtGfxRenderTarget2DDesc desc;
    desc.width = kWidth;
    desc.height = kHeight;
    desc.levelCount = 1;
    desc.format = kRnPostFormatRgba8;
    sceneTarget = device->createRenderTarget2D(&desc);
    ASSERT_NE(sceneTarget, nullptr);
    // The scene is registered twice for two uses: the named target is the object that passes bind,
    // and the target info gives the size and format from which descriptions derive their own
    // targets.
    ASSERT_NE(manager->registerNamedTarget("scene", 5, sceneTarget), nullptr);
    ASSERT_NE(manager->registerTargetInfo("scene", kWidth, kHeight, 1, kRnPostFormatRgba8), nullptr);
  }
  void TearDown() override {
    // The manager is missing when SetUp() stopped early. Otherwise both names are withdrawn here,
    // while the target they refer to still exists.
    if (manager) {
      EXPECT_EQ(manager->unregisterNamedTarget("scene"), 0);
      EXPECT_EQ(manager->unregisterTargetInfo("scene"), 0);
    }
    manager.reset();  // descriptions still registered give back their shaders here
    // Follows the manager, which was given this registry and the general pool.
    res.close();
    (void)device->destroyRenderTarget2D(sceneTarget);
    EXPECT_EQ(res.general.liveBlocks(), 0u);
    GfxDevice::TearDown();
  }
  KtErrorCode load(const pp::Description& d, uint64_t id) { return res.load("PP", d.write(), id); }
  // The cast checks nothing: the name must belong to a description and not to a shader. For an
  // unknown name the null from the registry passes through.
  const KtRnPostProcessDescriptionResource* description(const char* name) {
    return static_cast<const KtRnPostProcessDescriptionResource*>(res.registry->findByName(name));
  }
  KtRnShaderResource* shader(const char* name) { return static_cast<KtRnShaderResource*>(res.registry->findByName(name)); }
  KtGfxFrameStatistics drawn(KtRnPostProcessInstance* instance) {
    (void)device->resetFrameStatistics();
    manager->run(instance);
    // Returned by value, so a later reset or run does not change what the test holds. The reset
    // above limits the numbers to this one run.
    return *device->getFrameStatistics();
  }
  // Black with a white square over the middle third of the scene target, of that alpha.
  void drawScene(uint8_t a = 255) {
    // Two triangles in clip space. On the 64 x 48 target they cover x from 24 to 40, as (-0.25 +
    // 1) / 2 * 64 = 24, and y from 12 to 36.
    const KtGfxTestVertex v[6] = {{-0.25f, -0.5f, {255, 255, 255, a}}, {0.25f, -0.5f, {255, 255, 255, a}},
                                  {0.25f, 0.5f, {255, 255, 255, a}},   {-0.25f, -0.5f, {255, 255, 255, a}},
                                  {0.25f, 0.5f, {255, 255, 255, a}},   {-0.25f, 0.5f, {255, 255, 255, a}}};
    KtGfxTestDrawing square(*device, v, 6);
    ASSERT_TRUE(square.ready());
    ASSERT_EQ(device->setRenderTargetSetup(manager->findNamedTarget("scene")->setup, 1), 0);
    // The background has full alpha whatever the square's alpha is, so in the bloom test only the
    // square can glow.
    const uint32_t black = 0xff000000u;
    ASSERT_EQ(device->clear(kGfxClearColour, &black, 1.0f, 0), 0);
    square.bind();
    ASSERT_EQ(device->draw(0, 2), 0);
  }
  // The back buffer as grey levels 0-9, every fourth pixel of every fourth row from the bottom.
  std::string image() {
    useScreen();
    std::string out;
    // Sampling at 2, 6, 10 and so on gives 12 rows of 16 digits, each ended by a newline, 204
    // characters in all.
    for (int32_t y = 2; y < kHeight; y += 4) {
      // Red alone stands for the grey level. 255 * 10 / 256 gives 9, so the result is always a
      // single digit; 64 gives 2.
      for (int32_t x = 2; x < kWidth; x += 4) out += char('0' + pixel(x, y).r * 10 / 256);
      out += '\n';
    }
    return out;
  }

  Resources res;
  // Uses the system pool and not res.general: it is still alive when TearDown() counts the blocks
  // of res.general, and its storage would spoil the count of 0.
  KtRnParameterScopeManager scopes{&KtMemorySystem::getDefault()};
  std::unique_ptr<KtRnPostProcessManager> manager;
  KtGfxRenderTarget2D* sceneTarget = nullptr;
};

// A pass writes either to a named target, with outputIndex left at -1, or to one of its
// description's own targets, with an empty name and that target's index.
pp::Pass pass(const char* name, const char* shader, const char* output, int32_t outputIndex = -1) {
  pp::Pass p;
  p.name = name;
  p.shader = shader;
  p.output = output;
  p.outputIndex = outputIndex;
  return p;
}

TEST_P(PostProcess, DescriptionsResolveTheirShadersSlotsAndParameters) {
  pp::Description empty;
  empty.name = "empty";
  ASSERT_EQ(load(empty, 10), 0);
  ASSERT_NE(description("empty"), nullptr) << "no targets and no passes is valid";
  KtRnPostProcessInstance* nothing = manager->createInstance("nothing", "empty", nullptr, 0);
  ASSERT_NE(nothing, nullptr);
  // Running an instance without passes is allowed and draws nothing.
  EXPECT_EQ(drawn(nothing).drawCalls, 0u);

  pp::Description d;
  d.name = "kinds";
  d.targets.push_back({"scene", 0.5f, 0.5f, 1.0f, "r16g16b16a16_float", 3});
  // An unknown format name does not refuse the description. It is stored as 0, and the reference
  // target's format is used instead.
  d.targets.push_back({"scene", 0.5f, 0.5f, 1.0f, "not a format", 3});
  // The name has 17 characters; the pass keeps the first 15, and the constant's parameter is named
  // after the shortened form.
  pp::Pass longName = pass("abcdefghijklmnopq", "pp_tint", "backbuffer");
  longName.constants.push_back({"g_tint", {1, 0, 0, 1}});
  d.passes = {longName, pass("into_target", "pp_copy", "", 0)};
  ASSERT_EQ(load(d, 11), 0);
  const KtRnPostProcessDescriptionResource* made = description("kinds");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->targets()[0].format, kRnPostFormatRgba16F);
  EXPECT_EQ(made->targets()[1].format, 0u) << "takes the reference's";
  const KtRnPostProcessPassDesc& first = made->passes()[0];
  EXPECT_STREQ(first.name, "abcdefghijklmno");
  const KtRnPostProcessConstantBinding& tint = first.constants[0];
  // -1 marks a stage that does not have the constant; here only the pixel stage does.
  EXPECT_EQ(tint.vertexSlot, -1);
  EXPECT_GE(tint.pixelSlot, 0);
  ASSERT_GE(tint.handle, 0);
  const float none[4] = {};
  // Declaring a known name returns its existing index. Getting the handle back therefore shows
  // that loading the description had already declared this parameter.
  EXPECT_EQ(scopes.declareVectorParameter("abcdefghijklmno_g_tint", none), tint.handle) << "named after 15 characters";
  // A new name takes the next free index, so the handle plus 1 shows that the load declared
  // nothing after the tint.
  EXPECT_EQ(scopes.declareVectorParameter("another", none), tint.handle + 1) << "one global parameter";
  // the back buffer's state is the shader's with the scissor test on
  ASSERT_NE(first.backBufferRasteriser, nullptr);
  KtGfxRasteriserDesc own = *static_cast<const KtGfxRasteriserDesc*>(shader("pp_tint")->rasteriser->getDesc());
  const auto* scissored = static_cast<const KtGfxRasteriserDesc*>(first.backBufferRasteriser->getDesc());
  EXPECT_EQ(own.scissorEnable, 0);
  // Only this field is changed in the copy, so the comparison below shows that the scissored state
  // differs from the shader's own in nothing else.
  own.scissorEnable = 1;
  EXPECT_EQ(std::memcmp(&own, scissored, sizeof(own)), 0);
  EXPECT_EQ(made->passes()[1].backBufferRasteriser, nullptr) << "a target output keeps the shader's";
  EXPECT_EQ(made->passes()[1].output, &made->targets()[0]);
  // the device shares one vertex shader between equal sources: one record serves both passes
  ASSERT_EQ(shader("pp_tint")->vertexShader, shader("pp_copy")->vertexShader);
  EXPECT_EQ(manager->boundShaders(), 1u);
  EXPECT_EQ(first.bound, made->passes()[1].bound);
  // Two passes share the record, so it must live until both have let go of it.
  EXPECT_EQ(first.bound->uses, 2u);
}

TEST_P(PostProcess, ABlobTheBoundsOrShadersRefuseIsNotRegisteredAndGivesBackWhatItTook) {
  pp::Description d;
  d.name = "faulty";
  d.targets.push_back({"scene", 0.5f, 0.5f, 1.0f, "R8G8B8A8", 3});
  pp::Pass blur = pass("h", "pp_blur", "", 0);
  blur.inputs.push_back({"scene", "s_source", "filter_linear", -1});
  d.passes = {blur, pass("v", "pp_copy", "backbuffer")};
  const Bytes good = d.write();
  // Byte offsets into the written blob: a 48-byte header and one 112-byte target put the first
  // pass at 160. Its fixed part is 100 bytes and it has no constants, so its single input is at
  // 260, and with another 100 bytes the second pass starts at 360. A change in the layout or in
  // the passes above has to be followed here.
  const uint32_t pass0 = 48 + 112, input0 = pass0 + 100;
  const uint32_t pass1 = input0 + 100;
  // Each case does one of two things: with truncateTo at 0 the 32-bit word at offset is
  // overwritten with value, otherwise the blob is cut to truncateTo bytes and the other two
  // numbers are unused.
  struct Case {
    const char* what;
    uint32_t offset;
    uint32_t value;
    uint32_t truncateTo;
  };
  // The faults in the second pass matter most for giving back: by then the first pass is sound and
  // names pp_blur, whose user count must still be 0 afterwards.
  const Case cases[] = {
      {"target count past the blob", 40, 0x01000000u, 0},
      {"pass count past the blob", 44, 1000, 0},
      {"constant count past the blob", pass0 + 52, 0x10000000u, 0},
      {"input count past the blob", pass0 + 60, 3, 0},
      {"output index at the target count", pass0 + 96, 1, 0},
      {"output index below -1", pass0 + 96, uint32_t(-2), 0},
      {"input source past the targets", input0 + 96, 7, 0},
      {"second pass names a missing shader", pass1 + 16, uint32_t('x'), 0},
      {"cut inside the second pass", 0, 0, pass1 + 50},
      {"shorter than a header", 0, 0, 20},
  };
  for (const Case& c : cases) {
    // Starts from the sound blob each time, so each case carries exactly one fault.
    Bytes bytes = good;
    if (c.truncateTo != 0) bytes.resize(c.truncateTo);
    else std::memcpy(bytes.data() + c.offset, &c.value, 4);
    KtCaptureLog log;
    EXPECT_EQ(res.load("PP", bytes, 20), KtErr::kFailed) << c.what;
    EXPECT_FALSE(log.text().empty()) << c.what;
    EXPECT_EQ(res.registry->findById(20), nullptr) << c.what;
    EXPECT_EQ(description("faulty"), nullptr) << c.what;
    EXPECT_EQ(shader("pp_blur")->getUserCount(), 0u) << c.what;
    EXPECT_EQ(manager->boundShaders(), 0u) << c.what;
  }
  // Loading under the same id and name also shows that the refused attempts left neither of them
  // taken.
  ASSERT_EQ(res.load("PP", good, 20), 0) << "the same blob unharmed";
  EXPECT_EQ(shader("pp_blur")->getUserCount(), 1u);
}

TEST_P(PostProcess, InstancesSharePooledTargetsBySizeAndFormat) {
  pp::Description half;
  half.name = "half";
  half.targets.push_back({"scene", 0.5f, 0.5f, 1.0f, "R8G8B8A8", 3});
  pp::Description twice = half;
  twice.name = "twice";
  // Two equal entries in one description. They need separate targets, or a pass reading one while
  // writing the other would use the same image for both.
  twice.targets.push_back(twice.targets[0]);
  pp::Description unknown = half;
  unknown.name = "unknown";
  unknown.targets[0].format = "";
  ASSERT_EQ(load(half, 30), 0);
  ASSERT_EQ(load(twice, 31), 0);
  ASSERT_EQ(load(unknown, 32), 0);
  KtRnPostProcessInstance* a = manager->createInstance("a", "half", nullptr, 0);
  KtRnPostProcessInstance* b = manager->createInstance("b", "half", nullptr, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Equal size and format are enough to share, even between instances with different names.
  EXPECT_EQ(a->targets[0], b->targets[0]);
  EXPECT_EQ(manager->pooledTargets(), 1u);
  const KtRnPostProcessTarget* shared = a->targets[0];
  // Half of the 64 x 48 scene target.
  EXPECT_EQ(shared->width, 32u);
  EXPECT_EQ(shared->height, 24u);
  EXPECT_EQ(shared->kind, 5u);
  EXPECT_EQ(shared->useCount(), 2u);
  KtRnPostProcessInstance* c = manager->createInstance("c", "twice", nullptr, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->targets[0], c->targets[1]) << "two entries of one description";
  // The first entry takes the shared target. The second cannot, because the instance being built
  // already holds it, and gets a target of its own.
  EXPECT_EQ(c->targets[0], shared) << "a target no instance being built holds is shared";
  KtRnPostProcessInstance* u = manager->createInstance("u", "unknown", nullptr, 0);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->targets[0]->format, kRnPostFormatRgba8);
  EXPECT_EQ(u->targets[0]->group, 0u);
  {
    // A name already in use returns the existing instance, with the other description ignored, and
    // the problem is reported only through the error scope. A caller who looks at the pointer
    // alone will not notice it.
    KtErrorScope scope;
    EXPECT_EQ(manager->createInstance("a", "twice", nullptr, 0), a);
    EXPECT_EQ(scope.code, KtErr::kInvalid);
  }
  EXPECT_EQ(manager->destroyInstance(a), 0);
  EXPECT_EQ(manager->destroyInstance(c), 0);
  EXPECT_EQ(manager->destroyInstance(u), 0);
  // Targets are counted by their users: c's second target went with c, while the shared one stays
  // as long as b lives.
  EXPECT_EQ(manager->pooledTargets(), 1u) << "b still holds it";
  EXPECT_EQ(manager->destroyInstanceByName("b"), 0);
  EXPECT_EQ(manager->pooledTargets(), 0u);
  EXPECT_EQ(manager->destroyInstanceByName("b"), KtErr::kInvalid);
  // a reference nobody registered makes no instance
  pp::Description orphan = half;
  orphan.name = "orphan";
  orphan.targets[0].reference = "nowhere";
  // Loading succeeds, because the reference name is looked up only when an instance is made.
  ASSERT_EQ(load(orphan, 33), 0);
  EXPECT_EQ(manager->createInstance("o", "orphan", nullptr, 0), nullptr);
  // a size no device could hold, as a blob may give it, makes no target
  pp::Description huge = half;
  huge.name = "huge";
  huge.targets[0].width = 1e30f;
  ASSERT_EQ(load(huge, 34), 0);
  EXPECT_EQ(manager->createInstance("h", "huge", nullptr, 0), nullptr);
  // A failed creation must not leave a target behind in the pool.
  EXPECT_EQ(manager->pooledTargets(), 0u);
  // Pairs of the name used by the description and the name to use in its place: "nowhere" is
  // looked up as "scene". The instance name "o" is still free, since the earlier attempt made
  // nothing.
  const KtRenderPostProcessMapping mapping[1] = {{"nowhere", "scene"}};
  KtRnPostProcessInstance* mapped = manager->createInstance("o", "orphan", mapping, 1);
  ASSERT_NE(mapped, nullptr) << "the mapping names the scene";
  EXPECT_EQ(manager->destroyInstance(mapped), 0);
  EXPECT_EQ(manager->pooledTargets(), 0u);
}

TEST_P(PostProcess, PassesDrawTheirMeshIntoEachSliceOfTheirOutput) {
  pp::Description d;
  d.name = "passes";
  d.targets.push_back({"scene", 8.0f, 8.0f, 4.0f, "R8G8B8A8", 0});
  d.passes = {pass("quad", "pp_tint", "backbuffer"), pass("grid", "pp_tint", "backbuffer"),
              pass("slices", "pp_slice", "", 0), pass("off", "pp_tint", "backbuffer"),
              pass("quad", "pp_copy", "backbuffer")};
  // The grid flag makes this pass draw a grid where the others draw the two-triangle quad.
  d.passes[1].flags |= kRnPostPassGrid;
  d.passes[3].flags &= ~kRnPostPassEnabled;
  // Switched off so that the second "quad" serves only the name lookup below and adds nothing to
  // the draw counts.
  d.passes[4].flags &= ~kRnPostPassEnabled;
  ASSERT_EQ(load(d, 40), 0);
  KtRnPostProcessInstance* instance = manager->createInstance("i", "passes", nullptr, 0);
  ASSERT_NE(instance, nullptr);
  const KtRnPostProcessTarget* volume = instance->targets[0];
  EXPECT_EQ(volume->kind, 6u) << "depth 4 makes a 3D target";
  ASSERT_NE(volume->setups, nullptr);
  // Each slice is drawn on its own, so each needs its own setup.
  for (uint32_t s = 0; s < 4; ++s) EXPECT_NE(volume->setups[s], nullptr) << s;
  EXPECT_EQ(instance->findPass("quad"), 0u) << "a name given twice finds the first";
  EXPECT_EQ(instance->getPass(3)->enabled, 0);
  // Two triangles for each cell: 21 * 11 * 2 = 462, and for the smaller grid 11 * 6 * 2 = 132.
  EXPECT_EQ(manager->grid(1).triangles, 462u) << "tier 0: 21 x 11 cells";
  EXPECT_EQ(manager->grid(2).triangles, 132u) << "tier 0: 11 x 6 cells";
  struct Case {
    uint32_t detail;
    uint32_t primitives;
  };
  // quad 2, grid, four slices of 2
  for (const Case& c : {Case{2, 2 + 462 + 8}, Case{3, 2 + 132 + 8}}) {
    // Detail 2 draws grid 1 and detail 3 draws grid 2, so the totals are 472 and 142 primitives.
    manager->gridDetailLevel = c.detail;
    const KtGfxFrameStatistics stats = drawn(instance);
    // One draw for the quad, one for the grid and four for the slices; the two passes switched off
    // add none.
    EXPECT_EQ(stats.drawCalls, 6u) << c.detail;
    EXPECT_EQ(stats.primitives, c.primitives) << c.detail;
  }
  // The switch is in the instance, so it takes effect at the next run without a reload. The four
  // slice draws go and two remain.
  instance->getPass(2)->enabled = 0;  // as game code switches it
  EXPECT_EQ(drawn(instance).drawCalls, 2u);
  EXPECT_EQ(manager->destroyInstance(instance), 0);
}

TEST_P(PostProcess, PassBitsChooseBindingDiscardingAndDrawing) {
  struct Case {
    uint32_t flags;
    uint32_t binds, discards, draws;  // viewports set by binding, invalidations, draws
  };
  // Comparing the rows gives the part each bit plays: 0x12 against 0x10 shows that 0x02 adds the
  // binding, 0x1a shows that 0x08 adds the invalidation, and 0x02 alone shows that nothing happens
  // without 0x10. Adding 0x01 changes none of the three counts.
  const Case cases[] = {{0x12, 1, 0, 1}, {0x10, 0, 0, 1}, {0x1a, 1, 1, 1}, {0x02, 0, 0, 0}, {0x13, 1, 0, 1}};
  uint64_t id = 70;
  for (const Case& c : cases) {
    pp::Description d;
    // The descriptions stay registered for the whole test, so each needs its own name and id. The
    // instance is destroyed in each round, so its name can be used again.
    d.name = "bits" + std::to_string(id);
    d.targets.push_back({"scene", 8.0f, 8.0f, 1.0f, "R8G8B8A8", 0});
    d.passes = {pass("p", "pp_tint", "", 0)};
    d.passes[0].flags = c.flags;
    ASSERT_EQ(load(d, id++), 0);
    KtRnPostProcessInstance* instance = manager->createInstance("bits", d.name.c_str(), nullptr, 0);
    ASSERT_NE(instance, nullptr);
    // Making the instance may call GL as well; resetting here leaves only the calls of the run in
    // the counts.
    device->gl().resetCounts();
    EXPECT_EQ(drawn(instance).drawCalls, c.draws) << c.flags;
    EXPECT_EQ(device->gl().count(KtGlCalls::kViewport), c.binds) << c.flags;
    EXPECT_EQ(device->gl().count(KtGlCalls::kInvalidateFramebuffer), c.discards) << c.flags;
    EXPECT_EQ(manager->destroyInstance(instance), 0);
  }
}

TEST_P(PostProcess, GridsFollowTheTierAndADisplayChangeRebuildsThem) {
  struct Case {
    int32_t tier;
    uint32_t full, half;
  };
  // Higher tiers get finer grids: tier 1 has 41 * 21 * 2 = 1722 triangles in the full one and tier
  // 3 has 81 * 41 * 2 = 6642. The half grid of tier 1 is as fine as the full grid of tier 0.
  for (const Case& c : {Case{0, 462, 132}, Case{1, 41 * 21 * 2, 21 * 11 * 2}, Case{3, 81 * 41 * 2, 41 * 21 * 2}}) {
    // Needs no registry, since the grids and the quad depend on the device and the tier alone.
    KtRnPostProcessManager other(&res.general, device, nullptr, c.tier);
    EXPECT_EQ(other.grid(0).triangles, 2u) << c.tier;
    EXPECT_EQ(other.grid(1).triangles, c.full) << c.tier;
    EXPECT_EQ(other.grid(2).triangles, c.half) << c.tier;
  }
  // Nobody registered this name: the manager provides it, with kind 0 and a back buffer setup in
  // place of a target object.
  const KtRnPostProcessNamedTarget* back = manager->findNamedTarget("backbuffer");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->kind, 0u);
  EXPECT_NE(back->backBufferSetup, nullptr);
  EXPECT_EQ(manager->rebuildForDisplay(), 0);
  EXPECT_NE(manager->findNamedTarget("backbuffer")->backBufferSetup, nullptr);
  EXPECT_EQ(manager->grid(1).triangles, 462u);
  // A name that is taken is refused with null, so the manager's own back buffer entry cannot be
  // replaced this way.
  EXPECT_EQ(manager->registerNamedTarget("backbuffer", 5, nullptr), nullptr);
  EXPECT_EQ(manager->unregisterNamedTarget("nowhere"), KtErr::kInvalid);
  EXPECT_NE(manager->findSampler("filter_point"), nullptr);
  EXPECT_NE(manager->findSampler("filter_linear"), nullptr);
}

TEST_P(PostProcess, TheSliceVectorAndConstantsReachTheShaders) {
  pp::Description d;
  d.name = "colours";
  pp::Pass tint = pass("tint", "pp_tint", "backbuffer");
  tint.constants.push_back({"g_tint", {0, 1, 0, 1}});
  d.passes = {tint, pass("slice", "pp_slice", "backbuffer")};
  // Switched off at first, so the first run shows the tint alone. Below, the switches of the
  // instance are exchanged without loading anything again.
  d.passes[1].flags &= ~kRnPostPassEnabled;
  ASSERT_EQ(load(d, 50), 0);
  KtRnPostProcessInstance* instance = manager->createInstance("i", "colours", nullptr, 0);
  ASSERT_NE(instance, nullptr);
  manager->run(instance);
  useScreen();
  EXPECT_EQ(pixel(10, 10), (KtGfxTestColour{0, 255, 0, 255})) << "the constant's default";
  instance->getPass(0)->enabled = 0;
  instance->getPass(1)->enabled = 1;
  manager->run(instance);
  useScreen();
  const KtGfxTestColour slice = pixel(10, 10);
  EXPECT_EQ(slice.r, 0) << "slice 0";
  // The back buffer counts as a single slice, so green is 1 * 0.25 * 255 = 63.75, read back as 64.
  EXPECT_NEAR(slice.g, 64, 1) << "of 1";
  EXPECT_EQ(manager->destroyInstance(instance), 0);
}

// The square after a horizontal pass into a half-size target and a vertical pass to the screen,
// as read back (grey levels 0-9, bottom row first): its edges spread over two scene pixels.
const char* const kGoldenBlur[] = {
    "0000000000000000", "0000000000000000", "0000002222000000", "0000018887000000", "0000019998000000",
    "0000019998000000", "0000019998000000", "0000019998000000", "0000017776000000", "0000001111000000",
    "0000000000000000", "0000000000000000",
};

TEST_P(PostProcess, ATwoPassBlurReadsBackAsItsGoldenImage) {
  ASSERT_EQ(load(pp::blurDescription("blur", "scene"), 60), 0);
  ASSERT_EQ(load(pp::copyDescription("blur.bypass", "scene"), 61), 0);
  KtRnPostProcessInstance* blur = manager->createInstance("b", "blur", nullptr, 0);
  // Made by hand here: creating "b" does not need its twin, and the manager is told which of the
  // two to run.
  KtRnPostProcessInstance* bypass = manager->createInstance("b.bypass", "blur.bypass", nullptr, 0);
  ASSERT_NE(blur, nullptr);
  ASSERT_NE(bypass, nullptr);
  drawScene();
  manager->run(bypass);
  const std::string sharp = image();
  // The scene is drawn again so that both effects start from the same picture.
  drawScene();
  manager->run(blur);
  const std::string blurred = image();
  // Makes sure the blur did something, which a picture close to the golden one would not show by
  // itself.
  EXPECT_NE(blurred, sharp);
  std::string golden;
  for (const char* row : kGoldenBlur) golden += std::string(row) + '\n';
  // Stops here on a difference in length, because the loop below reads both strings with one
  // index.
  ASSERT_EQ(blurred.size(), golden.size()) << blurred;
  // Neighbouring digits have neighbouring character codes, so a tolerance of 1 allows one grey
  // level of rounding.
  for (size_t i = 0; i < golden.size(); ++i)
    EXPECT_NEAR(blurred[i], golden[i], 1) << "at " << i << " of\n" << blurred;
  EXPECT_EQ(manager->destroyInstance(blur), 0);
  EXPECT_EQ(manager->destroyInstance(bypass), 0);
}

// The sample bloom: a pixel keeping a glow in its alpha (1 / (1 + modifier)) spreads its colour
// around it through the quarter-size glare and combine steps; at alpha 1 the final pass adds
// nothing, and the picture lights the cells the copy lights.
TEST_P(PostProcess, GlowingPixelsBloomAroundThemAndOpaqueOnesAddNothing) {
  ASSERT_EQ(res.shader("pp_glare", pp::glarePixelShader(), 5), 0);
  ASSERT_EQ(res.shader("pp_combine", pp::combinePixelShader(), 6), 0);
  ASSERT_EQ(res.shader("pp_final_motion", pp::finalMotionPixelShader(), 7), 0);
  pp::Description d;
  d.name = "bloom";
  // Two targets of 16 x 12. They are equal but stay separate within one instance, so the combine
  // pass can read the first while it writes the second.
  d.targets = {{"scene", 0.25f, 0.25f, 1.0f, "R8G8B8A8", 3}, {"scene", 0.25f, 0.25f, 1.0f, "R8G8B8A8", 3}};
  pp::Pass glare = pass("glare1", "pp_glare", "", 0);
  glare.inputs.push_back({"scene", "s_source", "filter_linear", -1});
  pp::Pass combine = pass("combine", "pp_combine", "", 1);
  // An empty name with index 0 reads the description's first target, the glare result; "scene"
  // with -1 reads the named target.
  combine.inputs.push_back({"", "s_source", "filter_linear", 0});
  combine.constants.push_back({"blurScales", {1.2f, 1.4f, 0, 0}});
  pp::Pass final = pass("final_motion", "pp_final_motion", "backbuffer");
  // This description has no blur pass, so the sampler for the blurred picture reads the scene as
  // well.
  final.inputs = {{"scene", "s_source", "filter_point", -1}, {"scene", "s_blur", "filter_point", -1},
                  {"", "s_bloom", "filter_linear", 1}};
  final.constants.push_back({"radialAperture", {0.4f, 1.1f, 0, 0}});
  d.passes = {glare, combine, final};
  ASSERT_EQ(load(d, 70), 0);
  ASSERT_EQ(load(pp::copyDescription("copy", "scene"), 71), 0);
  KtRnPostProcessInstance* bloom = manager->createInstance("bl", "bloom", nullptr, 0);
  KtRnPostProcessInstance* copy = manager->createInstance("c", "copy", nullptr, 0);
  ASSERT_NE(bloom, nullptr);
  ASSERT_NE(copy, nullptr);
  // Counts the cells that are not black. The newlines fall outside the digit range and are not
  // counted.
  const auto lit = [](const std::string& picture) {
    size_t n = 0;
    for (char c : picture) n += c > '0' && c <= '9' ? 1 : 0;
    return n;
  };
  drawScene();
  manager->run(copy);
  const size_t square = lit(image());
  // An empty picture would let the comparison for the opaque square pass without showing anything.
  ASSERT_GT(square, 0u);
  drawScene(255);
  manager->run(bloom);
  EXPECT_EQ(lit(image()), square) << "an opaque square adds no glow";
  // 85 / 255 is 1/3, which equals 1 / (1 + 2).
  drawScene(85);  // a modifier of 2
  manager->run(bloom);
  const std::string glowing = image();
  EXPECT_GT(lit(glowing), square) << "the glow lights the cells around the square\n" << glowing;
  EXPECT_EQ(manager->destroyInstance(bloom), 0);
  EXPECT_EQ(manager->destroyInstance(copy), 0);
}

TEST_P(PostProcess, TheSamplePackLoadsWholeAndAPackCutShortLoadsNothing) {
  const Bytes pack = pp::samplePack(KOVA_RENDER_TEST_DATA "/../../../data/shaders");
  ASSERT_FALSE(pack.empty());
  // the sample data carries what the writer writes now
  std::FILE* file = std::fopen(KOVA_RENDER_TEST_DATA "/../../../data/renderer_scripts/post_process.pack", "rb");
  ASSERT_NE(file, nullptr);
  // One byte more than the pack needs: a stored file that is longer then reads back with a
  // different size and fails the comparison instead of being cut to fit.
  Bytes stored(pack.size() + 1);
  stored.resize(std::fread(stored.data(), 1, stored.size(), file));
  std::fclose(file);
  EXPECT_EQ(stored, pack) << "run kt_post_process_writer data/shaders data/renderer_scripts/post_process.pack";
  struct Case {
    const char* what;
    uint32_t size;
    uint32_t count;  // written over the record count when not 0
  };
  uint32_t records = 0;
  // The pack starts with its record count as a 32-bit number, which two of the faults overwrite.
  std::memcpy(&records, pack.data(), 4);
  const Case faults[] = {{"shorter than its count", 3, 0},
                         {"more records than bytes", uint32_t(pack.size()), 0x10000000u},
                         {"the last record cut", uint32_t(pack.size() - 4), 0},
                         {"one record too many", uint32_t(pack.size()), records + 1}};
  for (const Case& c : faults) {
    Bytes bytes(pack.begin(), pack.begin() + c.size);
    // The 3-byte case leaves count at 0, so these four bytes are never written into a buffer too
    // small for them.
    if (c.count != 0) std::memcpy(bytes.data(), &c.count, 4);
    KtCaptureLog log;
    // Starts at 1 so that the 0 expected below has to come from the call.
    uint32_t made = 1;
    EXPECT_EQ(ktRnLoadResourcePack(*res.registry, bytes.data(), uint32_t(bytes.size()), 100, &made), KtErr::kWrongType)
        << c.what;
    EXPECT_EQ(made, 0u) << c.what;
    // The cut in the last case but one leaves the earlier records whole, yet none of them may stay
    // registered: a pack loads as a whole or not at all.
    EXPECT_EQ(res.registry->findByName("main_pp"), nullptr) << c.what;
    EXPECT_FALSE(log.text().empty()) << c.what;
  }
  uint32_t made = 0;
  // The ids start at 100, clear of the ids 1 to 4 that the fixture gave its shaders.
  ASSERT_EQ(ktRnLoadResourcePack(*res.registry, pack.data(), uint32_t(pack.size()), 100, &made), 0);
  // the fixture holds "pp_copy" and "pp_blur" already: those two records are refused and skipped,
  // and the descriptions draw with the fixture's; the four shadow shaders compile
  EXPECT_EQ(made, 10u);
  for (const char* shader : {"shadow_mask", "preFilterLinCopy", "preFilterGaussH", "preFilterGaussV"})
    EXPECT_NE(res.registry->findByName(shader), nullptr) << shader;
  ASSERT_NE(description("main_pp"), nullptr);
  ASSERT_NE(description("main_pp.bypass"), nullptr);
  // the environment finds its steps and its parameters by these names
  const KtRnPostProcessDescriptionResource* main = description("main_pp");
  std::vector<std::string> names;
  for (uint32_t p = 0; p < main->passCount(); ++p) names.push_back(main->passes()[p].name);
  // The order is compared too, because each pass works on what the passes before it have drawn.
  EXPECT_EQ(names, (std::vector<std::string>{"radial_blur", "radial_blur2", "fe_blur", "fe_blur2", "glare1", "combine",
                                             "final_motion"}));
  const float none[4] = {};
  for (const char* parameter : {"radial_blur_radiusScale", "radial_blur2_radiusScale", "final_motion_radialIntensity",
                                "final_motion_luminanceParams", "combine_blurScales"})
    EXPECT_LT(scopes.declareVectorParameter(parameter, none), scopes.declareVectorParameter("unheard_of", none))
        << parameter;
}

// The value is the ES version, so each test runs on both and its expectations have to hold for
// both.
INSTANTIATE_TEST_SUITE_P(Es, PostProcess, ::testing::Values(3, 2), ktGfxEsName);

// The renderer over the device and the registry: its pipeline's post-process scene runs the
// instance, or its ".bypass" twin while "togglePostprocessing" is on.
class PostProcessRenderer : public GfxDevice {
protected:
  void SetUp() override {
    GfxDevice::SetUp();
    res.open(device);
    ASSERT_EQ(config.create(&KtMemorySystem::getDefault()), 0);
  }
  void TearDown() override {
    // The renderer allocates from res.general and uses the registry, so it goes first; only then
    // can the count below reach 0.
    renderer.reset();
    res.close();
    EXPECT_EQ(res.general.liveBlocks(), 0u);
    GfxDevice::TearDown();
  }

  Resources res;
  KtConfigStore config;
  KtJobExecutor executor{&KtMemorySystem::getDefault()};
  std::unique_ptr<KtRenderer> renderer;
};

TEST_P(PostProcessRenderer, TogglePostprocessingRunsTheBypassInstance) {
  KtRendererParams params;
  params.allocator = &res.general;
  params.device = device;
  params.config = &config;
  params.renderingChain = &executor;
  params.registry = res.registry.get();
  params.deviceTier = 0;
  // Built before any "PP" data is loaded, in the same order as the other fixture, where the
  // manager exists before the descriptions.
  renderer = std::make_unique<KtRenderer>(params);
  ASSERT_TRUE(renderer->isComplete());
  ASSERT_EQ(res.shader("pp_tint", kTintPixel, 1), 0);
  ASSERT_EQ(res.shader("pp_copy", pp::copyPixelShader(), 2), 0);
  pp::Description tint;
  tint.name = "tint";
  pp::Pass red = pass("final", "pp_tint", "backbuffer");
  red.constants.push_back({"g_tint", {1, 0, 0, 1}});
  tint.passes = {red};
  ASSERT_EQ(res.load("PP", tint.write(), 3), 0);
  // The twin is found by its name, the description's name with ".bypass" added. It copies the
  // scene's colour target and so shows the picture without the effect.
  ASSERT_EQ(res.load("PP", pp::copyDescription("tint.bypass", "sceneColour").write(), 4), 0);
  // Comes before the script, whose scene refers to the layer "main" by name.
  renderer->registerNames();
  // The clear colour has alpha in its highest byte, then blue, green and red, so 0xffff0000 is
  // opaque blue. That cannot be mistaken for the effect's red when the pixel is read back.
  const std::string script = R"(<pipeline>
  <camera name="c0" position="0 2 -6"/>
  <target name="sceneColour" kind="2d" width="64" height="48"/>
  <targetSet name="scene" colour0="sceneColour" clearColour="0xffff0000"/>
  <postProcess name="post_process" description="tint"/>
  <scene name="main" camera="c0" poi="c0" targetSet="scene" layers="main" clear="colour0"/>
  <scene name="post_process" callback="post_process"/>
</pipeline>)";
  KtRenderPipelineScript run(*renderer->getPipeline(), *renderer->getParameterScopeManager(), &res.general);
  ASSERT_EQ(run.run(script.data(), uint32_t(script.size())), 0);
  renderer->declarePipelineLayers();
  ASSERT_EQ(renderer->start(), 0);
  KtRnPostProcessManager* manager = renderer->getPostProcessManager();
  ASSERT_NE(manager->findInstance("post_process"), nullptr);
  // The script names only "post_process"; its twin is made along with it, so both are ready before
  // the option is ever set.
  ASSERT_NE(manager->findInstance("post_process.bypass"), nullptr);
  KtCaptureLog log;
  renderer->renderFrame(0.016, 0.016);
  useScreen();
  EXPECT_EQ(pixel(8, 8), (KtGfxTestColour{255, 0, 0, 255})) << "the effect's tint" << log.text();
  // Turning the option on switches the effect off. It is added after the first frame, which shows
  // that the choice is made anew for each frame and needs no restart.
  ASSERT_EQ(renderer->getDebugOptions().addBool("togglePostprocessing", "", "", true), 0);
  renderer->renderFrame(0.016, 0.016);
  useScreen();
  EXPECT_EQ(pixel(8, 8), (KtGfxTestColour{0, 0, 255, 255})) << "the scene's clear, copied";
}

INSTANTIATE_TEST_SUITE_P(Es, PostProcessRenderer, ::testing::Values(3, 2), ktGfxEsName);

} // namespace
