// The UI renderer's render side on the real device: a font read from its two blocks, whose
// material's layout reaches the font entry, and a UI mesh resolved from its model, drawn from a
// published frame into a "ui_osd" scene, the text clipped; the layers each record draws in;
// and "uiOrthoCamera" set up after each publication, where a touch finds what it draws.
#include "kt_model_builder.h"
#include "base/app/kt_application_module.h"
#include "base/app/kt_igfx_system.h"
#include "kt_ui_font_builder.h"  // from tools/
#include "render/kt_rn_resource_fixture.h"
#include "render/kt_test_model_frame.h"
#include "render/kt_test_scene.h"
#include "render/kt_rn_model_resource.h"
#include "render/kt_draw_item.h"
#include "render/kt_render_pipeline.h"
#include "ui/kt_ui_font.h"
#include "ui/kt_test_ui_services.h"  // from tests/
#include "ui/kt_ui_geometry_cache.h"
#include "ui/kt_ui_mask_element.h"
#include "ui/kt_ui_resolution.h"
#include "ui/kt_ui_renderer.h"
#include "ui/kt_ui_simple_elements.h"
#include "ui/kt_ui_text_element.h"
#include "ui/kt_ui_text_style_manager.h"
#include "world/ui/kt_ui_render_hook.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint64_t kGlyphType = 70, kGlyphMaterial = 71, kGlyphGroup = 72;
constexpr uint64_t kMeshType = 73, kMeshMaterial = 74, kQuadVertices = 75, kQuadIndices = 76, kMeshGroup = 77,
                   kMeshModel = 78;

// The UI's techniques: scissored, drawn over what is there, in "ui_osd".
KtMaterialTechniqueSource uiTechnique(const char* vertex, const char* pixel) {
  KtMaterialTechniqueSource t;
  t.layer = "ui_osd";
  t.technique = "default";
  t.vertex = vertex;
  t.pixel = pixel;
  t.rasteriser = {2, kGfxCullNone, 1, 0, 0, 0};
  t.depthStencil = {0, 0, kGfxCompareAlways, 0, 0xFF, 0xFF, 1, 1, 1, 8, 1, 1, 1, 8, 0};
  return t;
}

