// The base of every front-end and race-shell page: a UI page that knows the menu-page manager
// which built it. Pages move only through that manager.
#pragma once

#include "base/core/kt_object_type_info.h"
#include "ui/framework/ui_page.h"

class MenuPageManager;

class MenuPage : public UiPage {
  KT_DECLARE_TYPE()

public:
  MenuPage(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
      : UiPage(uiRoot, allocator, name), m_manager(manager) {}
  ~MenuPage() override = default;
  MenuPageManager* getManager() const { return m_manager; }

private:
  MenuPageManager* m_manager;  // not owned
};

// Declares the type record of a concrete menu page class.
#define MENU_PAGE_DECLARE_TYPE() KT_DECLARE_TYPE()
// Registers a concrete menu page under its class name with MenuPage as parent.
#define MENU_PAGE_DEFINE_TYPE(Class) KT_DEFINE_TYPE(Class, #Class, &MenuPage::s_typeInfo)
