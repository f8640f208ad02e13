// op_popup's input: the button families and what their callbacks answer, the perk carousel, and
// the services the layouts share (the item row, the perk buttons' places).
#include "overlays/op_popup.h"

#include "base/text/kt_hash.h"
#include "framework/analytics_events.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/store_catalogue.h"
#include "progression/perks/perk_catalogues.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/system/ui_input.h"

#include <algorithm>
#include <cmath>

namespace {
// A tap, double tap, hold release or pan release completes a press.
const int32_t kShopTapPhases[4] = {UiInput::kDoubleTap, UiInput::kTap, UiInput::kPanReleased, UiInput::kHeldReleased};
// The single-perk carousel has to follow a touch from its start, to note that it began on the icon
// and to see it slide off, so phases that do not complete a press are included. The length is
// passed as a literal 7 at the call and must change with the array.
const int32_t kAnyTouchPhases[7] = {UiInput::kPressing, UiInput::kHeld,    UiInput::kTap,        UiInput::kDoubleTap,
                                    UiInput::kHeldReleased, UiInput::kPanning, UiInput::kPanReleased};

// Accepts the same four phases as kShopTapPhases; keep the two in step, or cards and the single
// perk will react to different gestures.
bool completesPress(int32_t phase) {
  return phase == UiInput::kTap || phase == UiInput::kDoubleTap || phase == UiInput::kHeldReleased ||
         phase == UiInput::kPanReleased;
}

const char* keyOf(const UiPopupButton& record) { return record.labelKey.c_str(); }
} // namespace

// The index is checked against kPerks, the request's capacity, and not against m_perkCount. An
// index outside it gives 0, the value for no perk.
int32_t OP_Popup::getSelectedPerk() const {
  const int32_t index = m_selectedIndex;
  return index >= 0 && index < int32_t(UiPopupRequest::kPerks) ? m_slots[0].request.perkIds[index] : 0;
}

// Returns every family to an unbound state so that the next layout can bind from scratch. The perk
// rows go first, while the list that refers to them can still be emptied.
void OP_Popup::releaseButtons() {
  destroyPerkRows();
  const auto release = [](UiButton& button) {
    button.setShown(false);
    button.setControl(nullptr);
    // the label pointed into the request that has gone
    button.setText(nullptr, false);
  };
  for (UiButton& button : m_perkButtons) release(button);
  for (UiButton& button : m_arrowButtons) release(button);
  for (UiButton& button : m_largeButtons) release(button);
  for (UiButton& button : m_squareButtons) release(button);
  for (UiButton& button : m_shopButtons) release(button);
  for (UiButton& button : m_plainButtons) release(button);
  // The extra lines exist only on the large buttons, so the lambda, which takes a plain UiButton,
  // cannot clear them.
  for (UiButtonPopupLarge& button : m_largeButtons) button.setSecondLine(nullptr, false), button.setThirdLine(nullptr, false);
  // A zero count makes that family's poll return at once, so released buttons are not updated.
  m_plainButtonCount = 0, m_shopButtonCount = 0, m_noShopButton = 1, m_squareButtonCount = 0, m_largeButtonCount = 0;
  m_perkCount = 0;
}

// Does nothing when there are no rows, so it can be called again after the rows have gone.
void OP_Popup::destroyPerkRows() {
  if (m_perkRowCount == 0) return;
  // The list must let go of the rows before they are destroyed, or it would be left holding
  // pointers to freed memory.
  m_list.reset();
  m_list.setExtraControls(0, nullptr);
  for (int32_t i = 0; i < m_perkRowCount; ++i) {
    UiButton* row = m_perkRows[i];
    // The memory goes back to the page's allocator, so the destructor is run by hand; a delete
    // expression would return it to the wrong heap.
    row->~UiButton();
    getAllocator()->deallocate(row);
    m_perkRows[i] = nullptr;
  }
  m_perkRowCount = 0;
}

void OP_Popup::preUpdate() {
  OverlayPage::preUpdate();
  // Input counts only in the active state, so a touch during the intro or outro reaches no
  // callback.
  if (getState() != kActive || m_slots[0].inUse == 0) return;
  if (m_list.update() >= 0) return;  // a tapped row
  // Short-circuiting lets at most one of these families answer in a frame: once a callback has
  // run, the later families are not even updated. Moving a call changes which family wins.
  if (pollPlain() || pollShop() || pollLarge() || pollSquare()) return;
  pollCarousel();
}

