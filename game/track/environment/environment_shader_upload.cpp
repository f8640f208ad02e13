// The environment's per-frame upload of view 0's values to the "player1" shader parameters,
// the front-end and pause blur, extra bloom, and the "main_pp" step switches.
#include "track/environment/environment_parameter_scope.h"
#include "track/environment/environment_system.h"

#include "base/core/memory/kt_pool_new.h"
#include "render/kt_render_parameter_scope.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_post_process_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Sends one view's rendering values to named shader parameters and switches the blur steps of the
// "main_pp" post-process. This one list yields both the name table and the handle indices, so the
// two can't drift apart. setParameterScope binds the names to handles, and uploadShaderParameters
// then writes through them each frame after adding blur and extra bloom to a copy of the values.
// resolvePostProcessSteps must have stored the step indices before applyPostProcessChains can
// switch the right passes.
#define ENVIRONMENT_SHADER_PARAMETERS(X)                                                                           \
  X(LightShadowColour, "p_lightShadowColour") X(LightMidColour, "p_lightMidColour") X(LightColour, "p_lightColour") \
  X(LightIndirectColour, "p_lightIndirectColour") X(FogRangesLow, "p_fogRangesLow")                               \
  X(FogRangesHigh, "p_fogRangesHigh") X(FogColourCenter, "p_fogColourCenter") X(FogColourSun, "p_fogColourSun")   \
  X(FogColourOppSun, "p_fogColourOppSun") X(FogRangesSimple, "p_fogRangesSimple")                                  \
  X(FogColourSimple, "p_fogColourSimple") X(WaterColour1, "p_waterColour1") X(WaterColour2, "p_waterColour2")     \
  X(ReflColour1, "p_reflColour1") X(ReflColour2, "p_reflColour2") X(ReflColour3, "p_reflColour3")                 \
  X(GlareThresholds, "glare1_thresholds") X(BlurScales, "combine_blurScales")                                      \
  X(AvgBlendSpeed, "avgCrt_blendSpeed") X(BloomBlendSpeed, "bloomCrt_blendSpeed")                                  \
  X(ThresholdRamp, "avgLum0_thresholdRamp") X(MirrorMode, "final_motion_mirrorMode")                               \
  X(LuminanceParams, "final_motion_luminanceParams") X(VignAperture, "final_motion_vignAperture")                  \
  X(VignColour, "final_motion_vignColour") X(HdrOn, "final_motion_HDROn") X(WarpEffect, "final_motion_warpEffect") \
  X(RippleEffect, "final_motion_rippleEffect") X(RippleEffect2, "final_motion_rippleEffect2")                      \
  X(RadialAperture, "final_motion_radialAperture") X(RadialScale, "radial_blur_radiusScale")                      \
  X(RadialScale2, "radial_blur2_radiusScale") X(RadialIntensity, "final_motion_radialIntensity")                  \
  X(StripsControl, "colourGradingSt_stripsControl") X(ColourControl, "colourGradingSt_colourControl")             \
  X(ForceNeutral, "colourGradingSt_forceNeutral") X(ColourTex, "colourGradingSt_colourtex")                        \
  X(PlayerIdAsFlag, "p_playerIDAsFlag") X(PlayerIdAsCount, "p_playerIDAsCount") X(ColourFree, "p_ColourFree")     \
  X(ColourOwned, "p_ColourOwned") X(ColourDisowned, "p_ColourDisowned") X(FeSunlight, "p_feSunlight")             \
  X(FeSunColourScale, "p_feSunColourScale") X(FeAmbient, "p_feAmbient") X(ProjLight0, "p_projLight0")             \
  X(ProjLight1, "p_projLight1") X(ProjLight2, "p_projLight2") X(ProjLight3, "p_projLight3")

