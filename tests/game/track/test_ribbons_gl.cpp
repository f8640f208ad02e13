// A started ribbon drawn on the real graphics device with the plain ribbon material of the sample
// data (the tools' pack of the ribbon shaders): white pixels along the emitter's path, black away
// from it; the stored pack is what the writer writes from the sample shaders now.
#include "rendering_game_values.h"
#include "effect_materials_fixture.h"
#include "kt_effect_material_builder.h"
#include "sample_shaders.h"

#include "base/text/kt_hash.h"
#include "gfx/kt_gfx.h"
#include "support/kt_capture_log.h"
#include "track/effects/ribbon_gfx_renderer.h"
#include "track/effects/ribbon_manager.h"
#include "track/effects/ribbon_template.h"
#include "world/render/kt_gl_screen.h"

namespace track_test {
namespace {

TEST(RibbonsOnScreen, AStartedRibbonShowsAlongItsEmittersPath) {
  KtGlScreen screen(64, 64);
  ASSERT_TRUE(screen.ready);
  KtCaptureLog log;
  RenderingGameValues values;
  const std::string p = values.instance(RibbonTemplate::kCollection, RibbonTemplate::kType, 0, "plain_ribbon");
  values.integer(p + "cp_count", 8);
  values.integer(p + "ex_detail", 2);
  values.number(p + "width_scale", 0.15f);
  values.set(p + "mat_name", GameValueCode::kString, "ribbon_plain");
  std::unique_ptr<GameValueDatabase> database = values.publish();
  EffectMaterials materials;
  materials.open(screen.gfx->getDevice());
  ASSERT_FALSE(HasFatalFailure()) << log.text();
  {
    RibbonManager manager(&KtMemorySystem::getDefault());
    manager.setDatabase(database.get());
    manager.setMaterialLookup(
        [](void* user, uint64_t id) -> const void* {
          return EffectMaterial::findByName(*static_cast<EffectMaterials*>(user)->registry, id);
        },
        &materials);
    manager.setEnabled(true);
    manager.setTimeStep(1.0 / 30.0);
    manager.update();
    RibbonInstance* ribbon = manager.createInstance("plain_ribbon");
    ASSERT_NE(ribbon, nullptr);
    ribbon->start();
    for (int i = 0; i < 8; ++i) {  // left to right across the middle of the view
      KtMatrix4 world;
      world.col[3] = {-0.7f + 0.2f * static_cast<float>(i), 0.0f, 0.0f, 1.0f};
      ribbon->setTransform(world);
      manager.update();
    }
    KtGfx* device = screen.gfx->getDevice();
    // The blob's material as the drawer's default: only the ribbon's, which the template names,
    // draws the ribbon.
    RibbonGfxRenderer renderer(*device);
    ASSERT_EQ(renderer.initialise(materials.material(EffectMaterial::kBlob)), 0) << log.text();
    // The identity view, and one moving the world up half the view: a matrix with a translation
    // shows whether the shader takes the engine's matrices the way the device uploads them.
    struct View {
      const char* name;
      float up;
      int row, emptyRow;
    } views[] = {{"identity", 0.0f, 32, 4}, {"moved up", 0.5f, 48, 32}};
    for (const View& view : views) {
      SCOPED_TRACE(view.name);
      KtMatrix4 viewProjection;
      viewProjection.col[3] = {0.0f, view.up, 0.0f, 1.0f};
      renderer.setViewProjection(viewProjection);
      screen.host->clear(0.0f, 0.0f, 0.0f, 1.0f);
      const uint32_t before = renderer.getDrawCount();
      manager.draw(renderer);
      EXPECT_EQ(renderer.getDrawCount(), before + 1);
      std::vector<uint8_t> rgba(64 * 64 * 4);
      ASSERT_EQ(screen.host->readPixels(0, 0, 64, 64, rgba.data()), 0);
      auto white = [&](int x, int y) {
        const uint8_t* px = &rgba[(static_cast<size_t>(y) * 64 + static_cast<size_t>(x)) * 4];
        return px[0] > 200 && px[1] > 200 && px[2] > 200;
      };
      int onPath = 0;
      for (int x = 14; x <= 50; x += 4) onPath += white(x, view.row);
      EXPECT_EQ(onPath, 10) << "every sample along the path";
      int away = 0;
      for (int x = 0; x < 64; x += 4) away += white(x, view.emptyRow) + white(x, 60);
      EXPECT_EQ(away, 0) << "nothing far above or below it";
      EXPECT_FALSE(white(2, view.row)) << "nothing before the oldest point";
    }
  }
}

TEST(EffectMaterialPack, TheStoredPackIsTheWritersOutputOfTheSampleShaders) {
  kt_effect_materials::Sources sources;
  for (uint32_t i = 0; i < kt_effect_materials::kCount; ++i) {
    sources.vertex[i] = sampleShader((std::string(kt_effect_materials::kVertexNames[i]) + ".vsh").c_str());
    sources.pixel[i] = sampleShader((std::string(kt_effect_materials::kPixelNames[i]) + ".fsh").c_str());
  }
  EXPECT_EQ(sampleFile(EffectMaterial::kPackPath), kt_effect_materials::pack(sources, EffectMaterial::kFirstId))
      << "run kt_effect_material_writer data/shaders " << EffectMaterial::kPackPath;
}

TEST(EffectMaterialPack, ACutPackIsRefusedAndNothingIsFound) {
  KtGlScreen screen(16, 16);
  ASSERT_TRUE(screen.ready);
  KtCaptureLog log;
  EffectMaterials materials;
  materials.open(screen.gfx->getDevice());
  ASSERT_FALSE(HasFatalFailure()) << log.text();
  for (uint32_t kind = 0; kind < EffectMaterial::kKindCount; ++kind)
    EXPECT_NE(materials.material(EffectMaterial::Kind(kind)), nullptr) << kind;
  // by the pack's names and by the asset names the game values give (the "skidmarks" table's)
  const struct {
    const char* name;
    EffectMaterial::Kind kind;
  } named[] = {{"ribbon_plain", EffectMaterial::kRibbon},
               {"skid_mark", EffectMaterial::kSkidMark},
               {"ao_blob", EffectMaterial::kBlob},
               {"env_sky", EffectMaterial::kSky},
               {"env_sun", EffectMaterial::kSun},
               {"env_rain", EffectMaterial::kRain},
               {"ao_blob_sc", EffectMaterial::kBlobSc},
               {"vaid://vyr_package/materials/env_skidmark.material", EffectMaterial::kSkidMark},
               {"vaid://vyr_package/materials/env_aoblob.material", EffectMaterial::kBlob},
               {"vaid://vyr_package/materials/env_aoblob_sc.material", EffectMaterial::kBlobSc}};
  for (const auto& n : named)
    EXPECT_EQ(EffectMaterial::findByName(*materials.registry, KtHash::md5Id64(n.name)), materials.material(n.kind)) << n.name;
  EXPECT_NE(materials.material(EffectMaterial::kBlobSc), materials.material(EffectMaterial::kBlob));
  EXPECT_EQ(EffectMaterial::findByName(*materials.registry, EffectMaterial::kFirstId), nullptr) << "a type, not a material";
  EXPECT_EQ(EffectMaterial::findByName(*materials.registry, EffectMaterial::kFirstId + 1),
            materials.material(EffectMaterial::kRibbon)) << "a material by its id";
  materials.registry->releaseAll();
  const std::vector<uint8_t> pack = sampleFile(EffectMaterial::kPackPath);
  EXPECT_EQ(EffectMaterial::loadPack(*materials.registry, pack.data(), uint32_t(pack.size() - 4)), KtErr::kWrongType);
  EXPECT_EQ(materials.material(EffectMaterial::kRibbon), nullptr);
  EXPECT_EQ(EffectMaterial::loadPack(*materials.registry, &KtMemorySystem::getDefault(), "data/materials/none.pack"),
            KtErr::kNotFound);
  EXPECT_EQ(EffectMaterial(nullptr).location("m_uvScroll"), -1);
  EXPECT_EQ(EffectMaterial::findByName(*materials.registry, KtHash::md5Id64("ribbon_plain")), nullptr);
}

} // namespace
} // namespace track_test
