// mp_fe_driver_perks: the list of free perk copies, the information panel, and the equip,
// replace and sell steps with their pop-ups.
#include "frontend/mp_driver_perks.h"

#include "base/core/memory/kt_pool_new.h"
#include "framework/analytics/analytics_system.h"
#include "framework/analytics_events.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "frontend/driver_pages.h"
#include "frontend/ui_perk_controls.h"
#include "overlays/overlay_helpers.h"
#include "overlays/overlay_page_manager.h"
#include "progression/perks/perk_catalogues.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/common/ui_sortable.h"
#include "ui/controls/ui_button_default.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_tutorial_flags.h"

#include <cstdio>

namespace {
namespace dp = driver_pages;
constexpr int32_t kPerkDetailsStep = 13;
constexpr int32_t kPerkEquippedTrigger = 14;
constexpr uint32_t kPerkSlots = 3;

// Plays one interface cue chosen by member pointer, so callers name the cue without each checking
// that the audio object exists. With no UiAudioCues instance the cue is skipped and the caller
// carries on.
void perkListCue(void (UiAudioCues::*cue)()) {
  if (UiAudioCues* cues = UiAudioCues::get()) (cues->*cue)();
}

void showChildOf(UiControl* child, bool shown) {
  if (child != nullptr) child->setShown(shown ? 1 : 0);
}

// Returns null for perk 0, which stands for an empty slot or no perk, and for an id without a
// description. Callers compare the result by pointer, so they must rule out null first or two
// empty slots would look like the same class.
const PerkClass* classOf(uint32_t perk) {
  const PerkDescription* description = perk != 0 ? PerkDatabase::findDescription(perk) : nullptr;
  return description != nullptr ? description->getPerkClass() : nullptr;
}

// Which of the perk's copies the slot of the driver holds: copies are numbered equipped ones
// first, in driver and slot order. kNoSlot when the slot does not hold that perk.
uint32_t copyInSlot(const ProfileDriver& drivers, int32_t driver, uint32_t slot, uint32_t perk) {
  // onDriver counts the copies seen so far on this driver, because findPerkSlot wants the index
  // within the driver while n runs over all drivers. If driver 2 holds the perk in slots 0 and 2
  // and one earlier driver holds one copy, slot 2 is reached at n = 2 with onDriver = 1, so the
  // result is 2.
  uint32_t onDriver = 0;
  for (uint32_t n = 0; n < ProfileDriver::kMaxDrivers * kPerkSlots; ++n) {
    const uint32_t holder = drivers.findDriverWithPerk(perk, n);
    // Equipped copies come first in the numbering, so the first n without a holder means that no
    // later n has one either.
    if (holder >= ProfileDriver::kMaxDrivers) break;
    if (static_cast<int32_t>(holder) != driver) continue;
    if (drivers.findPerkSlot(driver, perk, onDriver++) == slot) return n;
  }
  return PerkSlotTable::kNoSlot;
}
} // namespace

// Gives null for any index outside the list, including the negative value of "nothing selected",
// so callers test the pointer and not the index.
UiPerkButton* MP_DriverPerks::getRow(int32_t row) const {
  return row >= 0 && row < getRowCount() ? m_rows[static_cast<uint32_t>(row)] : nullptr;
}

UiPerkButton* MP_DriverPerks::getCurrentSlotButton() const { return static_cast<UiPerkButton*>(m_buttons[kCurrentSlotButton]); }

// Both vectors point at the same buttons, so each is deleted once through m_rows and m_rowItems is
// only emptied. The list control must be given zero items before this runs, as fillRows does, or
// it would keep pointers to deleted rows.
void MP_DriverPerks::releaseRows() {
  for (UiPerkButton* row : m_rows) ktPoolDelete(getAllocator(), row);
  m_rows.clear();
  m_rowItems.clear();
}

