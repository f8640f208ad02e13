// Smoothed values tuned from game values, and the scalar and vector control-parameter bindings.
#include "ui/utils/smoothed_value.h"

#include "base/core/kt_string.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "logic/animation/kt_morpheme_component.h"

#include <algorithm>
#include <cmath>

namespace {
// Indexed by Handle, so the order must match that enum: refresh picks its settings by those
// indices, and a swapped pair would load one setting into another's field.
const char* const kHandleNames[SmoothedValue::kHandleCount] = {
    "minInput",    "maxInput",          "minOutput",         "maxOutput", "smoothing", "default",   "renderGraph",
    "renderGraphInput", "renderGraphOutput", "graphPosX", "graphPosY", "graphSizeX", "graphSizeY"};

// An entry without a value (or of another type) reads 0.
float readNumber(const GameValueEntry* entry) {
  const GameValue* value = entry != nullptr ? entry->value : nullptr;
  if (value == nullptr) return 0.0f;
  // Integer game values are accepted too, so a setting stored as 1 reads the same as 1.0.
  if (value->getType() == GameValueType::kInt) return static_cast<float>(GameValueInt::read(value));
  if (value->getType() == GameValueType::kFloat) return GameValueFloat::read(value);
  return 0.0f;
}
} // namespace

void SmoothedValue::bindGameValues(const char* prefix) {
  for (uint32_t i = 0; i < kHandleCount; ++i) {
    char name[128];
    (void)KtString::format(name, sizeof(name), "%s.%s", prefix != nullptr ? prefix : "", kHandleNames[i]);
    handles[i] = GameValueDatabase::findValue(name);
  }
  // The order matters: reset copies defaultValue into current, and refresh is what loads it from
  // the game values.
  refresh();
  reset();
}

// The handles are left alone, so if a default handle was bound earlier, the next update reads the
// settings from the game values again.
void SmoothedValue::setSettings(float smoothingRate, float defaultSetting, float minIn, float maxIn, float minOut,
                                float maxOut) {
  smoothing = smoothingRate;
  defaultValue = defaultSetting;
  minInput = minIn;
  maxInput = maxIn;
  minOutput = minOut;
  maxOutput = maxOut;
  reset();
}

void SmoothedValue::refresh() {
  // The default handle stands for the whole set. Without it the settings given through setSettings
  // stay in force; with it, any other handle that was not found reads as 0.
  if (handles[kDefault] == nullptr) return;
  smoothing = readNumber(handles[kSmoothing]);
  defaultValue = readNumber(handles[kDefault]);
  minInput = readNumber(handles[kMinInput]);
  maxInput = readNumber(handles[kMaxInput]);
  minOutput = readNumber(handles[kMinOutput]);
  maxOutput = readNumber(handles[kMaxOutput]);
}

// The settings are reread on each call, so a changed game value acts on this very step. With
// current 2, target 10, smoothing 4 and dt 0.125, half of the difference is covered: current
// becomes 6, then 8.
void SmoothedValue::update(float target, float dt) {
  refresh();
  current = enabled != 0 ? current + dt * smoothing * (target - current) : target;
}

// An output range may run downwards: with input 0..50, output 1..0 and current 10, a is 0.2 and
// the result 0.8. Inputs outside the range stop at its ends.
float SmoothedValue::getValue() const {
  if (enabled == 0) return current;
  // The test below is written as "not greater than zero" so that a NaN range, for which every
  // ordered comparison is false, also ends in minOutput.
  const float range = maxInput - minInput;
  // an empty range (missing game values give one) would write NaN to the network
  if (!(std::fabs(range) > 0.0f)) return minOutput;
  const float a = std::clamp((current - minInput) / range, 0.0f, 1.0f);
  return minOutput + a * (maxOutput - minOutput);
}

// The name is resolved once and later writes use the id. The bind methods call this first, because
// their closing apply already writes through component.
void ControlParameterBinding::find(KtMorphemeComponent* network, const char* name) {
  component = network;
  parameterId = network != nullptr ? network->findControlParameter(name) : kNone;
}