class UIRenderHook : public RnMeshGroups {
protected:
  void SetUp() override {
    RnMeshGroups::SetUp();
    ui = std::make_unique<KtUIRenderer>(&pool);
    hook = std::make_unique<KtUIRenderHook>(ui.get(), &pool, registry.get(), device);
    hook->registerNames(names);
    ASSERT_EQ(hook->start(), 0);
    hook->setTargetSize(kWidth, kHeight);
    ui->setFontMaterialSource(hook.get());
    // Glyphs: canvas units over the half-extents, the texture's texel at the glyph's corner
    // tinted by "g_FontTintColor" from the text's parameters.
    KtMaterialTypeSource glyph;
    // The glyph vertex: position, normal, a word the shader does not read, texture data.
    glyph.elements = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat3, 0, 1},
                      {0, kGfxSemanticNormal, 0, kGfxVertexFloat3, 12, 1},
                      {0, kGfxSemanticColour, 0, kGfxVertexUByte4, 24, 1},
                      {0, kGfxSemanticTexCoord, 0, kGfxVertexFloat4, 28, 1}};
    KtMaterialTechniqueSource g = uiTechnique(
        "attribute vec3 a_position;\nattribute vec4 a_texCoord0;\nvarying vec2 v_uv;\n"
        "void main() { v_uv = a_texCoord0.xy; gl_Position = vec4(a_position.x / 640.0, a_position.y / 360.0, 0.0, 1.0); }\n",
        "precision mediump float;\nvarying vec2 v_uv;\nuniform vec4 g_FontTintColor;\nuniform sampler2D s_diffuse;\n"
        "void main() { gl_FragColor = g_FontTintColor * texture2D(s_diffuse, v_uv); }\n");
    g.samplers = {{"s_diffuse", {2, 1, 1, 1, 0, 1, 0, 1}}};
    glyph.techniques = {g};
    glyph.groups = {{"pixel_c", {{"g_FontTintColor"}}}, {"pixel_s", {{"s_diffuse"}}}};
    ASSERT_EQ(load(glyph, kGlyphType), 0);
    ASSERT_EQ(make({kGlyphType, {texture("s_diffuse", 2)}}, kGlyphMaterial), 0);
    ASSERT_EQ(makeGroup(source({{kGlyphMaterial, 0, 1, 0}}), kGlyphGroup), 0);
    // Meshes: a quad over the left half placed by "g_instanceModel", in one colour.
    KtMaterialTypeSource mesh = ktPlacedQuadType("", false);
    mesh.techniques = {uiTechnique(mesh.techniques[0].vertex.c_str(),
                                   "precision mediump float;\nvarying vec2 v_uv;\n"
                                   "void main() { gl_FragColor = vec4(0.25, 0.5, 0.75, 1.0) + v_uv.xyxy * 0.0; }\n")};
    ASSERT_EQ(load(mesh, kMeshType), 0);
    ASSERT_EQ(make({kMeshType, {}}, kMeshMaterial), 0);
    const float corners[4][2] = {{-1, -1}, {0, -1}, {-1, 1}, {0, 1}};
    addQuad(corners, kQuadVertices, kQuadIndices);
    KtMeshGroupSource quad = source({{kMeshMaterial, 0, 2, 0}});
    quad.indexBuffer = kQuadIndices;
    quad.vertexBuffer = kQuadVertices;
    ASSERT_EQ(makeGroup(quad, kMeshGroup), 0);
    KtModelSource model;
    model.nodes = {{"root", -1}};
    model.distances = {100.0f};
    model.grid = {kMeshGroup};
    const std::vector<uint8_t> bytes = model.bytes(), blob = KtModelSource::blob();
    ASSERT_EQ(registry->createResource(bytes.data(), uint32_t(bytes.size()), {blob.data(), uint32_t(blob.size())},
                                       kMeshModel, nullptr, true),
              0);
  }
  void TearDown() override {
    font.reset();
    hook.reset();
    ui.reset();
    for (uint64_t id : {kMeshModel, kMeshGroup, kQuadIndices, kQuadVertices, kMeshMaterial, kMeshType, kGlyphGroup,
                        kGlyphMaterial, kGlyphType})
      EXPECT_EQ(registry->destroyResource(id), 0) << id;
    RnMeshGroups::TearDown();
  }

  // The font "ui_font": one glyph 'A' 640 wide and 720 high whose corners all sample the
  // texture's first texel, and one material naming the glyph mesh group.
  void loadFont() {
    KtUIFontBuilder b;
    b.name = "ui_font";
    b.glyphs = {{'A', 0, 640, 0.25f, 0.75f, 0.25f, 0.75f, 640, 720, 0, 0, 0}};
    b.materials = {{"glyphs", kGlyphGroup}};
    font = std::make_unique<KtUIFont>(&pool, nullptr, "ui_font", ui.get());
    const std::vector<uint8_t> metadata = b.metadata(), database = b.database();
    ASSERT_EQ(font->loadGlyphs(metadata.data(), uint32_t(metadata.size())), 0);
    ASSERT_EQ(font->loadMaterials(database.data(), uint32_t(database.size())), 0);
  }

  // Submits the published frame to one scene of the given layers, sorts and plays its items
  // over a grey clear.
  uint32_t drawScene(uint32_t layerMask) {
    TestScene scene(64, 16384);
    scene.record.layerMask = layerMask;
    KtRnViewBlock view;
    view.frustum = openFrustum();
    view.layerMask = layerMask;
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
    return items;
  }

  std::unique_ptr<KtUIRenderer> ui;
  std::unique_ptr<KtUIRenderHook> hook;
  std::unique_ptr<KtUIFont> font;
};

