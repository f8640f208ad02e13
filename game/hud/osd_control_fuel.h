// "fuel": the fuel gauge of the fuel race mode, stepped in twelfths, flashing white when fuel is
// picked up and pulsing red while the tank runs low.
#pragma once

#include "framework/message_system.h"
#include "hud/osd_control_parts.h"

class OsdControlFuelBase : public OsdControlParts<8> {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OFUC");
  enum Child : int32_t { kRight, kLeft, kRoot, kFuelAnim, kWeightAnim, kBlack, kRed, kWhite };
  // "osd.fuel.animation." values; a missing one reads 0.
  struct Tweaks {
    float criticalLevel = 0.0f;
    float speedMax = 0.0f;
    float speedMin = 0.0f;
    float whiteFlash = 0.0f;
    float blendCoeff = 0.0f;
  };
  explicit OsdControlFuelBase(KtIUIServices* provider);
  ~OsdControlFuelBase() override;
  const char* getClassName() const override { return "OsdControlFuelBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }

  void loadTweakables() override;
  void onPageReset() override;
  void onPageUpdate(float dt) override;
  void onRaceFlowInitialise() override;
  void onRaceFlowUninitialise() override;
  void onRaceUnpause() override { place(); }
  // The two position nodes are never shown.
  void setShown(uint8_t shown) override { showFrom(kRoot, shown); }
  void setDrawEnabled(bool secondScreen) override { maskForSecondScreen(secondScreen, 2); }
  // "FUELCHANGE": kart, level before, increased byte.
  void onFuelChange(MessageRecord* record);

  // The fuel a level shows: whole twelfths, rounded up.
  static float steppedLevel(float level);
  float getDisplayedLevel() const { return m_level; }
  float getPulse() const { return m_pulse; }
  float getFlashTimer() const { return m_flash; }
  int32_t getState() const { return m_cycle.state; }

  Tweaks tweaks;

private:
  float targetLevel() const;
  void stepPulse(float fuel, float dt);
  // "fuel_root" moves to the flip side's node when the lead player flips the touch controls.
  void place();

  OsdVisibilityCycle m_cycle;
  float m_flash = 0.0f;
  float m_level = 1.0f;
  float m_pulse = 0.0f;
  bool m_falling = false;
  float m_pulseSpeed = 0.0f;
  MessageDelegate m_fuelChange;
};