// Jumps to the default without smoothing and sends it out at once, rather than at the next update.
void ScalarControlBinding::reset() {
  value.reset();
  apply();
}

// Does nothing without a network, so a binding whose component is null can still be updated and
// keeps its smoothing state.
void ScalarControlBinding::apply() {
  if (component != nullptr) component->setControlParameter(parameterId, value.getValue());
}

void ScalarControlBinding::bind(KtMorphemeComponent* network, const char* name, const char* prefix) {
  find(network, name);
  value.bindGameValues(prefix);
  // bindGameValues has already put current at the default, so the network starts from the mapped
  // default instead of whatever the parameter held.
  apply();
}

void ScalarControlBinding::bindWithSettings(KtMorphemeComponent* network, const char* name, float smoothingRate,
                                            float defaultValue, float minIn, float maxIn, float minOut, float maxOut) {
  find(network, name);
  value.setSettings(smoothingRate, defaultValue, minIn, maxIn, minOut, maxOut);
  reset();
}

void ScalarControlBinding::bindDefault(KtMorphemeComponent* network, const char* name, bool enabled) {
  find(network, name);
  value.setSettings(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f);
  // setSettings does not touch this flag, and apply depends on it through getValue, so it is set
  // between the two.
  value.enabled = enabled ? 1 : 0;
  apply();
}

// The immediate path leaves value.current where it was; a later smoothed update starts from there
// and not from the target written here.
void ScalarControlBinding::update(float target, float dt, bool immediate) {
  if (immediate) {
    if (component != nullptr) component->setControlParameter(parameterId, target);
    return;
  }
  value.update(target, dt);
  apply();
}

void VectorControlBinding::reset() {
  value.reset();
  apply();
}

// Sends vector, not value: the smoothed number reaches the network only after updateLane has
// stored it in one of the components.
void VectorControlBinding::apply() {
  if (component != nullptr) component->setControlParameterVector(parameterId, KtVector3{vector.x, vector.y, vector.z, 0.0f});
}

void VectorControlBinding::bind(KtMorphemeComponent* network, const char* name, const char* prefix) {
  find(network, name);
  value.bindGameValues(prefix);
  apply();
}

void VectorControlBinding::bindWithSettings(KtMorphemeComponent* network, const char* name, float smoothingRate,
                                            float defaultValue, float minIn, float maxIn, float minOut, float maxOut) {
  find(network, name);
  value.setSettings(smoothingRate, defaultValue, minIn, maxIn, minOut, maxOut);
  reset();
}

void VectorControlBinding::bindDefault(KtMorphemeComponent* network, const char* name, bool enabled) {
  find(network, name);
  value.setSettings(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f);
  value.enabled = enabled ? 1 : 0;
  apply();
}

void VectorControlBinding::update(const KtVector4& target, float dt, bool immediate) {
  if (!immediate) {
    updateX(target, dt);
    return;
  }
  // Neither vector nor value takes this target, so a later apply sends the vector from the last
  // smoothed update.
  if (component != nullptr) component->setControlParameterVector(parameterId, KtVector3{target.x, target.y, target.z, 0.0f});
}

// The lane must be 0, 1 or 2. All three share one smoothed value, so changing lanes goes on from
// the previous lane's current. With target (4, 5, 6), lane 1, current 1, smoothing 1 and dt 0.5,
// current becomes 3; input 0..10 mapped to 0..1 makes that 0.3, and (4, 0.3, 6) is written.
void VectorControlBinding::updateLane(const KtVector4& target, float dt, int lane) {
  const float lanes[3] = {target.x, target.y, target.z};
  value.update(lanes[lane], dt);
  vector = {target.x, target.y, target.z, 0.0f};
  // Taken as pointers so the lane index can pick the component. The smoothed write has to follow
  // the assignment above, which fills all three with raw values.
  float* out[3] = {&vector.x, &vector.y, &vector.z};
  *out[lane] = value.getValue();  // the raw lane while disabled: update set current to it
  apply();
}