// The golden image: the mesh's colour over the left half; the text's tinted texel over the
// top right quarter, where its clip region lets it through; the grey clear below it.
TEST_P(UIRenderHook, AStyledClippedLineAndAMeshReadBackLikeTheirGoldenImage) {
  loadFont();
  ASSERT_EQ(ui->publishFrame(), 0) << "the font's commands take effect; the buffer takes quads from here";
  const KtUIRenderFontEntry* entry = ui->findFontEntry("ui_font");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->parameterBlockSize, 32u) << "the glyph group's tint and texture registers";
  EXPECT_EQ(entry->offsets[KtUIRenderFontEntry::kFontTintColor], 0);
  EXPECT_EQ(entry->offsets[KtUIRenderFontEntry::kInstanceModel], -1);

  KtUIGeometryCache cache(&pool, hook.get());
  KtUIGeometryItem* item = cache.acquire(kMeshModel, KtMatrix4{}, KtBox{});
  ASSERT_NE(item, nullptr);
  ASSERT_NE(cache.resolve(item)->renderData, nullptr);
  EXPECT_EQ(item->parameterBlockSize, 64u);
  EXPECT_EQ(item->modelOffset, 0);
  EXPECT_EQ(item->tintOffset, -1);

  ui->drawMesh(*item, KtMatrix4{}, KtUIMeshColours{}, KtUIElementBase::kPass2D, 1);
  ui->pushClipRegion(0, 0.0f, 0.5f, 0.5f, 1.0f);
  const KtUIGlyphSlot slot{{0, 360, 0, 1}, 'A'};
  KtUITextBatch text;
  text.font = "ui_font";
  text.slots = &slot;
  text.slotCount = 1;
  text.material = font->findBatch("glyphs");
  text.colours[KtUITextBatch::kTint] = {1.0f, 0.8f, 0.0f, 1.0f};
  ui->drawTextBatch(text, KtUIElementBase::kPass2D, 1, 0.0f);
  EXPECT_EQ(ui->getQuadCount(), 1u);
  ASSERT_EQ(ui->publishFrame(), 0);

  EXPECT_EQ(drawScene(names.getLayerMask("ui_osd")), 2u);
  EXPECT_EQ(hook->counts().textItems, 1u);
  EXPECT_EQ(hook->counts().meshItems, 1u);
  EXPECT_EQ(hook->counts().clipped, 1u);
  EXPECT_EQ(hook->counts().uploads, 1u);
  const KtGfxTestColour P{64, 128, 191, 255}, Y{255, 204, 0, 255}, G{64, 64, 64, 255};
  const KtGfxTestColour golden[2][4] = {{P, P, Y, Y}, {P, P, G, G}};
  KtTestModelFrame::expectGolden(*this, &golden[0][0], 2, 4, 16);
  EXPECT_EQ(device->gl().errors(), 0u);

  EXPECT_EQ(drawScene(names.getLayerMask("ui_3d")), 0u) << "a 2D frame draws in no 3D scene";
  cache.release(item);
}

