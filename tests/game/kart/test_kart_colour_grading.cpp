// Materials read outside their own draws: the track's colour grading (the material its id names,
// once loaded, lends its first texture to the environment's grading; a missing or texture-less
// material leaves the grading neutral) and a kart livery's paint values, copied from the loaded
// material into a model's parameter.
#include "gfx/gfx_fixture.h"
#include "kt_material_type_builder.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_resource_registry.h"
#include "render/resources/kt_rn_material_resources.h"
#include "render/resources/kt_rn_resource_factory_set.h"
#include "base/core/memory/kt_pool_new.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "track/environment/environment_system.h"
#include "world/render/kt_model_component.h"

#include <memory>

namespace {

const char* const kVertex = "attribute vec2 a_position;\nvoid main() { gl_Position = vec4(a_position, 0.0, 1.0); }\n";
const char* const kPixel =
    "precision mediump float;\nuniform sampler2D s_colourtex;\nuniform vec4 g_tint;\n"
    "void main() { gl_FragColor = g_tint * texture2D(s_colourtex, vec2(0.5)); }\n";

class ColourGrading : public GfxDevice {
protected:
  enum : uint64_t { kType = 1, kTexture = 2, kGrading = 0x51, kPlain = 0x52 };
  void SetUp() override {
    GfxDevice::SetUp();
    registry = std::make_unique<KtRnResourceRegistry>(&pool, &pool, nullptr, device);
    set = std::make_unique<KtRnResourceFactorySet>(limits, &pool, &names);
    ASSERT_EQ(set->registerAll(*registry), 0);
    ASSERT_EQ(names.registerLayer("main"), 1u);
    KtMaterialTechniqueSource t;
    t.layer = "main";
    t.technique = "default";
    t.vertex = kVertex;
    t.pixel = kPixel;
    t.samplers = {{"s_colourtex", {2, 1, 1, 1, 0, 1, 0, 1}}};
    KtMaterialTypeSource type;
    type.elements = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat2, 0, 1}};
    type.techniques = {t};
    type.groups = {{"pixel_c", {{"g_tint"}}}, {"pixel_s", {{"s_colourtex"}}}};
    ASSERT_EQ(create(type.bytes(), KtMaterialTypeSource::blob(), kType), 0);
    KtGfxTexture2DDesc desc;
    desc.width = desc.height = 1;
    desc.levelCount = 1;
    desc.format = kGfxFormatBGRA8;
    const uint32_t texel = 0xFF336699;
    KtGfxInitialData data;
    data.data = &texel;
    texture = device->createTexture2D(&desc, &data);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(registry->add(kTexture, ktPoolNew<KtRnTexture2DResource>(&pool, &pool, texture)), 0);
    KtMaterialParameterValue colourtex;
    colourtex.kind = 2;
    colourtex.name = "s_colourtex";
    colourtex.texture = kTexture;
    KtMaterialParameterValue tint;
    tint.name = "g_tint";
    ASSERT_EQ(create(KtMaterialSource{kType, {colourtex}}.bytes(), KtMaterialSource::blob(), kGrading), 0);
    ASSERT_EQ(create(KtMaterialSource{kType, {tint}}.bytes(), KtMaterialSource::blob(), kPlain), 0);
  }
  void TearDown() override {
    for (uint64_t id : {kPlain, kGrading, kTexture, kType}) EXPECT_EQ(registry->destroyResource(id), 0);
    set->unregisterAll(*registry);
    set.reset();
    registry.reset();
    EXPECT_EQ(pool.liveBlocks(), 0u);
    GfxDevice::TearDown();
  }
  KtErrorCode create(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& blob, uint64_t id) {
    return registry->createResource(bytes.data(), uint32_t(bytes.size()), {blob.data(), uint32_t(blob.size())}, id,
                                    nullptr, true);
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtRenderNameTables names;
  KtRendererResourceLimits limits;
  std::unique_ptr<KtRnResourceRegistry> registry;
  std::unique_ptr<KtRnResourceFactorySet> set;
  KtGfxTexture2D* texture = nullptr;
};

} // namespace

TEST_P(ColourGrading, TheGradingMaterialLendsItsTextureAndAnythingElseStaysNeutral) {
  EnvironmentSystem environment;
  environment.setColourGrading("test_track", kGrading);
  environment.resolveColourGrading(registry.get());
  ASSERT_NE(environment.colourGrading, nullptr);
  EXPECT_EQ(environment.colourGrading->object, static_cast<KtGfxObject*>(texture));
  EXPECT_NE(environment.colourGrading->kind, 0u);
  const struct {
    const char* what;
    uint64_t id;
    KtRnResourceRegistry* registry;
    const char* line;
  } cases[] = {
      {"no grading for the track", 0, registry.get(), nullptr},
      {"not loaded", 0x77, registry.get(), "no colour-grading material 0000000000000077"},
      {"a texture, not a material", kTexture, registry.get(), "no colour-grading material"},
      {"a material without a texture", kPlain, registry.get(), "has no texture"},
      {"no registry", kGrading, nullptr, "no colour-grading material"},
  };
  for (const auto& c : cases) {
    KtCaptureLog log;
    environment.setColourGrading("test_track", c.id);
    environment.resolveColourGrading(c.registry);
    EXPECT_EQ(environment.colourGrading, nullptr) << c.what;
    if (c.line != nullptr) {
      EXPECT_TRUE(log.contains(c.line)) << c.what << ": " << log.text();
    }
  }
}

// A livery's value (its paint colour) is copied from the material the renderer holds under the
// livery's id; an id naming nothing, or no material, or a material without that constant copies
// nothing, answers 2 and logs which.
TEST_P(ColourGrading, AModelCopiesALoadedMaterialsConstantAndRefusesWhatIsNotThere) {
  KtRnCommandChannel channel{&pool, 16, 4096};
  KtModelComponentFactory factory(&pool, 1, channel, "LiveryModels");
  factory.resources = registry.get();
  KtModelComponent model(factory);
  const KtModelShaderParameter handle;  // a model without a render model: the copy is all lookup
  const struct {
    const char* what;
    uint64_t material;
    const char* constant;
    KtErrorCode code;
    const char* line;
  } cases[] = {
      {"the paint", kPlain, "g_tint", 0, nullptr},
      {"not loaded", 0x77, "g_tint", 2, "no material 0000000000000077 for g_tint"},
      {"a texture, not a material", kTexture, "g_tint", 2, "no material 0000000000000002"},
      {"a constant the material lacks", kPlain, "m_rimUpColour", 2, "material 0000000000000052 has no m_rimUpColour"},
      {"a texture parameter, not a constant", kGrading, "s_colourtex", 2, "has no s_colourtex"},
  };
  for (const auto& c : cases) {
    KtCaptureLog log;
    EXPECT_EQ(model.copyMaterialParameter(handle, c.material, c.constant), c.code) << c.what;
    if (c.line != nullptr) {
      EXPECT_TRUE(log.contains(c.line)) << c.what << ": " << log.text();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Es3, ColourGrading, ::testing::Values(3), ktGfxEsName);
