/*
 * Works out the numbers that the sky, sun and rain draws hand to their shaders, and tells each
 * scene which player it belongs to. For the player, setSceneParameters wraps the scene's parameter
 * set in a short-lived scope, and setupView writes the index that playerIndex finds into it. The
 * rest are static functions that keep no state, so equal inputs give equal results. The sky
 * constants and the sun's corners both start from sunDirection, and the swing from rainLean feeds
 * rainDirection. Angles of elevation are in radians, while the rain's are in degrees.
 */
#include "track/environment/environment_renderer.h"

#include "render/kt_render_pipeline.h"
#include "render/kt_rn_parameter_scope_manager.h"
#include "track/environment/environment_parameter_scope.h"
#include "track/environment/rendering_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kEpsilon = 1.1920929e-7f;

// The fourth component is dropped, and a zero vector comes back as zero instead of dividing by its
// length.
KtVector4 normalised(KtVector4 v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length == 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
  return {v.x / length, v.y / length, v.z / length, 0.0f};
}

KtVector4 cross(const KtVector4& a, const KtVector4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// One scene's parameter set on the render side: the values land in that set's destinations only.
class SceneSetScope final : public EnvironmentParameterScope {
public:
  SceneSetScope(KtRnParameterScopeManager& scopes, uint32_t set) : m_scopes(scopes), m_set(set) {}
  const char* getName() const override { return "scene"; }
  uint16_t findParameter(const char* name) const override {
    const uint32_t handle = m_scopes.findParameter(name, 0);  // the default scope reaches every set
    // The range is tested before narrowing: a handle too large for 16 bits becomes kNone and
    // cannot wrap round to another parameter's number.
    return handle < kNone ? uint16_t(handle) : kNone;
  }
  void setVector(uint16_t handle, const float value[4]) override { m_scopes.setVectorForSet(handle, value, m_set); }
  void setTexture(uint16_t, const KtRnBinding*) override {}  // the views write vectors only

private:
  KtRnParameterScopeManager& m_scopes;
  uint32_t m_set;
};

} // namespace

uint32_t EnvironmentRenderer::playerIndex(uint32_t mask) const {
  uint32_t index = 0;
  // Starts at 1 because the first bit gives the same 0 as no bit at all. A name the pipeline lacks
  // has the mask 0 and never matches.
  for (uint32_t i = 1; i < 4; ++i)
    if ((mask & m_playerBits[i]) != 0) index = i;
  return index;
}

void EnvironmentRenderer::setupView(uint32_t mask, EnvironmentParameterScope* scope) const {
  if (scope == nullptr) return;
  const uint32_t index = playerIndex(mask);
  const float i = float(index);
  // For index 2 with the mirror off, the flags are (0, 0, 1, 0) and the counts (2, 0, 2, 2).
  float asFlag[4] = {};
  asFlag[index] = 1.0f;
  const float asCount[4] = {i, mirrorMode ? 1.0f : 0.0f, i, i};
  const uint16_t flagHandle = scope->findParameter("p_playerIDAsFlag");
  const uint16_t countHandle = scope->findParameter("p_playerIDAsCount");
  if (flagHandle != EnvironmentParameterScope::kNone) scope->setVector(flagHandle, asFlag);
  if (countHandle != EnvironmentParameterScope::kNone) scope->setVector(countHandle, asCount);
}

void EnvironmentRenderer::setSceneParameters(KtRnSceneCommandBuffer&, KtRenderPipelineScene& scene) {
  if (m_scopes == nullptr || scene.scopeSet == nullptr) return;
  SceneSetScope scope(*m_scopes, scene.scopeSet->getIndex());
  // a scene's PLAYER_n groups are among its first 32 scene names, as the bits were resolved
  setupView(scene.groupMask[0], &scope);
}

uint32_t EnvironmentRenderer::viewportPlayerIndex(const char* viewportName) {
  static const struct {
    const char* name;
    uint32_t player;
  } kViewports[] = {{"main_lower", 1}, {"main_upper_right", 1}, {"main_lower_left", 2}, {"main_lower_right", 3}};
  if (viewportName == nullptr) return 0;
  for (const auto& v : kViewports)
    if (std::strcmp(viewportName, v.name) == 0) return v.player;
  return 0;
}

void EnvironmentRenderer::skyGridSize(int32_t tier, uint32_t width, uint32_t height, uint32_t& across, uint32_t& down) {
  across = 45;
  down = 50;
  if (tier == 0 || tier == 1) {
    // 1280 x 720 gives 40 x 22 cells. A side under 32 pixels gives 0 here, which initialise raises
    // to 1.
    across = std::min(width / 32, across);
    down = std::min(height / 32, down);
  }
}

KtVector4 EnvironmentRenderer::sunDirection(float angle, const KtVector4& mainLight) {
  KtVector4 d = {-mainLight.x, -mainLight.y, -mainLight.z, 0.0f};
  // A direction nearly straight up has too little horizontal part to give a heading, so it keeps
  // its own elevation. Otherwise the heading is made one unit long, and a height of tan(angle)
  // then stands at exactly that angle: pi/4 gives height 1, and 0.707 once normalised.
  if (angle != 0.0f && d.y <= 0.999f) {
    d.y = 0.0f;
    d = normalised(d);
    d.y = std::tan(angle);
  }
  return normalised(d);
}