// The golden image of a paragraph in a mask, on a grid of 8 x 4 cells of 160 x 180 canvas
// units: every glyph fills one cell ('A' the texture's first texel, the ellipsis its third).
// The mask lets the left three quarters and the top three rows through. Above, "A AAA AAA"
// word-wrapped and fully justified in 7 cells: "A" at 0 and "AAA" pushed to 4-6 (6 masked),
// then "AAA"; below, "AAAAAAAA" truncated to 4 cells ("AAA" and the ellipsis) and its next
// paragraph in the masked bottom row.
TEST_P(UIRenderHook, AWrappedJustifiedTruncatedParagraphInAMaskReadsBackLikeItsGoldenImage) {
  KtTestUIServices services(&pool);
  KtUITextStyleManager styles(&services, &pool, nullptr);
  services.styles = &styles;
  styles.setRenderFontSink(ui.get());
  KtUIFontBuilder b;
  b.name = "ui_font";
  b.size = 9.0f;
  b.extent = 9.0f;
  b.ascender = 9.0f;
  b.descender = 0.0f;  // lines 180 apart
  const KtUIFontBuilder::Glyph cell{'A', 0, 8, 0.25f, 0.75f, 0.25f, 0.75f, 8, 9, 0, 0, 0};
  KtUIFontBuilder::Glyph space = cell, ellipsis = cell;
  space.ch = ' ';
  space.width = space.height = 0;
  ellipsis.ch = 0x2026;
  ellipsis.v0 = ellipsis.v1 = 0.25f;  // the texture's second row
  b.glyphs = {space, cell, ellipsis};
  b.materials = {{"glyphs", kGlyphGroup}};
  char name[32];
  const std::vector<uint8_t> metadata = b.metadata(), database = b.database();
  ASSERT_EQ(styles.addFontMetadata(metadata.data(), uint32_t(metadata.size()), name), 0);
  ASSERT_EQ(styles.addFontDatabase(database.data(), uint32_t(database.size()), name), 0);
  KtUITextStyle* style = styles.createStyle("default");
  std::strcpy(style->font, "ui_font");
  style->height = 180.0f;
  ASSERT_EQ(ui->publishFrame(), 0) << "the font's commands take effect";

  KtUIMaskElement mask(&services);
  mask.setCustomClip(true, {0.0f, 0.0f, 0.75f, 0.75f});
  mask.setPass(true, false);
  KtUITextElement wrapped(&services), truncated(&services);
  for (KtUITextElement* e : {&wrapped, &truncated}) {
    ASSERT_TRUE(mask.addChild(e, &pool));
    e->setStyle(style);
    e->setAlwaysActive(true);
    e->setPass(true, false);
  }
  wrapped.setBox(7 * 160.0f, 0);
  wrapped.overrides().wrapping = KtUITextElement::kWordWrap;
  wrapped.overrides().hAlign = KtUITextElement::kFull;
  truncated.setBox(4 * 160.0f, 0);
  truncated.overrides().wrapping = KtUITextElement::kTruncate;
  for (KtUITextElement* e : {&wrapped, &truncated})
    e->overrides().mask |= KtUITextOverrides::kWrapping | KtUITextOverrides::kHAlign;
  KtMatrix4 at;
  at.col[3] = {-640.0f, 360.0f, 0, 1};
  wrapped.setLocalMatrix(at);
  at.col[3].y -= 2 * 180.0f;
  truncated.setLocalMatrix(at);
  wrapped.setText("A AAA AAA", 16);
  truncated.setText("AAAAAAAA\nAA", 16);
  ASSERT_EQ(wrapped.getLines().count(), 2u);
  ASSERT_EQ(truncated.getLines().count(), 2u);

  KtUIDrawContext context;
  context.sink = ui.get();
  mask.draw(context);
  EXPECT_EQ(ui->getQuadCount(), 4u + 3u + 4u + 2u) << "all but the spaces";
  EXPECT_EQ(ui->getRegionCount(0), 1u);
  ASSERT_EQ(ui->publishFrame(), 0);
  EXPECT_GE(drawScene(names.getLayerMask("ui_osd")), 1u);
  const KtGfxTestColour W{255, 255, 255, 255}, G{64, 64, 64, 255}, E{0, 255, 0, 255};
  const KtGfxTestColour golden[4][8] = {{W, G, G, G, W, W, G, G},
                                        {W, W, W, G, G, G, G, G},
                                        {W, W, W, E, G, G, G, G},
                                        {G, G, G, G, G, G, G, G}};
  KtTestModelFrame::expectGolden(*this, &golden[0][0], 4, 8, 16);
  EXPECT_EQ(device->gl().errors(), 0u);
}

// A geometry item resolves once its model resource exists, to the model's first mesh group only
// (a model of two keeps one render data, freed with the item: the failing pool counts blocks).
TEST_P(UIRenderHook, AnItemResolvesOnceItsModelExistsToItsFirstMeshGroup) {
  constexpr uint64_t kTwoGroups = 79;
  KtUIGeometryCache cache(&pool, hook.get());
  KtUIGeometryItem* item = cache.acquire(kTwoGroups, KtMatrix4{}, KtBox{});
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(cache.resolve(item)->renderData, nullptr) << "not loaded yet";
  KtModelSource model;
  model.nodes = {{"root", -1}, {"second", 0}};
  model.distances = {100.0f};
  model.grid = {kMeshGroup, kGlyphGroup};
  const std::vector<uint8_t> bytes = model.bytes(), blob = KtModelSource::blob();
  ASSERT_EQ(registry->createResource(bytes.data(), uint32_t(bytes.size()), {blob.data(), uint32_t(blob.size())},
                                     kTwoGroups, nullptr, true),
            0);
  ASSERT_NE(cache.resolve(item)->renderData, nullptr);
  EXPECT_EQ(item->renderData->meshCount, 1u);
  EXPECT_EQ(item->modelOffset, 0) << "the quad's group, not the glyphs'";
  EXPECT_EQ(item->tintOffset, -1);
  const KtUIGeometryRenderData* first = item->renderData;
  EXPECT_EQ(cache.resolve(item)->renderData, first) << "resolved once";
  cache.release(item);
  EXPECT_EQ(registry->destroyResource(kTwoGroups), 0);
}

