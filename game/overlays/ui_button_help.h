// One tab button of the help-button row: its logic (UiButtonHelp: the tab's state and frame, the
// image and the new badge it keeps for whatever control shows it) and its control ("CBHB": the
// image, the background, the tab animation, the tutorial point and the new badge).
#pragma once

#include "ui/controls/ui_button_variants.h"
#include "ui/controls/ui_control_children.h"

#include <cstdint>

class UiControlHelpButton;

class UiButtonHelp : public UiButton {
  KT_DECLARE_TYPE()

public:
  enum TabState : int32_t { kClosed, kOpening, kOpen, kClosing };
  using UiButton::UiButton;
  // The base binding, then the help control (null for any other kind of control).
  void setControl(UiControlButton* control) override;
  // Presses count only on a shown tab that has finished opening.
  bool isOpen() const { return isShown() && tabState == kOpen; }
  // Stored, then passed to the control's tab animation.
  void setAnimationFrame(float frame) override;
  float getAnimationFrame() const { return m_frame; }
  // The override name of the image (kept, not copied).
  virtual void setTextureName(const char* name);
  const char* getTextureName() const { return m_textureName; }
  virtual void setTextureParams(const char* silhouette, const char* folder, const char* image);
  const char* getTextureSilhouette() const { return m_params[0]; }
  const char* getTextureFolder() const { return m_params[1]; }
  const char* getTextureImage() const { return m_params[2]; }
  // The new badge, passed on to the control.
  void setNew(bool isNew);
  bool isNew() const { return m_new != 0; }

  int32_t tabState = kClosed;
  uint8_t configured = 0;

private:
  UiControlHelpButton* m_helpControl = nullptr;
  float m_frame = 0.0f;
  uint8_t m_new = 0;
  const char* m_textureName = nullptr;
  const char* m_params[3] = {};
};

class UiControlHelpButton : public UiControlButtonWithChildren<5> {
public:
  UI_BUTTON_IDENTITY(UiControlHelpButton, "CBHB")
  enum Child : int32_t { kTexture, kBackground, kAnim, kTutorialPoint, kNewAnim };
  static constexpr float kSelectedFrame = 10.0f / 60.0f;
  explicit UiControlHelpButton(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // The base update, then the alpha (1 while enabled or while the backing fade is up, else 0.5)
  // and the new badge of the bound button.
  void update(const KtUIFrameRecord& frame) override;
  // What update does after the base: the bound button's alpha and badge.
  void refreshLook();
  void setShown(uint8_t shown) override;
  void setAnimationFrame(float frame) override { ui_children::frame(m_children[kAnim], frame); }
  void setTextureParams(const char* silhouette, const char* folder, const char* image) override;
  void setButton(UiButton* button) override;
  void setSelected(bool selected) override;
  virtual void setTextureName(const char* name) { ui_children::overrideName(m_children[kTexture], name); }
  // The badge shows while the bound button's new flag is set, on the shared badge animation.
  void showNew(bool isNew);
  UiControl* getTutorialPoint() const { return m_children[kTutorialPoint]; }

private:
  bool m_shownFlag = false;
};
