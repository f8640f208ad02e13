// The environment system without karts: wet weather, far clip, the fixed properties, screen
// effects, extra bloom, the blur, the upload by parameter name and the post-process switches.
#include "base/core/memory/kt_memory_system.h"
#include "environment_fixture.h"
#include "framework/message_system.h"
#include "progression/entrants/entrant.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_rn_post_process_manager.h"

using namespace track_test;

namespace {

using Environment = EnvironmentFixture;

TEST_F(Environment, WetWeatherRampsInAndFallsFromWhereItWas) {
  activate();
  environment.startWetWeather();
  // frames runs the given number of updates of the given length, so this is half a second: 0.5 / 2
  // and 0.5 / 5.
  frames(2, 0.25f);  // 2 s transition: 0.25; track in 5 s: 0.1
  EXPECT_NEAR(environment.wetWeatherFactor, 0.25f, 1e-5f);
  EXPECT_NEAR(environment.wetTrackFactor, 0.1f, 1e-5f);
  environment.endWetWeather();
  frames(1, 0.25f);  // falls from where it was; the track at 8 s out
  // Half a second of ramp was reached, so the way down starts at 0.25 and loses 0.25 / 2 in this
  // frame. Starting from 1 would give 0.875.
  EXPECT_NEAR(environment.wetWeatherFactor, 0.125f, 1e-5f);
  EXPECT_NEAR(environment.wetTrackFactor, 0.1f - 0.25f / 8.0f, 1e-5f);
  EXPECT_TRUE(environment.wetWeatherActive);
  frames(1, 0.25f);
  EXPECT_EQ(environment.wetWeatherFactor, 0.0f);
  EXPECT_FALSE(environment.wetWeatherActive);  // cleared only once it reached 0
  EXPECT_TRUE(environment.wetTrackActive);
  // The track has 0.1 - 2 * 0.03125 = 0.0375 left. Three more steps of 0.03125 would pass below 0,
  // so the exact 0 expected here also shows the clamp.
  frames(3, 0.25f);
  EXPECT_EQ(environment.wetTrackFactor, 0.0f);
  EXPECT_FALSE(environment.wetTrackActive);
}

TEST_F(Environment, WetWeatherTimesAndBlendSpeedAreTakenOnlyWhenTheyExist) {
  // One of the three times is published; the other two must keep their defaults of 5 and 8 rather
  // than turn to 0.
  values.number("track_space.Wet weather transition time", 4.0f);
  activate();
  EXPECT_EQ(environment.wetWeatherTransitionTime, 4.0f);
  EXPECT_EQ(environment.wetTrackInTime, 5.0f);
  EXPECT_EQ(environment.wetTrackOutTime, 8.0f);
  EXPECT_EQ(environment.blendSpeed, 0.6f);  // absent: the default kept
  values.number("track_space.Parameters Blend Speed", 2.0f);
  // The values are read in activate, so a value added later takes effect after another activate.
  activate();
  EXPECT_EQ(environment.blendSpeed, 2.0f);
}

TEST_F(Environment, LightningUploadsFullWetnessOnlyWhileRampingIn) {
  // A curve that stays at 1 makes the flash last, so the outcome does not depend on when in the
  // curve the frame falls.
  values.set("track_space.Lightning Flash", GameValueCode::kCurve, "1,1,1,1");
  activate();
  environment.startWetWeather();
  frames(1, 0.5f);
  EXPECT_NEAR(environment.wetWeatherFactor, 0.25f, 1e-5f);
  // The fourth component carries the wetness. On the way in the flash lifts it to 1 while the
  // factor is at 0.25; on the way out the bare factor, 0.25 - 0.125, is uploaded.
  EXPECT_EQ(scope.at("p_lightMidColour").w, 1.0f);
  environment.endWetWeather();
  frames(1, 0.25f);
  EXPECT_NEAR(scope.at("p_lightMidColour").w, 0.125f, 1e-5f);
}

TEST_F(Environment, FarClipFollowsTheViewportCount) {
  const std::string prefix = values.instance("far_clip_planes", "track_setting", 0, "test_track");
  values.number(prefix + "far_clip_1p_ios", 900.0f);
  values.number(prefix + "far_clip_2p_ios", 700.0f);
  values.number(prefix + "far_clip_4p_ios", 500.0f);
  activate();
  environment.readFarClipSettings("test_track");
  ASSERT_TRUE(environment.farClipValid);
  const struct {
    uint32_t viewports;
    float farClip;
  } cases[] = {{0, 4000.0f}, {1, 900.0f}, {2, 700.0f}, {3, 500.0f}, {4, 500.0f}, {5, 4000.0f}};
  for (const auto& c : cases) {
    environment.viewportCount = c.viewports;
    RenderingValues out;
    // getFarClip reports what the last evaluation chose, so changing the viewport count alone
    // would not show.
    environment.evaluateRendering(out, nullptr);
    EXPECT_EQ(environment.getFarClip(), c.farClip) << c.viewports << " viewports";
  }
  // No instance has this name, so the flag must be cleared; otherwise the previous track's 700
  // would still apply with two viewports.
  environment.readFarClipSettings("another_track");
  EXPECT_FALSE(environment.farClipValid);
  environment.viewportCount = 2;
  RenderingValues out;
  environment.evaluateRendering(out, nullptr);
  EXPECT_EQ(environment.getFarClip(), 4000.0f);

  // A detail zone's far clip is a ceiling on camera0's.
  KtRenderNameTables names;
  KtRenderPipeline pipeline(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), nullptr, 0u, 512u, &names, nullptr);
  KtRenderPipelineCamera* camera = pipeline.createCamera("camera0");
  ASSERT_NE(camera, nullptr);
  environment.setPipeline(&pipeline);
  environment.evaluateRendering(out, nullptr);
  EXPECT_EQ(camera->far, 4000.0f);
  // The smaller of the two wins: the evaluation asks for 4000 and the range allows 600, so the
  // camera ends at 600.
  KtRenderPipeline::setFarRange(camera, 0.0f, 600.0f);
  environment.evaluateRendering(out, nullptr);
  EXPECT_EQ(camera->far, 600.0f);
  // The pipeline is a local of this test, so the environment must drop its pointer before the
  // pipeline is destroyed.
  environment.setPipeline(nullptr);
}

