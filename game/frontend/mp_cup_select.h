// "mp_cup_select": the choice between the classic and the fantasy cups, two large tiles that show
// the player's level in each set. A tile sets the flow's fantasy switch and opens the event-select
// page behind a screen wipe; the fantasy tile stays locked below the level the fantasy cups need.
#pragma once

#include "frontend/menu_page.h"

#include <cstdint>

class UiButton;
class UiControl;
class UiControlCupSelectCup;

class MP_CupSelect : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  enum Child : int32_t { kTitle, kCupClassic, kCupFantasy, kChildren };
  enum ButtonId : int32_t { kClassicButton, kFantasyButton, kButtons };
  static const UiPageName kChildNames[kChildren];

  MP_CupSelect(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);
  ~MP_CupSelect() override;

  // The two tile buttons; a refused allocation leaves that button null and it is skipped.
  void init() override;
  void shutdown() override;
  // Registers the tile class (nothing reserved); a refusal is logged.
  void onUiInit() override;
  void activate(int32_t cameFrom, int32_t cameBack) override;
  void deactivate(int32_t nextPage, uint8_t forward) override;
  // Back, then the tiles in order; the first press acts.
  void preUpdate() override;
  void update(float dt) override;

  UiButton* getButton(int32_t id) const { return id >= 0 && id < kButtons ? m_buttons[id] : nullptr; }
  UiControlCupSelectCup* getTile(int32_t child) const;

private:
  // Both tiles from the profile: classic always open, fantasy locked while its level is pending.
  void refreshTiles();
  void chooseCups(int32_t fantasy);

  UiControl* m_controls[kChildren] = {};
  UiButton* m_buttons[kButtons] = {};
};
