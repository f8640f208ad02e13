// The default prefab button of the menus and pop-ups: a coloured body and its label by style,
// a price bar with a coin or gem, badges, a generic picture and a glint that sweeps across it
// every few seconds; the control sets its 31 children from the logic's state.
#pragma once

#include "ui/controls/ui_button_variants.h"

#include <cstdint>

class UiButtonDefault;

class UiControlButtonDefault : public UiControlButtonWithChildren<31> {
public:
  UI_BUTTON_IDENTITY(UiControlButtonDefault, "CBTD")
  enum Child : int32_t {
    kHitbox, kAnim, kTextAnim, kText, kTextBuy, kTextPrice, kTextLargeAnim, kTextLarge, kTextShort, kObject,
    kObjectLeft, kObjectRight, kShortObject, kShortObjectLeft, kShortObjectRight, kFlagRight, kFlagLeft,
    kCostNub, kCostMiddle, kCostEnd, kGemIcon, kCoinIcon, kGlint, kGlintObject1, kGlintObject2, kFlare,
    kFlareObject, kStars, kGems, kFacebook, kGenericIcon
  };
  explicit UiControlButtonDefault(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // The glint's sweeps and the looping label.
  void update(const KtUIFrameRecord& frame) override;
  // Only the hit box reacts.
  bool hitTest(float x, float y) const override;
  void setButton(UiButton* button) override;
  void setSelected(bool selected) override;
  void setShown(uint8_t shown) override;
  void setText(const char* key, bool localise) override;
  void setDrawLayer(int32_t layer) override;
  // Sets every child from the logic; reset restarts the glint cycle and the label loop.
  virtual void refresh(bool reset, bool pressed);
  bool isSweeping() const { return m_sweeping; }
  float getGlintFrame() const { return m_glintFrame; }
  float getLabelFrame() const { return m_labelFrame; }

private:
  // A package lacking children leaves the control hidden (logged once); false then.
  bool complete();
  void step(float dt);
  void refreshLabels(const UiButtonDefault& logic, int32_t style, bool enabled, float textFrame);

  bool m_glintRunning = false;
  bool m_sweeping = false;
  float m_glintTimer = 0.0f;
  float m_glintFrame = 0.0f;
  float m_labelFrame = 0.0f;
  bool m_reported = false;
};

class UiButtonDefault : public UiButton {
  KT_DECLARE_TYPE()

public:
  static constexpr int32_t kStyles = 13;
  UiButtonDefault(UiPage* ownerPage, uint8_t id, int32_t style, const char* textKey, bool localise, bool glint,
                  bool animateText);
  // The "ui.buttons." values, read once; missing ones count 0.
  static void loadTweakables();
  void setControl(UiControlButton* control) override;
  // Styles outside 0-12 draw as style 0 (logged).
  void setStyle(int32_t style) override;
  int32_t getStyle() const override { return m_style; }
  void setEnabled(bool enabled) override;
  void setGlint(bool glint);
  bool getGlint() const { return m_glint; }
  void setHighlight(bool highlight);
  bool getHighlight() const { return m_highlight; }
  void setAnimateText(bool animate);
  bool getAnimateText() const { return m_animateText; }
  // The value as UiCommon::formatValue writes it, cut to 4 characters.
  void setPrice(float value, int32_t kind);
  const char* getPriceText() const { return m_price; }
  void setGenericIcon(const char* overrideName, const char* placeholder, const char* folder, const char* file);
  const char* getGenericIconOverride() const { return m_iconOverride; }
  const char* getGenericIconPlaceholder() const { return m_iconPlaceholder; }
  const char* getGenericIconFolder() const { return m_iconFolder; }
  const char* getGenericIconFile() const { return m_iconFile; }

private:
  void refresh();

  UiControlButtonDefault* m_typed = nullptr;
  int32_t m_style = 0;
  bool m_glint;
  bool m_highlight = false;
  bool m_animateText;
  char m_price[5] = {};
  const char* m_iconOverride = nullptr;
  const char* m_iconPlaceholder = nullptr;
  const char* m_iconFolder = nullptr;
  const char* m_iconFile = nullptr;
};
