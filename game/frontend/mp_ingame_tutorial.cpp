// The in-game tutorial page: its pending flag lasts until a back move leaves it.
#include "frontend/mp_ingame_tutorial.h"

#include "frontend/menu_page_manager.h"

MENU_PAGE_DEFINE_TYPE(MP_InGame_Tutorial);

void MP_InGame_Tutorial::deactivate(int32_t nextPage, uint8_t forward) {
  if (forward == 0 && getManager() != nullptr) getManager()->clearTutorialPending();
  UiPage::deactivate(nextPage, forward);
}
