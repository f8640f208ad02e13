// The event badge of the event-select map: icon, number, driver head, three stars with their
// flashes, tick, lock, gloss, ring, sparkles and a time text; a tap on its icon selects the event.
// The page sets values on the logic and asks it to refresh its control once a frame.
#pragma once

#include "ui/controls/ui_button_variants.h"

#include <cstdint>

class UiButtonEventSelectNode;

class UiControlEventSelectNode : public UiControlButtonWithChildren<29> {
public:
  UI_BUTTON_IDENTITY(UiControlEventSelectNode, "CESN")
  enum Child : int32_t {
    kAnim, kSparkles, kEventText, kTimeText, kIcon, kLock, kHead, kGloss, kRing, kTick, kTickIcon,
    kStarRoot, kStarIcon = kStarRoot + 3, kStarFlash = kStarIcon + 3, kStarFlashIcon = kStarFlash + 3,
    kStarFlash2 = kStarFlashIcon + 3, kStarFlash2Icon = kStarFlash2 + 3
  };
  explicit UiControlEventSelectNode(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // Binds, copies the logic's override name and matrices, and refreshes.
  void setButton(UiButton* button) override;
  // "anim" and "icon" follow; the other pieces follow the node.
  void setShown(uint8_t shown) override;
  void setDrawLayer(int32_t layer) override;
  // Its own override storage: the matrices are always there and clearing keeps them.
  void setOverrideName(const char* name) override { m_override = name; }
  const char* getOverrideName() const override { return m_override; }
  void setMatrix(const KtMatrix4& matrix) override { m_matrix = matrix; }
  const KtMatrix4* getMatrix() const override { return &m_matrix; }
  void setOverrideMatrix(const KtMatrix4& matrix) override { m_second = matrix; }
  const KtMatrix4* getOverrideMatrix() const override { return &m_second; }
  void clearOverrideMatrix() override {}
  // Shows the bound logic's values; nothing without one. A package lacking any of the 29
  // children is logged once and the node stays hidden.
  void refresh();
  uint8_t getShown() const override;

private:
  const UiButtonEventSelectNode* logic() const;
  bool m_reported = false;
  const char* m_override = nullptr;
  KtMatrix4 m_matrix;
  KtMatrix4 m_second;
};

class UiButtonEventSelectNode : public UiButton {
  KT_DECLARE_TYPE()

public:
  UiButtonEventSelectNode(UiPage* ownerPage, uint8_t id) : UiButton(ownerPage, id) {}
  void setControl(UiControlButton* control) override;
  UiControlEventSelectNode* getNodeControl() const { return m_typed; }
  // The id once a touch on the icon is released (the icon shows pressed while it is down), or
  // when automation presses it; else -1.
  int32_t update(const UiInput& input) override;
  using UiButton::update;
  void setOverrideName(const char* name) override;
  const char* getOverrideName() const override { return m_override; }
  void setAnimationFrame(float frame) override { m_animFrame = frame; }
  void setMatrix(const KtMatrix4& matrix);
  const KtMatrix4& getMatrix() const { return m_matrix; }
  void setOverrideMatrix(const KtMatrix4& matrix);
  const KtMatrix4& getOverrideMatrix() const { return m_second; }
  // Identity, or the control's element's world matrix for the display.
  void getControlWorldMatrix(KtMatrix4& out, int32_t display) const;

  // Setters store; applyToControl shows them.
  void setIcon(const char* overrideName, const KtColourRgba& colour) { m_iconOverride = overrideName, m_iconColour = colour; }
  void setLocked(bool locked) { m_locked = locked; }
  void setGloss(bool gloss) { m_gloss = gloss; }
  void setSparkles(bool sparkles) { m_sparkles = sparkles; }
  void setTick(bool shown, float frame, float alpha) { m_tickShown = shown, m_tickFrame = frame, m_tickAlpha = alpha; }
  void setEventNumber(bool shown, int32_t number);
  void setHead(bool shown, const KtColourRgba& colour, const char* overrideName, const char* placeholder, const char* folder,
               const char* file);
  void setStars(bool shown, uint32_t earned) { m_starsShown = shown, m_starsEarned = earned; }
  // star 0-2; others are ignored.
  void setStarFlash(int32_t star, bool shown, float frame);
  void clearStarFlashes();
  // Draw layer 2 raised, else 0.
  void setLayerRaised(bool raised);
  void applyToControl();

  // Written by the page directly.
  bool ringShown = false;
  const char* timeText = nullptr;

private:
  friend class UiControlEventSelectNode;
  UiControlEventSelectNode* m_typed = nullptr;
  const char* m_override = nullptr;
  KtMatrix4 m_matrix;
  KtMatrix4 m_second;
  float m_animFrame = 0.0f;
  bool m_locked = false, m_gloss = false, m_sparkles = false;
  bool m_tickShown = false;
  float m_tickFrame = 0.0f, m_tickAlpha = 0.0f;
  const char* m_iconOverride = nullptr;
  KtColourRgba m_iconColour{255, 255, 255, 255};
  bool m_headShown = false;
  KtColourRgba m_headColour{255, 255, 255, 255};
  const char* m_headOverride = nullptr;
  const char* m_headPlaceholder = nullptr;
  const char* m_headFolder = nullptr;
  const char* m_headFile = nullptr;
  bool m_starsShown = false;
  uint32_t m_starsEarned = 0;
  bool m_flashShown[3] = {};
  float m_flashFrame[3] = {};
  bool m_eventTextShown = false;
  char m_eventText[12] = {};
};
