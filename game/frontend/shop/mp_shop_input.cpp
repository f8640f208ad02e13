// The shop's input pass (exit, home, category buttons, item taps, buy, the upsell's buttons, a
// tap outside), the purchase of the selected pack, and the per-frame update: the page's own
// slide, currency counts, the sub-state animation, list arrows and offer refreshes.
#include "frontend/shop/mp_shop.h"

#include "base/core/kt_log.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/game_services.h"
#include "framework/player.h"
#include "framework/profile/profile_experience.h"
#include "framework/store_catalogue.h"
#include "frontend/shop/shop_helpers.h"
#include "frontend/shop/shop_item.h"
#include "overlays/overlay_page_manager.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_input.h"

namespace {
using shop_helpers::frame;
using shop_helpers::kFrame10;
using shop_helpers::kFrame20;
using shop_helpers::kFrame30;
using shop_helpers::show;

// Tap, double tap, held release and pan release: a finger that has come up.
constexpr int32_t kEndedPhases[4] = {UiInput::kTap, UiInput::kDoubleTap, UiInput::kHeldReleased, UiInput::kPanReleased};
constexpr uint32_t kStarsResource = 3, kGemsResource = 4;

float seconds(const GameValueEntry* entry) {
  // A missing duration reads as 0, which the steps below treat as already elapsed, so the
  // animation ends at once.
  return entry != nullptr && entry->value != nullptr ? GameValueFloat::readNumber(entry->value, 0.0f) : 0.0f;
}

// Both points of the touch inside the control.
bool touchInside(const UiTouch& touch, const UiControl* control) {
  // Testing the start as well as the end keeps a drag that merely finishes over the control from
  // counting as a press on it.
  return control != nullptr && control->hitTest(touch.startPosition.x, touch.startPosition.y) &&
         control->hitTest(touch.position.x, touch.position.y);
}

// The grid is no category of its own, so there is nothing to mark while it is showing.
void markSeen(int32_t category) {
  if (category != MP_Shop::kGrid) StoreCatalogue().markCategorySeen(shop_helpers::leadPlayer(), category);
}
} // namespace

void MP_Shop::closeShop() {
  KtLog::outputArgs("GAME", "mp_shop: closed from category %d\n", static_cast<int>(m_currentCategory));
  (void)MenuPageHistory::instance().popPage(-1, 1);
}

// One input pass per frame. A poller that returns true has used up the input and ends the pass.
// That matters because the pollers change m_subState: without the early return, a later test in
// the same pass would see the new state and could act on the same touch.
void MP_Shop::preUpdate() {
  if (getState() != kActive || m_subState == kNotStarted) return;
  UiInput* input = getInput();
  if (UiFlow::instance().phase == UiFlow::kRace && input != nullptr && input->isActionTriggered(UiInput::kPause, -1))
    (void)MenuPageHistory::instance().popPage(MenuPageHistory::kGame, 1);
  // A pressed help button takes precedence over the shop's own controls for this pass.
  if (OverlayPageManager::get().getPressedHelpButton() != -1) return;
  // The exit button is polled in every started sub-state, also during the animations. The other
  // pollers are tied to resting states, so a press on them during an animation has no effect. A
  // result of -1 means no press.
  if (m_exitButton.update() != -1) {
    markSeen(m_currentCategory);
    closeShop();
    return;
  }
  if (m_subState == kGridShown && pollGrid()) return;
  if ((m_subState == kCategoryShown || m_subState == kPanelShown) && pollHome()) return;
  if (m_subState == kPanelShown && pollBuy()) return;
  if ((m_subState == kCategoryShown || m_subState == kPanelShown) && pollList()) return;
  if (m_subState == kUpsellShown && pollUpsell()) return;
  pollOutsideTap();
}

