// Filling and posting one pop-up request.
#include "ui/framework/ui_popup_post.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"

#include <cstring>

// Gathers one pop-up request piece by piece and hands it to the message bus a single time. The
// constructor sets up the request, the chained calls write into it by button slot, and post()
// sends it, called by hand or by the destructor. price(), data(), offer() and offerNote() ignore a
// slot above 2, and choice() one above 1.
UiPopupPost::UiPopupPost(int32_t priority, const char* textKey, const UiPopupUpdateCallback* update, int32_t param0,
                         int32_t param1, int32_t param2, uint8_t argumentFlag)
    : request(priority, textKey, update, param0, param1, param2, argumentFlag) {}

UiPopupPost& UiPopupPost::markup() {
  request.bodyStyle = kBodyStyle;
  request.boldStyle = kBoldStyle;
  return *this;
}

UiPopupPost& UiPopupPost::placeholder(const char* name, const char* text) { return placeholder(KtHash::djb2(name), text); }

UiPopupPost& UiPopupPost::placeholder(uint32_t nameHash, const char* text) {
  // A failed substitution is only logged; the chain goes on and the pop-up is still posted.
  if (request.formatText(nameHash, text) != 0) KtLog::outputArgs("GAME", "UiPopupPost: no memory for the text of %s\n", request.textKey);
  return *this;
}

UiPopupPost& UiPopupPost::button(uint32_t slot, int32_t style, const char* labelKey, UiPopupCallbackArg callback, bool isDefault,
                                 uint8_t option0) {
  // The pointer leads to this call's own parameter, so it is valid only until button() returns.
  request.addButton(slot, style, labelKey, &callback.callback, option0, isDefault ? 1 : 0);
  return *this;
}

UiPopupPost& UiPopupPost::price(uint32_t slot, float price, int32_t currency) {
  if (slot > 2) return *this;
  // value0 carries the float's bit pattern, not a rounded number: 1.0f is stored as 0x3F800000.
  std::memcpy(&request.buttons[slot].value0, &price, sizeof(price));
  request.buttons[slot].value1 = currency;
  return *this;
}

UiPopupPost& UiPopupPost::data(uint32_t slot, int32_t data0, int32_t data1) {
  if (slot > 2) return *this;
  request.buttons[slot].data[0] = data0;
  request.buttons[slot].data[1] = data1;
  return *this;
}

UiPopupPost& UiPopupPost::offer(uint32_t slot, int32_t style, const char* labelKey, UiPopupCallbackArg callback, int32_t category,
                                int32_t row, int32_t display, float price, int32_t currency) {
  if (slot > 2) return *this;
  UiPopupOfferButton button;
  // Assigns just the plain-button part of the offer; offerValues are set separately below.
  static_cast<UiPopupButton&>(button) = UiPopupButton(style, labelKey, &callback.callback, 1, 0, 0, 0);
  button.offerValues[0] = category;
  button.offerValues[1] = row;
  button.offerValues[2] = display;
  std::memcpy(&button.value0, &price, sizeof(price));
  button.value1 = currency;
  request.setOfferButton(slot, button);
  return *this;
}

UiPopupPost& UiPopupPost::offerNote(uint32_t slot, const char* noteKey) {
  // Use after offer() on the same slot, since offer() stores a newly built button.
  if (slot > 2 || noteKey == nullptr) return *this;
  uiLocalise(noteKey, request.offerButtons[slot].secondLabel);
  (void)request.offerButtons[slot].secondLabelKey.assign(noteKey);
  return *this;
}

UiPopupPost& UiPopupPost::choice(uint32_t slot, const char* title, const char* subtitle, const char* note, const char* icon,
                                 UiPopupCallbackArg callback) {
  if (slot > 1) return *this;
  UiPopupChoiceButton button;
  button.used = 1;
  button.callback = callback.callback;
  button.titleKey = title;
  button.subtitleKey = subtitle;
  button.recommendationKey = note;
  button.iconName = icon;
  request.setChoiceButton(slot, button);
  return *this;
}

void UiPopupPost::post() {
  if (m_posted) return;
  // Set before the bus is looked up, so a request without a bus is dropped after one log line and
  // the destructor does not try again.
  m_posted = true;
  MessageSystem* bus = MessageSystem::get();
  if (bus == nullptr) {
    KtLog::outputArgs("GAME", "UiPopupPost: no message bus for %s\n", request.textKey != nullptr ? request.textKey : "a pop-up");
    return;
  }
  uiPostRequest(*bus, request);
}
