// A frame of 1,000 models drawn by the renderer (Kova): the visibility pass of the new-model
// manager, the draw-item sort and the command interpreter playing each item's material and mesh
// lists on the device; beside a plain GL loop issuing the same draws in the same order (Ref),
// binding a program or texture only when it changes and setting each model's matrix.
// The models come from TY, MT, MH and MD assets written by the tools' writers. Both frames clear,
// present and wait for glFinish; the figure is the main thread's CPU time per frame (divide by
// 1,000 for a draw), the counters give the draws and GL calls, and the reference first checks
// that both frames leave the same image.
#include "kt_bench_gfx_scene.h"
#include "kt_bench_render_side.h"
#include "kt_material_type_builder.h"
#include "kt_mesh_group_builder.h"
#include "kt_model_builder.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/kt_render_command_interpreter.h"
#include "render/kt_rn_draw_item_sort.h"
#include "render/kt_rn_model_resource.h"
#include "render/kt_rn_new_model.h"
#include "render/kt_rn_resource_registry.h"
#include "render/kt_rn_visibility.h"
#include "render/resources/kt_rn_material_resources.h"
#include "render/resources/kt_rn_resource_factory_set.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kt_bench;

// Also fixes the size of the item arrays, of the matrix table in GlModelLoop and the number of
// draws that both frames must reach.
constexpr uint32_t kModels = 1000;
constexpr uint32_t kKinds = 8;  // models, each its own material: four textured, four of one colour

// The vector stands left of the matrix, so each output component is the dot product of the
// position with one uniform column. Each uploaded column must therefore hold a row of the model's
// transform, which is how GlModelLoop fills its rows.
const char* const kModelVertex =
    "attribute vec2 a_position;\nuniform mat4 g_instanceModel;\nvarying vec2 v_uv;\n"
    "void main() { v_uv = a_position * 20.0; gl_Position = vec4(a_position, 0.0, 1.0) * g_instanceModel; }\n";
const char* const kTextured =
    "precision mediump float;\nvarying vec2 v_uv;\nuniform sampler2D s_diffuse;\n"
    "void main() { gl_FragColor = texture2D(s_diffuse, v_uv); }\n";
// The varying is multiplied by zero: it stays referenced in the shader while the colour remains
// the constant.
const char* const kPlain =
    "precision mediump float;\nvarying vec2 v_uv;\nvoid main() { gl_FragColor = vec4(0.2, 0.6, 0.9, 1.0) + v_uv.xyxy * 0.0; }\n";

KtMatrix4 placeOf(uint32_t i) {
  KtMatrix4 m;
  m.col[3] = {-0.95f + 0.05f * float(i % 40), -0.95f + 0.075f * float(i / 40), 0.0f, 1.0f};
  return m;
}

// The device, the resources made from written assets and the render side that draws them.
struct ModelFrame {
  // Without a device it returns early, leaving ok false and device, set and registry null;
  // modelFrame() tests for this before using anything else. Otherwise the steps run in order of
  // dependence, factories, resources, then models, and the first failure stops the rest.
  ModelFrame() {
    if (!gfx.ready()) return;
    device = gfx.device;
    side.manager->setMinimumSizeRatio(0.0f);
    set = std::make_unique<KtRnResourceFactorySet>(KtRendererResourceLimits{}, pool, &side.names);
    registry = std::make_unique<KtRnResourceRegistry>(pool, pool, nullptr, device);
    ok = set->registerAll(*registry) == 0 && makeResources() && placeModels();
  }
  // Takes things down against the order of creation. The models go first and side.frame() lets the
  // render side process their removal. The resources then go in reverse, so a model asset is
  // destroyed before the mesh group and material it names, and only then are the factories
  // unregistered. The registry is null when there was no device; when it exists, set exists too,
  // as it is made first.
  ~ModelFrame() {
    side.models.clear();
    side.frame();
    if (registry != nullptr) {
      for (auto id = made.rbegin(); id != made.rend(); ++id) (void)registry->destroyResource(*id);
      set->unregisterAll(*registry);
    }
    registry.reset();
    set.reset();
  }

