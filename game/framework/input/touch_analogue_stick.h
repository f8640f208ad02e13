// The on-screen steering stick: a finger that lands in its region grabs it; the knob's
// horizontal offset from the centre, through a dead zone and a curve, is the steering. Fixed
// at its default place in scheme 0, floating (placed where the finger lands) otherwise.
#pragma once

#include "touch_control.h"

class TouchAnalogueStick : public TouchControl {
public:
  using TouchControl::TouchControl;

  void loadParams() override;
  // Region and extents from the values each frame; a released stick rests on its centre.
  // Does not copy pressed into previous pressed.
  void update() override;
  void handleTouch(const KtTouchEvent& event) override;

  // In [-1, 1], negative to the left; 0 while not held.
  float getSteering() const;
  TouchVector getCentre() const { return m_centre; }
  TouchVector getKnobPosition() const { return m_display; }
  // The point the steering is computed from (clamped to the travel box).
  const TouchVector& getKnob() const { return m_knob; }
  bool isFloating() const { return m_floating != 0; }

private:
  enum Entry {
    kRegionWidth, kRegionHeight, kRegionPosX, kRegionPosY, kDefaultPosX, kDefaultPosY, kMaxWidth, kMaxHeight,
    kDeadzoneX, kInputCurve, kMaxDisplayWidth, kMaxDisplayHeight, kEntryCount
  };
  float valueOf(Entry entry) const;
  void readExtents();
  void clampToBoxes(float x, float y);

  const GameValueEntry* m_entries[kEntryCount] = {};
  TouchVector m_centre;
  TouchVector m_knob;
  TouchVector m_display;
  TouchVector m_defaultCentre;
  TouchVector m_travelHalf;
  TouchVector m_displayHalf;
  uint8_t m_floating = 0;
};
