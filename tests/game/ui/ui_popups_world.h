// The pop-up tests' world: each request op_popup's queue receives written as one line, and the
// values the catalogue reads, with a caller whose button and update callbacks a request can carry.
#pragma once

#include "ui_test_world.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

// "P<priority> k<kind> p<p0>,<p1>,<p2> f<flags> <key> [+update] [+close] | buttons | offers | choices"; a button
// is "<style>:<key>" with "*" when default, "!" when disabled and "$<price><s|g>" when priced.
inline std::string describe(const UiPopupRequest& r) {
  char head[160];
  std::snprintf(head, sizeof(head), "P%d k%d p%d,%d,%d f%x %s", r.priority, r.contentKind, r.param0, r.param1, r.param2, r.flags,
                r.textKey != nullptr ? r.textKey : "-");
  std::string out = head;
  if (!r.updateCallback.isEmpty()) out += " +update";
  if (!r.secondCallback.isEmpty()) out += " +close";
  if (r.bodyStyle != nullptr) out += " +markup";
  const auto button = [](const UiPopupButton& b) {
    std::string text = " " + std::to_string(b.style) + ":" + (b.labelKey.c_str()[0] != '\0' ? b.labelKey.c_str() : "-");
    if (b.option1 != 0) text += "*";
    if (b.flagA == 0) text += "!";
    float price = 0.0f;
    std::memcpy(&price, &b.value0, sizeof(price));
    if (price > 0.0f) text += "$" + std::to_string(static_cast<int>(price)) + (b.value1 == 0 ? "s" : "g");
    return text;
  };
  out += " |";
  for (const UiPopupButton& b : r.buttons)
    if (b.used != 0) out += button(b);
  bool offers = false;
  for (const UiPopupOfferButton& b : r.offerButtons)
    if (b.used != 0) out += (offers ? "" : " | offers"), out += button(b), offers = true;
  for (const UiPopupChoiceButton& b : r.choiceButtons)
    if (b.used != 0) out += std::string(" | choice ") + b.titleKey;
  return out;
}

class UiPopups : public UiTestWorld {
protected:
  void SetUp() override {
    UiTestWorld::SetUp();
    set("unlocks.parameters.costSpecialEventCreate", "12", GameValueCode::kInt);
    set("unlocks.parameters.costSpecialEventTimerSkip", "8", GameValueCode::kInt);
    set("tutorials.gemsToAwardOnRate", "5", GameValueCode::kInt);
    build();
    tutorials.markDone(12);  // a driver besides Default was unlocked
  }
  // The one request the operation posted.
  std::string posted(const std::function<void()>& operation) {
    popups.received.clear();
    popups.queue.clear();
    operation();
    if (popups.received.size() != 1) return "posted " + std::to_string(popups.received.size());
    return describe(*popups.received[0]);
  }
  UiPopupButtonCallback caller = UiPopupButtonCallback::fromMember(this, &UiPopups::callerStep);
  UiPopupUpdateCallback callerUpdate = UiPopupUpdateCallback::fromMember(this, &UiPopups::callerTick);
  void callerStep(UiPopupButtonAnswer* answer) { ++callerCalls, answer->close = 1; }
  void callerTick(float, UiPopupUpdateAnswer*) {}
  int callerCalls = 0;
};
