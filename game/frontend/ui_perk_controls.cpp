// The perks page's perk rows, sell button and rarity tabs.
#include "frontend/ui_perk_controls.h"

#include "framework/database/database_rows.h"
#include "framework/database/driver_database_entries.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "frontend/mp_driver_perks.h"
#include "progression/perks/perk_catalogues.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_control_children.h"
#include "ui/kt_ui_node_record.h"
#include "world/ui/kt_ui_component_type.h"

// Binds perk data to the controls of the perks page, with UiPerkButton holding what a row stands
// for and the controls turning that into visible children. UiPerkButton::setPerk stores the perk,
// picks the label and hands the id to the bound control, whose look then comes from showPerk.
// UiControlPerkButton repeats that look each update, so changes in the profile or the viewed
// driver appear without a notice. The sell button and the rarity tabs instead rebuild when they
// are shown, and the sell button also on binding or selection. Perk rows and the sell button share
// one set of tweakable values, which loadTweakables must fill before they are drawn.
KT_DEFINE_TYPE(UiPerkButton, "UiPerkButton", &UiButton::s_typeInfo);

namespace {
// Entries stand in the order of UiControlPerkButton::Child, because m_children is indexed by that
// enum: "perk_icon" is entry 3, as is kPerkIcon. A name added or moved here needs the same change
// in the enum, and in the count of 13.
const char* const kPerkButtonChildren[13] = {
    "text", "gem_text_anim", "gem_text", "perk_icon", "perk_level", "perk_level_text", "perk_level_value",
    "equipped_icon", "pill_background", "gem_pill_background", "driver_head", "new_ribbon", "new_text"};
const char* const kPerkSellChildren[6] = {"text", "icon_coin", "icon_bin", "panel_left", "panel_mid", "panel_right"};
const char* const kPerkCategoryChildren[4] = {"text", "icon", "panel", "new_icon"};
constexpr float kPerkSelectedFrame = 10.0f / 60.0f;
// the common new-item marker look
constexpr const char* kPerkNewIconStyle = "Icons.New";

// The shared "ui.buttons." values, found by loadTweakables (null reads 0).
struct PerkButtonValues {
  // The Frame entries count sixtieths of a second: the readers divide them by 60, so a value of 30
  // becomes 0.5. textLargeSpeed and disabledAlpha are used without that division.
  const GameValueEntry* textBlueFrame = nullptr;
  const GameValueEntry* textLargeSpeed = nullptr;
  const GameValueEntry* textLargeEndFrame = nullptr;
  const GameValueEntry* objectPressedDefaultFrame = nullptr;
  const GameValueEntry* objectUnpressedFrame = nullptr;
  const GameValueEntry* disabledAlpha = nullptr;
};
// One copy serves both the perk rows and the sell button, although only
// UiControlPerkButton::loadTweakables fills it.
PerkButtonValues g_perkButtonValues;

float perkValue(const GameValueEntry* entry) { return GameValueFloat::readEntryNumber(entry); }

// Id 0 means an empty slot, so it is answered with null and never looked up.
const PerkDescription* perkDescriptionOf(uint32_t id) { return id != 0 ? PerkDatabase::findDescription(id) : nullptr; }

// Without a lead profile nothing counts as new.
bool isPerkNew(uint32_t id) {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  return profile != nullptr && profile->unlocks.isItemNew(kUnlockPerks, static_cast<int32_t>(id));
}

// The helmet of the driver row on the head child, hidden for no driver.
void showPerkHolderHelmet(UiControl* head, int32_t driverRow) {
  const DriverInfoDatabaseEntry* driver = databaseRow<DriverInfoDatabaseEntry>(driverRow);
  // This runs before the early return so that a helmet left from an earlier driver is hidden when
  // the row now has none.
  ui_children::show(head, driver != nullptr);
  if (head == nullptr || driver == nullptr) return;
  UiImageRef image;
  UiCommon::getHelmetImage(driver, image);
  head->setTextureParams(image.silhouette, image.folder, image.image);
  head->setOverrideName(UiCommon::getDefaultDummyName());
}

// Gives -1 while there is no UiCommon instance, the same value showPerk passes for a copy that
// nobody holds.
int32_t perkViewedDriver() {
  const UiCommon* common = UiCommon::instance();
  return common != nullptr ? common->getSelectedDriver() : -1;
}
} // namespace

