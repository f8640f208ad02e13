// The start lights: a row of five lights ("light1" to "light5") that switch on one after another
// when the race flow begins, show as many lit bulbs as the grid's light stage has reached, and go
// out at the start (at once, or after "osd.startlights.delayTime"). The classic elimination
// replays the same row for its own countdown.
#pragma once

#include "framework/message_system.h"
#include "hud/osd_page.h"

#include <cstdint>

struct GameValueEntry;

class OsdControlStartLightNode : public OsdControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OSLN");
  enum LightState : int32_t { kOff = 0, kTurningOn = 1, kOn = 2, kTurningOff = 3 };
  enum Child : int32_t { kAnimation, kLight, kBulb, kChildren };
  explicit OsdControlStartLightNode(KtIUIServices* provider) : OsdControl(provider, kTypeCode) {}
  const char* getClassName() const override { return "OsdControlStartLightNode"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  void registerChild(uint32_t nameHash, UiControl* child) override;

  // The state, with the animation time at the first frame of the switch-on (0, 1) or switch-off
  // (2, 3) animation; any other state keeps time 0.
  void setLightState(int32_t state);
  int32_t getLightState() const { return m_state; }
  void setBulbOn(bool on) { m_bulbOn = on; }
  bool isBulbOn() const { return m_bulbOn; }
  float getAnimationTime() const { return m_animationTime; }
  void onPageReset() override;
  void onPageUpdate(float dt) override;

private:
  int32_t m_state = kOff;
  float m_animationTime = 0.0f;
  bool m_bulbOn = false;
  UiControl* m_children[kChildren] = {};
};

class OsdControlStartLightBase : public OsdControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OSLB");
  static constexpr int32_t kLights = 5;
  static constexpr float kFrame = 0.016666668f;  // the tweakables' frames are 1/60 s

  explicit OsdControlStartLightBase(KtIUIServices* provider);
  ~OsdControlStartLightBase() override;
  const char* getClassName() const override { return "OsdControlStartLightBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  void registerChild(uint32_t nameHash, UiControl* child) override;
  void setDrawEnabled(bool secondScreen) override { setDisplayMask(secondScreen ? 2 : 255); }

  // The "osd.startlights." values, looked up once for every row (a missing value reads 0).
  static void loadStartLightValues();
  static float inAnimStart();
  static float inAnimEnd();
  static float outAnimStart();
  static float outAnimEnd();

  void onPageReset() override;
  void onPageUpdate(float dt) override;
  void onRaceFlowInitialise() override;
  void onRaceFlowUninitialise() override;
  // The sequence starts over and the screen fades in.
  void onRaceFlowBegin() override;
  // Bulbs out, the lights out (or after the delay), "go" to every racer.
  void onRaceFlowStart() override;
  void onRaceFlowRestart() override;
  // The classic elimination's countdown and start run the same steps.
  void onCountdownEvent(MessageRecord*) { onRaceFlowBegin(); }
  void onEliminationStartEvent(MessageRecord*) { onRaceFlowStart(); }

  OsdControlStartLightNode* getLight(int32_t index) const {
    return index >= 0 && index < kLights ? m_lights[index] : nullptr;
  }
  bool isSequenceRunning() const { return m_sequenceRunning; }
  bool isOutDelayPending() const { return m_outDelayPending; }

private:
  bool isRowShown() const;

  MessageDelegate m_countdown;
  MessageDelegate m_eliminationStart;
  bool m_sequenceRunning = false;
  float m_sequenceTime = 0.0f;
  bool m_outDelayPending = false;
  float m_outDelayLeft = 0.0f;
  OsdControlStartLightNode* m_lights[kLights] = {};
};

OSD_CONTROL_CLASS(OsdControlStartLightNode);
OSD_CONTROL_CLASS(OsdControlStartLightBase);
