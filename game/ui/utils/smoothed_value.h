// Smoothed values and the bindings that drive an animation network's control parameters with
// them: a raw input smoothed over time, mapped from an input range to an output range, tuned
// from game values named after a prefix.
#pragma once

#include "base/math/kt_vector4.h"

#include <cstdint>

class KtMorphemeComponent;
struct GameValueEntry;

class SmoothedValue {
public:
  // The handles, in order, named "<prefix>.<name>"; the last seven serve a debug graph.
  enum Handle : uint32_t {
    kMinInput, kMaxInput, kMinOutput, kMaxOutput, kSmoothing, kDefault,
    kRenderGraph, kRenderGraphInput, kRenderGraphOutput, kGraphPosX, kGraphPosY, kGraphSizeX, kGraphSizeY,
    kHandleCount
  };

  virtual ~SmoothedValue() = default;
  // Finds the thirteen handles and takes the six settings from them (then resets).
  void bindGameValues(const char* prefix);
  // Stores the settings, then resets.
  void setSettings(float smoothingRate, float defaultValue, float minIn, float maxIn, float minOut, float maxOut);
  void reset() { current = defaultValue; }
  // Rereads the settings when bound to game values, then moves current towards target by
  // dt x smoothing of the way (straight to it while disabled).
  void update(float target, float dt);
  // current mapped from the input range to the output range while enabled, else current. An
  // empty or undefined input range gives minOutput.
  float getValue() const;

  float current = 0.0f;
  float smoothing = 1.0f;
  float defaultValue = 0.0f;
  float minInput = 0.0f;
  float maxInput = 1.0f;
  float minOutput = 0.0f;
  float maxOutput = 1.0f;
  uint8_t enabled = 1;
  const GameValueEntry* handles[kHandleCount] = {};

private:
  void refresh();
};

// A control parameter of an animation network; writes to kNone are ignored by the network.
class ControlParameterBinding {
public:
  static constexpr uint16_t kNone = 0xFFFF;
  virtual ~ControlParameterBinding() = default;

  uint16_t parameterId = kNone;
  KtMorphemeComponent* component = nullptr;

protected:
  void find(KtMorphemeComponent* network, const char* name);
};

// A float parameter driven through a smoothed value.
class ScalarControlBinding : public ControlParameterBinding {
public:
  void reset();
  void setEnabled(bool flag) { value.enabled = flag ? 1 : 0; }
  // Writes getValue to the parameter.
  void apply();
  // Tuned from the prefix's game values.
  void bind(KtMorphemeComponent* network, const char* name, const char* prefix);
  void bindWithSettings(KtMorphemeComponent* network, const char* name, float smoothingRate, float defaultValue,
                        float minIn, float maxIn, float minOut, float maxOut);
  // Smoothing 1, default 0, ranges 0..1, enabled as given.
  void bindDefault(KtMorphemeComponent* network, const char* name, bool enabled);
  // immediate: the raw target is written and the value stays; else smoothed, then applied.
  void update(float target, float dt, bool immediate);

  SmoothedValue value;
};

// A vector parameter: one chosen component of the target goes through the smoothed value, the
// others pass as they are.
class VectorControlBinding : public ControlParameterBinding {
public:
  void reset();
  void setEnabled(bool flag) { value.enabled = flag ? 1 : 0; }
  // Writes vector to the parameter.
  void apply();
  void bind(KtMorphemeComponent* network, const char* name, const char* prefix);
  void bindWithSettings(KtMorphemeComponent* network, const char* name, float smoothingRate, float defaultValue,
                        float minIn, float maxIn, float minOut, float maxOut);
  void bindDefault(KtMorphemeComponent* network, const char* name, bool enabled);
  // immediate: the target is written as it is; else its x is smoothed (see updateX).
  void update(const KtVector4& target, float dt, bool immediate);
  void updateX(const KtVector4& target, float dt) { updateLane(target, dt, 0); }
  void updateY(const KtVector4& target, float dt) { updateLane(target, dt, 1); }
  void updateZ(const KtVector4& target, float dt) { updateLane(target, dt, 2); }

  SmoothedValue value;
  KtVector4 vector = {0.0f, 0.0f, 0.0f, 0.0f};

private:
  void updateLane(const KtVector4& target, float dt, int lane);
};
