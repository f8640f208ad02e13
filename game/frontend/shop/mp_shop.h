// "mp_shop": the shop page. It opens on a grid of category buttons or straight inside a category
// (any page posts "UiMessageTriggerShop"), lists the category's packs in a square or a portrait
// list, shows an information panel for the selected pack, buys it in Stars or Gems, and offers a
// bigger two-item pack in an upsell panel first where the catalogue names one.
#pragma once

#include "base/containers/kt_vector.h"
#include "ui/kt_shared_string.h"
#include "framework/message_system.h"
#include "frontend/menu_page.h"
#include "frontend/shop/shop_category_button.h"
#include "ui/controls/ui_button_default.h"
#include "ui/framework/ui_list.h"

#include <cstdint>

class UiButtonShopItem;
struct GameValueEntry;
struct StoreItemInfo;

class MP_Shop : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  // The shop's categories (the catalogue's "store.__categories" rows); 13 is the grid.
  enum Category : int32_t {
    kLiveries = 0, kSpecialOffers = 1, kGemsPacks = 2, kStarsPacks = 3, kTracks = 4, kPerkPacks = 5, kDrivers = 6,
    kLicenses = 7, kVantorDrivers = 8, kBasicDrivers = 9, kPremiumDrivers = 10, kPlayAssists = 11, kGrid = 13
  };
  enum SubState : int32_t {
    kGridShown = 0, kOpenEmpty = 1, kOpenWithPanel = 2, kCloseEmpty = 3, kCategoryShown = 4, kPanelIn = 5,
    kPanelShown = 7, kCloseWithPanel = 8, kUpsellIn = 9, kUpsellOut = 10, kUpsellShown = 13, kNotStarted = 14
  };
  // What the visit did first: nothing, a tap, a scroll, a buy.
  enum Interaction : int32_t { kExit = 0, kTap = 1, kScroll = 2, kBuy = 3 };
  enum Button : int32_t { kExitButton = 0, kHomeButton = 1, kBuyButton = 2, kFirstCategoryButton = 3, kUpsellBuyButton = 10,
                          kOfferBuyButton = 11, kOfferCancelButton = 12, kButtons = 13 };
  static constexpr int32_t kCategoryButtons = 7;
  static constexpr int32_t kPageIndex = 20;
  // The most packs (or outfit and kart pairs) one category lists; more are dropped.
  static constexpr uint32_t kMaxListed = 512;

  // The child controls, in the order of kChildNames.
  enum Child : int32_t {
    kScreenHitbox, kTransitionAnim, kTitle, kExitButtonChild, kHomeButtonChild,
    kInfoPanelAnim, kInfoPanelText, kInfoPanelBuyButton, kInfoPanelPowerupText, kInfoPanelVipText, kInfoPanelOfferText,
    kInfoPanelPowerup1, kInfoPanelPowerup2, kInfoPanelPowerup3, kInfoPanelEnergyBackground,
    kInfoPanelEnergyBackgroundGold, kInfoPanelEnergyRoot,
    kPaneAnim, kCategoriesContainer, kCategoryButton0,
    kPortraitContainer = kCategoryButton0 + kCategoryButtons, kPortraitScrollBarContainer, kPortraitLeftArrow,
    kPortraitRightArrow, kSquareContainer, kSquareScrollBarContainer, kSquareLeftArrow, kSquareRightArrow,
    kCurrencyContainer, kGemsCount, kGemsIcon, kStarsCount, kStarsIcon,
    kUpsellAnim, kUpsellSelectedItemBackground, kUpsellItemCashback, kUpsellSelectedItemName, kUpsellSelectedItemDriver,
    kUpsellSelectedItemOutfit, kUpsellSelectedItemKart, kUpsellSelectedItemTrack, kUpsellSelectedItemTrackCountry,
    kUpsellSelectedItemCostContainer, kUpsellSelectedItemCurrentCost, kUpsellSelectedItemPreviousCost,
    kUpsellSelectedItemCostStrikethrough, kUpsellSelectedItemStarGemIcon, kUpsellSelectedItemBuyButton,
    kUpsellOfferBackground, kUpsellOfferCashback, kUpsellOfferName, kUpsellOfferSticker, kUpsellOfferStickerColour,
    kUpsellOfferStickerTextSmall, kUpsellOfferStickerTextLarge, kUpsellOfferOutfitKart, kUpsellOfferOutfitKartOutfit,
    kUpsellOfferOutfitKartKart, kUpsellOffer2Outfits, kUpsellOffer2Outfits0, kUpsellOffer2Outfits1, kUpsellOffer2Drivers,
    kUpsellOffer2Drivers0, kUpsellOffer2Drivers1, kUpsellOffer2Karts, kUpsellOffer2Karts0, kUpsellOffer2Karts1,
    kUpsellOffer2Tracks, kUpsellOffer2Tracks0, kUpsellOffer2Tracks1, kUpsellOffer2Tracks0Country,
    kUpsellOffer2Tracks1Country, kUpsellOfferCostContainer, kUpsellOfferCurrentCost, kUpsellOfferPreviousCost,
    kUpsellOfferCostStrikethrough, kUpsellOfferStarGemIcon, kUpsellOfferBuyButton, kUpsellOfferCancelButton,
    kChildren
  };
  static const UiPageName kChildNames[kChildren];

  // One entry of the category grid.
  struct CategoryButtonEntry {
    uint32_t shown;
    const char* textKey;
    const char* image;  // in the shop-category image folder
    int32_t category;
    uint8_t gloss, animatedText, vipTab;
  };
  static const CategoryButtonEntry kCategoryButtonTable[kCategoryButtons];

  MP_Shop(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);
  ~MP_Shop() override;

  void init() override;
  void shutdown() override;
  void loadTweakables() override;
  // The shop's four control classes join the UI module.
  void onUiInit() override;
  // A named child takes its slot; list controls and rows of "list_squares" or "list_portraits"
  // join their list.
  void registerControl(uint32_t nameHash, UiControl* control) override;
  void activate(int32_t fromPage, int32_t forward) override;
  void transitionOff(int32_t nextPage, uint8_t forward) override;
  void deactivate(int32_t nextPage, uint8_t forward) override;
  // Input: exit, home, category buttons, item taps, buy, the upsell's buttons, taps outside.
  void preUpdate() override;
  // The page's own slide in and out, the currency counts, the sub-state animation and arrows.
  void update(float dt) override;

  // "UiMessageTriggerShop".
  void onShopRequest(MessageRecord* record);
  // Shows what the last request asks for; fromActivate: the page is just coming on.
  void openFromRequest(bool fromActivate);
  // Lists the packs of category and selects the requested one; true when it was found.
  bool fillCategory(int32_t category, int32_t requestedItem, bool itemIsRow, bool preferKart);
  // The information panel of selectedIndex; previous (-1 none) loses its highlight.
  void showSelectedItem(int32_t previous);
  // Fills the upsell panel for the pack; false without an upsell pack or when the player owns
  // any item of it.
  bool showUpsell(int32_t row);
  // Back from the upsell into the upsold pack's category; answers the new sub-state (10).
  int32_t closeUpsell(bool playSound);
  // The shop-visit report, and the first category once when the visit began on the grid.
  void reportVisit();
  // "shop <request category> [pack row] [upsell]" on the developer console.
  static void registerConsoleCommand();
  // Whether the package gave the page every child it needs (logged once when not).
  bool isComplete();

  int32_t getSubState() const { return m_subState; }
  float getSubStateTime() const { return m_stateTime; }
  int32_t getCurrentCategory() const { return m_currentCategory; }
  int32_t getFirstCategory() const { return m_firstCategory; }
  int32_t getInteraction() const { return m_interaction; }
  int32_t getSelectedIndex() const { return m_selectedIndex; }
  int32_t getUpsellRow() const { return m_upsellRow; }
  int32_t getRequestCategory() const { return m_requestCategory; }
  uint32_t getItemCount() const { return m_items.count(); }
  UiButtonShopItem* getItem(uint32_t index) const;
  UiButton* getButton(int32_t index) const;
  UiControl* getChild(int32_t index) const { return index >= 0 && index < kChildren ? m_children[index] : nullptr; }
  UiList& getSquareList() { return m_squareList; }
  UiList& getPortraitList() { return m_portraitList; }
  const char* getInfoText() const { return m_infoText.c_str(); }
  const char* getOfferStickerText() const { return m_offerStickerText.c_str(); }

