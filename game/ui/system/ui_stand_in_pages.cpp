/*
 * Builds one page per named menu slot from the pool and drives the pages by index. make fills the
 * table, find and update read it, and onMenuPageChange turns a page change into one page closing
 * and one opening. The pages themselves only add logging around the base page's behaviour. A slot
 * may be null, because its name was null or make stopped early, so code that follows a slot's
 * pointer tests it first.
 */
#include "ui/system/ui_stand_in_pages.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "ui/system/ui_system.h"

// The base is constructed before m_ownName, so it is handed only the address of the name; the body
// fills in the fields afterwards.
UiStandInPage::UiStandInPage(const char* name) : UiPage(nullptr, nullptr, &m_ownName) {
  m_ownName.text = name;
  m_ownName.hash = KtHash::djb2(name);
}

void UiStandInPage::logState() const {
  static const char* const kStates[] = {"idle", "transitioning on", "active", "transitioning off"};
  const int32_t state = getState();
  KtLog::outputArgs("GAME", "UI: page %s %s\n", getPageName(), state >= 0 && state < 4 ? kStates[state] : "?");
}

void UiStandInPage::activate(int32_t a, int32_t b) {
  UiPage::activate(a, b);
  logState();
}

void UiStandInPage::deactivate(int32_t nextPage, uint8_t parameter) {
  UiPage::deactivate(nextPage, parameter);
  logState();
}

void UiStandInPage::update(float dt) {
  const int32_t before = getState();
  UiPage::update(dt);
  // idle is logged by deactivate
  if (getState() != before && getState() != kIdle) logState();
}

UiStandInPages::~UiStandInPages() {
  for (UiStandInPage*& page : m_menu) ktPoolDelete(m_pool, page), page = nullptr;
}

UiStandInPage* UiStandInPages::makePage(const char* name) {
  UiStandInPage* page = ktPoolNew<UiStandInPage>(m_pool, name);
  if (page != nullptr) page->init();
  return page;
}

bool UiStandInPages::make(const char* const* menuNames) {
  for (int32_t i = 0; i < kMenuPages; ++i)
    if (menuNames[i] != nullptr && (m_menu[i] = makePage(menuNames[i])) == nullptr) return false;
  return true;
}

UiPage* UiStandInPages::find(const UiPageBinding& binding) const {
  if (binding.manager == 0 && binding.page >= 0 && binding.page < kMenuPages) return m_menu[binding.page];
  return nullptr;
}

void UiStandInPages::onMenuPageChange(int32_t fromPage, int32_t toPage) {
  // An index outside 0 to 24 is skipped, so a change from page -1 to page 3 closes nothing and
  // opens page 3.
  if (fromPage >= 0 && fromPage < kMenuPages && m_menu[fromPage] != nullptr) m_menu[fromPage]->transitionOff(toPage, 0);
  if (toPage >= 0 && toPage < kMenuPages && m_menu[toPage] != nullptr) m_menu[toPage]->transitionOn(0, 0);
}

void UiStandInPages::update(float dt) {
  for (UiStandInPage* page : m_menu)
    if (page != nullptr) page->update(dt);
}
