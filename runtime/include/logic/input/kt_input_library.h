// The interface of an input library: one family of devices, the instances it has connected,
// and the raw values of their controls for the bindings of the input system.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "logic/input/kt_input_control_id.h"

#include <cstdint>

struct KtInputBinding;

using KtInputConnectionNotifier = KtDelegate<void(int32_t, const KtInputControlId&)>;
using KtInputDeviceEventNotifier = KtDelegate<void(int32_t)>;

class KtInputLibrary {
public:
  virtual ~KtInputLibrary() = default;
  // Stores the notifiers and makes the library ready. The connection notifier takes
  // (1 connected / 0 gone, control set); the device-event notifier is never raised here.
  [[nodiscard]] virtual KtErrorCode setNotifiers(const KtInputDeviceEventNotifier& events,
                                                 const KtInputConnectionNotifier& connections) = 0;
  // Forgets the notifiers and releases the devices.
  [[nodiscard]] virtual KtErrorCode shutdown() = 0;
  // Per frame: sampling and connection tracking.
  [[nodiscard]] virtual KtErrorCode update(double frameTime) = 0;
  virtual KtInternedName getName() const = 0;
  // Clears out, then lists the connected instances.
  [[nodiscard]] virtual KtErrorCode enumerateControlSets(KtVector<KtInputControlId>& out) = 0;
  // The raw value of the binding's control in [0, 1]; -1.0 when the instance is not available.
  virtual float getControlValue(const KtInputControlId& set, const KtInputBinding& binding) = 0;
  // Whether the binding's control name is one of the device's controls.
  virtual int32_t isKnownControl(const KtInputControlId& set, const KtInputBinding& binding) = 0;
  [[nodiscard]] virtual KtErrorCode listControls(const KtInputControlId& set, KtVector<KtInternedName>& out) = 0;
  // Appends key codes typed this frame (none in this system's libraries).
  virtual void collectKeys(KtVector<uint32_t>& keys) { (void)keys; }
  virtual int32_t hasForceFeedback(const KtInputControlId& set) {
    (void)set;
    return 0;
  }
  virtual void setForceFeedback(const KtInputControlId& set, float low, float high) {
    (void)set;
    (void)low;
    (void)high;
  }
};
