// The menu pages' history: moves, queued moves, pending histories and page-change reports.
#include "menu_page_history.h"

#include "analytics_events.h"
#include "base/core/kt_log.h"
#include "file_groups.h"

namespace {
MenuPageHistory* g_menuHistory = nullptr;

const char* nameOrNone(int32_t index) {
  const char* name = MenuPageHistory::pageName(index);
  return name != nullptr ? name : "none";
}
} // namespace

const char* const MenuPageHistory::kPageNames[kPages] = {
    "mp_debug",           "mp_system",          "mp_boot",          "mp_loading",           "mp_game",
    "mp_pause",           "mp_fe_splash",       "mp_fe_main_menu",  "mp_fe_my_stuff",       "mp_cup_select",
    "mp_fe_event_select", "op_custom_event",    "mp_fe_buy_modifiers", "mp_fe_lobby",       "mp_fe_driver_select",
    "mp_fe_driver_summary", "mp_fe_driver_outfit", "mp_fe_driver_kart", "mp_fe_driver_perks", "mp_controls",
    "mp_shop",            "mp_my_goals",        "mp_credits",       "mp_ingame_tutorial",   "mp_test"};

MenuPageHistory& MenuPageHistory::instance() {
  static MenuPageHistory pageLess;
  return g_menuHistory != nullptr ? *g_menuHistory : pageLess;
}

const char* MenuPageHistory::pageName(int32_t index) { return index >= 0 && index < kPages ? kPageNames[index] : nullptr; }

MenuPageHistory::MenuPageHistory() { reset(); }

MenuPageHistory::~MenuPageHistory() { clearCurrent(); }

void MenuPageHistory::makeCurrent() { g_menuHistory = this; }

void MenuPageHistory::clearCurrent() {
  if (g_menuHistory == this) g_menuHistory = nullptr;
}

void MenuPageHistory::reset() {
  m_top = m_pendingTop = -1;
  for (int32_t i = 0; i < kHistorySize; ++i) m_history[i] = m_pendingHistory[i] = -1;
  m_pendingStackFlag = 0;
  pendingPop = pendingPush = -1;
  m_inputBlock = 0;
  m_suppressPageReport = 0;
  m_tutorialId = kNoTutorial;
  m_tutorialPending = 0;
  for (int32_t& state : m_states) state = kIdle;
  m_bootBatch = -1;
  m_bootBatchRequested = false;
}

bool MenuPageHistory::isInHistory(int32_t index) const {
  for (int32_t i = 0; i <= m_top && i < kHistorySize; ++i)
    if (m_history[i] == index) return true;
  return false;
}

int32_t MenuPageHistory::getCurrentPageState() const {
  const int32_t current = getCurrentPageIndex();
  return validPage(current) ? pageState(current) : -1;
}

int32_t MenuPageHistory::pageState(int32_t index) const { return validPage(index) ? m_states[index] : kIdle; }

void MenuPageHistory::pageOn(int32_t index, int32_t, int32_t) {
  if (validPage(index)) m_states[index] = kActive;
}

void MenuPageHistory::pageOff(int32_t index, int32_t, int32_t forward) {
  if (!validPage(index)) return;
  m_states[index] = kIdle;
  if (index == kInGameTutorial && forward == 0) clearTutorialPending();
}

int32_t MenuPageHistory::pushPage(int32_t index, int32_t playSound, int32_t) {
  if (!validPage(index)) return KtLog::warning("GAME", "MenuPageManager: push of page %d refused: no such page\n", index), -1;
  const int32_t from = getCurrentPageIndex();
  // A push already queued is replaced, never followed by this one: its page may be idle by now,
  // and pushing at once would leave the queued push to land on top a second time.
  const bool busy = m_top >= 0 && (pageState(from) != kIdle || pendingPush != -1);
  // a queued push that installs a pending history does not grow the history
  if (m_top >= kHistorySize - 1 && !(busy && m_pendingStackFlag != 0))
    return KtLog::warning("GAME", "MenuPageManager: push of %s refused: the history is full\n", kPageNames[index]), -1;
  KtLog::outputArgs("GAME", "Menu: page %d (%s) over %s%s\n", index, kPageNames[index], nameOrNone(from), busy ? ", queued" : "");
  if (playSound == 1) playMoveCue(1);
  playPairCue(from, index);
  if (m_top < 0) {
    m_top = 0, m_history[0] = index;
    pageOn(index, -1, 1);
  } else if (busy) {
    pendingPush = index;
    pageOff(from, index, 1);
  } else {
    ++m_top, m_history[m_top] = index;
    pageOn(index, m_history[m_top - 1], 1);
  }
  report(from, index);
  return index;
}

int32_t MenuPageHistory::popPage(int32_t index, int32_t playSound, int32_t) {
  if (index != -1 && !isInHistory(index))
    return KtLog::warning("GAME", "MenuPageManager: back move to page %d refused: not in the history\n", index), -1;
  if (playSound == 1) playMoveCue(2);
  const int32_t from = getCurrentPageIndex();
  // the bottom two entries (boot and main menu) are never popped
  if (m_top >= 2) {
    int32_t b = m_top - 1;
    if (index == -1) {
      index = m_history[b];
    } else {
      for (b = m_top; b > 0 && m_history[b] != index; --b) {}
    }
    const bool busy = pageState(from) != kIdle;
    KtLog::outputArgs("GAME", "Menu: back to page %d (%s) from %s%s\n", index, kPageNames[index], nameOrNone(from), busy ? ", queued" : "");
    if (busy) {
      pendingPop = b;
      pageOff(from, m_history[b], 0);
    } else {
      for (int32_t i = b + 1; i <= m_top; ++i) m_history[i] = -1;
      m_top = b;
      pageOn(m_history[b], from, 0);
    }
  }
  playPairCue(from, index);
  report(from, index);
  return index;
}

