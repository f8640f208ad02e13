// "daily_timer": the daily challenge's target time and the running race time, shown only in a
// running "Challenge" race.
#pragma once

#include "hud/osd_control_parts.h"

// Holds the visibility cycle and the two time buffers that the page update fills, and beside it a
// second small control that keeps a name and a matrix but stays hidden.
class OsdControlDailyTimerBase : public OsdControlParts<3> {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("ODTC");
  // Indexes into the child name table, so the order here must match the order of the names there.
  enum Child : int32_t { kPill, kTarget, kCurrent };
  explicit OsdControlDailyTimerBase(KtIUIServices* provider);
  const char* getClassName() const override { return "OsdControlDailyTimerBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }

  // Only the cycle is reset; the two texts keep their last contents until the next visible update
  // prints over them.
  void onPageReset() override { m_cycle.state = OsdVisibilityCycle::kHidden; }
  void onPageUpdate(float dt) override;
  void setShown(uint8_t shown) override { showFrom(kPill, shown); }
  void setDrawEnabled(bool secondScreen) override { maskForSecondScreen(secondScreen, 2); }
  const char* getTargetText() const { return m_target; }
  const char* getCurrentText() const { return m_current; }

private:
  OsdVisibilityCycle m_cycle;
  // Room for 15 characters and the terminator; the formatter is given this size.
  char m_target[16] = {};
  char m_current[16] = {};
};

// "pit_marker": bound, and hidden every frame.
class OsdControlPitMarkerBase : public OsdControlParts<2> {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OPMC");
  explicit OsdControlPitMarkerBase(KtIUIServices* provider);
  const char* getClassName() const override { return "OsdControlPitMarkerBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // Drops both the name and the matrix, so a placement set before the reset does not carry over.
  void onPageReset() override { m_overrideName = nullptr, m_matrix = KtMatrix4{}; }
  void onPageUpdate(float) override { setShown(0); }
  void setShown(uint8_t shown) override { showFrom(0, shown); }
  void setDrawEnabled(bool secondScreen) override { maskForSecondScreen(secondScreen, 2); }
  void setOverrideName(const char* overrideName) override { m_overrideName = overrideName; }
  const char* getOverrideName() const override { return m_overrideName; }
  void setMatrix(const KtMatrix4& matrix) override { m_matrix = matrix; }
  const KtMatrix4* getMatrix() const override { return &m_matrix; }

private:
  // The pointer is stored, not the characters, so the string must outlive its use here.
  const char* m_overrideName = nullptr;
  KtMatrix4 m_matrix;
};
