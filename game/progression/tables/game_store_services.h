// The store services of the running game: offer timing, server time, texts and images from the
// UI common services, the purchase cue, boosters opened by the unlock system's perk draws, and
// the play-assist page told of granted items.
#pragma once

#include "framework/store_services.h"

class PerkRarityTable;

class GameStoreServices : public StoreServices {
public:
  bool isOfferActive(int32_t pack) const override;
  bool hasServerTime() const override;
  int32_t getServerTime() const override;
  const char* localise(const char* key) const override;
  const char* getDriverName(const DriverInfoDatabaseEntry* driver) const override;
  const char* getDriverDescription(const DriverInfoDatabaseEntry* driver) const override;
  const char* getImageFolder(int32_t category) const override;
  const char* getSilhouetteName(int32_t category) const override;
  void playPurchaseCue() override;
  void openBooster(Player* player, int32_t boosterRow) override;
  // The play-assist page shows a newly owned assist's look and price at once.
  void onItemsGranted() override;

  // What the front end does with granted items (its play-assist page refreshes); its menu page
  // manager installs it as it is made. Nothing before.
  using ItemsGrantedHook = void (*)();
  static void installItemsGrantedHook(ItemsGrantedHook hook) { s_itemsGranted = hook; }

  PerkRarityTable* perks = nullptr;

private:
  static inline ItemsGrantedHook s_itemsGranted = nullptr;
};
