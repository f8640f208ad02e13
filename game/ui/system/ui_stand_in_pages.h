// The pages of the menu manager while it is a stand-in: one plain page per known page name, so
// that the screens of a package bind to them and the menu's page changes open and close them.
// Each logs its bindings and state changes.
#pragma once

#include "ui/framework/ui_page.h"

#include <cstdint>

class KtIAllocPool;
struct UiPageBinding;

class UiStandInPage : public UiPage {
public:
  explicit UiStandInPage(const char* name);
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  void update(float dt) override;

private:
  void logState() const;
  UiPageName m_ownName;
};

class UiStandInPages {
public:
  static constexpr int32_t kMenuPages = 25;
  explicit UiStandInPages(KtIAllocPool* pool) : m_pool(pool) {}
  ~UiStandInPages();
  UiStandInPages(const UiStandInPages&) = delete;
  UiStandInPages& operator=(const UiStandInPages&) = delete;

  // One page per named menu page, each initialised; false when memory ran out (the pages made
  // stay and are freed with the table).
  bool make(const char* const* menuNames);
  // The page of a menu binding of the UI system.
  UiPage* find(const UiPageBinding& binding) const;
  // A change of menu page: the page left closes towards the page entered, which opens.
  void onMenuPageChange(int32_t fromPage, int32_t toPage);
  // Every page in index order.
  void update(float dt);

private:
  UiStandInPage* makePage(const char* name);

  KtIAllocPool* m_pool;
  UiStandInPage* m_menu[kMenuPages] = {};
};
