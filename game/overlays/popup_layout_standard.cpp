// The standard pop-up layout.
#include "overlays/popup_layout_standard.h"

#include "base/core/kt_string.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "overlays/op_popup.h"
#include "overlays/overlay_helpers.h"
#include "progression/perks/perk_catalogues.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_control_children.h"

#include <cstring>

namespace {
// Turns the pop-up's front request into the standard layout. The layout's working state lives in
// OP_Popup: the button and perk counts, the button logic objects, the selection and the scratch
// text. buildContent sets layers, texts and icons; bindButtons ties the request's buttons to
// controls and counts them; finishLayout lays out the perks and picks the panel, using the
// plain-button count, so it has to follow bindButtons. After that, update repositions the roots,
// decides on the spinner and refreshes the perk display from those same counts.
constexpr int32_t kPerkCategory = 7;
// Just the number printed as the maximum beside the owned count; nothing in this layout enforces
// it.
constexpr int32_t kPerkLimit = 200;
constexpr int32_t kSinglePerkArrowLayer = 13;  // absolute: above the card, whatever the base
constexpr const char* kRootMarker = "Popups.Root";
constexpr const char* kButtonMarker = "Popups.Button";


void layerOf(UiControl* control, int32_t layer) {
  if (control != nullptr) control->setDrawLayer(layer);
}

// Gives null for a missing child and also for a child that is not a button, so a screen without
// some place binds that button to no control.
UiControlButton* asButton(UiControl* control) { return dynamic_cast<UiControlButton*>(control); }

float buttonPrice(const UiPopupButton& record) {
  float price = 0.0f;
  // value0 carries the bits of a float, not a whole number, so they are copied unchanged; a
  // numeric cast would give a wrong price. The bits 0x3F800000, for example, read as 1.0.
  std::memcpy(&price, &record.value0, sizeof(price));
  return price;
}

// The key of a perk's class name, null for none.
const char* perkClassKey(const PerkDescription* perk) {
  const PerkClass* perkClass = perk != nullptr ? perk->getPerkClass() : nullptr;
  return perkClass != nullptr ? perkClass->LocName : nullptr;
}

// Id 0 stands for no perk and is not looked up.
const PerkDescription* findPerk(uint32_t perkId) { return perkId != 0 ? PerkDatabase::findDescription(perkId) : nullptr; }

void showPerkClass(UiControl* control, const PerkDescription* perk) {
  const char* key = perkClassKey(perk);
  if (control == nullptr) return;
  // A perk without a class name, or no perk at all, clears the text and hides the control, so the
  // previous perk's class cannot linger.
  control->setText(key != nullptr ? key : "", key != nullptr);
  control->setShown(key != nullptr ? 1 : 0);
}

// Puts control on the marker's world position under the marker name.
void placeOn(UiControl* control, UiControl* marker, const char* markerName) {
  if (control == nullptr) return;
  // Without a marker, or when its node has no matrix, the control takes the name but stays where
  // it was.
  const KtMatrix4* at = marker != nullptr ? marker->getNodeWorldMatrix(0) : nullptr;
  control->setOverrideName(markerName);
  if (at != nullptr) control->setMatrix(*at);
}
} // namespace

