// The environment following a kart round the test track (its coast and forest stretches, each
// with standard and wet-weather sets, and the flash of its lightning set): blending between
// volumes, the viewport that selects, the far clip of two players and the lightning flash.
#include "game/track/environment_fixture.h"
#include "gfx/gfx_fixture.h"
#include "render/kt_render_parameter_scope.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_command_processor.h"
#include "render/kt_rn_parameter_scope_manager.h"
#include "render/kt_rn_services.h"
#include "game/track/track_space_documents.h"
#include "kart_test_world.h"
#include "track/environment/rendering_parameter_set.h"
#include "track/track_space.h"
#include "track/track_space_volume.h"
#include "ui/utils/utils.h"
#include "world/camera/kt_viewport_manager_module.h"
#include "world/render/kt_renderer_module.h"

#include <fstream>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <sstream>

using namespace track_test;

namespace {

std::string readSource(const char* path) {
  std::ifstream in(std::string(KOVA_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

KtVector4 colour(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }
const KtVector4 kCoastFog = colour(150, 190, 230);
const KtVector4 kForestFog = colour(60, 120, 60);

class KartEnvironment : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    RenderingGameValues rendering;
    ASSERT_TRUE(rendering.load(readSource("tools/track/test_track_values.txt")));
    const std::string farClip = rendering.instance("far_clip_planes", "track_setting", 0, "test_track");
    rendering.number(farClip + "far_clip_1p_ios", 1500.0f);
    rendering.number(farClip + "far_clip_2p_ios", 1100.0f);
    rendering.number(farClip + "far_clip_4p_ios", 800.0f);
    rendering.each([&](uint32_t hash, uint8_t code, const std::string& text) { pendingValues[hash] = {code, text}; });
    publishValues();
    values->onMainDataLoaded();
    values->onOverridesFinished();

    trackSpaces = std::make_unique<TrackSpaceSystem>();
    ASSERT_EQ(trackSpaces->create(&pool, &pool), 0);
    trackSpaces->setGameValues(values.get());
    // The same document as gameplay and art track space.
    const std::string document = readSource("tools/track/test_track_trackspace.xml");
    ASSERT_EQ(loadDocument(*trackSpaces, 0, document), 0);
    ASSERT_EQ(loadDocument(*trackSpaces, 1, document), 0);

    UiFlow::instance().phase = 3;
    environment.setTrackSpaces(trackSpaces.get());
    environment.setKartSystem(system.get());
    environment.setUi(&ui);
    environment.setParameterScope(&scope);
    environment.activate();
    entrants[0].viewportMask = 1;
    kart = spawn(0, &entrants[0]);
    ASSERT_NE(kart, nullptr);
    ASSERT_EQ(kart->getProgress().artTrackSpace, trackSpaces->getTrackSpace(1));
  }
  void TearDown() override {
    (void)environment.shutdown();
    KartTestWorld::TearDown();
  }

  // Kart k half-way along main volume i, one kart frame run so its progress finds it.
  void place(Kart* k, uint32_t i) {
    TrackSpaceVolume* v = trackSpaces->getTrackSpace(0)->findVolume(0, 0, i);
    ASSERT_NE(v, nullptr);
    KtMatrix4 m;
    Utils::interpolateTransform(m, v->getStartTransform(), v->getEndTransform(), 0.5f);
    m.col[3].y += 1.0f;
    k->placeAt(m);
    frame(1.0f / 60.0f);
  }
  // The environment's frame.
  void step(float dt) { ASSERT_EQ(environment.update(dt), 0); }
  // The blend settles at once: the standard values are the target's.
  void settle() {
    const float speed = environment.blendSpeed;
    environment.blendSpeed = 1000.0f;
    step(0.1f);
    environment.blendSpeed = speed;
  }

  GameSubsystem ui;
  RecordingScope scope;
  EnvironmentSystem environment;
  Kart* kart = nullptr;
};

TEST_F(KartEnvironment, EnteringANewStretchMovesTheValuesAtTheBlendSpeed) {
  EXPECT_EQ(environment.blendSpeed, 0.6f);  // the key is absent: the default, not 0
  place(kart, 10);
  settle();
  const EnvironmentView& view = environment.getView(0);
  EXPECT_EQ(view.state, EnvironmentSystem::kRace);
  ASSERT_NE(view.volume, nullptr);
  EXPECT_EQ(view.volume->id, 10);
  EXPECT_EQ(view.volume->list->trackSpace, trackSpaces->getTrackSpace(1));
  expectVector(scope.at("p_fogColourSimple"), kCoastFog.x, kCoastFog.y, kCoastFog.z, 1.0f);
  place(kart, 40);
  KtVector4 expected = kCoastFog;
  for (int i = 0; i < 3; ++i) {
    step(0.2f);  // k = 0.6 × 0.2
    expected = {expected.x * 0.88f + kForestFog.x * 0.12f, expected.y * 0.88f + kForestFog.y * 0.12f,
                expected.z * 0.88f + kForestFog.z * 0.12f, 1.0f};
    expectVector(scope.at("p_fogColourSimple"), expected.x, expected.y, expected.z, 1.0f, 1e-5f);
  }
  EXPECT_EQ(view.volume->id, 40);
  EXPECT_STREQ(view.standardProperty->sets[Property_Rendering::kAtmospherics]->instance, "forest");
  EXPECT_STREQ(view.wetProperty->sets[Property_Rendering::kAtmospherics]->instance, "forest_wet");
  // A frame of more than 1 / blendSpeed lands on the target.
  step(2.0f);
  expectVector(scope.at("p_fogColourSimple"), kForestFog.x, kForestFog.y, kForestFog.z, 1.0f, 1e-5f);
}

TEST_F(KartEnvironment, ViewportZerosKartSelectsAndTwoPlayersTakeTheirFarClip) {
  entrants[1].viewportMask = 2;
  Kart* second = spawn(1, &entrants[1]);
  ASSERT_NE(second, nullptr);
  place(second, 45);
  place(kart, 5);
  environment.viewportCount = 2;
  environment.readFarClipSettings("test_track");
  settle();
  EXPECT_EQ(environment.getView(0).volume->id, 5);
  expectVector(scope.at("p_fogColourSimple"), kCoastFog.x, kCoastFog.y, kCoastFog.z, 1.0f);
  EXPECT_EQ(environment.getFarClip(), 1100.0f);
  environment.viewportCount = 6;
  step(0.1f);
  EXPECT_EQ(environment.getFarClip(), 4000.0f);
}

// Nobody shown in viewport 0: with viewports on screen the kart the game looks at selects the
// sets; without viewports, or without a focus kart, nobody does.
TEST_F(KartEnvironment, WithNobodyInViewportZeroTheFocusKartSelects) {
  entrants[1].viewportMask = 0;
  Kart* second = spawn(1, &entrants[1]);
  ASSERT_NE(second, nullptr);
  place(second, 45);
  place(kart, 5);
  entrants[0].viewportMask = 0;
  const struct {
    const char* what;
    int32_t focus;
    uint32_t viewports;
    int32_t volume;  // -1: no volume, the defaults
  } cases[] = {{"the focus kart", 1, 1, 45}, {"no viewports", 1, 0, -1}, {"no focus kart", -1, 1, -1},
               {"a focus index past the karts", 7, 1, -1}};
  for (const auto& c : cases) {
    system->setFocusKart(c.focus);
    environment.viewportCount = c.viewports;
    settle();
    const TrackSpaceVolume* volume = environment.getView(0).volume;
    EXPECT_EQ(volume != nullptr ? static_cast<int32_t>(volume->id) : -1, c.volume) << c.what;
  }
  system->setFocusKart(-1);
  entrants[0].viewportMask = 1;
  settle();
  EXPECT_EQ(environment.getView(0).volume->id, 5) << "viewport 0's kart comes first";
}

// Viewport 0 takes mirror mode (its projection flag, which the viewport manager hands the render
// camera) while a kart is shown; the other viewports and a frame with nobody shown leave theirs.
TEST_F(KartEnvironment, ViewportZeroTakesTheMirrorFlagWhileAKartIsShown) {
  KtRendererModule renderer;
  KtRendererModule::Setup setup;
  setup.pool = &KtMemorySystem::getDefault();
  setup.recordCommands = true;
  ASSERT_EQ(renderer.initialiseWith(setup), 0);
  KtViewportManagerModule viewports;
  ASSERT_EQ(viewports.initialiseWith(&KtMemorySystem::getDefault(), &renderer, nullptr, nullptr, nullptr), 0);
  environment.setViewports(&viewports);
  place(kart, 10);
  const struct {
    const char* what;
    uint32_t layout;  // 0 one viewport, 2 two
    bool mirror;
    uint32_t shownMask;  // kart 0's entrant's viewports
    uint8_t before, flag0, flag1;
  } cases[] = {{"mirrored", 0, true, 1, 0, 1, 0},
               {"mirror mode off", 0, false, 1, 1, 0, 0},
               {"two players: viewport 0 only", 2, true, 1, 0, 1, 0},
               {"nobody shown: left as it was", 0, true, 0, 0, 0, 0},
               {"nobody shown, set before", 0, false, 0, 1, 1, 0}};
  for (const auto& c : cases) {
    viewports.setLayout(5);  // emptied, so the layout below is made afresh
    viewports.setLayout(c.layout);
    viewports.getViewport(0)->projectionFlag = c.before;
    entrants[0].viewportMask = c.shownMask;
    environment.mirrorMode = c.mirror;
    step(1.0f / 60.0f);
    EXPECT_EQ(environment.viewportCount, c.layout == 0 ? 1u : 2u) << c.what;
    EXPECT_EQ(viewports.getViewport(0)->projectionFlag, c.flag0) << c.what;
    if (c.layout == 2) {
      EXPECT_EQ(viewports.getViewport(1)->projectionFlag, c.flag1) << c.what;
    }
  }
  environment.setViewports(nullptr);
  EXPECT_EQ(viewports.shutdown(), 0);
  EXPECT_EQ(renderer.shutdown(), 0);
}

TEST_F(KartEnvironment, WetWeatherMixesTheWetSetAndLightningFlashesOnlyOnTheWayIn) {
  place(kart, 10);
  settle();
  environment.startWetWeather();
  step(0.5f);  // factor 0.25: the flash curve at 0.5 is at its peak, the flash set in full
  expectVector(scope.at("p_fogColourSimple"), 1.0f, 1.0f, 1.0f, 1.0f, 1e-4f);
  EXPECT_EQ(scope.at("p_lightMidColour").w, 1.0f);
  step(1.5f);  // fully wet; the flash is over
  EXPECT_EQ(environment.wetWeatherFactor, 1.0f);
  const KtVector4 wet = colour(90, 100, 120);
  expectVector(scope.at("p_fogColourSimple"), wet.x, wet.y, wet.z, 1.0f, 1e-4f);
  environment.endWetWeather();
  step(1.5f);  // factor 0.25 on the way out: no flash, a quarter wet
  EXPECT_NEAR(environment.wetWeatherFactor, 0.25f, 1e-6f);
  expectVector(scope.at("p_fogColourSimple"), kCoastFog.x * 0.75f + wet.x * 0.25f, kCoastFog.y * 0.75f + wet.y * 0.25f,
               kCoastFog.z * 0.75f + wet.z * 0.25f, 1.0f, 1e-4f);
  EXPECT_NEAR(scope.at("p_lightMidColour").w, 0.25f, 1e-6f);
}

TEST_F(KartEnvironment, DefaultSettingsTakeTheDefaultPropertyInARace) {
  place(kart, 10);
  environment.useDefaultSettings = true;
  settle();
  EXPECT_EQ(environment.getView(0).state, EnvironmentSystem::kDefault);
  expectVector(scope.at("p_fogColourSimple"), 0.6f, 0.6f, 0.6f, 1.0f);  // no "track_default" sets: built-in
}

TEST_F(KartEnvironment, SpeedGrowsTheRadialBlur) {
  place(kart, 10);
  settle();
  const float still = scope.at("final_motion_radialIntensity").x;
  EXPECT_NEAR(still, 0.6f, 1e-5f);
  kart->getHandling().velocity = {0.0f, 0.0f, 25.0f, 0.0f};
  step(0.1f);
  EXPECT_NEAR(scope.at("final_motion_radialIntensity").x, 0.7f, 1e-5f);
  entrants[0].score.chrome = 1;  // the first status flag: the lowest level whatever the speed
  step(0.1f);
  EXPECT_NEAR(scope.at("final_motion_radialIntensity").x, 0.6f, 1e-5f);
}

// On a real device: a material whose pixel shader reads "p_fogColourSimple" of the "player1"
// scope draws the screen; the upload goes through the renderer's scope proxy and command channel.
class KartEnvironmentOnScreen : public KartEnvironment {
public:
  void onResolved(const char*, KtRenderParameterScope*) { resolved = true; }

protected:
  // It declares the varying the test drawing's vertex shader writes, or the program does not link.
  static constexpr const char* kPixel =
      "precision mediump float;\nuniform vec4 p_fogColourSimple;\nvarying vec4 v_colour;\nvoid main() { gl_FragColor = p_fogColourSimple; }\n";

  void SetUp() override {
    KartEnvironment::SetUp();
    screen.openScreen(KtGfxTestScreen::kWidth, KtGfxTestScreen::kHeight, 3);
    KtGfx& device = *screen.device;
    // The lighting group is uploaded only to a scope that has its first parameter.
    const KtGfxConstantEntry entries[] = {{"p_lightShadowColour", 1}, {"p_fogColourSimple", 1}};
    block = device.createPSConstantBlock(entries, 2);
    ps = device.createPixelShader(kPixel, static_cast<uint32_t>(std::char_traits<char>::length(kPixel)));
    const KtGfxTestVertex cover[] = {{-1, -1, {0, 0, 0, 255}}, {3, -1, {0, 0, 0, 255}}, {-1, 3, {0, 0, 0, 255}}};
    quad = std::make_unique<KtGfxTestDrawing>(device, cover, 3);
    ASSERT_TRUE(block != nullptr && ps != nullptr && quad->ready());
    ASSERT_EQ(scopes.registerWithRenderer(services), 0);
    ASSERT_EQ(scopes.addScope("player1"), 0);
    ASSERT_EQ(scopes.addConstantBlock(block), 0);
    ASSERT_NE(scopes.getScopeSet(nullptr, 0), nullptr);
    const char* names[] = {"player1"};
    set = scopes.getScopeSet(names, 1);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(scopes.build(nullptr), 0);
    proxy = std::make_unique<KtRenderParameterScope>(
        &channel, "player1", KtRnScopeResolved::fromMember<KartEnvironmentOnScreen>(this, &KartEnvironmentOnScreen::onResolved));
    renderFrame();
    ASSERT_TRUE(resolved);
    adapter = EnvironmentRenderScope(proxy.get(), "player1");
    environment.setParameterScope(&adapter);
  }
  void TearDown() override {
#if defined(__SANITIZE_ADDRESS__)
    // The leak check runs here, while the driver's threads idle: at exit, under load, the leak
    // checker's tracer has crashed on them after this test had passed.
    __lsan_do_leak_check();
#endif
    proxy.reset();
    renderFrame();
    quad.reset();
    if (screen.device != nullptr) {
      (void)screen.device->destroyPixelShader(ps);
      (void)screen.device->destroyPSConstantBlock(block);
    }
    screen.closeScreen();
    KartEnvironment::TearDown();
  }
  // The render side's turn: the posted writes land in the scope's sets.
  void renderFrame() {
    channel.queue().swap();
    processor.processCommands();
    processor.destroyDeferred();
    scopes.resolvePending();
  }
  // The environment's frame, the render side's, then the quad drawn with the set's block.
  KtGfxTestColour drawn(float dt) {
    step(dt);
    renderFrame();
    KtGfxIOS& device = *screen.device;
    EXPECT_EQ(device.setPSConstantBlock(block, scopes.getBlockCopy(0, set->getIndex())), 0);
    screen.useScreen();
    quad->bind();
    EXPECT_EQ(device.setPixelShader(ps), 0);
    EXPECT_EQ(device.draw(0, 1), 0);
    EXPECT_EQ(device.present(), 0);
    EXPECT_EQ(device.gl().errors(), 0u);
    return screen.pixel(32, 24);
  }
  static void expectColour(const KtGfxTestColour& got, const KtVector4& want) {
    EXPECT_NEAR(got.r, want.x * 255.0f, 1.01f);
    EXPECT_NEAR(got.g, want.y * 255.0f, 1.01f);
    EXPECT_NEAR(got.b, want.z * 255.0f, 1.01f);
  }

  KtGfxTestScreen screen;
  KtGfxPSConstantBlock* block = nullptr;
  KtGfxPixelShader* ps = nullptr;
  std::unique_ptr<KtGfxTestDrawing> quad;
  KtFailingPool renderPool{KtMemorySystem::getDefault()};
  KtRnServices services{&renderPool, 16};
  KtRnCommandChannel channel{&renderPool, 16, 8192};
  KtRnCommandProcessor processor{&channel, &services};
  KtRnParameterScopeManager scopes{&renderPool};
  KtRnScopeSet* set = nullptr;
  std::unique_ptr<KtRenderParameterScope> proxy;
  EnvironmentRenderScope adapter{nullptr, "player1"};
  bool resolved = false;
};

TEST_F(KartEnvironmentOnScreen, TheDrawnFogColourFollowsTheBlendIntoTheNextStretch) {
  place(kart, 10);
  const float speed = environment.blendSpeed;
  environment.blendSpeed = 1000.0f;
  expectColour(drawn(0.1f), kCoastFog);
  environment.blendSpeed = speed;
  place(kart, 40);
  KtVector4 expected = kCoastFog;
  for (int i = 0; i < 4; ++i) {
    expected = {expected.x * 0.7f + kForestFog.x * 0.3f, expected.y * 0.7f + kForestFog.y * 0.3f,
                expected.z * 0.7f + kForestFog.z * 0.3f, 1.0f};
    expectColour(drawn(0.5f), expected);  // k = 0.6 × 0.5
  }
  expectColour(drawn(2.0f), kForestFog);
}

} // namespace
