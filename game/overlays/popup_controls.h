// The pop-up's own controls: the large button with three lines and an icon, the shop item card,
// the event flag, and the large button's logic. op_popup registers the three control classes
// when the UI starts; the pop-up's package places them by their codes.
#pragma once

#include "ui/controls/ui_button_variants.h"
#include "ui/controls/ui_control_composite.h"

#include <cstdint>

class KtUIModule;
class UiPopupOfferButton;

class UiControlButtonPopupLarge : public UiControlButtonWithChildren<6> {
public:
  UI_BUTTON_IDENTITY(UiControlButtonPopupLarge, "CPPL")
  enum Child : int32_t { kMainAnim, kSubAnim, kIcon, kTextLine1, kTextLine2, kTextLine3 };
  explicit UiControlButtonPopupLarge(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  void setShown(uint8_t shown) override;
  // The backing at layer, icon and lines one above; the main anim keeps its own.
  void setDrawLayer(int32_t layer) override;
  void setText(const char* key, bool localise) override;
  void setOverrideName(const char* name) override;
  void setTextureParams(const char* placeholder, const char* folder, const char* file) override;
  // Takes the logic's three lines and icon as it binds.
  void setButton(UiButton* button) override;
  void setSelected(bool selected) override;
  virtual void setSecondLine(const char* key, bool localise);
  virtual void setThirdLine(const char* key, bool localise);
};

// The large button's logic: the first line is the button's text; the rest are kept here and
// handed to the bound control at once and again whenever it binds.
class UiButtonPopupLarge : public UiButton {
  KT_DECLARE_TYPE()

public:
  UiButtonPopupLarge(UiPage* ownerPage, uint8_t id) : UiButton(ownerPage, id) {}
  void setControl(UiControlButton* control) override;
  void setSecondLine(const char* key, bool localise);
  void setThirdLine(const char* key, bool localise);
  void setIcon(const char* overrideName, const char* placeholder, const char* folder, const char* file);
  const char* getSecondLine() const { return m_second; }
  bool isSecondLineLocalised() const { return m_secondLocalise; }
  const char* getThirdLine() const { return m_third; }
  bool isThirdLineLocalised() const { return m_thirdLocalise; }
  const char* getIconName() const { return m_icon; }
  const char* getIconTexture(int32_t i) const { return i >= 0 && i < 3 ? m_textures[i] : nullptr; }

private:
  UiControlButtonPopupLarge* m_typed = nullptr;
  const char* m_second = nullptr;
  bool m_secondLocalise = false;
  const char* m_third = nullptr;
  bool m_thirdLocalise = false;
  const char* m_icon = nullptr;
  const char* m_textures[3] = {};
};

// A shop card: the pack's (or an explicit item's) name, picture and price.
class UiControlPopupShopItem : public UiControlComposite<14> {
public:
  UI_BUTTON_IDENTITY(UiControlPopupShopItem, "CPPI")
  enum Child : int32_t {
    kHitbox, kText, kCostContainer, kSellPill, kCurrentCost, kPreviousCost, kCostStrikethrough, kStarGemIcon,
    kPanelBackground, kKartTexture, kDriverTexture, kGenericTexture, kDriverTorsoTexture, kVipTab
  };
  explicit UiControlPopupShopItem(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // Only the state: the children follow setShopItem.
  void setShown(uint8_t shown) override { UiControl::setShown(shown); }
  void setDrawLayer(int32_t layer) override;
  // Shown exactly when record has an item; otherwise every child hides. The record is the front
  // request's and is not kept past the pop-up.
  void setShopItem(const UiPopupOfferButton* record);
  const UiPopupOfferButton* getShopItem() const { return m_record; }
  const char* getCurrentPriceText() const { return m_currentPrice; }
  const char* getPreviousPriceText() const { return m_previousPrice; }

private:
  void showCatalogueItem(const UiPopupOfferButton& record);
  void showExplicitItem(const UiPopupOfferButton& record);

  const UiPopupOfferButton* m_record = nullptr;
  char m_currentPrice[32] = {};
  char m_previousPrice[32] = {};
};

// A flag beside the standard pop-up's text: the icon takes the value it is handed.
class UiControlPopupEventFlag : public UiControlComposite<3> {
public:
  UI_BUTTON_IDENTITY(UiControlPopupEventFlag, "CPEF")
  enum Child : int32_t { kIcon, kRing, kSparkles };
  explicit UiControlPopupEventFlag(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  void setShown(uint8_t shown) override;
  void setDrawLayer(int32_t layer) override;
  void setOverrideName(const char* name) override;
  void setHandle(uint32_t handle) override { m_handle = handle; }
  const uint32_t* getHandle() const override { return &m_handle; }

private:
  uint32_t m_handle = 0;
};

namespace PopupControls {
// Registers the three control classes with no element reserved; the first refusal's code (a
// class already registered answers 37), 0 when all registered.
[[nodiscard]] KtErrorCode registerPools(KtUIModule& module);
} // namespace PopupControls
