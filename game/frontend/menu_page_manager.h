// The owner of the twenty-five menu pages: it builds them once when the UI system starts, binds
// their screens, drives them each frame and moves between them through the history it derives
// from (queued moves, pending histories, page-pair cues, page-change reports).
#pragma once

#include "framework/menu_page_history.h"
#include "ui/framework/ui_page.h"

#include <cstdint>

class KtIAllocPool;
class KtUIModule;
class MenuPage;
class UiSystem;

class MenuPageManager : public MenuPageHistory {
public:
  // The page-name table, by page index: each name with its djb2 hash (the page id).
  static const UiPageName kMenuPageNames[kPages];

  // The manager while it lives, else null.
  static MenuPageManager* get();
  // Forgets the manager (the UI system calls it before freeing the manager).
  static void clearInstance();
  // The page index whose name hashes to pageId, -1 for none.
  static int32_t findPageIndex(uint32_t pageId);

  // Empty histories, no pages; the manager becomes the instance.
  MenuPageManager(UiSystem* owner, KtUIModule* uiRoot, KtIAllocPool* allocator);
  ~MenuPageManager() override;
  MenuPageManager(const MenuPageManager&) = delete;
  MenuPageManager& operator=(const MenuPageManager&) = delete;

  // The 25 pages in index order, then init on each; 12 (logged) when one cannot be allocated:
  // the pages made stay until destroyPages.
  [[nodiscard]] KtErrorCode createPages();
  // shutdown on every page, then each is freed.
  void destroyPages();
  void onUiInit();
  void onUiShutdown();
  void loadTweakables();
  void setControlsDrawEnabled(bool enabled);
  // The flag the pages were last handed.
  bool areControlsDrawEnabled() const { return m_controlsDrawEnabled; }
  // Keeps the screen of the page whose id matches and hands it to the page; that page or null.
  MenuPage* attachScreen(uint32_t pageId, UiScreen* screen);
  // No menu page is per player.
  MenuPage* findPlayerPage() const { return nullptr; }
  MenuPage* getPage(int32_t index) const { return index >= 0 && index < kPages ? m_pages[index] : nullptr; }
  UiScreen* getScreen(int32_t index) const { return index >= 0 && index < kPages ? m_screens[index] : nullptr; }
  MenuPage* getCurrentPage() const { return getPage(getCurrentPageIndex()); }
  UiSystem* getOwner() const { return m_owner; }
  // "mp_boot" loads the front-end groups.
  void driveBootBatches(class FileGroupSystem*) override {}
  void refreshPage(int32_t index) override;

protected:
  int32_t pageState(int32_t index) const override;
  void pageOn(int32_t index, int32_t from, int32_t forward) override;
  void pageOff(int32_t index, int32_t to, int32_t forward) override;
  void preUpdatePages() override;
  void updatePages(float dt) override;
  void playMoveCue(int32_t cue) override;
  void playPairCue(int32_t from, int32_t to) override;

private:
  KtUIModule* m_uiRoot;
  KtIAllocPool* m_allocator;
  UiSystem* m_owner;
  MenuPage* m_pages[kPages] = {};
  UiScreen* m_screens[kPages] = {};
  bool m_controlsDrawEnabled = false;
};
