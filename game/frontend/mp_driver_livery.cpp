// The kart and outfit pages: rows, input and the per-frame steps they share, then each page's
// table, images, prices and texts.
#include "frontend/mp_driver_livery.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "framework/database/database_rows.h"
#include "framework/database/driver_database_entries.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "frontend/driver_pages.h"
#include "frontend/menu_page_manager.h"
#include "overlays/op_driver_panel.h"
#include "overlays/op_driver_portrait.h"
#include "overlays/overlay_page_manager.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/common/ui_sortable.h"
#include "ui/controls/ui_driver_buttons.h"
#include "ui/framework/ui_popup_requester.h"

#include <cstdio>

// Lists the player's kart or outfit liveries, lets one be put on or bought, and keeps a side panel
// in step with the centred one. The base class does the work for both pages and reaches its table,
// prices, locks and profile field through small virtual hooks. Each activation rebuilds the rows:
// buildRows filters and sorts the table, addRow makes a button with its matching row data, and the
// list is then given the button array. The list must drop that array before the buttons are
// released. The page moves itself from opening to active and reports the end of closing, once list
// and panel have settled.
MENU_PAGE_DEFINE_TYPE(MP_DriverKart);
MENU_PAGE_DEFINE_TYPE(MP_DriverOutfit);

namespace {
namespace dp = driver_pages;
constexpr UiListOptions kLiveryListOptions{true, true, true, false, true, 0, false, false, true, false, true};
const uint32_t kLiveryTutorialPoint = KtHash::djb2("tutorial_point");
constexpr int32_t kLiveryPurchaseKind = 0;

// Filled by position, so the values must keep the order of Kind's members. The two tables hold the
// differences that are plain data; the rest is in the virtual hooks.
const MP_DriverLivery::Kind kKartLiveryPage = {dp::kKartPage, "lng_fe_driver_kart_title", "ui.mp_driver_kart.list_settings",
                                         {"ui.mp_driver_kart.sorting.sort_0", "ui.mp_driver_kart.sorting.sort_1"},
                                         "kart_liveries", "KartLivery", 4, kUnlockLiveries};
const MP_DriverLivery::Kind kOutfitLiveryPage = {dp::kOutfitPage, "lng_fe_custom_outfit_title", "ui.mp_driver_outfit.list_settings",
                                           {"ui.mp_driver_outfit.sorting.sort_0", "ui.mp_driver_outfit.sorting.sort_1"},
                                           "driver_liveries", "DriverLivery", 5, kUnlockOutfits};

const UiPageName kLiveryChildren[1] = {{"tutorial_point", kLiveryTutorialPoint}};

PlayerProfile* liveryProfile() { return UiCommon::getLeadProfile(); }
} // namespace

MP_DriverLivery::MP_DriverLivery(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name,
                                 const Kind& kind)
    : MenuPage(manager, uiRoot, allocator, name), m_kind(kind), m_list(allocator, kLiveryListOptions) {
  setTransition(0, 0);
  // The page fills m_tutorialPoint through this one-entry table, which has static storage and so
  // outlives the page.
  setChildTable(1, &m_tutorialPoint, kLiveryChildren);
}

// The derived page is already gone at this point, so its hooks can't be used; releaseRows calls
// none of them. After shutdown the row count is 0 and this does nothing.
MP_DriverLivery::~MP_DriverLivery() { releaseRows(); }

void MP_DriverLivery::init() {
  MenuPage::init();
  // May be null, and the code that uses the panel tests for it, so the list works without a panel.
  m_panel = dp::panel();
}

void MP_DriverLivery::shutdown() {
  m_panel = nullptr;
  // The list holds the m_rowItems array, so it is emptied before those buttons are deleted.
  m_list.setItems(0, nullptr);
  releaseRows();
  MenuPage::shutdown();
}