  // The array reference accepts only a two-letter literal with its terminator. The id is recorded
  // before the outcome is known, so the destructor passes it to destroyResource() even if creation
  // failed.
  bool create(const char (&kind)[3], const std::vector<uint8_t>& bytes, uint64_t id) {
    const std::vector<uint8_t> blob = KtBlobBytes::kindBlob(kind[0], kind[1]);
    made.push_back(id);
    return registry->createResource(bytes.data(), uint32_t(bytes.size()), {blob.data(), uint32_t(blob.size())}, id,
                                    nullptr, true) == 0;
  }

  // Makes everything the models need, each resource after those it refers to. The ids are 1 for
  // the vertex buffer, 2 for the index buffer, 10 to 13 for textures, 20 and 21 for material
  // types, then 30, 40 and 50 plus the kind for materials, mesh groups and models. placeModels()
  // and GlModelLoop find resources by these numbers, so a changed id must change there too.
  bool makeResources() {
    // a small quad of two triangles, shared by every mesh group
    const float corners[4][2] = {{0, 0}, {0.04f, 0}, {0, 0.06f}, {0.04f, 0.06f}};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    KtGfxInitialData data;
    KtGfxVertexBufferDesc vd;
    vd.byteSize = sizeof(corners);
    data.data = corners;
    auto* vertices = ktPoolNew<KtRnVertexBufferResource>(pool, pool, pool);
    const KtRnVertexBufferResource::StreamPair stream[1] = {{8, 0}};
    const uint32_t layout[1] = {1};
    if (vertices == nullptr || vertices->setStreams(stream, 1, layout, 1) != 0) return false;
    vertices->setBuffers(device->createVertexBuffer(&vd, &data), nullptr, nullptr, nullptr, 0);
    KtGfxIndexBufferDesc id;
    id.byteSize = sizeof(indices);
    id.indexFormat = kGfxIndex16;
    data.data = indices;
    KtGfxIndexBuffer* indexBuffer = device->createIndexBuffer(&id, &data);
    if (registry->add(1, vertices) != 0 ||
        registry->add(2, ktPoolNew<KtRnIndexBufferResource>(pool, pool, indexBuffer, nullptr, 0u)) != 0)
      return false;
    // The buffers and textures are added to the registry directly and not through create(), so
    // their ids must be recorded by hand for the destructor.
    made.insert(made.end(), {1, 2});
    std::vector<uint8_t> texels(16 * 16 * 4);
    KtGfxTexture2DDesc tex;
    tex.width = tex.height = 16;
    tex.levelCount = 1;
    tex.format = kGfxFormatBGRA8;
    // The four greys are 40, 100, 160 and 220, with alpha 255. Blue, green and red are equal, so
    // the channel order cannot alter the image.
    for (uint32_t t = 0; t < 4; ++t) {
      // each texture one grey of its own, so the sampler's filtering leaves it as it is
      for (size_t b = 0; b < texels.size(); ++b) texels[b] = b % 4 == 3 ? 255 : uint8_t(40 + 60 * t);
      data.data = texels.data();
      KtGfxTexture2D* object = device->createTexture2D(&tex, &data);
      if (registry->add(10 + t, ktPoolNew<KtRnTexture2DResource>(pool, pool, object)) != 0) return false;
      made.push_back(10 + t);
    }
    // Pass 0 makes type 20, the plain shader without a sampler; pass 1 makes type 21, which adds
    // the sampler state and the pixel group for s_diffuse.
    for (uint32_t textured = 0; textured < 2; ++textured) {
      KtMaterialTechniqueSource t;
      t.vertex = kModelVertex;
      t.pixel = textured != 0 ? kTextured : kPlain;
      // No culling, and a depth comparison that always passes. GlModelLoop::draw() disables
      // culling and the depth test, so a change of state here has to be repeated there or the
      // images may differ.
      t.rasteriser = {2, kGfxCullNone, 0, 0, 0, 0};
      t.depthStencil = {0, 0, kGfxCompareAlways, 0, 0xFF, 0xFF, 1, 1, 1, 8, 1, 1, 1, 8, 0};
      if (textured != 0) t.samplers = {{"s_diffuse", {2, 1, 1, 1, 0, 1, 0, 1}}};
      KtMaterialTypeSource type;
      type.elements = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat2, 0, 1}};
      type.techniques = {t};
      type.groups = {{"vertex_c", {{"g_instanceModel", "float4x4"}}}};
      if (textured != 0) type.groups.push_back({"pixel_s", {{"s_diffuse"}}});
      if (!create("TY", type.bytes(), 20 + textured)) return false;
    }
    for (uint32_t k = 0; k < kKinds; ++k) {
      KtMaterialSource material;
      // The first four kinds use the textured type, the others the plain one. Kind 2 becomes
      // material 32 with texture 12; kind 5 becomes material 35 of type 20 with no parameters.
      material.type = k < 4 ? 21 : 20;
      if (k < 4) {
        KtMaterialParameterValue texture;
        texture.kind = 2;
        texture.name = "s_diffuse";
        texture.texture = 10 + k;
        material.parameters = {texture};
      }
      KtMeshGroupSource group;
      group.indexBuffer = 2;
      group.vertexBuffer = 1;
      // The quad's far corner lies about 0.072 from its origin (0.04 across, 0.06 up), so a radius
      // of 0.1 encloses it.
      group.sphere[3] = 0.1f;
      group.meshes = {{30 + k, 0, 2, 0}};
      KtModelSource model;
      model.nodes = {{"root"}};
      model.distances = {5000.0f};
      model.grid = {40 + k};
      // The order matters: the mesh group names the material, and the model names the mesh group.
      if (!create("MT", material.bytes(), 30 + k) || !create("MH", group.bytes(), 40 + k) ||
          !create("MD", model.bytes(), 50 + k))
        return false;
    }
    return true;
  }

  // Creates the models and fills the records that draw() reuses each frame. Models take the eight
  // assets in turn, so model 10 uses asset 50 + 10 % 8 = 52; GlModelLoop picks its kind with the
  // same remainder.
  bool placeModels() {
    for (uint32_t i = 0; i < kModels; ++i) {
      KtRenderNewModelResources r;
      r.model = static_cast<KtRnModelResource*>(registry->findById(50 + i % kKinds));
      side.models.push_back(std::make_unique<KtRenderNewModel>(&side.channel, KtRenderNewModelDescription{}, r));
      side.models.back()->setTransform(placeOf(i), nullptr, 0);
    }
    // Runs the render side once so that the models posted above exist there before the first
    // draw(), and before GlModelLoop reads their proxies.
    side.frame();
    // The list keeps a raw pointer to this storage, so the vector must not be resized after this
    // point. The same holds for bytes, which scb points into.
    items.resize(2 * kModels);
    scratch.resize(2 * kModels);
    list.capacity = uint32_t(items.size());
    list.items = items.data();
    // Points into this same object, so a ModelFrame must stay where it was constructed and not be
    // copied or moved.
    list.countAddress = &list.count;
    bytes.resize(4u << 20);
    scb.block = bytes.data();
    scb.capacity = uint32_t(bytes.size());
    record.scb = &scb;
    // Sets all 128 bits of the group mask, so no group is masked out; the view block below gets
    // the same.
    std::memset(record.groupMask, 0xff, 16);
    record.layerMask = side.names.getLayerMask("main");
    record.sceneMask = side.pipeline->sceneMask("MAIN_SCENE") | KtRnNewModelManager::playerBit(1);
    // The six planes bound the cube from -1 to 1 on each axis, matching the clip-space positions
    // that placeOf() gives.
    const KtVector4 planes[6] = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}, {0, 0, 1, 1}, {0, 0, -1, 1}};
    for (int i = 0; i < 6; ++i) viewBlock.frustum.planes[i] = planes[i];
    std::memset(viewBlock.groupMask, 0xff, 16);
    viewBlock.layerMask = record.layerMask;
    viewBlock.viewpoint = {0, 0, -2, 1};
    viewBlock.sceneCount = 1;
    return true;
  }

  // Visibility, sort and the interpreter: the renderer's part of a frame.
  uint32_t draw() {
    // Rewinds the item count and the offset into the constant block. Without this each frame would
    // append to the last one until the buffers were full.
    list.count.store(0, std::memory_order_relaxed);
    scb.offset.store(0, std::memory_order_relaxed);
    side.manager->setViewCount(1, 1);
    KtRnDrawItemList* lists[1] = {&list};
    KtRnVisibilityRequest request;
    request.view = &viewBlock;
    request.lists = lists;
    request.sceneRecords = &record;
    request.sceneRecordCount = 1;
    side.manager->submitVisibility(request);
    // The count is read straight after submitVisibility(), so the pass has to be complete on
    // return; the request is given no job buffer.
    const uint32_t count = list.size();
    // Sorts before the batch is built, because the interpreter is handed the same items array.
    // scratch is as large as items, so it covers any count the list can hold.
    KtRnDrawItemSort::sort(items.data(), count, scratch.data(), uint32_t(scratch.size()));
    (void)device->setRenderTargetSetup(gfx.screen, 1);
    const uint32_t black = ktGfxPackColour(0, 0, 0, 255);
    (void)device->clear(kGfxClearColour | kGfxClearDepth, &black, 1.0f, 0);
    KtRnBatch batch;
    batch.device = device;
    batch.items = items.data();
    batch.itemCount = count;
    (void)interpreter.executeBatch(batch);
    return count;
  }

  kt_bench::Scene gfx{true};  // the device and its screen, made first and destroyed last
  // Stays null when the scene has no device.
  KtGfxIOS* device = nullptr;
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  kt_bench::RenderSide side{kModels, 4u << 20};
  std::unique_ptr<KtRnResourceFactorySet> set;
  std::unique_ptr<KtRnResourceRegistry> registry;
  // Ids in creation order; the destructor walks them backwards.
  std::vector<uint64_t> made;
  std::vector<KtRnDrawItem> items, scratch;
  std::vector<uint8_t> bytes;
  KtRnDrawItemList list;
  KtRnSceneSCB scb;
  KtRnSceneRecord record;
  KtRnViewBlock viewBlock;
  KtRenderCommandInterpreter interpreter;
  bool ok = false;
};