namespace {

const char* const kShaderParameterNames[] = {
#define ENVIRONMENT_HANDLE_NAME(Id, Name) Name,
    ENVIRONMENT_SHADER_PARAMETERS(ENVIRONMENT_HANDLE_NAME)
#undef ENVIRONMENT_HANDLE_NAME
};
// The position is the step number used by applyPostProcessChains: 0 and 1 are the radial blur of
// the race, 2 and 3 the front-end blur.
const char* const kStepNames[] = {"radial_blur", "radial_blur2", "fe_blur", "fe_blur2"};

#define ENVIRONMENT_HANDLE_INDEX(Id, Name) k##Id,
enum HandleIndex : uint32_t { ENVIRONMENT_SHADER_PARAMETERS(ENVIRONMENT_HANDLE_INDEX) kHandleCount };
#undef ENVIRONMENT_HANDLE_INDEX
// An entry added to or removed from the list needs the class's count changed as well, or the build
// stops here.
static_assert(kHandleCount == EnvironmentSystem::kShaderParameterCount);

// The bound handles and their scope, for one upload.
struct Handles {
  const uint16_t* handles;
  EnvironmentParameterScope* scope;
  bool bound(HandleIndex i) const { return handles[i] != EnvironmentParameterScope::kNone; }
  void set(HandleIndex i, const KtVector4& v) const {
    // A parameter the scope doesn't have is skipped, so callers may set any of them without asking
    // first.
    if (!bound(i)) return;
    const float value[4] = {v.x, v.y, v.z, v.w};
    scope->setVector(handles[i], value);
  }
};

// Many parameters carry an unrelated scalar in the fourth component. This swaps it in and drops
// the colour's own w.
KtVector4 rgbWith(const KtVector4& c, float w) { return {c.x, c.y, c.z, w}; }

} // namespace

uint16_t EnvironmentRenderScope::findParameter(const char* name) const {
  const uint32_t handle = m_scope->findParameter(name);
  // Handles are stored in 16 bits. Anything above 0xFFFE, such as an all-ones 32-bit result,
  // becomes kNone before the cast, so it can't be cut down to a number that looks valid.
  return handle > 0xFFFEu ? EnvironmentParameterScope::kNone : static_cast<uint16_t>(handle);
}
void EnvironmentRenderScope::setVector(uint16_t handle, const float value[4]) { m_scope->setVector(handle, value); }
void EnvironmentRenderScope::setTexture(uint16_t handle, const KtRnBinding* texture) { m_scope->setTexture(handle, texture); }

void EnvironmentSystem::setParameterScope(EnvironmentParameterScope* scope) {
  // The handles were looked up in the old scope, so a change of scope must always be followed by a
  // new binding.
  m_scope = scope;
  bindShaderParameters();
}

void EnvironmentSystem::bindShaderParameters() {
  // Clearing comes first so that a null scope or one with another name leaves no handles from the
  // previous binding. m_boundScope then stays null, and the upload stops before it writes
  // anything.
  std::fill(std::begin(m_handles), std::end(m_handles), EnvironmentParameterScope::kNone);
  m_boundScope = nullptr;
  // Only the "player1" scope carries the environment's parameters.
  if (m_scope == nullptr || std::strcmp(m_scope->getName(), "player1") != 0) return;
  m_boundScope = m_scope;
  for (uint32_t i = 0; i < kHandleCount; ++i) m_handles[i] = m_scope->findParameter(kShaderParameterNames[i]);
}

// The screen effects' post-process, once the pipeline has made its instances.
KtRnPostProcessInstance* EnvironmentSystem::mainPostProcess() const {
  // Looked up anew on each call, so the result is null until the instance exists and callers have
  // to test it.
  KtRnPostProcessManager* manager = m_pipeline != nullptr ? m_pipeline->postProcessManager() : nullptr;
  return manager != nullptr ? manager->findInstance("main_pp") : nullptr;
}

uint16_t EnvironmentSystem::findPostProcessStep(const char* name) const {
  KtRnPostProcessInstance* chain = mainPostProcess();
  return chain != nullptr ? chain->findPass(name) : kNoStep;
}

void EnvironmentSystem::resolvePostProcessSteps() {
  KtRnPostProcessInstance* chain = mainPostProcess();
  for (uint32_t i = 0; i < 4; ++i) m_steps[i] = chain != nullptr ? chain->findPass(kStepNames[i]) : kNoStep;
  // Records that the chain was there to search, not that every step was found. While it is false,
  // the lookup is still to be done.
  m_stepsResolved = chain != nullptr;
}

void EnvironmentSystem::applyPostProcessChains() {
  KtRnPostProcessInstance* chain = mainPostProcess();
  if (chain == nullptr) return;
  auto enable = [&](uint32_t step, uint8_t on) {
    // A step for which the chain returns no pass is passed over, so a chain without one of the
    // blurs still gets the others switched.
    if (KtRnPostProcessPass* pass = chain->getPass(m_steps[step])) pass->enabled = on;
  };
  // The front-end steps go off in every state first. The race path can then return early, and the
  // front-end path turns them on again below.
  enable(2, 0);
  enable(3, 0);
  if (!isFrontendState()) {
    // A race entered from the menus gets back the radial blur the front end turned off: left off,
    // the race went unblurred and the final pass read the blur's stale target, the menu's picture.
    if (m_raceBlurOffForFrontend) enable(0, 1), enable(1, 1);
    // Lowered after use, so the radial steps are switched on once per return from the menus. On
    // later race frames this method leaves them as they are.
    m_raceBlurOffForFrontend = false;
    return;
  }
  enable(2, 1);
  enable(3, 1);
  // The two pairs exclude each other: the radial steps go off while the front-end steps run, and
  // the flag below remembers to bring them back.
  enable(0, 0);
  enable(1, 0);
  m_raceBlurOffForFrontend = true;
}

