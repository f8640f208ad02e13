// The driver pages' shared helpers.
#include "frontend/driver_pages.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "overlays/op_driver_panel.h"
#include "overlays/op_driver_portrait.h"
#include "overlays/overlay_page_manager.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_control.h"
#include "ui/framework/ui_requests.h"
#include "framework/save/save_system.h"

namespace driver_pages {
// The cast is unchecked: it relies on the manager holding an OP_DriverPanel under kDriverPanel. A
// null overlay stays null through the cast, so callers test the result.
OP_DriverPanel* panel() {
  return static_cast<OP_DriverPanel*>(OverlayPageManager::get().getOverlay(OverlayPageManager::kDriverPanel));
}

OP_DriverPortrait* portrait() {
  return static_cast<OP_DriverPortrait*>(OverlayPageManager::get().getOverlay(OverlayPageManager::kDriverPortrait));
}

void showPageFurniture(const char* titleKey) {
  // Static storage keeps the ids valid after the call, whatever the overlay does with the pointer.
  // The count passed below must match the array.
  static const int32_t kButtons[2] = {kBackButton, kShopButton};
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.showTitle(titleKey);
  overlays.showHelpButtons(kButtons, 2);
  overlays.showOverlay(OverlayPageManager::kCurrency);
}

// The request goes out over the message bus and nothing is returned, so without a bus the call
// does nothing and the caller is not told.
void openShop(int32_t category) {
  UiShopRequest request(category, 0, 0, 0, 0);
  if (MessageSystem* bus = MessageSystem::get()) uiPostRequest(*bus, request);
}

void showHint(const char* textKey, const KtVector4* a, const KtVector4* b, uint8_t pointer, int32_t arrow) {
  OverlayPageManager::get().showHelpHint(textKey, a, b, pointer, arrow, 1, -1, 0, 0, kHintLayer);
}

const KtVector4* anchorOf(UiControl* control, int32_t node) {
  return control != nullptr ? control->getNodeScreenPosition(node, false) : nullptr;
}

float readNumber(const GameValueEntry* entry) { return GameValueFloat::readEntryNumber(entry); }

// The null test must come first because entry->value is read directly. The number is the fallback
// handed to the boolean read, so an entry holding 0.5 counts as set.
bool readFlag(const GameValueEntry* entry) {
  // a number stands for a flag too: non-zero is set
  return entry != nullptr && GameValueBool::read(entry->value, GameValueFloat::readEntryNumber(entry) != 0.0f);
}

// Never returns null, so the result can go straight to string code; a missing text and an empty
// one look the same to the caller.
const char* readText(const GameValueEntry* entry) {
  const char* text = GameValueString::readEntry(entry);
  return text != nullptr ? text : "";
}

// A result of 0 can also mean that UiCommon is absent, which callers cannot tell from a stored 0.
int32_t viewedDriver() {
  const UiCommon* common = UiCommon::instance();
  return common != nullptr ? common->selectedDriver : 0;
}

int32_t chosenDriver() {
  const UiCommon* common = UiCommon::instance();
  return common != nullptr ? common->committedDriver : 0;
}

// Changes the selection only; committedDriver, which chosenDriver reads, stays as it was. Without
// UiCommon the new value is dropped.
void setViewedDriver(int32_t driver) {
  if (UiCommon* common = UiCommon::instance()) common->selectedDriver = driver;
}

void saveProfile() {
  if (SaveSystem* saves = SaveSystem::get()) saves->save();
}
} // namespace driver_pages
