// Evaluating and blending rendering values.
#include "track/environment/rendering_values.h"

#include "gamevalues/game_value.h"
#include "gamevalues/game_value_curve.h"
#include "gamevalues/game_value_database.h"
#include "track/environment/rendering_parameter_set.h"
#include "track/track_space_property.h"
#include "ui/utils/utils.h"

#include <algorithm>
#include <cmath>

// Reads the game values behind a property's parameter sets into plain numbers and colours, and
// mixes two such results. Evaluation hands each set present to the function for its kind, and
// small helpers there write a value only when its field exists. The output must therefore hold
// sensible values beforehand, although some lighting, sun-spot and broad bloom values fall back to
// fixed defaults instead. Nothing is cached here, so each evaluation reads the handles afresh.
// Blending walks macro lists of the fields and treats the projected light's matrix separately.
float EnvironmentValue::number(const GameValueEntry* entry) {
  const GameValue* value = entry != nullptr ? entry->value : nullptr;
  if (value == nullptr) return 0.0f;
  // Integers are converted to float; a value of any other type is read as a float.
  if (value->getType() == GameValueType::kInt) return static_cast<float>(GameValueInt::read(value));
  return GameValueFloat::read(value);
}

float EnvironmentValue::number(const char* key) { return number(GameValueDatabase::findValue(key)); }

// Unpacks a 32-bit word with red in the lowest byte and alpha in the highest: 0x80FF0033 gives red
// 51/255 = 0.2, green 0, blue 1 and alpha 128/255, about 0.5. Without a word all four channels are
// 0, alpha included.
KtVector4 EnvironmentValue::colour(const GameValueEntry* entry) {
  const uint32_t* word = entry != nullptr ? GameValueColour::getColour(entry->value) : nullptr;
  const uint32_t c = word != nullptr ? *word : 0u;
  return {static_cast<float>(c & 0xFFu) / 255.0f, static_cast<float>((c >> 8) & 0xFFu) / 255.0f,
          static_cast<float>((c >> 16) & 0xFFu) / 255.0f, static_cast<float>(c >> 24) / 255.0f};
}

float EnvironmentValue::curve(const GameValueEntry* entry, float t) {
  const GameValueControlCurve* points = entry != nullptr ? GameValueCurve::getControlPoints(entry->value) : nullptr;
  return points != nullptr ? GameValueCurve::sample(*points, t) : 0.0f;
}

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;
using EnvironmentValue::number;

// Writes the field's number when the field exists.
void take(float& out, const GameValueEntry* entry) {
  // An entry that exists but carries no value writes 0; only a null entry keeps the old number.
  if (entry != nullptr) out = number(entry);
}

// Each lane from its field where the field exists (a null field name keeps the lane).
void takeLanes(KtVector4& out, const GameValueEntry* x, const GameValueEntry* y, const GameValueEntry* z,
               const GameValueEntry* w = nullptr) {
  take(out.x, x);
  take(out.y, y);
  take(out.z, z);
  take(out.w, w);
}

KtVector4 colourOf(const GameValueEntry* entry) { return EnvironmentValue::colour(entry); }

// colour × scale in all four channels (scale 1 without a scale field); nothing without the colour.
bool takeColour(KtVector4& out, const GameValueEntry* colour, const GameValueEntry* scale = nullptr) {
  // Returning false leaves out untouched, so the caller decides between keeping it and using a
  // fallback.
  if (colour == nullptr) return false;
  const float s = scale != nullptr ? number(scale) : 1.0f;
  const KtVector4 c = colourOf(colour);
  // Alpha is scaled too: a colour with alpha 1 and a scale of 2 ends with alpha 2, and nothing is
  // clamped.
  out = {c.x * s, c.y * s, c.z * s, c.w * s};
  return true;
}

// Maps an angle in degrees to 0 at 0°, 0.5 at 60° and 1 at 90°, which can be compared with one
// minus a dot product of unit vectors without an inverse cosine.
float oneMinusCos(float degrees) { return 1.0f - std::cos(degrees * kDegrees); }