// The result is 0 both when no row is selected and when the row is the buy row, which addRow
// creates with perk 0. The value is read from the live row button, so it has to be fetched before
// releaseRows.
uint32_t MP_DriverPerks::selectedPerk() const {
  const UiPerkButton* row = getRow(m_selectedRow);
  return row != nullptr ? row->getPerkId() : 0;
}

uint32_t MP_DriverPerks::selectedCopy() const {
  const UiPerkButton* row = getRow(m_selectedRow);
  return row != nullptr ? row->getCopyIndex() : 0;
}

// Keeps m_rows and m_rowItems the same length: a row is in both or in neither. append returns 0 on
// success, so a failure in the second vector takes the row back out of the first before the button
// is deleted. The button id is the row's index at creation.
bool MP_DriverPerks::addRow(uint32_t perk, uint32_t copy, int32_t kind) {
  auto* row = ktPoolNew<UiPerkButton>(getAllocator(), this, uint8_t(m_rows.count()), perk, copy, false, kind);
  if (row == nullptr) return false;
  if (m_rows.append(row) == 0) {
    if (m_rowItems.append(row) == 0) return true;
    m_rows.remove(m_rows.count() - 1);
  }
  ktPoolDelete(getAllocator(), row);
  return false;
}

void MP_DriverPerks::rebuildList(int32_t tab, bool rebuild, bool keepPosition, bool afterSale) {
  // The open panel describes a row that may be about to disappear, so it is sent to its closing
  // state, with the timer restarted, before the rows change.
  if (m_subState == kInfoOpen || m_subState == kEquipped) m_subState = kInfoClosing, m_subStateTimer = 0.0f;
  // With rebuild false the rows stay as they are and only the buttons, the stored tab and the tab
  // looks are updated.
  if (rebuild) fillRows(tab, keepPosition, afterSale);
  if (m_buttons[kBuyMoreButton] != nullptr) m_buttons[kBuyMoreButton]->setShown(false);
  if (m_buttons[kCurrentSlotButton] != nullptr) m_buttons[kCurrentSlotButton]->setShown(true);
  m_selectedTab = tab;
  setTabLooks(tab);
}