// Keeps the value entries and not their texts; the texts are read when the list is activated or
// sorted.
void MP_DriverLivery::loadTweakables() {
  m_listSettings = GameValueDatabase::findValue(m_kind.listSettings);
  for (int32_t k = 0; k < 2; ++k) m_sortKeys[k] = GameValueDatabase::findValue(m_kind.sortKeys[k]);
}

// Deletes just the filled slots and resets the count, so a second call finds nothing to do.
void MP_DriverLivery::releaseRows() {
  for (int32_t row = 0; row < m_rowCount; ++row) {
    ktPoolDelete(getAllocator(), m_rowItems[row]);
    m_rowItems[row] = nullptr;
  }
  m_rowCount = 0;
}

// Returns false and adds nothing when the table has no such entry, the page is full or the button
// can't be made. The callers carry on with fewer rows.
bool MP_DriverLivery::addRow(int32_t tableRow, bool trophy, bool lockShown) {
  const DatabaseEntry* entry = liveryAt(tableRow);
  if (entry == nullptr) return false;
  if (m_rowCount == kMaxRows) {
    KtLog::warning("GAME", "%s: more than %d liveries; the rest are not listed\n", getPageName(), kMaxRows);
    return false;
  }
  UiImageRef image;
  liveryImage(*entry, image);
  UiButton* button = makeButton(tableRow, image);
  if (button == nullptr) return false;  // a row fewer; the page still works
  // m_rowData and m_rowItems share one index. The count goes up after both slots are filled, so a
  // failed button leaves no half-made row.
  Row& row = m_rowData[m_rowCount];
  row.tableRow = tableRow, row.nameHash = KtHash::djb2(entry->getName()), row.trophy = trophy, row.lockShown = lockShown;
  setRowLook(*button, lockShown, trophy, row.nameHash == inUse());
  m_rowItems[m_rowCount++] = button;
  return true;
}

// Row order is: default liveries in table order, then owned ones that have an unlock condition,
// then shop liveries. The last two groups are sorted, so they are gathered first and turned into
// rows at the end.
void MP_DriverLivery::buildRows() {
  KtVector<UiSortablePair> conditions(getAllocator());
  KtVector<UiSortablePair> shop(getAllocator());
  (void)conditions.setCapacity(0, kMaxRows);
  (void)shop.setCapacity(0, kMaxRows);
  GameValueCollection unlocks(GameValueDatabase::instance(), m_kind.unlockCollection, m_kind.unlockType);
  for (int32_t row = 0; row < liveryCount(); ++row) {
    const DatabaseEntry* entry = liveryAt(row);
    if (entry == nullptr) continue;
    // liveryFlags fills these four slots in the order of the kIsCustom, kIsLegendary, kIsDefault
    // and kLegendaryLink indices.
    const GameValueEntry* flags[4] = {};
    liveryFlags(*entry, flags);
    // legendary liveries come only beside the shop livery that links to them
    if (!dp::readFlag(flags[kIsCustom]) || dp::readFlag(flags[kIsLegendary])) continue;
    // Defaults become rows at once, without a lock or a trophy, and so come before both sorted
    // groups.
    if (dp::readFlag(flags[kIsDefault])) {
      (void)addRow(row, false, false);
      continue;
    }
    const uint32_t hash = KtHash::djb2(entry->getName());
    UiSortablePair item;
    item.key.text = UiCommon::localised(liveryName(*entry));
    item.key.currency = 3;
    item.key.gvdbIndex = static_cast<uint32_t>(row);
    // The collection is indexed by table row, so the row number found here also selects the unlock
    // data.
    if (unlocks.getInstance(row).hasChildCollection("UnlockCondition")) {
      // won, not bought: listed once owned and never priced
      item.payload = static_cast<uint64_t>(row);
      if (!isLocked(hash)) (void)conditions.append(item);
      continue;
    }
    item.key.price = price(hash);
    item.key.purchased = isLocked(hash) ? 0 : 1;
    // An empty link gives -1, which stands for no partner.
    const int32_t partner = findLivery(dp::readText(flags[kLegendaryLink]));
    const DatabaseEntry* partnerEntry = partner >= 0 ? liveryAt(partner) : nullptr;
    // A partner that is still locked is left out, so a legendary livery is listed once the player
    // has it.
    const bool owned = partnerEntry != nullptr && !isLocked(KtHash::djb2(partnerEntry->getName()));
    // Packs two numbers so that they travel together through the sort: the table row in the low 32
    // bits and the partner plus one in the high 32, with 0 for none. Row 7 with partner 12 stores
    // 13 above 7.
    item.payload = static_cast<uint64_t>(row) | static_cast<uint64_t>(owned ? partner + 1 : 0) << 32;
    (void)shop.append(item);
  }
  int32_t keys[2];
  // Both groups use the same two keys, the first setting taking the first place.
  for (int32_t k = 0; k < 2; ++k) keys[k] = UiSortable::keyCodeForName(dp::readText(m_sortKeys[k]));
  (void)UiSortablePair::sort(conditions, keys, 2);
  (void)UiSortablePair::sort(shop, keys, 2);
  for (const UiSortablePair& item : conditions) (void)addRow(static_cast<int32_t>(item.payload), false, false);
  for (const UiSortablePair& item : shop) {
    const int32_t row = static_cast<int32_t>(item.payload & 0xFFFFFFFFu);
    // Undoes the packing: 13 becomes partner 12, and 0 becomes -1, for which no partner row is
    // made.
    const int32_t partner = static_cast<int32_t>(item.payload >> 32) - 1;
    // The partner goes in just before its shop livery, so the two sit side by side whatever the
    // sort did.
    if (partner >= 0) (void)addRow(partner, true, false);
    const DatabaseEntry* entry = liveryAt(row);
    (void)addRow(row, false, entry != nullptr && isLocked(KtHash::djb2(entry->getName())));
  }
}