// The same draws by hand: names read once from the device objects the resources made.
struct GlModelLoop {
  // The GL names for one of the eight model kinds. A texture of 0 marks a plain kind, and model is
  // the location of the matrix uniform in the vertex program.
  struct Kind {
    GLuint vertexProgram, pixelProgram, texture;
    GLint model;
  };

  explicit GlModelLoop(ModelFrame& f) {
    const auto* screen = static_cast<const KtGfxRenderTargetSetupIOS*>(f.gfx.screen);
    // A setup whose framebuffer is 0 stands for the view's own, so the name is taken from the view
    // in that case.
    framebuffer = screen->framebuffer != 0 ? screen->framebuffer : f.gfx.view->framebuffer().framebuffer;
    width = screen->width;
    height = screen->height;
    for (uint32_t k = 0; k < kKinds; ++k) {
      const auto* material = static_cast<KtRnMaterialResource*>(f.registry->findById(30 + k));
      const KtRnMaterialTechnique& t = material->getMaterialType()->getTechnique(0);
      const auto* bound = static_cast<const KtGfxBoundVertexShaderIOS*>(t.boundVertexShader);
      const GLuint pixelProgram = static_cast<KtGfxPixelShaderIOS*>(t.pixelShader)->shader.program;
      Kind kind{bound->vertexShader->shader.program, pixelProgram, 0, 0};
      kind.model = glGetUniformLocation(kind.vertexProgram, "g_instanceModel");
      // The four textured kinds share material type 21, so each pass stores the same program and
      // sampler location. The attributes and stride are likewise overwritten by every kind, which
      // works because both types declare the same single vertex element.
      if (k < 4) {
        const auto* texture = static_cast<KtRnTexture2DResource*>(f.registry->findById(10 + k));
        kind.texture = static_cast<const KtGfxTexture2DIOS*>(texture->getGfxObject())->texture;
        sampler = glGetUniformLocation(kind.pixelProgram, "s_diffuse");
        textured = kind.pixelProgram;
      }
      kinds.push_back(kind);
      attributes.assign(bound->attributes, bound->attributes + bound->attributeCount);
      stride = GLsizei(bound->stride);
    }
    const auto* vertices = static_cast<KtRnVertexBufferResource*>(f.registry->findById(1));
    const auto* indices = static_cast<KtRnIndexBufferResource*>(f.registry->findById(2));
    vb = static_cast<const KtGfxVertexBufferIOS*>(vertices->getBuffer())->buffer;
    ib = static_cast<const KtGfxIndexBufferIOS*>(indices->getBuffer())->buffer;
    GLint pipe = 0;
    // Reuses the program pipeline the device has bound at this moment, so no other pipeline may be
    // bound before this query.
    glGetIntegerv(GL_PROGRAM_PIPELINE_BINDING, &pipe);
    pipeline = GLuint(pipe);
    // the renderer's order, read from its sorted items (each begins with its instance block);
    // each model's matrix as that block holds it, a row a register
    f.draw();
    for (uint32_t n = 0; n < f.list.size(); ++n) {
      const uint8_t* block = nullptr;
      // The block's address sits four bytes into the item's commands, where a pointer need not be
      // aligned, so it is copied out with memcpy(). The search below finds the model whose
      // parameters() is that address. An item matching no model adds nothing to order, and
      // modelFrame() catches the short list.
      std::memcpy(&block, static_cast<const uint8_t*>(f.items[n].commands) + 4, sizeof(block));
      for (uint32_t i = 0; i < kModels; ++i) {
        const auto* placed = static_cast<KtRnNewModel*>(f.side.models[i]->proxy()->renderObject);
        if (placed->parameters() == block) order.push_back(i);
      }
    }
    for (uint32_t i = 0; i < kModels; ++i) {
      // Stores the matrix row by row, so the translation in col[3] lands in elements 3, 7 and 11.
      // For model 41 element 3 is -0.90. Uploaded without transposing, each group of four becomes
      // one uniform column, as the vertex shader expects.
      const KtMatrix4 m = placeOf(i);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) rows[i][r * 4 + c] = (&m.col[c].x)[r];
    }
  }

  // Draws the models in the recorded order and returns the number of GL calls, counted by hand.
  // Any call added or removed here needs its count adjusted.
  uint32_t draw() const {
    uint32_t calls = glClearFrame(framebuffer, width, height);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glBindProgramPipeline(pipeline);
    glActiveTexture(GL_TEXTURE0);
    glProgramUniform1i(textured, sampler, 0);
    // The 6 are the three glDisable() calls, the pipeline bind, glActiveTexture() and the sampler
    // uniform. The two helpers return their own counts.
    calls += 6 + glBindStream(vb, ib, attributes, stride);
    // Zero is not the name of a real program or texture, so the first model binds whatever it
    // needs.
    GLuint vertex = 0, pixel = 0, texture = 0;
    for (uint32_t i : order) {
      const Kind& k = kinds[i % kKinds];
      if (k.vertexProgram != vertex) {
        glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vertex = k.vertexProgram);
        ++calls;
      }
      if (k.pixelProgram != pixel) {
        glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, pixel = k.pixelProgram);
        ++calls;
      }
      // Plain kinds skip the bind and leave the last texture in place, so returning to that
      // texture after them costs no call.
      if (k.texture != 0 && k.texture != texture) {
        glBindTexture(GL_TEXTURE_2D, texture = k.texture);
        ++calls;
      }
      glProgramUniformMatrix4fv(k.vertexProgram, k.model, 1, GL_FALSE, rows[i]);
      glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
      calls += 2;
    }
    return calls;
  }

  GLuint framebuffer = 0, pipeline = 0, vb = 0, ib = 0, textured = 0;
  GLint sampler = -1;
  GLsizei width = 0, height = 0, stride = 0;
  std::vector<KtGfxBoundAttribute> attributes;
  std::vector<Kind> kinds;
  // Model indices in the renderer's sorted order, so both frames submit the same sequence.
  std::vector<uint32_t> order;
  // 1,000 matrices of 16 floats, 64,000 bytes held in the object itself, which modelFrame() places
  // on its stack.
  float rows[kModels][16];
};