// The shared path of a press: log it if asked, complete the answer, let the callback write its
// wishes into it, then carry them out. The record is passed by address and belongs to the front
// request, so a callback must not keep the pointer beyond that request.
void OP_Popup::press(const UiPopupButton& record, UiPopupButtonAnswer& answer, bool report) {
  if (report) AnalyticsEvents::logDialogResponse(keyOf(record), m_slots[0].request.textKey);
  answer.record = &record;
  // Without perks the field keeps its default, so a callback can't mistake a leftover selection
  // for a choice.
  if (m_perkCount != 0) answer.carouselIndex = m_selectedIndex;
  record.callback(&answer);
  applyAnswer(answer);
}

void OP_Popup::applyAnswer(const UiPopupButtonAnswer& answer) {
  Slot& front = m_slots[0];
  // The first close wins. If the front request is already answered when the callback returns, its
  // result stays and no second transition starts.
  if (answer.close != 0 && front.answered == 0) {
    // The answer state is complete before the transition starts, so whatever the transition
    // triggers finds the final result.
    front.answered = 1, front.cancelled = answer.flag, front.result = answer.result;
    transitionOff(-1, 1);
    if (answer.option1 != 0) {
      if (UiAudioCues* cues = UiAudioCues::get()) cues->playPopupCue268();
    }
  }
  // the menu moves even when the pop-up stays
  const int32_t back = answer.value1 != 0 && answer.pageIndex >= 0 ? answer.pageIndex
                       : (answer.option2 != 0 && answer.value0 >= 0 ? answer.value0 : -1);
  // value1 with pageIndex takes precedence over option2 with value0. With value1 = 1, pageIndex =
  // -1, option2 = 1 and value0 = 2, the first pair fails on its negative page and back becomes 2.
  // If both pairs fail it is -1 and the history is left alone.
  MenuPageHistory& pages = MenuPageHistory::instance();
  if (back >= 0 && pages.isInHistory(back)) (void)pages.popPage(back);
}

bool OP_Popup::pollPlain() {
  if (m_plainButtonCount == 0) return false;
  for (UiButtonDefault& button : m_plainButtons) {
    // The id reported by the button, not its place in the loop, selects the record.
    const int32_t id = button.update();
    if (id < 0 || id > 2) continue;
    const UiPopupButton& record = m_slots[0].request.buttons[id];
    // A press on an unused record or one without a callback is passed over, and the remaining
    // buttons still get their turn.
    if (!isActive(record)) continue;
    UiPopupButtonAnswer answer;
    answer.item = UiPopupButtonAnswer::packItem(record.data[0], record.data[1]);
    press(record, answer, true);
    return true;
  }
  return false;
}

bool OP_Popup::shopCardTapped(int32_t card, const UiTouch* touch) const {
  const uint32_t cards[3] = {PopupChild::kShopItemLeft, PopupChild::kShopItemMiddle, PopupChild::kShopItemRight};
  if (touch == nullptr) return false;
  // The cast gives null both for a missing child and for a control of another type, and either way
  // the card counts as not tapped.
  const auto* item = dynamic_cast<const UiControlPopupShopItem*>(getChild(cards[card]));
  const UiControl* panel = item != nullptr ? item->getChild(UiControlPopupShopItem::kPanelBackground) : nullptr;
  // where the touch began and where it ended must both lie on the card
  return panel != nullptr && panel->hitTest(touch->startPosition.x, touch->startPosition.y) &&
         panel->hitTest(touch->position.x, touch->position.y);
}

bool OP_Popup::pollShop() {
  if (m_shopButtonCount == 0) return false;
  const UiPopupRequest& front = m_slots[0].request;
  UiTouch touch;
  const UiInput* input = getInput();
  // The touch is looked up once and then tested against all three cards. With kFlagNoShopTap set
  // there is no lookup, and only the buttons themselves respond.
  const bool tapped = input != nullptr && (front.flags & kFlagNoShopTap) == 0 &&
                      input->findTouchOfPhases(kShopTapPhases, 4, touch, true);
  for (int32_t i = 0; i < 3; ++i) {
    int32_t id = m_shopButtons[i].update();
    // The button's own press comes first, and the card is a larger target for the same offer. A
    // tap that starts and ends on the middle card with no button hit gives id 1, hence
    // offerButtons[1].
    if (id < 0 && shopCardTapped(i, tapped ? &touch : nullptr)) id = i;
    if (id < 0 || id > 2) continue;
    const UiPopupOfferButton& record = front.offerButtons[id];
    if (!isActive(record)) continue;
    UiPopupButtonAnswer answer;
    answer.item = UiPopupButtonAnswer::packItem(record.offerValues[0], record.offerValues[1]);
    // applyAnswer does not read value2; it is there for the callback.
    answer.value2 = 1;
    press(record, answer, true);
    return true;
  }
  return false;
}