void PopupLayoutStandard::buildContent(OP_Popup& popup) {
  using namespace PopupChild;  // the children as the screen names them
  UiPopupRequest& request = popup.getFrontRequest();
  // Three layers above the pop-up's base keep the drawing order: panels at 1, then tints, texts,
  // icons and backgrounds at 2, then whatever sits on those, such as the price on its pill, at 3.
  for (uint32_t c : {kPanelTop, kPanelMiddle, kPanelBottom, kPanelWideTop, kPanelWideMiddle, kPanelWideBottom})
    layerOf(popup.getChild(c), popup.layer(1));
  for (uint32_t c : {kPanelTint, kPanelTintWide, kTopText, kTopTextWide, kMidText, kLowText, kTopSubText, kTopSubTextWide,
                     kLargeSubText, kTopIcon, kMidIcon, kLicence, kItemText, kItemPill, kEventFlag1, kEventFlag2, kEventFlag3,
                     kSpinner, kSpinnerAlt, kPerkText, kPerk01, kPerk02, kPerk03, kPerk04, kPerk05, kPerk06,
                     kSinglePerkBackground, kStringPerkCurrentLeft, kStringPerkCurrentRight, kStringPerkMaxLeft,
                     kStringPerkMaxRight})
    layerOf(popup.getChild(c), popup.layer(2));
  for (uint32_t c : {kItemPrice, kItemResourceIcon, kCarouselTitle, kSinglePerkIcon, kSinglePerkText, kSinglePerkArrowLeftIcon,
                     kSinglePerkArrowRightIcon, kSinglePerkTextNum, kSinglePerkTextTotal, kSinglePerkTextDivider})
    layerOf(popup.getChild(c), popup.layer(3));
  ui_children::show(popup.getChild(kRootStd), true);
  popup.showTitle(request.text);
  if ((request.flags & OP_Popup::kFlagCounted) != 0) popup.setBodyNumber(uint32_t(request.countStart));
  popup.showBody();

  const uint32_t iconFlags[2] = {OP_Popup::kFlagTopIcon, OP_Popup::kFlagMidIcon};
  const uint32_t icons[2] = {kTopIcon, kMidIcon};
  // Both places draw the same picture from the request, and the two flags are independent, so it
  // may appear at the top, in the middle, in both or in neither.
  for (int32_t i = 0; i < 2; ++i) {
    UiControl* icon = popup.getChild(icons[i]);
    if (icon == nullptr) continue;
    const bool shown = (request.flags & iconFlags[i]) != 0;
    if (shown) {
      icon->setOverrideName(request.iconName);
      icon->setTextureParams(request.iconParams[0], request.iconParams[1], request.iconParams[2]);
    }
    icon->setShown(shown ? 1 : 0);
  }
  const uint32_t flags[3] = {kEventFlag1, kEventFlag2, kEventFlag3};
  for (int32_t i = 0; i < 3; ++i) {
    UiControl* flag = popup.getChild(flags[i]);
    // The tail's first entry is the initial perk selection, so the flags start at the second. A
    // tail of 2, 5, 0, 7 shows the first and third flags with handles 5 and 7 and hides the
    // second.
    const int32_t value = request.tail[1 + i];
    if (flag != nullptr && value != 0) flag->setHandle(uint32_t(value));
    ui_children::show(flag, value != 0);
  }
  if (UiControl* licence = popup.getChild(kLicence)) {
    const bool shown = (request.flags & OP_Popup::kFlagLicence) != 0;
    if (shown) {
      UiImageRef image;
      UiCommon::getLicenceIcon(request.payloadIndex, true, image);
      licence->setOverrideName(UiCommon::getDefaultDummyName());
      licence->setTextureParams(image.silhouette, image.folder, image.image);
    }
    licence->setShown(shown ? 1 : 0);
  }
  const bool limit = (request.flags & OP_Popup::kFlagPerkLimit) != 0;
  if (limit) {
    const PlayerProfile* profile = UiCommon::getLeadProfile();
    // Without a lead profile the line reads 0.
    const uint32_t owned = profile != nullptr ? profile->unlocks.getTotalCount(kPerkCategory) : 0;
    (void)KtString::format(popup.m_scratch[OP_Popup::kScratchPerksOwned], 16, "%d", int(owned));
    (void)KtString::format(popup.m_scratch[OP_Popup::kScratchPerkLimit], 16, "%d", kPerkLimit);
    // Labels and numbers alternate: even entries are keys to localise, odd entries are finished
    // digits. The digits sit in the pop-up's scratch rather than in locals, so the pointers handed
    // to setText stay valid after this method returns. Sixteen bytes hold any 32-bit number with
    // its sign and terminator.
    const char* texts[4] = {"lng_fe_perk_limit_current", popup.m_scratch[OP_Popup::kScratchPerksOwned],
                            "lng_fe_perk_limit_max", popup.m_scratch[OP_Popup::kScratchPerkLimit]};
    const uint32_t lines[4] = {kStringPerkCurrentLeft, kStringPerkCurrentRight, kStringPerkMaxLeft, kStringPerkMaxRight};
    for (int32_t i = 0; i < 4; ++i)
      if (UiControl* line = popup.getChild(lines[i])) line->setText(texts[i], i % 2 == 0);
  }
  // Runs whether or not the flag is set, so that a request without the limit hides lines shown for
  // an earlier one.
  for (uint32_t c : {kStringPerkCurrentLeft, kStringPerkCurrentRight, kStringPerkMaxLeft, kStringPerkMaxRight})
    ui_children::show(popup.getChild(c), limit);
}

