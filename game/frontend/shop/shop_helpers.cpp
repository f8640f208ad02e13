// The shop's shared look-ups.
#include "frontend/shop/shop_helpers.h"

#include "framework/database/database_rows.h"
#include "framework/database/event_database_entries.h"
#include "framework/game_module.h"
#include "framework/store_catalogue.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_control.h"
#include "world/locale/kt_locale_module.h"

namespace shop_helpers {
namespace {
int32_t g_languageOverride = -1;
} // namespace

Player* leadPlayer() { return UiCommon::getLeadPlayer(); }

int32_t languageIndex() {
  if (g_languageOverride >= 0) return g_languageOverride;
  GameModule* game = GameModule::getInstance();
  KtLocaleModule* locale = game != nullptr ? game->getKtLocaleModule() : nullptr;
  return locale != nullptr ? locale->getLanguageIndex() : 0;
}

void setLanguageOverride(int32_t index) { g_languageOverride = index; }

bool usesSmallStickerText(int32_t language) {
  return language == 2 || language == 3 || language == 5 || language == 7 || language == 8;
}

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
