// The resolved look of one rendering property: the values the environment blends between
// volumes and uploads, the sky block beside them, the built-in dry and wet defaults, and the
// evaluation of a property's five parameter sets into them.
#pragma once

#include "base/math/kt_matrix4.h"

#include <cstdint>

class Property_Rendering;
struct GameValueEntry;

// Reading the environment's game values.
namespace EnvironmentValue {
// A number of any numeric kind; null or an entry without a value reads 0.
float number(const GameValueEntry* entry);
// The number of a key of the process's game values (0 when absent).
float number(const char* key);
// Channels / 255, red first; 0 without a colour.
KtVector4 colour(const GameValueEntry* entry);
// The curve at t; 0 for a missing curve.
float curve(const GameValueEntry* entry, float t);
} // namespace EnvironmentValue

struct SkyValues {
  KtVector4 backgroundColour = {0.3f, 0.3f, 0.7f, 1.0f};
  KtVector4 upperColour = {0.1f, 0.1f, 0.8f, 1.0f};
  KtVector4 hazeSunColour = {0.9f, 0.6f, 0.1f, 1.0f};
  KtVector4 hazeOppColour = {0.4f, 0.5f, 0.4f, 1.0f};
  float upperColourAngle = 0.45f;
  KtVector4 fogHazeRanges = {0.2f, 0.3f, 0.1f, 0.2f};
  float hazeElevation = 0.0f;
  float sunElevation = 0.0f;
  float sunSize = 400.0f;
  KtVector4 sunColour = {1.1f, 1.1f, 0.6f, 1.0f};
  float sunSpotAngle = 0.3f;
  KtVector4 sunSpotColourCenter = {0.8f, 0.9f, 0.6f, 1.0f};
  KtVector4 sunSpotColourMid = {0.8f, 0.9f, 0.6f, 0.5f};
  KtVector4 sunSpotColourOut = {0.8f, 0.9f, 0.6f, 0.0f};
  float sunDirW = 0.5f;

  static SkyValues dry() { return {}; }
  static SkyValues wet();
};

// Every field is interpolated component-wise except projLight (a transform, see blend).
struct RenderingValues {
  KtVector4 lightShadowColour = {0.3f, 0.3f, 0.4f, 1.0f};
  KtVector4 lightMidColour = {0.5f, 0.5f, 0.6f, 1.0f};
  KtVector4 lightColour = {1.2f, 1.1f, 1.0f, 1.0f};
  float lightMidPoint = 0.5f;
  KtVector4 lightIndirectColour = {1.0f, 1.0f, 1.0f, 1.0f};
  KtVector4 fogLow = {50.0f, 1000.0f, 50.0f, 500.0f};
  KtVector4 fogHigh = {350.0f, 4500.0f, 150.0f, 2000.0f};
  KtVector4 fogCentredColour = {0.6f, 0.6f, 0.6f, 1.0f};
  KtVector4 fogSunColour = {1.0f, 1.0f, 0.0f, 1.0f};
  KtVector4 fogOppositeColour = {0.6f, 0.6f, 1.0f, 1.0f};
  KtVector4 fogSimpleRanges = {50.0f, 1000.0f, 50.0f, 500.0f};
  KtVector4 fogSimpleColour = {0.6f, 0.6f, 0.6f, 1.0f};
  KtVector4 waterColour1 = {0.0f, 0.6f, 1.0f, 1.0f};
  KtVector4 waterColour2 = {1.0f, 1.0f, 1.0f, 1.0f};
  KtVector4 reflColourBottom = {0.0f, 0.38f, 0.53f, 0.5f};
  KtVector4 reflColourMid = {0.98f, 0.85f, 0.62f, 700.0f};
  KtVector4 reflColourTop = {0.78f, 0.92f, 1.0f, 200.0f};
  // Rows: the rotation with the texture offsets in their fourth lanes, then (scale, intensity, 0, 1).
  KtMatrix4 projLight = {{{1.0f, 0.0f, 0.0f, 0.01f}, {0.0f, 1.0f, 0.0f, 0.01f}, {0.0f, 0.0f, 1.0f, 0.0f},
                          {0.02f, 1.5f, 1.0f, 0.0f}}};
  KtVector4 light1Pos = {-150.0f, 100.0f, -100.0f, 0.0f};
  KtVector4 light2Pos = {202.0f, 81.0f, 109.0f, 0.0f};
  KtVector4 luminanceParams = {0.2f, 1.2f, 0.35f, 1.75f};
  KtVector4 bloomThreshold = {1.0f, 1.0f, 1.0f, 1.0f};
  KtVector4 blurScales = {1.2f, 1.4f, 1.0f, 1.0f};
  KtVector4 eyeAdaption = {10.0f, 10.0f, 10.0f, 10.0f};
  KtVector4 retinaRecovery = {1.0f, 1.0f, 1.0f, 1.0f};
  KtVector4 broadBloom = {1.0f, 1.0f, 1.0f, 1.0f};
  KtVector4 vignetteAperture = {1.1f, 1.5f, 0.0f, 0.0f};
  KtVector4 vignetteColour = {0.0f, 0.0f, 0.0f, 0.0f};
  KtVector4 warpEffect = {0.2f, 0.45f, 1.0f, 0.0f};
  KtVector4 rippleEffect = {0.0f, 1.0f, 10.0f, 1.0f};
  KtVector4 rippleEffect2 = {0.0f, 0.0f, 0.0f, 0.0f};
  KtVector4 radialAperture = {0.0f, 1.0f, 0.0f, 0.0f};
  KtVector4 radialRadiusScale = {0.0f, 0.0f, 0.0f, 0.0f};
  KtVector4 radialRadiusScale2 = {0.0f, 0.0f, 0.0f, 0.0f};
  KtVector4 radialIntensity = {0.0f, 0.0f, 0.0f, 0.0f};
  KtVector4 vignetteOppositeColour = {0.3f, 0.3f, 1.0f, 1.0f};
  KtVector4 vignetteSunColour = {1.0f, 1.0f, 0.0f, 1.0f};
  float gradingWetness = 0.0f;
  float colourStripeIndex = 0.0f;
  float gradingNeutral = 0.0f;
  SkyValues sky;

  static RenderingValues dry() { return {}; }
  // The wet built-in block; its simple fog is the wet low fog's range and a grey-blue colour.
  static RenderingValues wet();

  // Turns a property's five sets into values. Fields no set supplies keep what out held; a
  // null property leaves out untouched.
  static void evaluate(RenderingValues& out, const Property_Rendering* property);
  // out = a × (1 − k) + b × k field by field; projLight's rotation by normalised quaternion
  // interpolation and its remaining lanes linearly. out may be a or b.
  static void blend(RenderingValues& out, const RenderingValues& a, const RenderingValues& b, float k);
};
