// Speed effect, triggered screen effects, extra bloom and the front-end blur.
#include "track/environment/environment_screen_effects.h"

#include "database/driver_database_entries.h"
#include "gamevalues/game_value.h"
#include "gamevalues/game_value_collection.h"
#include "gamevalues/game_value_database.h"
#include "track/environment/rendering_values.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Computes the screen effects that are written into a view's RenderingValues or added to its
// bloom. Speed levels start from built-in defaults, SpeedEffectTable::read lays game values over
// them, evaluate blends them for one speed and applyTo writes the result. A triggered definition
// is laid over what the values already hold, so the base values must be written before
// advanceTriggered or applyTriggered runs. ExtraBloom works on absolute times: start and stop only
// set up a fade, and update moves current along it. FrontendBlur keeps one amount between 0 and 1
// that is stepped by frame time.
const char* const kClassNames[] = {"track_space.Speed reaction.1000cc", "track_space.Speed reaction.2000cc",
                                   "track_space.Speed reaction.3000cc"};
// The order matches the level index in SpeedEffectTable, and evaluate needs the speeds to rise in
// that order. The strings are also the instance names that read looks up.
const char* const kLevelNames[] = {"Speed Min", "Speed Max", "Speed Boosted"};

float lerp(float a, float b, float t) { return a * (1.0f - t) + b * t; }
KtVector4 lerp(const KtVector4& a, const KtVector4& b, float t) {
  return {lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.z, b.z, t), lerp(a.w, b.w, t)};
}

// Reads the field when it exists: a field without a value reads 0, an absent one keeps out.
void readIfPresent(const GameValueCollection& level, const char* field, float& out) {
  if (const GameValueEntry* entry = level.findField(field)) out = EnvironmentValue::number(entry);
}

// A field that holds no value counts as off, as does one whose first word is zero.
bool enabled(const PPDefinitionDatabaseEntry& d, const char* field) {
  const GameValueEntry* entry = d.getField(field);
  return entry->value != nullptr && entry->value->firstWord() != 0;
}
float value(const PPDefinitionDatabaseEntry& d, const char* field) { return EnvironmentValue::number(d.getField(field)); }
float curve(const PPDefinitionDatabaseEntry& d, const char* field, float t) {
  return EnvironmentValue::curve(d.getField(field), t);
}
// max × s + min × (1 − s) with s the timeline at t.
float ranged(const PPDefinitionDatabaseEntry& d, const char* max, const char* min, const char* timeline, float t) {
  const float s = curve(d, timeline, t);
  // With max 4, min 2 and a timeline reading of 0.25 this gives 4 × 0.25 + 2 × 0.75 = 2.5.
  return value(d, max) * s + value(d, min) * (1.0f - s);
}

