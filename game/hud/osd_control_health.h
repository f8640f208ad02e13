// "health_bar": the kart's health in races with kart damage, green, yellow or red by band, its
// pill flashing red on a loss and green on a repair.
#pragma once

#include "hud/osd_control_parts.h"

class OsdControlHealthBase : public OsdControlParts<7> {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OHBC");
  static constexpr float kPillCycle = 0.8333334f;
  enum Child : int32_t { kPill, kHeart, kBlockAnim, kBlockMain, kBlockMainNode, kBlockEndPos, kBlockEnd };
  explicit OsdControlHealthBase(KtIUIServices* provider);
  const char* getClassName() const override { return "OsdControlHealthBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }

  void onPageReset() override;
  void onPageUpdate(float dt) override;
  void setShown(uint8_t shown) override { showFrom(kPill, shown); }
  void setDrawEnabled(bool secondScreen) override { maskForSecondScreen(secondScreen, 2); }

  // The heart's and the bars' override names of a health's band (0.66 and up green, 0.33 and up
  // yellow, red below).
  static const char* heartName(float health);
  static const char* barName(float health);
  int32_t getPillStyle() const { return m_pillStyle; }
  float getPillTimer() const { return m_pillTimer; }
  int32_t getState() const { return m_cycle.state; }

private:
  bool isShowable() const;
  void stepPill(float health, float dt);

  OsdVisibilityCycle m_cycle;
  float m_lastHealth = 1.0f;
  int32_t m_pillStyle = 0;
  float m_pillTimer = 0.0f;
};