void PopupLayoutStandard::bindPlainButton(UiButtonDefault& button, UiControl* control, const UiPopupButton& record,
                                          int32_t layer) {
  // the label first: binding hands the control the button's text
  button.setText(record.label.c_str(), false);
  button.setStyle(record.style);
  button.setPrice(buttonPrice(record), record.value1);
  // flagB decides whether the button is seen and flagA whether it is enabled; the two are
  // independent, so a button can be shown but disabled.
  button.setShown(record.flagB != 0);
  button.setEnabled(record.flagA != 0);
  button.setGlint(record.option1 != 0);
  button.setOption(record.option2);
  button.setDrawLayer(uint8_t(layer));
  // Comes after all the setters, so the control meets a button that is already complete. A null
  // control is passed on as it is.
  button.setControl(asButton(control));
}

void PopupLayoutStandard::bindButtons(OP_Popup& popup) {
  // The three families share no places and each resets its own counts. Those counts must be up to
  // date before finishLayout and update read them.
  bindPlainFamily(popup);
  bindShopFamily(popup);
  bindSquareAndLarge(popup);
}

void PopupLayoutStandard::bindPlainFamily(OP_Popup& popup) {
  using namespace PopupChild;  // the children as the screen names them
  UiPopupRequest& request = popup.getFrontRequest();
  // Holds the request indices of the active buttons with the gaps closed. With buttons 0 and 2
  // active it begins 0, 2 and count is 2.
  int32_t active[3] = {};
  int32_t count = 0;
  for (int32_t i = 0; i < 3; ++i)
    if (OP_Popup::isActive(request.buttons[i])) active[count++] = i;
  popup.m_plainButtonCount = count;
  // layout 2 (one long over two short) only exists with exactly three buttons
  int32_t& layout = request.param2;
  // layout refers to the request's own field, so the correction is stored there. Layout 0 sets
  // short buttons side by side and has room for two, so three of them are stacked instead; layout
  // 2 with any other number than three is stacked as well.
  if ((count == 3 && layout == 0) || (count != 3 && layout == 2)) layout = 1;
  const bool singlePerk = (request.flags & OP_Popup::kFlagPerkSteps) != 0;
  for (int32_t k = 0; k < count; ++k) {
    uint32_t place = kButtonLongBottom, gems = kButtonLongBottomGems;
    // The gems must draw above their button in every arrangement: at 3 over 2 normally, and at 4
    // in layout 2, where the perk card's button may itself be at 3.
    int32_t layer = 2, gemLayer = 3;
    if (layout == 0) {
      // One button takes the middle, two take left and right. The third entry is not reached,
      // because three buttons in layout 0 were turned into a stack above.
      const uint32_t shorts[3] = {count == 1 ? kButtonShortMiddle : kButtonShortLeft, kButtonShortRight, kButtonShortRight};
      place = shorts[k];
      gems = place == kButtonShortMiddle ? kButtonShortMiddleGems : place == kButtonShortLeft ? kButtonShortLeftGems : kButtonShortRightGems;
    } else if (layout == 2) {
      const uint32_t places[3] = {kButtonLongMiddle, kButtonShortLeft, kButtonShortRight};
      const uint32_t gemPlaces[3] = {kButtonLongMiddleGems, kButtonShortLeftGems, kButtonShortRightGems};
      place = places[k], gems = gemPlaces[k], gemLayer = 4;
      // When perks are stepped through one at a time, the long button moves onto the perk card,
      // one layer up so that it is not drawn beneath the card's background.
      if (k == 0 && singlePerk) place = kSinglePerkButton, layer = 3;
    } else {
      // stacked from the top: the last button always sits at the bottom
      const uint32_t longs[3] = {kButtonLongTop, kButtonLongMiddle, kButtonLongBottom};
      const uint32_t gemLongs[3] = {kButtonLongTopGems, kButtonLongMiddleGems, kButtonLongBottomGems};
      // Shifting by the missing buttons fills the stack from the bottom: one button uses index 2,
      // two use 1 and 2, three use 0, 1 and 2.
      place = longs[3 - count + k], gems = gemLongs[3 - count + k];
    }
    const UiPopupButton& record = request.buttons[active[k]];
    // The logic object is chosen by the button's index in the request, not by its place on screen,
    // so m_plainButtons stays parallel to request.buttons even when the places close up.
    bindPlainButton(popup.m_plainButtons[active[k]], popup.getChild(place), record, popup.layer(layer));
    if (record.option0 != 0) {
      layerOf(popup.getChild(gems), popup.layer(gemLayer));
      ui_children::show(popup.getChild(gems), true);
    }
  }
}