// Gives -1 when the livery in use has no row. A partner linked from two shop liveries can be
// listed twice; the first one is returned.
int32_t MP_DriverLivery::rowOfLiveryInUse() const {
  for (int32_t row = 0; row < m_rowCount; ++row)
    if (m_rowData[row].nameHash == inUse()) return row;
  return -1;
}

// Updates looks in place and keeps the rows and their order. A partner unlocked meanwhile appears
// at the next activation, when the list is rebuilt.
void MP_DriverLivery::refreshRows() {
  for (int32_t row = 0; row < m_rowCount; ++row) {
    Row& data = m_rowData[row];
    // a partner keeps its trophy and never shows a lock
    if (!data.trophy) data.lockShown = isLocked(data.nameHash);
    setRowLook(*m_rowItems[row], data.lockShown, data.trophy, data.nameHash == inUse());
  }
  // The centred row has not changed, so update would not show it again; the panel is brought up to
  // date here.
  if (const Row* centred = getRow(m_list.centredItem())) showOnPanel(centred->nameHash);
  logRows();
}

void MP_DriverLivery::activate(int32_t fromPage, int32_t forward) {
  MenuPage::activate(fromPage, forward);
  // The list drops the old buttons before they are deleted. Locks, prices and order can have
  // changed since the last visit, hence the full rebuild.
  m_list.setItems(0, nullptr);
  releaseRows();
  buildRows();
  dp::showPageFurniture(m_kind.title);
  if (m_panel != nullptr) m_panel->show(m_kind.page, 0);
  m_list.setItems(m_rowCount, m_rowItems);
  m_list.activate(1, dp::readText(m_listSettings));
  // No row has this number, so the first settled row counts as a change in update.
  m_lastCentredRow = -1;
  const int32_t inUseRow = rowOfLiveryInUse();
  const int32_t centred = m_list.centredItem();
  // Going forward opens on the livery in use, or on row 0 if it has no row. With the one in use at
  // row 4, going forward opens on 4; coming back opens on the item the list reports as centred, or
  // on 0 if it has none.
  const int32_t target = forward == 1 ? (inUseRow >= 0 ? inUseRow : 0) : (centred >= 0 ? centred : 0);
  // Arriving from the summary page, a page with a portrait raises the portrait's layer and uses
  // the second opening movement. transitionOff has the matching second closing movement.
  if (usesPortrait() && fromPage == dp::kDriverSummaryPage) {
    if (OP_DriverPortrait* image = dp::portrait()) image->setLayer(true);
    m_list.run(UiList::kOpenSecond, forward == 1 && inUseRow >= 0 ? inUseRow : 0);
  } else {
    m_list.run(UiList::kOpen, target);
  }
  // Fills the panel straight away; update would wait until the list has come to rest.
  if (const Row* shown = getRow(m_list.centredItem())) showOnPanel(shown->nameHash);
}

