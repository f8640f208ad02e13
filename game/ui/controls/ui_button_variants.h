// The looks of button a package places: each is a button control whose named children show the
// button (text, object, icons, picture, options), and where the look keeps values of its own, a
// button logic that stores them and hands them to its bound control, also when binding.
#pragma once

#include "ui/controls/ui_basic_controls.h"
#include "ui/controls/ui_button.h"

#include <cstdint>

// The class name and four-character code a variant answers (and is registered under).
#define UI_BUTTON_IDENTITY(Class, Code)                                                          \
  static constexpr uint32_t kTypeCode = ktUITypeCode(Code);                                     \
  const char* getClassName() const override { return #Class; }                                  \
  uint32_t getTypeCode() const override { return kTypeCode; }

// A button control with a fixed table of named children, each null until bound.
template <int32_t N>
class UiControlButtonWithChildren : public UiControlButton {
public:
  static constexpr int32_t kChildren = N;
  UiControlButtonWithChildren(KtIUIServices* provider, uint32_t typeCode, const char* const* names)
      : UiControlButton(provider, typeCode), m_names(names) {}
  void registerChild(uint32_t id, UiControl* child) override;
  UiControl* getChild(int32_t index) const { return index >= 0 && index < N ? m_children[index] : nullptr; }

protected:
  // Every child shown or hidden with the control.
  void showAll(bool shown);
  void frameAll(float frame);
  const char* const* m_names;
  UiControl* m_children[N] = {};
};

extern template class UiControlButtonWithChildren<1>;
extern template class UiControlButtonWithChildren<2>;
extern template class UiControlButtonWithChildren<3>;
extern template class UiControlButtonWithChildren<4>;
extern template class UiControlButtonWithChildren<5>;
extern template class UiControlButtonWithChildren<6>;
extern template class UiControlButtonWithChildren<7>;
extern template class UiControlButtonWithChildren<9>;
extern template class UiControlButtonWithChildren<13>;
extern template class UiControlButtonWithChildren<29>;
extern template class UiControlButtonWithChildren<31>;

// The standard pressed look: frame 0.25 selected, 0 not, 0.5 whenever the bound button is disabled.
float uiStandardButtonFrame(const UiControlButton& control, bool selected);

// Its own element shows the text and plays the frames.
class UiControlButtonText : public UiControlButton {
public:
  UI_BUTTON_IDENTITY(UiControlButtonText, "CBTX")
  explicit UiControlButtonText(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControlButton(provider, typeCode) {}
  void setSelected(bool selected) override;
  void setAnimationFrame(float frame) override { m_frame = frame; }
  float getAnimationFrame() const override { return m_frame; }
  void setText(const char* key, bool localise) override { m_key = key, m_localise = localise; }
  const char* getTextKey() const override { return m_key; }
  bool isTextLocalised() const override { return m_localise; }

private:
  float m_frame = 0.0f;
  const char* m_key = nullptr;
  bool m_localise = true;
};

// "button_text" and "button_object".
class UiControlButtonPlain : public UiControlButtonWithChildren<2> {
public:
  UI_BUTTON_IDENTITY(UiControlButtonPlain, "CBTP")
  enum Child : int32_t { kText, kObject };
  explicit UiControlButtonPlain(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // A disabled button shows frame 0.5 every frame, whatever the touches.
  void update(const KtUIFrameRecord& frame) override;
  void setShown(uint8_t shown) override;
  void setAnimationFrame(float frame) override { frameAll(frame); }
  void setText(const char* key, bool localise) override;
  void setDrawLayer(int32_t layer) override;
  void setSelected(bool selected) override;
};

// "press_anim", "material_anim" and "hitbox": only the hitbox reacts to touches.
class UiControlButtonSmall : public UiControlButtonWithChildren<3> {
public:
  UI_BUTTON_IDENTITY(UiControlButtonSmall, "CBTZ")
  enum Child : int32_t { kPress, kMaterial, kHitbox };
  static constexpr float kPressedFrame = 1.0f / 6.0f;
  explicit UiControlButtonSmall(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // Alpha 1 while the bound button is enabled, 0.5 otherwise.
  void update(const KtUIFrameRecord& frame) override;
  void setShown(uint8_t shown) override;
  void setAnimationFrame(float frame) override { frameAll(frame); }
  void setOverrideName(const char* name) override;
  void setTextureParams(const char* placeholder, const char* folder, const char* file) override;
  void setDrawLayer(int32_t layer) override;
  // The hitbox with an element becomes the button's hit control; a package without a hitbox
  // leaves the control hidden (logged once).
  void setButton(UiButton* button) override;
  void setSelected(bool selected) override;

private:
  bool m_reported = false;
};

// "button_anim", "button_text", "button_object", "button_object_left", "button_object_right",
// "button_highlight".
class UiControlButtonStandard : public UiControlButtonWithChildren<6> {
public:
  UI_BUTTON_IDENTITY(UiControlButtonStandard, "CBTS")
  enum Child : int32_t { kAnim, kText, kObject, kObjectLeft, kObjectRight, kHighlight };
  explicit UiControlButtonStandard(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  void setShown(uint8_t shown) override;
  void setAnimationFrame(float frame) override { frameAll(frame); }
  void setText(const char* key, bool localise) override;
  void setSelected(bool selected) override;
};

// A control-scheme button: background, icon (or its flipped twin), text, and the second
// display's output icons and text.
class UiControlButtonControls : public UiControlButtonWithChildren<7> {
public:
  UI_BUTTON_IDENTITY(UiControlButtonControls, "CBTC")
  enum Child : int32_t { kBackground, kIcon, kIconFlip, kText, kNtoIcon, kNtoOffIcon, kNtoText };
  explicit UiControlButtonControls(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  void setShown(uint8_t shown) override;
  void setDrawLayer(int32_t layer) override;
  void setText(const char* key, bool localise) override;
  void setButton(UiButton* button) override;
  void setSelected(bool) override {}
  virtual void setBackgroundOverride(const char* name);
  virtual void setIconOverride(const char* name);
  virtual void setFlipped(bool flipped);
  virtual void setNativeTvOutput(bool on);
  virtual void setIconAlpha(float alpha);

private:
  bool m_flipped = false;
};

class UiButtonControls : public UiButton {
  KT_DECLARE_TYPE()

public:
  UiButtonControls(UiPage* ownerPage, uint8_t id, const char* textKey, const char* backgroundOverride,
                   const char* iconOverride, bool flipped);
  void setControl(UiControlButton* control) override;
  void setBackgroundOverride(const char* name);
  const char* getBackgroundOverride() const { return m_background; }
  void setIconOverride(const char* name);
  const char* getIconOverride() const { return m_icon; }
  void setFlipped(bool flipped);
  bool isFlipped() const { return m_flipped; }
  void setNativeTvOutput(bool on);
  bool isNativeTvOutput() const { return m_nativeTv; }
  void setIconAlpha(float alpha);
  float getIconAlpha() const { return m_iconAlpha; }

private:
  UiControlButtonControls* m_typed = nullptr;
  const char* m_background;
  const char* m_icon;
  bool m_flipped;
  bool m_nativeTv = false;
  float m_iconAlpha = 1.0f;
};

// "button_text", "button_anim" and "button_handle", whose override name the logic gives.
class UiControlButtonOverride : public UiControlButtonWithChildren<3> {
public:
  UI_BUTTON_IDENTITY(UiControlButtonOverride, "CBTO")
  enum Child : int32_t { kText, kAnim, kHandle };
  explicit UiControlButtonOverride(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  void setShown(uint8_t shown) override;
  void setText(const char* key, bool localise) override;
  // The handle at layer, the text one above; the anim keeps its own.
  void setDrawLayer(int32_t layer) override;
  void setButton(UiButton* button) override;
  // Frames have nothing to show on.
  void setAnimationFrame(float) override {}
  void setSelected(bool selected) override { UiControlButton::setSelected(selected); }
  virtual void setHandleOverride(const char* name);
};

class UiButtonOverride : public UiButton {
  KT_DECLARE_TYPE()

public:
  UiButtonOverride(UiPage* ownerPage, uint8_t id, const char* textKey, const char* overrideName, bool localise);
  void setControl(UiControlButton* control) override;
  void setOverrideName(const char* name) override;
  const char* getOverrideName() const override { return m_override; }
  // A square pop-up choice's state, refreshed after every press of the pair.
  void setStateWord(int32_t word) { m_stateWord = word; }
  int32_t getStateWord() const { return m_stateWord; }

private:
  UiControlButtonOverride* m_typed = nullptr;
  const char* m_override;
  int32_t m_stateWord = 0;
};

// "button_title" and "button_data", the data showing the current option.
class UiControlButtonToggle : public UiControlButtonWithChildren<2> {
public:
  UI_BUTTON_IDENTITY(UiControlButtonToggle, "CBTT")
  enum Child : int32_t { kTitle, kData };
  explicit UiControlButtonToggle(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  void setShown(uint8_t shown) override;
  void setAnimationFrame(float frame) override { frameAll(frame); }
  void setText(const char* key, bool localise) override;
  void setButton(UiButton* button) override;
  void setSelected(bool selected) override;
  virtual void setOptionText(const char* key, bool localised);
};

// Steps through a caller-owned list of option keys; the list, when given, holds count >= 1.
class UiButtonToggle : public UiButton {
  KT_DECLARE_TYPE()

public:
  UiButtonToggle(UiPage* ownerPage, uint8_t id, const char* titleKey, const char* const* options, int32_t count,
                 bool titleLocalised, bool optionsLocalised);
  void setControl(UiControlButton* control) override;
  void stepBack() override;
  void stepForward() override;
  // Null without a list; an index past the end is reset to 0 first.
  const char* getCurrentOption() const override;
  // An index past the new list's end is reset to 0; the control shows the current option.
  void setOptions(const char* const* options, int32_t count, bool localised);
  const char* const* getOptions() const { return m_options; }
  int32_t getOptionCount() const { return m_count; }
  bool areOptionsLocalised() const { return m_optionsLocalised; }
  // Taken only below the option count; the shown option is refreshed either way.
  void setIndex(int32_t index);
  int32_t getIndex() const { return m_index; }

private:
  void showOption();

  UiControlButtonToggle* m_typed = nullptr;
  const char* const* m_options;
  int32_t m_count;
  bool m_optionsLocalised;
  mutable int32_t m_index = 0;
};

// A picture button: "button_anim", "button_texture" (the picture) and "button_hide".
class UiControlButtonTexture : public UiControlButtonWithChildren<3> {
public:
  UI_BUTTON_IDENTITY(UiControlButtonTexture, "CBTU")
  enum Child : int32_t { kAnim, kTexture, kHide };
  explicit UiControlButtonTexture(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // "button_hide" is always hidden.
  void setShown(uint8_t shown) override;
  void setAnimationFrame(float frame) override;
  void setAlpha(float alpha) override;
  void setIconShown(bool shown) override;
  void setTextureParams(const char* placeholder, const char* folder, const char* file) override;
  void setButton(UiButton* button) override;
  void setSelected(bool selected) override { UiControlButton::setSelected(selected); }
  // Nothing here; the animated picture's frame.
  virtual void setPictureFrame(float) {}
  virtual void setPictureOverride(const char* name);
};

class UiControlButtonTextureAnim : public UiControlButtonTexture {
public:
  UI_BUTTON_IDENTITY(UiControlButtonTextureAnim, "CBTA")
  explicit UiControlButtonTextureAnim(KtIUIServices* provider, uint32_t typeCode = kTypeCode)
      : UiControlButtonTexture(provider, typeCode) {}
  void setPictureFrame(float frame) override;
};

class UiButtonTexture : public UiButton {
  KT_DECLARE_TYPE()

public:
  UiButtonTexture(UiPage* ownerPage, uint8_t id, const char* overrideName, const char* placeholder,
                  const char* folder, const char* file, bool iconFlag);
  void setControl(UiControlButton* control) override;
  void setHitControl(UiControl* control) override { m_hit = control; }
  UiControl* getHitControl() const override { return m_hit; }
  void setAnimationFrame(float frame) override;
  float getAnimationFrame() const { return m_frame; }
  void setAlpha(float alpha) override;
  float getAlpha() const { return m_alpha; }
  void setPictureOverride(const char* name);
  const char* getPictureOverride() const { return m_override; }
  void setImage(const char* placeholder, const char* folder, const char* file);
  const char* getImagePlaceholder() const { return m_placeholder; }
  const char* getImageFolder() const { return m_folder; }
  const char* getImageFile() const { return m_file; }
  void setIconFlag(bool flag);
  bool getIconFlag() const { return m_iconFlag; }

private:
  UiControl* m_hit = nullptr;
  UiControlButtonTexture* m_typed = nullptr;
  float m_frame = 0.0f;
  float m_alpha = 1.0f;
  const char* m_override;
  const char* m_placeholder;
  const char* m_folder;
  const char* m_file;
  bool m_iconFlag;
};

// Four children shown and hidden alike: "icon" (with the image), "lock", "icon1", "icon2".
class UiControlButtonMultiIcon : public UiControlButtonWithChildren<4> {
public:
  UI_BUTTON_IDENTITY(UiControlButtonMultiIcon, "CBMI")
  enum Child : int32_t { kIcon, kLock, kIcon1, kIcon2 };
  explicit UiControlButtonMultiIcon(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // Pages apply lock and icons again after showing.
  void setShown(uint8_t shown) override;
  void setTextureParams(const char* placeholder, const char* folder, const char* file) override;
  void setIconShown(bool) override {}
  void setButton(UiButton* button) override;
  void setSelected(bool selected) override { UiControlButton::setSelected(selected); }
  virtual void setIconOverride(const char* name);
  virtual void setLockShown(bool shown);
  // A null name hides the icon.
  virtual void setIcon1Override(const char* name);
  virtual void setIcon2Override(const char* name);
};

class UiButtonMultiIcon : public UiButton {
  KT_DECLARE_TYPE()

public:
  UiButtonMultiIcon(UiPage* ownerPage, uint8_t id, const char* iconOverride, bool lockShown, bool iconFlag,
                    int32_t userValue);
  void setControl(UiControlButton* control) override;
  void setUserValue(int32_t value) override { m_userValue = value; }
  int32_t getUserValue() const override { return m_userValue; }
  void setIconOverride(const char* name);
  const char* getIconOverride() const { return m_icon; }
  void setLockShown(bool shown);
  bool isLockShown() const { return m_lock != 0; }
  void setImage(const char* placeholder, const char* folder, const char* file);
  const char* getImagePlaceholder() const { return m_placeholder; }
  const char* getImageFolder() const { return m_folder; }
  const char* getImageFile() const { return m_file; }
  void setIcon1Override(const char* name);
  const char* getIcon1Override() const { return m_icon1; }
  void setIcon2Override(const char* name);
  const char* getIcon2Override() const { return m_icon2; }
  void setIconFlag(bool flag);
  bool getIconFlag() const { return m_iconFlag; }

private:
  UiControlButtonMultiIcon* m_typed = nullptr;
  int32_t m_userValue;
  const char* m_icon;
  uint32_t m_lock;
  const char* m_placeholder = nullptr;
  const char* m_folder = nullptr;
  const char* m_file = nullptr;
  const char* m_icon1 = nullptr;
  const char* m_icon2 = nullptr;
  bool m_iconFlag;
};

// A perk slot that reacts to presses: its "perk" child shows the perk.
class UiControlButtonPerk : public UiControlButtonWithChildren<1> {
public:
  UI_BUTTON_IDENTITY(UiControlButtonPerk, "CBPK")
  explicit UiControlButtonPerk(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  void setShown(uint8_t shown) override;
  void setDrawLayer(int32_t layer) override;
  void setIconShown(bool shown) override;
  void setPerk(const PerkDescription* perk, bool showEmptyTitle) override;
  void setButton(UiButton* button) override;
  void setSelected(bool selected) override { UiControlButton::setSelected(selected); }
};

class UiButtonPerk : public UiButton {
  KT_DECLARE_TYPE()

public:
  // An id the perk database lacks shows the empty slot.
  UiButtonPerk(UiPage* ownerPage, uint8_t id, uint32_t perkId);
  void setControl(UiControlButton* control) override;
  void setLocked(bool locked);
  bool isLocked() const { return m_locked; }
  void setPerkById(uint32_t id, bool showEmptyTitle);
  void setPerk(const PerkDescription* perk, bool showEmptyTitle);
  const PerkDescription* getPerk() const { return m_perk; }
  bool getShowEmptyTitle() const { return m_showEmptyTitle; }

private:
  UiControlButtonPerk* m_typed = nullptr;
  const PerkDescription* m_perk = nullptr;
  bool m_showEmptyTitle = false;
  bool m_locked = false;
};