// Front-end blur in the front end; the pause settings over the radial and grading values in game.
void EnvironmentSystem::applyBlur(RenderingValues& values, float dt, KtVector4& hdr, KtVector4& colourControl) {
  // One flag gates both uses, the menu blur and the pause settings. While it is down, the values
  // pass through untouched.
  if (!frontendBlur.active) return;
  if (isFrontendState()) {
    // The step may end the blur in this very frame. The lines below still run and then write the
    // final amount of 0.
    frontendBlur.step(dt);
    values.radialRadiusScale = values.radialRadiusScale2 = ktVector4Splat(2.0f);
    values.radialIntensity = ktVector4Splat(frontendBlur.amount);
    // Only the front-end path raises this component, so the shader receives 0 there during a race
    // or a pause.
    hdr.y = 1.0f;
    return;
  }
  auto pause = [&](uint32_t i) { return EnvironmentValue::number(m_pauseBlur[i]); };
  // The first three pause settings replace the colour controls, while w keeps the view's own
  // value. The indices below must match the order in which m_pauseBlur is filled.
  colourControl = {pause(0), pause(1), pause(2), colourControl.w};
  values.radialAperture = {pause(3), pause(4), 0.0f, 0.0f};
  values.radialRadiusScale = ktVector4Splat(pause(5));
  values.radialRadiusScale2 = ktVector4Splat(pause(6));
  values.radialIntensity = ktVector4Splat(pause(7));
}

