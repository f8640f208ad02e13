// "race_modes": the points-gate panel (chain pips, multiplier clock, gate trigger with its points
// and star bursts) and the elimination clock, red while the viewed racer is last.
#pragma once

#include "framework/message_system.h"
#include "hud/osd_control_parts.h"
#include "hud/osd_race_mode_children.h"

#include <cstdint>

class OsdControlRaceModesBase : public OsdControlParts<kOsdRaceModeChildCount> {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("ORMC");
  static constexpr float kThird = 0.33333334f;
  static constexpr float kClockFull = 1.6666667f;
  enum Child : int32_t {
    kClockBase, kClockAnim, kClockRed, kClockBlue, kClockYellow, kClockWhite,
    kElimBase, kElimAnim, kElimRed, kElimBlue, kElimYellow, kElimWhite,
    kGateBase0 = 12, kGateColour0 = 17,
    kTriggerGateAnim = 22, kTriggerGateColour, kTriggerArrowAnim, kTriggerArrowColour, kTriggerTextAnim, kTriggerText,
    kStar0 = 28,
  };
  struct StarBurst {
    int32_t state = 0;  // 0 idle, 1 waiting, 3 playing
    float delay = 0.0f;
    float timer = 0.0f;
    float opacity = 0.0f;
  };
  explicit OsdControlRaceModesBase(KtIUIServices* provider);
  ~OsdControlRaceModesBase() override;
  const char* getClassName() const override { return "OsdControlRaceModesBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }

  void onPageReset() override;
  void onPageUpdate(float dt) override;
  void onRaceFlowInitialise() override;
  void onRaceFlowUninitialise() override;
  void setDrawEnabled(bool secondScreen) override { maskForSecondScreen(secondScreen, 2); }

  // "GATECOLLISION": kart, gate colour kind, points, star flag.
  void onGateCollision(MessageRecord* record);
  // "GATEMULTIPLIERLOST": heard, changes nothing.
  void onMultiplierLost(MessageRecord*) {}
  // The colour index of a gate's colour kind (1 blue, 2 yellow, any other red) and its frame.
  static int32_t colourIndexOfKind(int32_t kind) { return kind == 1 ? 0 : kind == 2 ? 2 : 1; }
  static float colourFrame(int32_t index);

  int32_t getState() const { return m_state; }
  int32_t getClockState() const { return m_clockState; }
  float getClockFade() const { return m_clockFade; }
  int32_t getTriggerState() const { return m_triggerState; }
  const StarBurst& getStar(int32_t index) const { return m_stars[index]; }
  const char* getPointsText() const { return m_pointsText; }

private:
  void updateGates(float dt);
  void updateClock(float dt, int32_t colour, float fill, float left);
  void updateTrigger(float dt);
  void updateText(float dt);
  void updateStars(float dt);
  void updateElimination();
  // The gate bases and the elimination base fade while a goal banner is up.
  void applyClearance();
  void hideAll();

  int32_t m_state = 0;
  int32_t m_clockState = 0;
  float m_clockFade = 0.0f;
  float m_clockFill = 0.0f;
  int32_t m_triggerState = 0;
  float m_triggerTimer = 0.0f;
  int32_t m_triggerColour = 1;
  bool m_star = false;
  int32_t m_textState = 0;
  float m_textTimer = 0.0f;
  char m_pointsText[16] = {};
  StarBurst m_stars[3];
  MessageDelegate m_gate;
  MessageDelegate m_lost;
};
