// mp_fe_driver_summary: the viewed driver in the driver panel beside its large portrait. Here a
// driver is bought or taken into use, the driver list is reached to change driver, and a perk
// slot opens the perks page. Every control it reacts to belongs to the overlays it drives.
#pragma once

#include "frontend/menu_page.h"
#include "progression/tables/perk_rarity_table.h"

#include <cstdint>

class OP_DriverPanel;

class MP_DriverSummary : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  enum Child : int32_t { kTutorialPointOutfit, kTutorialPointKart, kTutorialPointPerk, kChildren };

  MP_DriverSummary(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);

  void init() override;
  void shutdown() override;
  void loadTweakables() override;
  void activate(int32_t fromPage, int32_t forward) override;
  void transitionOff(int32_t nextPage, uint8_t forward) override;
  void deactivate(int32_t nextPage, uint8_t forward) override;
  void preUpdate() override;
  void update(float dt) override;
  bool isViewingChosen() const { return m_viewingChosen; }
  // The panel's tutorial highlight as the page comes on.
  static int32_t chooseHighlight(bool viewingChosen);

private:
  void handlePanelResult(int32_t result);
  void closeDetails();
  void openPerkSlot(int32_t slot);
  void useOrBuy();
  void takeViewedDriver();
  void showTutorialHint();
  void onPortraitTapped();

  OP_DriverPanel* m_panel = nullptr;
  bool m_viewingChosen = false;
  PerkRarityTable m_perkRarity;  // the first-perk tutorial's award
  UiControl* m_children[kChildren] = {};
};