// Every kind of the fixed property's (collection, instance), the simple fog colour telling them apart.
void fixedProperty(RenderingGameValues& values, const std::string& collection, const std::string& instance, uint8_t red) {
  // A single number is enough to make the instance exist in a group; its value plays no part in
  // the checks.
  for (const char* group : {"pRenderingLighting", "pRenderingSky", "pRenderingPostProcess", "pRenderingMisc"})
    values.number(values.renderingSet(group, 0, instance, collection) + "Sun Size", 1.0f);
  // Colours are bytes that come out divided by 255: 51 gives 0.2, 102 gives 0.4 and 153 gives 0.6,
  // so the red seen names the collection that was used.
  values.colour(values.renderingSet("pRenderingAtmospherics", 0, instance, collection) + "Fog Colour Simple", red, 0, 0);
}

TEST_F(Environment, TheApplicationStateAndDefaultSettingsChooseTheFixedProperties) {
  fixedProperty(values, "track_space", "track_default", 51);
  fixedProperty(values, "track_space_frontend", "track_frontend", 102);
  fixedProperty(values, "track_space_frontend_globe", "track_globe", 153);
  activate();
  const struct {
    const char* name;
    int32_t applicationState;
    bool defaults;
    int32_t state;
    float red;  // of the simple fog colour uploaded
  } cases[] = {{"front end", 1, false, EnvironmentSystem::kFrontend, 0.4f},
               {"front end ignores dt", 0, true, EnvironmentSystem::kFrontend, 0.4f},
               {"globe", 2, false, EnvironmentSystem::kGlobe, 0.6f},
               {"race with dt", 3, true, EnvironmentSystem::kDefault, 0.2f},
               {"race without a kart", 3, false, -1, 0.6f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The phase is set on a shared instance, and the rows run one after another on one
    // environment, so changes of state are tested as well.
    UiFlow::instance().phase = c.applicationState;
    environment.useDefaultSettings = c.defaults;
    frames(1, 0.1f);
    EXPECT_EQ(environment.getView(0).state, c.state);
    EXPECT_NEAR(scope.at("p_fogColourSimple").x, c.red, 1e-5f);
  }
}

TEST_F(Environment, StripsControlCarriesTheWetnessWithAGradingTexture) {
  activate();
  EXPECT_EQ(environment.getView(0).standard.gradingWetness, 0.0f);
  frames(1, 0.1f);
  expectVector(scope.at("colourGradingSt_stripsControl"), 0, 0, 0, 0);
  expectVector(scope.at("colourGradingSt_forceNeutral"), 1, 1, 1, 1);
  // The object's address serves as a token that the test compares and does not read through; it
  // must not be used as a binding.
  const KtRnBinding* grading = reinterpret_cast<const KtRnBinding*>(&environment);  // any non-null resource
  environment.colourGrading = grading;
  frames(1, 0.1f);
  expectVector(scope.at("colourGradingSt_stripsControl"), 0, 0, 0, 0);
  expectVector(scope.at("colourGradingSt_forceNeutral"), 0, 0, 0, 0);
  EXPECT_EQ(scope.textures.at("colourGradingSt_colourtex"), grading);
  environment.startWetWeather();
  // 4 * 0.5 s covers the 2 s transition, so the factor stands at 1.
  frames(4, 0.5f);
  environment.endWetWeather();  // no lightning mixing: the factor itself is uploaded
  // A step of 0 uploads the values without letting the factor fall, although the wet weather is
  // already ending.
  frames(1, 0.0f);
  EXPECT_EQ(environment.wetWeatherFactor, 1.0f);
  expectVector(scope.at("colourGradingSt_stripsControl"), 1, 0, 0, 0);
  UiFlow::instance().phase = 2;
  frames(1, 0.0f);
  // The factor is still 1, but in this phase the wetness is not passed on to the grading.
  expectVector(scope.at("colourGradingSt_stripsControl"), 0, 0, 0, 0);
}

TEST_F(Environment, SpeedLevelsMeetAtTheirThresholds) {
  SpeedEffectTable table;
  const struct {
    float speed;
    float blurIntensity;
    float vignetteIntensity;
  } cases[] = {{-5.0f, 0.6f, 0.1f}, {0.0f, 0.6f, 0.1f}, {25.0f, 0.7f, 0.15f}, {50.0f, 0.8f, 0.2f},
               {125.0f, 0.85f, 0.25f}, {200.0f, 0.9f, 0.3f}, {400.0f, 0.9f, 0.3f}};
  for (const auto& c : cases) {
    const SpeedEffectLevel level = table.evaluate(c.speed, 0.0f);
    EXPECT_NEAR(level.blurIntensity, c.blurIntensity, 1e-5f) << c.speed;
    EXPECT_NEAR(level.vignetteIntensity, c.vignetteIntensity, 1e-5f) << c.speed;
  }
  // A class blend moves the thresholds: the highest class's Max level at 100.
  table.levels[2][1].speed = 100.0f;
  // A blend of 0.5 puts the threshold halfway from 50 to 100, at 75, so this speed returns that
  // level's 0.8 exactly.
  EXPECT_NEAR(table.evaluate(75.0f, 0.5f).blurIntensity, 0.8f, 1e-5f);
}

TEST_F(Environment, ExtraBloomPeaksHoldsAndFadesToOff) {
  const std::string boost = values.instance("track_extra_bloom", "ExtraBloom", 2, "Boost");
  values.number(boost + "bloomScale", 2.0f);
  values.number(boost + "thresholdChange", -0.4f);
  values.number(boost + "fadeOnTime", 0.5f);
  values.number(boost + "holdOnTime", 1.0f);
  values.number(boost + "fadeOffTime", 0.5f);
  const std::string rocket = values.instance("track_extra_bloom", "ExtraBloom", 1, "BottleRocket");
  values.number(rocket + "bloomScale", 4.0f);
  values.number(rocket + "fadeOnTime", 1.0f);
  values.number(rocket + "fadeOffTime", -1.0f);
  const std::string off = values.instance("track_extra_bloom", "ExtraBloom", 0, "Off");
  values.number(off + "fadeOnTime", 0.25f);
  activate();
  Entrant shown;
  // Bit 0 puts the entrant in viewport 0; an effect is applied for an entrant that a viewport
  // shows.
  shown.viewportMask = 1;
  environment.startExtraBloom(nullptr, ExtraBloom::kBoost, -1.0f);  // no entrant: nothing
  EXPECT_EQ(environment.getExtraBloom().active, ExtraBloom::kOff);
  // The -1 asks for the preset's own fade time, 0.5 s here; a positive number replaces it.
  environment.startExtraBloom(&shown, ExtraBloom::kBoost, -1.0f);
  frames(1, 0.25f);
  EXPECT_NEAR(environment.getExtraBloom().current.bloomScale, 1.0f, 1e-5f);
  // The bloom scale is added to the second component: 1.4 from the normal settings plus 1.0,
  // halfway to the peak of 2.
  expectVector(scope.at("combine_blurScales"), 1.2f, 1.4f + 1.0f, 0, 0);
  frames(1, 0.25f);  // peak after fadeOnTime
  EXPECT_NEAR(environment.getExtraBloom().current.bloomScale, 2.0f, 1e-5f);
  EXPECT_NEAR(scope.at("avgLum0_thresholdRamp").x, 1.0f - 0.4f, 1e-5f);
  // These frames end exactly at 0.5 + 1.0 s. The hold includes its last moment, so the boost is
  // still active and the next frame is the one that lets go.
  frames(4, 0.25f);  // held for holdOnTime
  EXPECT_NEAR(environment.getExtraBloom().current.bloomScale, 2.0f, 1e-5f);
  EXPECT_EQ(environment.getExtraBloom().active, ExtraBloom::kBoost);
  // active already names Off while current is still near the peak, so active tells the preset
  // being approached and not whether bloom can be seen.
  frames(1, 0.25f);  // past the hold: fading to Off over the boost's fadeOffTime
  EXPECT_EQ(environment.getExtraBloom().active, ExtraBloom::kOff);
  frames(1, 0.25f);
  EXPECT_NEAR(environment.getExtraBloom().current.bloomScale, 1.0f, 1e-5f);
  frames(4, 0.25f);
  EXPECT_EQ(environment.getExtraBloom().current.bloomScale, 0.0f);

  // A second preset starts from where the first has got to; stopping another preset does nothing.
  environment.startExtraBloom(&shown, ExtraBloom::kBoost, 1.0f);
  frames(2, 0.25f);
  EXPECT_NEAR(environment.getExtraBloom().current.bloomScale, 1.0f, 1e-5f);
  environment.startExtraBloom(&shown, ExtraBloom::kBottleRocket, 1.0f);
  environment.stopExtraBloom(&shown, ExtraBloom::kBoost);
  EXPECT_EQ(environment.getExtraBloom().active, ExtraBloom::kBottleRocket);
  frames(2, 0.25f);
  // Starts at the 1.0 the boost had reached, and half of the 1 s fade covers half of the 3.0 that
  // separates it from 4.
  EXPECT_NEAR(environment.getExtraBloom().current.bloomScale, 1.0f + 0.5f * 3.0f, 1e-5f);
  environment.stopExtraBloom(&shown, ExtraBloom::kBottleRocket);  // its fadeOffTime -1: Off's fadeOnTime
  EXPECT_EQ(environment.getExtraBloom().active, ExtraBloom::kOff);
  // The fade out lasts 0.25 s, the value published for Off, because a negative fadeOffTime counts
  // as not given.
  EXPECT_NEAR(environment.getExtraBloom().endTime - environment.getExtraBloom().startTime, 0.25, 1e-9);
}

TEST_F(Environment, ATriggeredEffectRisesHoldsFallsAndEnds) {
  const std::string prefix = values.instance("postprocess_definitions", "Definition", 0, "Boost_High");
  values.number(prefix + "Duration", 2.0f);
  values.set(prefix + "Vignette.Enabled", GameValueCode::kBool, "true");
  values.colour(prefix + "Vignette.Colour", 255, 255, 255, 255);
  values.set(prefix + "Vignette.Intensity timeline", GameValueCode::kCurve, "1,1,1,1");
  for (const char* f : {"Vignette.Start Fade Max", "Vignette.Start Fade Min"}) values.number(prefix + f, 0.5f);
  for (const char* f : {"Vignette.End Fade Max", "Vignette.End Fade Min"}) values.number(prefix + f, 0.9f);
  activate();
  // Built after activate, as the collection reads the published database.
  GameValueCollection definitions(db.get(), "postprocess_definitions", "Definition");
  const PPDefinitionDatabaseEntry definition(&KtMemorySystem::getDefault(), definitions.findInstanceByName("Boost_High"));
  Entrant shown;
  environment.triggerPostProcess(&shown, &definition);  // not in viewport 0: ignored
  EXPECT_EQ(environment.getView(0).effects.triggered, nullptr);
  shown.viewportMask = 1;
  environment.triggerPostProcess(&shown, &definition);
  // Without a kart the speed effect is the lowest level's: vignette colour (0, 0, 0, 0.1).
  const struct {
    float at;      // seconds since the trigger
    // In this 2 s effect the first and the last 0.4 s are ramps, so 0.2 s and 1.8 s both stand at
    // half weight.
    float weight;  // of the effect over the speed effect
  } steps[] = {{0.2f, 0.5f}, {0.4f, 1.0f}, {1.0f, 1.0f}, {1.6f, 1.0f}, {1.8f, 0.5f}};
  float elapsed = 0.0f;
  for (const auto& s : steps) {
    // Steps from one listed time to the next in a single frame, which shows that the weight
    // depends on the time since the trigger and not on the number of frames.
    frames(1, s.at - elapsed);
    elapsed = s.at;
    const float w = s.weight;
    // Colour goes from black to white and alpha from the speed effect's 0.1 to 1: at weight 0.5
    // that is 0.5 and 0.05 + 0.5 = 0.55.
    expectVector(scope.at("final_motion_vignColour"), w, w, w, 0.1f * (1.0f - w) + w, 1e-3f);
  }
  frames(1, 0.3f);  // past 2 s: gone, the speed effect alone
  EXPECT_EQ(environment.getView(0).effects.triggered, nullptr);
  expectVector(scope.at("final_motion_vignColour"), 0, 0, 0, 0.1f);
}

TEST_F(Environment, FrontendBlurReachesOneAndFadingToZeroClearsIt) {
  activate();
  UiFlow::instance().phase = 1;
  // The three values are the active flag, the amount and the target; the amount moves by 0.25 in a
  // frame of 0.25 s.
  environment.frontendBlur = {true, 0.0f, 1.0f};
  frames(4, 0.25f);
  EXPECT_EQ(environment.frontendBlur.amount, 1.0f);
  expectVector(scope.at("final_motion_radialIntensity"), 1, 1, 1, 1);
  expectVector(scope.at("radial_blur_radiusScale"), 2, 2, 2, 2);
  EXPECT_EQ(scope.at("final_motion_HDROn").y, 1.0f);
  // More frames at the target must not carry the amount past 1.
  frames(2, 0.25f);
  EXPECT_EQ(environment.frontendBlur.amount, 1.0f);
  environment.frontendBlur.target = 0.0f;
  frames(3, 0.25f);
  EXPECT_TRUE(environment.frontendBlur.active);
  // The amount was 0.25 before this frame. The blur counts as active until it reaches 0, so the
  // flag and the amount change together.
  frames(1, 0.25f);
  EXPECT_FALSE(environment.frontendBlur.active);
  EXPECT_EQ(environment.frontendBlur.amount, 0.0f);
}

TEST_F(Environment, PauseBlurReplacesTheRadialAndGradingValuesInGame) {
  values.number("ui.mp_pause.blurSettings.contrast", 0.5f);
  values.number("ui.mp_pause.blurSettings.saturation", 0.25f);
  values.number("ui.mp_pause.blurSettings.radialIntensity", 0.75f);
  values.number("ui.mp_pause.blurSettings.apertureOut", 2.0f);
  activate();
  environment.frontendBlur = {true, 0.0f, 1.0f};
  // A single short frame: the settings are expected at their full values at once.
  frames(1, 0.1f);
  expectVector(scope.at("colourGradingSt_colourControl"), 0.5f, 0.25f, 0, 0);
  expectVector(scope.at("final_motion_radialAperture"), 0, 2, 0, 0);
  expectVector(scope.at("final_motion_radialIntensity"), 0.75f, 0.75f, 0.75f, 0.75f);
  // The front end test expects 1 here, so this component separates a menu's blur from a pause
  // during a race.
  EXPECT_EQ(scope.at("final_motion_HDROn").y, 0.0f);
}

TEST_F(Environment, UploadPacksTheDefaultsByParameterName) {
  activate();
  frames(1, 0.1f);
  expectVector(scope.at("p_lightShadowColour"), 0.3f, 0.3f, 0.4f, 0.0f);  // fourth: the wet-track factor
  expectVector(scope.at("p_lightColour"), 1.2f, 1.1f, 1.0f, 0.5f);
  expectVector(scope.at("p_fogRangesLow"), 50, 350, 50, 500);
  expectVector(scope.at("p_fogRangesHigh"), 950, 4150, 100, 2000);
  expectVector(scope.at("p_fogRangesSimple"), 50, 950, 0, 0);
  expectVector(scope.at("glare1_thresholds"), 0.5f, 0.5f, 0.5f, 0.5f);
  expectVector(scope.at("avgCrt_blendSpeed"), 1, 1, 1, 1);  // first frame after a reset
  expectVector(scope.at("final_motion_HDROn"), 1, 0, 0, 0);
  expectVector(scope.at("p_projLight0"), 1, 0, 0, 0.02f);
  expectVector(scope.at("p_projLight3"), 0.01f, 0.01f, 0, 0);
  expectVector(scope.at("p_ColourOwned"), 0, 1, 0, 1);
  // A shorter second frame brings the blend speeds below 1: adaption gives 10 * 0.05 = 0.5, and
  // bloom 0.05.
  frames(1, 0.05f);
  expectVector(scope.at("avgCrt_blendSpeed"), 0.5f, 0.5f, 0.5f, 0.5f);  // eye adaption 10 × dt
  expectVector(scope.at("bloomCrt_blendSpeed"), 0.05f, 0.05f, 0.05f, 0.05f);
  environment.hdrEnabled = false;
  environment.mirrorMode = true;
  frames(1, 0.05f);
  expectVector(scope.at("final_motion_HDROn"), 0, 0, 0, 0);
  expectVector(scope.at("final_motion_mirrorMode"), 1, 1, 1, 1);
}

TEST_F(Environment, GroupsAndScopesWithoutTheirKeyParameterAreSkipped) {
  // The two names are the parameters this scope lacks. Each is the key of a group, so
  // p_lightColour and final_motion_vignColour go unwritten with their groups, while p_projLight0
  // still arrives.
  RecordingScope partial("player1", {"p_lightShadowColour", "final_motion_luminanceParams"});
  environment.setParameterScope(&partial);
  activate();
  frames(1, 0.1f);
  EXPECT_FALSE(partial.has("p_lightColour"));
  EXPECT_FALSE(partial.has("final_motion_vignColour"));
  EXPECT_TRUE(partial.has("p_projLight0"));
  RecordingScope other("player2");
  environment.setParameterScope(&other);
  frames(1, 0.1f);
  // Nothing is listed as lacking here, and still no write may come; the scope differs from the
  // first by its name.
  EXPECT_EQ(other.writes, 0);
}

TEST_F(Environment, PostProcessPassesSwitchOnTheFrontEnd) {
  KtRnPostProcessManager manager(&KtMemorySystem::getDefault());
  KtRenderNameTables names;
  KtRenderPipeline pipeline(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), nullptr, 0u, 512u, &names,
                            &manager);
  // The order is fixed: the passes have to be described before the description is given to the
  // post process, and that before the build makes the instance looked up below.
  KtRenderPipelinePostProcess* made = pipeline.createPostProcess("main_pp");
  ASSERT_NE(made, nullptr);
  for (const char* pass : {"radial_blur", "radial_blur2", "fe_blur", "fe_blur2"})
    ASSERT_EQ(manager.addDescriptionPass("main_pp", pass), 0);
  ASSERT_EQ(pipeline.setPostProcessDescription(made, "main_pp", nullptr, 0), 0);
  ASSERT_EQ(pipeline.buildPostProcess(made, &manager), 0);
  KtRnPostProcessInstance* chain = manager.findInstance("main_pp");
  ASSERT_NE(chain, nullptr);
  environment.setPipeline(&pipeline);
  activate();
  frames(1, 0.1f);
  // Steps are numbered in the order the passes were added, from 0, so the fourth name is step 3.
  EXPECT_EQ(environment.findPostProcessStep("fe_blur2"), 3u);
  EXPECT_EQ(environment.findPostProcessStep("missing"), EnvironmentSystem::kNoStep);
  environment.applyPostProcessChains();
  EXPECT_EQ(chain->passes[0].enabled, 1);
  EXPECT_EQ(chain->passes[2].enabled, 0);
  EXPECT_EQ(chain->passes[3].enabled, 0);
  UiFlow::instance().phase = 1;
  environment.applyPostProcessChains();
  EXPECT_EQ(chain->passes[0].enabled, 0);
  EXPECT_EQ(chain->passes[1].enabled, 0);
  EXPECT_EQ(chain->passes[2].enabled, 1);
  EXPECT_EQ(chain->passes[3].enabled, 1);
  // A race started from the menus has its radial blur back and the menu's blur off.
  UiFlow::instance().phase = 3;
  // Leaving the front end switches the radial passes back on. The call further down, with the
  // phase unchanged, must leave a pass alone that was turned off by hand.
  environment.applyPostProcessChains();
  EXPECT_EQ(chain->passes[0].enabled, 1);
  EXPECT_EQ(chain->passes[1].enabled, 1);
  EXPECT_EQ(chain->passes[2].enabled, 0);
  EXPECT_EQ(chain->passes[3].enabled, 0);
  // A race that turned a radial step off for itself keeps it off.
  chain->passes[1].enabled = 0;
  environment.applyPostProcessChains();
  EXPECT_EQ(chain->passes[1].enabled, 0);
  environment.setPipeline(nullptr);
  // Graphics go while the manager and the name tables, declared before the pipeline, still exist.
  pipeline.releaseGraphics();
}