// Row i is the image of unit axis i under the rotation by angle about axis (Rodrigues).
void rotationRows(KtMatrix4& out, const KtVector4& axis, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const KtVector4 units[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  for (int i = 0; i < 3; ++i) {
    const KtVector4& v = units[i];
    const KtVector4 k = Utils::cross(axis, v);
    const float d = Utils::dot(axis, v) * (1.0f - c);
    // The three terms are v·cos, (axis × v)·sin and axis·(axis · v)·(1 − cos). The axis must have
    // unit length for a true rotation. Fourth lanes are set to 0 and row 3 is not written, so the
    // caller fills both afterwards.
    out.col[i] = {v.x * c + k.x * s + axis.x * d, v.y * c + k.y * s + axis.y * d, v.z * c + k.z * s + axis.z * d, 0.0f};
  }
}

// Rewrites the four light colours and the whole of projLight on every call, from fields or from
// defaults. Only the mid point and the two light positions keep what out held when their fields
// are missing.
void evaluateLighting(RenderingValues& out, const RenderingLightingSet& set) {
  using L = RenderingLightingSet;
  const RenderingValues dry = RenderingValues::dry();
  // A set missing a required colour takes the dry default's (there is no neutral the data agrees on).
  if (!takeColour(out.lightShadowColour, set.field(L::kShadowColour), set.field(L::kShadowScale)))
    out.lightShadowColour = dry.lightShadowColour;
  if (!takeColour(out.lightMidColour, set.field(L::kMidColour), set.field(L::kMidScale)))
    out.lightMidColour = dry.lightMidColour;
  if (!takeColour(out.lightColour, set.field(L::kColour), set.field(L::kScale))) out.lightColour = dry.lightColour;
  if (!takeColour(out.lightIndirectColour, set.field(L::kIndirectColour), set.field(L::kIndirectScale)))
    out.lightIndirectColour = dry.lightIndirectColour;
  take(out.lightMidPoint, set.field(L::kMidPoint));

  KtVector4 axis = {0.0f, 1.0f, 0.0f, 0.0f};
  // The X field decides whether the data supplies an axis. Without it Y and Z are ignored and the
  // axis stays (0, 1, 0); with it a missing Y or Z counts as 0, so X = 2 alone normalises to (1,
  // 0, 0).
  if (set.field(L::kProjDirX) != nullptr) {
    axis = {number(set.field(L::kProjDirX)), 0.0f, 0.0f, 0.0f};
    take(axis.y, set.field(L::kProjDirY));
    take(axis.z, set.field(L::kProjDirZ));
    const float length = std::sqrt(Utils::dot(axis, axis));
    axis = length > 0.0f ? Utils::scale(axis, 1.0f / length) : KtVector4{};  // zero: cos(angle) × identity
  }
  // Half a degree is the default; the angle stays in degrees until the rotationRows call converts
  // it.
  float degrees = 0.5f;
  take(degrees, set.field(L::kProjRot));
  rotationRows(out.projLight, axis, degrees * kDegrees);
  float offsetX = 0.01f, offsetY = 0.01f;
  // Gated by X like the axis: no X field gives 0.01 for both offsets even if Y exists, while X
  // without Y gives a Y offset of 0.
  if (set.field(L::kProjTexOffsetX) != nullptr) {
    offsetX = number(set.field(L::kProjTexOffsetX));
    offsetY = 0.0f;
    take(offsetY, set.field(L::kProjTexOffsetY));
  }
  // Must come after rotationRows, which zeroes these lanes.
  out.projLight.col[0].w = offsetX;
  out.projLight.col[1].w = offsetY;
  float texScale = 0.02f, intensity = 1.5f;
  take(texScale, set.field(L::kProjTexScale));
  take(intensity, set.field(L::kProjIntensity));
  out.projLight.col[3] = {texScale, intensity, 0.0f, 1.0f};

  // No fourth field is passed, so the w lane of both positions keeps its earlier value.
  takeLanes(out.light1Pos, set.field(L::kLight1X), set.field(L::kLight1Y), set.field(L::kLight1Z));
  takeLanes(out.light2Pos, set.field(L::kLight2X), set.field(L::kLight2Y), set.field(L::kLight2Z));
}

// Like the other evaluators, reads variant 0 only, because field() is called without a variant;
// the "4p" and "2p" handles play no part here.
void evaluateAtmospherics(RenderingValues& out, const RenderingAtmosphericsSet& set) {
  using A = RenderingAtmosphericsSet;
  // The lanes are start, end, altitude and colour start; the high fog below has the same layout
  // with colour end last.
  takeLanes(out.fogLow, set.field(A::kStartLow), set.field(A::kEndLow), set.field(A::kLowAltitude), set.field(A::kColourStart));
  takeLanes(out.fogHigh, set.field(A::kStartHigh), set.field(A::kEndHigh), set.field(A::kHighAltitude), set.field(A::kColourEnd));
  take(out.fogSimpleRanges.x, set.field(A::kStartSimple));
  take(out.fogSimpleRanges.y, set.field(A::kEndSimple));
  // Cleared even when neither range field exists, so the 50 and 500 that the defaults hold in
  // these lanes do not survive an atmospherics set.
  out.fogSimpleRanges.z = out.fogSimpleRanges.w = 0.0f;
  (void)takeColour(out.fogSimpleColour, set.field(A::kColourSimple));
  (void)takeColour(out.fogCentredColour, set.field(A::kCentredColour), set.field(A::kCentredScale));
  (void)takeColour(out.fogSunColour, set.field(A::kSunColour), set.field(A::kSunScale));
  (void)takeColour(out.fogOppositeColour, set.field(A::kOppositeColour), set.field(A::kOppositeScale));
}

// Sun-spot colours scale red, green and blue only; without the colour or its scale, the dry default.
void takeSunSpot(KtVector4& out, const GameValueEntry* colour, const GameValueEntry* scale, const KtVector4& dry) {
  // Stricter than takeColour: a colour without a scale is not used at scale 1 but replaced by the
  // dry default, whatever out held.
  if (colour == nullptr || scale == nullptr) {
    out = dry;
    return;
  }
  const KtVector4 c = colourOf(colour);
  const float s = number(scale);
  // Alpha passes through unscaled: alpha 0.5 with a scale of 4 stays 0.5 while red, green and blue
  // grow fourfold.
  out = {c.x * s, c.y * s, c.z * s, c.w};
}

void evaluateSky(SkyValues& out, const RenderingSkySet& set) {
  using S = RenderingSkySet;
  (void)takeColour(out.backgroundColour, set.field(S::kBackgroundColour), set.field(S::kBackgroundScale));
  (void)takeColour(out.upperColour, set.field(S::kUpperColour), set.field(S::kUpperScale));
  (void)takeColour(out.hazeSunColour, set.field(S::kHazeSunColour), set.field(S::kHazeSunScale));
  (void)takeColour(out.hazeOppColour, set.field(S::kHazeOppColour), set.field(S::kHazeOppScale));
  // The two elevations are stored in radians, unlike the angles below, which are stored as 1 −
  // cos.
  if (set.field(S::kHazeElevation) != nullptr) out.hazeElevation = number(set.field(S::kHazeElevation)) * kDegrees;
  if (set.field(S::kSunElevation) != nullptr) out.sunElevation = number(set.field(S::kSunElevation)) * kDegrees;
  auto angle = [&](float& field, uint32_t index) {
    if (set.field(index) != nullptr) field = oneMinusCos(number(set.field(index)));
  };
  angle(out.upperColourAngle, S::kUpperColourAngle);
  angle(out.sunSpotAngle, S::kSunSpotAngle);
  // The four lanes are haze min, haze max, fog min and fog max; a haze min of 60 degrees is stored
  // as 0.5.
  angle(out.fogHazeRanges.x, S::kHazeMin);
  angle(out.fogHazeRanges.y, S::kHazeMax);
  angle(out.fogHazeRanges.z, S::kFogMin);
  angle(out.fogHazeRanges.w, S::kFogMax);
  take(out.sunSize, set.field(S::kSunSize));
  (void)takeColour(out.sunColour, set.field(S::kSunColour), set.field(S::kSunColourScale));
  const SkyValues dry = SkyValues::dry();
  takeSunSpot(out.sunSpotColourCenter, set.field(S::kSunSpotCentre), set.field(S::kSunSpotCentreScale), dry.sunSpotColourCenter);
  takeSunSpot(out.sunSpotColourMid, set.field(S::kSunSpotMid), set.field(S::kSunSpotMidScale), dry.sunSpotColourMid);
  takeSunSpot(out.sunSpotColourOut, set.field(S::kSunSpotOut), set.field(S::kSunSpotOutScale), dry.sunSpotColourOut);
}

// Spreads one number over all four lanes, or keeps the vector when the field is absent.
void fourLanes(KtVector4& out, const GameValueEntry* entry) {
  if (entry == nullptr) return;
  const float v = number(entry);
  out = {v, v, v, v};
}

void evaluatePostProcess(RenderingValues& out, const RenderingPostProcessSet& set) {
  using P = RenderingPostProcessSet;
  takeLanes(out.luminanceParams, set.field(P::kLuminanceStart), set.field(P::kLuminanceEnd), set.field(P::kMiddleGreyMin),
            set.field(P::kMiddleGreyMax));
  fourLanes(out.bloomThreshold, set.field(P::kBloomThreshold));
  fourLanes(out.eyeAdaption, set.field(P::kEyeAdaption));
  fourLanes(out.retinaRecovery, set.field(P::kRetinaRecovery));
  take(out.blurScales.x, set.field(P::kNarrowBloomScale));
  take(out.blurScales.y, set.field(P::kBroadBloomScale));
  // The threshold field decides for the whole vector. With it, a negative threshold becomes 0 and
  // a missing ramp is 0, so −0.5 without a ramp gives (0, 0, 2, 0). Without it a ramp field is
  // ignored and fixed numbers replace whatever out held.
  if (const GameValueEntry* threshold = set.field(P::kBroadBloomThreshold)) {
    out.broadBloom = {std::max(0.0f, number(threshold)), 0.0f, 2.0f, 0.0f};
    take(out.broadBloom.y, set.field(P::kBroadBloomRamp));
  } else {
    out.broadBloom = {0.1f, 1.1f, 2.0f, 0.0f};
  }
  (void)takeColour(out.vignetteSunColour, set.field(P::kVignetteSunColour));
  (void)takeColour(out.vignetteOppositeColour, set.field(P::kVignetteOppositeColour));
  // The cast drops the fraction toward zero, so 2.9 selects 2. Blending may still leave a fraction
  // between two indices.
  if (const GameValueEntry* stripe = set.field(P::kColourStripeIndex))
    out.colourStripeIndex = static_cast<float>(static_cast<int32_t>(number(stripe)));
}

void evaluateMisc(RenderingValues& out, const RenderingMiscSet& set) {
  using M = RenderingMiscSet;
  (void)takeColour(out.waterColour1, set.field(M::kWaterBackgroundColour), set.field(M::kWaterBackgroundScale));
  (void)takeColour(out.waterColour2, set.field(M::kWaterStripeColour), set.field(M::kWaterStripeScale));
  (void)takeColour(out.reflColourBottom, set.field(M::kReflBottom), set.field(M::kReflBottomScale));
  (void)takeColour(out.reflColourMid, set.field(M::kReflMid), set.field(M::kReflMidScale));
  (void)takeColour(out.reflColourTop, set.field(M::kReflTop), set.field(M::kReflTopScale));
  // This lane carries the mid point instead of alpha, so the write must follow the takeColour call
  // that fills all four lanes. Without the field the lane keeps that call's scaled alpha.
  take(out.reflColourBottom.w, set.field(M::kReflMidPoint));
}

// Takes the slot for the kind and checks the record's own kind before the downcast; a mismatch
// counts as no set, so a record is not read with another kind's field layout.
template <class Set>
const Set* setOf(const Property_Rendering& property) {
  const RenderingParameterSet* set = property.sets[Set::kKind];
  return set != nullptr && set->kind == Set::kKind ? static_cast<const Set*>(set) : nullptr;
}

// k = 0 gives a and k = 1 gives b. k is not clamped, so values outside that range extrapolate.
KtVector4 mix(const KtVector4& a, const KtVector4& b, float k) {
  const float s = 1.0f - k;
  return {a.x * s + b.x * k, a.y * s + b.y * k, a.z * s + b.z * k, a.w * s + b.w * k};
}
float mix(float a, float b, float k) { return a * (1.0f - k) + b * k; }

} // namespace

