// The game UI drawn on the real graphics device, for tests that read the frame back: Mesa's
// surfaceless EGL under the graphics tests' small back buffer (64 x 48), the engine UI system
// loading element packages written with KtUIPackageWriter, their meshes drawn by the UI renderer
// and played through the render hook over a grey clear, the UI texture loader over picture files
// held in memory on the same device, and the game UI's input (UiTestScreen) for touches.
//
// Elements may also play kUiGlPressClip, an element animation the fixture's animation source
// hands the UI system: it tints its element by the frame the control holds (white at 0, then
// losing green and blue: orange-ish at 1/6, orange at 0.25, red from 0.5), so a pressed look
// shows in the frame read back.
//
// One mesh asset serves every element: kUiGlQuad, a square of 640 x 360 canvas units (half the
// screen each way) around the element's origin, showing its material's texture (white) or the
// game texture its control's override names, times the tint its override gives. A frame steps
// the input, the loader and the attached controls, then draws and plays the loaded packages.
//
//   class Pictures : public UiGlScreen {};
//   TEST_P(Pictures, ...) {
//     loadElements(w.elementPackage(kUiGlGeneric, {quad(7)}, {overrideOf("Photo")}));
//     auto& picture = control<UiControlTexture>(7);
//     picture.setOverrideName("Photo");
//     frame();
//     EXPECT_EQ(colourAt(0.5f, 0.5f).g, 255);
//   }
//   INSTANTIATE_TEST_SUITE_P(Es3, Pictures, ::testing::Values(3), ktGfxEsName);
#pragma once

#include "kt_model_builder.h"  // from tools/
#include "render/kt_render_command_interpreter.h"
#include "render/kt_rn_draw_item_sort.h"
#include "render/kt_rn_resource_fixture.h"
#include "render/kt_rn_visibility_job.h"
#include "render/kt_test_scene.h"
#include "storage/manager/kt_storage_manager.h"
#include "support/kt_ui_package_writer.h"
#include "ui/controls/ui_texture_loader.h"
#include "ui/framework/ui_control.h"
#include "ui/kt_shared_string.h"
#include "ui/kt_test_ui_services.h"
#include "ui/kt_ui_animation_player.h"
#include "ui/kt_ui_geometry_cache.h"
#include "ui/kt_ui_package_loader.h"
#include "ui/kt_ui_renderer.h"
#include "ui/kt_ui_resolution.h"
#include "ui/kt_ui_signal_router.h"
#include "ui/kt_ui_system.h"
#include "world/ui/kt_ui_render_hook.h"

#include "ui_test_pictures.h"
#include "ui_test_screen.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

inline constexpr uint32_t kUiGlGeneric = 0x0F4F70A5u;  // the generic element's type id
inline constexpr uint64_t kUiGlQuad = 0x7A10;          // the quad's model
inline constexpr uint64_t kUiGlPressClip = 0x7A20;     // the tint-by-frame animation

// In the unnamed namespace, as its base is.
namespace {
// The animation source of the fixture's UI: one clip of one named channel, the quad's tint.
class UiGlClips final : public KtIUIAnimationSource {
public:
  static KtVector4 tintAt(float t) {
    const auto fall = [](float v) { return v < 0.0f ? 0.0f : v; };
    return {1.0f, fall(1.0f - 2.0f * t), fall(1.0f - 4.0f * t), 1.0f};
  }
  bool resolve(uint64_t asset, KtUIResolvedClip& out) override {
    static const uint8_t kKinds[1] = {4}, kLengths[1] = {1};
    static const char* const kNames[1] = {"g_FontTintColor"};
    if (asset != kUiGlPressClip) return false;
    out.clip = this;
    out.evaluate = [](void*, float time, KtUIChannelBuffer& buffer) {
      if (buffer.count > 0) buffer.values[0] = tintAt(time);
    };
    out.channels = {1, kKinds, kLengths};
    out.valueCount = 1;
    out.start = 0.0f;
    out.end = 1.0f;
    out.parameterNames = kNames;
    out.parameterCount = 1;
    ++live;
    return true;
  }
  void release(KtUIResolvedClip&) override { --live; }
  int live = 0;
};

class UiGlScreen : public RnMeshGroups {
protected:
  static constexpr uint64_t kQuadType = 0x7A01, kQuadMaterial = 0x7A02, kQuadVertices = 0x7A03,
                            kQuadIndices = 0x7A04, kQuadGroup = 0x7A05;