void PopupLayoutStandard::bindShopFamily(OP_Popup& popup) {
  using namespace PopupChild;  // the children as the screen names them
  UiPopupRequest& request = popup.getFrontRequest();
  const uint32_t roots[3] = {kShopLeftRoot, kShopMiddleRoot, kShopRightRoot};
  const uint32_t buttons[3] = {kButtonShopLeft, kButtonShopMiddle, kButtonShopRight};
  const uint32_t items[3] = {kShopItemLeft, kShopItemMiddle, kShopItemRight};
  // The two values answer different questions. m_shopButtonCount is the number of card roots in
  // use and picks the spacing; m_noShopButton falls to 0 once a card really has a button, and
  // placeRoots uses it to choose the height.
  popup.m_noShopButton = 1;
  popup.m_shopButtonCount = 0;
  for (int32_t i = 0; i < 3; ++i) {
    const UiPopupOfferButton& record = request.offerButtons[i];
    auto* card = dynamic_cast<UiControlPopupShopItem*>(popup.getChild(items[i]));
    if (OP_Popup::isActive(record)) {
      ui_children::show(popup.getChild(roots[i]), true);
      bindPlainButton(popup.m_shopButtons[i], popup.getChild(buttons[i]), record, popup.layer(2));
      // Comes after the bind because bindPlainButton sets visibility from flagB, and an active
      // shop button is shown whatever that flag says.
      popup.m_shopButtons[i].setShown(true);
      // The card keeps the address of the record inside the front request, so that request must
      // stay in place while the card may use it.
      if (card != nullptr) card->setShopItem(&record), card->setDrawLayer(popup.layer(2));
      ++popup.m_shopButtonCount;
      popup.m_noShopButton = 0;
    } else if (record.used != 0 && record.offerFlags[0] != 0) {
      // an item to show without a button: the item row
      popup.fillItemRow(record);
    } else if (record.used != 0) {
      // neither callback nor item: the card's root only, with its (empty) card
      ui_children::show(popup.getChild(roots[i]), true);
      // The record's item flag is 0 in this branch, so setShopItem hides the card and its children
      // while the root stays visible.
      if (card != nullptr) card->setShopItem(&record);
      // Counted for the spacing, yet m_noShopButton is left alone because there is nothing to
      // press.
      ++popup.m_shopButtonCount;
    } else {
      ui_children::show(popup.getChild(roots[i]), false);
      ui_children::show(popup.getChild(buttons[i]), false);
      if (card != nullptr) card->setShopItem(nullptr);
    }
  }
}