// A picture mesh: the quad whose material samples "s_dynamic_texture_0", the fixture's texture
// (its first texel white) by default. A game texture (green) given with the draw shows instead;
// a mesh drawn after it without one shows its material's texture again, in either order.
TEST_P(UIRenderHook, AGameTextureShowsOverThePictureMeshsOwnTexture) {
  constexpr uint64_t kPictureType = 90, kPictureMaterial = 91, kPictureGroup = 92, kPictureModel = 93;
  KtMaterialTypeSource picture = ktPlacedQuadType("", false);
  picture.techniques = {uiTechnique(picture.techniques[0].vertex.c_str(),
                                    "precision mediump float;\nvarying vec2 v_uv;\nuniform sampler2D s_dynamic_texture_0;\n"
                                    "void main() { gl_FragColor = texture2D(s_dynamic_texture_0, vec2(0.25)) + v_uv.xyxy * 0.0; }\n")};
  picture.techniques[0].samplers = {{"s_dynamic_texture_0", {2, 1, 1, 1, 0, 1, 0, 1}}};
  picture.groups.push_back({"pixel_s", {{"s_dynamic_texture_0"}}});
  ASSERT_EQ(load(picture, kPictureType), 0);
  ASSERT_EQ(make({kPictureType, {texture("s_dynamic_texture_0", 2)}}, kPictureMaterial), 0);
  KtMeshGroupSource quad = source({{kPictureMaterial, 0, 2, 0}});
  quad.indexBuffer = kQuadIndices;
  quad.vertexBuffer = kQuadVertices;
  ASSERT_EQ(makeGroup(quad, kPictureGroup), 0);
  KtModelSource model;
  model.nodes = {{"root", -1}};
  model.distances = {100.0f};
  model.grid = {kPictureGroup};
  const std::vector<uint8_t> bytes = model.bytes(), blob = KtModelSource::blob();
  ASSERT_EQ(registry->createResource(bytes.data(), uint32_t(bytes.size()), {blob.data(), uint32_t(blob.size())},
                                     kPictureModel, nullptr, true),
            0);
  KtGfxTexture2DDesc desc;
  desc.width = desc.height = 1;
  desc.levelCount = 1;
  desc.format = kGfxFormatBGRA8;
  const uint32_t green = 0xFF00FF00;
  KtGfxInitialData data;
  data.data = &green;
  KtGfxTexture2D* game = device->createTexture2D(&desc, &data);
  ASSERT_NE(game, nullptr);

  KtUIGeometryCache cache(&pool, hook.get());
  KtUIGeometryItem* item = cache.acquire(kPictureModel, KtMatrix4{}, KtBox{});
  ASSERT_NE(item, nullptr);
  ASSERT_NE(cache.resolve(item)->renderData, nullptr);
  ASSERT_GE(item->dynamicTextureOffset, 0) << "the material's sampler has a register in the block";
  // The quad covers the left half; a draw matrix one unit right moves it to the right half.
  KtMatrix4 right;
  right.col[3].x = 1.0f;
  const auto draw = [&](const KtMatrix4& where, const void* texture, float z) {
    KtMatrix4 at = where;
    at.col[3].z = z;  // orders the two records, inside the depth range
    ui->drawMesh(*item, at, KtUIMeshColours{{1, 1, 1, 1}, {1, 1, 1, 1}, 0.0f, texture}, KtUIElementBase::kPass2D, 1);
  };
  const KtGfxTestColour W{255, 255, 255, 255}, N{0, 255, 0, 255}, G{64, 64, 64, 255};

  draw(KtMatrix4{}, nullptr, 0.0f);
  ASSERT_EQ(ui->publishFrame(), 0);
  EXPECT_EQ(drawScene(names.getLayerMask("ui_osd")), 1u);
  const KtGfxTestColour own[1][4] = {{W, W, G, G}};
  KtTestModelFrame::expectGolden(*this, &own[0][0], 1, 4, 16);

  draw(KtMatrix4{}, game, 0.0f);
  ASSERT_EQ(ui->publishFrame(), 0);
  EXPECT_EQ(ui->getPublishedFrame().meshRecords[0].texture, game);
  EXPECT_EQ(drawScene(names.getLayerMask("ui_osd")), 1u);
  const KtGfxTestColour shown[1][4] = {{N, N, G, G}};
  KtTestModelFrame::expectGolden(*this, &shown[0][0], 1, 4, 16);

  const KtGfxTestColour both[1][4] = {{N, N, W, W}};
  for (const float pictureFirst : {0.5f, -0.5f}) {
    draw(KtMatrix4{}, game, pictureFirst);
    draw(right, nullptr, -pictureFirst);
    ASSERT_EQ(ui->publishFrame(), 0);
    EXPECT_EQ(drawScene(names.getLayerMask("ui_osd")), 2u);
    KtTestModelFrame::expectGolden(*this, &both[0][0], 1, 4, 16);
  }
  EXPECT_EQ(device->gl().errors(), 0u);
  cache.release(item);
  ASSERT_EQ(device->destroyTexture2D(game), 0);
  for (uint64_t id : {kPictureModel, kPictureGroup, kPictureMaterial, kPictureType})
    EXPECT_EQ(registry->destroyResource(id), 0) << id;
}