  struct Package : KtUIElementPackage {
    void onElementPackageLoaded() override {}
  };

  void SetUp() override {
    RnMeshGroups::SetUp();
    if (HasFatalFailure()) return;
    KtSharedString::setAllocator(&pool);
    makeQuad();
    if (HasFatalFailure()) return;
    ui = std::make_unique<KtUISystem>(&services, &pool, &pool);
    services.system = ui.get();
    ui->setAnimationSource(&clips);
    ASSERT_EQ(ui->initialise(nullptr, nullptr), 0);
    renderer = std::make_unique<KtUIRenderer>(&pool);
    hook = std::make_unique<KtUIRenderHook>(renderer.get(), &pool, registry.get(), device);
    hook->registerNames(names);
    ASSERT_EQ(hook->start(), 0);
    hook->setTargetSize(kWidth, kHeight);
    ui->getGeometryCache()->setResolver(hook.get());
    ui->setGeometrySink(renderer.get());
    UiTestPictureDesc desc(&files);
    ASSERT_EQ(storage.mount("/", desc, false, false, &mount), 0);
    loader.initialiseWith(&pool, &storage, device, nullptr);
  }
  void TearDown() override {
    for (UiControl* control : m_controls) control->shutdown();
    m_controls.clear();
    m_owned.clear();
    if (ui != nullptr) {
      for (Package& p : m_assets) {
        if (p.root != nullptr) KtUIPackage::destroyElementTree(*ui, p.root);
        (void)ui->removeElementPackage(&p);
      }
      ui.reset();
    }
    EXPECT_EQ(clips.live, 0) << "every clip handed back";
    m_assets.clear();
    loader.shutdown();
    hook.reset();
    renderer.reset();
    for (uint64_t id : {kUiGlQuad, kQuadGroup, kQuadIndices, kQuadVertices, kQuadMaterial, kQuadType})
      if (registry->findById(id) != nullptr) {
        EXPECT_EQ(registry->destroyResource(id), 0) << id;
      }
    destroyResources();
    KtSharedString::setAllocator(nullptr);
    RnMeshGroups::TearDown();
  }