// Opens the pressed category. The items are built first, because whether any exist decides between
// opening with the information panel and opening without it.
bool MP_Shop::pollGrid() {
  int32_t pressed = -1;
  // every button is polled; the first press counts
  for (int32_t k = 0; k < kCategoryButtons; ++k)
    if (m_categoryButtons[k]->update() != -1 && pressed < 0) pressed = k;
  if (pressed < 0) return false;
  (void)fillCategory(kCategoryButtonTable[pressed].category, 0, false, false);
  // kExit is the starting value of a visit. The other pollers overwrite m_interaction only while
  // it is still kExit, so it keeps the first thing the player did in the category.
  m_interaction = kExit;
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playHighlight();
  if (m_items.isEmpty()) {
    setSubState(kOpenEmpty);
  } else {
    // The index must be set before the call, since showSelectedItem draws whatever m_selectedIndex
    // names; -1 says that no earlier item has a highlight to lose.
    m_selectedIndex = 0;
    showSelectedItem(-1);
    show(m_children[kInfoPanelAnim], true);
    frame(m_children[kInfoPanelAnim], 0.0f);
    setSubState(kOpenWithPanel);
  }
  return true;
}

// Starts the way back from a category to the grid. The items stay alive while the pane slides out;
// finishClose destroys them at the end.
bool MP_Shop::pollHome() {
  if (m_homeButton.update() == -1) return false;
  if (m_requestCategory != 0) {
    // the shop was opened straight into this category: home leaves the shop
    markSeen(m_currentCategory);
    closeShop();
    return true;
  }
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playBack();
  // Has to come before m_currentCategory becomes kGrid, which markSeen ignores, and before the
  // loop below asks the catalogue which categories still have new packs.
  markSeen(m_currentCategory);
  const StoreCatalogue store;
  for (int32_t k = 0; k < kCategoryButtons; ++k) {
    // The buttons come back disabled and stay so during the slide; finishClose enables them once
    // the grid is at rest.
    m_categoryButtons[k]->setEnabled(false);
    m_categoryButtons[k]->setShown(kCategoryButtonTable[k].shown != 0);
    m_categoryButtons[k]->isNew = store.hasNewPacks(shop_helpers::leadPlayer(), kCategoryButtonTable[k].category) ? 1 : 0;
  }
  // finishCategoryOpen hid the grid, so it must be visible again before the pane starts to uncover
  // it.
  show(m_children[kCategoriesContainer], true);
  if (m_subState == kPanelShown) {
    m_buyButton.setEnabled(false);
    setSubState(kCloseWithPanel);
  } else {
    setSubState(kCloseEmpty);
  }
  // Called while m_currentCategory and m_interaction still describe the visit that is ending; the
  // next two lines reset both.
  reportVisit();
  m_currentCategory = kGrid;
  m_interaction = kExit;
  m_exitButton.setShown(true);
  m_homeButton.setShown(false);
  return true;
}

// Handles a press on the buy button, going through the upsell panel when there is a suitable offer
// and straight to the purchase otherwise. A press with no item selected is still used up.
bool MP_Shop::pollBuy() {
  if (m_buyButton.update() == -1) return false;
  UiButtonShopItem* item = m_selectedIndex >= 0 ? getItem(static_cast<uint32_t>(m_selectedIndex)) : nullptr;
  if (item == nullptr) return true;
  if (m_interaction == kExit) m_interaction = kBuy;
  // The flag is cleared on the item for the display and in the catalogue for later fills, and this
  // happens on the press itself, whether or not a purchase follows.
  if (item->isNew != 0) {
    item->isNew = 0;
    StoreCatalogue().markPackSeen(shop_helpers::leadPlayer(), item->row);
  }
  if (showUpsell(item->row)) {
    show(m_children[kUpsellAnim], true);
    // Alpha and frame start at 0, the values stepSubState computes for kUpsellIn at progress 0, so
    // the panel does not flash up at full strength first.
    if (m_children[kUpsellAnim] != nullptr) m_children[kUpsellAnim]->setAlpha(0.0f);
    frame(m_children[kUpsellAnim], 0.0f);
    show(m_children[kUpsellOfferBackground], true);
    show(m_children[kUpsellSelectedItemBackground], true);
    setSubState(kUpsellIn);
  } else {
    purchaseSelected();
  }
  return true;
}

