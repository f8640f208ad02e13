// The custom-event page: its three carousels and their rows, the lock panels and the confirm or
// buy button, and what a confirm, back or shop press does.
#include "frontend/mp_custom_event.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "framework/database/database.h"
#include "framework/database/database_rows.h"
#include "framework/database/event_database_entries.h"
#include "framework/database/race_mode_table.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/menu_page_history.h"
#include "framework/message_system.h"
#include "framework/player.h"
#include "framework/store_catalogue.h"
#include "overlays/overlay_page_manager.h"
#include "progression/tables/game_value_reads.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_button_default.h"
#include "ui/controls/ui_button_variants.h"
#include "ui/controls/ui_control_children.h"
#include "ui/framework/ui_requests.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_input.h"

// Builds three carousels from the country, track and race-mode tables and lets the selected rows
// decide which lock panels, price and button text are shown. Each row button carries its table
// index as its user value, which leads from a list position back to the database. The track list
// depends on the selected country, so update rebuilds it when the country row changes.
// m_selectedTrack and m_selectedRaceMode hold the choice between rebuilds: activate can load them
// from the flow manager, the builders place their lists by them, and confirm stores them. A
// confirm press leaves with the choice, opens the shop or buys a track pack, depending on the
// locks.
MENU_PAGE_DEFINE_TYPE(MP_CustomEvent);

namespace {
// Wrapping momentum carousels with edge fades, markers' transforms and cues; the main row is the
// selection slot: 1 for countries and race modes, 0 for tracks.
constexpr UiListOptions kCountryListOptions{true, true, true, false, true, 1, true, true, false, false, true};
constexpr UiListOptions kTrackListOptions{true, true, true, false, true, 0, true, true, false, false, true};
constexpr UiListOptions kRaceModeListOptions{true, true, true, false, true, 1, true, true, false, false, true};
constexpr int32_t kCustomEventHelp[2] = {1, 2};  // back and shop
// Both are button styles; kTrackPurchaseKind below is also 4 but is a purchase kind, so the two
// must not be swapped.
constexpr int32_t kConfirmKind = 5, kBuyKind = 4;
constexpr int32_t kTrackImageCategory = 11;
constexpr int32_t kTrackPurchaseKind = 4, kTrackShopCategory = 6;
constexpr uint32_t kLicenceNameHash = 0x42C415C8u;  // "[license_name]"

// This array and kSettingValues are indexed by the list number, so both keep the order country,
// track, race mode.
const char* const kListIds[MP_CustomEvent::kLists] = {"list_location", "list_track", "list_racemode"};
const char* const kSettingValues[MP_CustomEvent::kLists] = {
    "ui.mp_custom_event.country_list", "ui.mp_custom_event.track_list", "ui.mp_custom_event.racemode_list"};

// A flag may be stored as a bool or as a number, where anything but 0 counts as set. A missing
// entry or value reads as false.
bool customFlag(const GameValueEntry* entry) {
  if (entry == nullptr || entry->value == nullptr) return false;
  if (entry->value->getType() == GameValueType::kBool) return GameValueBool::read(entry->value);
  return GameValueFloat::readEntryNumber(entry) != 0.0f;
}

// With no lead profile everything counts as locked.
bool customUnlocked(int32_t category, int32_t id) {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  return profile != nullptr && profile->unlocks.isItemUnlocked(category, id);
}

const TrackDatabaseEntry* customTrack(int32_t row) { return databaseRow<TrackDatabaseEntry>(row); }

bool customTrackValid(const TrackDatabaseEntry* track) { return track != nullptr && customFlag(track->valid); }

// Tracks and countries are joined by name: the builders compare this hash with the hash of the
// country's getName().
uint32_t customTrackCountryHash(const TrackDatabaseEntry* track) {
  const char* name = track != nullptr && track->base != nullptr ? game_value_reads::textOf(track->base->countryName) : "";
  return KtHash::djb2(name);
}

// The licence a race mode waits for, -1 when its row has no unlock condition.
int32_t customModeLicence(int32_t mode) {
  GameValueCollection row = GameValueCollection(GameValueDatabase::instance(), "racemodes", "RaceMode").getInstance(mode);
  if (!row.isValid() || !row.hasChildCollection("UnlockCondition")) return -1;
  // Only the first UnlockCondition row is read.
  return game_value_reads::rowInt(GameValueCollection::initChild(row, "UnlockCondition").getInstance(0), "license");
}

// Without a message bus the request is dropped silently.
void customPostShop(int32_t category, int32_t item, uint8_t isRow, uint8_t upsell) {
  UiShopRequest request(category, item, 0, isRow, upsell);
  if (MessageSystem* bus = MessageSystem::get()) uiPostRequest(*bus, request);
}

// A pack of several items none of which is owned is shown in the shop; anything else is bought.
bool customPurchaseOrShow(int32_t kind, int32_t packRow, int32_t requestCategory) {
  UiCommon* common = UiCommon::instance();
  if (common == nullptr || packRow < 0) return false;
  const StoreCatalogue store;
  const int32_t items = store.getPackItemCount(packRow);
  // For a pack of 3 items of kind 4, none owned means a shop request and a false result. With one
  // of them owned, or with a pack of a single item, the code goes on to buyPack. The caller takes
  // true as the sign that lock states may have changed.
  if ((kind == 0 || kind == 4 || kind == 6) && items > 1) {
    bool anyOwned = false;
    for (int32_t i = 0; i < items && !anyOwned; ++i) anyOwned = store.isPackItemOwned(UiCommon::getLeadPlayer(), packRow, i);
    if (!anyOwned) {
      customPostShop(requestCategory, packRow, 1, 1);
      return false;
    }
  }
  return common->buyPack(kind, packRow);
}
} // namespace

