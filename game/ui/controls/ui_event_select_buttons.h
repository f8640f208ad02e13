// The event-select screen's and the lobby's controls: difficulty buttons, cup panels, licence
// buttons, vote lights, cup arrows and player cards. A logic's setter stores its value and hands
// it to the bound control at once; binding copies the stored values, so a late control agrees.
#pragma once

#include "ui/controls/ui_button_variants.h"
#include "ui/controls/ui_control_composite.h"

#include <cstdint>

class UiButtonEventSelectDifficulty;
class UiButtonEventSelectCup;
class UiButtonEventSelectLicence;

class UiControlEventSelectDifficulty : public UiControlButtonWithChildren<4> {
public:
  UI_BUTTON_IDENTITY(UiControlEventSelectDifficulty, "CESD")
  enum Child : int32_t { kObject, kAnim, kText, kHighlight };
  explicit UiControlEventSelectDifficulty(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // Shown: object, anim and text ("highlight" keeps its state); hidden: all four.
  void setShown(uint8_t shown) override;
  void setText(const char* key, bool localise) override;
  void setAnimationFrame(float frame) override;
  // The object's look; the control's own override name stays as set on the matrix base.
  void setOverrideName(const char* name) override;
  void setButton(UiButton* button) override;
  // Selected: anim at 0 and object one step on from the button's frame; not: anim at 1/6 s and
  // object at 0. Nothing without a bound button.
  void setSelected(bool selected) override;
  virtual void setHighlighted(bool highlighted);
};

class UiButtonEventSelectDifficulty : public UiButton {
  KT_DECLARE_TYPE()

public:
  UiButtonEventSelectDifficulty(UiPage* ownerPage, uint8_t id, const char* labelKey, const char* overrideName, float frame);
  const char* getOverrideName() const override { return m_override; }
  float getFrame() const { return m_frame; }
  void setHighlighted(bool highlighted);
  bool isHighlighted() const { return m_highlighted; }

private:
  const char* m_override;
  float m_frame;
  bool m_highlighted = false;
};

class UiControlEventSelectCupPanel : public UiControlButtonWithChildren<6> {
public:
  UI_BUTTON_IDENTITY(UiControlEventSelectCupPanel, "CESC")
  enum Child : int32_t { kBackground, kNub, kTitle, kNumber, kStarCount, kStarIcon };
  explicit UiControlEventSelectCupPanel(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  void setButton(UiButton* button) override;
  void setShown(uint8_t shown) override;
  uint8_t getShown() const override { return m_reported ? 0 : UiControlButton::getShown(); }
  // Shows the bound cup; nothing without one. A package lacking a child is logged once and the
  // panel stays hidden.
  virtual void refresh();

private:
  bool m_reported = false;
};

class UiButtonEventSelectCup : public UiButton {
  KT_DECLARE_TYPE()

public:
  // Cup number as the number text, stars "0 / 0".
  UiButtonEventSelectCup(UiPage* ownerPage, uint8_t id, bool disabled, const char* titleKey, int32_t cupNumber, float nubFrame);
  // A cup coming soon: disabled, both texts "?".
  UiButtonEventSelectCup(UiPage* ownerPage, uint8_t id, const char* titleKey, float nubFrame);
  void setDisabled(bool disabled);
  bool isDisabled() const { return m_disabled; }
  bool isComingSoon() const { return m_comingSoon; }
  // "earned/total", or "?" on a cup coming soon.
  void setStars(int32_t earned, int32_t total);
  void setAnimationFrame(float frame) override;
  const char* getTitleKey() const { return m_title; }
  const char* getNumberText() const { return m_number; }
  const char* getStarsText() const { return m_stars; }
  float getNubFrame() const { return m_nubFrame; }

private:
  void refreshControl();
  bool m_comingSoon = false;
  bool m_disabled = false;
  const char* m_title;
  char m_number[4] = {};
  char m_stars[8] = {};
  float m_nubFrame;
};

class UiControlEventSelectLicence : public UiControlButtonWithChildren<7> {
public:
  UI_BUTTON_IDENTITY(UiControlEventSelectLicence, "CESL")
  enum Child : int32_t { kAnim, kGlossAnim, kIcon, kText, kLock, kSpecialIcon, kSpecialText };
  explicit UiControlEventSelectLicence(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  void setShown(uint8_t shown) override;
  void setText(const char* key, bool localise) override;
  // Copies selected, icon, lock and special count (not the alphas).
  void setButton(UiButton* button) override;
  virtual void setSelectedLook(bool selected);
  virtual void setIcon(const char* overrideName, const char* placeholder, const char* folder, const char* file);
  virtual void setIconAlpha(float alpha);
  virtual void setTextAlpha(float alpha);
  virtual void setLocked(bool locked);
  virtual void setSpecialShown(bool shown);
  // Both special children shown for a non-zero count; the text holds at most 3 characters.
  virtual void setSpecialCount(int32_t count);
  const char* getSpecialText() const { return m_special; }
  // Identity with the element's screen position in 1280 x 720 pixels (y up) as translation, for
  // elements seen through a UI camera and laid out on the screen alike.
  const KtMatrix4* getNodeWorldMatrix(int32_t display) override;

private:
  char m_special[4] = {};
  KtMatrix4 m_screen[2];
};

class UiButtonEventSelectLicence : public UiButton {
  KT_DECLARE_TYPE()

public:
  UiButtonEventSelectLicence(UiPage* ownerPage, uint8_t id) : UiButton(ownerPage, id, nullptr, true) {}
  void setControl(UiControlButton* control) override;
  void setSelected(bool selected);
  bool isSelected() const { return m_selected; }
  void setIcon(const char* overrideName, const char* placeholder, const char* folder, const char* file);
  const char* getIconOverrideName() const { return m_iconOverride; }
  const char* getIconPlaceholder() const { return m_iconPlaceholder; }
  const char* getIconFolder() const { return m_iconFolder; }
  const char* getIconFile() const { return m_iconFile; }
  void setIconAlpha(float alpha);
  float getIconAlpha() const { return m_iconAlpha; }
  void setLocked(bool locked);
  bool isLocked() const { return m_locked; }
  // Forwarded as shown only while the special count is not 0.
  void setSpecialShown(bool shown);
  void setSpecialCount(int32_t count);
  int32_t getSpecialCount() const { return m_specialCount; }
  void setTextAlpha(float alpha);
  float getTextAlpha() const { return m_textAlpha; }

private:
  UiControlEventSelectLicence* m_typed = nullptr;
  bool m_selected = false;
  const char* m_iconOverride = nullptr;
  const char* m_iconPlaceholder = nullptr;
  const char* m_iconFolder = nullptr;
  const char* m_iconFile = nullptr;
  float m_iconAlpha = 1.0f;
  float m_textAlpha = 1.0f;
  bool m_locked = false;
  int32_t m_specialCount = 0;
};

class UiControlEventSelectDifficultyVote : public UiControlButtonWithChildren<2> {
public:
  UI_BUTTON_IDENTITY(UiControlEventSelectDifficultyVote, "CESV")
  enum Child : int32_t { kOn, kGlow };
  explicit UiControlEventSelectDifficultyVote(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // Hiding hides both lights; showing leaves them as set.
  void setShown(uint8_t shown) override;
  virtual void setOn(bool shown, float frame);
  virtual void setGlow(bool shown, float frame, float alpha);
};

class UiControlEventSelectCupArrow : public UiControlButtonWithChildren<1> {
public:
  UI_BUTTON_IDENTITY(UiControlEventSelectCupArrow, "CESX")
  explicit UiControlEventSelectCupArrow(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  void setAnimationFrame(float frame) override { m_frame = frame; }
  float getAnimationFrame() const override { return m_frame; }
  void setShown(uint8_t shown) override;
  void setSelected(bool selected) override;
  // While the bound button is disabled the icon shows its disabled frame.
  void update(const KtUIFrameRecord& frame) override;

private:
  float m_frame = 0.0f;
};

class UiControlEventSelectPlayer : public UiControlComposite<11> {
public:
  UI_BUTTON_IDENTITY(UiControlEventSelectPlayer, "CESP")
  enum Child : int32_t {
    kGlow, kIconBackground, kIcon, kIconGlow, kNameBackground, kName, kPointsBackground, kPoints, kReadyIcon, kVetoIcon, kLicence
  };
  static constexpr int32_t kAddressCapacity = 2048;
  explicit UiControlEventSelectPlayer(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // The ready and veto icons take their looks as they bind.
  void registerChild(uint32_t id, UiControl* child) override;
  // Shown: every child but the ready and veto icons (hidden) and the two glows (as they are).
  void setShown(uint8_t shown) override;
  // The base's update, then the glow's pulse.
  void update(const KtUIFrameRecord& frame) override;
  // A change of the flag restarts the pulse at phase 0 (alpha 1).
  virtual void setPulse(bool on);
  virtual void setColourFrame(float frame);
  virtual void setName(const char* text);
  virtual void setIcon(bool shown, const char* overrideName, const char* placeholder, const char* folder, const char* file);
  // The address is copied (cut to 2047 characters) and asked of the downloader at 128 x 128.
  virtual void setIconFromAddress(bool shown, const char* overrideName, const char* placeholder, const char* address);
  // "N lng_point" for 1, "N lng_points" otherwise, the words localised; cut to the buffer.
  virtual void setPoints(bool shown, int32_t points);
  virtual void setReady(bool ready);
  virtual void setVeto(bool veto);
  virtual void setLicence(bool shown, const char* overrideName, const char* placeholder, const char* folder, const char* file);
  void stepPulse(float dt);
  const char* getPointsText() const { return m_points; }
  float getPulsePhase() const { return m_phase; }

private:
  bool m_pulse = false;
  float m_phase = 0.0f;
  char m_points[64] = {};
  char m_address[kAddressCapacity] = {};
};

namespace UiEventSelectButtons {
// The cup panel's disabled alphas and the player card's pulse speed from the game values.
void loadTweakables();
} // namespace UiEventSelectButtons