// The effect at t of its duration, laid over values with envelope weight w.
void applyDefinition(const PPDefinitionDatabaseEntry& d, RenderingValues& values, float t, float w, uint8_t& ripple) {
  // Tone mapping replaces the values outright. The weight w is not used here, so the change is at
  // full strength from the first frame of the effect to its last.
  if (enabled(d, "Tone mapping.Enabled")) {
    values.luminanceParams = {value(d, "Tone mapping.Luminance Start"), value(d, "Tone mapping.Luminance End"),
                              value(d, "Tone mapping.Middle Grey Min"), value(d, "Tone mapping.Middle Grey Max")};
    values.eyeAdaption = ktVector4Splat(value(d, "Tone mapping.Eye Adaption"));
    values.retinaRecovery = ktVector4Splat(value(d, "Tone mapping.Retina Recovery"));
    values.bloomThreshold = ktVector4Splat(value(d, "Tone mapping.Bloom Threshold"));
    values.blurScales = {value(d, "Tone mapping.Narrow Bloom Scale"), value(d, "Tone mapping.Broad Bloom Scale"), 1.0f, 1.0f};
  }
  if (enabled(d, "Vignette.Enabled")) {
    KtVector4 colour = EnvironmentValue::colour(d.getField("Vignette.Colour"));
    // The timeline scales only the alpha. The blend by w below then fades the whole colour in from
    // whatever vignette is already there, such as that of the speed effect.
    colour.w *= curve(d, "Vignette.Intensity timeline", t);
    const KtVector4 aperture = {
        ranged(d, "Vignette.Start Fade Max", "Vignette.Start Fade Min", "Vignette.Start Fade timeline", t),
        ranged(d, "Vignette.End Fade Max", "Vignette.End Fade Min", "Vignette.End Fade timeline", t), 0.0f, 0.0f};
    values.vignetteColour = lerp(values.vignetteColour, colour, w);
    values.vignetteAperture = lerp(values.vignetteAperture, aperture, w);
  }
  if (enabled(d, "Warp.Enabled")) {
    const float k = curve(d, "Warp.Warp timeline", t);
    // The timeline moves the strength between the two settings: k = 1 gives WarpOut alone, k = 0
    // gives WarpIn alone. Like tone mapping, warp overwrites without w.
    values.warpEffect = {value(d, "Warp.Start Fade"), value(d, "Warp.End Fade"),
                         value(d, "Warp.WarpOut Strength") * k + value(d, "Warp.WarpIn Strength") * (1.0f - k), 0.0f};
  }
  if (enabled(d, "Ripple.Enabled")) {
    values.rippleEffect = {value(d, "Ripple.Start Fade"), value(d, "Ripple.End Fade"), value(d, "Ripple.Frequency"),
                           value(d, "Ripple.Speed")};
    values.rippleEffect2 = {value(d, "Ripple.Distortion"), curve(d, "Ripple.Intensity", t), value(d, "Ripple.Brightness"), 0.0f};
    // The flag is only ever raised here. A definition without ripple leaves it as it was, and
    // ScreenEffectView::clear lowers it.
    ripple = 1;
  }
  if (enabled(d, "RadialBlur.Enabled")) {
    const float step = ranged(d, "RadialBlur.Blur step Max", "RadialBlur.Blur stepMin", "RadialBlur.Blur step timeline", t);
    const KtVector4 aperture = {
        ranged(d, "RadialBlur.Blur Start Fade Max", "RadialBlur.Blur Start Fade Min", "RadialBlur.Blur Start Fade timeline", t),
        ranged(d, "RadialBlur.Blur End Fade Max", "RadialBlur.Blur End Fade Min", "RadialBlur.Blur End Fade timeline", t),
        0.0f, 0.0f};
    values.radialAperture = lerp(values.radialAperture, aperture, w);
    // Both radius scales blend towards the same step, but each from its own old value, so they can
    // differ until w reaches 1.
    values.radialRadiusScale = lerp(values.radialRadiusScale, ktVector4Splat(step), w);
    values.radialRadiusScale2 = lerp(values.radialRadiusScale2, ktVector4Splat(step), w);
    values.radialIntensity = lerp(values.radialIntensity, ktVector4Splat(curve(d, "RadialBlur.Blur Intensity timeline", t)), w);
  }
}

// Trapezoid weight over normalised time: it rises over the first fifth, stays at 1, and falls over
// the last fifth. For example t = 0.1 gives 0.5, t = 0.9 gives -0.1 / -0.2 = 0.5, and t = 1 gives
// 0, so the weighted parts end without a jump.
float envelope(float t) {
  if (t < 0.2f) return t / 0.2f;
  if (t > 0.8f) return (t - 1.0f) / -0.2f;
  return 1.0f;
}

} // namespace

SpeedEffectLevel SpeedEffectLevel::mix(const SpeedEffectLevel& a, const SpeedEffectLevel& b, float t) {
  // Copying a first carries over the name. Every number is then overwritten, so a numeric field
  // added to the struct must be added below too or it will stay at a's value.
  SpeedEffectLevel out = a;
  out.speed = lerp(a.speed, b.speed, t);
  for (int i = 0; i < 2; ++i) {
    out.vignetteFades[i] = lerp(a.vignetteFades[i], b.vignetteFades[i], t);
    out.blurFades[i] = lerp(a.blurFades[i], b.blurFades[i], t);
  }
  out.vignetteIntensity = lerp(a.vignetteIntensity, b.vignetteIntensity, t);
  out.blurStep = lerp(a.blurStep, b.blurStep, t);
  out.secondBlurStep = lerp(a.secondBlurStep, b.secondBlurStep, t);
  out.blurIntensity = lerp(a.blurIntensity, b.blurIntensity, t);
  out.boostFactor = lerp(a.boostFactor, b.boostFactor, t);
  return out;
}