// Rebuilds the rows from the profile in a fixed order: remember the position, detach the list,
// delete the old rows, collect and sort the free copies, create new buttons, then hand them to the
// list and scroll. The position must come first because it is read from rows that are deleted a
// few steps later.
void MP_DriverPerks::fillRows(int32_t tab, bool keepPosition, bool afterSale) {
  int32_t start = 0;
  uint32_t findAgain = 0;
  // After a sale the sold row is gone, so the view starts one row above it: selling row 5 gives
  // start 4, and selling row 0 stays at 0. In the other keep-position case the perk is looked up
  // again by id, since sorting may have moved it.
  if (keepPosition && afterSale) start = m_selectedRow > 0 ? m_selectedRow - 1 : 0;
  else if (keepPosition) findAgain = selectedPerk();
  m_list.setItems(0, nullptr);
  if (m_list.getOptions().momentum) m_list.reset();
  releaseRows();

  const int32_t viewed = dp::viewedDriver();
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  if (UiPerkButton* current = getCurrentSlotButton()) {
    // Without a target slot the index becomes 3, one past the last slot, which fails the range
    // test below and shows the current-slot button as empty.
    const uint32_t slot = m_targetSlot >= 0 ? static_cast<uint32_t>(m_targetSlot) : kPerkSlots;
    const uint32_t perk = profile != nullptr && slot < kPerkSlots ? profile->driver.getEquippedPerk(viewed, slot) : 0;
    const uint32_t copy = perk != 0 ? copyInSlot(profile->driver, viewed, slot, perk) : 0;
    current->setPerk(perk, copy == PerkSlotTable::kNoSlot ? 0 : copy, true, UiPerkButton::kPerk);
  }

  // every free copy of the tab's perks, sorted by the page's keys
  KtVector<UiSortablePair> items(getAllocator());
  (void)items.setCapacity(0, kMaxRows);
  const auto* owned = profile != nullptr ? profile->unlocks.getCategory(kUnlockPerks) : nullptr;
  if (owned != nullptr)
    for (const auto& entry : *owned) {
      const int32_t id = entry.first;
      const uint32_t count = profile->unlocks.getItemCount(kUnlockPerks, id);
      const uint32_t perk = static_cast<uint32_t>(id);
      const PerkDescription* description = PerkDatabase::findDescription(perk);
      // Tab 0 takes every rarity, and tab n takes rarity n - 1, so tab 1 lists rarity 0 and tab 4
      // lists rarity 3.
      if (count == 0 || description == nullptr || (tab != 0 && description->Rarity != tab - 1)) continue;
      const PerkClass* perkClass = description->getPerkClass();
      for (uint32_t copy = 0; copy < count; ++copy) {
        // A copy with a holder is equipped and not free. With three copies owned and one equipped,
        // copy 0 is skipped while copies 1 and 2 each get a row of their own.
        if (profile->driver.findDriverWithPerk(perk, copy) < ProfileDriver::kMaxDrivers) continue;
        UiSortablePair item;
        item.key.text = UiCommon::localised(perkClass != nullptr ? perkClass->LocName : "");
        item.key.price = static_cast<float>(m_perkSlots.getSellPrice(perk));
        item.key.currency = 3;
        item.key.gvdbIndex = perk;
        item.key.rarity = static_cast<uint32_t>(description->Rarity);
        // The perk id goes in the upper 32 bits and the copy number in the lower 32, so both
        // travel with the sort keys. Perk 5, copy 2 becomes 0x0000000500000002 and is split again
        // when the rows are created.
        item.payload = static_cast<uint64_t>(perk) << 32 | copy;
        if (items.append(item) != 0) break;  // fewer rows; the page still works
      }
    }
  int32_t keys[3];
  for (int32_t k = 0; k < 3; ++k) keys[k] = UiSortable::keyCodeForName(dp::readText(m_sortKeys[k]));
  (void)UiSortablePair::sort(items, keys, 3);

  const bool buyRow = !tutorialDue();
  // While the buy row is wanted, one place is held back for it, so perk rows stop at kMaxRows - 1.
  // During the tutorial there is no buy row and they may use all kMaxRows.
  for (uint32_t i = 0; i < items.count() && m_rows.count() + (buyRow ? 1u : 0u) < static_cast<uint32_t>(kMaxRows); ++i) {
    const uint32_t perk = static_cast<uint32_t>(items[i].payload >> 32);
    const uint32_t copy = static_cast<uint32_t>(items[i].payload);
    if (!addRow(perk, copy, UiPerkButton::kPerk)) break;
    // findAgain is cleared at the first match, so with several copies of the same perk the view
    // returns to the first of them.
    if (findAgain != 0 && perk == findAgain) start = static_cast<int32_t>(m_rows.count()) - 1, findAgain = 0;
  }
  if (buyRow) {
    (void)addRow(0, 0, UiPerkButton::kBuy);
  }

  showChildOf(m_children[kPerkListCountRoot], false);
  showChildOf(m_children[kListBackground], true);
  // The list can be empty even though the buy row usually fills it: during the tutorial that row
  // is left out, and a profile without free copies then has nothing to show. The list is not
  // activated in that case.
  if (m_rows.count() == 0) {
    showChildOf(m_children[kScrollBarContainer], false);
  } else {
    m_list.setItems(static_cast<int32_t>(m_rowItems.count()), m_rowItems.begin());
    m_list.activate(1, dp::readText(m_listSettings));
    showChildOf(m_children[kScrollBarContainer], true);
  }
  m_list.hideUnboundRows();
  const int32_t rows = getRowCount();
  const int32_t controls = static_cast<int32_t>(m_list.getRowCount());
  // with fewer rows than row controls every row is on screen already
  if (keepPosition && rows >= controls) {
    const int32_t limit = rows - controls + 1;
    // Keeps the start row within the scroll range. With 12 rows and 8 row controls the limit is 5,
    // so a start of 9 becomes 5 while a start of 3 is kept.
    m_list.scrollTo(start < limit ? start : limit);
  } else if (!keepPosition) {
    m_list.scrollTo(0);
  }
}

