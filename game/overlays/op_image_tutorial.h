// op_image_tutorial: one tutorial stage over the current page, either the control-method chooser
// (stage 1) or a picture with the marshal's hint (stages 2-12). Its opener polls it every frame
// and hides it once the player has finished the stage.
#pragma once

#include "overlays/overlay_page.h"
#include "ui/controls/ui_button.h"
#include "ui/controls/ui_button_default.h"
#include "ui/controls/ui_button_variants.h"
#include "ui/kt_shared_string.h"

#include <cstdint>

struct GameValueEntry;

class OP_ImageTutorial : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  static constexpr int32_t kChooser = 1, kFirstHint = 2, kLastHint = 12, kNoStage = 13;
  enum Child : int32_t {
    kTransitionAnim, kTopBubble, kTopText, kBottomBubble, kBottomMarshal, kBottomText, kImage, kContinueText,
    kControlsContainer, kTilt, kAnalogue, kAnalogueFlip, kDigital, kDigitalFlip, kContinue, kGamepadBase,
    kGamepadPanel, kGamepadIcon, kGamepadText, kChildren
  };
  // The six buttons' ids, in the order a poll asks them.
  enum ButtonId : uint8_t {
    kTiltButton = 0, kAnalogueFlipButton = 1, kAnalogueButton = 2, kDigitalFlipButton = 3, kDigitalButton = 4,
    kContinueButton = 5
  };
  // Prompt 25: the controls are chosen again after an update.
  static constexpr int32_t kControlsAgainPrompt = 25;
  static constexpr int32_t kControlsSelectedTrigger = 3;

  OP_ImageTutorial(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);
  void setStage(int32_t stage) { m_stage = stage; }
  int32_t getStage() const { return m_stage; }
  // On or coming on.
  bool isShown() const { return getState() == kOn || getState() == kActive; }
  // 0 once the player has finished the stage (a tap or the select action on a picture, the
  // continue button in the chooser), else -1; only while the overlay is active.
  int32_t pollResult();

  void loadTweakables() override;
  void activate(int32_t a, int32_t b) override;
  void update(float dt) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;

  // For tests and the chooser's own refresh.
  UiButton& button(int32_t id);
  UiControl* child(int32_t index) const { return index >= 0 && index < kChildren ? m_children[index] : nullptr; }
  // The hint's text key for a picture stage, null for any other stage.
  static const char* hintText(int32_t stage);
  // The picture file for a picture stage, null for any other stage.
  static const char* imageFile(int32_t stage);

private:
  void showChild(int32_t index, bool shown, int32_t layer = -1);
  void setContinueLine();
  void activateChooser();
  void activateHint();
  void refreshChooser();
  int32_t pollChooser();
  void setTransitionLook(float fraction);
  // The bubble's text: the key localised, its [b] parts in the highlight style.
  void setBubbleText(int32_t index, const char* key);

  int32_t m_stage = kNoStage;
  KtSharedString m_bubbleText;
  UiControl* m_children[kChildren] = {};
  UiButtonControls m_tilt;
  UiButton m_analogueFlip;
  UiButtonControls m_analogue;
  UiButton m_digitalFlip;
  UiButtonControls m_digital;
  UiButtonDefault m_continue;
  const GameValueEntry* m_transitionTime = nullptr;
  const GameValueEntry* m_selectDefault = nullptr;
  const GameValueEntry* m_disabledAlpha = nullptr;
};