// ----- UiPerkButton -----

UiPerkButton::UiPerkButton(UiPage* ownerPage, uint8_t id, uint32_t perkId, uint32_t copyIndex, bool currentSlot, int32_t kind)
    : UiButton(ownerPage, id), m_kind(kind), m_currentSlot(currentSlot), m_perkId(perkId), m_copyIndex(copyIndex) {
  setPerk(perkId, copyIndex, currentSlot, kind);
}

// Slots count from 0 and the texts from 1, so slot 2 gives "lng_driver_perk_slot_empty_3". Slot 3,
// or the -1 that setPerk passes when the owner page is not an MP_DriverPerks, gives the plain
// text.
const char* UiPerkButton::emptySlotText(int32_t slot) {
  static const char* const kTexts[3] = {"lng_driver_perk_slot_empty_1", "lng_driver_perk_slot_empty_2",
                                        "lng_driver_perk_slot_empty_3"};
  return slot >= 0 && slot < 3 ? kTexts[slot] : "lng_driver_perk_slot_empty";
}

// The kind is tested first, so a buy row keeps the buy text whatever its perk id. An id without a
// description takes the empty-slot text, just as id 0 does.
void UiPerkButton::setPerk(uint32_t perkId, uint32_t copyIndex, bool currentSlot, int32_t kind) {
  // The members must be stored before the control is told, since UiControlPerkButton::setPerkById
  // reads the kind, slot and copy back from this button and not from its argument.
  m_perkId = perkId, m_copyIndex = copyIndex, m_currentSlot = currentSlot, m_kind = kind;
  const PerkDescription* perk = perkDescriptionOf(perkId);
  const PerkClass* perkClass = perk != nullptr ? perk->getPerkClass() : nullptr;
  if (kind == kBuy) {
    setText("lng_fe_perk_buy", true);
  } else if (perk != nullptr) {
    setText(perkClass != nullptr ? perkClass->LocName : "", true);
  } else {
    const auto* page = dynamic_cast<const MP_DriverPerks*>(getOwnerPage());
    setText(emptySlotText(page != nullptr ? page->getTargetSlot() : -1), true);
  }
  if (UiControlButton* control = getControl()) control->setPerkById(perkId, true);
}

// A label and perk chosen while no control was bound reach the control here. A null control still
// goes through the base call, and then there is nothing to fill.
void UiPerkButton::setControl(UiControlButton* control) {
  UiButton::setControl(control);
  if (control == nullptr) return;
  control->setText(getTextKey(), isTextLocalised());
  control->setPerkById(m_perkId, true);
}

// ----- UiControlPerkButton -----

