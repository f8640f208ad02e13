// The touch input library "lib_touch" with its one device "touch": each frame its update hands
// the touches recorded since the last frame to the touch buffer's front half. Through actions
// it offers two controls that always read 0; its real output is the buffer.
#pragma once

#include "logic/input/kt_input_library.h"

class KtIAllocPool;
class KtTouchDevice;

class KtInputDeviceTouchIOS : public KtInputLibrary {
public:
  explicit KtInputDeviceTouchIOS(KtIAllocPool* pool) : m_pool(pool) {}
  ~KtInputDeviceTouchIOS() override;

  // Runs shutdown, then makes the touch device; 12 when it cannot be made. No connection report.
  [[nodiscard]] KtErrorCode setNotifiers(const KtInputDeviceEventNotifier& events,
                                         const KtInputConnectionNotifier& connections) override;
  // Reports {"lib_touch", "touch", 0} gone and releases the device.
  [[nodiscard]] KtErrorCode shutdown() override;
  [[nodiscard]] KtErrorCode update(double frameTime) override;
  KtInternedName getName() const override;
  [[nodiscard]] KtErrorCode enumerateControlSets(KtVector<KtInputControlId>& out) override;
  float getControlValue(const KtInputControlId& set, const KtInputBinding& binding) override;
  int32_t isKnownControl(const KtInputControlId& set, const KtInputBinding& binding) override;
  [[nodiscard]] KtErrorCode listControls(const KtInputControlId& set, KtVector<KtInternedName>& out) override;

  static KtInputControlId controlSet();

private:
  KtIAllocPool* m_pool;
  KtInputConnectionNotifier m_connections;
  KtTouchDevice* m_device = nullptr;
};