void PopupLayoutStandard::bindSquareAndLarge(OP_Popup& popup) {
  using namespace PopupChild;  // the children as the screen names them
  UiPopupRequest& request = popup.getFrontRequest();
  const uint32_t squares[2] = {kButtonSquareLeft, kButtonSquareRight};
  const uint32_t larges[2] = {kButtonLargeLeft, kButtonLargeRight};
  popup.m_squareButtonCount = 0, popup.m_largeButtonCount = 0;
  // Unlike the plain buttons these are not closed up: the index fixes the side, so a lone second
  // button still appears on the right.
  for (int32_t n = 0; n < 2; ++n) {
    const UiPopupFlagButton& square = request.flagButtons[n];
    if (OP_Popup::isActive(square)) {
      UiButtonOverride& button = popup.m_squareButtons[n];
      // The square button's label is finished text, whereas the large button's three lines below
      // are keys to localise.
      button.setText(square.label.c_str(), false);
      button.setDrawLayer(popup.layer(2));
      button.setShown(true);
      button.setControl(asButton(popup.getChild(squares[n])));
      button.setStateWord(square.flag);
      ++popup.m_squareButtonCount;
    }
    const UiPopupChoiceButton& large = request.choiceButtons[n];
    if (OP_Popup::isActive(large)) {
      UiButtonPopupLarge& button = popup.m_largeButtons[n];
      button.setText(large.titleKey, true);
      button.setSecondLine(large.subtitleKey, true);
      button.setThirdLine(large.recommendationKey, true);
      // The large button's picture comes from its name alone. Passing null for the three texture
      // parts also clears any that an earlier request stored in this button.
      button.setIcon(large.iconName, nullptr, nullptr, nullptr);
      button.setDrawLayer(popup.layer(2));
      button.setShown(true);
      button.setControl(asButton(popup.getChild(larges[n])));
      ++popup.m_largeButtonCount;
    }
  }
}

void PopupLayoutStandard::finishLayout(OP_Popup& popup) {
  // Perks come in three forms, tested in this order: a scrolling list, one card stepped through
  // with arrows, or up to six fixed places. If both flags are set, the list wins.
  layoutPerks(popup);
  layoutPanel(popup);
}

