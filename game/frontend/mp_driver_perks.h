// mp_fe_driver_perks: the player's free perk copies by rarity tab for one perk slot of the viewed
// driver, the chosen perk's information panel, and equipping, replacing and selling perks. The
// first-perk tutorial runs through it.
#pragma once

#include "base/containers/kt_vector.h"
#include "frontend/driver_page_list.h"
#include "frontend/menu_page.h"
#include "progression/tables/perk_slot_table.h"

#include <cstdint>

class UiButton;
class UiButtonDefault;
class UiPerkButton;
struct GameValueEntry;
struct UiPopupButtonAnswer;

class MP_DriverPerks : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  static constexpr int32_t kButtons = 9;
  static constexpr int32_t kTabs = 5;
  static constexpr int32_t kMaxRows = 256;  // 200 copies raise the perk cap, the buy row one more
  enum SubState : int32_t { kList = 0, kInfoOpening = 1, kInfoOpen = 2, kInfoClosing = 3, kEquipped = 4 };
  enum TutorialStep : int32_t { kNoTutorial = 0, kChoosePerk = 1, kEquipPerk = 2, kGoBack = 3 };
  enum ButtonId : int32_t { kTabAll = 0, kEquipButton = 5, kSellButton = 6, kBuyMoreButton = 7, kCurrentSlotButton = 8 };
  enum Child : int32_t {
    kScreenTransitionAnim, kTransitionAnim, kCategoryAll, kCategoryCommon, kCategoryUncommon, kCategoryRare,
    kCategoryLegendary, kScrollBarContainer, kPerkListCountRoot, kPerkListCount, kPerkListCountLimit, kBuyMorePerks,
    kCurrentSlotPerk, kListBackground, kPerkInfoIcon, kPerkInfoTitle, kPerkInfoDesc, kPerkInfoRarity, kPerkInfoPowerup3,
    kPerkInfoPowerup2, kPerkInfoPowerup1, kPerkInfoLevel1Text, kPerkInfoLevel1Icon, kPerkInfoLevel2Text,
    kPerkInfoLevel2Icon, kPerkInfoLevel3Text, kPerkInfoLevel3Icon, kPerkInfoEquipButton, kPerkInfoSellButton,
    kTutorialPointList, kTutorialPointEquip, kChildren
  };

  MP_DriverPerks(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);
  ~MP_DriverPerks() override;

  void init() override;
  void shutdown() override;
  void onUiInit() override;
  void loadTweakables() override;
  void activate(int32_t fromPage, int32_t forward) override;
  void transitionOff(int32_t nextPage, uint8_t forward) override;
  void deactivate(int32_t nextPage, uint8_t forward) override;
  void preUpdate() override;
  void update(float dt) override;
  UiList* getActiveList() override { return &m_list; }

  // The slot being filled, set by the driver summary before it opens the page.
  void setTargetSlot(int32_t slot) { m_targetSlot = slot; }
  int32_t getTargetSlot() const { return m_targetSlot; }
  int32_t getSubState() const { return m_subState; }
  int32_t getTutorialStep() const { return m_tutorialStep; }
  int32_t getSelectedTab() const { return m_selectedTab; }
  int32_t getSelectedRow() const { return m_selectedRow; }
  DriverPageList& list() { return m_list; }
  int32_t getRowCount() const { return static_cast<int32_t>(m_rows.count()); }
  UiPerkButton* getRow(int32_t row) const;
  UiButton* getButton(int32_t id) const { return id >= 0 && id < kButtons ? m_buttons[id] : nullptr; }
  UiPerkButton* getCurrentSlotButton() const;
  const char* getSellPriceText() const { return m_sellText; }

  // What a tap on row does (the list's answer of the frame); also the input of scripted taps.
  void tapRow(int32_t row) { m_tappedRow = row; }
  // A press of one of the nine buttons by id, as a touch on it would (a disabled one refuses).
  void pressButton(int32_t id) { m_pressedButton = id; }
  // The pop-ups' answers.
  void onConfirmDuplicate(UiPopupButtonAnswer* answer);
  void onConfirmReplace(UiPopupButtonAnswer* answer);
  void onConfirmSell(UiPopupButtonAnswer* answer);

private:
  void rebuildList(int32_t tab, bool rebuild, bool keepPosition, bool afterSale);
  void fillRows(int32_t tab, bool keepPosition, bool afterSale);
  void setTabLooks(int32_t tab);
  void showPerkInfo(int32_t row, bool fromCurrentSlot);
  void showPerkPowerups(uint16_t weaponFlags);
  void showPerkBullets(const char* const* bullets, int32_t count);
  void setEquipButtonState(int32_t state);
  void setSellButtonState(int32_t state);
  void onEquipPressed();
  void equipOrAskReplace();
  void equipSelected(uint32_t replacedPerk);
  void afterEquipPress();
  void handleInput();
  void handleListInput();
  void setButtonsEnabled(bool enabled);
  void releaseRows();
  // A row of the list (false, nothing added, without memory: the list ends there).
  bool addRow(uint32_t perk, uint32_t copy, int32_t kind);
  void updateComingOn(float dt);
  void updateActive(float dt);
  void updateGoingOff(float dt);
  uint32_t selectedPerk() const;
  uint32_t selectedCopy() const;
  bool tutorialDue() const;
  // The button fired this frame: touched over, or pressed by id while enabled.
  bool fired(int32_t id);

  DriverPageList m_list;
  UiControl* m_children[kChildren] = {};
  UiButton* m_buttons[kButtons] = {};
  KtVector<UiPerkButton*> m_rows;
  KtVector<UiButton*> m_rowItems;
  int32_t m_subState = kList;
  float m_subStateTimer = 0.0f;
  int32_t m_tutorialStep = kNoTutorial;
  int32_t m_targetSlot = -1;
  int32_t m_selectedTab = 0;
  int32_t m_selectedRow = 0;
  int32_t m_tappedRow = -1;
  int32_t m_pressedButton = -1;
  bool m_tabSelected[kTabs] = {};
  char m_sellText[16] = {};
  PerkSlotTable m_perkSlots;
  const GameValueEntry* m_listSettings = nullptr;
  const GameValueEntry* m_screenTransitionTime = nullptr;
  const GameValueEntry* m_infoTransitionTime = nullptr;
  const GameValueEntry* m_equipPlayTime = nullptr;
  const GameValueEntry* m_sortKeys[3] = {};
};