INSTANTIATE_TEST_SUITE_P(Es3, UIRenderHook, ::testing::Values(3), ktGfxEsName);

// Records draw in "ui_osd" (display 0) and "ui_osd_ext" (display 1) when 2D; in "ui_3dRefl"
// always and "ui_3d" or "ui_3d_ext" by display when 3D.
TEST(UIRenderHookLayers, EachRecordDrawsInItsPassesLayersByDisplay) {
  KtRenderNameTables names;
  KtUIRenderer ui(&KtMemorySystem::getDefault());
  KtUIRenderHook hook(&ui, &KtMemorySystem::getDefault(), nullptr, nullptr);
  hook.registerNames(names);
  const auto m = [&names](const char* layer) { return names.getLayerMask(layer); };
  const struct {
    uint8_t pass, displays;
    uint32_t mask;
  } cases[] = {{1, 1, m("ui_osd")},
               {1, 2, m("ui_osd_ext")},
               {1, 3, m("ui_osd") | m("ui_osd_ext")},
               {0, 0, m("ui_3dRefl")},
               {2, 1, m("ui_3dRefl") | m("ui_3d")},
               {0, 3, m("ui_3dRefl") | m("ui_3d") | m("ui_3d_ext")}};
  for (const auto& c : cases) EXPECT_EQ(hook.layerMaskOf(c.pass, c.displays), c.mask) << int(c.pass) << int(c.displays);
  EXPECT_EQ(hook.getLayerMask(), m("ui_osd") | m("ui_osd_ext") | m("ui_3d") | m("ui_3d_ext") | m("ui_3dRefl"));
  for (const char* technique : {"default", "UI_highlight", "UI_glow", "UI_special", "distort", "ui_reduced"})
    EXPECT_NE(names.findTechnique(technique), 0u) << technique;
}