void SpeedEffectLevel::applyTo(RenderingValues& values) const {
  values.vignetteAperture = {vignetteFades[0], vignetteFades[1], 0.0f, 0.0f};
  // The vignette is always black here. Its strength travels in the alpha, which is also where
  // applyDefinition puts its intensity.
  values.vignetteColour = {0.0f, 0.0f, 0.0f, vignetteIntensity};
  values.radialAperture = {blurFades[0], blurFades[1], 0.0f, 0.0f};
  values.radialRadiusScale = ktVector4Splat(blurStep);
  values.radialRadiusScale2 = ktVector4Splat(secondBlurStep);
  values.radialIntensity = ktVector4Splat(blurIntensity);
}

SpeedEffectTable::SpeedEffectTable() {
  struct Default {
    float speed, vignette[2], intensity, blur[2], step, blurIntensity;
  };
  static const Default kDefaults[] = {{0.0f, {0.7f, 1.3f}, 0.1f, {0.4f, 1.1f}, 2.0f, 0.6f},
                                      {50.0f, {0.6f, 1.3f}, 0.2f, {0.3f, 1.0f}, 3.0f, 0.8f},
                                      {200.0f, {0.5f, 1.3f}, 0.3f, {0.2f, 0.9f}, 4.0f, 0.9f}};
  // All classes get the same defaults, so the class blend changes nothing until read has loaded
  // values that differ.
  for (auto& row : levels) {
    for (uint32_t j = 0; j < kLevels; ++j) {
      SpeedEffectLevel& level = row[j];
      const Default& d = kDefaults[j];
      std::snprintf(level.name, sizeof(level.name), "%s", kLevelNames[j]);
      level.speed = d.speed;
      level.vignetteFades[0] = d.vignette[0], level.vignetteFades[1] = d.vignette[1];
      level.vignetteIntensity = d.intensity;
      level.blurFades[0] = d.blur[0], level.blurFades[1] = d.blur[1];
      // Both steps share one default. They part only when the game values give "Second Blur Step"
      // a number of its own.
      level.blurStep = level.secondBlurStep = d.step;
      level.blurIntensity = d.blurIntensity;
    }
  }
}

void SpeedEffectTable::read() {
  const GameValueDatabase* database = GameValueDatabase::instance();
  // Without a database the levels keep the numbers they already have.
  if (database == nullptr) return;
  for (uint32_t c = 0; c < kClasses; ++c) {
    GameValueCollection collection(database, kClassNames[c], "SpeedPPDefinition");
    char key[160];
    std::snprintf(key, sizeof(key), "%s.%s", kClassNames[c], "Tailwind Boost");
    // The boost belongs to the class, not to a level, under a key such as "track_space.Speed
    // reaction.1000cc.Tailwind Boost". When the key is absent, 1 leaves the speed unscaled.
    const float boost = database->hasValue(key) ? EnvironmentValue::number(database->lookup(key)) : 1.0f;
    for (uint32_t j = 0; j < kLevels; ++j) {
      SpeedEffectLevel& level = levels[c][j];
      // Set before the instance check, so a level without an instance still gets the class's
      // boost. evaluate relies on this when it takes the factor from the first level alone.
      level.boostFactor = boost;
      uint8_t found = 0;
      const GameValueCollection instance = collection.findInstanceByName(kLevelNames[j], &found);
      if (found == 0) continue;
      readIfPresent(instance, "Speed", level.speed);
      readIfPresent(instance, "Vignette.Start fade", level.vignetteFades[0]);
      readIfPresent(instance, "Vignette.End fade", level.vignetteFades[1]);
      readIfPresent(instance, "Vignette.Intensity", level.vignetteIntensity);
      readIfPresent(instance, "Blur.Start fade", level.blurFades[0]);
      readIfPresent(instance, "Blur.End fade", level.blurFades[1]);
      readIfPresent(instance, "Blur.Blur Step", level.blurStep);
      readIfPresent(instance, "Blur.Second Blur Step", level.secondBlurStep);
      readIfPresent(instance, "Blur.Intensity", level.blurIntensity);
    }
  }
}

