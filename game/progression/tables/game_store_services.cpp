// The game's store services over the UI common services, the UI cues and the perk draws.
#include "progression/tables/game_store_services.h"

#include "framework/database/driver_database_entries.h"
#include "progression/tables/perk_rarity_table.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"

bool GameStoreServices::isOfferActive(int32_t pack) const {
  const UiCommon* common = UiCommon::instance();
  return common != nullptr && common->isOfferActive(pack);
}

bool GameStoreServices::hasServerTime() const {
  const UiCommon* common = UiCommon::instance();
  return common != nullptr && common->hasServerTime();
}

int32_t GameStoreServices::getServerTime() const {
  const UiCommon* common = UiCommon::instance();
  return common != nullptr ? common->getServerTime() : 0;
}

const char* GameStoreServices::localise(const char* key) const {
  const char* text = UiCommon::localised(key != nullptr ? key : "");
  return text != nullptr ? text : "";
}

const char* GameStoreServices::getDriverName(const DriverInfoDatabaseEntry* driver) const {
  return driver != nullptr ? driver->getNameKey(0) : "";
}

const char* GameStoreServices::getDriverDescription(const DriverInfoDatabaseEntry* driver) const {
  const UiCommon* common = UiCommon::instance();
  const char* text = common != nullptr ? common->getDriverDescription(driver) : nullptr;
  return text != nullptr ? text : "";
}

const char* GameStoreServices::getImageFolder(int32_t category) const {
  const char* folder = UiCommon::getImageFolder(category);
  return folder != nullptr ? folder : "";
}

const char* GameStoreServices::getSilhouetteName(int32_t category) const {
  const char* name = UiCommon::getSilhouetteName(category);
  return name != nullptr ? name : "";
}

void GameStoreServices::playPurchaseCue() {
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playPurchase();
}

void GameStoreServices::openBooster(Player* player, int32_t boosterRow) {
  if (perks != nullptr) perks->openBooster(player, boosterRow);
}

void GameStoreServices::onItemsGranted() {
  if (s_itemsGranted != nullptr) s_itemsGranted();
}