// Starts from the dry member defaults and changes only what differs, so the haze ranges, both
// elevations and sunDirW equal the dry ones.
SkyValues SkyValues::wet() {
  SkyValues v;
  v.backgroundColour = {0.5f, 0.7f, 0.5f, 1.0f};
  v.upperColour = {0.3f, 0.5f, 0.3f, 1.0f};
  v.hazeSunColour = {0.6f, 0.6f, 0.6f, 1.0f};
  v.hazeOppColour = {0.2f, 0.2f, 0.2f, 1.0f};
  v.upperColourAngle = 0.55f;
  v.sunSize = 300.0f;
  v.sunColour = {0.1f, 0.7f, 1.0f, 0.4f};
  v.sunSpotAngle = 0.7f;
  v.sunSpotColourCenter = {0.6f, 0.8f, 0.6f, 1.0f};
  v.sunSpotColourMid = {0.6f, 0.8f, 0.6f, 0.5f};
  v.sunSpotColourOut = {0.6f, 0.8f, 0.6f, 0.0f};
  return v;
}

// Also built over the dry defaults: a field not assigned here, such as projLight or the reflection
// colours, is the same in both blocks and does not change when they are blended.
RenderingValues RenderingValues::wet() {
  RenderingValues v;
  v.lightShadowColour = {0.1f, 0.2f, 0.25f, 1.0f};
  v.lightMidColour = {0.3f, 0.35f, 0.3f, 1.0f};
  v.lightColour = {0.7f, 0.8f, 0.75f, 1.0f};
  v.fogLow = {50.0f, 1500.0f, 1.0f, 500.0f};
  v.fogHigh = {350.0f, 4500.0f, 100.0f, 2000.0f};
  v.fogCentredColour = {0.6f, 0.6f, 1.6f, 1.0f};
  v.fogSunColour = {1.0f, 1.0f, 1.0f, 1.0f};
  v.fogOppositeColour = {0.0f, 0.0f, 1.0f, 1.0f};
  // Rain closes in like the wet low fog, in a grey blue.
  v.fogSimpleRanges = {50.0f, 1500.0f, 0.0f, 0.0f};
  v.fogSimpleColour = {0.5f, 0.55f, 0.65f, 1.0f};
  // The dry default is 0, so blending dry to wet at k = 0.25 yields a wetness of 0.25.
  v.gradingWetness = 1.0f;
  // Needed because a new RenderingValues carries the dry sky.
  v.sky = SkyValues::wet();
  return v;
}