SpeedEffectLevel SpeedEffectTable::evaluate(float speed, float classBlend) const {
  // Only the lowest and highest classes take part; the middle one is read but unused.
  SpeedEffectLevel blended[kLevels];
  for (uint32_t j = 0; j < kLevels; ++j) blended[j] = SpeedEffectLevel::mix(levels[0][j], levels[kClasses - 1][j], classBlend);
  const float b = blended[0].boostFactor;
  // A factor of 0 means no scaling. Multiplying by it would pin every speed to the lowest level.
  const float s = b != 0.0f ? speed * b : speed;
  // Speeds outside the table take the end level as it is, so nothing is extrapolated.
  if (s <= blended[0].speed) return blended[0];
  if (s >= blended[kLevels - 1].speed) return blended[kLevels - 1];
  for (uint32_t j = 0; j + 1 < kLevels; ++j) {
    if (s < blended[j].speed || s >= blended[j + 1].speed) continue;
    const float span = blended[j + 1].speed - blended[j].speed;
    // With the default levels and a boost of 1, speed 100 lies between 50 and 200, so t = 50 / 150
    // = 1/3 and the vignette intensity is 0.2 + 0.1 / 3, about 0.233. A speed of exactly 50 falls
    // in the upper pair with t = 0, which gives the middle level.
    return SpeedEffectLevel::mix(blended[j], blended[j + 1], span > 0.0f ? (s - blended[j].speed) / span : 0.0f);
  }
  return blended[kLevels - 1];
}

const char* ExtraBloom::presetName(int32_t preset) {
  // The order must follow the Preset enum. The names are also the instance names that read
  // searches for, so changing one breaks the lookup of its preset.
  static const char* const kNames[] = {"Off", "BottleRocket", "Boost", "Teleport"};
  return preset >= 0 && preset < kPresetCount ? kNames[preset] : "";
}

void ExtraBloom::read() {
  const GameValueDatabase* database = GameValueDatabase::instance();
  // presetValues picks the handles by position in this list, which differs from the field order of
  // ExtraBloomValues. Change both together.
  static const char* const kFields[] = {"bloomScale", "thresholdChange", "fadeOnTime", "holdOnTime", "fadeOffTime"};
  GameValueCollection collection(database, "track_extra_bloom", "ExtraBloom");
  for (int32_t p = 0; p < kPresetCount; ++p) {
    // A missing instance gives handles without values: its numbers read 0.
    const GameValueCollection instance =
        database != nullptr ? collection.findInstanceByName(presetName(p)) : GameValueCollection::initInvalid(database);
    for (uint32_t f = 0; f < 5; ++f) m_presets[p][f] = database != nullptr ? instance.getField(kFields[f]) : nullptr;
  }
}

// The numbers are fetched through the handles at each call. start keeps a copy in target, so a
// value changed later shows only from the next start.
ExtraBloomValues ExtraBloom::presetValues(int32_t preset) const {
  ExtraBloomValues v;
  if (preset < 0 || preset >= kPresetCount) return v;
  const GameValueEntry* const* f = m_presets[preset];
  v.bloomScale = EnvironmentValue::number(f[0]);
  v.thresholdChange = EnvironmentValue::number(f[1]);
  v.fadeOnTime = EnvironmentValue::number(f[2]);
  v.holdOnTime = EnvironmentValue::number(f[3]);
  v.fadeOffTime = EnvironmentValue::number(f[4]);
  return v;
}

