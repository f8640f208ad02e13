// Bindings of game values to an animation network's control parameters: a curve that smooths a
// target and maps it through an input and output range, optionally tuned from game values.
#pragma once

#include "base/math/kt_vector4.h"

#include <cstdint>

class KtMorphemeComponent;
struct GameValueEntry;

// current moves toward a target by smoothing; the output maps current from the input range to
// the output range while enabled.
struct AnimValueCurve {
  enum Value : uint32_t { kMinInput, kMaxInput, kMinOutput, kMaxOutput, kSmoothing, kDefault, kValueCount = 13 };

  // Finds "<prefix>.minInput", ".maxInput", ".minOutput", ".maxOutput", ".smoothing", ".default".
  void bindValues(const char* prefix);
  // Rereads the bound game values (a missing one keeps its field).
  void refresh();
  // current, or, while enabled, minOutput + clamp((current - minInput) / (maxInput - minInput),
  // 0, 1) x (maxOutput - minOutput); an empty input range reads as its lower end.
  float getOutput() const;

  float current = 0.0f;
  float smoothing = 1.0f;
  float defaultValue = 0.0f;
  float minInput = 0.0f, maxInput = 1.0f;
  float minOutput = 0.0f, maxOutput = 1.0f;
  uint8_t enabled = 1;
  const GameValueEntry* values[kValueCount] = {};
};

// One float control parameter of a network driven through a curve.
struct AnimControlBinding {
  static constexpr uint16_t kNone = 0xFFFF;

  // Finds the control (kNone when absent), sets the curve's enabled flag and writes the output.
  void bind(KtMorphemeComponent* network, const char* control, bool enabled);
  // The same with the curve tuned from the prefix's game values; current starts at the default.
  void bindTweakable(KtMorphemeComponent* network, const char* control, const char* prefix);
  void setEnabled(bool flag) { curve.enabled = flag ? 1 : 0; }
  // immediate: the raw target goes to the network and the curve stays; else current moves by
  // dt x smoothing of the difference (straight to target when disabled) and the output goes out.
  void setValue(float target, float dt, bool immediate);

  uint16_t id = kNone;
  KtMorphemeComponent* network = nullptr;
  AnimValueCurve curve;

private:
  void write(float value);
};

// The same for a vector control parameter, each lane through the one curve's smoothing.
struct AnimVectorControlBinding {
  void bind(KtMorphemeComponent* network, const char* control, bool enabled);
  void setValue(const KtVector4& target, float dt, bool immediate);

  uint16_t id = AnimControlBinding::kNone;
  KtMorphemeComponent* network = nullptr;
  KtVector4 current{0.0f, 0.0f, 0.0f, 0.0f};
  AnimValueCurve curve;

private:
  void write(const KtVector4& value);
};
