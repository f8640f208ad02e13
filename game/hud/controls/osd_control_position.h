// "pos_indicator" shows the viewed racer's place out of the field (in Elimination out of the
// racers still in, flashing red while last); "lap_indicator" shows its lap out of the lap count.
#pragma once

#include "hud/osd_page.h"

#include <cstdint>

// Declares two race indicators that share one pattern: child controls are bound by name, a
// visibility cycle is stepped on each page update, and the text is formatted into a buffer the
// control owns. Only the position indicator has tuning values and an animated pill, whose phase
// carries over between updates.
struct GameValueEntry;

class OsdControlPositionBase : public OsdControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OPIC");
  // The order has to match the child name list in the source file, since a name's index there
  // becomes its slot here; kChildren sizes both.
  enum Child : int32_t { kPill, kTitle, kNumber, kChildren };
  static constexpr float kPillLoop = 0.8333334f;  // the pill animation's length
  explicit OsdControlPositionBase(KtIUIServices* provider) : OsdControl(provider, kTypeCode) {}
  const char* getClassName() const override { return "OsdControlPositionBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The elimination flash speeds and time, looked up once.
  static void loadClassTweakables();
  void registerChild(uint32_t nameHash, UiControl* child) override;
  void setShown(uint8_t shown) override;
  // With a second screen in use only that screen's bit is set, so the indicator leaves the device;
  // otherwise every mask bit is set.
  void setDrawEnabled(bool secondScreen) override { setDisplayMask(secondScreen ? 2 : 255); }
  void onPageReset() override;
  void onPageUpdate(float dt) override;

  int32_t getState() const { return m_cycle.state; }
  // Zero-based, unlike the printed place: 0 is shown as 1.
  int32_t getPosition() const { return m_position; }
  int32_t getTotal() const { return m_total; }
  float getFlashPhase() const { return m_flashPhase; }

private:
  void updatePill(float dt);

  OsdVisibilityCycle m_cycle;
  int32_t m_position = 0;
  int32_t m_total = 0;
  float m_flashPhase = 0.0f;
  // Fits the longest "%d/%d" for two 32-bit values: 11 + 1 + 11 characters and the terminator make
  // 24.
  char m_number[24] = {};
  UiControl* m_children[kChildren] = {};
};

class OsdControlLapBase : public OsdControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OLIC");
  // Keeps the order of the lap child name list. The three score children are bound like the others
  // but are hidden whenever the lap text is drawn.
  enum Child : int32_t { kPill, kLap, kLapTitle, kLapNumber, kScore, kScoreCurrent, kScoreTotal, kChildren };
  explicit OsdControlLapBase(KtIUIServices* provider) : OsdControl(provider, kTypeCode) {}
  const char* getClassName() const override { return "OsdControlLapBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  void registerChild(uint32_t nameHash, UiControl* child) override;
  void setShown(uint8_t shown) override;
  void setDrawEnabled(bool secondScreen) override { setDisplayMask(secondScreen ? 2 : 255); }
  void onPageReset() override;
  void onPageUpdate(float dt) override;

  int32_t getState() const { return m_cycle.state; }
  // Points into the control's own buffer, so the next update or page reset changes what the caller
  // sees.
  const char* getLapText() const { return m_lapText; }

private:
  OsdVisibilityCycle m_cycle;
  char m_lapText[32] = {};
  UiControl* m_children[kChildren] = {};
};

OSD_CONTROL_CLASS(OsdControlPositionBase);
OSD_CONTROL_CLASS(OsdControlLapBase);