void ExtraBloom::start(int32_t preset, float duration, double now) {
  if (preset < 0 || preset >= kPresetCount) return;
  // Fading from the present state lets one surge take over from another halfway without a jump in
  // brightness.
  from = current;
  target = presetValues(preset);
  active = preset;
  startTime = now;
  endTime = now + (duration > -1.0f ? duration : target.fadeOnTime);
}

void ExtraBloom::stop(int32_t preset, double now) {
  // A late stop for a preset that has since been replaced does nothing, so it can't cut off the
  // newer one.
  if (preset == active) fadeToOff(now);
}

void ExtraBloom::fadeToOff(double now) {
  from = current;
  target = presetValues(kOff);
  active = kOff;
  startTime = now;
  // The length comes from the surge that is ending, whose times update has copied into current.
  // Only a fade-off time of -1 or less falls back on the fade-on time of "Off".
  endTime = now + (current.fadeOffTime > -1.0f ? current.fadeOffTime : target.fadeOnTime);
}

void ExtraBloom::update(double now) {
  // Covers the fade and then the hold. With a start at 10, a fade of 0.5 and a hold of 1, the
  // update at 10.25 has u = 0.5, updates from 10.5 to 11.5 stay at the target, and the next one
  // begins the fade to off.
  if (now <= endTime + current.holdOnTime) {
    const double span = endTime - startTime;
    const float left = span > 0.0 ? static_cast<float>((endTime - now) / span) : 0.0f;
    // Past endTime the remaining share turns negative. The clamp holds u at 1 so that the target
    // isn't overshot during the hold.
    const float u = 1.0f - std::clamp(left, 0.0f, 1.0f);
    current.bloomScale = target.bloomScale * u + from.bloomScale * (1.0f - u);
    current.thresholdChange = target.thresholdChange * u + from.thresholdChange * (1.0f - u);
    // The times are copied, not blended: the hold test above and fadeToOff need the running
    // preset's real durations.
    current.holdOnTime = target.holdOnTime;
    current.fadeOffTime = target.fadeOffTime;
    current.fadeOnTime = target.fadeOnTime;
  } else if (active != kOff) {
    fadeToOff(now);
  } else {
    from = current;
    startTime = endTime = now;
    current = {};
  }
}

void ExtraBloom::resetToOff(double now) {
  from = current;
  active = kOff;
  startTime = endTime = now;
  current = {};
}

void ScreenEffectView::clear() {
  triggered = nullptr;
  elapsed = 0.0f;
  rippleActive = 0;
  speed = {};
}

void ScreenEffectView::advanceTriggered(RenderingValues& values, float dt) {
  if (triggered == nullptr) return;
  elapsed += dt;
  const float duration = value(*triggered, "Duration");
  // A duration of 0 or less yields 2, which is past the end, so the effect is dropped at once
  // without a division by zero.
  const float t = duration > 0.0f ? elapsed / duration : 2.0f;
  if (t > 1.0f) {
    triggered = nullptr;
    elapsed = 0.0f;
    return;
  }
  applyDefinition(*triggered, values, t, envelope(t), rippleActive);
}

void ScreenEffectView::applyTriggered(RenderingValues& values) const {
  if (triggered == nullptr) return;
  const float duration = value(*triggered, "Duration");
  const float t = duration > 0.0f ? elapsed / duration : 2.0f;
  if (t > 1.0f) return;
  // A local copy takes the ripple flag, because this const method must leave the view's state
  // alone.
  uint8_t ripple = rippleActive;
  applyDefinition(*triggered, values, t, envelope(t), ripple);
}

void FrontendBlur::step(float dt) {
  // Moves at one unit per second if dt is in seconds. From 0.99 towards 1 with dt 0.03 it reaches
  // 1.02, is cut back to 1 below, and then rests because it equals the target.
  if (amount != target) amount = amount >= target ? amount - dt : amount + dt;
  // Landing exactly on a target of 0 ends the blur as falling below it does (else it stayed on).
  if (amount < 0.0f || (amount == 0.0f && target <= 0.0f)) {
    amount = 0.0f;
    active = false;
  } else if (amount > 1.0f) {
    amount = 1.0f;
  }
}
