// One binding of an action: a control of a device instance, the axis settings that turn its
// raw value into [0, 1], and the down, pressed and released state of this frame.
#pragma once

#include "base/core/kt_error.h"
#include "logic/input/kt_input_control_id.h"

#include <cstdint>

class KtIXmlReader;
class KtInputDeviceManager;

struct KtInputAxis {
  static constexpr int32_t kUniDirectionalPositive = 0;
  static constexpr int32_t kUniDirectionalNegative = 1;
  static constexpr int32_t kBiDirectionalUpper = 2;
  static constexpr int32_t kBiDirectionalLower = 3;
  static constexpr int32_t kOther = -1;  // any other type name: low, high and invert unchanged

  int32_t type = kUniDirectionalPositive;
  float deadZone = 0.2f;
  float saturation = 1.0f;
  float threshold = 0.5f;
  // Derived whenever the settings are set.
  float low = 0.2f;
  float high = 1.0f;
  float scale = 1.25f;
  uint8_t invert = 0;

  // The type of a map file's name, -1 for any other.
  static int32_t typeOf(const char* name);
};

struct KtInputBinding {
  KtInternedName control;  // the control within the device ("xinput_button_a")
  KtInputControlId controlSet;
  KtInputAxis axis;
  float value = 0.0f;
  uint8_t down = 0;
  uint8_t pressed = 0;
  uint8_t released = 0;

  // Copies type, dead zone, saturation and threshold and recomputes low, high, scale, invert.
  void setAxis(const KtInputAxis& settings);
  // The raw value through the axis: clamped and scaled, or a step when low equals high.
  float evaluate(float raw) const;
  // Reads the raw value from the device manager and updates the state; a binding without a
  // valid control set, or whose raw value is -1.0, reads 0 without a release edge. Always 0.
  KtErrorCode update(KtInputDeviceManager* devices);
  // Reads one "Axis" element: 22 (element closed) for another name, 87 without attributes or
  // "axisName"; reader codes pass through.
  [[nodiscard]] KtErrorCode parse(KtIXmlReader& reader);
  // Same control, control set and axis type.
  bool equals(const KtInputBinding& other) const {
    return control == other.control && controlSet == other.controlSet && axis.type == other.axis.type;
  }
};
