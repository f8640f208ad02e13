// The buttons that take a value from a drag: a slider whose knob gives a value from 0 to 1 along
// its track, and an on/off toggle whose knob can be tapped over or dragged and then moves to its
// end. The knob is placed between the package's "slider_start" and "slider_end" markers.
#pragma once

#include "ui/controls/ui_button_variants.h"

#include <cstdint>

// "slider" (the knob), "slider_highlight", "text", "slider_start", "slider_end".
class UiControlButtonSlider : public UiControlButtonWithChildren<5> {
public:
  UI_BUTTON_IDENTITY(UiControlButtonSlider, "CBTL")
  enum Child : int32_t { kKnob, kHighlight, kText, kStart, kEnd };
  explicit UiControlButtonSlider(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  void setShown(uint8_t shown) override;
  void setAnimationFrame(float frame) override;
  void setText(const char* key, bool localise) override;
  void setButton(UiButton* button) override;
  void setSelected(bool selected) override;
  virtual void setSliderOverride(const char* name);
  // Places the knob at value between the markers; nothing without knob or markers.
  virtual void setValue(float value);
};

// "slider" (the knob), "slider_highlight", "text_start", "text_end", "slider_start", "slider_end".
class UiControlButtonSliderToggle : public UiControlButtonWithChildren<6> {
public:
  UI_BUTTON_IDENTITY(UiControlButtonSliderToggle, "CBTG")
  enum Child : int32_t { kKnob, kHighlight, kTextStart, kTextEnd, kStart, kEnd };
  explicit UiControlButtonSliderToggle(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  void setShown(uint8_t shown) override;
  void setAnimationFrame(float frame) override;
  void setButton(UiButton* button) override;
  void setSelected(bool selected) override;
  virtual void setSliderOverride(const char* name);
  virtual void setStartText(const char* key);
  virtual void setEndText(const char* key);
  virtual void setPosition(float position);
};

// The drag's value between two markers: (clamp(x, start, end) - start) / (end - start), from the
// x of the touch's start plus its pan. False (a line logged) when a marker has no element or the
// two stand at the same x: the value then stays.
bool uiSliderValueOfDrag(const UiControl* start, const UiControl* end, float x, float& value);

class UiButtonSlider : public UiButton {
  KT_DECLARE_TYPE()

public:
  UiButtonSlider(UiPage* ownerPage, uint8_t id, const char* textKey, const char* sliderOverride);
  void setControl(UiControlButton* control) override;
  // The id on every frame of a drag begun on the knob, -1 otherwise; a disabled slider is silent.
  int32_t update(const UiInput& input) override;
  using UiButton::update;
  void setSliderOverride(const char* name);
  const char* getSliderOverride() const { return m_override; }
  void setValue(float value);
  float getValue() const { return m_value; }

private:
  UiControlButtonSlider* m_typed = nullptr;
  const char* m_override;
  float m_value = 0.0f;
  bool m_dragging = false;
};

class UiButtonSliderToggle : public UiButton {
  KT_DECLARE_TYPE()

public:
  enum State : int32_t { kOn = 0, kOff = 1, kDragged = 2, kMovingOff = 3, kMovingOn = 4, kUnset = 5 };
  UiButtonSliderToggle(UiPage* ownerPage, uint8_t id, const char* sliderOverride, const char* startText,
                       const char* endText);
  // "ui.slider_toggle.transition_time": seconds of a whole move (0 when missing).
  static void loadTweakables();
  static float getTransitionTime();
  void setControl(UiControlButton* control) override;
  // Taps toggle, drags of the knob move it; the id when a tap toggles, on each frame of a drag
  // and when a drag is let go.
  int32_t update(const UiInput& input) override;
  using UiButton::update;
  // Moves toward the end the state names; the page calls it every frame.
  void animate(float dt);
  void setSliderOverride(const char* name);
  const char* getSliderOverride() const { return m_override; }
  void setStartText(const char* key);
  const char* getStartText() const { return m_startText; }
  void setEndText(const char* key);
  const char* getEndText() const { return m_endText; }
  void setPosition(float position);
  float getPosition() const { return m_position; }
  // At rest at that end.
  void setOn(bool on);
  // True at rest on and while moving on.
  bool isOn() const { return m_state == kOn || m_state == kMovingOn; }
  int32_t getState() const { return m_state; }
  float getTimer() const { return m_timer; }

private:
  int32_t settle();
  int32_t drag(int32_t phase, float x);

  UiControlButtonSliderToggle* m_typed = nullptr;
  const char* m_override;
  const char* m_startText;
  const char* m_endText;
  float m_position = 0.0f;
  int32_t m_state = kUnset;
  float m_timer = 0.0f;
};