// Buys the pack in m_selectedIndex without an upsell. If buyPack refuses, the list and panel stay
// as they were and no popup is requested.
void MP_Shop::purchaseSelected() {
  UiButtonShopItem* item = getItem(static_cast<uint32_t>(m_selectedIndex));
  UiCommon* common = UiCommon::instance();
  if (item == nullptr || common == nullptr) return;
  const int32_t row = item->row;
  KtLog::outputArgs("GAME", "mp_shop: buying pack %d for %d %s\n", static_cast<int>(row), static_cast<int>(item->price),
                item->currency == StoreCatalogue::kGems ? "Gems" : "Stars");
  if (!common->buyPack(m_currentCategory, row)) {
    KtLog::outputArgs("GAME", "mp_shop: pack %d not bought\n", static_cast<int>(row));
    return;
  }
  const Player* lead = shop_helpers::leadPlayer();
  const ProfileExperience* experience = lead != nullptr && lead->profile != nullptr ? &lead->profile->experience : nullptr;
  KtLog::outputArgs("GAME", "mp_shop: bought pack %d, balance %u Stars and %u Gems\n", static_cast<int>(row),
                    experience != nullptr ? experience->getResource(kStarsResource) : 0u,
                    experience != nullptr ? experience->getResource(kGemsResource) : 0u);
  if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestEquipUpsell(static_cast<uint32_t>(row), 1);
  // a pack can complete others (a bundle's items bought one by one): every listed pack is read again
  const StoreCatalogue store;
  for (uint32_t i = 0; i < m_items.count(); ++i) getItem(i)->owned = store.isPackOwned(shop_helpers::leadPlayer(), getItem(i)->row) ? 1 : 0;
  // Redraws the panel for the same item, which turns the buy button into the disabled "purchased"
  // one now that owned has been read again.
  showSelectedItem(-1);
}

// Returns true only when the tap selects another item. A tap on the item already selected, or on a
// position past the last item, falls through to the later polls.
bool MP_Shop::pollList() {
  UiList* list = activeList();
  if (list == nullptr) return false;
  const int32_t tapped = list->update();
  if (tapped >= 0 && tapped != m_selectedIndex && static_cast<uint32_t>(tapped) < m_items.count()) {
    if (m_interaction == kExit) m_interaction = kTap;
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playHighlight();
    const int32_t old = m_selectedIndex;
    // The old index is kept aside because showSelectedItem needs both: it removes the highlight
    // from the old item and draws the one m_selectedIndex now names.
    m_selectedIndex = tapped;
    showSelectedItem(old);
    // In kCategoryShown no panel is open, so the first tap also slides it in. In kPanelShown the
    // new content simply replaces the old.
    if (m_subState == kCategoryShown) {
      show(m_children[kInfoPanelAnim], true);
      setSubState(kPanelIn);
    }
    return true;
  }
  // A list that has moved off its start counts as scrolled, but only if nothing was recorded
  // before. It returns false all the same, so the outside tap is still tested.
  if (m_interaction == kExit && (list->getCurrentItem() != 0 || list->getOffset() != 0.0f)) m_interaction = kScroll;
  return false;
}

void MP_Shop::afterUpsellPurchase(int32_t poppedRow) {
  UiPopupRequester* popups = UiPopupRequester::instance();
  // With m_requestUpsell set the shop closes after the purchase; otherwise the upsell gives way to
  // the category list, without the closing sound.
  if (m_requestUpsell != 0) {
    closeShop();
    if (popups != nullptr) popups->requestEquipUpsell(static_cast<uint32_t>(poppedRow), 0);
  } else {
    (void)closeUpsell(false);
    if (popups != nullptr) popups->requestEquipUpsell(static_cast<uint32_t>(poppedRow), 1);
  }
}

