// mp_fe_driver_select: the driver list, its featured drivers, input and the first-driver tutorial.
#include "frontend/mp_driver_select.h"

#include "base/core/memory/kt_pool_new.h"
#include "framework/analytics_events.h"
#include "framework/database/database_rows.h"
#include "framework/database/driver_database_entries.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "framework/store_catalogue.h"
#include "frontend/driver_pages.h"
#include "frontend/menu_page_manager.h"
#include "overlays/op_driver_panel.h"
#include "overlays/op_driver_portrait.h"
#include "overlays/overlay_page_manager.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_driver_buttons.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_input.h"
#include "ui/system/ui_system.h"
#include "ui/system/ui_tutorial_flags.h"

MENU_PAGE_DEFINE_TYPE(MP_DriverSelect);

namespace {
namespace dp = driver_pages;
constexpr int32_t kDriverTutorialImage = 10;
constexpr int32_t kDriverTutorialGemsReason = 17;
constexpr int32_t kDriverRowImages = 4;
constexpr int32_t kDriverTypeBasic = 2, kDriverTypePremium = 3, kDriverTypeStar = 4;

// Each entry holds its name twice, as text and as a djb2 hash, so a rename has to change both
// strings. The order must match the child indices used with m_children.
const UiPageName kDriverSelectChildren[MP_DriverSelect::kChildren] = {
    {"tutorial_point_back", KtHash::djb2("tutorial_point_back")},
    {"tutorial_point_centre", KtHash::djb2("tutorial_point_centre")}};

constexpr UiListOptions kDriverListOptions{true, true, true, false, true, 0, false, false, true, false, true};

// Any value but 0 counts as due here, while update() starts the image tutorial only when the same
// flag gives exactly 1.
bool firstDriverTutorialDue() { return UiTutorials::shouldShow(dp::kFirstDriverTutorial) != 0; }

// The price and pre-discount price of a driver's store pack; false without a listed pack.
bool driverPackPrices(const DriverInfoDatabaseEntry& driver, float& price, float& original) {
  if (dp::readText(driver.ShopPack)[0] == '\0') return false;
  const StoreCatalogue store;
  const int32_t pack = driver.getShopPackRow();
  if (pack < 0) return false;
  price = store.getPrice(pack), original = store.getOriginalPrice(pack);
  return true;
}

// Every locked star driver is on discount: none has a price at or above its pre-discount one.
bool allStarDriversDiscounted() {
  const uint32_t count = databaseRowCount<DriverInfoDatabaseEntry>();
  for (uint32_t row = 0; row < count; ++row) {
    const DriverInfoDatabaseEntry* driver = databaseRow<DriverInfoDatabaseEntry>(static_cast<int32_t>(row));
    float price = 0.0f, original = 0.0f;
    if (driver == nullptr || driver->Type != kDriverTypeStar || !UiCommon::isDriverLocked(static_cast<int32_t>(row))) continue;
    // A star driver without a listed pack does not count against the result, and with no locked
    // star drivers at all the answer is true. One locked driver priced at 5 with an original price
    // of 5 is enough for false.
    if (driverPackPrices(*driver, price, original) && price >= original) return false;
  }
  return true;
}

// Callers use the result directly as an array index with high as the element count, so high itself
// must not come back. Without a UiCommon instance the lowest index is returned, which is still
// valid for a list that is not empty.
int32_t randomBelow(int32_t low, int32_t high) {
  UiCommon* common = UiCommon::instance();
  return common != nullptr ? common->random.rangeInt(low, high) : low;
}
} // namespace