// After a name, "*" marks a trophy partner, "?" a shown lock and "+" the livery in use. A locked
// livery named abc appears as "abc?".
void MP_DriverLivery::logRows() const {
  char line[512];
  int used = 0;
  for (int32_t r = 0; r < m_rowCount && used >= 0 && used < static_cast<int>(sizeof(line)); ++r) {
    const DatabaseEntry* entry = liveryAt(m_rowData[r].tableRow);
    // snprintf returns the length it wanted to write, so used can pass the buffer's end on a cut
    // line. The loop condition stops there, before the remaining size would wrap around.
    used += std::snprintf(line + used, sizeof(line) - static_cast<size_t>(used), "%s%s%s%s%s", r == 0 ? "" : ", ",
                          entry != nullptr ? entry->getName() : "?", m_rowData[r].trophy ? "*" : "",
                          m_rowData[r].lockShown ? "?" : "", m_rowData[r].nameHash == inUse() ? "+" : "");
  }
  if (used < 0) used = 0;
  // Ends the text at the buffer's last character when the line was cut, and makes an empty string
  // when no row was written.
  line[used < static_cast<int>(sizeof(line)) ? used : sizeof(line) - 1] = '\0';
  KtLog::outputArgs("GAME", "%s: rows %s; centred row %d\n", getPageName(), m_rowCount > 0 ? line : "none",
                    m_list.centredItem());
}

void MP_DriverLivery::transitionOff(int32_t nextPage, uint8_t forward) {
  MenuPage::transitionOff(nextPage, forward);
  OverlayPageManager& overlays = OverlayPageManager::get();
  // For the main menu a screen wipe covers the page, so neither list nor panel plays a closing
  // movement. update waits for the wipe before hiding the overlays.
  if (nextPage == dp::kMainMenuPage) {
    overlays.showScreenWipe(false);
    return;
  }
  if (usesPortrait() && nextPage == dp::kDriverSummaryPage) {
    if (OP_DriverPortrait* image = dp::portrait()) {
      // The portrait is brought back without its animation and on the raised layer, ready for the
      // summary page to take over.
      image->animate = 0;
      overlays.showOverlay(OverlayPageManager::kDriverPortrait);
      image->setLayer(true);
    }
    m_list.run(UiList::kCloseSecond, 0);
  } else {
    m_list.run(UiList::kClose, 0);
  }
  if (m_panel != nullptr) m_panel->close(nextPage);
}

void MP_DriverLivery::deactivate(int32_t nextPage, uint8_t forward) {
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.hideTitle();
  overlays.hideHelp();
  m_list.reset();
  // The buttons themselves stay allocated until the next activation or shutdown releases them.
  m_list.setItems(0, nullptr);
  // Leaving the page counts as having seen its liveries: the whole category loses its "new" marks,
  // including items that had no row.
  if (PlayerProfile* profile = liveryProfile()) {
    if (const auto* items = profile->unlocks.getCategory(m_kind.newMarks))
      for (const auto& entry : *items)
        if (profile->unlocks.isItemNew(m_kind.newMarks, entry.first)) profile->unlocks.setItemNew(m_kind.newMarks, entry.first, false);
  }
  // Saved after the marks are cleared, so they do not come back with the next load.
  dp::saveProfile();
  MenuPage::deactivate(nextPage, forward);
}

