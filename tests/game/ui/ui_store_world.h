// The store of the UI's store tests: eleven item types, liveries, a perk booster of seven, the
// licence categories and eight packs (a timed welcome pack, gems, the booster, an upsold livery,
// three licences, one hidden) over the UI's small world.
#pragma once

#include "ui_test_world.h"

#include <string>

constexpr const char* kSinceOffer = "sinceOfferTicbbp";  // its djb2 names the "OfferCreated" base
constexpr const char* kSinceSave = "sinceFirstPlay";     // and this the "SaveCreated" base

// A booster that gives perks 11 to 17: each unlocked and announced, as the perk draw does.
class SevenPerkBooster : public UiTestStoreServices {
public:
  void openBooster(Player* player, int32_t) override {
    for (int32_t id = 11; id <= 17; ++id) {
      (void)player->profile->unlocks.addItem(kUnlockPerks, id, 1);
      struct {
        MessageRecord header;
        Player* player;
        int32_t perk;
      } message{{}, player, id};
      MessageSystem::get()->post(&message.header, "PERKACQUIRED", sizeof(message));
    }
  }
};

class UiStore : public UiTestWorld {
protected:
  void SetUp() override {
    UiTestWorld::SetUp();
    storeServices = &booster;
    storeTypes();
    collection("kart_liveries", "KartLivery", {"kartA", "kartB"});
    collection("unlocks.perks.boosters", "PerkBooster", {"Seven"});
    collection("store.__categories", "Category", {"C0", "C1", "C2", "C3", "C4", "C5", "C6", "Licences"});
    collection("store.list", "Pack", {"WelcomePack", "Gems500", "Perks7", "KartA", "KartAUpsold", "LicenceA", "LicenceB", "Hidden"});
    const std::string welcome = instance("store.list", "Pack", 0);
    collection(welcome, "TimedSpecialOffer", {"Offer"});
    set(welcome + ".TimedSpecialOffer_0.timeBasedOn", kSinceOffer);
    set(welcome + ".TimedSpecialOffer_0.offerLengthInSeconds", "3600", GameValueCode::kInt);
    packPrice(0, 10, 0);
    packPrice(1, 500, 0);
    packItems(1, {{"KartLivery", "kartB"}});
    packPrice(2, 10, 0);
    packItems(2, {{"PerkBooster", "Seven"}});
    packPrice(3, 0, 20);
    packItems(3, {{"KartLivery", "kartA"}});
    pack(3, {{"upsell", "KartAUpsold", GameValueCode::kString}});
    packPrice(4, 0, 30);
    packItems(4, {{"KartLivery", "kartB"}});
    for (int slot : {5, 6, 7}) pack(slot, {{"category", "Licences", GameValueCode::kString}, {"visible", slot != 7 ? "true" : "false", GameValueCode::kBool}});
    packPrice(5, 0, 25);
    packPrice(6, 0, 15);
    packPrice(7, 0, 5);
    build();
  }
  SevenPerkBooster booster;
};