UiControlPerkButton::UiControlPerkButton(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<13>(provider, typeCode, kPerkButtonChildren) {}

// Only the entries are looked up here; their numbers are read at each use. Until this has run
// every value reads 0, which gives a disabled sell button an alpha of 0 and keeps the gem text at
// time 0.
void UiControlPerkButton::loadTweakables() {
  PerkButtonValues& v = g_perkButtonValues;
  v.textBlueFrame = GameValueDatabase::findValue("ui.buttons.textBlueFrame");
  v.textLargeSpeed = GameValueDatabase::findValue("ui.buttons.textLargeSpeed");
  v.textLargeEndFrame = GameValueDatabase::findValue("ui.buttons.textLargeEndFrame");
  v.objectPressedDefaultFrame = GameValueDatabase::findValue("ui.buttons.objectPressedDefaultFrame");
  v.objectUnpressedFrame = GameValueDatabase::findValue("ui.buttons.objectUnpressedFrame");
  v.disabledAlpha = GameValueDatabase::findValue("ui.buttons.disabledAlpha");
}

KtErrorCode UiControlPerkButton::registerPool(KtUIModule& module) { return module.registerComponentType<UiControlPerkButton>(0); }

void UiControlPerkButton::update(const KtUIFrameRecord& frame) {
  UiControl::update(frame);
  const auto* button = dynamic_cast<const UiPerkButton*>(getButton());
  if (button == nullptr) return;
  showPerk(*button);
  // The loop time advances by frame time times speed times one half: at speed 1 a frame of 0.02 s
  // adds 0.01.
  m_gemTextTime += frame.frameTime * perkValue(g_perkButtonValues.textLargeSpeed) * 0.5f;
  const float end = perkValue(g_perkButtonValues.textLargeEndFrame) / 60.0f;
  // Subtracting the length instead of resetting to 0 keeps the overshoot, so the loop stays even:
  // with an end of 0.5, a time of 0.52 goes on from 0.02. The test for a positive end leaves the
  // time alone when the value is missing.
  if (end > 0.0f && m_gemTextTime >= end) m_gemTextTime -= end;
  ui_children::frame(m_children[kGemText], m_gemTextTime);
}

void UiControlPerkButton::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  const auto* button = dynamic_cast<const UiPerkButton*>(getButton());
  if (shown != 0 && button != nullptr) showPerk(*button);
  else showAll(false);
}

void UiControlPerkButton::setText(const char* key, bool localise) {
  ui_children::text(m_children[kText], key, localise);
  ui_children::text(m_children[kGemText], key, localise);
}

// The id goes only to the icon child. Everything else is redrawn from the bound button, so that
// button must already hold the same perk.
void UiControlPerkButton::setPerkById(uint32_t id, bool showEmptyTitle) {
  if (const auto* button = dynamic_cast<const UiPerkButton*>(getButton())) showPerk(*button);
  if (m_children[kPerkIcon] != nullptr) m_children[kPerkIcon]->setPerkById(id, showEmptyTitle);
}

// A button of another type fails the cast and is treated like no button at all.
void UiControlPerkButton::setButton(UiButton* button) {
  UiControlButton::setButton(button);
  const auto* perkButton = dynamic_cast<const UiPerkButton*>(button);
  if (perkButton == nullptr) showAll(false);
  else showPerk(*perkButton);
}

void UiControlPerkButton::setSelected(bool selected) {
  UiControlButton::setSelected(selected);
  const auto* button = dynamic_cast<const UiPerkButton*>(getButton());
  // an empty slot keeps the pressed look
  const bool empty = button != nullptr && button->getKind() == UiPerkButton::kPerk && button->getPerkId() == 0;
  // The frame is 10/60, about 0.167. Both backgrounds get it, so the call need not know whether
  // the row is a perk or a buy row.
  const float frame = selected || empty ? kPerkSelectedFrame : 0.0f;
  ui_children::frame(m_children[kPillBackground], frame);
  ui_children::frame(m_children[kGemPillBackground], frame);
}