private:
  // The portrait list when active, else the square list when active, else null.
  UiList* activeList();
  void destroyItems();
  void resetLists();
  void showCategoryDisplay(bool fromActivate);
  void showGrid(bool fromActivate);
  void showUpsellPanel(bool fromActivate);
  void setSubState(int32_t subState);
  void bindButtons();
  void enableCategoryButtons(bool enabled);
  void refreshCategoryButtons();
  // The sort-key codes of a category (at most five, the rest 0).
  void sortKeys(int32_t category, int32_t out[5]) const;
  // Makes the item of a pack view at list index items.count(); false when it cannot be made.
  UiButtonShopItem* addItem(const StoreItemInfo& view, bool pairFlag);
  void bindItems();
  void scrollToSelection();

  // Input (mp_shop_input.cpp).
  void closeShop();
  bool pollGrid();
  bool pollHome();
  bool pollBuy();
  bool pollList();
  bool pollUpsell();
  void pollOutsideTap();
  void purchaseSelected();
  void afterUpsellPurchase(int32_t poppedRow);
  void stepSubState(float dt);
  void finishCategoryOpen(bool withPanel);
  void finishClose(bool withPanel);
  void finishUpsellIn();
  void finishUpsellOut();
  void stepTransition(float dt);
  void updateArrows(UiList& list, int32_t left, int32_t right, int32_t scrollBar);
  void refreshOffers();
  void showCurrency();

  // Panels (mp_shop_panels.cpp).
  void fillInfoText(const UiButtonShopItem& item);
  void showPowerups(const UiButtonShopItem& item);
  void showEnergy(const UiButtonShopItem& item);
  void showUpsellPicture(int32_t row);
  void showOfferSide(int32_t offerRow);
  void showOfferSticker(int32_t offerRow);
  void showCashback(int32_t child, int32_t row, KtSharedString& text);
  void showPrice(int32_t row, int32_t container, int32_t icon, int32_t current, int32_t previous, int32_t strike,
                 KtSharedString& currentText, KtSharedString& previousText);

  MessageDelegate m_shopRequestDelegate;
  int32_t m_subState = kNotStarted;
  float m_stateTime = 0.0f;
  int32_t m_currentCategory = kGrid;
  int32_t m_interaction = kExit;
  int32_t m_firstCategory = kGrid;
  uint8_t m_reportFirstCategory = 0;
  int32_t m_requestCategory = 0;
  int32_t m_requestItem = 0;
  uint8_t m_requestItemIsRow = 0;
  uint8_t m_requestUpsell = 0;
  UiList m_squareList;
  UiList m_portraitList;
  KtVector<UiButton*> m_items;  // UiButtonShopItem, owned; the lists bind them as buttons
  UiButton m_exitButton;
  UiButton m_homeButton;
  UiButtonDefault m_buyButton;
  UiButtonShopCategory* m_categoryButtons[kCategoryButtons] = {};
  UiButtonDefault m_upsellBuyButton;
  UiButtonDefault m_offerBuyButton;
  UiButtonDefault m_offerCancelButton;
  UiControl* m_children[kChildren] = {};
  KtSharedString m_starsText, m_gemsText;
  int32_t m_selectedIndex = -1;
  KtSharedString m_infoText, m_upsellItemName, m_upsellItemCost, m_upsellItemPreviousCost, m_offerName, m_offerCost,
      m_offerPreviousCost;
  int32_t m_upsellRow = -1;
  KtSharedString m_offerStickerText, m_offerExpiryText, m_upsellItemCashbackText, m_offerCashbackText;
  bool m_incompleteLogged = false;
  int32_t m_enteredFrom = -1;  // the page under the shop when it came on

  // Tweakables, looked up once.
  const GameValueEntry* m_squareListName = nullptr;
  const GameValueEntry* m_portraitListName = nullptr;
  const GameValueEntry* m_screenTransitionTime = nullptr;
  const GameValueEntry* m_transitionTime = nullptr;
  const GameValueEntry* m_driverSort[4] = {};
  const GameValueEntry* m_perkSort[2] = {};
  const GameValueEntry* m_trackSort[5] = {};
  const GameValueEntry* m_equipmentSort[5] = {};
  const GameValueEntry* m_starSort[2] = {};
  const GameValueEntry* m_offerSort = nullptr;
};
