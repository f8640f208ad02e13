// The shop page: its children and buttons, what a request opens, activation, leaving and the
// visit report.
#include "frontend/shop/mp_shop.h"

#include "base/core/kt_log.h"
#include "base/debug/kt_console_signature.h"
#include "base/debug/kt_debug_console.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "framework/analytics/kova_promo.h"
#include "framework/analytics_events.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/game_services.h"
#include "framework/save/save_system.h"
#include "framework/store_catalogue.h"
#include "frontend/menu_page_manager.h"
#include "frontend/shop/shop_helpers.h"
#include "frontend/shop/shop_item.h"
#include "overlays/op_currency.h"
#include "overlays/overlay_helpers.h"
#include "overlays/overlay_page_manager.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_requests.h"

#include <cfloat>

// Turns shop requests into one of three displays: the grid of categories, one category's list with
// its info panel, or an upsell. A request is stored in members, then openFromRequest acts on it,
// either at once on an open page or from activate after a page push. The sub-state records what is
// on screen, and the show methods read it to choose the transition to the next display. Controls
// come in through registerControl, and the shop opens only once isComplete has found them. Leaving
// reports the visit before the items it reads are freed.
MENU_PAGE_DEFINE_TYPE(MP_Shop);

namespace {
using shop_helpers::frame;
using shop_helpers::kFrame10;
using shop_helpers::kFrame100;
using shop_helpers::kFrame20;
using shop_helpers::kFrame30;


// Fixed for every list of the page: momentum scrolling, edge fades and the list's cues.
UiListOptions listOptions() {
  UiListOptions options;
  options.momentum = true;
  options.edgeFade = true;
  options.sounds = true;
  return options;
}

// The category a request opens without an upsell, and the one it sets before an upsell.
struct RequestTarget {
  int32_t plain;   // 13: the grid
  int32_t upsell;  // 13: none
};
// "shop": the request another page would post (an item names a pack row).
int shopCommand(const KtConsoleArgs& args, const char*) {
  // Only the request category is required. The request's fourth value becomes 1 when either an
  // item or the upsell is given: "shop 7" posts 7, 0, 0, 0, 0 and "shop 4 2 1" posts 4, 2, 0, 1,
  // 1.
  if (args.count() < 1) return KtErr::kInvalid;
  const int32_t category = KtConsoleSignature::intArg(args[0]);
  const int32_t item = args.count() > 1 ? KtConsoleSignature::intArg(args[1]) : 0;
  const uint8_t upsell = args.count() > 2 && KtConsoleSignature::intArg(args[2]) != 0 ? 1 : 0;
  UiShopRequest request(category, item, 0, item != 0 || upsell != 0 ? 1 : 0, upsell);
  if (MessageSystem* bus = MessageSystem::get()) uiPostRequest(*bus, request);
  return 0;
}

// Request categories have their own numbering, which is the index into this table. Request 2 opens
// category 3 and request 3 opens category 2; request 6 opens the grid, or category 4 when it asks
// for an upsell. Numbers outside 0 to 12 give the grid and no upsell category.
RequestTarget requestTarget(int32_t requestCategory) {
  static constexpr RequestTarget kTargets[13] = {{13, 13}, {1, 1}, {3, 3}, {2, 2}, {13, 0}, {13, 0}, {13, 4},
                                                 {5, 5},   {13, 6}, {13, 7}, {8, 13}, {9, 13}, {10, 13}};
  return requestCategory >= 0 && requestCategory < 13 ? kTargets[requestCategory] : RequestTarget{13, 13};
}
} // namespace

