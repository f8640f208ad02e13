// "joystick": draws the analogue stick where the touch input placed it, for the touch-stick
// schemes while no pad is connected.
#pragma once

#include "hud/osd_control_parts.h"

class OsdControlJoystickBase : public OsdControlParts<2> {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OJSC");
  enum Child : int32_t { kStick, kBase };
  explicit OsdControlJoystickBase(KtIUIServices* provider);
  const char* getClassName() const override { return "OsdControlJoystickBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }

  void onPageReset() override { m_cycle.state = OsdVisibilityCycle::kHidden; }
  void onPageUpdate(float dt) override;
  void setShown(uint8_t shown) override { showFrom(kStick, shown); }
  // Touch controls draw on the device screen only while a second screen is in use.
  void setDrawEnabled(bool secondScreen) override { maskForSecondScreen(secondScreen, 1); }
  int32_t getState() const { return m_cycle.state; }

private:
  OsdVisibilityCycle m_cycle;
};

// The racing cycle of the touch controls: the grid start or the running race, racer not finished;
// an update without an entrant leaves the state alone.
void osdStepRacingCycle(OsdVisibilityCycle& cycle, const OsdRaceState& race, const Entrant* entrant);
// The viewed racer's control scheme; -1 for a racer without a player (a watched AI racer).
int32_t osdSchemeOf(const Entrant* entrant);