TEST_F(Environment, RaceFinishAndRestartResetBloomAndTheTriggeredEffect) {
  const std::string boost = values.instance("track_extra_bloom", "ExtraBloom", 2, "Boost");
  values.number(boost + "bloomScale", 2.0f);
  // A 10 s hold keeps the boost from ending by itself, so a change to Off can come from the
  // message alone.
  values.number(boost + "holdOnTime", 10.0f);
  activate();
  MessageSystem bus(&KtMemorySystem::getDefault());
  environment.setMessageSystem(&bus);
  Entrant shown;
  shown.viewportMask = 1;
  const PPDefinitionDatabaseEntry definition(&KtMemorySystem::getDefault(), GameValueCollection::initInvalid(db.get()));
  // The third event is the counterexample: it must leave bloom and effect as they are, so a
  // handler that resets on any race message would fail.
  for (const char* event : {"RACE_FLOW_FINISHED", "RACE_FLOW_RESTART", "RACE_FLOW_UNINITIALISE"}) {
    SCOPED_TRACE(event);
    environment.startExtraBloom(&shown, ExtraBloom::kBoost, 0.1f);
    environment.triggerPostProcess(&shown, &definition);
    frames(1, 0.1f);
    ASSERT_EQ(environment.getExtraBloom().current.bloomScale, 2.0f);
    // Triggered a second time so that an effect is in place when the message arrives, whatever the
    // frame did with the first one.
    environment.triggerPostProcess(&shown, &definition);
    MessageRecord record;
    bus.post(&record, event, sizeof(record));
    const bool resets = std::strcmp(event, "RACE_FLOW_UNINITIALISE") != 0;
    // Checked without a frame in between: the reset has to be done by the time post returns.
    EXPECT_EQ(environment.getExtraBloom().active, resets ? ExtraBloom::kOff : ExtraBloom::kBoost);
    EXPECT_EQ(environment.getExtraBloom().current.bloomScale, resets ? 0.0f : 2.0f);
    EXPECT_EQ(environment.getView(0).effects.triggered == nullptr, resets);
  }
  // The bus is a local too, so the environment is told to let go of it before it is destroyed.
  environment.setMessageSystem(nullptr);
}

TEST_F(Environment, TheFrontendCharacterLightTakesSetUpTwo) {
  values.colour("fe_character.lightsetup_2.sunc", 255, 51, 0);
  values.number("fe_character.lightsetup_2.suns", 1.5f);
  values.colour("fe_character.lightsetup_2.amb", 0, 102, 255);
  // A decoy: had set-up 0 been read, the fourth components below would be 9 and not 1.5.
  values.number("fe_character.lightsetup_0.suns", 9.0f);
  activate();
  frames(1, 0.1f);
  expectVector(scope.at("p_feSunlight"), 0, 0, 1, 1);  // no angles: the third column of the identity
  expectVector(scope.at("p_feSunColourScale"), 1.0f, 0.2f, 0.0f, 1.5f);
  // The fourth component repeats the sun's strength of 1.5, since the ambient colour has no
  // strength of its own published here.
  expectVector(scope.at("p_feAmbient"), 0.0f, 0.4f, 1.0f, 1.5f);
}

} // namespace
