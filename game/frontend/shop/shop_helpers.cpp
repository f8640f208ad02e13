// The shop's shared look-ups.
#include "frontend/shop/shop_helpers.h"

#include "framework/database/database_rows.h"
#include "framework/database/event_database_entries.h"
#include "framework/store_catalogue.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_control.h"

namespace shop_helpers {
// Finds the shop's lead player and a track pack's country flag, and forwards display calls to
// child controls, doing nothing when the child is null so that callers need no checks of their
// own.
Player* leadPlayer() { return UiCommon::getLeadPlayer(); }

// Goes from pack item to track row, then through the track's base to its country. The returned
// text belongs to the country's entry, so callers must not free it.
const char* trackFlagName(int32_t packRow, int32_t item) {
  const int32_t trackRow = StoreCatalogue().getItemRowIndex(packRow, item);
  const TrackDatabaseEntry* track = databaseRow<TrackDatabaseEntry>(trackRow);
  if (track == nullptr || track->base == nullptr || track->base->country == nullptr) return nullptr;
  return track->base->country->flagKey.c_str();
}

void show(UiControl* control, bool shown) {
  if (control != nullptr) control->setShown(shown ? 1 : 0);
}

void frame(UiControl* control, float seconds) {
  if (control != nullptr) control->setAnimationFrame(seconds);
}

void text(UiControl* control, const char* key, bool localise) {
  if (control != nullptr) control->setText(key, localise);
}

void look(UiControl* control, const char* overrideName) {
  if (control != nullptr) control->setOverrideName(overrideName);
}
} // namespace shop_helpers
