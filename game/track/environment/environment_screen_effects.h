// The screen effects laid over the rendering values of a view: the speed effect (vignette and
// radial blur growing with the viewed kart's speed), the triggered screen effect of a
// post-process definition, extra bloom surges and the front-end and pause blur.
#pragma once

#include "base/math/kt_vector4.h"

#include <cstdint>

class PPDefinitionDatabaseEntry;
struct GameValueEntry;
struct RenderingValues;

struct SpeedEffectLevel {
  char name[32] = {};
  float speed = 0.0f;
  float vignetteFades[2] = {};
  float vignetteIntensity = 0.0f;
  float blurFades[2] = {};
  float blurStep = 0.0f;
  float secondBlurStep = 0.0f;
  float blurIntensity = 0.0f;
  float boostFactor = 1.0f;

  // a × (1 − t) + b × t for every number; the name is a's.
  static SpeedEffectLevel mix(const SpeedEffectLevel& a, const SpeedEffectLevel& b, float t);
  // Writes the vignette aperture and colour, the radial aperture, both radius scales and the
  // radial intensity of values.
  void applyTo(RenderingValues& values) const;
};

// The three speed levels ("Speed Min", "Speed Max", "Speed Boosted") of the three engine classes.
struct SpeedEffectTable {
  static constexpr uint32_t kClasses = 3;
  static constexpr uint32_t kLevels = 3;
  SpeedEffectLevel levels[kClasses][kLevels];

  SpeedEffectTable();
  // Reads "track_space.Speed reaction.<class>" from the process's game values: a field that is
  // absent keeps its value, one without a value reads 0.
  void read();
  // The values for speed (before the boost factor) at class blend c between the lowest and the
  // highest class.
  SpeedEffectLevel evaluate(float speed, float classBlend) const;
};

struct ExtraBloomValues {
  float bloomScale = 0.0f;
  float thresholdChange = 0.0f;
  float holdOnTime = 0.0f;
  float fadeOffTime = 0.0f;
  float fadeOnTime = 0.0f;
};

class ExtraBloom {
public:
  enum Preset : int32_t { kOff, kBottleRocket, kBoost, kTeleport, kPresetCount };
  static const char* presetName(int32_t preset);

  // The presets' handles from the collection ("track_extra_bloom", "ExtraBloom").
  void read();
  // The preset's values now (0 for handles that hold no value).
  ExtraBloomValues presetValues(int32_t preset) const;
  // duration −1: the preset's fadeOnTime.
  void start(int32_t preset, float duration, double now);
  // Fades to "Off" only when preset is the running one.
  void stop(int32_t preset, double now);
  void update(double now);
  void resetToOff(double now);

  ExtraBloomValues current, from, target;
  double startTime = 0.0;
  double endTime = 0.0;
  int32_t active = kOff;

private:
  void fadeToOff(double now);
  const GameValueEntry* m_presets[kPresetCount][5] = {};
};

// A view's speed effect and triggered effect.
struct ScreenEffectView {
  SpeedEffectLevel speed;
  const PPDefinitionDatabaseEntry* triggered = nullptr;
  float elapsed = 0.0f;
  uint8_t rippleActive = 0;

  void clear();
  // Advances the triggered effect by dt and lays it over values; ends it once past its duration.
  void advanceTriggered(RenderingValues& values, float dt);
  // Lays the triggered effect over values at the current time without advancing it.
  void applyTriggered(RenderingValues& values) const;
};

// Front-end blur: amount moves by dt towards the target while active in the front end.
struct FrontendBlur {
  bool active = false;
  float amount = 0.0f;
  float target = 0.0f;
  // Steps the amount (front end only); clears active when it falls below 0.
  void step(float dt);
};
