// Bindings: axis settings, evaluation of raw values, the per-frame edges and the "Axis" element.
#include "logic/input/kt_input_binding.h"

#include "base/core/kt_string.h"
#include "base/xml/kt_i_xml_reader.h"
#include "logic/input/kt_input_device_manager.h"

#include <cstdlib>

int32_t KtInputAxis::typeOf(const char* name) {
  static const char* const kNames[] = {"uniDirectionalPositive", "uniDirectionalNegative", "biDirectionalUpper",
                                       "biDirectionalLower"};
  for (int32_t i = 0; i < 4; ++i)
    if (name != nullptr && KtString::compare(name, kNames[i]) == 0) return i;
  return kOther;
}

void KtInputBinding::setAxis(const KtInputAxis& settings) {
  axis.type = settings.type;
  axis.deadZone = settings.deadZone;
  axis.saturation = settings.saturation;
  axis.threshold = settings.threshold;
  const float dz = axis.deadZone;
  const float sat = axis.saturation;
  switch (axis.type) {
    case KtInputAxis::kUniDirectionalPositive: axis.low = dz, axis.high = sat, axis.invert = 0; break;
    case KtInputAxis::kUniDirectionalNegative: axis.low = 1.0f - sat, axis.high = 1.0f - dz, axis.invert = 1; break;
    case KtInputAxis::kBiDirectionalUpper:
      axis.low = 0.5f + 0.5f * dz, axis.high = 0.5f + 0.5f * sat, axis.invert = 0;
      break;
    case KtInputAxis::kBiDirectionalLower:
      axis.low = 0.5f * (1.0f - sat), axis.high = 0.5f * (1.0f - dz), axis.invert = 1;
      break;
    default: break;  // another type name keeps what it had
  }
  axis.scale = axis.high != axis.low ? 1.0f / (axis.high - axis.low) : 1.0f;
}

float KtInputBinding::evaluate(float raw) const {
  if (axis.low == axis.high) {
    // A dead zone equal to the saturation: a step at that point.
    if (axis.invert != 0) return raw <= axis.low ? 1.0f : 0.0f;
    return raw >= axis.low ? 1.0f : 0.0f;
  }
  const float c = raw < axis.low ? axis.low : (raw > axis.high ? axis.high : raw);
  // In double, rounded once: raw 0.6 over the defaults is 0.5 exactly, not a float step above
  // it, so the documented values land on the threshold as written.
  const double v = (static_cast<double>(c) - axis.low) * axis.scale;
  return static_cast<float>(axis.invert != 0 ? 1.0 - v : v);
}

KtErrorCode KtInputBinding::update(KtInputDeviceManager* devices) {
  if (devices != nullptr && controlSet.isValid()) {
    const float raw = devices->getControlValue(controlSet, *this);
    if (raw != -1.0f) {
      value = evaluate(raw);
      const uint8_t previous = down;
      down = axis.threshold < value ? 1 : 0;
      pressed = down != 0 && previous == 0 ? 1 : 0;
      released = previous != 0 && down == 0 ? 1 : 0;
      return 0;
    }
  }
  // Not available: nothing is down, and no release edge is made.
  value = 0.0f;
  down = pressed = released = 0;
  return 0;
}

KtErrorCode KtInputBinding::parse(KtIXmlReader& reader) {
  KtXmlReaderNode node;
  // Text and comments between elements are passed over.
  if (KtErrorCode rc = reader.findNodeOfType(node, KtXmlReaderNode::kElement); rc != 0) return rc;
  if (KtString::compare(node.text, "Axis") != 0) {
    (void)reader.leaveNode();  // the element is closed either way; the name decides the code
    return KtErr::kInvalid;
  }
  KtInputAxis settings;
  KtInternedName name;
  bool any = false;
  KtXmlAttribute attribute;
  while (reader.nextAttribute(attribute) == 0) {
    any = true;
    const char* v = attribute.value;
    if (KtString::compare(attribute.name, "axisName") == 0) name = KtInternedName::intern(v);
    else if (v == nullptr || v[0] == 0) continue;  // present without a value: the default stays
    else if (KtString::compare(attribute.name, "type") == 0) settings.type = KtInputAxis::typeOf(v);
    else if (KtString::compare(attribute.name, "deadZone") == 0) settings.deadZone = static_cast<float>(std::atof(v));
    else if (KtString::compare(attribute.name, "saturation") == 0) settings.saturation = static_cast<float>(std::atof(v));
    else if (KtString::compare(attribute.name, "threshold") == 0) settings.threshold = static_cast<float>(std::atof(v));
  }
  if (!any || !name.isValid()) {
    (void)reader.leaveNode();
    return KtErr::kBadNumber;
  }
  control = name;
  setAxis(settings);
  return reader.leaveNode();
}
