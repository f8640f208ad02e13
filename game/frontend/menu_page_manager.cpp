// The menu-page manager: the pages, their screens and the per-frame passes over them.
#include "frontend/menu_page_manager.h"

#include "base/core/kt_error.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "frontend/menu_page.h"
#include "frontend/mp_boot.h"
#include "frontend/mp_credits.h"
#include "frontend/mp_buy_modifiers.h"
#include "frontend/mp_cup_select.h"
#include "frontend/mp_custom_event.h"
#include "frontend/mp_debug.h"
#include "frontend/mp_driver_livery.h"
#include "frontend/mp_driver_perks.h"
#include "frontend/mp_driver_select.h"
#include "frontend/mp_driver_summary.h"
#include "frontend/mp_event_select.h"
#include "frontend/mp_game.h"
#include "frontend/mp_ingame_tutorial.h"
#include "frontend/mp_loading.h"
#include "frontend/mp_lobby.h"
#include "frontend/mp_main_menu.h"
#include "frontend/mp_my_goals.h"
#include "frontend/mp_pause.h"
#include "frontend/mp_settings.h"
#include "frontend/mp_splash.h"
#include "frontend/shop/mp_shop.h"
#include "progression/tables/game_store_services.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/system/ui_flow_manager.h"

namespace {
// Set by the constructor and reset by clearInstance. It does not own the manager.
MenuPageManager* g_menuPageManager = nullptr;

} // namespace

// The position of a name is its page index, so the order must match the page constants: "mp_boot"
// stands third, so kBoot must be 2. findPageIndex returns these positions and createPages picks
// the class by them; a name inserted without moving the constants would give pages the wrong
// class. The pages keep being handed pointers into this table, which lasts for the whole run.
const UiPageName MenuPageManager::kMenuPageNames[kPages] = {
    uiPageName("mp_debug"),           uiPageName("mp_system"),           uiPageName("mp_boot"),
    uiPageName("mp_loading"),         uiPageName("mp_game"),             uiPageName("mp_pause"),
    uiPageName("mp_fe_splash"),       uiPageName("mp_fe_main_menu"),     uiPageName("mp_fe_my_stuff"),
    uiPageName("mp_cup_select"),      uiPageName("mp_fe_event_select"),  uiPageName("op_custom_event"),
    uiPageName("mp_fe_buy_modifiers"), uiPageName("mp_fe_lobby"),        uiPageName("mp_fe_driver_select"),
    uiPageName("mp_fe_driver_summary"), uiPageName("mp_fe_driver_outfit"), uiPageName("mp_fe_driver_kart"),
    uiPageName("mp_fe_driver_perks"), uiPageName("mp_controls"),         uiPageName("mp_shop"),
    uiPageName("mp_my_goals"),        uiPageName("mp_credits"),          uiPageName("mp_ingame_tutorial"),
    uiPageName("mp_test")};

// Null before a manager is built and after clearInstance, so callers test it.
MenuPageManager* MenuPageManager::get() { return g_menuPageManager; }

namespace {
// Granted items: the play-assist page shows a newly owned assist at once.
void refreshBuyModifiers() {
  // The hook is a plain function without an argument for the manager, so it looks the manager up
  // on each call. It may fire when there is no manager or no page yet; the null then passes
  // through the cast and nothing is refreshed.
  MenuPageManager* pages = MenuPageManager::get();
  // the page answers only while it is not idle
  if (auto* buy = pages != nullptr ? dynamic_cast<MP_BuyModifiers*>(pages->getPage(MenuPageHistory::kBuyModifiers)) : nullptr)
    buy->refreshAssists();
}
} // namespace

void MenuPageManager::clearInstance() {
  // clearCurrent runs first because the manager is reached through the pointer that is dropped
  // next. Calling this with no manager is harmless.
  if (g_menuPageManager != nullptr) g_menuPageManager->clearCurrent();
  g_menuPageManager = nullptr;
}

// Compares hashes only, in table order, so two names with the same hash would both resolve to the
// earlier page. An unknown id gives -1, which callers must not use as an array index.
int32_t MenuPageManager::findPageIndex(uint32_t pageId) {
  for (int32_t i = 0; i < kPages; ++i)
    if (kMenuPageNames[i].hash == pageId) return i;
  return -1;
}

