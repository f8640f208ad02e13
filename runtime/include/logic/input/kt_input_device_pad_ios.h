// The input library "lib_padios" with one device "pad_ios": a console-style pad sampled from
// the fingers that are down on the device's view (four face buttons and two stick areas at the
// bottom of the view). It connects at its first update and stays connected.
#pragma once

#include "logic/input/kt_input_library.h"

class KtIAllocPool;

class KtInputDevicePadIOS : public KtInputLibrary {
  KT_DECLARE_ROOT_TYPE()

public:
  static constexpr uint32_t kControlCount = 20;

  struct PadState {
    int32_t userIndex = 0;
    uint32_t cleared = 0;
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0;
    uint8_t rightTrigger = 0;
    int16_t leftStickX = 0;
    int16_t leftStickY = 0;
    int16_t rightStickX = 0;
    int16_t rightStickY = 0;
    uint8_t connected = 0;
  };

  explicit KtInputDevicePadIOS(KtIAllocPool* pool) : m_pool(pool) {}
  ~KtInputDevicePadIOS() override;

  [[nodiscard]] KtErrorCode setNotifiers(const KtInputDeviceEventNotifier& events,
                                         const KtInputConnectionNotifier& connections) override;
  [[nodiscard]] KtErrorCode shutdown() override;
  [[nodiscard]] KtErrorCode update(double frameTime) override;
  KtInternedName getName() const override;
  [[nodiscard]] KtErrorCode enumerateControlSets(KtVector<KtInputControlId>& out) override;
  float getControlValue(const KtInputControlId& set, const KtInputBinding& binding) override;
  int32_t isKnownControl(const KtInputControlId& set, const KtInputBinding& binding) override;
  [[nodiscard]] KtErrorCode listControls(const KtInputControlId& set, KtVector<KtInternedName>& out) override;

  const PadState& getState() const { return m_state; }
  bool isConnected() const { return m_timer == 0.0; }
  static KtInputControlId controlSet();

private:
  // From the current touch view's fingers; never fails on this platform.
  KtErrorCode sample();
  int32_t controlIndex(const KtInputBinding& binding) const;

  KtIAllocPool* m_pool;
  KtInputConnectionNotifier m_connections;
  double m_timer = 2.2250738585072014e-308;  // the smallest normal: the first update samples
  PadState m_state;
};