// All four buttons are updated before any result is used, so a press on one does not cost the
// others their update. If several report a press, home wins, then the chosen pack, the offer and
// last cancel.
bool MP_Shop::pollUpsell() {
  UiTouch touch;
  UiInput* input = getInput();
  const bool touched = input != nullptr && input->findTouchOfPhases(kEndedPhases, 4, touch, true);
  const bool home = m_homeButton.update() != -1;
  const bool selected = m_upsellBuyButton.update() != -1;
  const bool offered = m_offerBuyButton.update() != -1;
  const bool cancelled = m_offerCancelButton.update() != -1;
  UiCommon* common = UiCommon::instance();
  if (home) {
    (void)closeUpsell(true);
    return true;
  }
  // The whole background of a side works as a buy button for it, provided the touch both began and
  // ended there.
  if (selected || (touched && touchInside(touch, m_children[kUpsellSelectedItemBackground]))) {
    if (m_interaction == kExit) m_interaction = kBuy;
    // When the purchase fails the panel stays open, and the press is used up either way.
    if (common != nullptr && common->buyPack(m_currentCategory, m_upsellRow)) afterUpsellPurchase(m_upsellRow);
    return true;
  }
  if (offered || (touched && touchInside(touch, m_children[kUpsellOfferBackground]))) {
    if (m_interaction == kExit) m_interaction = kBuy;
    // The offer is looked up again from m_upsellRow, as showUpsell keeps only the row of the
    // chosen pack. It may have gone by now, hence the test for kNoPack.
    const int32_t offer = StoreCatalogue().getUpsellPack(shop_helpers::leadPlayer(), m_upsellRow).pack;
    // In kDrivers the popup is given the chosen pack's row even though the offer was bought; in
    // the other categories it is given the offer's.
    if (offer != StoreCatalogue::kNoPack && common != nullptr && common->buyPack(m_currentCategory, offer))
      afterUpsellPurchase(m_currentCategory == kDrivers ? m_upsellRow : offer);
    return true;
  }
  if (cancelled) {
    if (m_requestUpsell != 0) closeShop();
    else (void)closeUpsell(true);
    return true;
  }
  return false;
}

void MP_Shop::pollOutsideTap() {
  // Only the four resting states count, so a tap during a slide does not close the shop.
  if (m_subState != kGridShown && m_subState != kCategoryShown && m_subState != kPanelShown && m_subState != kUpsellShown) return;
  UiInput* input = getInput();
  UiTouch touch;
  if (input == nullptr || !input->findTouchOfPhases(kEndedPhases, 4, touch, true)) return;
  const UiControl* hitbox = m_children[kScreenHitbox];
  // Only the starting point is tested: a drag that begins inside the page and is released outside
  // leaves the shop open. Without a hitbox nothing counts as outside.
  if (hitbox == nullptr || hitbox->hitTest(touch.startPosition.x, touch.startPosition.y)) return;
  closeShop();
}

// ---------------------------------------------------------------------------------------------

void MP_Shop::update(float dt) {
  registerConsoleCommand();
  UiPage::update(dt);
  // The transition runs before the state is read again below, so the frame that ends the slide-in
  // already does the first active update.
  if (getState() == kOn || getState() == kOff) stepTransition(dt);
  if (getState() == kActive && m_subState != kNotStarted) {
    m_stateTime += dt;
    showCurrency();
    stepSubState(dt);
    if (m_squareList.isActive()) updateArrows(m_squareList, kSquareLeftArrow, kSquareRightArrow, kSquareScrollBarContainer);
    if (m_portraitList.isActive()) updateArrows(m_portraitList, kPortraitLeftArrow, kPortraitRightArrow, kPortraitScrollBarContainer);
  }
  // Offers are also refreshed during the page's own transitions, not just while it is active.
  if (getState() != kIdle && m_subState != kNotStarted) refreshOffers();
}

