// UiPopupPost: the requester's builder of one pop-up request on the stack. It fills the request
// in the catalogue's terms (buttons, prices, offers, choices, placeholders, markup) and posts it
// as "UiMessageTriggerPopup" once, at post() or at the end of its scope.
#pragma once

#include "ui/framework/ui_requests.h"

#include <cstddef>
#include <cstdint>

// A button's callback: one of the requester's steps, or a caller's (null: none).
struct UiPopupCallbackArg {
  UiPopupCallbackArg(const UiPopupButtonCallback* callback) {  // NOLINT: callers pass either form
    if (callback != nullptr) this->callback = *callback;
  }
  UiPopupCallbackArg(const UiPopupButtonCallback& callback) : callback(callback) {}  // NOLINT
  UiPopupCallbackArg(std::nullptr_t) {}                                               // NOLINT
  UiPopupButtonCallback callback;
};

// The step of object as a button callback.
template <class C>
UiPopupButtonCallback step(C* object, void (C::*function)(UiPopupButtonAnswer*)) {
  return UiPopupButtonCallback::fromMember(object, function);
}

class UiPopupPost {
public:
  static constexpr const char* kBodyStyle = "{s:pop_up_body_text}";
  static constexpr const char* kBoldStyle = "{s:pop_up_body_bold}";

  UiPopupPost(int32_t priority, const char* textKey, const UiPopupUpdateCallback* update, int32_t param0, int32_t param1,
              int32_t param2, uint8_t argumentFlag = 1);
  ~UiPopupPost() { post(); }
  UiPopupPost(const UiPopupPost&) = delete;
  UiPopupPost& operator=(const UiPopupPost&) = delete;

  UiPopupPost& kind(int32_t contentKind) { return request.contentKind = contentKind, *this; }
  UiPopupPost& flags(uint32_t flags) { return request.flags |= flags, *this; }
  UiPopupPost& markup();
  UiPopupPost& closeCallback(UiPopupCallbackArg callback) { return request.secondCallback = callback.callback, *this; }
  // The value a notice shows (a shortfall).
  UiPopupPost& value(int32_t value) { return request.payload[0] = value, *this; }
  // Every "[name]" tag of the text becomes text.
  UiPopupPost& placeholder(const char* name, const char* text);
  UiPopupPost& placeholder(uint32_t nameHash, const char* text);
  // option1 1 marks the default button; option0 the other flag byte.
  UiPopupPost& button(uint32_t slot, int32_t style, const char* labelKey, UiPopupCallbackArg callback, bool isDefault = false,
                      uint8_t option0 = 0);
  // The button's price (value0 as f32 bits) and currency (value1: 0 Stars, 1 gems).
  UiPopupPost& price(uint32_t slot, float price, int32_t currency);
  UiPopupPost& data(uint32_t slot, int32_t data0, int32_t data1);
  // An offer button: offerValues 0-2 hold the pack's category, row and display kind.
  UiPopupPost& offer(uint32_t slot, int32_t style, const char* labelKey, UiPopupCallbackArg callback, int32_t category = -1,
                     int32_t row = -1, int32_t display = -1, float price = 0.0f, int32_t currency = 3);
  UiPopupPost& offerNote(uint32_t slot, const char* noteKey);
  UiPopupPost& choice(uint32_t slot, const char* title, const char* subtitle, const char* note, const char* icon,
                      UiPopupCallbackArg callback);
  // Posts once; later calls do nothing.
  void post();

  UiPopupRequest request;

private:
  bool m_posted = false;
};