// A control's higher draw layer draws over a lower one at any depth in the standard order, and
// at one depth in the UI's own orders; a layer with bit 7 set (stored as layer 0) draws lowest.
TEST(UIRenderHookLayers, AHigherDrawLayerDrawsLater) {
  // The element's pass byte: 2D, the layer's distance from the front in bits 1 to 7.
  const auto byteOf = [](int32_t layer) { return uint8_t(((127 - layer) & 0x7F) << 1 | 1); };
  const auto keyOf = [](uint32_t mode, uint8_t passByte, float depth) {
    KtDrawSortDesc d;
    d.mode = mode;
    d.depth = depth;
    d.layer = KtUIRenderHook::sortLayerOf(passByte);
    return KtDrawItem::sortKey(d);
  };
  const int32_t layers[] = {0, 3, 40, 126, 127};
  for (uint32_t mode : {0u, 3u, 4u})
    for (size_t i = 1; i < std::size(layers); ++i)
      EXPECT_LT(keyOf(mode, byteOf(layers[i - 1]), 5.0f), keyOf(mode, byteOf(layers[i]), 5.0f))
          << "mode " << mode << ": layer " << layers[i] << " over " << layers[i - 1];
  EXPECT_LT(keyOf(0, byteOf(3), 0.5f), keyOf(0, byteOf(40), 900.0f)) << "the layer before the depth";
  EXPECT_EQ(KtUIRenderHook::sortLayerOf(uint8_t(254 | 1)), 0) << "the key of layer 0";
}

// Each render after a publication sets "uiOrthoCamera" up once: (-640, 640, 360, -360, 0, 1000).
TEST(UIRenderHookCamera, TheOrthographicCameraIsSetUpAfterEachPublication) {
  KtIAllocPool* heap = &KtMemorySystem::getDefault();
  KtRenderNameTables names;
  KtRenderPipeline pipeline(heap, heap, nullptr, 0u, 512u, &names, nullptr);
  KtRenderPipelineCamera* camera = pipeline.createCamera("uiOrthoCamera");
  ASSERT_NE(camera, nullptr);
  KtUIRenderer ui(heap);
  KtUIRenderHook hook(&ui, heap, nullptr, nullptr);
  hook.registerSceneNames(names, pipeline);
  const KtRnVisibilityRequest nothing;
  for (int publication = 0; publication < 2; ++publication) {
    KtRenderPipeline::setOrthographic(camera, -1, 1, 1, -1, 0, 100);
    hook.submitVisibility(nothing);
    EXPECT_EQ(camera->left, -640.0f);
    EXPECT_EQ(camera->right, 640.0f);
    EXPECT_EQ(camera->top, 360.0f);
    EXPECT_EQ(camera->bottom, -360.0f);
    EXPECT_EQ(camera->near, 0.0f);
    EXPECT_EQ(camera->far, 1000.0f);
    EXPECT_EQ(camera->fov, 0.0f) << "orthographic";
    EXPECT_FLOAT_EQ(camera->projection.col[0].x, 2.0f / 1280.0f);
    KtRenderPipeline::setOrthographic(camera, -1, 1, 1, -1, 0, 100);
    hook.submitVisibility(nothing);
    EXPECT_EQ(camera->left, -1.0f) << "not again until the next publication";
    ASSERT_EQ(ui.publishFrame(), 0);
  }
}

// One screen of a given size, as the graphics system reports it to the UI's resolution queries.
class OneScreen final : public KtIGfxSystem {
public:
  OneScreen(int32_t w, int32_t h) : width(w), height(h) {}
  [[nodiscard]] KtErrorCode initialise(const KtGfxSettings&) override { return 0; }
  [[nodiscard]] KtErrorCode shutdown() override { return 0; }
  [[nodiscard]] KtErrorCode update() override { return 0; }
  [[nodiscard]] KtErrorCode present() override { return 0; }
  void destroy() override {}
  bool getDisplaySize(uint32_t display, int32_t& w, int32_t& h) override {
    w = width;
    h = height;
    return display == 0;
  }
  int32_t width, height;
};

// Keeps the matrix each mesh is drawn with.
struct DrawnMatrices final : KtIUIGeometrySink {
  void submitGeometry(const KtUIGeometryItem&, const KtMatrix4& matrix, const KtUIColourSet&, uint8_t, uint8_t) override {
    matrices.push_back(matrix);
  }
  std::vector<KtMatrix4> matrices;
};