  // What a derived fixture made in the registry: destroyed once the UI drawing it has gone.
  virtual void destroyResources() {}
  // An element drawing the quad, its origin (x, y) canvas units from the screen's centre, y up.
  uint32_t quad(uint32_t elementId, float x = 0.0f, float y = 0.0f, std::vector<uint32_t> children = {}) {
    return quadElement(elementId, x, y, std::move(children), true, true);
  }
  // A quad inside a group, (x, y) canvas units from the group's origin: it takes the group's
  // pass and canvas, as the pieces of a package's control do, so that a control's matrix moves
  // it in the group's units (a thousand canvas units each).
  uint32_t innerQuad(uint32_t elementId, float x = 0.0f, float y = 0.0f) { return quadElement(elementId, x, y, {}, false, true); }
  // A quad that plays kUiGlPressClip: its control's frame tints it.
  uint32_t pressQuad(uint32_t elementId, float x = 0.0f, float y = 0.0f) { return quadElement(elementId, x, y, {}, true, true, true); }
  // An element without geometry holding children, at (x, y) canvas units from the screen's centre.
  uint32_t group(uint32_t elementId, std::vector<uint32_t> children, float x = 0.0f, float y = 0.0f) {
    return quadElement(elementId, x, y, std::move(children), true, false);
  }
  // An override record of the name, as a package lists it.
  uint32_t overrideOf(const std::string& name) { return w.w.dict({{"name", w.text(name)}}); }
  // The same with a tint, which the quad's colour is multiplied by.
  uint32_t tintedOverride(const std::string& name, uint32_t r, uint32_t g, uint32_t b) {
    return w.w.dict({{"name", w.text(name)}, {"tintred", w.u32(r)}, {"tintgreen", w.u32(g)}, {"tintblue", w.u32(b)},
                     {"tintalpha", w.u32(255)}});
  }
  // Loads the element package of root (written with w) and readies it for drawing.
  KtUIElementPackage* loadElements(uint32_t root) {
    m_images.push_back(w.finish(root));
    m_packages.emplace_back();
    EXPECT_EQ(m_packages.back().bind(m_images.back().data(), uint32_t(m_images.back().size())), 0);
    m_assets.emplace_back();
    Package* asset = &m_assets.back();
    const KtErrorCode started = ui->loadElementPackage(asset, &m_packages.back());
    EXPECT_TRUE(started == 0 || started == 35) << started;
    for (int i = 0; i < 100 && ui->getPendingElementPackageCount() != 0; ++i) ui->update(0.0, false);
    EXPECT_NE(asset->root, nullptr);
    (void)ui->prepareRender();
    return asset;
  }
  // A control of type T made the node of the elements of elementId, shown; the fixture updates
  // it each frame and destroys it at the end.
  // A further attribute of a control's record: its name, value kind ("uint32", "bool", ...) and value.
  struct Field {
    std::string name;
    const char* kind;
    uint32_t value;
  };
  template <class T>
  T& control(uint32_t elementId, const std::vector<Field>& fields = {}) {
    m_owned.push_back(std::make_unique<T>(&services));
    T& made = static_cast<T&>(*m_owned.back());
    attach(made, elementId, fields);
    return made;
  }
  void attach(UiControl& control, uint32_t elementId, const std::vector<Field>& fields = {}) {
    control.init(ui->getSignalRouter(), ui->getNodeFactories(), ui->getDataRegistry());
    KtValuePackageWriter record;
    const uint32_t type = control.getTypeCode(), id = 1000 + uint32_t(m_controls.size());
    std::vector<std::pair<std::string, uint32_t>> entries = {
        {"type", record.value("uint32", &type)}, {"id", record.value("uint32", &id)}, {"elementId", record.value("uint32", &elementId)}};
    for (const Field& f : fields) entries.emplace_back(f.name, record.value(f.kind, &f.value));
    m_images.push_back(record.finish(record.dict(entries)));
    m_packages.emplace_back();
    ASSERT_EQ(m_packages.back().bind(m_images.back().data(), uint32_t(m_images.back().size())), 0);
    ASSERT_EQ(control.loadProperties(KtUINodeRecord(m_packages.back().root())), 0);
    ui->getSignalRouter()->registerNode(&control);
    ASSERT_EQ(control.onLoaded(), 0);
    control.setShown(1);
    m_controls.push_back(&control);
  }
  // One frame of dt seconds: touches, pictures, controls, then the UI drawn and played.
  void frame(float dt = UiTestScreen::kStep) {
    input.frame(dt);
    loader.onFrame(dt);
    KtUIFrameRecord record;
    record.frameTime = dt;
    for (UiControl* control : m_controls) control->update(record);
    // the players take the frames the controls set, as the UI's update runs them
    ui->getAnimationManager()->update(dt);
    ui->render(dt);
    ASSERT_EQ(renderer->publishFrame(), 0);
    play();
  }
  // The back buffer's colour at a screen point (0..1 across, 0..1 down).
  KtGfxTestColour colourAt(float x, float y) {
    const auto clampTo = [](int32_t v, int32_t size) { return v < 0 ? 0 : v >= size ? size - 1 : v; };
    return pixel(clampTo(int32_t(x * kWidth), kWidth), clampTo(int32_t((1.0f - y) * kHeight), kHeight));
  }
  // Frames of dt until pred holds (at most limit of them); whether it held.
  template <class Pred>
  bool frameUntil(Pred pred, int limit = 20, float dt = UiTestScreen::kStep) {
    for (int i = 0; i < limit; ++i) {
      frame(dt);
      if (pred()) return true;
    }
    return false;
  }