MenuPageManager::MenuPageManager(UiSystem* owner, KtUIModule* uiRoot, KtIAllocPool* allocator)
    : m_uiRoot(uiRoot), m_allocator(allocator), m_owner(owner) {
  // The pointer is published before createPages has run, so code that finds the manager this early
  // meets empty page slots. A second manager would take the pointer over from the first.
  g_menuPageManager = this;
  GameStoreServices::installItemsGrantedHook(&refreshBuyModifiers);
  makeCurrent();
}

MenuPageManager::~MenuPageManager() {
  // The pages go first, while the global still points here, so their shutdown can still reach the
  // manager.
  destroyPages();
  // If another manager has taken the pointer over, it is left in place.
  if (g_menuPageManager == this) clearInstance();
}

// Fills the empty slots and then initialises the pages. After a failed allocation the pages built
// so far stay in their slots, and a later call carries on from the first empty one. On a full set
// it builds nothing but still runs init on each page.
KtErrorCode MenuPageManager::createPages() {
  for (int32_t i = 0; i < kPages; ++i) {
    if (m_pages[i] != nullptr) continue;
    // pages whose own classes have not landed are plain pages of their name
    if (i == kInGameTutorial) m_pages[i] = ktPoolNew<MP_InGame_Tutorial>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kDriverSelect) m_pages[i] = ktPoolNew<MP_DriverSelect>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kDriverSummary) m_pages[i] = ktPoolNew<MP_DriverSummary>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kDriverOutfit) m_pages[i] = ktPoolNew<MP_DriverOutfit>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kDriverKart) m_pages[i] = ktPoolNew<MP_DriverKart>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kDriverPerks) m_pages[i] = ktPoolNew<MP_DriverPerks>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kDebug) m_pages[i] = ktPoolNew<MP_Debug>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kSystem) m_pages[i] = ktPoolNew<MP_System>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kTest) m_pages[i] = ktPoolNew<MP_Test>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kMyStuff) m_pages[i] = ktPoolNew<MP_MyStuff>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kControls) m_pages[i] = ktPoolNew<MP_Controls>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kLobby) m_pages[i] = ktPoolNew<MP_Lobby>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kMyGoals) m_pages[i] = ktPoolNew<MP_MyGoals>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kCredits) m_pages[i] = ktPoolNew<MP_Credits>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kCupSelect) m_pages[i] = ktPoolNew<MP_CupSelect>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kCustomEvent) m_pages[i] = ktPoolNew<MP_CustomEvent>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kEventSelect) m_pages[i] = ktPoolNew<MP_EventSelect>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kBuyModifiers) m_pages[i] = ktPoolNew<MP_BuyModifiers>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kShop) m_pages[i] = ktPoolNew<MP_Shop>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kBoot) m_pages[i] = ktPoolNew<MP_Boot>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kGame) m_pages[i] = ktPoolNew<MP_Game>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kFrontEndMainMenu) m_pages[i] = ktPoolNew<MP_MainMenu>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kPause) m_pages[i] = ktPoolNew<MP_Pause>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kLoading) m_pages[i] = ktPoolNew<MP_Loading>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else if (i == kSplash) m_pages[i] = ktPoolNew<MP_Splash>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    else m_pages[i] = ktPoolNew<MenuPage>(m_allocator, this, m_uiRoot, m_allocator, &kMenuPageNames[i]);
    // Returning here leaves the pages built so far without init, since that pass comes only after
    // the whole set exists.
    if (m_pages[i] == nullptr) return KT_FAIL(KtErr::kNoMemory, "MenuPageManager: no memory for page %s", kPageNames[i]);
  }
  // A pass of its own, so that a page's init can already find every other page. No null test is
  // needed, as an empty slot has returned above.
  for (MenuPage* page : m_pages) page->init();
  return 0;
}

void MenuPageManager::destroyPages() {
  // Every page is shut down before the first is deleted, so a page that reaches for another during
  // shutdown still finds a live object.
  for (MenuPage* page : m_pages)
    if (page != nullptr) page->shutdown();
  // The loop takes a reference to the slot so that the null is written into the array itself. A
  // second call, such as the one from the destructor, then finds nothing left to free.
  for (MenuPage*& page : m_pages) {
    // Freed through the same allocator that createPages used.
    if (page != nullptr) ktPoolDelete(m_allocator, page);
    page = nullptr;
  }
}