void EnvironmentSystem::uploadShaderParameters(const RenderingValues& in, float wetWeather, float wetTrack, float dt,
                                               bool firstFrame) {
  // This and applyBlur run before the check for a bound scope, so that surges and the menu blur
  // keep time even when nothing can be uploaded.
  m_extraBloom.update(now());
  // The blur changes this copy. The caller's values stay as they were and don't gather the blur
  // from frame to frame.
  RenderingValues v = in;
  KtVector4 hdr = {hdrEnabled ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f};
  KtVector4 colourControl = m_views[0].colourControl;
  applyBlur(v, dt, hdr, colourControl);
  if (m_boundScope == nullptr) return;
  const Handles h{m_handles, m_boundScope};
  // One handle stands for the whole light, fog, water and reflection group. If it is missing, the
  // group is skipped in one go.
  if (h.bound(kLightShadowColour)) {
    // The spare w components carry track wetness, weather wetness and the light's mid point in
    // these three lines. Swapping them would feed the wrong scalar to the shader.
    h.set(kLightShadowColour, rgbWith(v.lightShadowColour, wetTrack));
    h.set(kLightMidColour, rgbWith(v.lightMidColour, wetWeather));
    h.set(kLightColour, rgbWith(v.lightColour, v.lightMidPoint));
    h.set(kLightIndirectColour, v.lightIndirectColour);
    h.set(kFogRangesLow, {v.fogLow.x, v.fogHigh.x, v.fogLow.z, v.fogLow.w});
    // Fog goes up as a start and a length instead of a start and an end. With fogLow.x = 10 and
    // fogLow.y = 110, the low vector gets 10 and this one gets 100.
    h.set(kFogRangesHigh, {v.fogLow.y - v.fogLow.x, v.fogHigh.y - v.fogHigh.x, v.fogHigh.z - v.fogLow.z, v.fogHigh.w});
    h.set(kFogColourCenter, v.fogCentredColour);
    h.set(kFogColourSun, v.fogSunColour);
    h.set(kFogColourOppSun, v.fogOppositeColour);
    h.set(kFogRangesSimple, {v.fogSimpleRanges.x, v.fogSimpleRanges.y - v.fogSimpleRanges.x, 0.0f, 0.0f});
    h.set(kFogColourSimple, v.fogSimpleColour);
    h.set(kWaterColour1, v.waterColour1);
    h.set(kWaterColour2, v.waterColour2);
    h.set(kReflColour1, v.reflColourBottom);
    h.set(kReflColour2, v.reflColourMid);
    h.set(kReflColour3, v.reflColourTop);
  }
  const bool globe = applicationState() == 2;
  // The luminance handle stands for the final-pass group in the same way. Inside it, each set
  // still checks its own handle.
  if (h.bound(kLuminanceParams)) {
    h.set(kMirrorMode, ktVector4Splat(mirrorMode ? 1.0f : 0.0f));
    h.set(kLuminanceParams, v.luminanceParams);
    h.set(kVignAperture, v.vignetteAperture);
    h.set(kVignColour, v.vignetteColour);
    h.set(kHdrOn, hdr);
    h.set(kWarpEffect, v.warpEffect);
    h.set(kRippleEffect, v.rippleEffect);
    h.set(kRippleEffect2, v.rippleEffect2);
    // A surge widens only the second, broad scale. It is added at upload time, so the stored
    // values return to normal by themselves once the surge has faded.
    h.set(kBlurScales, {v.blurScales.x, v.blurScales.y + m_extraBloom.current.bloomScale, 0.0f, 0.0f});
    // A threshold of 1 becomes sqrt(1 / 4) = 0.5 and one of 4 becomes 1. The max keeps a negative
    // threshold from reaching the square root, which would give NaN.
    h.set(kGlareThresholds, ktVector4Splat(std::sqrt(std::max(0.0f, v.bloomThreshold.x) / 4.0f)));
    h.set(kThresholdRamp, {v.broadBloom.x + m_extraBloom.current.thresholdChange, v.broadBloom.y, v.broadBloom.z, v.broadBloom.w});
    // On a first frame there is no earlier result worth blending with, so the full rate of 1 is
    // used instead of one scaled by time.
    const bool immediate = firstFrame || globe;
    // Scaling by dt ties the adaption to time, not to frame count: speed 2 at dt 0.016 gives
    // 0.032. On a long frame of 0.6 the product would be 1.2, and the clamp holds it at 1.
    h.set(kAvgBlendSpeed, ktVector4Splat(immediate ? 1.0f : std::clamp(v.eyeAdaption.x * dt, 0.0f, 1.0f)));
    h.set(kBloomBlendSpeed, ktVector4Splat(immediate ? 1.0f : std::clamp(v.retinaRecovery.x * dt, 0.0f, 1.0f)));
    h.set(kRadialAperture, v.radialAperture);
    h.set(kRadialScale, v.radialRadiusScale);
    h.set(kRadialScale2, v.radialRadiusScale2);
    h.set(kRadialIntensity, v.radialIntensity);
    h.set(kColourControl, colourControl);
    // setTexture goes straight to the scope and bypasses the check inside Handles::set, so the
    // handle is tested here.
    if (h.bound(kColourTex)) h.scope->setTexture(h.handles[kColourTex], colourGrading);
    // Without a grading texture, the strip settings are zeroed and the neutral switch is fully on,
    // so that the grading doesn't depend on a texture that isn't there.
    const bool neutral = globe || colourGrading == nullptr;
    h.set(kStripsControl, neutral ? KtVector4{} : KtVector4{v.gradingWetness, v.colourStripeIndex, 0.0f, 0.0f});
    h.set(kForceNeutral, neutral ? ktVector4Splat(1.0f) : KtVector4{0.0f, v.gradingNeutral, 0.0f, 0.0f});
  }
  // From here on the parameters belong to no group, and each one is written if its own handle is
  // bound.
  h.set(kColourFree, {0.5f, 0.5f, 0.5f, 1.0f});
  h.set(kColourOwned, {0.0f, 1.0f, 0.0f, 1.0f});
  h.set(kColourDisowned, {1.0f, 0.0f, 0.0f, 1.0f});
  // The front-end lighting comes from members of the system, not from v, so no blur or view
  // blending alters it.
  h.set(kFeSunlight, m_feSunlight);
  h.set(kFeSunColourScale, m_feSunColour);
  h.set(kFeAmbient, m_feAmbient);
  // Column by column: p_projLight<i> gathers element i of the four rows.
  const KtMatrix4& p = v.projLight;
  h.set(kProjLight0, {p.col[0].x, p.col[1].x, p.col[2].x, p.col[3].x});
  h.set(kProjLight1, {p.col[0].y, p.col[1].y, p.col[2].y, p.col[3].y});
  h.set(kProjLight2, {p.col[0].z, p.col[1].z, p.col[2].z, p.col[3].z});
  h.set(kProjLight3, {p.col[0].w, p.col[1].w, p.col[2].w, p.col[3].w});
}