  KtTestUIServices services{&pool, &pool};
  UiGlClips clips;
  std::unique_ptr<KtUISystem> ui;
  std::unique_ptr<KtUIRenderer> renderer;
  std::unique_ptr<KtUIRenderHook> hook;
  KtUIPackageWriter w;
  UiTestScreen input;
  std::map<std::string, std::string> files;  // picture files by name, read by the loader
  KtStorageManager storage{&KtMemorySystem::getDefault(), false};
  KtMountPoint* mount = nullptr;
  UiTextureLoader loader;

private:
  uint32_t quadElement(uint32_t elementId, float x, float y, std::vector<uint32_t> children, bool ownPass, bool drawn,
                       bool pressed = false) {
    // Package units: the 2D canvas layout makes one of them about a thousand canvas units and
    // puts a root's origin at the canvas's (640, 360); a root moves it back to the screen's
    // centre, where the UI camera draws layout space from.
    KtMatrix4 canvas;
    KtUIElementBase::makeCanvasMatrix(canvas, KtUIResolution::getAspectForResolutionId(3));
    const float ox = ownPass ? -canvas.col[3].x / canvas.col[0].x : 0.0f, oy = ownPass ? -canvas.col[3].y / canvas.col[1].y : 0.0f;
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, ox + x / 1000.0f, oy + y / 1000.0f, 0, 1};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float lo[4] = {-0.32f, -0.18f, 0, 0}, hi[4] = {0.32f, 0.18f, 0, 0};
    std::vector<KtValuePackageWriter::Entry> extra = {{"transform", w.w.value("matrix4", at)}, {"elementId", w.u32(elementId)}};
    if (drawn)
      extra.push_back({"geoms", w.w.list({w.w.dict({{"asset", w.u64(kUiGlQuad)},
                                                    {"transform", w.w.value("matrix4", identity)},
                                                    {"extentsmin", w.w.value("vector3", lo)},
                                                    {"extentsmax", w.w.value("vector3", hi)}})})});
    if (pressed) extra.push_back({"anims", w.w.list({w.w.dict({{"asset", w.u64(kUiGlPressClip)}})})});
    KtUIPackageWriter::Params params;
    if (ownPass) params.push_back({"ePass.passId", "2d"});
    return w.element(kUiGlGeneric, "quad" + std::to_string(elementId), params, std::move(children), std::move(extra));
  }
  // The quad's type samples "s_dynamic_texture_0" in its middle; its material binds the
  // fixture's texture (white there) to it. Placed by "g_instanceModel" and drawn as the UI camera
  // draws layout space: from the screen's centre, 720 units high and 1280 x 16/9 wide (the UI's
  // aspect where no display is seen).
  void makeQuad() {
    KtMaterialTechniqueSource t;
    t.layer = "ui_osd";
    t.vertex = "attribute vec2 a_position;\nuniform mat4 g_instanceModel;\nuniform vec4 g_FontTintColor;\n"
               "varying vec2 v_uv;\nvarying vec4 v_tint;\n"
               "void main() { vec4 p = vec4(a_position, 0.0, 1.0) * g_instanceModel;\n"
               "  v_uv = a_position;\n  v_tint = g_FontTintColor;\n"
               "  gl_Position = vec4(p.x / (640.0 * 1.7777778), p.y / 360.0, 0.0, 1.0); }\n";
    t.pixel = "precision mediump float;\nvarying vec2 v_uv;\nvarying vec4 v_tint;\nuniform sampler2D s_dynamic_texture_0;\n"
              "void main() { vec4 c = texture2D(s_dynamic_texture_0, vec2(0.25)) + v_uv.xyxy * 0.0;\n"
              "  gl_FragColor = vec4(c.rgb * v_tint.rgb, c.a); }\n";
    t.rasteriser = {2, kGfxCullNone, 1, 0, 0, 0};
    t.depthStencil = {0, 0, kGfxCompareAlways, 0, 0xFF, 0xFF, 1, 1, 1, 8, 1, 1, 1, 8, 0};
    t.samplers = {{"s_dynamic_texture_0", {2, 1, 1, 1, 0, 1, 0, 1}}};
    KtMaterialTypeSource type;
    type.elements = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat2, 0, 1}};
    type.techniques = {t};
    type.groups = {{"vertex_c", {{"g_instanceModel", "float4x4"}, {"g_FontTintColor", "float4"}}}, {"pixel_s", {{"s_dynamic_texture_0"}}}};
    ASSERT_EQ(load(type, kQuadType), 0);
    ASSERT_EQ(make({kQuadType, {texture("s_dynamic_texture_0", 2)}}, kQuadMaterial), 0);
    const float corners[4][2] = {{-0.32f, -0.18f}, {0.32f, -0.18f}, {-0.32f, 0.18f}, {0.32f, 0.18f}};
    addQuad(corners, kQuadVertices, kQuadIndices);
    KtMeshGroupSource group = source({{kQuadMaterial, 0, 2, 0}});
    group.indexBuffer = kQuadIndices;
    group.vertexBuffer = kQuadVertices;
    group.sphere[0] = group.sphere[1] = group.sphere[2] = 0;
    group.sphere[3] = 0.4f;
    ASSERT_EQ(makeGroup(group, kQuadGroup), 0);
    KtModelSource model;
    model.nodes = {{"root", -1}};
    model.distances = {100.0f};
    model.grid = {kQuadGroup};
    const std::vector<uint8_t> bytes = model.bytes(), blob = KtModelSource::blob();
    ASSERT_EQ(registry->createResource(bytes.data(), uint32_t(bytes.size()), {blob.data(), uint32_t(blob.size())},
                                       kUiGlQuad, nullptr, true),
              0);
  }
  // The published frame's 2D records into one "ui_osd" scene, sorted and played over grey.
  void play() {
    TestScene scene(64, 16384);
    const uint32_t layers = names.getLayerMask("ui_osd");
    scene.record.layerMask = layers;
    KtRnViewBlock view;
    view.frustum = openFrustum();
    view.layerMask = layers;
    KtRnDrawItemList* lists[1] = {&scene.list};
    KtRnVisibilityRequest request;
    request.view = &view;
    request.lists = lists;
    request.sceneRecords = &scene.record;
    request.sceneRecordCount = 1;
    hook->submitVisibility(request);
    const uint32_t items = scene.list.size();
    KtRnDrawItemSort::sortWithHeap(scene.storage.data(), items);
    useScreen();
    const uint32_t grey = ktGfxPackColour(64, 64, 64, 255);
    EXPECT_EQ(device->clear(kGfxClearColour | kGfxClearDepth, &grey, 1.0f, 0), 0);
    KtRnBatch batch;
    batch.device = device;
    batch.items = scene.storage.data();
    batch.itemCount = items;
    KtRenderCommandInterpreter interpreter;
    EXPECT_EQ(interpreter.executeBatch(batch), 0);
    EXPECT_EQ(device->present(), 0);
  }

  std::deque<std::vector<uint8_t>> m_images;
  std::deque<KtValuePackage> m_packages;
  std::deque<Package> m_assets;
  std::vector<UiControl*> m_controls;
  std::vector<std::unique_ptr<UiControl>> m_owned;
};
} // namespace