void PopupLayoutStandard::layoutPerks(OP_Popup& popup) {
  using namespace PopupChild;  // the children as the screen names them
  UiPopupRequest& request = popup.getFrontRequest();
  popup.m_perkCount = 0;
  popup.m_pulseAngle = 0.0f, popup.m_perkTouchInside = 0;
  const uint32_t perks[6] = {kPerk01, kPerk02, kPerk03, kPerk04, kPerk05, kPerk06};
  const uint32_t markers[6] = {kPerk01Pos, kPerk02Pos, kPerk03Pos, kPerk04Pos, kPerk05Pos, kPerk06Pos};
  if ((request.flags & OP_Popup::kFlagPerkList) != 0) {
    // The six fixed places belong to the third form, so the other two hide them first in case an
    // earlier request filled them.
    for (uint32_t c : perks) ui_children::show(popup.getChild(c), false);
    const uint32_t arrows[2] = {kCarouselArrowLeft, kCarouselArrowRight};
    for (int32_t a = 0; a < 2; ++a) {
      popup.m_arrowButtons[a].setDrawLayer(popup.layer(2));
      popup.m_arrowButtons[a].setShown(true);
      popup.m_arrowButtons[a].setControl(asButton(popup.getChild(arrows[a])));
    }
    for (int32_t i = 0; i < OP_Popup::kPerkButtons; ++i) {
      if (request.perkIds[i] == 0) continue;
      // Counts the perks asked for, before memory is obtained. m_perkRowCount counts the rows
      // really made, so it can end up lower, and the code that touches rows has to use that one.
      ++popup.m_perkCount;
      void* memory = popup.getAllocator() != nullptr ? popup.getAllocator()->allocateAligned(sizeof(UiButtonPerk), alignof(UiButtonPerk)) : nullptr;
      if (memory == nullptr) continue;  // a row that cannot be made is left out
      // Built in place in the allocator's memory, so a row has to be destroyed and returned to
      // that allocator, not deleted. Its id is the slot in the request, not the row number: ids 5,
      // 0, 9 give two rows with ids 0 and 2.
      auto* row = new (memory) UiButtonPerk(&popup, uint8_t(i), uint32_t(request.perkIds[i]));
      row->setDrawLayer(popup.layer(2));
      // Appends after the rows already there. This method does not reset m_perkRowCount, so it
      // must be 0 on entry.
      popup.m_perkRows[popup.m_perkRowCount++] = row;
    }
  } else if ((request.flags & OP_Popup::kFlagPerkSteps) != 0) {
    for (uint32_t c : perks) ui_children::show(popup.getChild(c), false);
    const uint32_t arrows[2] = {kSinglePerkArrowLeft, kSinglePerkArrowRight};
    // No visibility is set for these arrows here, because updatePerks works it out from the
    // selection on each call.
    for (int32_t a = 0; a < 2; ++a) {
      popup.m_arrowButtons[a].setDrawLayer(kSinglePerkArrowLayer);
      popup.m_arrowButtons[a].setControl(asButton(popup.getChild(arrows[a])));
    }
    for (int32_t id : request.perkIds)
      if (id != 0) ++popup.m_perkCount;
    for (uint32_t c : {kSinglePerkBackground, kSinglePerkIcon, kSinglePerkText, kSinglePerkArrowLeftIcon, kSinglePerkArrowRightIcon})
      ui_children::show(popup.getChild(c), true);
    // A "1 of 1" counter would say nothing, so number, divider and total need at least two perks.
    for (uint32_t c : {kSinglePerkTextNum, kSinglePerkTextTotal, kSinglePerkTextDivider})
      ui_children::show(popup.getChild(c), popup.m_perkCount >= 2);
  } else {
    for (int32_t i = 0; i < OP_Popup::kPerkButtons; ++i) {
      UiControl* perk = popup.getChild(perks[i]);
      if (request.perkIds[i] == 0) {
        ui_children::show(perk, false);
        continue;
      }
      ++popup.m_perkCount;
      // The perk's picture and its touch target are separate children: this one shows the perk,
      // while the button below binds to the matching position child.
      if (perk != nullptr) perk->setPerkById(uint32_t(request.perkIds[i]), false), perk->setShown(1);
      popup.m_perkButtons[i].setShown(true);
      popup.m_perkButtons[i].setControl(asButton(popup.getChild(markers[i])));
    }
  }
  // an initial selection outside the perks would read past them
  int32_t& selected = request.tail[0];
  // With three perks, a request for index 3 or -1 becomes 0. With no perks the result is 0 too,
  // and updatePerks then returns before using it. The corrected value is written back to the
  // request.
  if (selected < 0 || selected >= popup.m_perkCount) selected = 0;
  popup.m_selectedIndex = selected;
  if (popup.m_perkRowCount > 0) {
    popup.m_list.setExtraControls(popup.m_perkRowCount, popup.m_perkRows);
    const GameValueEntry* settings = GameValueDatabase::findValue("ui.mp_custom_event.racemode_list");
    popup.m_list.activate(1, settings != nullptr ? GameValueString::read(settings->value) : "");
  }
  // Follows the rows made, not the flag, so a list request that produced no row hides the carousel
  // along with its arrows' surroundings.
  ui_children::show(popup.getChild(kCarouselRoot), popup.m_perkRowCount > 0);
}

void PopupLayoutStandard::layoutPanel(OP_Popup& popup) {
  using namespace PopupChild;  // the children as the screen names them
  const UiPopupRequest& request = popup.getFrontRequest();
  int32_t size = request.param0;
  // Size 0 leaves the choice to the layout: 5 when three plain buttons are active, 4 otherwise.
  // This is why the plain buttons have to be bound first.
  if (size == 0) size = popup.m_plainButtonCount == 3 ? 5 : 4;
  // Sizes 1 to 7 map to entries 0 to 6, and anything else falls back to entry 7. An automatic size
  // of 5 reads entry 4, a size of 9 reads entry 7.
  const GameValueEntry* frame = popup.m_panelFrames[size >= 1 && size <= 7 ? size - 1 : 7];
  if (UiControl* middle = popup.getChild(kMiddleAnim)) {
    middle->setShown(1);
    middle->setAnimationFrame(popup.frameSeconds(frame));
  }
  const bool wide = request.param1 == 1;
  const bool tint = (request.flags & OP_Popup::kFlagTint) != 0;
  // Wide and normal panels exclude each other, and both sets are written on each layout so that
  // switching width between requests leaves no piece of the other behind. The tint follows the
  // same width.
  ui_children::show(popup.getChild(kPanelTint), tint && !wide);
  ui_children::show(popup.getChild(kPanelTintWide), tint && wide);
  for (uint32_t c : {kPanelTop, kPanelMiddle, kPanelBottom}) ui_children::show(popup.getChild(c), !wide);
  for (uint32_t c : {kPanelWideTop, kPanelWideMiddle, kPanelWideBottom}) ui_children::show(popup.getChild(c), wide);
}