// A control can change from one kind of row to another, and children keep their last state, so
// each path has to set the visibility of all 13 children. A new child must be added to every path,
// or it stays as the previous row left it.
void UiControlPerkButton::showPerk(const UiPerkButton& button) {
  using ui_children::show;
  UiControl* const* c = m_children;
  if (button.getKind() == UiPerkButton::kBuy) {
    for (int32_t child : {kPillBackground, kNewRibbon, kNewText, kPerkIcon, kText, kDriverHead, kEquippedIcon, kPerkLevel,
                          kPerkLevelText, kPerkLevelValue})
      show(c[child], false);
    show(c[kGemTextAnim], true);
    ui_children::frame(c[kGemTextAnim], perkValue(g_perkButtonValues.textBlueFrame) / 60.0f);
    show(c[kGemText], true);
    show(c[kGemPillBackground], true);
    return;
  }
  for (int32_t child : {kGemTextAnim, kGemText, kGemPillBackground, kEquippedIcon, kPerkLevel, kPerkLevelText, kPerkLevelValue})
    show(c[child], false);
  for (int32_t child : {kPerkIcon, kText, kPillBackground}) show(c[child], true);
  const uint32_t perk = button.getPerkId();
  if (perk == 0) {
    ui_children::frame(c[kPillBackground], kPerkSelectedFrame);
    show(c[kNewRibbon], false);
    show(c[kNewText], false);
    // An empty current slot still shows the viewed driver's helmet, while other empty rows have no
    // head.
    if (button.isCurrentSlot()) showPerkHolderHelmet(c[kDriverHead], perkViewedDriver());
    else show(c[kDriverHead], false);
    return;
  }
  ui_children::frame(c[kPillBackground], 0.0f);
  const bool isNew = isPerkNew(perk);
  show(c[kNewRibbon], isNew);
  show(c[kNewText], isNew);
  if (isNew) ui_children::text(c[kNewText], "lng_new", true);
  if (button.isCurrentSlot()) {
    showPerkHolderHelmet(c[kDriverHead], perkViewedDriver());
    return;
  }
  // a row names the driver holding its copy; a free copy has no head
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  // The copy index tells equal perks apart, so two rows of one perk can show different drivers.
  // Results 0 to 64 are taken as driver rows; 65, also used when there is no profile, becomes -1
  // and stands for no holder.
  const uint32_t holder = profile != nullptr ? profile->driver.findDriverWithPerk(perk, button.getCopyIndex()) : 65;
  showPerkHolderHelmet(c[kDriverHead], holder < 65 ? static_cast<int32_t>(holder) : -1);
}

// ----- UiControlPerkSell -----

UiControlPerkSell::UiControlPerkSell(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<6>(provider, typeCode, kPerkSellChildren) {}

KtErrorCode UiControlPerkSell::registerPool(KtUIModule& module) { return module.registerComponentType<UiControlPerkSell>(0); }

// The base call comes first because refresh asks getShown whether to draw or hide the children.
void UiControlPerkSell::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  refresh(false);
}

void UiControlPerkSell::setDrawLayer(int32_t layer) {
  UiControl::setDrawLayer(layer);
  for (int32_t child : {kPanelLeft, kPanelMid, kPanelRight}) ui_children::layer(m_children[child], layer);
  for (int32_t child : {kIconCoin, kIconBin}) ui_children::layer(m_children[child], layer + 1);
  ui_children::layer(m_children[kText], layer + 2);
}

// This text lasts only until the next refresh, which writes the button's own label again; a
// lasting change belongs on the button.
void UiControlPerkSell::setText(const char* key, bool localise) { ui_children::text(m_children[kText], key, localise); }

void UiControlPerkSell::setButton(UiButton* button) {
  UiControlButton::setButton(button);
  refresh(false);
}

void UiControlPerkSell::setSelected(bool selected) {
  UiControlButton::setSelected(selected);
  refresh(selected);
}

// Selection is not remembered here: setShown and setButton pass false and so return the panel to
// its unpressed frame until setSelected is called again.
void UiControlPerkSell::refresh(bool pressed) {
  const UiButton* button = getButton();
  if (button == nullptr || getShown() == 0) {
    showAll(false);
    return;
  }
  const PerkButtonValues& v = g_perkButtonValues;
  const bool enabled = button->isEnabled();
  // A disabled button takes the unpressed frame even when selected.
  const float frame = perkValue(enabled && pressed ? v.objectPressedDefaultFrame : v.objectUnpressedFrame) / 60.0f;
  UiControl::setAlpha(enabled ? 1.0f : perkValue(v.disabledAlpha));
  for (int32_t child : {kPanelLeft, kPanelMid, kPanelRight}) {
    ui_children::overrideName(m_children[child], enabled ? "buttons_default" : "buttons_disabled");
    ui_children::frame(m_children[child], frame);
  }
  showAll(true);
  ui_children::text(m_children[kText], button->getTextKey(), button->isTextLocalised());
}