MP_DriverSelect::MP_DriverSelect(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MenuPage(manager, uiRoot, allocator, name), m_list(allocator, kDriverListOptions) {
  setTransition(0, 0);
  setChildTable(kChildren, m_children, kDriverSelectChildren);
}

MP_DriverSelect::~MP_DriverSelect() { releaseRows(); }

void MP_DriverSelect::init() {
  MenuPage::init();
  m_panel = dp::panel();
}

void MP_DriverSelect::shutdown() {
  m_panel = nullptr;
  // The list lets go of the row pointers before releaseRows deletes the buttons behind them. The
  // destructor may call releaseRows again without harm, since the row count is 0 by then.
  m_list.setItems(0, nullptr);
  releaseRows();
  MenuPage::shutdown();
}

void MP_DriverSelect::loadTweakables() {
  // The looked-up values are kept and read only at the point of use, through dp::readText and
  // dp::readNumber.
  m_listSettings = GameValueDatabase::findValue("ui.mp_driver_select.list_settings");
  m_tutorialGems = GameValueDatabase::findValue("tutorials.gemsToAwardForCustomOutfit");
  m_tutorialGemsDelay = GameValueDatabase::findValue("tutorials.delayBeforeGivingGemsForOutfit");
}

// Translates a row index into the driver's database row, or kMoreDrivers for the last entry. The
// -1 for an index outside the list lets callers pass a centred row without checking it first.
int32_t MP_DriverSelect::getRowValue(int32_t row) const {
  return row >= 0 && row < m_rowCount ? m_rows[row]->getButtonId() : -1;
}

// Rebuilds the whole page on each entry. The driver list has to be decided before the buttons are
// made, and the buttons must exist before the list control gets them and is told where to open.
void MP_DriverSelect::activate(int32_t fromPage, int32_t forward) {
  MenuPage::activate(fromPage, forward);
  // the early-game funnel moves on as the page is shown
  if (Player* lead = UiCommon::getLeadPlayer(); lead != nullptr && lead->profile != nullptr)
    lead->profile->analytics.onDriverSelectPage(lead->profile->tutorials);
  OverlayPageManager& overlays = OverlayPageManager::get();
  if (fromPage == dp::kLoadingPage) {
    if (UiSystem* system = UiSystem::instance()) system->fireUiEvent("OnEnterFrontend", 0);
    overlays.showFeBackground();
  }
  m_subState = kBrowsing, m_subStateTimer = 0.0f;
  dp::showPageFurniture("lng_fe_driver_select_title");
  if (m_panel != nullptr) m_panel->show(dp::kDriverSelectPage, 0);
  m_list.setItems(0, nullptr);
  // deactivate only detaches the rows from the list, so the buttons of an earlier visit may still
  // exist and are freed here before new ones take their places.
  releaseRows();
  buildDriverList(forward);
  buildRows();
  m_list.setItems(m_rowCount, m_rowItems);
  m_list.activate(1, dp::readText(m_listSettings));
  // The list opens on the driver last viewed. If that driver has no row, it opens on row 0, where
  // buildDriverList puts the chosen driver.
  int32_t start = 0;
  for (int32_t row = 0; row < m_rowCount; ++row)
    if (getRowValue(row) == dp::viewedDriver()) {
      start = row;
      break;
    }
  // No real row equals -1, so the first row to settle in the centre counts as a change and
  // update() fills the panel for it.
  m_lastCentredRow = -1;
  if (fromPage == dp::kDriverSummaryPage) {
    m_list.run(UiList::kOpenSecond, start);
    if (OP_DriverPortrait* image = dp::portrait()) image->setLayer(true);
  } else {
    m_list.run(UiList::kOpen, start);
  }
  if (firstDriverTutorialDue()) {
    // Switching off all help buttons must precede switching on the back button, or the back button
    // would be disabled with the rest.
    overlays.setHelpButtonsEnabled(false);
    overlays.setHelpButtonEnabled(dp::kBackButton, true);
  }
  checkChosenDriver(forward);
}

void MP_DriverSelect::checkChosenDriver(int32_t forward) {
  // The reminder appears only on a forward entry, so coming back from another page does not repeat
  // it.
  if (forward != 1 || !UiCommon::isDriverLocked(dp::chosenDriver())) return;
  if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestSelectDriver();
}

void MP_DriverSelect::transitionOff(int32_t nextPage, uint8_t forward) {
  MenuPage::transitionOff(nextPage, forward);
  if (m_panel != nullptr) m_panel->close(nextPage);
  // On the way to the summary page the portrait overlay is put up and left standing with its
  // animation off, while the list leaves with its second closing movement. activate uses the
  // matching kOpenSecond on the way back, and update() hides the portrait once the list has
  // arrived.
  if (nextPage == dp::kDriverSummaryPage) {
    if (OP_DriverPortrait* image = dp::portrait()) {
      image->animate = 0;
      OverlayPageManager::get().showOverlay(OverlayPageManager::kDriverPortrait);
      image->setLayer(true);
    }
    m_list.run(UiList::kCloseSecond, 0);
  } else {
    m_list.run(UiList::kClose, 0);
  }
}

void MP_DriverSelect::deactivate(int32_t nextPage, uint8_t forward) {
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.hideHelp();
  m_list.reset();
  m_list.setItems(0, nullptr);
  overlays.hideTitle();
  MenuPage::deactivate(nextPage, forward);
}

// Input is taken only in the active state with both the panel and the list at rest, so a tap
// cannot act on a row that is still moving. m_subState then decides who gets it. kAwaitingAward
// falls to the default case, which blocks input until the gems have been given.
void MP_DriverSelect::preUpdate() {
  MenuPage::preUpdate();
  if (getState() != kActive || (m_panel != nullptr && m_panel->isBusy()) || !m_list.isIdle()) return;
  OverlayPageManager& overlays = OverlayPageManager::get();
  switch (m_subState) {
  case kBackHint: {
    UiTouch touch;
    if (getInput() == nullptr || !getInput()->findTouch(UiInput::kTap, touch, false)) return;
    overlays.hideHelp();
    overlays.hideBackingFade();
    m_subState = kBrowsing, m_subStateTimer = 0.0f;
    return;
  }
  case kTutorialImage:
    // finished by the player, or taken down by someone else
    if (overlays.isImageTutorialShown() && overlays.pollImageTutorial() != 0) return;
    overlays.hideImageTutorial();
    // The timer must start from 0 here, because update() adds to it in this sub-state until the
    // delay has passed.
    m_subState = kAwaitingAward, m_subStateTimer = 0.0f;
    return;
  case kBrowsing:
    handleBrowsingInput();
    return;
  default:
    return;
  }
}

// Sources are asked in order of priority, and the first that answers ends the call: shop button,
// back button, driver panel, then the list.
void MP_DriverSelect::handleBrowsingInput() {
  OverlayPageManager& overlays = OverlayPageManager::get();
  const int32_t help = overlays.getPressedHelpButton();
  if (help == dp::kShopButton) {
    dp::openShop(0);
    return;
  }
  if (help == dp::kBackButton) {
    if (!firstDriverTutorialDue()) {
      // Browsing moves the viewed driver along with the centred row, so it is set back to the
      // chosen driver before the page is left.
      dp::setViewedDriver(dp::chosenDriver());
      MenuPageHistory::instance().popPage(-1, 1);
      return;
    }
    // While the tutorial is due, back does not leave the page. It shows a hint over a faded
    // background and enters kBackHint, where the next tap clears both.
    UiControl* centre = m_children[kTutorialPointCentre];
    dp::showHint("lng_fe_tutorial_update_sessions_back", dp::anchorOf(centre, 0), dp::anchorOf(centre, 1), 0, 3);
    overlays.showBackingFade(9);
    m_subState = kBackHint, m_subStateTimer = 0.0f;
    return;
  }
  const int32_t result = m_panel != nullptr ? m_panel->pollInput(dp::kDriverSelectPage) : OP_DriverPanel::kNothing;
  bool choose = result == OP_DriverPanel::kMainButton;
  // a momentum list reports the tapped row; taps on the panel stay the panel's
  const bool overPanel = m_panel != nullptr && m_panel->isUnderTouch();
  // The list is polled only when the panel reported nothing and is not under the touch. Either
  // source merely says that a choice was made; chooseCentredRow finds out which row it was.
  if (result == OP_DriverPanel::kNothing && !overPanel) choose = m_list.update() >= 0;
  if (!choose) return;
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playHighlight();
  chooseCentredRow();
}

void MP_DriverSelect::chooseCentredRow() {
  const int32_t value = getRowValue(m_list.centredItem());
  // The centred item may be outside the rows, for instance with an empty list, and getRowValue
  // then gives -1.
  if (value < 0) return;
  if (value == kMoreDrivers) {
    // The last row opens the shop, except during the first-driver tutorial, when a pop-up explains
    // that it is disabled.
    if (!firstDriverTutorialDue()) dp::openShop(0);
    else if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestMoreDriversDisabled();
    return;
  }
  // The viewed driver is stored before the page change, and activate reads it on return to open
  // the list at the same row.
  dp::setViewedDriver(value);
  // Another driver leads to the summary page, while the driver already chosen simply closes this
  // page. During the tutorial choosing that same driver does nothing, so the player stays here.
  if (value != dp::chosenDriver()) MenuPageHistory::instance().pushPage(dp::kDriverSummaryPage, 0);
  else if (!firstDriverTutorialDue()) MenuPageHistory::instance().popPage(-1, 1);
}

// Drives the page through its states: kOn waits for the opening movement, kActive follows the
// centred row and times the award, and kOff waits for the closing movement. Panel and list must
// both be at rest before either movement counts as finished.
void MP_DriverSelect::update(float dt) {
  MenuPage::update(dt);
  const bool panelBusy = m_panel != nullptr && m_panel->isBusy();
  OverlayPageManager& overlays = OverlayPageManager::get();
  switch (getState()) {
  case kOn:
    m_list.animate(dt);
    if (panelBusy || !m_list.isIdle()) return;
    if (const OverlayPage* image = dp::portrait(); image != nullptr && image->getState() == kActive)
      overlays.hideOverlay(OverlayPageManager::kDriverPortrait);
    // The image tutorial starts before the page becomes active, so preUpdate already finds
    // kTutorialImage on its first active pass and no browsing input slips in between.
    if (UiTutorials::shouldShow(dp::kFirstDriverTutorial) == 1 && !UiTutorials::isDone(dp::kOutfitTutorial)) {
      overlays.showImageTutorial(kDriverTutorialImage);
      m_subState = kTutorialImage;
    }
    setState(kActive);
    return;
  case kActive: {
    // The centre is read only when the list is at rest, so rows that pass by during a scroll do
    // not each reload the panel. Comparing with m_lastCentredRow limits the update to real
    // changes.
    const int32_t centred = m_list.isIdle() ? m_list.centredItem() : -1;
    if (centred >= 0 && centred != m_lastCentredRow) {
      m_lastCentredRow = centred;
      dp::setViewedDriver(getRowValue(centred));
      if (m_panel != nullptr) m_panel->showDriver(getRowValue(centred), 0);
    }
    if (m_subState != kAwaitingAward) return;
    m_subStateTimer += dt;
    if (m_subStateTimer >= dp::readNumber(m_tutorialGemsDelay)) awardTutorialGems();
    return;
  }
  case kOff:
    m_list.animate(dt);
    if (!panelBusy && m_list.isIdle()) onTransitionOffComplete();
    return;
  default:
    return;
  }
}

void MP_DriverSelect::awardTutorialGems() {
  // marked done first: the award happens once
  UiTutorials::markDone(dp::kOutfitTutorial);
  // The tweakable is a number with a fraction that is cut off, so 10.9 gives 10 gems. A value of 0
  // or less skips the credit and its event.
  const int32_t gems = static_cast<int32_t>(dp::readNumber(m_tutorialGems));
  Player* lead = UiCommon::getLeadPlayer();
  if (lead != nullptr && lead->profile != nullptr && gems > 0) {
    lead->profile->experience.addResource(kGems, static_cast<uint32_t>(gems));
    AnalyticsEvents::logCurrencyChange(lead, 1, static_cast<float>(gems), -1, kDriverTutorialGemsReason, false);
  }
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playSuccess();
  // Returning to kBrowsing happens whether or not gems were credited, since input stays blocked
  // for as long as the sub-state is kAwaitingAward.
  m_subState = kBrowsing, m_subStateTimer = 0.0f;
}

// ----- the list -----

void MP_DriverSelect::releaseRows() {
  for (int32_t row = 0; row < m_rowCount; ++row) {
    ktPoolDelete(getAllocator(), m_rows[row]);
    m_rows[row] = nullptr, m_rowItems[row] = nullptr;
  }
  m_rowCount = 0;
}

// Fills one featured slot at random, unless it still holds a driver from the previous visit or
// there are no candidates.
void MP_DriverSelect::drawFeatured(int32_t slot, RowList& from) {
  if (m_featured[slot] >= 0 || from.count == 0) return;
  const int32_t pick = randomBelow(0, from.count);
  m_featured[slot] = from.rows[pick];
  // Removes the pick by moving the last entry into its place, which is cheap but changes the
  // order. With four entries and pick 1, entry 3 moves to index 1 and the count becomes 3.
  from.rows[pick] = from.rows[--from.count];
}

void MP_DriverSelect::drawStarDrivers(RowList& candidates, bool tutorial) {
  for (int32_t slot = 0; slot < 3 && candidates.count > 0; ++slot) {
    if (m_featured[slot] >= 0) continue;
    const int32_t n = candidates.count;
    int32_t pick = 0;
    // Candidates arrive in table order, so the halves mean earlier and later drivers. With six
    // candidates, slot 0 draws from indices 0 to 2, slot 1 from 0 to 1 of the remaining five, and
    // slot 2 from 2 to 3 of the remaining four. In the tutorial every slot draws from the later
    // half.
    if (n > 1) pick = tutorial || slot == 2 ? randomBelow(n / 2, n) : randomBelow(0, n / 2);
    m_featured[slot] = candidates.rows[pick];
    // Shifts the rest down instead of swapping in the last entry as drawFeatured does, because the
    // next draw relies on the candidates still being in table order.
    for (int32_t i = pick; i + 1 < n; ++i) candidates.rows[i] = candidates.rows[i + 1];
    --candidates.count;
  }
  // close the gaps and keep the star slots in table order
  for (bool changed = true; changed;) {
    changed = false;
    for (int32_t slot = 0; slot < 2; ++slot) {
      int32_t& a = m_featured[slot];
      int32_t& b = m_featured[slot + 1];
      // Neighbours swap when an empty slot precedes a filled one or a later driver precedes an
      // earlier one. Slots holding -1, 7, 3 become 7, 3, -1 after the first pass and 3, 7, -1
      // after the second; a third pass finds nothing to swap and ends the loop.
      if ((a < 0 && b >= 0) || (a >= 0 && b >= 0 && b < a)) {
        const int32_t held = a;
        a = b, b = held;
        changed = true;
      }
    }
  }
}

// Decides which drivers appear and in what order: the chosen one, other types in table order,
// owned stars, owned basic, owned premium, then the featured slots. Slots 0 to 2 are for stars, 3
// for a basic driver and 4 to 6 for the three premium price groups.
void MP_DriverSelect::buildDriverList(int32_t forward) {
  for (int32_t& slot : m_featured)
    if (forward != 0 || (slot >= 0 && !UiCommon::isDriverLocked(slot))) slot = -1;
  const bool tutorial = firstDriverTutorialDue();
  const bool discounted = !tutorial || allStarDriversDiscounted();
  RowList stars, starsOwned, basic, basicOwned, premium[3], premiumOwned;
  m_display.count = 0;
  const int32_t chosen = dp::chosenDriver();
  m_display.add(chosen);
  const uint32_t count = databaseRowCount<DriverInfoDatabaseEntry>();
  for (int32_t row = 0; row < static_cast<int32_t>(count) && row < kMaxDrivers; ++row) {
    const DriverInfoDatabaseEntry* driver = databaseRow<DriverInfoDatabaseEntry>(row);
    // The chosen driver was added in front already and would otherwise appear twice.
    if (row == chosen || driver == nullptr) continue;
    const bool locked = UiCommon::isDriverLocked(row);
    // The hidden flag affects locked drivers only; one that the player already owns is still
    // listed.
    if (locked && dp::readFlag(driver->hiddenFromShop)) continue;
    switch (driver->Type) {
    case kDriverTypeBasic: (locked ? basic : basicOwned).add(row); break;
    case kDriverTypePremium: {
      const int32_t tier = driver->getShopPackPriceTier();
      if (!locked) premiumOwned.add(row);
      else premium[tier < 2 ? 0 : (tier == 2 ? 1 : 2)].add(row);
      break;
    }
    case kDriverTypeStar: {
      if (!locked) {
        starsOwned.add(row);
        break;
      }
      float price = 0.0f, original = 0.0f;
      // the tutorial offers only discounted stars unless every star is discounted
      if (!discounted && driverPackPrices(*driver, price, original) && price < original) break;
      // Stars kept from the last visit must not be candidates again, or an empty star slot could
      // draw the same driver a second time. The other groups need no such test, because each feeds
      // a single slot that is not redrawn while filled.
      if (row == m_featured[0] || row == m_featured[1] || row == m_featured[2]) break;
      stars.add(row);
      break;
    }
    default: m_display.add(row); break;
    }
  }
  // stable by price tier: only strictly greater neighbours swap
  for (int32_t pass = 0; pass < premiumOwned.count; ++pass)
    for (int32_t i = 0; i + 1 < premiumOwned.count; ++i) {
      int32_t& a = premiumOwned.rows[i];
      int32_t& b = premiumOwned.rows[i + 1];
      if (databaseRow<DriverInfoDatabaseEntry>(a)->getShopPackPriceTier() > databaseRow<DriverInfoDatabaseEntry>(b)->getShopPackPriceTier()) {
        const int32_t held = a;
        a = b, b = held;
      }
    }
  for (const RowList* owned : {&starsOwned, &basicOwned, &premiumOwned})
    for (int32_t i = 0; i < owned->count; ++i) m_display.add(owned->rows[i]);
  drawStarDrivers(stars, tutorial);
  // No basic driver is drawn during the tutorial, whereas the premium slots are drawn either way.
  if (!tutorial) drawFeatured(3, basic);
  for (int32_t tier = 0; tier < 3; ++tier) drawFeatured(4 + tier, premium[tier]);
  for (int32_t slot : m_featured)
    if (slot >= 0) m_display.add(slot);
}

void MP_DriverSelect::buildRows() {
  const int32_t current = UiCommon::getCurrentDriver();
  // Stops at kMaxRows - 1 so that the "more drivers" row still fits behind the driver rows.
  for (int32_t i = 0; i < m_display.count && m_rowCount < kMaxRows - 1; ++i) {
    const int32_t row = m_display.rows[i];
    UiImageRef image;
    UiCommon::getOutfitImage(databaseRow<DriverInfoDatabaseEntry>(row), image, false, 0);
    // The button id is the driver's database row cut to 8 bits, and getRowValue later returns it
    // as the driver. Rows must therefore stay below 256 and must not equal the id of the "more
    // drivers" row.
    auto* button = ktPoolNew<UiButtonDriver>(getAllocator(), this, static_cast<uint8_t>(row), UiCommon::getDefaultDummyTintName(),
                                             image.silhouette, image.folder, image.image, false);
    if (button == nullptr) break;  // a row fewer; the page still works
    const bool locked = UiCommon::isDriverLocked(row);
    button->setSegments(false, 0, 0, false);
    button->setTickShown(row == current && !locked);
    float price = 0.0f;
    int32_t currency = DriverInfoDatabaseEntry::kNoPackCurrency;
    UiCommon::getDriverShopPrice(static_cast<uint32_t>(row), price, currency);
    button->setCost(locked, currency, price);
    // Both arrays share one index, so the count goes up only after the second store. The list
    // reads m_rowItems, while getRowValue and releaseRows use m_rows.
    m_rows[m_rowCount] = button, m_rowItems[m_rowCount++] = button;
  }
  auto* more = ktPoolNew<UiButtonDriver>(getAllocator(), this, static_cast<uint8_t>(kMoreDrivers), UiCommon::getDefaultDummyTintName(),
                                         UiCommon::getSilhouetteName(kDriverRowImages), UiCommon::getImageFolder(kDriverRowImages),
                                         "more_drivers.tga", false);
  // Without this button the driver rows already stored stay valid, as the count is raised only
  // once the button is in both arrays.
  if (more == nullptr) return;
  more->setSegments(false, 0, 0, false);
  more->setCost(false, DriverInfoDatabaseEntry::kNoPackCurrency, 0.0f);
  m_rows[m_rowCount] = more, m_rowItems[m_rowCount++] = more;
}
