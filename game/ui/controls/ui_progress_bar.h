// The bar of the experience and goal meters: slides its bar and glow between two marker nodes by
// a matrix on their "DefaultPosition" override, pulses the glow and takes one of eight colours.
#pragma once

#include "ui/framework/ui_control.h"

#include <cstdint>

class UiProgressBar : public UiControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CSPB");
  static constexpr int32_t kChildren = 10;
  static constexpr float kPulseTop = 1.0f / 6.0f;  // ten frames at 60 a second
  enum Child : int32_t {
    kBarMove, kGlowMove, kNullEmpty, kNullFull, kBarMain, kBarEnd, kBarStart, kGlowMain, kGlowEnd, kGlowStart
  };
  explicit UiProgressBar(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControl(provider, typeCode) {}
  const char* getClassName() const override { return "UiProgressBar"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  void registerChild(uint32_t id, UiControl* child) override;
  // The base's update, then the glow pulse while pulsing.
  void update(const KtUIFrameRecord& frame) override;
  // Keeps the flag; the three bar pieces show whatever it says.
  void setShown(uint8_t shown) override;
  // A bar lacking any of its ten children stays hidden (its operations log that once).
  uint8_t getShown() const override;

  // 0 hides bar and glow; any other value moves them back by (1 - progress) of the marker
  // distance (not clamped). The same value again does nothing.
  virtual void setProgress(float progress);
  float getProgress() const { return m_progress; }
  virtual void startPulse();
  virtual void stopPulse();
  // Stops the pulse; held shows the glow at the top of the pulse, else hides it.
  virtual void setGlowHeld(bool held);
  bool isPulsing() const { return m_pulsing; }
  // Codes 3 to 9 green to gold; any other silver.
  virtual void setColourCode(int32_t code);
  // Tiers 1 to 7 give codes 3 to 9, any other silver.
  virtual void setColourForTier(int32_t tier);
  // One pulse step of dt seconds (what the update runs).
  void stepPulse(float dt);
  UiControl* getChild(int32_t index) const { return index >= 0 && index < kChildren ? m_children[index] : nullptr; }

private:
  bool complete() const;
  // complete(), logging the first missing child once.
  bool ready();
  void glowFrames(float frame, int32_t shown);

  float m_progress = 0.0f;
  bool m_pulsing = false;
  bool m_rising = true;
  bool m_reported = false;
  UiControl* m_children[kChildren] = {};
};
