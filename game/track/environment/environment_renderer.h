// The environment's render side: tells shaders which player a view belongs to and maps the
// split-screen viewport names to players.
#pragma once

#include "base/math/kt_vector4.h"

#include <cstdint>

class EnvironmentParameterScope;
struct SkyValues;
class KtRenderPipeline;

class EnvironmentRenderer {
public:
  // The PLAYER_1 ... PLAYER_4 bits of pipeline (0 for a missing name or no pipeline).
  explicit EnvironmentRenderer(const KtRenderPipeline* pipeline);

  // 0, raised to 1, 2 or 3 by the PLAYER_2, PLAYER_3 or PLAYER_4 bit of mask; the highest wins.
  uint32_t playerIndex(uint32_t mask) const;
  // Writes "p_playerIDAsFlag" (one-hot) and "p_playerIDAsCount" (index, mirror, index, index)
  // for the view of mask into scope, when the scope has them.
  void setupView(uint32_t mask, EnvironmentParameterScope* scope) const;
  // "main_lower" 1, "main_upper_right" 1, "main_lower_left" 2, "main_lower_right" 3; any other 0.
  static uint32_t viewportPlayerIndex(const char* viewportName);

  // The sky grid's cells: 45 x 50, or on tier 0 and 1 devices at most one cell per 32 pixels.
  static void skyGridSize(int32_t tier, uint32_t width, uint32_t height, uint32_t& across, uint32_t& down);
  // The main light's direction negated, turned to elevation angle when angle is not 0 and the
  // light is not straight down; normalised, fourth component 0 (a zero vector stays zero).
  static KtVector4 sunDirection(float angle, const KtVector4& mainLight);
  // The sky material's constants in its parameter order ("rectangles", "backgrColour",
  // "darkspotColour", "hazeSunColour", "hazeOppColour", "angles", "fogHazeRanges", "sunDir",
  // "sunspotColourC", "sunspotColourM", "sunspotColourO") for a camera whose projection scales
  // x by p00 and y by p11, on a view of aspect width / height.
  static constexpr uint32_t kSkyConstants = 11;
  static void skyConstants(const SkyValues& sky, float p00, float p11, float aspect, const KtVector4& mainLight,
                           KtVector4 out[kSkyConstants]);
  // The sun quad's corners p1 to p4 around 3000 x direction, size across.
  static void sunCorners(const KtVector4& direction, float size, KtVector4 out[4]);

  // The rain's settings ("rain_fx.*") that the lean uses.
  struct RainLean {
    float lean;   // degrees
    float w;      // 0 at rest .. 1 once the lean reaches the switch angle
    float swing;  // degrees about the camera's z axis
  };
  static RainLean rainLean(float speedValue, float angleLimit, float angleSpeed, float initAngle, float revLimit,
                           float angleSwitch, float cameraSwing);
  // The rain's fall (0, -height, 0) turned by swing degrees about axis (the camera's z axis),
  // fourth component extent x falloff.
  static KtVector4 rainDirection(const KtVector4& axis, float swingDegrees, float height, float extent, float falloff);
  // Rain shows above the smallest wetness, or when forced.
  static bool rainShows(float wetness, bool forced);
  // The indices of a drop mesh drawn at wetness: all while forced.
  static uint32_t rainIndexCount(uint32_t count, float wetness, bool forced);
  // The rain slot of a view from its camera name's last character ('0' to '3'); -1 for any
  // other, which no slot holds.
  static int32_t rainViewIndex(const char* cameraName);
  // The cell map key of a point: x and z cell coordinates biased by 32768, interleaved (x even bits).
  static uint32_t rainCellKey(float x, float z, float extent);

  uint32_t playerBit(uint32_t n) const { return n < 4 ? m_playerBits[n] : 0u; }
  bool mirrorMode = false;

private:
  uint32_t m_playerBits[4] = {};
};