// Keeps the order of the child enum. The two lock panels are runs of five in the same order: track
// title, track description, licence title, licence description, licence icon. showLockPanel and
// hideLockPanel reach them by offset from the first, so an entry moved or inserted inside a run
// would show the wrong control.
const UiPageName MP_CustomEvent::kChildNames[kChildren] = {
    uiPageName("text_location"), uiPageName("text_track"), uiPageName("text_race_mode"),
    uiPageName("track_locked_track_title"), uiPageName("track_locked_track_desc"),
    uiPageName("track_locked_licence_title"), uiPageName("track_locked_licence_desc"),
    uiPageName("track_locked_licence"), uiPageName("racemode_locked_track_title"),
    uiPageName("racemode_locked_track_desc"), uiPageName("racemode_locked_licence_title"),
    uiPageName("racemode_locked_licence_desc"), uiPageName("racemode_locked_licence"), uiPageName("confirm_button"),
    uiPageName("tutorial_point")};

MP_CustomEvent::MP_CustomEvent(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MenuPage(manager, uiRoot, allocator, name), m_countryList(allocator, kCountryListOptions),
      m_trackList(allocator, kTrackListOptions), m_raceModeList(allocator, kRaceModeListOptions), m_countryRows(allocator),
      m_trackRows(allocator), m_raceModeRows(allocator) {
  for (KtVector<UiButton*>* rows : m_rowLists) rows->removeMaximum();
  setTransition(3, 0);
}

MP_CustomEvent::~MP_CustomEvent() { shutdown(); }

void MP_CustomEvent::init() {
  MenuPage::init();
  if (m_confirm == nullptr)
    m_confirm = ktPoolNew<UiButtonDefault>(getAllocator(), this, uint8_t(0), kConfirmKind, "lng_fe_confirm", true, false, false);
  if (m_confirm == nullptr) KtLog::outputArgs("GAME", "op_custom_event: no memory for the confirm button\n");
}

// The rows are freed before the base class shuts down. clearList does nothing harmful to an
// already empty vector, so this can follow a deactivate that has cleared the lists.
void MP_CustomEvent::shutdown() {
  for (int32_t which = kRaceModeList; which >= kCountryList; --which) clearList(which);
  if (m_confirm != nullptr) ktPoolDelete(getAllocator(), m_confirm);
  m_confirm = nullptr;
  MenuPage::shutdown();
}

void MP_CustomEvent::loadTweakables() {
  for (int32_t i = 0; i < kLists; ++i) {
    const GameValueEntry* entry = GameValueDatabase::findValue(kSettingValues[i]);
    // Both a missing entry and a null string become an empty string, so activateList has no null
    // setting to pass on once this has run.
    m_settings[i] = entry != nullptr ? GameValueString::readEntry(entry) : "";
    if (m_settings[i] == nullptr) m_settings[i] = "";
  }
}

// Sorts an incoming control into one of two places: a named child goes to m_controls, and anything
// else is matched by list id to one of the carousels. A control that matches neither is left
// alone.
void MP_CustomEvent::registerControl(uint32_t nameHash, UiControl* control) {
  if (control == nullptr) return;
  for (int32_t i = 0; i < kChildren; ++i) {
    if (kChildNames[i].hash != nameHash) continue;
    m_controls[i] = control;
    control->setOwnerPage(this);
    break;
  }
  // A child matched above now has an owner and stops here, so it is not also offered to a list.
  // The same goes for a control that already had an owner.
  if (control->getOwnerPage() != nullptr) return;
  const uint32_t listId = control->getListId();
  for (int32_t i = 0; i < kLists; ++i) {
    if (KtHash::djb2(kListIds[i]) != listId) continue;
    // The list's own control is set once as its frame, while the other controls with the same id
    // are added as its items.
    if (control->isListControl()) {
      control->setOwnerPage(this);
      m_lists[i]->setListControl(control);
    } else {
      m_lists[i]->addControl(control, this);
    }
    return;
  }
}

// The cast holds because addRow is what fills these vectors, and it makes only UiButtonMultiIcon.
// A bad list number or index gives null, which is how selectedButton reports an empty list.
UiButtonMultiIcon* MP_CustomEvent::row(int32_t which, int32_t index) const {
  if (which < 0 || which >= kLists || index < 0 || index >= rowCount(which)) return nullptr;
  return static_cast<UiButtonMultiIcon*>(rows(which)[static_cast<uint32_t>(index)]);
}

int32_t MP_CustomEvent::selectedRow(int32_t which) const {
  const int32_t count = rowCount(which);
  if (count == 0) return -1;
  const int32_t slot = m_lists[which]->getOptions().mainRow;
  // The selection sits mainRow slots after the list's current item, wrapped round. With 5 rows and
  // slot 1, current item 4 gives (1 + 4) % 5 = row 0. A current item of -3 gives -2, since the
  // remainder keeps its sign, and adding the count makes it row 3.
  const int32_t r = (slot + m_lists[which]->getCurrentItem()) % count;
  return r < 0 ? r + count : r;
}

UiButtonMultiIcon* MP_CustomEvent::selectedButton(int32_t which) const { return row(which, selectedRow(which)); }

// The inverse of selectedRow: finds the current item that puts row r in the main slot. With 5 rows
// and slot 1, row 0 gives -1, wrapped to 4, and selectedRow turns 4 back into row 0. An empty list
// never jumps: slot 0 stops at the count check and slot 1 at the last one.
void MP_CustomEvent::placeRow(int32_t which, int32_t r) {
  const int32_t count = rowCount(which);
  int32_t p = r - m_lists[which]->getOptions().mainRow;
  if (p >= count) return;
  if (p < 0) p += count;
  if (p < 0) return;  // fewer rows than the slot's distance: the list stays
  m_lists[which]->jumpTo(p);
}

void MP_CustomEvent::clearList(int32_t which) {
  UiList& list = *m_lists[which];
  list.reset();
  // The list was handed the vector's own storage by activateList, so it has to let go of that
  // before the buttons are deleted. Each button is likewise detached just before its deletion.
  list.setExtraControls(0, nullptr);
  KtVector<UiButton*>& made = *m_rowLists[which];
  for (UiButton* button : made) {
    list.detachItem(button);
    ktPoolDelete(getAllocator(), button);
  }
  made.clear();
}

UiButtonMultiIcon* MP_CustomEvent::addRow(int32_t which, const char* textKey, const char* icon, bool locked, int32_t value) {
  KtVector<UiButton*>& made = *m_rowLists[which];
  // The id is the row's position, taken before the append; country rows all share id 0. The table
  // index travels separately in value.
  const uint8_t id = which == kCountryList ? 0 : static_cast<uint8_t>(made.count());
  auto* button = ktPoolNew<UiButtonMultiIcon>(getAllocator(), this, id, icon, locked, false, value);
  // If the append fails, nothing else owns the new button, so it is deleted here. Callers treat a
  // null result as one row fewer and carry on with the rest.
  if (button == nullptr || made.append(button) != 0) {
    if (button != nullptr) ktPoolDelete(getAllocator(), button);
    KtLog::outputArgs("GAME", "op_custom_event: no memory for a row of list %d\n", static_cast<int>(which));
    return nullptr;
  }
  button->setText(textKey, true);
  return button;
}

// Call this after the last addRow: the list receives the address of the vector's array, which a
// later append could move.
void MP_CustomEvent::activateList(int32_t which) {
  KtVector<UiButton*>& made = *m_rowLists[which];
  m_lists[which]->setExtraControls(static_cast<int32_t>(made.count()), made.count() > 0 ? made.begin() : nullptr);
  m_lists[which]->activate(1, m_settings[which]);
}

void MP_CustomEvent::buildCountryList() {
  clearList(kCountryList);
  const uint32_t countries = databaseRowCount<CountryDatabaseEntry>();
  const uint32_t tracks = databaseRowCount<TrackDatabaseEntry>();
  for (uint32_t c = 0; c < countries; ++c) {
    const CountryDatabaseEntry* country = databaseRow<CountryDatabaseEntry>(static_cast<int32_t>(c));
    const uint32_t hash = KtHash::djb2(country->getName());
    // A country shows a lock only when every valid track in it is locked. With 3 valid tracks, 2
    // locked leaves it open and 3 locked closes it.
    int32_t valid = 0, locked = 0;
    for (uint32_t t = 0; t < tracks; ++t) {
      const TrackDatabaseEntry* track = customTrack(static_cast<int32_t>(t));
      if (!customTrackValid(track) || customTrackCountryHash(track) != hash) continue;
      ++valid;
      if (!customUnlocked(kUnlockTracks, static_cast<int32_t>(t))) ++locked;
    }
    if (valid == 0) continue;
    (void)addRow(kCountryList, game_value_reads::textOf(country->loc_tag), country->flagKey.c_str(), locked >= valid,
                 static_cast<int32_t>(c));
  }
  activateList(kCountryList);
  // The remembered track's country; its row, not its table index, since countries without a
  // valid track have no row.
  const uint32_t wanted = customTrackCountryHash(customTrack(m_selectedTrack));
  // Row 0 is used when no row matches the remembered track's country.
  int32_t selected = 0;
  for (int32_t r = 0; r < rowCount(kCountryList); ++r) {
    const CountryDatabaseEntry* country = databaseRow<CountryDatabaseEntry>(row(kCountryList, r)->getUserValue());
    if (country != nullptr && KtHash::djb2(country->getName()) == wanted) selected = r;
  }
  placeRow(kCountryList, selected);
  m_countryList.layoutRows(0);
  // Setting both values equal keeps the next update from seeing a country change. The track list
  // is therefore not rebuilt by itself, and whoever calls this must call buildTrackList
  // afterwards, as activate and confirm do.
  m_currentCountryRow = m_lastCountryRow = selectedRow(kCountryList);
}

// Needs the country list built and placed first, because it reads the selected country row. With
// no such row the list is still activated, but empty.
void MP_CustomEvent::buildTrackList() {
  clearList(kTrackList);
  const UiButtonMultiIcon* countryRow = selectedButton(kCountryList);
  const CountryDatabaseEntry* country = countryRow != nullptr ? databaseRow<CountryDatabaseEntry>(countryRow->getUserValue()) : nullptr;
  const uint32_t hash = country != nullptr ? KtHash::djb2(country->getName()) : 0;
  const uint32_t tracks = databaseRowCount<TrackDatabaseEntry>();
  for (uint32_t t = 0; country != nullptr && t < tracks; ++t) {
    const TrackDatabaseEntry* track = customTrack(static_cast<int32_t>(t));
    if (!customTrackValid(track) || customTrackCountryHash(track) != hash) continue;
    const int32_t index = static_cast<int32_t>(t);
    UiButtonMultiIcon* button = addRow(kTrackList, game_value_reads::textOf(track->base->language_tag), UiCommon::getDefaultDummyName(),
                                       !customUnlocked(kUnlockTracks, index), index);
    if (button == nullptr) continue;
    button->setImage(UiCommon::getSilhouetteName(kTrackImageCategory), UiCommon::getImageFolder(kTrackImageCategory),
                     game_value_reads::textOf(track->base->ui_texture));
    const bool mirror = customFlag(track->mirror), reverse = customFlag(track->reverse);
    // The first icon prefers mirror and the second is used only when both flags are set. Mirror
    // alone gives Mirror and none, reverse alone gives Reverse and none, and both give Mirror then
    // Reverse.
    button->setIcon1Override(mirror ? "TrackModes.Mirror" : reverse ? "TrackModes.Reverse" : nullptr);
    button->setIcon2Override(mirror && reverse ? "TrackModes.Reverse" : nullptr);
  }
  activateList(kTrackList);
  // After a change to another country the remembered track usually has no row here, so the list
  // starts at row 0. Returning to the track's own country finds it again.
  int32_t selected = 0;
  for (int32_t r = 0; r < rowCount(kTrackList); ++r)
    if (row(kTrackList, r)->getUserValue() == m_selectedTrack) selected = r;
  placeRow(kTrackList, selected);
  m_trackList.layoutRows(0);
}

void MP_CustomEvent::buildRaceModeList() {
  clearList(kRaceModeList);
  // The table's count is capped at kMaxModes, so no index at or above that limit is looked up.
  const int32_t count = RaceModeTable::getCount() < RaceModeTable::kMaxModes ? RaceModeTable::getCount() : RaceModeTable::kMaxModes;
  for (int32_t m = 0; m < count; ++m)
    if (RaceModeTable::isValid(m))
      (void)addRow(kRaceModeList, RaceModeTable::getLocTag(m), RaceModeTable::getUiTexture(m), !customUnlocked(kUnlockRaceModes, m), m);
  activateList(kRaceModeList);
  // the remembered mode's row: invalid modes have none, so the index is not the row
  int32_t selected = 0;
  for (int32_t r = 0; r < rowCount(kRaceModeList); ++r)
    if (row(kRaceModeList, r)->getUserValue() == m_selectedRaceMode) selected = r;
  placeRow(kRaceModeList, selected);
  m_raceModeList.layoutRows(0);
}

void MP_CustomEvent::activate(int32_t previousPage, int32_t forward) {
  MenuPage::activate(previousPage, forward);
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.showTitle("lng_custom_event_title");
  overlays.showHelpButtons(kCustomEventHelp, 2);
  overlays.showOverlay(OverlayPageManager::kCurrency);
  // Only a value of 1 loads the choice from the flow manager. Otherwise the members keep what they
  // held, so the lists come back to the rows last stored here.
  if (forward == 1)
    if (const UiFlowManager* flow = UiFlowManager::instance())
      m_selectedTrack = flow->customTrackIndex, m_selectedRaceMode = flow->customRaceMode;
  // Both buffers are emptied before the description controls are bound to them below, so text from
  // an earlier visit does not show.
  m_trackLockText[0] = m_raceModeLockText[0] = '\0';
  for (int32_t c : {kTrackLockedTrackTitle, kTrackLockedLicenceTitle, kRaceModeLockedTrackTitle, kRaceModeLockedLicenceTitle})
    ui_children::text(m_controls[c], "lng_fe_event_locked_title", true);
  for (int32_t c : {kTrackLockedTrackDesc, kRaceModeLockedTrackDesc})
    ui_children::text(m_controls[c], "lng_fe_event_locked_dont_own_track", true);
  // the buffers themselves: later changes show at once
  ui_children::text(m_controls[kTrackLockedLicenceDesc], m_trackLockText, false);
  ui_children::text(m_controls[kRaceModeLockedLicenceDesc], m_raceModeLockText, false);
  if (auto* control = dynamic_cast<UiControlButton*>(m_controls[kConfirmButton]); control != nullptr && m_confirm != nullptr) {
    m_confirm->setControl(control);
    m_confirm->setShown(true);
  }
  // These values match neither kind of price, so the first locked selection always sets a fresh
  // one.
  m_pricedTrack = -1, m_pricedKind = 0;
  // The order matters: the track list is filtered by the country that this call selects.
  buildCountryList();
  buildTrackList();
  buildRaceModeList();
}

void MP_CustomEvent::deactivate(int32_t nextPage, uint8_t forward) {
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.hideTitle();
  // The rows last only while the page is up; the next activate builds them again, which also picks
  // up changed locks.
  for (int32_t which = kRaceModeList; which >= kCountryList; --which) clearList(which);
  if (m_confirm != nullptr) m_confirm->setShown(false);
  for (UiControl* control : m_controls) ui_children::show(control, false);
  overlays.hideHelp();
  MenuPage::deactivate(nextPage, forward);
}

// Describes the licence that a track or a race mode waits for. update calls it every frame while
// such a row is selected, so the text and icon follow the selection.
void MP_CustomEvent::showLockPanel(bool track, int32_t licence) {
  const int32_t base = track ? kTrackLockedTrackTitle : kRaceModeLockedTrackTitle;
  char* lockText = track ? m_trackLockText : m_raceModeLockText;
  // Offset 4 from the panel's first child is the licence icon.
  UiControl* icon = m_controls[base + 4];
  if (icon != nullptr) {
    icon->setOverrideName(UiCommon::getDefaultDummyName());
    UiImageRef image;
    UiCommon::getLicenceIcon(licence, false, image);
    icon->setTextureParams(image.silhouette, image.folder, image.image);
  }
  GameValueCollection licences(GameValueDatabase::instance(), "unlocks.experience.licenses", "License");
  m_licenceName = UiCommon::localised(game_value_reads::rowText(licences.getInstance(licence), "loctag"));
  // Writes into the buffer that activate bound to the description control, which is why no text
  // call follows.
  UiCommon::substitutePlaceholder(UiCommon::localised("lng_fe_event_locked_desc"), kLicenceNameHash, m_licenceName, lockText,
                                  kLockText);
  // The three licence children are shown and the two about buying the track hidden. update does
  // the reverse for a locked track that needs no licence.
  for (int32_t c = base + 2; c <= base + 4; ++c) ui_children::show(m_controls[c], true);
  for (int32_t c = base; c <= base + 1; ++c) ui_children::show(m_controls[c], false);
}

void MP_CustomEvent::hideLockPanel(bool track) {
  const int32_t base = track ? kTrackLockedTrackTitle : kRaceModeLockedTrackTitle;
  for (int32_t c = base; c <= base + 4; ++c) ui_children::show(m_controls[c], false);
}

// Two open rows give the plain confirm button, and a lock on either turns it into a buy button.
// The choice of what to buy must agree with the branches in confirm, or the button would offer one
// thing and do another.
void MP_CustomEvent::refreshConfirmButton(bool trackLocked, bool trackLicence, bool modeLocked, int32_t track) {
  if (m_confirm == nullptr) return;
  if (!trackLocked && !modeLocked) {
    if (m_confirm->getStyle() != kConfirmKind) m_confirm->setStyle(kConfirmKind);
    m_confirm->setText("lng_fe_confirm", true);
    // Forgetting the price makes the next locked selection set it again.
    m_pricedTrack = -1, m_pricedKind = 0;
    return;
  }
  // A track that must be bought goes first, even if the mode is locked too. The licence is offered
  // when the track itself waits for one, or when only the mode is locked.
  const bool licence = !trackLocked || trackLicence;
  // 1: the licence pack; 2: this track's pack (priced again when the track changes)
  const int32_t priced = licence ? 1 : 2;
  // This runs every frame, so the style and price are set only on a change. Moving from buyable
  // track 7 to buyable track 9 keeps kind 2, but 7 differs from 9 and the price is read again. The
  // licence price does not depend on the track, so there the track is not compared.
  if (m_confirm->getStyle() != kBuyKind || m_pricedKind != priced || (!licence && m_pricedTrack != track)) {
    m_confirm->setStyle(kBuyKind);
    m_confirm->setPrice(licence ? UiCommon::getCheapestCategoryPrice() : UiCommon::getTrackPackPrice(track), 1);
    m_pricedKind = priced, m_pricedTrack = licence ? -1 : track;
  }
  m_confirm->setText(licence ? "lng_fe_event_locked_buy_licence" : "lng_fe_event_locked_buy_track", true);
}

void MP_CustomEvent::update(float dt) {
  MenuPage::update(dt);
  if (getState() == kIdle) return;
  // The lists move first, so the selections read below belong to this frame.
  for (UiList* list : m_lists) list->animate(dt);
  m_currentCountryRow = selectedRow(kCountryList);
  // Rebuilding deletes the old track rows, so the track row pointer is fetched only after this
  // block.
  if (m_currentCountryRow != m_lastCountryRow) {
    buildTrackList();
    m_lastCountryRow = m_currentCountryRow;
  }
  // Maps each list to its heading. A list with no selected row leaves its heading's text as it
  // was.
  const int32_t texts[kLists] = {kTextLocation, kTextTrack, kTextRaceMode};
  for (int32_t which = 0; which < kLists; ++which)
    if (const UiButtonMultiIcon* button = selectedButton(which)) ui_children::text(m_controls[texts[which]], button->getTextKey(), true);

  const UiButtonMultiIcon* trackRow = selectedButton(kTrackList);
  const int32_t track = trackRow != nullptr ? trackRow->getUserValue() : -1;
  const bool trackLocked = trackRow != nullptr && trackRow->isLockShown();
  const TrackDatabaseEntry* trackEntry = customTrack(track);
  // A locked track with unconditional at 0 waits for a licence; with another value it has to be
  // bought, and the panel says so instead.
  const bool trackLicence = trackLocked && trackEntry != nullptr && trackEntry->unconditional == 0;
  if (trackLicence) {
    showLockPanel(true, trackEntry->license);
  } else if (trackLocked) {
    for (int32_t c = kTrackLockedTrackTitle; c <= kTrackLockedTrackDesc; ++c) ui_children::show(m_controls[c], true);
    for (int32_t c = kTrackLockedLicenceTitle; c <= kTrackLockedLicence; ++c) ui_children::show(m_controls[c], false);
  } else {
    hideLockPanel(true);
  }

  const UiButtonMultiIcon* modeRow = selectedButton(kRaceModeList);
  const bool modeLocked = modeRow != nullptr && modeRow->isLockShown();
  // -1 stands for both an open mode and a locked one without a condition, and either way the panel
  // is hidden.
  const int32_t modeLicence = modeLocked ? customModeLicence(modeRow->getUserValue()) : -1;
  // a locked mode without a licence condition has no licence to describe
  if (modeLicence >= 0) showLockPanel(false, modeLicence);
  else hideLockPanel(false);
  refreshConfirmButton(trackLocked, trackLicence, modeLocked, track);
}

void MP_CustomEvent::confirm() {
  const UiButtonMultiIcon* trackRow = selectedButton(kTrackList);
  const UiButtonMultiIcon* modeRow = selectedButton(kRaceModeList);
  // a country whose tracks are all invalid has no track to race
  if (trackRow == nullptr || modeRow == nullptr) return;
  // Stored before the lock checks, so the lists rebuilt after a purchase return to the same track,
  // and a failed attempt still remembers the rows.
  m_selectedTrack = trackRow->getUserValue();
  m_selectedRaceMode = modeRow->getUserValue();
  const bool trackLocked = trackRow->isLockShown(), modeLocked = modeRow->isLockShown();
  if (!trackLocked && !modeLocked) {
    // The page is left even without a flow manager; the choice is then not passed on.
    if (UiFlowManager* flow = UiFlowManager::instance())
      flow->customTrackIndex = m_selectedTrack, flow->customRaceMode = m_selectedRaceMode, flow->customEventChosen = 1;
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playConfirm();
    (void)MenuPageHistory::instance().popPage(-1, 0);
    return;
  }
  const TrackDatabaseEntry* track = customTrack(m_selectedTrack);
  // The same test as licence in refreshConfirmButton, so a button that offers a licence leads to
  // the licence shop. Past this point the track is locked and has to be bought.
  if (!trackLocked || (track != nullptr && track->unconditional == 0)) {
    customPostShop(kLicenceShopRequest, 0, 0, 0);
    return;
  }
  const int32_t pack = UiCommon::getTrackPackRow(m_selectedTrack);
  if (pack < 0) {
    KtLog::outputArgs("GAME", "op_custom_event: track %d is locked and no pack sells it\n", static_cast<int>(m_selectedTrack));
    return;
  }
  // False also covers the case where the shop was opened instead, and then the rows stay as they
  // are.
  if (!customPurchaseOrShow(kTrackPurchaseKind, pack, kTrackShopCategory)) return;
  // the lock states changed
  buildCountryList();
  buildTrackList();
}

void MP_CustomEvent::preUpdate() {
  MenuPage::preUpdate();
  if (getState() != kActive) return;
  OverlayPageManager& overlays = OverlayPageManager::get();
  const int32_t help = overlays.getPressedHelpButton();
  UiInput* input = getInput();
  // Back works from the help button or from the input action. It returns at once, so a confirm
  // press in the same frame is not acted on.
  if (help == 1 || (input != nullptr && input->isActionTriggered(UiInput::kBack, -1))) {
    (void)MenuPageHistory::instance().popPage(-1, 1);
    return;
  }
  if (help == 2) {
    customPostShop(0, 0, 0, 0);
    return;
  }
  // A result of 0 is a press. It is handled before the lists read their input, so confirm acts on
  // the rows chosen so far. A purchase may rebuild rows in there, and the loop below then polls
  // the new ones.
  if (m_confirm != nullptr && m_confirm->update() == 0) confirm();
  for (UiList* list : m_lists) (void)list->update();
}