// m_tabSelected remembers the look last applied to each tab, so the panel style and text frame are
// set only on a change. The selected flag and the new-item icon are refreshed on every call,
// because new items can come or go without a tab change.
void MP_DriverPerks::setTabLooks(int32_t tab) {
  for (int32_t i = 0; i < kTabs; ++i) {
    const bool selected = i == tab;
    auto* control = dynamic_cast<UiControlCategoryButton*>(m_children[kCategoryAll + i]);
    if (control != nullptr && m_tabSelected[i] != selected) {
      // the look changes only with the selected state
      if (UiControl* panel = control->getChild(UiControlCategoryButton::kPanel))
        panel->setOverrideName(selected ? "PerkCategoryTabs.TabSelected" : "PerkCategoryTabs.TabUnselected");
      if (UiControl* text = control->getChild(UiControlCategoryButton::kText); text != nullptr && i == 0)
        text->setAnimationFrame(selected ? 10.0f / 60.0f : 0.0f);
    }
    m_tabSelected[i] = selected;
    if (control != nullptr) {
      control->setTabSelected(selected);
      control->refreshNewIcon();
    }
  }
}

// Fills the panel from a list row or, with fromCurrentSlot, from the perk already in the slot. It
// also stores the row that selectedPerk and selectedCopy read later, so the equip and sell steps
// act on whatever was shown here last.
void MP_DriverPerks::showPerkInfo(int32_t row, bool fromCurrentSlot) {
  PlayerProfile* profile = UiCommon::getLeadProfile();
  if (profile != nullptr) profile->analytics.setState(kPerkDetailsStep);
  m_selectedRow = row;
  const UiPerkButton* source = fromCurrentSlot ? getCurrentSlotButton() : getRow(row);
  const uint32_t perk = source != nullptr ? source->getPerkId() : 0;
  if (profile != nullptr) profile->unlocks.setItemNew(kUnlockPerks, static_cast<int32_t>(perk), false);
  if (m_buttons[kEquipButton] != nullptr) m_buttons[kEquipButton]->setEnabled(true);
  // State 1 marks a perk that is already in the slot: the equip button is disabled with the "is
  // equipped" text and the sell button is hidden. State 0 offers both.
  const int32_t state = fromCurrentSlot ? 1 : 0;
  const PerkDescription* description = PerkDatabase::findDescription(perk);
  const PerkClass* perkClass = classOf(perk);
  if (UiControl* icon = m_children[kPerkInfoIcon]) icon->setPerkById(perk, true), icon->setShown(1);
  if (UiControl* title = m_children[kPerkInfoTitle]) title->setText(perkClass != nullptr ? perkClass->LocName : "", true), title->setShown(1);
  if (UiControl* desc = m_children[kPerkInfoDesc]) desc->setText(description != nullptr ? description->LocDesc : "", true), desc->setShown(1);
  if (UiControl* rarity = m_children[kPerkInfoRarity]) {
    // A rarity outside 0 to 3 falls back to 0, which keeps the text key and the animation frame
    // within the four known levels. The frame advances by 10/60 per level, so level 3 sits at 0.5.
    const int32_t level = description != nullptr && description->Rarity >= 0 && description->Rarity < 4 ? description->Rarity : 0;
    rarity->setText(UiCommon::getPerkRarityKey(level), true);
    rarity->setAnimationFrame(static_cast<float>(level) * 10.0f / 60.0f);
    rarity->setShown(1);
  }
  // icon 0 on the third power-up control, icon 2 on the first
  UiControl* const powerups[3] = {m_children[kPerkInfoPowerup3], m_children[kPerkInfoPowerup2], m_children[kPerkInfoPowerup1]};
  overlay_helpers::showPerkPowerups(description, powerups);
  const int32_t bullets = description != nullptr ? (description->bulletCount < 3 ? description->bulletCount : 3) : 0;
  const Child lines[3][2] = {{kPerkInfoLevel1Text, kPerkInfoLevel1Icon}, {kPerkInfoLevel2Text, kPerkInfoLevel2Icon},
                             {kPerkInfoLevel3Text, kPerkInfoLevel3Icon}};
  // without bullets the first line reads "no effect" but stays hidden with the rest
  if (bullets == 0 && m_children[kPerkInfoLevel1Text] != nullptr) m_children[kPerkInfoLevel1Text]->setText("lng_perk_noeffect", true);
  for (int32_t i = 0; i < 3; ++i) {
    if (i < bullets && m_children[lines[i][0]] != nullptr) m_children[lines[i][0]]->setText(description->bullets[i], true);
    showChildOf(m_children[lines[i][0]], i < bullets);
    showChildOf(m_children[lines[i][1]], i < bullets);
  }
  // The text must be written before setSellButtonState, which puts m_sellText on the button. It is
  // passed there with false, unlike the language keys, which go with true.
  std::snprintf(m_sellText, sizeof(m_sellText), "+%u", m_perkSlots.getSellPrice(perk));
  setEquipButtonState(state);
  setSellButtonState(state);
  m_subState = kInfoOpening, m_subStateTimer = 0.0f;
}

