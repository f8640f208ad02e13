// The base of every overlay: a page that knows the overlay-page manager which built it.
#pragma once

#include "base/core/kt_object_type_info.h"
#include "ui/framework/ui_page.h"

class OverlayPageManager;

class OverlayPage : public UiPage {
  KT_DECLARE_TYPE()

public:
  OverlayPage(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name)
      : UiPage(owner, allocator, name), m_manager(manager) {}
  ~OverlayPage() override = default;
  OverlayPageManager* getOverlayManager() const { return m_manager; }

private:
  OverlayPageManager* m_manager;  // not owned
};

// Declares the type record of a concrete overlay class.
#define OVERLAY_DECLARE_TYPE() KT_DECLARE_TYPE()
// Registers a concrete overlay under its class name with OverlayPage as parent.
#define OVERLAY_DEFINE_TYPE(Class) KT_DEFINE_TYPE(Class, #Class, &OverlayPage::s_typeInfo)