// The position of a name is the child's index, since registerControl stores a control at the index
// where its hash matches. The seven category buttons must stay consecutive, because they are
// reached as kCategoryButton0 + k.
const UiPageName MP_Shop::kChildNames[kChildren] = {
    uiPageName("screen_hitbox"), uiPageName("transition_anim"), uiPageName("title"), uiPageName("exit_button"),
    uiPageName("home_button"), uiPageName("info_panel_anim"), uiPageName("info_panel_text"),
    uiPageName("info_panel_buy_button"), uiPageName("info_panel_powerup_text"), uiPageName("info_panel_vip_text"),
    uiPageName("info_panel_offer_text"), uiPageName("info_panel_powerup1"), uiPageName("info_panel_powerup2"),
    uiPageName("info_panel_powerup3"), uiPageName("info_panel_energy_background"),
    uiPageName("info_panel_energy_background_gold"), uiPageName("info_panel_energy_root"), uiPageName("pane_anim"),
    uiPageName("categories_container"), uiPageName("category_button[0]"), uiPageName("category_button[1]"),
    uiPageName("category_button[2]"), uiPageName("category_button[3]"), uiPageName("category_button[4]"),
    uiPageName("category_button[5]"), uiPageName("category_button[6]"), uiPageName("portrait_container"),
    uiPageName("portrait_scroll_bar_container"), uiPageName("portrait_left_arrow"), uiPageName("portrait_right_arrow"),
    uiPageName("square_container"), uiPageName("square_scroll_bar_container"), uiPageName("square_left_arrow"),
    uiPageName("square_right_arrow"), uiPageName("currency_container"), uiPageName("gems_count"),
    uiPageName("gems_icon"), uiPageName("stars_count"), uiPageName("stars_icon"), uiPageName("upsell_anim"),
    uiPageName("upsell_selected_item_background"), uiPageName("upsell_item_cashback"),
    uiPageName("upsell_selected_item_name"), uiPageName("upsell_selected_item_driver"),
    uiPageName("upsell_selected_item_outfit"), uiPageName("upsell_selected_item_kart"),
    uiPageName("upsell_selected_item_track"), uiPageName("upsell_selected_item_track_country"),
    uiPageName("upsell_selected_item_cost_container"), uiPageName("upsell_selected_item_current_cost"),
    uiPageName("upsell_selected_item_previous_cost"), uiPageName("upsell_selected_item_cost_strikethrough"),
    uiPageName("upsell_selected_item_star_gem_icon"), uiPageName("upsell_selected_item_buy_button"),
    uiPageName("upsell_offer_background"), uiPageName("upsell_offer_cashback"), uiPageName("upsell_offer_name"),
    uiPageName("upsell_offer_sticker"), uiPageName("upsell_offer_sticker_colour"),
    uiPageName("upsell_offer_sticker_text_small"), uiPageName("upsell_offer_sticker_text_large"),
    uiPageName("upsell_offer_outfit_kart"), uiPageName("upsell_offer_outfit_kart_outfit"),
    uiPageName("upsell_offer_outfit_kart_kart"), uiPageName("upsell_offer_2_outfits"),
    uiPageName("upsell_offer_2_outfits_0"), uiPageName("upsell_offer_2_outfits_1"),
    uiPageName("upsell_offer_2_drivers"), uiPageName("upsell_offer_2_drivers_0"),
    uiPageName("upsell_offer_2_drivers_1"), uiPageName("upsell_offer_2_karts"), uiPageName("upsell_offer_2_karts_0"),
    uiPageName("upsell_offer_2_karts_1"), uiPageName("upsell_offer_2_tracks"), uiPageName("upsell_offer_2_tracks_0"),
    uiPageName("upsell_offer_2_tracks_1"), uiPageName("upsell_offer_2_tracks_0_country"),
    uiPageName("upsell_offer_2_tracks_1_country"), uiPageName("upsell_offer_cost_container"),
    uiPageName("upsell_offer_current_cost"), uiPageName("upsell_offer_previous_cost"),
    uiPageName("upsell_offer_cost_strikethrough"), uiPageName("upsell_offer_star_gem_icon"),
    uiPageName("upsell_offer_buy_button"), uiPageName("upsell_offer_cancel_button")};

// Row k describes the button with id kFirstCategoryButton + k and the control at kCategoryButton0
// + k, so moving a row moves its category to another place in the grid. A row that is not shown
// still gets its button and still needs its control.
const MP_Shop::CategoryButtonEntry MP_Shop::kCategoryButtonTable[kCategoryButtons] = {
    {1, "lng_shop_offers", "special_offers.tga", kSpecialOffers, 1, 1, 0},
    {1, "lng_shop_gems", "gems.tga", kGemsPacks, 0, 0, 0},
    {1, "lng_shop_stars", "stars.tga", kStarsPacks, 0, 0, 0},
    {1, "lng_shop_perks", "perks.tga", kPerkPacks, 0, 0, 0},
    {1, "lng_shop_drivers", "drivers.tga", kVantorDrivers, 0, 0, 0},
    {1, "lng_shop_drivers_national", "drivers_national.tga", kBasicDrivers, 0, 0, 0},
    {1, "lng_shop_drivers_fantasy", "drivers_fantasy.tga", kPremiumDrivers, 0, 0, 0}};

