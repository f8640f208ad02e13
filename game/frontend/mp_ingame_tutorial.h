// "mp_ingame_tutorial": the page the race shows a tutorial on. The manager writes the tutorial
// and its pending flag; the page clears the flag when a back move leaves it.
#pragma once

#include "frontend/menu_page.h"

class MP_InGame_Tutorial : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  using MenuPage::MenuPage;
  void deactivate(int32_t nextPage, uint8_t forward) override;
};
