// The perks page's own controls: the perk row logic (UiPerkButton), the perk row and current-slot
// look ("CPLB"), the sell button ("CPSB") and the rarity tabs ("CPCB").
#pragma once

#include "ui/controls/ui_button_variants.h"

#include <cstdint>

class KtUIModule;
struct GameValueEntry;

// A perk row, the buy row or the current-slot button of the perks page.
class UiPerkButton : public UiButton {
  KT_DECLARE_TYPE()

public:
  enum Kind : int32_t { kPerk = 0, kBuy = 1 };

  UiPerkButton(UiPage* ownerPage, uint8_t id, uint32_t perkId, uint32_t copyIndex, bool currentSlot, int32_t kind);
  // The label (the buy text, the perk's class name, or the target slot's empty text) and the
  // perk handed to the bound control.
  void setPerk(uint32_t perkId, uint32_t copyIndex, bool currentSlot, int32_t kind);
  void setControl(UiControlButton* control) override;
  int32_t getKind() const { return m_kind; }
  bool isCurrentSlot() const { return m_currentSlot; }
  uint32_t getPerkId() const { return m_perkId; }
  uint32_t getCopyIndex() const { return m_copyIndex; }
  // The empty-slot text of a slot (0-2; any other the plain one).
  static const char* emptySlotText(int32_t slot);

private:
  int32_t m_kind;
  bool m_currentSlot;
  uint32_t m_perkId;
  uint32_t m_copyIndex;
};

class UiControlPerkButton : public UiControlButtonWithChildren<13> {
public:
  UI_BUTTON_IDENTITY(UiControlPerkButton, "CPLB")
  enum Child : int32_t {
    kText, kGemTextAnim, kGemText, kPerkIcon, kPerkLevel, kPerkLevelText, kPerkLevelValue, kEquippedIcon,
    kPillBackground, kGemPillBackground, kDriverHead, kNewRibbon, kNewText
  };
  explicit UiControlPerkButton(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // The node's update, then the bound button's look and the gem text's loop.
  void update(const KtUIFrameRecord& frame) override;
  void setShown(uint8_t shown) override;
  // Both "text" and "gem_text".
  void setText(const char* key, bool localise) override;
  // The look again, then the perk of "perk_icon".
  void setPerkById(uint32_t id, bool showEmptyTitle) override;
  // With no button every child is hidden.
  void setButton(UiButton* button) override;
  void setSelected(bool selected) override;
  // The look of a perk row, the buy row or the current slot (see the cpp).
  virtual void showPerk(const UiPerkButton& button);
  float getGemTextTime() const { return m_gemTextTime; }
  // "ui.buttons.*" values the looks read, found once for every control.
  static void loadTweakables();
  [[nodiscard]] static KtErrorCode registerPool(KtUIModule& module);

private:
  float m_gemTextTime = 0.0f;
};

class UiControlPerkSell : public UiControlButtonWithChildren<6> {
public:
  UI_BUTTON_IDENTITY(UiControlPerkSell, "CPSB")
  enum Child : int32_t { kText, kIconCoin, kIconBin, kPanelLeft, kPanelMid, kPanelRight };
  explicit UiControlPerkSell(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  void setShown(uint8_t shown) override;
  // n for the panel pieces, n+1 for the icons, n+2 for the text.
  void setDrawLayer(int32_t layer) override;
  void setText(const char* key, bool localise) override;
  void setButton(UiButton* button) override;
  void setSelected(bool selected) override;
  // The panel's style and frame from the bound button's state; every child hidden without one.
  virtual void refresh(bool pressed);
  [[nodiscard]] static KtErrorCode registerPool(KtUIModule& module);
};

class UiControlCategoryButton : public UiControlButtonWithChildren<4> {
public:
  UI_BUTTON_IDENTITY(UiControlCategoryButton, "CPCB")
  enum Child : int32_t { kText, kIcon, kPanel, kNewIcon };
  explicit UiControlCategoryButton(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // The control's record, then "rarityIndex" (0 all, 1-4 the rarity classes 0-3).
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  void setShown(uint8_t shown) override;
  // "new_icon" shown while a perk of the tab's rarity (any for "all") is marked new.
  void refreshNewIcon();
  int32_t getRarityIndex() const { return m_rarityIndex; }
  void setRarityIndex(int32_t index) { m_rarityIndex = index; }
  bool isTabSelected() const { return m_tabSelected; }
  void setTabSelected(bool selected) { m_tabSelected = selected; }
  [[nodiscard]] static KtErrorCode registerPool(KtUIModule& module);

private:
  int32_t m_rarityIndex = 0;
  bool m_tabSelected = false;
};
