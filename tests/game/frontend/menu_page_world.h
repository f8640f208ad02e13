// Menu pages in the real UI system: the overlay harness with composite controls, plus screens of
// menu pages, controls of any class loaded under them or under a composite, a page opened over
// the boot page and the main menu, and held or dragged touches.
//
//   auto& slot = bindPage<UiControlLobbyPlayer>(MenuPageHistory::kLobby, "player1_info");
//   auto& icon = bindUnder<PageChild>(slot, "icon");
//   openPage(MenuPageHistory::kLobby);
#pragma once

#include "../overlays/overlay_composite_world.h"

#include "base/core/kt_path.h"
#include "frontend/menu_page.h"
#include "frontend/menu_page_manager.h"

#include <cstdio>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

// A child that also keeps a picture it is given and answers a layout and world matrix.
class PageChild : public ChildControl {
public:
  using ChildControl::ChildControl;
  void setTexture(const char* placeholder, const char* name, int32_t w, int32_t h) override {
    picture = std::string(placeholder != nullptr ? placeholder : "") + "|" + (name != nullptr ? name : "") + "|" +
              std::to_string(w) + "x" + std::to_string(h);
  }
  const KtMatrix4* getNodeWorldMatrix(int32_t) override { return hasLayout ? &layout : nullptr; }
  std::string picture;
};

class MenuPageWorld : public OverlayCompositeWorld {
protected:
  MenuPage* page(int32_t index) { return MenuPageManager::get()->getPage(index); }
  template <class T>
  T* pageAs(int32_t index) {
    return static_cast<T*>(page(index));
  }
  // The page's screen, loaded once; the UI system binds it by the page name's hash.
  UiScreen& pageScreen(int32_t index) {
    auto found = pageScreens.find(index);
    if (found != pageScreens.end()) return *found->second;
    auto screen = std::make_unique<UiScreen>(&services);
    EXPECT_EQ(screen->loadProperties(records.make("SNBS", {{"id", 3000u + uint32_t(index)},
                                                           {"pageId", MenuPageManager::kMenuPageNames[index].hash}})), 0);
    (void)screen->onLoaded();
    EXPECT_EQ(screen->getPage(), page(index)) << MenuPageManager::kMenuPageNames[index].text;
    return *pageScreens.emplace(index, std::move(screen)).first->second;
  }
  // A control of class T named name under the page's screen.
  template <class T = PageChild>
  T& bindPage(int32_t index, const char* name) {
    return bindUnder<T>(pageScreen(index), name);
  }
  // A control of class T named name under parent (a composite control or a screen).
  template <class T = PageChild>
  T& bindUnder(KtUINodeBase& parent, const char* name) {
    auto control = std::make_unique<T>(&services);
    T& made = *control;
    char type[5] = {};
    for (int i = 0; i < 4; ++i) type[i] = char(T::kTypeCode >> (8 * i));
    EXPECT_EQ(made.loadProperties(records.make(type, {{"id", 7000u + uint32_t(pageControls.size())},
                                                      {"controlId", KtHash::djb2(name)}})), 0);
    made.setParentLink(&parent);
    (void)made.onLoaded();
    pageControls.push_back(std::move(control));
    return made;
  }
  // The page pushed over the main menu (the boot page and the main menu first when the history
  // is empty), settled.
  void openPage(int32_t index) {
    if (MenuPageHistory::instance().getTop() < 0) pushAll({MenuPageHistory::kBoot, MenuPageHistory::kFrontEndMainMenu});
    pushAll({index});
  }
  // Each page pushed and settled in turn.
  void pushAll(std::initializer_list<int32_t> pages) {
    for (int32_t page : pages) {
      (void)MenuPageHistory::instance().pushPage(page);
      settlePages();
    }
  }
  int32_t stateOf(int32_t index) { return page(index)->getState(); }
  // A touch event at (x, y) in screen units, seen at the next frame.
  void touchAt(uint32_t phase, float x, float y) {
    KtTouchEvent event;
    event.x = x, event.y = y, event.phase = phase, event.identity = 7;
    ASSERT_TRUE(KtTouchEventBuffer::instance().append(event));
  }
  // A text file of the test's in the documents folder (the test's temporary folder while it
  // runs), removed at the end; the name it opens by.
  std::string writeFile(const char* name, const std::string& text) {
    if (oldDocuments.empty()) {
      oldDocuments = std::string(KtPath::getDocumentsFolder()) + " ";
      EXPECT_EQ(KtPath::setDocumentsFolder(::testing::TempDir().c_str()), 0);
    }
    const std::string path = std::string(::testing::TempDir()) + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file != nullptr) std::fwrite(text.data(), 1, text.size(), file), std::fclose(file);
    files.push_back(path);
    return name;
  }
  void TearDown() override {
    OverlayCompositeWorld::TearDown();
    for (const std::string& path : files) std::remove(path.c_str());
    if (!oldDocuments.empty()) (void)KtPath::setDocumentsFolder(oldDocuments.substr(0, oldDocuments.size() - 1).c_str());
  }

  std::map<int32_t, std::unique_ptr<UiScreen>> pageScreens;
  std::deque<std::unique_ptr<UiControl>> pageControls;
  std::deque<std::string> files;
  std::string oldDocuments;  // with a trailing space once replaced
};