// Drives the page's own slide: the frame falls from kFrame100 to 0 on the way in and climbs back
// on the way out. With a length of 0.5 s and t at 0.1 s, that is 80% of kFrame100 coming in and
// 20% going out.
void MP_Shop::stepTransition(float dt) {
  const float length = seconds(m_screenTransitionTime);
  addStateTime(dt);
  const float t = getStateTime();
  if (getState() == kOn) {
    // Tested before the division, so a length of 0 finishes at once and t / length is never formed
    // with it.
    if (t >= length) {
      frame(m_children[kTransitionAnim], 0.0f);
      setState(kActive);
    } else {
      frame(m_children[kTransitionAnim], (1.0f - t / length) * shop_helpers::kFrame100);
    }
    return;
  }
  OverlayPageManager& overlays = OverlayPageManager::get();
  const bool toMainMenu = getNextPage() == MenuPageHistory::kFrontEndMainMenu;
  if (toMainMenu && !overlays.isOverlayOnScreen(OverlayPageManager::kMainMenuBackground)) {
    // the main menu's background comes in under the wipe; the page leaves once it covers
    if (overlays.isScreenWipeCovered()) onTransitionOffComplete();
    return;
  }
  if (t >= length) {
    frame(m_children[kTransitionAnim], shop_helpers::kFrame100);
    onTransitionOffComplete();
  } else {
    frame(m_children[kTransitionAnim], t / length * shop_helpers::kFrame100);
  }
}

// Runs on every active frame, so a purchase shows in the counts without being announced here.
// Without a player or profile both read 0.
void MP_Shop::showCurrency() {
  const Player* lead = shop_helpers::leadPlayer();
  const ProfileExperience* experience = lead != nullptr && lead->profile != nullptr ? &lead->profile->experience : nullptr;
  char count[32];
  UiCommon::formatInteger(count, sizeof(count), experience != nullptr ? experience->getResource(kStarsResource) : 0);
  m_starsText = count;
  UiCommon::formatInteger(count, sizeof(count), experience != nullptr ? experience->getResource(kGemsResource) : 0);
  m_gemsText = count;
  shop_helpers::text(m_children[kStarsCount], m_starsText.c_str(), false);
  shop_helpers::text(m_children[kGemsCount], m_gemsText.c_str(), false);
}

// Advances the running animation by progress p, from 0 to 1, and hands over to the matching finish
// method when the time is up. The finish methods set exact end values, as the last computed p is
// usually a little short of 1.
void MP_Shop::stepSubState(float dt) {
  const float length = seconds(m_transitionTime);
  const float t = m_stateTime;
  const bool done = t >= length;
  const float p = done ? 1.0f : t / length;
  UiList* list = activeList();
  switch (m_subState) {
  case kOpenEmpty:
    if (done) return finishCategoryOpen(false);
    frame(m_children[kPaneAnim], kFrame10 * p);
    break;
  case kOpenWithPanel:
    if (done) return finishCategoryOpen(true);
    frame(m_children[kPaneAnim], kFrame10 * p);
    frame(m_children[kInfoPanelAnim], kFrame10 * p);
    break;
  case kCloseEmpty:
  // The opening run backwards: at p = 0.25 the pane stands at three quarters of kFrame10.
  case kCloseWithPanel:
    if (done) return finishClose(m_subState == kCloseWithPanel);
    frame(m_children[kPaneAnim], kFrame10 * (1.0f - p));
    if (m_subState == kCloseWithPanel) frame(m_children[kInfoPanelAnim], kFrame10 * (1.0f - p));
    break;
  case kPanelIn:
    if (done) {
      frame(m_children[kInfoPanelAnim], kFrame10);
      showSelectedItem(-1);
      setSubState(kPanelShown);
      return;
    }
    frame(m_children[kInfoPanelAnim], kFrame10 * p);
    return;  // the list rests while the panel comes in
  // The pane uses a second stretch of its timeline here, from kFrame20 to kFrame30, while the
  // information panel runs back to 0. Halfway through, the upsell panel has alpha 0.5 and the pane
  // is midway along that stretch.
  case kUpsellIn:
    if (done) return finishUpsellIn();
    frame(m_children[kUpsellAnim], kFrame20 * p);
    if (m_children[kUpsellAnim] != nullptr) m_children[kUpsellAnim]->setAlpha(p);
    frame(m_children[kPaneAnim], kFrame20 + kFrame10 * p);
    frame(m_children[kInfoPanelAnim], kFrame10 * (1.0f - p));
    break;
  // Mirrors kUpsellIn. The pane ends at kFrame20, and finishUpsellOut then puts it on kFrame10,
  // the rest position of an open category.
  case kUpsellOut:
    if (done) return finishUpsellOut();
    frame(m_children[kUpsellAnim], kFrame20 * (1.0f - p));
    if (m_children[kUpsellAnim] != nullptr) m_children[kUpsellAnim]->setAlpha(1.0f - p);
    frame(m_children[kPaneAnim], kFrame30 - kFrame10 * p);
    frame(m_children[kInfoPanelAnim], kFrame10 * p);
    break;
  case kPanelShown:
    if (list != nullptr) {
      // The list moves first, so the first row read next belongs to this frame.
      list->animate(dt);
      // the selection stays inside the rows on show
      const int32_t first = list->getCurrentItem();
      // Counts one row fewer than the row count as on show. With first at 3 and 5 rows, last is 6:
      // a selection of 8 is pulled back to 6, and one of 1 is moved up to 3.
      const int32_t last = first + static_cast<int32_t>(list->getRowCount()) - 2;
      const int32_t old = m_selectedIndex;
      if (m_selectedIndex < first) m_selectedIndex = first;
      else if (last >= first && m_selectedIndex > last) m_selectedIndex = last;
      // If the clamped index names no item, the old selection is put back, so the panel is never
      // redrawn for a position without an item.
      if (m_selectedIndex != old && getItem(static_cast<uint32_t>(m_selectedIndex)) != nullptr) showSelectedItem(old);
      else m_selectedIndex = old;
    }
    return;
  default: break;
  }
  if (list != nullptr) list->animate(dt);
}