// ----- UiControlCategoryButton -----

UiControlCategoryButton::UiControlCategoryButton(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<4>(provider, typeCode, kPerkCategoryChildren) {}

KtErrorCode UiControlCategoryButton::registerPool(KtUIModule& module) {
  return module.registerComponentType<UiControlCategoryButton>(0);
}

KtErrorCode UiControlCategoryButton::loadProperties(const KtUINodeRecord& record) {
  const KtErrorCode result = UiControlButtonWithChildren<4>::loadProperties(record);
  uint32_t index = 0;
  // A return of 0 from readU32 means the value was read. A record without "rarityIndex" keeps the
  // default 0, the tab for all rarities, and is not reported as an error.
  if (record.readU32("rarityIndex", index) == 0) m_rarityIndex = static_cast<int32_t>(index);
  return result;
}

// The tab is rebuilt from m_rarityIndex on each show, so a new index given to setRarityIndex
// appears only at the next call.
void UiControlCategoryButton::setShown(uint8_t shown) {
  static const char* const kIcons[4] = {"PerkCategoryIcons.Common", "PerkCategoryIcons.Uncommon", "PerkCategoryIcons.Rare",
                                        "PerkCategoryIcons.Legendary"};
  UiControl::setShown(shown);
  if (shown == 0) {
    showAll(false);
    return;
  }
  ui_children::overrideName(m_children[kPanel], "PerkCategoryTabs.TabUnselected");
  ui_children::show(m_children[kPanel], true);
  if (m_rarityIndex == 0) {
    ui_children::show(m_children[kIcon], false);
    ui_children::text(m_children[kText], "lng_perk_rarity_all", true);
    ui_children::frame(m_children[kText], 0.0f);
    ui_children::show(m_children[kText], true);
  } else if (m_rarityIndex >= 1 && m_rarityIndex <= 4) {
    // Index 0 is taken by the "all" tab, so the icons are shifted by one: index 3 uses kIcons[2],
    // the rare icon.
    ui_children::overrideName(m_children[kIcon], kIcons[m_rarityIndex - 1]);
    ui_children::show(m_children[kIcon], true);
    ui_children::show(m_children[kText], false);
  } else {
    ui_children::show(m_children[kPanel], false);
  }
  refreshNewIcon();
}

// Runs by itself only when the tab is shown; if a new mark changes while the tab stays visible, it
// has to be called again.
void UiControlCategoryButton::refreshNewIcon() {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  const auto* owned = profile != nullptr ? profile->unlocks.getCategory(kUnlockPerks) : nullptr;
  bool anyNew = false;
  if (owned != nullptr)
    for (const auto& entry : *owned) {
      const int32_t id = entry.first;
      // The category can list a perk with a count of 0, and such an entry must not light the
      // marker even if it is still flagged new.
      if (profile->unlocks.getItemCount(kUnlockPerks, id) == 0 || !profile->unlocks.isItemNew(kUnlockPerks, id)) continue;
      const PerkDescription* perk = perkDescriptionOf(static_cast<uint32_t>(id));
      // Rarity is stored from 0 and tabs from 1, so tab 3 matches a Rarity of 2. The "all" tab
      // accepts an entry without a description, while a rarity tab needs one to compare.
      if (m_rarityIndex == 0 || (perk != nullptr && perk->Rarity == m_rarityIndex - 1)) anyNew = true;
    }
  ui_children::show(m_children[kNewIcon], anyNew);
  if (anyNew) ui_children::overrideName(m_children[kNewIcon], kPerkNewIconStyle);
}