void MP_DriverLivery::preUpdate() {
  MenuPage::preUpdate();
  // Input is ignored while the panel is busy or the list is moving, so a choice falls on a row
  // that has come to rest.
  if (getState() != kActive || (m_panel != nullptr && m_panel->isBusy()) || !m_list.isIdle()) return;
  switch (OverlayPageManager::get().getPressedHelpButton()) {
  case dp::kShopButton:
    dp::openShop(0);
    return;
  case dp::kBackButton:
    MenuPageHistory::instance().popPage(-1, 1);
    return;
  default:
    break;
  }
  // Without a panel the result is kNothing, so the list still scrolls but nothing can be chosen.
  const int32_t result = m_panel != nullptr ? m_panel->pollInput(m_kind.page) : OP_DriverPanel::kNothing;
  // taps only scroll the list; a finger on the panel's controls is the panel's
  const bool overPanel = m_panel != nullptr && m_panel->isUnderTouch();
  if (result == OP_DriverPanel::kNothing && !overPanel) (void)m_list.update();
  else if (result == OP_DriverPanel::kMainButton) chooseCentredRow();
}

void MP_DriverLivery::chooseCentredRow() {
  const Row* row = getRow(m_list.centredItem());
  if (row == nullptr) return;
  if (isLocked(row->nameHash)) {
    // A livery without a pack can't be bought, and a purchase that returns false ends here too; in
    // both cases the page stays as it was.
    const int32_t packRow = pack(row->nameHash);
    UiCommon* common = UiCommon::instance();
    if (packRow < 0 || common == nullptr || !common->buyWithUpsell(kLiveryPurchaseKind, packRow, m_kind.shopRequest)) return;
    // bought: the player stays and is offered to put it on
    if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestEquipUpsell(static_cast<uint32_t>(packRow), 0);
    // The new owner's lock must go from the row and the panel now, since the page stays open after
    // buying.
    refreshRows();
    return;
  }
  playChosen();
  // Choosing the livery already worn skips the write and the save, but still plays the sound and
  // leaves the page.
  if (row->nameHash != inUse()) {
    setInUse(row->nameHash);
    dp::saveProfile();
  }
  MenuPageHistory::instance().popPage(-1, 0);
}

void MP_DriverLivery::update(float dt) {
  MenuPage::update(dt);
  const bool panelBusy = m_panel != nullptr && m_panel->isBusy();
  OverlayPageManager& overlays = OverlayPageManager::get();
  switch (getState()) {
  case kOn:
    m_list.animate(dt);
    // The page stays in the opening state, where preUpdate takes no input, until both panel and
    // list have finished.
    if (panelBusy || !m_list.isIdle()) return;
    // The portrait is needed for the move from the summary page and is hidden once the list has
    // settled.
    if (const OverlayPage* image = dp::portrait(); usesPortrait() && image != nullptr && image->getState() == kActive)
      overlays.hideOverlay(OverlayPageManager::kDriverPortrait);
    setState(kActive);
    logRows();
    return;
  case kActive: {
    // A moving list gives -1, so the panel changes when scrolling stops and not for each row
    // passed.
    const int32_t centred = m_list.isIdle() ? m_list.centredItem() : -1;
    if (centred < 0 || centred == m_lastCentredRow || getRow(centred) == nullptr) return;
    m_lastCentredRow = centred;
    showOnPanel(getRow(centred)->nameHash);
    return;
  }
  case kOff:
    if (getNextPage() == dp::kMainMenuPage) {
      // Waits until the wipe covers the screen, so the overlays don't vanish in view.
      if (!overlays.isScreenWipeCovered()) return;
      if (usesPortrait()) {
        if (OP_DriverPortrait* image = dp::portrait()) image->animate = 0;
        overlays.hideOverlay(OverlayPageManager::kDriverPortrait);
      }
      overlays.hideOverlay(OverlayPageManager::kDriverPanel);
      onTransitionOffComplete();
      return;
    }
    // The ordinary way out: the list plays its closing movement, and leaving completes when list
    // and panel are both done.
    m_list.animate(dt);
    if (!panelBusy && m_list.isIdle()) onTransitionOffComplete();
    return;
  default:
    return;
  }
}