void PopupLayoutStandard::update(OP_Popup& popup, float dt) {
  // Positions are read from the marker nodes again on each update, so the controls follow markers
  // that move.
  placeRoots(popup);
  updateSpinner(popup);
  updatePerks(popup, dt);
}

void PopupLayoutStandard::placeRoots(OP_Popup& popup) {
  using namespace PopupChild;  // the children as the screen names them
  // Pairs of a root and the marker it follows.
  const uint32_t roots[2][2] = {{kTopRoot, kMiddleTop}, {kBottomRoot, kMiddleBottom}};
  for (const auto& root : roots) {
    UiControl* control = popup.getChild(root[0]);
    placeOn(control, popup.getChild(root[1]), kRootMarker);
    ui_children::show(control, true);
  }
  // Plain buttons take the lower part of the pop-up, so their presence moves shop cards and square
  // buttons from the bottom nodes to the top ones.
  const bool plain = popup.m_plainButtonCount != 0;
  const uint32_t shopRoots[3] = {kShopLeftRoot, kShopMiddleRoot, kShopRightRoot};
  if (popup.m_shopButtonCount == 2) {
    const uint32_t twoTop[2] = {kNodeShopTwoButtonLeftTop, kNodeShopTwoButtonRightTop};
    const uint32_t twoBottom[2] = {kNodeShopTwoButtonLeftBottom, kNodeShopTwoButtonRightBottom};
    for (int32_t i = 0; i < 2; ++i) {
      UiControl* root = popup.getChild(shopRoots[i]);
      // A hidden root is left where it is; it gets its place on the first update after it is
      // shown.
      if (root != nullptr && root->getShown() != 0) placeOn(root, popup.getChild(plain ? twoTop[i] : twoBottom[i]), kButtonMarker);
    }
  } else {
    // With one or three roots in use, cards move up just when there are plain buttons below and at
    // least one card has a button of its own. Cards without a button stay on the bottom nodes.
    const bool top = plain && popup.m_noShopButton == 0;
    const uint32_t nodesTop[3] = {kNodeShopButtonLeftTop, kNodeShopButtonMiddleTop, kNodeShopButtonRightTop};
    const uint32_t nodesBottom[3] = {kNodeShopButtonLeftBottom, kNodeShopButtonMiddleBottom, kNodeShopButtonRightBottom};
    for (int32_t i = 0; i < 3; ++i) {
      UiControl* root = popup.getChild(shopRoots[i]);
      if (root != nullptr && root->getShown() != 0) placeOn(root, popup.getChild(top ? nodesTop[i] : nodesBottom[i]), kButtonMarker);
    }
  }
  if (popup.m_squareButtonCount == 0) return;
  const uint32_t squares[2] = {kButtonSquareLeft, kButtonSquareRight};
  const uint32_t squareTop[2] = {kNodeSquareTopLeft, kNodeSquareTopRight};
  const uint32_t squareBottom[2] = {kNodeSquareBottomLeft, kNodeSquareBottomRight};
  for (int32_t i = 0; i < 2; ++i) {
    UiControl* square = popup.getChild(squares[i]);
    if (square != nullptr && square->getShown() != 0) placeOn(square, popup.getChild(plain ? squareTop[i] : squareBottom[i]), kButtonMarker);
  }
}

