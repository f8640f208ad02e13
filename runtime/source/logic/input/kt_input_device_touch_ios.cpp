// The touch library: the touch device's per-frame hand-over and its two silent controls.
#include "logic/input/kt_input_device_touch_ios.h"

#include "base/core/memory/kt_pool_new.h"
#include "base/core/kt_string.h"
#include "logic/input/kt_input_binding.h"
#include "platform/ios/kt_touch_device.h"

// Wraps the touch device as an input library, so that the device gets its update call each frame.
// Whether m_device exists is the library's ready state: setNotifiers creates the device from
// m_pool, and shutdown reports the control set gone, deletes the device and sets the pointer to
// null. The query methods take a null m_device as not ready and answer with -1, 0 or an empty
// list.
KtInputDeviceTouchIOS::~KtInputDeviceTouchIOS() { (void)shutdown(); }  // nothing to report past destruction

KtInputControlId KtInputDeviceTouchIOS::controlSet() {
  return KtInputControlId{KtInternedName::intern("lib_touch"), KtInternedName::intern("touch"), 0};
}

KtInternedName KtInputDeviceTouchIOS::getName() const {
  static const KtInternedName name = KtInternedName::intern("lib_touch");  // interned once: asked every frame
  return name;
}

KtErrorCode KtInputDeviceTouchIOS::setNotifiers(const KtInputDeviceEventNotifier&,
                                                const KtInputConnectionNotifier& connections) {
  (void)shutdown();  // a library made ready twice starts over; shutdown cannot fail
  // Stored after shutdown, which empties m_connections when a device exists; the other order would
  // lose the new notifier.
  m_connections = connections;
  m_device = ktPoolNew<KtTouchDevice>(m_pool);
  if (m_device == nullptr) return KtError::setLast(KtErr::kNoMemory);
  return 0;
}

KtErrorCode KtInputDeviceTouchIOS::shutdown() {
  // A null device means shutdown has already run or nothing was set up, so the loss is reported
  // once even when the destructor follows an explicit shutdown.
  if (m_device == nullptr) return 0;
  if (!m_connections.isEmpty()) m_connections(0, controlSet());
  m_connections = KtInputConnectionNotifier{};
  ktPoolDelete(m_pool, m_device);
  m_device = nullptr;
  return 0;
}

KtErrorCode KtInputDeviceTouchIOS::update(double) {
  if (m_device != nullptr) m_device->update();
  return 0;
}

KtErrorCode KtInputDeviceTouchIOS::enumerateControlSets(KtVector<KtInputControlId>& out) {
  out.clear();
  if (m_device != nullptr) return out.append(controlSet());
  return 0;
}

float KtInputDeviceTouchIOS::getControlValue(const KtInputControlId&, const KtInputBinding&) {
  // The arguments play no part: a reading is 0 while the device exists and -1 otherwise.
  return m_device != nullptr ? 0.0f : -1.0f;
}

int32_t KtInputDeviceTouchIOS::isKnownControl(const KtInputControlId&, const KtInputBinding& binding) {
  if (m_device == nullptr || !binding.control.isValid()) return 0;
  return KtString::compare(binding.control.c_str(), "win_touch_up") == 0 ||
                 KtString::compare(binding.control.c_str(), "win_touch_down") == 0
             ? 1
             : 0;
}

// Appends to out without clearing it. If the second name cannot be added, the first one stays in
// the list.
KtErrorCode KtInputDeviceTouchIOS::listControls(const KtInputControlId&, KtVector<KtInternedName>& out) {
  if (m_device == nullptr) return 0;
  if (KtErrorCode rc = out.append(KtInternedName::intern("win_touch_up")); rc != 0) return rc;
  return out.append(KtInternedName::intern("win_touch_down"));
}