// Six of the thirteen buttons are members built here; the seven category buttons come from the
// pool in init(). The child table is handed over empty and filled later by registerControl.
MP_Shop::MP_Shop(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MenuPage(manager, uiRoot, allocator, name),
      m_shopRequestDelegate(MessageDelegate::Callback::fromMember(this, &MP_Shop::onShopRequest)),
      m_squareList(allocator, listOptions()), m_portraitList(allocator, listOptions()), m_items(allocator),
      m_exitButton(this, kExitButton, "EXIT", true), m_homeButton(this, kHomeButton, "HOME", true),
      m_buyButton(this, kBuyButton, 3, "lng_buy", true, true, false),
      m_upsellBuyButton(this, kUpsellBuyButton, 3, "lng_buy", true, false, false),
      m_offerBuyButton(this, kOfferBuyButton, 3, "lng_buy_offer", true, true, true),
      m_offerCancelButton(this, kOfferCancelButton, 6, "lng_cancel", true, false, false) {
  (void)m_items.setCapacity(0, 2 * kMaxListed);  // a pair lists two items
  setChildTable(kChildren, m_children, kChildNames);
  setTransition(0, 0);
}

MP_Shop::~MP_Shop() {
  // The destructor's body runs before the members are destroyed, so the lists still exist when
  // destroyItems resets them. After a shutdown() there are no items left and the category pointers
  // are null, which makes both steps harmless.
  destroyItems();
  for (UiButtonShopCategory* button : m_categoryButtons)
    if (button != nullptr) ktPoolDelete(getAllocator(), button);
}

UiButton* MP_Shop::getButton(int32_t index) const {
  // The order is the one bindButtons uses for its controls, so both arrays must change together.
  // The array is rebuilt on each call because the category pointers change in init() and
  // shutdown(); before init() an index from 3 to 9 gives null although it is in range.
  UiButton* const fixed[kButtons] = {
      const_cast<UiButton*>(&m_exitButton), const_cast<UiButton*>(&m_homeButton),
      const_cast<UiButtonDefault*>(&m_buyButton), m_categoryButtons[0], m_categoryButtons[1], m_categoryButtons[2],
      m_categoryButtons[3], m_categoryButtons[4], m_categoryButtons[5], m_categoryButtons[6],
      const_cast<UiButtonDefault*>(&m_upsellBuyButton), const_cast<UiButtonDefault*>(&m_offerBuyButton),
      const_cast<UiButtonDefault*>(&m_offerCancelButton)};
  return index >= 0 && index < kButtons ? fixed[index] : nullptr;
}

void MP_Shop::init() {
  UiPage::init();
  if (MessageSystem* bus = MessageSystem::get()) {
    // A nonzero result is a failure. The page is still set up, but requests do not reach it.
    if (bus->subscribe(UiShopRequest::kMessage, &m_shopRequestDelegate) != 0)
      KtLog::warning("GAME", "mp_shop: cannot subscribe to %s\n", UiShopRequest::kMessage);
  }
  for (int32_t k = 0; k < kCategoryButtons; ++k) {
    // Buttons that already exist are kept, so a repeated init() does not leak them and only fills
    // the gaps.
    if (m_categoryButtons[k] != nullptr) continue;
    const CategoryButtonEntry& entry = kCategoryButtonTable[k];
    m_categoryButtons[k] = ktPoolNew<UiButtonShopCategory>(getAllocator(), this, static_cast<uint8_t>(kFirstCategoryButton + k),
                                                           entry.textKey, entry.gloss != 0);
    // a grid without one of its buttons refuses to open (isComplete)
    if (m_categoryButtons[k] == nullptr) KtLog::warning("GAME", "mp_shop: no memory for category button %d\n", k);
  }
}

void MP_Shop::shutdown() {
  // The lists drop their extra controls and their controls before the items and category buttons
  // are freed, so that they hold no pointer to a deleted object.
  m_squareList.setExtraControls(0, nullptr);
  m_portraitList.setExtraControls(0, nullptr);
  m_squareList.clearControls();
  m_portraitList.clearControls();
  destroyItems();
  for (UiButtonShopCategory*& button : m_categoryButtons) {
    if (button != nullptr) ktPoolDelete(getAllocator(), button);
    // Null tells init() to create the button again and keeps the destructor from deleting it
    // twice.
    button = nullptr;
  }
  if (MessageSystem* bus = MessageSystem::get(); bus != nullptr && m_shopRequestDelegate.hash != 0)
    bus->unsubscribe(MessageSystem::hashName(UiShopRequest::kMessage), &m_shopRequestDelegate);
  UiPage::shutdown();
}

void MP_Shop::registerConsoleCommand() {
  // the application sets its console up after the modules: the command joins it on the first
  // frame that finds it
  static KtDebugConsole* registered = nullptr;
  KtDebugConsole& console = KtDebugConsole::instance();
  if (!console.isInitialised() || registered == &console) return;
  // Set before the registration, so a failure is logged once and not tried again on each frame.
  registered = &console;
  if (console.registerFunctionCommand("shop", "Open the shop as a page's request would (request category, pack row, upsell)",
                                      "%d<request category> %d<pack row>=0 %d<upsell>=0", &shopCommand) != 0)
    KtLog::warning("GAME", "mp_shop: the shop command is not registered\n");
}

void MP_Shop::loadTweakables() {
  const auto find = [](const char* name) { return GameValueDatabase::findValue(name); };
  m_squareListName = find("ui.mp_shop.square_list");
  m_portraitListName = find("ui.mp_shop.portrait_list");
  m_screenTransitionTime = find("ui.mp_shop.screenTransitionTime");
  m_transitionTime = find("ui.mp_shop.transition_time");
  // Fills count entries from sort_0 upwards. The longest name,
  // "ui.mp_shop.cat_equipment.sorting.sort_4", has 39 characters and fits the buffer of 80.
  const auto findSorts = [&find](const char* group, const GameValueEntry** out, int32_t count) {
    char name[80];
    for (int32_t i = 0; i < count; ++i) {
      std::snprintf(name, sizeof(name), "ui.mp_shop.%s.sorting.sort_%d", group, static_cast<int>(i));
      out[i] = find(name);
    }
  };
  findSorts("cat_drivers", m_driverSort, 4);
  findSorts("cat_perks", m_perkSort, 2);
  findSorts("cat_tracks", m_trackSort, 5);
  findSorts("cat_equipment", m_equipmentSort, 5);
  findSorts("cat_stars", m_starSort, 2);
  // A single pointer and not an array, hence its address and a count of 1.
  findSorts("cat_offers", &m_offerSort, 1);
}

void MP_Shop::onUiInit() {
  UiPage::onUiInit();
  (void)overlay_helpers::registerControlType<UiControlShopSquareItem>(*this);
  (void)overlay_helpers::registerControlType<UiControlShopPortraitItem>(*this);
  (void)overlay_helpers::registerControlType<UiControlShopCategoryButton>(*this);
  (void)overlay_helpers::registerControlType<UiControlShopCashback>(*this);
}

// A control is first looked up by name among the fixed children. One that matches none of them can
// still belong to a list, chosen by its list id, and is otherwise left alone.
void MP_Shop::registerControl(uint32_t nameHash, UiControl* control) {
  if (control == nullptr) return;
  for (int32_t i = 0; i < kChildren; ++i) {
    if (kChildNames[i].hash != nameHash) continue;
    m_children[i] = control;
    // A named child is claimed whatever owner it had, unlike the list controls below.
    control->setOwnerPage(this);
    return;
  }
  // A control that another page or an earlier call has claimed does not join a list.
  if (control->getOwnerPage() != nullptr) return;
  static const uint32_t kSquares = KtHash::djb2("list_squares");
  static const uint32_t kPortraits = KtHash::djb2("list_portraits");
  const uint32_t listId = control->getListId();
  UiList* list = listId == kSquares ? &m_squareList : listId == kPortraits ? &m_portraitList : nullptr;
  if (list == nullptr) return;
  // One control is the list itself; the others with the same list id are the slots that show its
  // items.
  if (control->isListControl()) {
    control->setOwnerPage(this);
    list->setListControl(control);
  } else {
    list->addControl(control, this);
  }
}

// Three passes look for the first gap: an absent child, a child that should be a button but is
// not, and a category button without its control or its object. Code that runs after this check
// relies on it: bindButtons expects its casts to succeed, and showGrid uses the category buttons
// without a null test.
bool MP_Shop::isComplete() {
  int32_t missing = -1;
  for (int32_t i = 0; i < kChildren && missing < 0; ++i)
    if (m_children[i] == nullptr) missing = i;
  // the page's buttons bind to button controls
  static constexpr int32_t kButtonChildren[] = {kExitButtonChild, kHomeButtonChild, kInfoPanelBuyButton,
                                                kUpsellSelectedItemBuyButton, kUpsellOfferBuyButton, kUpsellOfferCancelButton};
  for (int32_t child : kButtonChildren)
    if (missing < 0 && dynamic_cast<UiControlButton*>(m_children[child]) == nullptr) missing = child;
  for (int32_t k = 0; k < kCategoryButtons && missing < 0; ++k)
    if (dynamic_cast<UiControlButton*>(m_children[kCategoryButton0 + k]) == nullptr || m_categoryButtons[k] == nullptr)
      missing = kCategoryButton0 + k;
  if (missing < 0) return true;
  // The check runs on each accepted request and each activation, so only the first failure is
  // logged.
  if (!m_incompleteLogged)
    KtLog::warning("GAME", "mp_shop: the package lacks \"%s\" (or it is not a button); the shop stays closed\n",
                   kChildNames[missing].text);
  m_incompleteLogged = true;
  return false;
}

void MP_Shop::onShopRequest(MessageRecord* record) {
  const auto* request = static_cast<const UiShopRequest*>(record);
  const int32_t phase = UiFlow::instance().phase;
  if (phase == UiFlow::kLoading) return;
  // During a race a request is taken only when some page other than the game is current, and only
  // for request categories 2 and 3, the ones requestTarget maps to 3 and 2.
  if (phase == UiFlow::kRace) {
    if (MenuPageHistory::instance().getCurrentPageIndex() == MenuPageHistory::kGame) return;
    if (request->category != 2 && request->category != 3) return;
  }
  if (!isComplete()) return;
  // Copied into members because openFromRequest has no access to the record, and on a page push it
  // is activate that calls it.
  m_requestCategory = request->category;
  m_requestItem = request->item;
  m_requestItemIsRow = request->flagB;
  m_requestUpsell = request->flagC;
  KtLog::outputArgs("GAME", "mp_shop: request for category %d, item %d%s\n", static_cast<int>(request->category),
                static_cast<int>(request->item), request->flagC != 0 ? " with its upsell" : "");
  // A page that is not idle swaps its content in place; an idle one is pushed and opens through
  // activate.
  if (getState() != kIdle) openFromRequest(false);
  else (void)MenuPageHistory::instance().pushPage(kPageIndex, 1);
}

void MP_Shop::bindButtons() {
  // Parallel to the array in getButton: entry i is the control of button i.
  static constexpr int32_t kControls[kButtons] = {
      kExitButtonChild, kHomeButtonChild, kInfoPanelBuyButton, kCategoryButton0, kCategoryButton0 + 1,
      kCategoryButton0 + 2, kCategoryButton0 + 3, kCategoryButton0 + 4, kCategoryButton0 + 5, kCategoryButton0 + 6,
      kUpsellSelectedItemBuyButton, kUpsellOfferBuyButton, kUpsellOfferCancelButton};
  for (int32_t i = 0; i < kButtons; ++i) {
    UiButton* button = getButton(i);
    button->setControl(dynamic_cast<UiControlButton*>(m_children[kControls[i]]));
    // All buttons start hidden, and the display that openFromRequest picks then shows the ones it
    // needs.
    button->setShown(false);
  }
  // Exit and home stay enabled for the visit; the displays switch between them by showing one and
  // hiding the other.
  m_exitButton.setEnabled(true);
  m_homeButton.setEnabled(true);
  for (UiButton* button : {static_cast<UiButton*>(&m_buyButton), static_cast<UiButton*>(&m_upsellBuyButton),
                           static_cast<UiButton*>(&m_offerBuyButton), static_cast<UiButton*>(&m_offerCancelButton)})
    button->setEnabled(false);
}

void MP_Shop::refreshCategoryButtons() {
  const Player* lead = shop_helpers::leadPlayer();
  const StoreCatalogue store;
  for (int32_t k = 0; k < kCategoryButtons; ++k) {
    UiButtonShopCategory* button = m_categoryButtons[k];
    const CategoryButtonEntry& entry = kCategoryButtonTable[k];
    button->setIconOverride(UiCommon::getDefaultDummyName());
    button->setImage(UiCommon::getSilhouetteName(10), UiCommon::getImageFolder(10), entry.image);
    button->isNew = store.hasNewPacks(lead, entry.category) ? 1 : 0;
    button->animatedText = entry.animatedText;
    // The tab is a marker for players without VIP: a row that asks for it loses it once the player
    // has VIP.
    button->vipTab = entry.vipTab != 0 && !UiCommon::isVip() ? 1 : 0;
    if (auto* control = dynamic_cast<UiControlShopCategoryButton*>(button->getControl())) control->setVipTab(button->vipTab != 0);
    // Kept disabled until showGrid enables them, so an opening straight into a category or an
    // upsell leaves them without input.
    button->setEnabled(false);
    button->setShown(entry.shown != 0);
  }
}

void MP_Shop::enableCategoryButtons(bool enabled) {
  for (UiButtonShopCategory* button : m_categoryButtons)
    if (button != nullptr) button->setEnabled(enabled);
}

void MP_Shop::activate(int32_t fromPage, int32_t forward) {
  UiPage::activate(fromPage, forward);
  // pushed by a page move without its package: it stays inert (nothing shown or polled) and
  // leaves with the next move, as a page of its own
  if (!isComplete()) return;
  // kept for the visit report: when the shop leaves, the history no longer shows where it came from
  m_enteredFrom = MenuPageHistory::instance().getPreviousPageIndex();
  OverlayPageManager::get().hideHelpButtons();
  shop_helpers::show(m_children[kTransitionAnim], true);
  frame(m_children[kTransitionAnim], kFrame100);
  shop_helpers::text(m_children[kTitle], "lng_shop_title", true);
  shop_helpers::show(m_children[kTitle], false);
  shop_helpers::look(m_children[kGemsIcon], "StarsAndGems.Gems");
  shop_helpers::look(m_children[kStarsIcon], "StarsAndGems.Stars");
  for (int32_t child : {kGemsIcon, kStarsIcon, kGemsCount, kStarsCount}) shop_helpers::show(m_children[child], false);
  shop_helpers::show(m_children[kPaneAnim], true);
  shop_helpers::show(m_children[kInfoPanelAnim], false);
  frame(m_children[kInfoPanelAnim], 0.0f);
  shop_helpers::show(m_children[kInfoPanelText], false);
  // Binding comes first because refreshCategoryButtons reaches each control through its button.
  bindButtons();
  refreshCategoryButtons();
  openFromRequest(true);
  // This must follow openFromRequest, which clears the report flag and decides whether the visit
  // starts on the grid.
  if (m_currentCategory == kGrid) {
    m_reportFirstCategory = 1;
    KovaPromoBridge::showPlacement(1);
  }
}

// Restarts the state's clock along with the change. The show methods below write the sub-state
// directly, and openFromRequest resets the clock for them at its end.
void MP_Shop::setSubState(int32_t subState) {
  m_subState = subState;
  m_stateTime = 0.0f;
}

// Picks the display in order of preference: the upsell if one was requested and can be shown, then
// the grid for targets of 13, then the category's list. Requests 10 to 12 first look for the item
// in their list and show its upsell when there is one.
void MP_Shop::openFromRequest(bool fromActivate) {
  // On an open page the previous list is still there and must go before a new one is filled. On
  // activation there is none, since deactivate has emptied it.
  if (!fromActivate) {
    resetLists();
    destroyItems();
  }
  m_selectedIndex = 0;
  m_currentCategory = kGrid;
  m_interaction = kExit;
  m_firstCategory = kGrid;
  m_reportFirstCategory = 0;
  const RequestTarget target = requestTarget(m_requestCategory);
  if (m_requestUpsell != 0) {
    // Request 4 with an upsell sets category 0 here; request 10 sets 13, so if its upsell fails
    // the grid opens instead of a list.
    m_currentCategory = target.upsell;
    if (showUpsell(m_requestItem)) {
      showUpsellPanel(fromActivate);
    } else if (m_currentCategory != kGrid) {
      // no upsell to show: the pack in its own category, where the player can still buy it
      (void)fillCategory(m_currentCategory, m_requestItem, true, false);
      showCategoryDisplay(fromActivate);
    } else {
      showGrid(fromActivate);
    }
  } else if (target.plain == kGrid) {
    showGrid(fromActivate);
  } else if (m_requestCategory >= 10) {
    const bool found = fillCategory(target.plain, m_requestItem, m_requestItemIsRow != 0, true);
    // Without a match no item is selected, and the list is shown without trying an upsell.
    const UiButtonShopItem* selected = found ? getItem(static_cast<uint32_t>(m_selectedIndex)) : nullptr;
    const int32_t selectedRow = selected != nullptr ? selected->row : -1;
    if (selected != nullptr && showUpsell(selectedRow)) {
      m_currentCategory = target.plain;
      showUpsellPanel(fromActivate);
    } else {
      showCategoryDisplay(fromActivate);
    }
  } else {
    (void)fillCategory(target.plain, m_requestItem, m_requestItemIsRow != 0, false);
    showCategoryDisplay(fromActivate);
  }
  m_stateTime = 0.0f;
  // Comes last because the show methods set these two buttons themselves. In a race the exit
  // button replaces home in each display.
  if (UiFlow::instance().phase == UiFlow::kRace) {
    m_homeButton.setShown(false);
    m_exitButton.setShown(true);
  }
}

// Shows the list that fillCategory has prepared. The old sub-state decides the way in: from the
// upsell it goes out first, from the grid the pane opens, and on activation the final state is set
// at once.
void MP_Shop::showCategoryDisplay(bool fromActivate) {
  const int32_t from = m_subState;
  frame(m_children[kPaneAnim], kFrame10);
  shop_helpers::show(m_children[kCategoriesContainer], false);
  if (m_items.isEmpty()) {
    // With no items there is nothing to select, and getItem turns -1 into a huge unsigned index
    // that gives null.
    m_selectedIndex = -1;
    m_subState = fromActivate ? kCategoryShown : from == kUpsellShown ? kUpsellOut : from == kGridShown ? kOpenEmpty : kCategoryShown;
    // an empty category shows no panel, even when it replaces one
    shop_helpers::show(m_children[kInfoPanelAnim], false);
    m_buyButton.setShown(false);
    // Exit and home are swapped here only when the category is already in place; while a
    // transition runs they stay as they were.
    if (m_subState == kCategoryShown) m_exitButton.setShown(false), m_homeButton.setShown(true);
    return;
  }
  showSelectedItem(-1);
  m_exitButton.setShown(false);
  m_homeButton.setShown(true);
  shop_helpers::show(m_children[kInfoPanelAnim], true);
  frame(m_children[kInfoPanelAnim], kFrame10);
  // The same choice as for an empty category, but with the states that include the info panel.
  m_subState = fromActivate ? kPanelShown : from == kUpsellShown ? kUpsellOut : from == kGridShown ? kOpenWithPanel : kPanelShown;
}

void MP_Shop::showGrid(bool fromActivate) {
  // Read before it is overwritten below, because the way back depends on it: a category with its
  // panel goes to kCloseWithPanel, an empty one to kCloseEmpty, and an upsell stays in
  // kUpsellShown.
  const int32_t from = m_subState;
  for (int32_t child : {kCurrencyContainer, kSquareContainer, kPortraitContainer}) shop_helpers::show(m_children[child], false);
  frame(m_children[kPaneAnim], 0.0f);
  shop_helpers::show(m_children[kCategoriesContainer], true);
  m_exitButton.setShown(true);
  m_homeButton.setShown(false);
  for (int32_t k = 0; k < kCategoryButtons; ++k) {
    // The counterpart of enableCategoryButtons(false): the grid is the display in which these
    // buttons take presses.
    m_categoryButtons[k]->setEnabled(true);
    m_categoryButtons[k]->setShown(kCategoryButtonTable[k].shown != 0);
  }
  m_selectedIndex = -1;
  if (fromActivate) m_subState = kGridShown;
  else if (from == kUpsellShown) m_subState = kUpsellShown;
  else if (from == kPanelShown) m_subState = kCloseWithPanel;
  else if (from == kCategoryShown) m_subState = kCloseEmpty;
  else m_subState = kGridShown;
}

void MP_Shop::showUpsellPanel(bool fromActivate) {
  const int32_t from = m_subState;
  shop_helpers::show(m_children[kSquareContainer], false);
  shop_helpers::show(m_children[kPortraitContainer], false);
  frame(m_children[kPaneAnim], kFrame30);
  shop_helpers::show(m_children[kInfoPanelAnim], false);
  shop_helpers::show(m_children[kUpsellAnim], true);
  frame(m_children[kUpsellAnim], kFrame20);
  if (m_children[kUpsellAnim] != nullptr) m_children[kUpsellAnim]->setAlpha(1.0f);
  shop_helpers::show(m_children[kUpsellSelectedItemBackground], true);
  shop_helpers::show(m_children[kUpsellOfferBackground], true);
  // The grid's buttons must not react while the upsell is up.
  enableCategoryButtons(false);
  // The active list releases its items before they are freed on the next line. With the items
  // gone, a visit that ends on the upsell reports no cheapest price.
  if (UiList* list = activeList()) list->reset();
  destroyItems();
  m_selectedIndex = -1;
  // from the grid the panel comes up at once: the grid does not poll the upsell's buttons
  m_subState = fromActivate ? kUpsellShown : (from == kCategoryShown || from == kPanelShown) ? kUpsellIn : kUpsellShown;
}

void MP_Shop::transitionOff(int32_t nextPage, uint8_t forward) {
  UiPage::transitionOff(nextPage, forward);
  OverlayPageManager& overlays = OverlayPageManager::get();
  // Loading and the game have no use for the currency overlay, so it is hidden as soon as the page
  // starts to leave. For pages not named in these two branches it stays up.
  if (nextPage == MenuPageHistory::kLoading || nextPage == MenuPageHistory::kGame) {
    overlays.hideOverlay(OverlayPageManager::kCurrency);
  } else if (nextPage == MenuPageHistory::kFrontEndMainMenu) {
    // The wipe is skipped when the main menu's background is already on screen.
    if (!overlays.isOverlayOnScreen(OverlayPageManager::kMainMenuBackground)) overlays.showScreenWipe(false);
    overlays.hideOverlay(OverlayPageManager::kCurrency);
  }
}

void MP_Shop::deactivate(int32_t nextPage, uint8_t forward) {
  if (SaveSystem* saves = SaveSystem::get()) saves->save();
  // an inert page (no package) had no visit to report
  if (m_subState != kNotStarted) reportVisit();
  KovaPromoBridge::finishConversion(nullptr);
  // Has to stay after reportVisit, which still reads the prices of the listed items.
  resetLists();
  destroyItems();
  for (UiControl* child : m_children) shop_helpers::show(child, false);
  // The race is resumed only when the next page is the game itself; going from the shop to another
  // page leaves it paused.
  if (nextPage == MenuPageHistory::kGame) {
    if (UiCommon* common = UiCommon::instance()) common->unpauseRace();
  }
  // These are the pages for which transitionOff left the currency overlay up, so its elements are
  // enabled again for them.
  if (nextPage != MenuPageHistory::kLoading && nextPage != MenuPageHistory::kGame && nextPage != MenuPageHistory::kFrontEndMainMenu) {
    if (auto* currency = dynamic_cast<OP_Currency*>(OverlayPageManager::get().getOverlay(OverlayPageManager::kCurrency)))
      currency->setElementsEnabled(true);
  }
  // Besides ending the visit, this value lets the next deactivate recognise an activation that
  // never opened anything.
  m_subState = kNotStarted;
  UiPage::deactivate(nextPage, forward);
}

void MP_Shop::reportVisit() {
  // Holds the lowest price among items that are neither owned nor priced at 0: with an owned item
  // at 40 and others at 0, 60 and 90 it ends at 60. On the grid, or when no item qualifies,
  // FLT_MAX remains and is reported as INT32_MAX.
  float cheapest = FLT_MAX;
  if (m_currentCategory != kGrid) {
    for (uint32_t i = 0; i < m_items.count(); ++i)
      if (const UiButtonShopItem* item = getItem(i); item->owned == 0 && item->price != 0.0f && item->price < cheapest) cheapest = item->price;
  }
  const Player* lead = shop_helpers::leadPlayer();
  const int32_t previous = m_enteredFrom;
  // the largest float does not fit an integer: "no price" reads as the largest integer
  const int32_t value = cheapest >= 2147483520.0f ? INT32_MAX : static_cast<int32_t>(cheapest);
  KtLog::outputArgs("GAME", "mp_shop: visit of category %d from page %d, interaction %d, cheapest %d\n",
                static_cast<int>(m_currentCategory), static_cast<int>(previous), static_cast<int>(m_interaction),
                static_cast<int>(value));
  // Without a lead player the visit appears in the log only.
  if (lead != nullptr) AnalyticsEvents::logShopVisit(lead, m_currentCategory, previous, m_interaction, value);
  if (m_reportFirstCategory == 0) return;
  // Cleared so that the first category is reported once per visit, and only for visits that began
  // on the grid.
  m_reportFirstCategory = 0;
  KtLog::outputArgs("GAME", "mp_shop: first category of the visit %d\n", static_cast<int>(m_firstCategory));
  if (lead != nullptr) AnalyticsEvents::logShopEntry(lead, m_firstCategory);
}

// Null when neither list is active, as on the grid, so callers test the result.
UiList* MP_Shop::activeList() {
  if (m_portraitList.isActive()) return &m_portraitList;
  if (m_squareList.isActive()) return &m_squareList;
  return nullptr;
}

void MP_Shop::resetLists() {
  for (UiList* list : {&m_squareList, &m_portraitList}) {
    list->reset();
    list->setExtraControls(0, nullptr);
  }
}

UiButtonShopItem* MP_Shop::getItem(uint32_t index) const {
  // The unsigned parameter covers the "nothing selected" case: -1 arrives as 4294967295, which is
  // beyond the count and gives null.
  return index < m_items.count() ? static_cast<UiButtonShopItem*>(m_items[index]) : nullptr;
}

void MP_Shop::destroyItems() {
  // the lists let go of the items before they are freed
  if (!m_items.isEmpty()) resetLists();
  for (uint32_t i = 0; i < m_items.count(); ++i) ktPoolDelete(getAllocator(), getItem(i));
  // The array still holds the freed pointers at this point; emptying it keeps getItem from handing
  // them out.
  m_items.clear();
}
