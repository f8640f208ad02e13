// Curves and control bindings between game values and a network's control parameters.
#include "ui/utils/anim_control_binding.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "logic/animation/kt_morpheme_component.h"

#include <algorithm>
#include <cstdio>

namespace {
// The order is shared with the Value enum and with the fields array in refresh, which pair up by
// index. A name added here needs the same position in both. These six fill the first six of the
// thirteen slots in values; the others stay null.
const char* const kValueNames[] = {"minInput", "maxInput", "minOutput", "maxOutput", "smoothing", "default"};

// Returns false and leaves out untouched when there is no entry, no value or another type, which
// is how refresh keeps a field's earlier setting.
bool readNumber(const GameValueEntry* entry, float& out) {
  const GameValue* value = entry != nullptr ? entry->value : nullptr;
  if (value == nullptr) return false;
  if (value->getType() == GameValueType::kInt) out = static_cast<float>(GameValueInt::read(value));
  else if (value->getType() == GameValueType::kFloat) out = GameValueFloat::read(value);
  else return false;
  return true;
}
} // namespace

// Only the entries are looked up here, so refresh can reread their numbers without searching by
// name again. A null prefix gives names such as ".minInput".
void AnimValueCurve::bindValues(const char* prefix) {
  for (uint32_t i = 0; i < sizeof(kValueNames) / sizeof(kValueNames[0]); ++i) {
    char name[128];
    std::snprintf(name, sizeof(name), "%s.%s", prefix != nullptr ? prefix : "", kValueNames[i]);
    values[i] = GameValueDatabase::findValue(name);
  }
}

void AnimValueCurve::refresh() {
  float* fields[] = {&minInput, &maxInput, &minOutput, &maxOutput, &smoothing, &defaultValue};
  for (uint32_t i = 0; i < sizeof(fields) / sizeof(fields[0]); ++i) (void)readNumber(values[i], *fields[i]);
}

// With input 10..20, output 2..4 and current 15, u is 0.5 and the result 3; a current of 25 clamps
// u to 1 and gives 4. A reversed input range also works, since the difference and the range change
// sign together.
float AnimValueCurve::getOutput() const {
  if (enabled == 0) return current;
  const float range = maxInput - minInput;
  // an empty input range would divide by zero: it reads as its lower end
  const float u = range != 0.0f ? std::clamp((current - minInput) / range, 0.0f, 1.0f) : 0.0f;
  return minOutput + u * (maxOutput - minOutput);
}

void AnimControlBinding::bind(KtMorphemeComponent* net, const char* control, bool enabled) {
  network = net;
  id = net != nullptr ? net->findControlParameter(control) : kNone;
  // Set before the write, because getOutput chooses between the raw and the mapped value by this
  // flag.
  curve.enabled = enabled ? 1 : 0;
  write(curve.getOutput());
}

void AnimControlBinding::bindTweakable(KtMorphemeComponent* net, const char* control, const char* prefix) {
  network = net;
  id = net != nullptr ? net->findControlParameter(control) : kNone;
  curve.enabled = 1;
  curve.bindValues(prefix);
  // Has to run before current is set: it loads the defaultValue that the next line copies.
  curve.refresh();
  curve.current = curve.defaultValue;
  write(curve.getOutput());
}

// An immediate value bypasses current, so the next smoothed call continues from where smoothing
// last stood, not from the value just written.
void AnimControlBinding::setValue(float target, float dt, bool immediate) {
  if (immediate) {
    write(target);
    return;
  }
  curve.refresh();
  // With current 0, target 10, smoothing 5 and dt 0.1, the step is half of the difference: current
  // becomes 5, then 7.5 on the next call.
  curve.current = curve.enabled != 0 ? curve.current + dt * curve.smoothing * (target - curve.current) : target;
  write(curve.getOutput());
}

void AnimControlBinding::write(float value) {
  if (network != nullptr) network->setControlParameter(id, value);
}

void AnimVectorControlBinding::bind(KtMorphemeComponent* net, const char* control, bool enabled) {
  network = net;
  id = net != nullptr ? net->findControlParameter(control) : AnimControlBinding::kNone;
  curve.enabled = enabled ? 1 : 0;
  write(current);
}

// Only the curve's smoothing and enabled flag matter here; its input and output ranges are not
// applied to a vector. Disabled gives k = 1, the whole way in one call.
void AnimVectorControlBinding::setValue(const KtVector4& target, float dt, bool immediate) {
  if (!immediate) {
    const float k = curve.enabled != 0 ? dt * curve.smoothing : 1.0f;
    current = {current.x + k * (target.x - current.x), current.y + k * (target.y - current.y),
               current.z + k * (target.z - current.z), 0.0f};
  }
  write(immediate ? target : current);
}

void AnimVectorControlBinding::write(const KtVector4& value) {
  if (network != nullptr) network->setControlParameterVector(id, KtVector3{value.x, value.y, value.z, 0.0f});
}