// The grid is hidden only now, because it is still visible beside the pane while that slides in.
// Exit gives way to home at the same point.
void MP_Shop::finishCategoryOpen(bool withPanel) {
  show(m_children[kCategoriesContainer], false);
  frame(m_children[kPaneAnim], kFrame10);
  if (withPanel) frame(m_children[kInfoPanelAnim], kFrame10);
  m_exitButton.setShown(false);
  m_homeButton.setShown(true);
  setSubState(withPanel ? kPanelShown : kCategoryShown);
  if (withPanel) showSelectedItem(-1);
}

void MP_Shop::finishClose(bool withPanel) {
  if (UiList* list = activeList()) list->reset();
  // bindItems gave the lists the item pointers, so the lists must let go of them before
  // destroyItems runs.
  resetLists();
  destroyItems();
  // pollHome has already set m_currentCategory to kGrid, so the category can no longer tell which
  // list was in use; both containers are hidden.
  for (int32_t child : {kCurrencyContainer, kSquareContainer, kPortraitContainer}) show(m_children[child], false);
  enableCategoryButtons(true);
  frame(m_children[kPaneAnim], 0.0f);
  m_selectedIndex = -1;
  if (withPanel) {
    show(m_children[kInfoPanelAnim], false);
    frame(m_children[kInfoPanelAnim], 0.0f);
  }
  setSubState(kGridShown);
}

// Clears the category away behind the upsell panel. From here m_upsellRow is what remains of the
// selection, and closeUpsell rebuilds the list from it.
void MP_Shop::finishUpsellIn() {
  frame(m_children[kUpsellAnim], kFrame20);
  if (m_children[kUpsellAnim] != nullptr) m_children[kUpsellAnim]->setAlpha(1.0f);
  resetLists();
  destroyItems();
  show(m_children[kSquareContainer], false);
  show(m_children[kPortraitContainer], false);
  enableCategoryButtons(true);
  m_selectedIndex = -1;
  frame(m_children[kPaneAnim], kFrame30);
  show(m_children[kInfoPanelAnim], false);
  frame(m_children[kInfoPanelAnim], 0.0f);
  setSubState(kUpsellShown);
}