void MP_DriverPerks::setEquipButtonState(int32_t state) {
  UiButton* equip = m_buttons[kEquipButton];
  if (equip == nullptr) return;
  equip->setStyle(5);
  equip->setText(state == 1 ? "lng_fe_perk_is_equipped" : "lng_fe_perk_equip", true);
  equip->setEnabled(state != 1);
}

void MP_DriverPerks::setSellButtonState(int32_t state) {
  UiButton* sell = m_buttons[kSellButton];
  if (sell == nullptr) return;
  // An equipped perk cannot be sold from here, and during the tutorial selling is hidden so that
  // the perk to be equipped stays in the list.
  sell->setShown(state != 1 && !tutorialDue());
  sell->setText(m_sellText, false);
  sell->setDrawLayer(8);
  sell->setEnabled(true);
}

// ----- equipping, replacing and selling -----

void MP_DriverPerks::onEquipPressed() {
  const uint32_t perk = selectedPerk();
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  const int32_t viewed = dp::viewedDriver();
  const PerkClass* perkClass = classOf(perk);
  bool duplicate = false;
  for (uint32_t slot = 0; profile != nullptr && perkClass != nullptr && slot < kPerkSlots; ++slot)
    if (static_cast<int32_t>(slot) != m_targetSlot && classOf(profile->driver.getEquippedPerk(viewed, slot)) == perkClass) duplicate = true;
  UiPopupRequester* popups = UiPopupRequester::instance();
  if (duplicate && popups != nullptr) {
    const UiPopupButtonCallback equip = UiPopupButtonCallback::fromMember(this, &MP_DriverPerks::onConfirmDuplicate);
    popups->requestDuplicatePerk(&equip);
  } else {
    equipOrAskReplace();
  }
  afterEquipPress();
}

void MP_DriverPerks::onConfirmDuplicate(UiPopupButtonAnswer*) { equipOrAskReplace(); }

