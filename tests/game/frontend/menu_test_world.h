// Menu pages in the real UI system, on top of the overlays' world: controls of a menu page are
// loaded under a screen whose "pageId" names the page, so the UI system binds them as a package
// would; the page history is the live menu-page manager's.
//
//   MenuTestWorld world;                 // as a fixture base
//   start();
//   RecordingControl& spinner = bindMenu(MenuPageHistory::kBoot, "spinner");
//   pages().pushPage(MenuPageHistory::kBoot);
//   frame(0.1f);
#pragma once

#include "frontend/menu_page.h"
#include "frontend/menu_page_manager.h"
#include "../overlays/overlay_test_world.h"

class MenuTestWorld : public OverlayTestWorld {
protected:
  MenuPageManager& pages() { return *MenuPageManager::get(); }
  template <class T = MenuPage>
  T* page(int32_t index) {
    return static_cast<T*>(pages().getPage(index));
  }
  UiScreen& menuScreenOf(int32_t index) {
    auto found = menuScreens.find(index);
    if (found != menuScreens.end()) return *found->second;
    auto screen = std::make_unique<UiScreen>(&services);
    EXPECT_EQ(screen->loadProperties(records.make("SNBS", {{"id", 3000u + uint32_t(index)},
                                                           {"pageId", MenuPageManager::kMenuPageNames[index].hash}})), 0);
    (void)screen->onLoaded();
    EXPECT_EQ(screen->getPage(), page(index)) << MenuPageManager::kMenuPageNames[index].text;
    return *menuScreens.emplace(index, std::move(screen)).first->second;
  }
  // A control of that child name loaded under the menu page's screen.
  RecordingControl& bindMenu(int32_t index, const char* name) {
    controls.emplace_back(&services);
    RecordingControl& control = controls.back();
    EXPECT_EQ(control.loadProperties(records.make("CTBS", {{"id", 4000u + uint32_t(controls.size())},
                                                           {"controlId", KtHash::djb2(name)}})), 0);
    control.setParentLink(&menuScreenOf(index));
    (void)control.onLoaded();
    EXPECT_EQ(control.getOwnerPage(), page(index)) << name;
    return control;
  }
  // Frames of dt until done answers true (at most limit); whether it did.
  template <class Done>
  bool runUntil(Done done, float dt, int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      frame(dt);
    }
    return done();
  }

  std::map<int32_t, std::unique_ptr<UiScreen>> menuScreens;
};