// The five evaluators write separate groups of fields, so their order does not affect the result,
// and an empty slot simply leaves its group alone.
void RenderingValues::evaluate(RenderingValues& out, const Property_Rendering* property) {
  if (property == nullptr) return;
  if (const auto* set = setOf<RenderingLightingSet>(*property)) evaluateLighting(out, *set);
  if (const auto* set = setOf<RenderingAtmosphericsSet>(*property)) evaluateAtmospherics(out, *set);
  if (const auto* set = setOf<RenderingSkySet>(*property)) evaluateSky(out.sky, *set);
  if (const auto* set = setOf<RenderingPostProcessSet>(*property)) evaluatePostProcess(out, *set);
  if (const auto* set = setOf<RenderingMiscSet>(*property)) evaluateMisc(out, *set);
}

// These lists drive blend. A field added to either struct must join the list for its type, or
// blend leaves out's old value there with no compile error.
#define RENDERING_VECTOR_FIELDS(X)                                                                                  \
  X(lightShadowColour) X(lightMidColour) X(lightColour) X(lightIndirectColour) X(fogLow) X(fogHigh)                \
  X(fogCentredColour) X(fogSunColour) X(fogOppositeColour) X(fogSimpleRanges) X(fogSimpleColour) X(waterColour1)   \
  X(waterColour2) X(reflColourBottom) X(reflColourMid) X(reflColourTop) X(light1Pos) X(light2Pos)                  \
  X(luminanceParams) X(bloomThreshold) X(blurScales) X(eyeAdaption) X(retinaRecovery) X(broadBloom)                \
  X(vignetteAperture) X(vignetteColour) X(warpEffect) X(rippleEffect) X(rippleEffect2) X(radialAperture)           \
  X(radialRadiusScale) X(radialRadiusScale2) X(radialIntensity) X(vignetteOppositeColour) X(vignetteSunColour)
