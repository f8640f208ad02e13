// op_help_buttons: the row of up to seven round tab buttons over the front-end pages (1 back,
// 2 shop, 3 goals, 4 settings, 5 driver, 6 placeholder, 7 special-event timer). A position whose
// kind changes closes its tab and opens it again with the new kind; a press counts only on an
// open, enabled tab. The countdown tab shows the seconds left of a multiplayer set-up stage, or
// of the reels' time-out after a network race. The page on top reads the kind pressed this frame.
#pragma once

#include "base/math/kt_vector4.h"
#include "overlays/overlay_page.h"
#include "overlays/ui_button_help.h"
#include "ui/controls/ui_badge_controls.h"

#include <cstdint>

struct GameValueEntry;

// The countdown tab ("CHBT"): its animation, its text and its ramp. The overlay sets the tab state.
class UiControlHelpTimer : public UiControlComposite<3> {
public:
  UI_BADGE_IDENTITY(UiControlHelpTimer, "CHBT")
  enum Child : int32_t { kTabAnim, kTabText, kTabRamp };
  enum TabState : int32_t { kClosed, kOpening, kOpen, kClosing };
  static constexpr float kOpenFrame = 1.0f / 6.0f;
  explicit UiControlHelpTimer(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  void update(const KtUIFrameRecord& frame) override;
  // The tab's opening and closing (what update runs).
  void step(float dt);
  void setShown(uint8_t shown) override;
  void setAnimationFrame(float frame) override;
  void setText(const char* text, bool localise) override;
  virtual void setRampFrame(float frame);

  int32_t tabState = kClosed;
  float tabFrame = 0.0f;
};

class OP_HelpButtons : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  static constexpr int32_t kMaxButtons = 7;
  enum Kind : int32_t { kNone, kBack, kShop, kGoals, kSettings, kDriver, kPlaceholder, kSpecialEventTimer };
  enum TabState : int32_t { kClosed, kOpening, kOpen, kClosing };
  enum Child : int32_t {
    kButton0, kTabTimer = kButton0 + kMaxButtons, kSpecialEventTimerPanel, kSpecialEventTimerHeader,
    kSpecialEventTimerPulseAnim, kSpecialEventTimerPulseText, kSpecialEventTimerTimer, kSpecialEventTimerText,
    kSpecialEventTimerSparkles, kSpecialEventTimerTutorialPoint, kChildCount
  };

  OP_HelpButtons(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);

  void onUiInit() override;
  void loadTweakables() override;
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  void update(float dt) override;

  // The kinds of positions 0 to count-1 (the rest none): an unchanged position stays, a changed
  // one closes and opens again with the new kind (the last one asked wins), a closed one opens.
  // Every position is enabled again.
  void setButtons(const int32_t* ids, int32_t count);
  // The kind a position shows (or shows while its tab closes), the kind waiting for the tab.
  int32_t getButtonId(int32_t slot) const { return slot >= 0 && slot < kMaxButtons ? m_current[slot] : -1; }
  int32_t getPendingKind(int32_t slot) const { return slot >= 0 && slot < kMaxButtons ? m_pending[slot] : -1; }
  int32_t getTabState(int32_t slot) const { return slot >= 0 && slot < kMaxButtons ? m_buttons[slot].tabState : kClosed; }
  float getTabFrame(int32_t slot) const { return slot >= 0 && slot < kMaxButtons ? m_buttons[slot].getAnimationFrame() : 0.0f; }
  const UiButtonHelp* getButton(int32_t slot) const { return slot >= 0 && slot < kMaxButtons ? &m_buttons[slot] : nullptr; }
  void setAllButtonsEnabled(bool enabled);
  // Every position showing the kind.
  void setButtonEnabled(int32_t id, bool enabled);
  bool isEnabled(int32_t id) const;
  // The kind pressed this frame, -1 for none; none once the row has begun to leave, though the
  // press was seen while it was on.
  int32_t getPressedButton() const { return getState() == kActive ? m_pressed : -1; }
  void clearPressed() { m_pressed = -1; }
  // A press of the button of that kind as a finger on it would make, seen by the next update:
  // it counts only while the row is on and the kind's tab is open and enabled.
  void press(int32_t id) { m_pressPending = id; }
  // Screen position of the "tutorial_point" of the first position showing the kind, for a
  // display (kind 7: the special-event panel's point); null when there is none.
  const KtVector4* getButtonScreenPosition(int32_t id, int32_t display) const;
  // The countdown tab: its state and the text it was last given.
  int32_t getTimerState() const;
  const char* getTimerText() const { return m_timerText; }

private:
  int32_t slotOf(int32_t id) const;
  UiControlButton* buttonControl(int32_t slot) const;
  void updateTab(int32_t slot, float dt);
  void openTab(int32_t slot, int32_t kind);
  void closeTab(int32_t slot);
  // The button's image for its kind; fromUpdate: the update's rules for the badge and goals.
  void configure(int32_t slot, bool fromUpdate);
  int32_t pollPresses();
  int32_t pollSpecialEventPanel();
  void updateCountdown();
  bool countdownWanted() const;
  float startFrame() const;
  float endFrame() const;

  UiControl* m_controls[kChildCount] = {};
  UiButtonHelp m_buttons[kMaxButtons];
  const GameValueEntry* m_tabStart = nullptr;
  const GameValueEntry* m_tabEnd = nullptr;
  const GameValueEntry* m_tabSpeed = nullptr;
  int32_t m_current[kMaxButtons] = {};
  int32_t m_pending[kMaxButtons] = {};
  int32_t m_pressed = -1;
  int32_t m_pressPending = -1;
  bool m_specialEventArmed = false;
  char m_timerText[16] = {};
};