void MP_Shop::finishUpsellOut() {
  show(m_children[kUpsellAnim], false);
  frame(m_children[kUpsellAnim], 0.0f);
  if (m_children[kUpsellAnim] != nullptr) m_children[kUpsellAnim]->setAlpha(0.0f);
  // closeUpsell leaves these buttons alone, so they fade with the panel and are switched off only
  // when it has gone.
  for (UiButtonDefault* button : {&m_upsellBuyButton, &m_offerBuyButton, &m_offerCancelButton}) {
    button->setShown(false);
    button->setEnabled(false);
  }
  show(m_children[kCategoriesContainer], false);
  frame(m_children[kPaneAnim], kFrame10);
  m_exitButton.setShown(false);
  m_homeButton.setShown(true);
  if (m_items.isEmpty()) {
    // nothing was listed for the upsold pack: the empty category, without a panel
    show(m_children[kInfoPanelAnim], false);
    frame(m_children[kInfoPanelAnim], 0.0f);
    m_buyButton.setShown(false);
    setSubState(kCategoryShown);
    return;
  }
  frame(m_children[kInfoPanelAnim], kFrame10);
  // The index is still -1 when closeUpsell listed the category but found no item for the row; the
  // first item is then selected.
  if (m_selectedIndex < 0) m_selectedIndex = 0;
  showSelectedItem(-1);
  setSubState(kPanelShown);
}

// As in scrollToSelection, one row fewer than the row count is taken as in view; with no more
// items than that there is nothing to scroll, and all three controls are hidden.
void MP_Shop::updateArrows(UiList& list, int32_t left, int32_t right, int32_t scrollBar) {
  const int32_t rows = static_cast<int32_t>(list.getRowCount());
  const int32_t items = static_cast<int32_t>(m_items.count());
  const int32_t p = list.getCurrentItem();
  if (items > rows - 1) {
    // Everything is shown first and one arrow taken away afterwards, so no state from an earlier
    // frame lingers. With 10 items and 5 rows the right arrow goes from position 6 on. At position
    // 0 the left arrow goes once the list is at rest.
    for (int32_t child : {left, right, scrollBar}) show(m_children[child], true);
    const bool atRest = list.getMotionState() == UiList::kIdle;
    if ((p == 0 && atRest) || p == items - 1) show(m_children[left], false);
    else if (p >= items - (rows - 1)) show(m_children[right], false);
  } else {
    for (int32_t child : {left, right, scrollBar}) show(m_children[child], false);
  }
}

void MP_Shop::refreshOffers() {
  const StoreCatalogue store;
  // Runs every frame, so an item is read again from the catalogue only when its offer has started
  // or ended. Storing the new state afterwards keeps the next frame from refreshing it again.
  for (uint32_t i = 0; i < m_items.count(); ++i) {
    UiButtonShopItem* item = getItem(i);
    const uint8_t onOffer = store.isPackOnOffer(item->row) ? 1 : 0;
    if (onOffer == item->onOffer) continue;
    item->refreshFromCatalogue();
    item->onOffer = onOffer;
  }
  const UiButtonShopItem* selected = m_selectedIndex >= 0 ? getItem(static_cast<uint32_t>(m_selectedIndex)) : nullptr;
  // The offer line belongs to the information panel, so it is worked out only while that is
  // visible, and only for a pack that is on offer, not owned and not shown as a driver.
  const bool panel = m_children[kInfoPanelAnim] != nullptr && m_children[kInfoPanelAnim]->getShown() != 0;
  const bool offer = panel && selected != nullptr && selected->displayKind != StoreCatalogue::kShowDriver &&
                     selected->owned == 0 && selected->onOffer != 0;
  UiCommon* common = UiCommon::instance();
  if (offer && common != nullptr) {
    char left[64];
    common->formatOfferTimeLeft(selected->row, left, sizeof(left));
    char line[256];
    // The remaining time is put in place of the text's TIME placeholder, which is identified by
    // its hash.
    UiCommon::substitutePlaceholder(UiCommon::localised("lng_offer_expiery"), KtHash::djb2("TIME"), left, line, sizeof(line));
    m_offerExpiryText = line;
    shop_helpers::text(m_children[kInfoPanelOfferText], m_offerExpiryText.c_str(), false);
  }
  show(m_children[kInfoPanelOfferText], offer && common != nullptr);
  show(m_children[kInfoPanelVipText], false);
  const int32_t c = m_currentCategory;
  if (selected != nullptr && (c == 1 || c == 2 || c == 3 || c == 5 || c == 8 || c == 10)) m_buyButton.setEnabled(selected->owned == 0);
}