void MP_DriverPerks::equipOrAskReplace() {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  const bool full = profile != nullptr && m_targetSlot >= 0 &&
                    profile->driver.getEquippedPerk(dp::viewedDriver(), static_cast<uint32_t>(m_targetSlot)) != 0;
  UiPopupRequester* popups = UiPopupRequester::instance();
  if (full && popups != nullptr) {
    const UiPopupButtonCallback replace = UiPopupButtonCallback::fromMember(this, &MP_DriverPerks::onConfirmReplace);
    popups->requestPerkSlotFull(&replace);
    return;
  }
  // A free slot is filled at once, and the 0 records that nothing was replaced. An occupied slot
  // without a pop-up requester is left unchanged, because replacing removes a perk and needs the
  // player's answer.
  if (!full) equipSelected(0);
}

void MP_DriverPerks::onConfirmReplace(UiPopupButtonAnswer*) {
  Player* lead = UiCommon::getLeadPlayer();
  if (lead == nullptr || lead->profile == nullptr || m_targetSlot < 0) return;
  const int32_t viewed = dp::viewedDriver();
  const uint32_t slot = static_cast<uint32_t>(m_targetSlot);
  const uint32_t old = lead->profile->driver.getEquippedPerk(viewed, slot);
  // The copy number must be looked up while the perk is still in the slot, since removePerkCopy
  // needs to know which of several equal copies to take out.
  const uint32_t copy = copyInSlot(lead->profile->driver, viewed, slot, old);
  // the replaced copy leaves the profile
  if (old != 0 && copy != PerkSlotTable::kNoSlot) (void)m_perkSlots.removePerkCopy(lead, old, copy, slot);
  equipSelected(old);
}

// The last step of both paths. replacedPerk is used only for analytics, where any value but 0
// marks a replacement.
void MP_DriverPerks::equipSelected(uint32_t replacedPerk) {
  Player* lead = UiCommon::getLeadPlayer();
  const uint32_t perk = selectedPerk();
  if (lead == nullptr || m_targetSlot < 0) return;
  // A result of 0 means nothing was equipped, so the function leaves before the event, the cue and
  // the button change, which would otherwise report a success.
  if (m_perkSlots.equipPerk(lead, dp::viewedDriver(), static_cast<uint32_t>(m_targetSlot), perk) == 0) return;
  AnalyticsEvents::logPerkEquipped(lead, dp::viewedDriver(), perk, replacedPerk != 0);
  perkListCue(&UiAudioCues::playCue226);
  setEquipButtonState(1);
  m_subState = kEquipped, m_subStateTimer = 0.0f;
}

void MP_DriverPerks::afterEquipPress() {
  OverlayPageManager& overlays = OverlayPageManager::get();
  if (m_tutorialStep == kEquipPerk) {
    setButtonsEnabled(false);
    // All help buttons are switched off first and the back button on again afterwards. In the
    // other order the back button would be disabled too, and the player could not carry out the
    // next tutorial step.
    overlays.setHelpButtonsEnabled(false);
    overlays.setHelpButtonEnabled(dp::kBackButton, true);
    overlays.hideHelp();
    m_tutorialStep = kGoBack;
  }
  if (!NetworkMessaging::get().isSessionActive()) {
    if (PlayerProfile* profile = UiCommon::getLeadProfile()) profile->unlocks.clearPerkUnlocks();
    AnalyticsSystem::postTrigger(kPerkEquippedTrigger);
  }
  UiTutorials::markDone(dp::kPerkTutorial);
  dp::saveProfile();
}

void MP_DriverPerks::onConfirmSell(UiPopupButtonAnswer*) {
  Player* lead = UiCommon::getLeadPlayer();
  const uint32_t perk = selectedPerk();
  // Perk 0 covers both a lost selection and the buy row, neither of which can be sold.
  if (lead == nullptr || perk == 0) return;
  if (m_perkSlots.sellPerk(lead, perk, selectedCopy()) == 0) return;
  AnalyticsEvents::logPerkSold(lead, perk);
  perkListCue(&UiAudioCues::playCue217);
  dp::saveProfile();
  // Comes last because it deletes the row buttons from which the perk and copy were read. The
  // final true asks for the row above the sold one.
  rebuildList(m_selectedTab, true, true, true);
}