// Reads the framebuffer bound at the time of the call, so it must follow a draw and come before
// present(). Rows are a multiple of four bytes, so the default pack alignment adds no padding.
std::vector<uint8_t> readBack(const GlModelLoop& gl) {
  std::vector<uint8_t> rgba(size_t(gl.width) * size_t(gl.height) * 4);
  glReadPixels(0, 0, gl.width, gl.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

// Runs either variant on the same scene. GlModelLoop is built for both, since it supplies the draw
// order for one and its size check for the other.
void modelFrame(benchmark::State& state, bool renderer) {
  ModelFrame f;
  if (!f.ok || f.device == nullptr) {
    state.SkipWithError("no OpenGL ES device or resources on this machine");
    return;
  }
  const GlModelLoop gl(f);
  if (gl.order.size() != kModels) {
    state.SkipWithError("the renderer's items name other models");
    return;
  }
  uint32_t draws = 0, glCalls = 0;
  // present() and glFinish() are shared by both variants, so the timings differ only in how the
  // draws are issued.
  auto frame = [&] {
    if (renderer) {
      draws = f.draw();
    } else {
      glCalls = gl.draw();
      draws = kModels;
    }
    (void)f.device->present();
    glFinish();
  };
  frame();  // first use of every program outside the measurement
  if (!renderer) {
    // Both frames must leave the same image, read before presenting.
    (void)f.draw();
    const std::vector<uint8_t> drawn = readBack(gl);
    (void)f.device->present();
    (void)gl.draw();
    const std::vector<uint8_t> plain = readBack(gl);
    (void)f.device->present();
    glFinish();
    if (glGetError() != GL_NO_ERROR) state.SkipWithError("the plain GL frame raised a GL error");
    if (drawn != plain) state.SkipWithError("the plain GL frame differs from the renderer's");
  }
  // The calls are counted over one whole frame before timing starts. The renderer's figure comes
  // from the device's counter, the plain loop's from the total that GlModelLoop::draw() returns.
  f.device->gl().resetCounts();
  frame();
  const double calls = renderer ? f.device->gl().total() : glCalls;
  // A model lost in visibility would make the frame cheaper, so the run is marked as failed unless
  // all 1,000 were drawn.
  if (renderer && draws != kModels) state.SkipWithError("the renderer did not draw every model");
  for (auto _ : state) frame();
  state.counters["gl_calls"] = calls;
  state.counters["draws"] = draws;
  state.SetItemsProcessed(int64_t(state.iterations()) * draws);
  if (f.device->gl().errors() != 0) state.SkipWithError("GL reported errors");
}

} // namespace

// The captured bool chooses the variant: true draws through the renderer, false through the plain
// loop, which also runs the image comparison before it is timed.
BENCHMARK_CAPTURE(modelFrame, renderer, true)->Name("Kova/ModelFrame1000Models")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(modelFrame, loop, false)->Name("Ref/ModelFrame1000Models")->Unit(benchmark::kMillisecond);
