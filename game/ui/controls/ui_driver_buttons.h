// The driver and outfit menus' picture buttons: a driver tile (portrait, reflection, energy
// segments, trophy, tick and a price), a kart tile, a name plate whose arrow opens and closes, a
// summary card of a helmet, kart or perk, and the five-dot energy bar.
#pragma once

#include "ui/controls/ui_button_variants.h"

#include <cstdint>

class UiControlButtonDriver : public UiControlButtonWithChildren<9> {
public:
  UI_BUTTON_IDENTITY(UiControlButtonDriver, "CDSB")
  enum Child : int32_t { kTexture, kSegment, kTrophy, kTick, kReflection, kGem, kCoin, kPill, kCost };
  explicit UiControlButtonDriver(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // Shown: picture (with its icon), tick by the logic, reflection; hidden: those, segments and
  // trophy. The price is left as it is either way.
  void setShown(uint8_t shown) override;
  void setAlpha(float alpha) override;
  void setColour(const KtColourRgba& colour) override;
  void setTextureParams(const char* placeholder, const char* folder, const char* file) override;
  void setIconShown(bool shown) override;
  void setButton(UiButton* button) override;
  void setSelected(bool selected) override { UiControlButton::setSelected(selected); }
  virtual void setPortraitOverride(const char* name);
  virtual void setPortraitLock(float alpha, const char* name, const KtMatrix4* matrix);
  virtual void setSegments(bool shown, uint32_t count, uint32_t filled, bool background);
  virtual void setTrophyShown(bool shown);
  virtual void setTickAlpha(float alpha);
  virtual void setTickShown(bool shown);
  // Kind 0 the coin, 1 the gem, any other the pill; the text not localised.
  virtual void setCost(bool shown, int32_t kind, const char* text);
};

// The store-and-forward values the driver and kart tiles share: kept for a control bound later
// and passed on to the one bound now (Control: the tile's control class).
template <class Control>
class UiButtonPortraitTile : public UiButton {
public:
  UiButtonPortraitTile(UiPage* ownerPage, uint8_t id, const char* portraitOverride, const char* placeholder,
                       const char* folder, const char* file, bool iconFlag)
      : UiButton(ownerPage, id), m_override(portraitOverride), m_placeholder(placeholder), m_folder(folder),
        m_file(file), m_iconFlag(iconFlag) {}
  void setControl(UiControlButton* control) override {
    m_typed = dynamic_cast<Control*>(control);
    UiButton::setControl(control);
  }
  using UiButton::setColour;
  void setColour(const KtColourRgba& colour) {
    m_colour = colour;
    if (m_typed != nullptr) m_typed->setColour(colour);
  }
  const KtColourRgba& getColourRgba() const { return m_colour; }
  void setAlpha(float alpha) override {
    m_alpha = alpha;
    if (m_typed != nullptr) m_typed->setAlpha(alpha);
  }
  float getAlpha() const { return m_alpha; }
  void setPortraitOverride(const char* name) {
    m_override = name;
    if (m_typed != nullptr) m_typed->setPortraitOverride(name);
  }
  const char* getPortraitOverride() const { return m_override; }
  void setImage(const char* placeholder, const char* folder, const char* file) {
    m_placeholder = placeholder, m_folder = folder, m_file = file;
    if (m_typed != nullptr) m_typed->setTextureParams(placeholder, folder, file);
  }
  const char* getImagePlaceholder() const { return m_placeholder; }
  const char* getImageFolder() const { return m_folder; }
  const char* getImageFile() const { return m_file; }
  void setIconFlag(bool flag) {
    m_iconFlag = flag;
    if (m_typed != nullptr) m_typed->setIconShown(flag);
  }
  bool getIconFlag() const { return m_iconFlag; }
  void setTrophyShown(bool shown) {
    m_trophy = shown;
    if (m_typed != nullptr) m_typed->setTrophyShown(shown);
  }
  bool getTrophyShown() const { return m_trophy; }
  void setTickShown(bool shown) {
    m_tick = shown;
    if (m_typed != nullptr) m_typed->setTickShown(shown);
  }
  bool getTickShown() const { return m_tick; }
  // A control bound to this logic takes every kept value.
  void applyTo(Control& control) const {
    control.setAlpha(m_alpha);
    control.setColour(m_colour);
    control.setPortraitOverride(m_override);
    control.setTextureParams(m_placeholder, m_folder, m_file);
    control.setIconShown(m_iconFlag);
    control.setTrophyShown(m_trophy);
    control.setTickShown(m_tick);
  }

protected:
  Control* m_typed = nullptr;

private:
  float m_alpha = 1.0f;
  KtColourRgba m_colour{255, 255, 255, 255};
  const char* m_override;
  const char* m_placeholder;
  const char* m_folder;
  const char* m_file;
  bool m_iconFlag;
  bool m_trophy = false;
  bool m_tick = false;
};

class UiButtonDriver : public UiButtonPortraitTile<UiControlButtonDriver> {
  KT_DECLARE_TYPE()

public:
  using UiButtonPortraitTile::UiButtonPortraitTile;
  void setPortraitLock(float alpha, const char* name, const KtMatrix4* matrix);
  void setSegments(bool shown, uint32_t count, uint32_t filled, bool background);
  bool getSegmentsShown() const { return m_segmentsShown; }
  bool getSegmentBackground() const { return m_segmentBackground; }
  uint32_t getSegmentCount() const { return m_segmentCount; }
  uint32_t getFilledCount() const { return m_filledCount; }
  void setTickAlpha(float alpha);
  // The amount as UiCommon::formatValue writes it for kind, cut to 15 characters.
  void setCost(bool shown, int32_t kind, float amount);
  bool getCostShown() const { return m_costShown; }
  int32_t getCostKind() const { return m_costKind; }
  const char* getCostText() const { return m_costText; }

private:
  bool m_segmentsShown = false;
  uint32_t m_segmentCount = 8;
  uint32_t m_filledCount = 8;
  bool m_segmentBackground = false;
  bool m_costShown = false;
  int32_t m_costKind = 3;
  char m_costText[16] = {};
};

class UiControlButtonKart : public UiControlButtonWithChildren<3> {
public:
  UI_BUTTON_IDENTITY(UiControlButtonKart, "CKSB")
  enum Child : int32_t { kTexture, kTrophy, kTick };
  explicit UiControlButtonKart(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // Shown again: the trophy goes until set again.
  void setShown(uint8_t shown) override;
  void setAlpha(float alpha) override;
  void setColour(const KtColourRgba& colour) override;
  void setTextureParams(const char* placeholder, const char* folder, const char* file) override;
  void setIconShown(bool shown) override;
  void setButton(UiButton* button) override;
  void setSelected(bool selected) override { UiControlButton::setSelected(selected); }
  virtual void setPortraitOverride(const char* name);
  virtual void setTrophyShown(bool shown);
  virtual void setTickShown(bool shown);
};

class UiButtonKart : public UiButtonPortraitTile<UiControlButtonKart> {
  KT_DECLARE_TYPE()

public:
  using UiButtonPortraitTile::UiButtonPortraitTile;
};

// A name plate whose arrow opens (state 1) to open (2) and closes (3) to closed (0) over a sixth
// of a second.
class UiControlButtonDriverName : public UiControlButtonWithChildren<7> {
public:
  UI_BUTTON_IDENTITY(UiControlButtonDriverName, "CDSN")
  enum Child : int32_t { kAnim, kObject, kObjectLeft, kObjectRight, kText, kArrow, kHitbox };
  enum Arrow : int32_t { kClosed, kOpening, kOpen, kClosing };
  static constexpr float kArrowTime = 1.0f / 6.0f;
  explicit UiControlButtonDriverName(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  void update(const KtUIFrameRecord& frame) override;
  void setShown(uint8_t shown) override;
  void setText(const char* key, bool localise) override;
  void setButton(UiButton* button) override;
  void setSelected(bool selected) override;
  // 2 opens; 0 (anything but 1, 2 and 3) closes; a move under way reverses from its frame.
  virtual void setArrow(int32_t request);
  int32_t getArrowState() const { return m_arrowState; }
  float getArrowFrame() const { return m_arrowFrame; }
  void stepArrow(float dt);

private:
  int32_t m_arrowState = kClosed;
  float m_arrowFrame = 0.0f;
};

class UiButtonDriverName : public UiButton {
  KT_DECLARE_TYPE()

public:
  UiButtonDriverName(UiPage* ownerPage, uint8_t id, const char* textKey, bool localise);
  // The bound control's alpha: 1 enabled, "ui.buttons.disabledAlpha" not.
  void setEnabled(bool enabled) override;
  // The control's "button_hitbox".
  UiControl* getHitControl() const override;
  void setArrow(int32_t request);
  int32_t getArrow() const { return m_arrow; }

private:
  int32_t m_arrow = 0;
};

// A summary card: kind 0 a helmet, 1 a kart, 2 a perk.
class UiControlButtonDriverSummary : public UiControlButtonWithChildren<6> {
public:
  UI_BUTTON_IDENTITY(UiControlButtonDriverSummary, "CBDS")
  enum Child : int32_t { kFocus, kPanel, kKart, kHelmet, kPerk, kHitbox };
  explicit UiControlButtonDriverSummary(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  void setShown(uint8_t shown) override;
  void setSelected(bool selected) override;
  void setTextureParams(const char* placeholder, const char* folder, const char* file) override;
  void setIconShown(bool shown) override;
  void setPerk(const PerkDescription* perk, bool showEmptyTitle) override;
  // The kart picture's override for kind 1, the helmet's for kind 0, nothing for others.
  virtual void setOverride(const char* name);

private:
  // The card kind of the bound logic; -1 without one.
  int32_t kind() const;
  UiControl* picture() const;
};

class UiButtonDriverSummary : public UiButton {
  KT_DECLARE_TYPE()

public:
  UiButtonDriverSummary(UiPage* ownerPage, uint8_t id, int32_t kind);
  void setControl(UiControlButton* control) override;
  int32_t getKind() const { return m_kind; }
  // The control's "hitbox".
  UiControl* getHitControl() const override;
  void setOverride(const char* name);
  const char* getOverride() const { return m_override; }
  void setImage(const char* placeholder, const char* folder, const char* file);
  const char* getImagePlaceholder() const { return m_placeholder; }
  const char* getImageFolder() const { return m_folder; }
  const char* getImageFile() const { return m_file; }
  void setIconFlag(bool flag);
  bool getIconFlag() const { return m_iconFlag; }
  void setPerkById(uint32_t id, bool showEmptyTitle);
  void setPerk(const PerkDescription* perk, bool showEmptyTitle);
  const PerkDescription* getPerk() const { return m_perk; }
  bool getShowEmptyTitle() const { return m_showEmptyTitle; }

private:
  int32_t m_kind;
  UiControlButtonDriverSummary* m_typed = nullptr;
  const char* m_override = nullptr;
  const char* m_placeholder = nullptr;
  const char* m_folder = nullptr;
  const char* m_file = nullptr;
  const PerkDescription* m_perk = nullptr;
  bool m_showEmptyTitle = false;
  bool m_iconFlag = false;
};

// Five dots, each on, off or gold: "dot1_on" to "dot5_on", "dot1_off" to "dot5_off", "dot1_gold"
// to "dot5_gold".
class UiControlDriverEnergyBar : public UiControl {
public:
  UI_BUTTON_IDENTITY(UiControlDriverEnergyBar, "CDEB")
  static constexpr int32_t kDots = 5;
  explicit UiControlDriverEnergyBar(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControl(provider, typeCode) {}
  void registerChild(uint32_t id, UiControl* child) override;
  void setDrawLayer(int32_t layer) override;
  // Dot N on when energy >= N, off when capacity >= N > energy, all gold for capacity -1. A
  // package lacking dots leaves the bar hidden (logged once).
  virtual void setEnergy(int32_t capacity, int32_t energy);

private:
  UiControl* m_dots[3 * kDots] = {};
  bool m_reported = false;
};