bool MenuPageHistory::validStack(const int32_t* pages, int32_t count, const char* operation) const {
  if (count < 0 || count > kHistorySize || (count > 0 && pages == nullptr))
    return KtLog::warning("GAME", "MenuPageManager: %s of %d pages refused\n", operation, count), false;
  for (int32_t i = 0; i < count; ++i)
    if (!validPage(pages[i])) return KtLog::warning("GAME", "MenuPageManager: %s refused: no page %d\n", operation, pages[i]), false;
  return true;
}

int32_t MenuPageHistory::replaceStack(const int32_t* pages, int32_t count) {
  if (!validStack(pages, count, "history replacement")) return -1;
  for (int32_t i = 0; i < kHistorySize; ++i) m_history[i] = i < count ? pages[i] : -1;
  m_top = count - 1;
  return m_top;
}

int32_t MenuPageHistory::setPendingStack(const int32_t* pages, int32_t count) {
  if (!validStack(pages, count, "pending history")) return -1;
  m_pendingStackFlag = 1;
  for (int32_t i = 0; i < kHistorySize; ++i) m_pendingHistory[i] = i < count ? pages[i] : -1;
  m_pendingTop = count - 1;
  return m_pendingTop;
}

void MenuPageHistory::report(int32_t from, int32_t to) {
  if (!validPage(from) || !validPage(to)) return;
  AnalyticsBridge::setGameStateDescription(kPageNames[to]);
  if (m_suppressPageReport == 0) AnalyticsEvents::logPageChange(from, to);
  m_suppressPageReport = 0;
}

void MenuPageHistory::setInputBlock(int32_t on) {
  if (on == 1) ++m_inputBlock;
  else if (m_inputBlock > 0) --m_inputBlock;
}

void MenuPageHistory::showInGameTutorial(int32_t tutorialId) {
  if (getCurrentPageIndex() == kInGameTutorial) return;
  m_tutorialId = tutorialId;
  m_tutorialPending = 1;
  KtLog::outputArgs("GAME", "Menu: in-game tutorial %d\n", tutorialId);
  (void)pushPage(kInGameTutorial, 1);
}

void MenuPageHistory::applyQueuedPush() {
  if (m_pendingStackFlag != 0) {
    for (int32_t i = 0; i < kHistorySize; ++i) m_history[i] = m_pendingHistory[i];
    m_top = m_pendingTop;
  } else if (m_top >= kHistorySize - 1) {
    // the history filled up while the push waited
    KtLog::warning("GAME", "MenuPageManager: queued push of %s dropped: the history is full\n", nameOrNone(pendingPush));
  } else {
    ++m_top, m_history[m_top] = pendingPush;
  }
  if (m_top >= 0) pageOn(m_history[m_top], m_top >= 1 ? m_history[m_top - 1] : -1, 1);
  pendingPush = -1, m_pendingStackFlag = 0, m_pendingTop = -1;
}

void MenuPageHistory::applyQueuedPop() {
  const int32_t current = getCurrentPageIndex();
  if (m_pendingStackFlag != 0) {
    for (int32_t i = 0; i < kHistorySize; ++i) m_history[i] = m_pendingHistory[i];
    m_top = m_pendingTop;
    m_pendingStackFlag = 0, m_pendingTop = -1;
  } else {
    for (int32_t i = pendingPop + 1; i <= m_top && i < kHistorySize; ++i) m_history[i] = -1;
    m_top = pendingPop;
  }
  if (m_top >= 0) pageOn(m_history[m_top], current, 0);
  pendingPop = -1;
}

void MenuPageHistory::update(float dt) {
  const bool pushWasQueued = pendingPush != -1;
  if (pendingPush != -1 && pageState(getCurrentPageIndex()) == kIdle) applyQueuedPush();
  // a page the push just turned on counts as busy: the pop waits for it
  if (pendingPop != -1 && pageState(getCurrentPageIndex()) == kIdle) applyQueuedPop();
  const int32_t current = getCurrentPageIndex();
  // a page that went off without a queued move comes straight back
  if (!pushWasQueued && pendingPop == -1 && validPage(current) && pageState(current) == kIdle) pageOn(current, current, 0);
  if (m_inputBlock == 0) preUpdatePages();
  updatePages(dt);
}

void MenuPageHistory::driveBootBatches(FileGroupSystem* groups) {
  if (groups == nullptr) return;
  if (m_bootBatch < 0) {
    if (getCurrentPageIndex() != kBoot) return;
    m_bootBatch = 0;
  }
  while (m_bootBatch <= 2) {
    if (!m_bootBatchRequested) {
      groups->loadBatch(m_bootBatch);
      m_bootBatchRequested = true;
      return;
    }
    if (groups->getBatchState(m_bootBatch) == FileGroupSystem::kBatchBusy) return;
    ++m_bootBatch;
    m_bootBatchRequested = false;
  }
}