KtMatrix4 translated(float x, float y) {
  KtMatrix4 m;
  m.col[3] = {x, y, 0.0f, 1.0f};
  return m;
}

// A button of a package laid out as the sample screens are (a panel bringing the package's
// origin to the screen's centre): a touch where "uiOrthoCamera" draws the button's centre, or
// just inside its corner, hits it; one just past a drawn edge misses. On a 4:3 and a 16:9 screen.
TEST(UIRenderHookCamera, ATouchWhereTheCameraDrawsAButtonHitsIt) {
  KtIAllocPool* heap = &KtMemorySystem::getDefault();
  KtRenderNameTables names;
  KtRenderPipeline pipeline(heap, heap, nullptr, 0u, 512u, &names, nullptr);
  KtRenderPipelineCamera* camera = pipeline.createCamera("uiOrthoCamera");
  ASSERT_NE(camera, nullptr);
  KtUIRenderer ui(heap);
  KtUIRenderHook hook(&ui, heap, nullptr, nullptr);
  hook.registerSceneNames(names, pipeline);
  hook.submitVisibility(KtRnVisibilityRequest{});
  const struct {
    int32_t width, height;
  } screens[] = {{1024, 768}, {1280, 720}};
  for (const auto& screen : screens) {
    OneScreen gfx(screen.width, screen.height);
    KtApplicationModule application;
    application.setGfxDevice(&gfx);
    const struct Forget {
      ~Forget() {
        KtUIResolution::setApplication(nullptr);
        KtUIResolution::reset();
      }
    } forget;
    KtUIResolution::reset();
    KtUIResolution::setApplication(&application);
    KtUIResolution::detect();
    KtTestUIServices services(heap);
    KtUIGenericElement panel(&services), button(&services);
    panel.setPass(true, true);
    panel.setLocalMatrix(translated(-0.576f, -0.432f));
    ASSERT_TRUE(panel.addChild(&button, heap));
    button.setLocalMatrix(translated(0.3f, 0.2f));
    const KtUIGeometryItem square{{}, KtBox{{-0.05f, -0.04f, 0, 1}, {0.05f, 0.04f, 0, 1}}};
    const KtUIGeometryItem* squares[1] = {&square};
    button.setGeometry(squares, 1);
    panel.propagatePass();
    ASSERT_EQ(panel.onLoaded(), 0);
    panel.setDisplayMask(0xFFFFFFFFu);
    KtBox bounds;
    ASSERT_TRUE(panel.computeBounds(KtMatrix4{}, bounds, 1));

    DrawnMatrices drawn;
    KtMatrix4 identity;
    KtUIDrawContext context;
    context.parentMatrix = &identity;
    context.resolution = &KtUIResolution::record();
    context.sink = &drawn;
    panel.draw(context);
    ASSERT_EQ(drawn.matrices.size(), 1u);
    KtMatrix4 projection, viewProjection, toClip;
    KtRenderPipeline::getCameraProjection(projection, camera, float(screen.width) / float(screen.height));
    KtMatrix4::multiply(viewProjection, projection, camera->view);
    KtMatrix4::multiply(toClip, viewProjection, drawn.matrices[0]);
    // The screen point (0..1, y down) where a point of the button's square is drawn.
    const auto touchAt = [&](float x, float y) {
      KtVector4 clip;
      KtMatrix4::transformVector4(clip, toClip, KtVector4{x, y, 0.0f, 1.0f});
      return std::pair<float, float>{(clip.x / clip.w + 1.0f) * 0.5f, (1.0f - clip.y / clip.w) * 0.5f};
    };
    const struct {
      float x, y;
      bool hit;
    } cases[] = {{0, 0, true},         {0.049f, 0.039f, true}, {-0.049f, -0.039f, true},
                 {0.051f, 0, false},   {-0.051f, 0, false},    {0, 0.041f, false}, {0, -0.041f, false}};
    for (const auto& c : cases) {
      const auto [x, y] = touchAt(c.x, c.y);
      EXPECT_EQ(button.hitTest(x, y), c.hit) << screen.width << "x" << screen.height << ": drawn at " << x << ", " << y;
    }
  }
}

} // namespace
