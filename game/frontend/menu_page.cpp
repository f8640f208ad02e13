// The menu page base's type record.
#include "frontend/menu_page.h"

KT_DEFINE_TYPE(MenuPage, "MenuPage", &UiPage::s_typeInfo);
