// "star_count": the racer's star currency, counting up or down to each new value over a second
// with the yellow pill flashing meanwhile.
#pragma once

#include "hud/osd_control_parts.h"

class OsdControlStarsBase : public OsdControlParts<2> {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OSCC");
  static constexpr uint32_t kStarCurrency = 3;
  enum Child : int32_t { kPill, kText };
  explicit OsdControlStarsBase(KtIUIServices* provider);
  const char* getClassName() const override { return "OsdControlStarsBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }

  // "osd.coins.changeRatePerSecond" is looked up and not used: a count always takes a second.
  void loadTweakables() override;
  void onPageReset() override;
  void onPageUpdate(float dt) override;
  // A running count ends at once.
  void onRacePause() override { m_shown = m_count; }
  void onRaceUnpause() override;
  void setShown(uint8_t shown) override { showFrom(kPill, shown); }
  void setDrawEnabled(bool secondScreen) override { maskForSecondScreen(secondScreen, 2); }

  // The text of a count: capped at 999 999, digits grouped above 9999, "+" from a million.
  static void formatCount(char (&out)[16], int32_t count);
  int32_t getShownCount() const { return m_shown; }
  using OsdControlParts<2>::getText;
  const char* getText() const { return m_text; }
  int32_t getPillStyle() const { return m_pillStyle; }

private:
  int32_t starsNow(int32_t fallback) const;
  void stepPill(float dt);

  OsdVisibilityCycle m_cycle;
  int32_t m_count = 0;
  int32_t m_previous = 0;
  int32_t m_shown = 0;
  int32_t m_from = 0;
  float m_blend = 0.0f;
  char m_text[16] = {};
  int32_t m_pillStyle = 0;
  float m_pillTimer = 0.0f;
};
