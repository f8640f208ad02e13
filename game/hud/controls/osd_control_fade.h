// "screen_fade" tints the viewed racer's HUD with a coloured layer that fades on request (the
// "SCREENFADE" event); "background" fills the device's own screen while the race is shown on a
// second display.
#pragma once

#include "framework/message_system.h"
#include "hud/osd_page.h"

#include <cstdint>

struct OsdScreenFadeData;

class OsdControlFadeBase : public OsdControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OSFC");
  explicit OsdControlFadeBase(KtIUIServices* provider);
  const char* getClassName() const override { return "OsdControlFadeBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // Device and second screen, or the second only while one is in use.
  void setDrawEnabled(bool secondScreen) override { setDisplayMask(secondScreen ? 2 : 255); }
  void onPageReset() override;
  void onPageUpdate(float dt) override;
  // Requests are heard only between the race's initialise and uninitialise.
  void onRaceFlowInitialise() override;
  void onRaceFlowUninitialise() override;
  // Takes a request for the page's entrant; a new request replaces a running one.
  void onScreenFade(const OsdScreenFadeData& request);

  float getOpacity() const { return m_opacity; }
  uint32_t getColourWord() const { return m_colour; }

private:
  void onScreenFadeMessage(MessageRecord* record);

  MessageDelegate m_fadeDelegate;
  float m_timeLeft = 0.0f;
  float m_opacity = 0.0f;
  float m_duration = 0.0f;
  float m_from = 0.0f;
  float m_to = 0.0f;
  bool m_return = false;
  float m_holdTime = 0.0f;
  bool m_holding = false;
  uint32_t m_colour = 0xFF000000u;
};

class OsdControlBackgroundBase : public OsdControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OBGC");
  enum Child : int32_t { kTexture, kLogo, kChildren };
  explicit OsdControlBackgroundBase(KtIUIServices* provider) : OsdControl(provider, kTypeCode) {}
  const char* getClassName() const override { return "OsdControlBackgroundBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  void registerChild(uint32_t nameHash, UiControl* child) override;
  void setShown(uint8_t shown) override;
  // The device screen only while a second screen is in use, else nowhere.
  void setDrawEnabled(bool secondScreen) override { setDisplayMask(secondScreen ? 1 : 0); }
  void onPageReset() override { setShown(0); }
  void onPageUpdate(float dt) override;

private:
  UiControl* m_children[kChildren] = {};
};

OSD_CONTROL_CLASS(OsdControlFadeBase);
OSD_CONTROL_CLASS(OsdControlBackgroundBase);