void MenuPageManager::onUiInit() {
  // Slots are tested for null in this and the passes below because the manager exists before
  // createPages and after destroyPages.
  for (MenuPage* page : m_pages)
    if (page != nullptr) page->onUiInit();
}

void MenuPageManager::onUiShutdown() {
  for (MenuPage* page : m_pages)
    if (page != nullptr) page->onUiShutdown();
}

void MenuPageManager::loadTweakables() {
  for (MenuPage* page : m_pages)
    if (page != nullptr) page->loadTweakables();
}

void MenuPageManager::setControlsDrawEnabled(bool enabled) {
  // Kept here as well as pushed into each page, so the two stay in step only if changes go through
  // this call.
  m_controlsDrawEnabled = enabled;
  for (MenuPage* page : m_pages)
    if (page != nullptr) page->setControlsDrawEnabled(enabled);
}

MenuPage* MenuPageManager::attachScreen(uint32_t pageId, UiScreen* screen) {
  const int32_t index = findPageIndex(pageId);
  MenuPage* page = getPage(index);
  // This test has to stay ahead of the write to m_screens: an unknown id gives index -1, which
  // would write outside the array.
  if (page == nullptr) return nullptr;
  m_screens[index] = screen;
  page->setScreen(screen);
  return page;
}

int32_t MenuPageManager::pageState(int32_t index) const {
  const MenuPage* page = getPage(index);
  // A missing page reads as idle, so code waiting for a page to finish is not held up by one that
  // does not exist.
  return page != nullptr ? page->getState() : kIdle;
}

void MenuPageManager::pageOn(int32_t index, int32_t from, int32_t forward) {
  if (MenuPage* page = getPage(index)) page->transitionOn(from, forward);
}

void MenuPageManager::pageOff(int32_t index, int32_t to, int32_t forward) {
  // The direction is narrowed to a byte here but not in pageOn. Keep it to 0 or 1: a value of 256
  // would arrive as 0.
  if (MenuPage* page = getPage(index)) page->transitionOff(to, static_cast<uint8_t>(forward));
}

void MenuPageManager::refreshPage(int32_t index) {
  if (MenuPage* page = getPage(index)) page->refreshOnRequest();
}

void MenuPageManager::preUpdatePages() {
  for (MenuPage* page : m_pages)
    if (page != nullptr) page->preUpdate();
}

// Pages update in index order, so "mp_loading" at 3 runs before "mp_game" at 4. A page that reads
// another's state sees this frame's value from lower indices and last frame's from higher ones.
void MenuPageManager::updatePages(float dt) {
  for (MenuPage* page : m_pages)
    if (page != nullptr) page->update(dt);
}

void MenuPageManager::playMoveCue(int32_t cue) {
  UiAudioCues* cues = UiAudioCues::get();
  if (cues == nullptr) return;
  // Only 1 is the confirm cue. Other values, 0 included, play the back cue.
  if (cue == 1) cues->playConfirm();
  else cues->playBack();
}

void MenuPageManager::playPairCue(int32_t from, int32_t to) {
  UiAudioCues* cues = UiAudioCues::get();
  if (cues == nullptr) return;
  // The alternative cue plays while event select shows its card (or leaves with it) for an event
  // not launched yet.
  int32_t alternative = 0;
  // The static_cast is unchecked and relies on createPages putting an MP_EventSelect in this slot,
  // so a change of class there must be matched here. The slot is null until the pages are built,
  // and the alternative then stays 0.
  if (const auto* eventSelect = static_cast<const MP_EventSelect*>(m_pages[kEventSelect])) {
    const int32_t state = eventSelect->getSubState();
    const UiFlowManager* flow = UiFlowManager::instance();
    // In state 26 with launched at 0 the alternative is 1; once launched is set, the same state
    // gives 0. A missing flow manager counts as not launched.
    alternative = (state == 20 || state == 26 || state == 27) && (flow == nullptr || flow->launched == 0) ? 1 : 0;
  }
  cues->playPageTransition(from, to, alternative);
}