// ----- the kart page -----

MP_DriverKart::MP_DriverKart(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MP_DriverLivery(manager, uiRoot, allocator, name, kKartLiveryPage) {}

int32_t MP_DriverKart::liveryCount() const { return static_cast<int32_t>(databaseRowCount<KartLiveryDatabaseEntry>()); }
const DatabaseEntry* MP_DriverKart::liveryAt(int32_t row) const { return databaseRow<KartLiveryDatabaseEntry>(row); }

// The cast relies on entry coming from this page's liveryAt. The order of the four slots must
// match the indices buildRows reads them with.
void MP_DriverKart::liveryFlags(const DatabaseEntry& entry, const GameValueEntry* out[4]) const {
  const auto& livery = static_cast<const KartLiveryDatabaseEntry&>(entry);
  out[0] = livery.IsCustom, out[1] = livery.IsLegendary, out[2] = livery.IsDefault, out[3] = livery.LegendaryLink;
}

const char* MP_DriverKart::liveryName(const DatabaseEntry& entry) const {
  return static_cast<const KartLiveryDatabaseEntry&>(entry).getLocalisationName();
}

void MP_DriverKart::liveryImage(const DatabaseEntry& entry, UiImageRef& out) const {
  UiCommon::getKartLiveryImage(static_cast<const KartLiveryDatabaseEntry*>(&entry), out);
}

// The empty name is tested here, because a livery without a link passes one. A missing database
// gives the same -1 as an unset name.
int32_t MP_DriverKart::findLivery(const char* name) const {
  const Database* database = Database::instance();
  return database != nullptr && name[0] != '\0' ? database->findKartLiveryIndex(name) : -1;
}

bool MP_DriverKart::isLocked(uint32_t nameHash) const { return UiCommon::isKartLiveryLocked(nameHash); }
float MP_DriverKart::price(uint32_t nameHash) const { return UiCommon::getKartPackPrice(nameHash); }
int32_t MP_DriverKart::pack(uint32_t nameHash) const { return UiCommon::getKartPackRow(nameHash); }

// Returns 0 without a profile, which the callers compare with row hashes like any other value.
uint32_t MP_DriverKart::inUse() const {
  const PlayerProfile* profile = liveryProfile();
  return profile != nullptr ? profile->driver.kart : 0;
}

// Changes the profile in memory; chooseCentredRow saves it afterwards.
void MP_DriverKart::setInUse(uint32_t nameHash) const {
  if (PlayerProfile* profile = liveryProfile()) profile->driver.kart = nameHash;
}

void MP_DriverKart::playChosen() const {
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue229();
}

void MP_DriverKart::showOnPanel(uint32_t nameHash) const {
  if (m_panel != nullptr) m_panel->showKart(nameHash, 0);
}

// The button's id is the table row cut to eight bits. The page doesn't look rows up by it: it goes
// from the list's centred position to m_rowData.
UiButton* MP_DriverKart::makeButton(int32_t value, const UiImageRef& image) {
  return ktPoolNew<UiButtonKart>(getAllocator(), this, static_cast<uint8_t>(value), UiCommon::getDefaultDummyTintName(),
                                 image.silhouette, image.folder, image.image, false);
}

void MP_DriverKart::setRowLook(UiButton& button, bool lockShown, bool trophy, bool tick) const {
  // Holds because the buttons given to this method come from this page's makeButton.
  auto& kart = static_cast<UiButtonKart&>(button);
  kart.setIconFlag(lockShown);
  kart.setTrophyShown(trophy);
  kart.setTickShown(tick);
}

// ----- the outfit page -----

MP_DriverOutfit::MP_DriverOutfit(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MP_DriverLivery(manager, uiRoot, allocator, name, kOutfitLiveryPage) {}

// From here on the hooks mirror the kart page's, reading the driver livery table and the profile's
// outfit field.
int32_t MP_DriverOutfit::liveryCount() const { return static_cast<int32_t>(databaseRowCount<DriverLiveryDatabaseEntry>()); }
const DatabaseEntry* MP_DriverOutfit::liveryAt(int32_t row) const { return databaseRow<DriverLiveryDatabaseEntry>(row); }

// Same slot order as on the kart page, since the shared buildRows reads both.
void MP_DriverOutfit::liveryFlags(const DatabaseEntry& entry, const GameValueEntry* out[4]) const {
  const auto& livery = static_cast<const DriverLiveryDatabaseEntry&>(entry);
  out[0] = livery.IsCustom, out[1] = livery.IsLegendary, out[2] = livery.IsDefault, out[3] = livery.LegendaryLink;
}

const char* MP_DriverOutfit::liveryName(const DatabaseEntry& entry) const {
  return static_cast<const DriverLiveryDatabaseEntry&>(entry).getLocalisationTitle();
}

void MP_DriverOutfit::liveryImage(const DatabaseEntry& entry, UiImageRef& out) const {
  UiCommon::getProfileOutfitImage(static_cast<const DriverLiveryDatabaseEntry*>(&entry), out);
}

// As on the kart page, -1 covers an empty name and a missing database alike.
int32_t MP_DriverOutfit::findLivery(const char* name) const {
  const Database* database = Database::instance();
  return database != nullptr && name[0] != '\0' ? database->findDriverLiveryIndex(name) : -1;
}

bool MP_DriverOutfit::isLocked(uint32_t nameHash) const { return UiCommon::isDriverLiveryLocked(nameHash); }
float MP_DriverOutfit::price(uint32_t nameHash) const { return UiCommon::getOutfitPackPrice(nameHash); }
int32_t MP_DriverOutfit::pack(uint32_t nameHash) const { return UiCommon::getOutfitPackRow(nameHash); }

uint32_t MP_DriverOutfit::inUse() const {
  const PlayerProfile* profile = liveryProfile();
  return profile != nullptr ? profile->driver.outfit : 0;
}

// Without a profile the choice is dropped silently.
void MP_DriverOutfit::setInUse(uint32_t nameHash) const {
  if (PlayerProfile* profile = liveryProfile()) profile->driver.outfit = nameHash;
}

void MP_DriverOutfit::playChosen() const {
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue228();
}

void MP_DriverOutfit::showOnPanel(uint32_t nameHash) const {
  if (m_panel != nullptr) m_panel->showOutfit(nameHash, 0);
}

UiButton* MP_DriverOutfit::makeButton(int32_t value, const UiImageRef& image) {
  auto* button = ktPoolNew<UiButtonDriver>(getAllocator(), this, static_cast<uint8_t>(value), UiCommon::getDefaultDummyTintName(),
                                           image.silhouette, image.folder, image.image, false);
  // The driver button has segments that this page doesn't use, so they are turned off at creation.
  // A button that could not be made is passed on as null, and addRow then skips the row.
  if (button != nullptr) button->setSegments(false, 0, 0, false);
  return button;
}

void MP_DriverOutfit::setRowLook(UiButton& button, bool lockShown, bool trophy, bool tick) const {
  // The cast must name the class that makeButton creates above; change the two together.
  auto& outfit = static_cast<UiButtonDriver&>(button);
  outfit.setIconFlag(lockShown);
  outfit.setTrophyShown(trophy);
  outfit.setTickShown(tick);
}