void EnvironmentRenderer::sunCorners(const KtVector4& d, float size, KtVector4 out[4]) {
  // The direction must have unit length: a is then a unit vector at right angles to it, so b needs
  // no normalising. For d = (0, 1, 0), a is x and b is z, and size 200 puts the first corner at
  // (-100, 3000, -100). The corners are offsets that leave out the camera's position.
  const KtVector4 a = normalised(cross(d, {0.0f, 0.0f, 1.0f, 0.0f}));
  const KtVector4 b = cross(a, d);
  const float h = size * 0.5f;
  static const float kSigns[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (uint32_t i = 0; i < 4; ++i) {
    const float sa = kSigns[i][0] * h, sb = kSigns[i][1] * h;
    out[i] = {3000.0f * d.x + sa * a.x + sb * b.x, 3000.0f * d.y + sa * a.y + sb * b.y, 3000.0f * d.z + sa * a.z + sb * b.z, 0.0f};
  }
}

EnvironmentRenderer::RainLean EnvironmentRenderer::rainLean(float v, float angleLimit, float angleSpeed, float initAngle,
                                                            float revLimit, float angleSwitch, float cameraSwing) {
  RainLean r;
  // With the default settings, speed 0 leans -2 degrees, so w is 0.4 and the swing 2.4. Speed 30
  // reaches -27, held at -25, with w 1 and no swing. Speed -30 reaches 23, held at 10, with w 0
  // and the full swing of 4. The clamp needs -angleLimit to be no greater than revLimit, and both
  // divisors must not be 0.
  r.lean = std::clamp(-v * angleLimit / angleSpeed - initAngle, -angleLimit, revLimit);
  r.w = std::clamp(-r.lean / angleSwitch, 0.0f, 1.0f);
  r.swing = cameraSwing * (1.0f - r.w);
  return r;
}

bool EnvironmentRenderer::rainShows(float wetness, bool forced) { return forced || wetness > kEpsilon; }

uint32_t EnvironmentRenderer::rainIndexCount(uint32_t count, float wetness, bool forced) {
  if (forced) return count;
  // The fraction is cut off, so the result may end inside a triangle.
  const float drawn = float(count) * std::clamp(wetness, 0.0f, 1.0f);
  return uint32_t(drawn);
}

int32_t EnvironmentRenderer::rainViewIndex(const char* cameraName) {
  const size_t n = cameraName != nullptr ? std::strlen(cameraName) : 0;
  const char last = n != 0 ? cameraName[n - 1] : '\0';
  // '4' and any other character name no view slot: such views get no rain.
  return last >= '0' && last <= '3' ? last - '0' : -1;
}

uint32_t EnvironmentRenderer::rainCellKey(float x, float z, float extent) {
  // Rounds down to the cell: with extent 20, x = 30 gives 1 and x = -5 gives -1. The offset stays
  // just under a half so that a point on an edge, such as 0, goes to the upper cell. The bias
  // makes cells from -32768 to 32767 fit 16 bits. writeRain places its boxes with the same
  // rounding, and the two must agree.
  auto coordinate = [extent](float c) { return uint16_t(int32_t(std::round(c / extent - 0.4999971f)) + 32768); };
  const uint16_t cx = coordinate(x), cz = coordinate(z);
  uint32_t key = 0;
  // Cell (0, 0) has only bit 15 set in both halves and gives 0xC0000000; cell (1, 0) gives
  // 0xC0000001.
  for (uint32_t bit = 0; bit < 16; ++bit) key |= uint32_t((cx >> bit) & 1u) << (2 * bit) | uint32_t((cz >> bit) & 1u) << (2 * bit + 1);
  return key;
}

KtVector4 EnvironmentRenderer::rainDirection(const KtVector4& a, float swingDegrees, float height, float extent, float falloff) {
  // Rodrigues' rotation, row-vector form: the fall (0, -h, 0) picks the second row, negated.
  const float phi = swingDegrees * 0.017453292f;
  // The axis must have unit length. With no swing the row is (0, 1, 0) and the rain falls straight
  // down.
  const float c = std::cos(phi), s = std::sin(phi), t = 1.0f - c;
  const KtVector4 row1 = {t * a.y * a.x - s * a.z, c + t * a.y * a.y, t * a.y * a.z + s * a.x, 0.0f};
  return {-height * row1.x, -height * row1.y, -height * row1.z, extent * falloff};
}

void EnvironmentRenderer::skyConstants(const SkyValues& sky, float p00, float p11, float aspect, const KtVector4& mainLight,
                                       KtVector4 out[kSkyConstants]) {
  // A haze elevation other than 0 replaces the sun's for the sky's direction only; the angles
  // below and the sun quad keep sunElevation.
  KtVector4 sun = sunDirection(sky.hazeElevation != 0.0f ? sky.hazeElevation : sky.sunElevation, mainLight);
  sun.w = sky.sunDirW;
  // From here the order is fixed: writeSky sends out[i] to the parameter at index i of
  // kSkyParameters.
  out[0] = {10.0f * aspect / p00, 10.0f / p11, 0.5f, 10.0f};
  out[1] = sky.backgroundColour;
  out[2] = sky.upperColour;
  out[3] = sky.hazeSunColour;
  out[4] = sky.hazeOppColour;
  out[5] = {sky.upperColourAngle, sky.sunSpotAngle, 0.0f, sky.sunElevation};
  out[6] = sky.fogHazeRanges;
  out[7] = sun;
  out[8] = sky.sunSpotColourCenter;
  out[9] = sky.sunSpotColourMid;
  out[10] = sky.sunSpotColourOut;
}