void PopupLayoutStandard::updateSpinner(OP_Popup& popup) {
  using namespace PopupChild;  // the children as the screen names them
  const uint32_t flags = popup.getFrontRequest().flags;
  bool answerable = popup.m_plainButtonCount != 0 || popup.m_squareButtonCount != 0 || popup.m_shopButtonCount != 0;
  // Looks at the buttons themselves as well as the counts: a plain button that is still shown
  // makes the pop-up answerable even if the count is 0.
  for (const UiButtonDefault& button : popup.m_plainButtons) answerable = answerable || button.getShown();
  // a pop-up that cannot be answered is waiting on something: it spins, unless told not to
  const bool spinning = !answerable && (flags & OP_Popup::kFlagNoSpinner) == 0;
  const bool alternative = (flags & OP_Popup::kFlagSpinnerAlt) != 0;
  const UiCommon* common = UiCommon::instance();
  const uint32_t spinners[2] = {kSpinner, kSpinnerAlt};
  for (int32_t i = 0; i < 2; ++i) {
    UiControl* spinner = popup.getChild(spinners[i]);
    if (spinner == nullptr) continue;
    // At most one spinner shows: index 0 is the normal one, index 1 the alternative, and the flag
    // has to match the index.
    const bool shown = spinning && alternative == (i == 1);
    spinner->setOverrideName(shown ? "Spinner.Position" : "");
    // Without the common UI object the spinner still shows, at whatever position it had before.
    if (shown && common != nullptr) spinner->setMatrix(common->spinnerMatrix);
    spinner->setShown(shown ? 1 : 0);
  }
}

void PopupLayoutStandard::updatePerks(OP_Popup& popup, float dt) {
  using namespace PopupChild;  // the children as the screen names them
  // Leaving here also protects the code below, which reads the selected perk and would have none
  // to read.
  if (popup.m_perkCount == 0) return;
  const UiPopupRequest& request = popup.getFrontRequest();
  if ((request.flags & OP_Popup::kFlagPerkList) != 0) {
    const int32_t item = popup.m_list.getCurrentItem();
    // The list's current item may be negative or past the last row. It then counts as no perk, and
    // showPerkClass hides the title. The cast holds because layoutPerks puts nothing but
    // UiButtonPerk rows into this array.
    const auto* row = item >= 0 && item < popup.m_perkRowCount ? static_cast<const UiButtonPerk*>(popup.m_perkRows[item]) : nullptr;
    showPerkClass(popup.getChild(kCarouselTitle), row != nullptr ? row->getPerk() : nullptr);
  } else if ((request.flags & OP_Popup::kFlagPerkSteps) != 0) {
    const int32_t selected = popup.m_selectedIndex;
    // The arrows stop at the ends instead of wrapping. With three perks, index 0 shows the right
    // arrow, 1 shows both and 2 the left; a single perk shows neither.
    popup.m_arrowButtons[0].setShown(selected > 0);
    popup.m_arrowButtons[1].setShown(selected < popup.m_perkCount - 1);
    const uint32_t perkId = uint32_t(popup.getSelectedPerk());
    if (UiControl* icon = popup.getChild(kSinglePerkIcon)) icon->setPerkById(perkId, false);
    const char* key = perkClassKey(findPerk(perkId));
    if (UiControl* text = popup.getChild(kSinglePerkText)) text->setText(key != nullptr ? key : "", key != nullptr);
    (void)KtString::format(popup.m_scratch[OP_Popup::kScratchPerkNumber], 16, "%d", selected + 1);
    (void)KtString::format(popup.m_scratch[OP_Popup::kScratchPerkTotal], 16, "%d", popup.m_perkCount);
    // The number shown counts from 1 while the selection counts from 0, so index 0 of three reads
    // 1 and 3. Both texts live in the pop-up's scratch and are rewritten on each update.
    if (UiControl* number = popup.getChild(kSinglePerkTextNum)) number->setText(popup.m_scratch[OP_Popup::kScratchPerkNumber], false);
    if (UiControl* total = popup.getChild(kSinglePerkTextTotal)) total->setText(popup.m_scratch[OP_Popup::kScratchPerkTotal], false);
  } else {
    // With fixed places one text child names the class of the selected perk, and the pop-up then
    // arranges the perk buttons itself, using the elapsed time.
    showPerkClass(popup.getChild(kPerkText), findPerk(uint32_t(popup.getSelectedPerk())));
    popup.layoutPerkButtons(dt);
  }
}