bool OP_Popup::pollLarge() {
  if (m_largeButtonCount == 0) return false;
  for (int32_t n = 0; n < 2; ++n) {
    // Large buttons report 3 and 4, clear of the plain buttons' 0 to 2, so button 1 must report 4
    // to reach choiceButtons[1].
    if (m_largeButtons[n].update() != 3 + n) continue;
    const UiPopupChoiceButton& record = m_slots[0].request.choiceButtons[n];
    if (!isActive(record)) continue;
    UiPopupButtonAnswer answer;
    answer.value2 = 1;
    press(record, answer, true);
    return true;
  }
  return false;
}

bool OP_Popup::pollSquare() {
  if (m_squareButtonCount == 0) return false;
  for (UiButtonOverride& button : m_squareButtons) {
    const int32_t id = button.update();
    if (id < 0 || id > 1) continue;
    const UiPopupFlagButton& record = m_slots[0].request.flagButtons[id];
    if (!isActive(record)) continue;
    UiPopupButtonAnswer answer;
    // Toggling a square button is not logged as a dialog response.
    press(record, answer, false);
    // the partner's owner is told, and both show their state again: a radio pair
    const UiPopupFlagButton& partner = m_slots[0].request.flagButtons[1 - id];
    if (partner.used != 0 && !partner.callback.isEmpty()) {
      UiPopupButtonAnswer told;
      // valid = 0 lets the partner's callback tell this notice from a real press. It is called
      // directly and not through press, so nothing is logged and any close or page it asks for is
      // ignored.
      told.valid = 0;
      told.record = &partner;
      partner.callback(&told);
    }
    // The flags are read only after both callbacks have run, so the buttons show whatever state
    // those callbacks left in the request.
    for (int32_t n = 0; n < 2; ++n)
      if (m_slots[0].request.flagButtons[n].used != 0) m_squareButtons[n].setStateWord(m_slots[0].request.flagButtons[n].flag);
    return true;
  }
  return false;
}

// Handles three forms, chosen by the request's flags: a circular list, a single perk stepped by
// arrows, and otherwise a grid of perk buttons. If both flags are set, the list wins.
void OP_Popup::pollCarousel() {
  if (m_perkCount == 0) return;
  UiPopupRequest& front = m_slots[0].request;
  // Both arrows are updated before the form is known; the left one reports 0 and the right one 1.
  const int32_t left = m_arrowButtons[0].update();
  const int32_t right = m_arrowButtons[1].update();
  if ((front.flags & kFlagPerkList) != 0) {
    // the list is circular: a step past either end wraps
    if (m_list.getRowCount() == 0) return;
    if (left == 0) m_list.command(12, m_list.getCurrentItem() - 1);
    else if (right == 1) m_list.command(12, m_list.getCurrentItem() + 1);
    return;
  }
  if ((front.flags & kFlagPerkSteps) != 0) {
    // Stepping stops at the ends, unlike the list: with four perks the index stays within 0 to 3.
    if (left == 0 && m_selectedIndex > 0) --m_selectedIndex;
    else if (right == 1 && m_selectedIndex < m_perkCount - 1) ++m_selectedIndex;
    // The selection is mirrored into the request so that code holding only the request can read
    // it.
    front.tail[0] = m_selectedIndex;
    UiTouch touch;
    const UiInput* input = getInput();
    const UiControl* icon = getChild(PopupChild::kSinglePerkIcon);
    if (input == nullptr || icon == nullptr || !input->findTouchOfPhases(kAnyTouchPhases, 7, touch, true)) return;
    if (!icon->hitTest(touch.startPosition.x, touch.startPosition.y)) return;
    if (touch.phase == UiInput::kPanning) {
      // Sliding off the icon disarms the touch, and panning back over it does not arm it again.
      if (!icon->hitTest(touch.startPosition.x + touch.movement.x, touch.startPosition.y + touch.movement.y)) m_perkTouchInside = 0;
    } else if (touch.phase >= UiInput::kPressing && touch.phase <= UiInput::kDoubleTap) {
      // This range test depends on the order of UiInput's phase values; reordering them changes
      // which phases arm the icon.
      m_perkTouchInside = 1;
    }
    const UiPopupButton& first = front.buttons[0];
    if (m_perkTouchInside == 0 || !completesPress(touch.phase) || first.callback.isEmpty()) return;
    // a tap on the perk acts as the first plain button, once
    m_perkTouchInside = 0;
    UiPopupButtonAnswer answer;
    press(first, answer, false);
    return;
  }
  for (int32_t k = 0; k < kPerkButtons; ++k) {
    if (m_perkButtons[k].update() != k) continue;
    // Angle 0 is the peak of the pulse, so a newly chosen perk starts at full size. Tapping the
    // selected perk again leaves its pulse running.
    if (k != m_selectedIndex) m_pulseAngle = 0.0f;
    m_selectedIndex = k;
    front.tail[0] = m_selectedIndex;
    return;
  }
}