#define RENDERING_FLOAT_FIELDS(X) X(lightMidPoint) X(gradingWetness) X(colourStripeIndex) X(gradingNeutral)
#define SKY_VECTOR_FIELDS(X)                                                                                        \
  X(backgroundColour) X(upperColour) X(hazeSunColour) X(hazeOppColour) X(fogHazeRanges) X(sunColour)                \
  X(sunSpotColourCenter) X(sunSpotColourMid) X(sunSpotColourOut)
#define SKY_FLOAT_FIELDS(X) X(upperColourAngle) X(hazeElevation) X(sunElevation) X(sunSize) X(sunSpotAngle) X(sunDirW)

void RenderingValues::blend(RenderingValues& out, const RenderingValues& a, const RenderingValues& b, float k) {
// Each expansion reads a and b for one field before writing that field, which is what lets out be
// the same object as a or b. The mix overload follows the field's type.
#define BLEND_FIELD(name) out.name = mix(a.name, b.name, k);
#define BLEND_SKY_FIELD(name) out.sky.name = mix(a.sky.name, b.sky.name, k);
  RENDERING_VECTOR_FIELDS(BLEND_FIELD)
  RENDERING_FLOAT_FIELDS(BLEND_FIELD)
  SKY_VECTOR_FIELDS(BLEND_SKY_FIELD)
  SKY_FLOAT_FIELDS(BLEND_SKY_FIELD)
#undef BLEND_FIELD
#undef BLEND_SKY_FIELD
  // The transform blend rebuilds the rotation rows with zero fourth lanes and a unit position
  // lane: the texture offsets and the last row are carried linearly so they survive blending.
  KtMatrix4 rotation;
  Utils::interpolateTransform(rotation, a.projLight, b.projLight, k);
  // Built in a local because out may be a or b: copying a rotation row straight into out.projLight
  // would wipe the fourth lane before the next line reads it.
  KtMatrix4 result;
  for (int i = 0; i < 3; ++i) {
    result.col[i] = rotation.col[i];
    result.col[i].w = mix(a.projLight.col[i].w, b.projLight.col[i].w, k);
  }
  // Texture scale and intensity mix linearly: scales of 0.02 and 0.04 at k = 0.5 give 0.03.
  result.col[3] = mix(a.projLight.col[3], b.projLight.col[3], k);
  out.projLight = result;
}