void OP_Popup::layoutPerkButtons(float dt) {
  using namespace PopupChild;  // the markers as the screen names them
  m_pulseAngle += dt * readFloat(m_perkSelectedSpeed);
  // columns by perk count: the x marker of each button, then its row's y marker
  static const uint32_t kColumns[6][6] = {
      {kPerkPosX32},
      {kPerkPosX21, kPerkPosX22},
      {kPerkPosX31, kPerkPosX32, kPerkPosX33},
      {kPerkPosX21, kPerkPosX22, kPerkPosX21, kPerkPosX22},
      {kPerkPosX31, kPerkPosX32, kPerkPosX33, kPerkPosX21, kPerkPosX22},
      {kPerkPosX31, kPerkPosX32, kPerkPosX33, kPerkPosX31, kPerkPosX32, kPerkPosX33}};
  // Read in parallel with kColumns. For five perks the row index is 4: buttons 0 to 2 take X31,
  // X32 and X33 on Y1, and buttons 3 and 4 take X21 and X22 on Y2. Entries past the count are
  // zero-filled and are not read, as the loop stops at the count.
  static const uint32_t kRows[6][6] = {{kPerkPosY2},
                                       {kPerkPosY2, kPerkPosY2},
                                       {kPerkPosY2, kPerkPosY2, kPerkPosY2},
                                       {kPerkPosY1, kPerkPosY1, kPerkPosY2, kPerkPosY2},
                                       {kPerkPosY1, kPerkPosY1, kPerkPosY1, kPerkPosY2, kPerkPosY2},
                                       {kPerkPosY1, kPerkPosY1, kPerkPosY1, kPerkPosY2, kPerkPosY2, kPerkPosY2}};
  if (m_perkCount <= 0) return;
  // A count above six uses the six-button layout, which keeps the index inside both tables.
  const int32_t layout = std::min(m_perkCount, kPerkButtons) - 1;
  for (int32_t k = 0; k <= layout; ++k) placePerkButton(k, getChild(kColumns[layout][k]), getChild(kRows[layout][k]));
}

void OP_Popup::placePerkButton(int32_t index, UiControl* xMarker, UiControl* yMarker) {
  UiControlButton* control = m_perkButtons[index].getControl();
  if (control == nullptr) return;
  // The x comes from one marker and the y from another, which lets a few markers serve every
  // count. A missing marker gives 0 on its axis.
  const KtMatrix4* xAt = xMarker != nullptr ? xMarker->getNodeWorldMatrix(0) : nullptr;
  const KtMatrix4* yAt = yMarker != nullptr ? yMarker->getNodeWorldMatrix(0) : nullptr;
  // unit axes on the marker; the selected perk swells and shrinks with the pulse
  const float scale = index == m_selectedIndex
                          ? 1.0f + (readFloat(m_perkSelectedScale) - 1.0f) * std::fabs(std::cos(m_pulseAngle))
                          : 1.0f;
  // With a selected scale of 1.2, the size is 1.2 at angle 0 and falls to 1.0 at a quarter turn.
  // The absolute cosine keeps it from dropping below 1.0.
  KtMatrix4 placed;
  placed.col[0].x = scale, placed.col[1].y = scale, placed.col[2].z = scale;
  placed.col[3].x = xAt != nullptr ? xAt->col[3].x : 0.0f;
  placed.col[3].y = yAt != nullptr ? yAt->col[3].y : 0.0f;
  placed.col[3].z = 0.0f;
  control->setOverrideName("DefaultPosition");
  control->setMatrix(placed);
}

void OP_Popup::fillItemRow(const UiPopupOfferButton& record) {
  using namespace PopupChild;  // the row as the screen names it
  UiControl* text = getChild(kItemText);
  UiControl* pill = getChild(kItemPill);
  UiControl* price = getChild(kItemPrice);
  UiControl* resource = getChild(kItemResourceIcon);
  UiControl* icon = getChild(kMidIcon);
  const auto show = [](UiControl* control, bool shown) {
    if (control != nullptr) control->setShown(shown ? 1 : 0);
  };
  // The record's own texts and textures are the starting values; the catalogue branch below
  // replaces them for packs.
  const char* name = record.secondLabel.c_str();
  const char* texture[3] = {record.textures[0], record.textures[1], record.textures[2]};
  const char* iconName = reinterpret_cast<const char*>(record.word);
  bool priced = true;
  int32_t currency = record.offerValues[3] != 0 ? StoreCatalogue::kGems : StoreCatalogue::kStars;
  // Here offerValues[1] is a catalogue pack, and its price, icon and currency come from the store.
  // Otherwise offerValues[4] is the price, and a non-zero offerValues[3] selects gems over stars.
  if (record.offerFlags[1] == 0) {
    const StoreCatalogue store;
    const int32_t pack = record.offerValues[1];
    const StoreItemInfo info = store.makeItemInfo(UiCommon::getLeadPlayer(), pack);
    UiCommon::formatValue(m_itemPriceText, sizeof(m_itemPriceText), info.price, info.currency);
    // A non-zero offerByte keeps the record's own label, though the icon still comes from the
    // catalogue.
    if (record.offerByte == 0) name = store.getPackName(pack, -1);
    store.getPackIcon(pack, -1, &texture[0], &texture[1], &texture[2]);
    iconName = UiCommon::getDefaultDummyName();
    currency = info.currency;
  } else {
    UiCommon::formatInteger(m_itemPriceText, sizeof(m_itemPriceText), uint32_t(record.offerValues[4]));
    // A price of 0 hides the pill, the price and the currency icon. The catalogue branch leaves
    // priced true whatever the amount.
    priced = record.offerValues[4] != 0;
  }
  if (text != nullptr) text->setText(name != nullptr ? name : "", false), text->setShown(1);
  show(pill, priced);
  if (price != nullptr) price->setText(m_itemPriceText, false), price->setShown(priced ? 1 : 0);
  // In any other currency the price still shows, but without an icon, since only stars and gems
  // have one here.
  const bool known = currency == StoreCatalogue::kStars || currency == StoreCatalogue::kGems;
  if (resource != nullptr && known) resource->setOverrideName(currency == StoreCatalogue::kGems ? "StarsAndGems.Gems" : "StarsAndGems.Stars");
  show(resource, priced && known);
  if (icon != nullptr) {
    icon->setOverrideName(iconName);
    icon->setTextureParams(texture[0], texture[1], texture[2]);
    icon->setShown(1);
  }
}

void OP_Popup::setOfferTimeText(int32_t offer) {
  // Zero-filled so that, with no UiCommon instance, the TIME tag is replaced by empty text and not
  // by stray bytes.
  char timeLeft[16] = {};
  if (const UiCommon* common = UiCommon::instance()) common->formatOfferTimeLeft(offer, timeLeft, int32_t(sizeof(timeLeft)));
  UiCommon::substitutePlaceholder(UiCommon::localised("lng_offer_expiery"), KtHash::djb2("TIME"), timeLeft, m_offerTimeText,
                                  int32_t(sizeof(m_offerTimeText)));
  // The control keeps the pointer it is given, so the text lives in a member and each call
  // overwrites the previous one.
  if (UiControl* timer = getChild(PopupChild::kOfferTextTimer)) timer->setText(m_offerTimeText, false), timer->setShown(1);
}
