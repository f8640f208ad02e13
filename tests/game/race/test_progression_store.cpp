// The store catalogue over the unlock system: prices in gems and Stars under timed and dated
// offers, category lists and their layouts, the pack sold for an item, licence availability,
// ownership, purchase and grant of every item type, and the packs' "new" marks.
#include "unlock_race_records.h"

#include "framework/database/database.h"
#include "framework/gamevalues/game_value.h"
#include "framework/store_catalogue.h"
#include "framework/store_services.h"
#include "support/kt_capture_log.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_hash.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Offers running for the listed packs, a server time when set, products of the platform store,
// and the purchase cues and boosters counted.
class FixtureStore : public StoreProductTable {
public:
  // A pack's offer runs exactly when the test has put the pack into this set; the offer length in
  // the data plays no part here.
  bool isOfferActive(int32_t pack) const override { return offers.count(pack) != 0; }
  bool hasServerTime() const override { return serverTime; }
  int32_t getServerTime() const override { return now; }
  void playPurchaseCue() override { ++cues; }
  // The row is noted and nothing is opened, so a test sees that a booster was requested without
  // any perks arriving.
  void openBooster(Player*, int32_t row) override { boosters.push_back(row); }
  // The pointer returned leads into the member string and holds until the next call, so a test
  // must compare it before asking for another folder. The member is mutable because the interface
  // makes this method const.
  const char* getImageFolder(int32_t category) const override {
    folder = "folder" + std::to_string(category);
    return folder.c_str();
  }
  mutable std::string folder;
  std::set<int32_t> offers;
  bool serverTime = false;
  // This lies inside the 2020 to 2030 window that dated() writes, but it matters only while
  // serverTime is true.
  int32_t now = 1700000000;  // November 2023
  int cues = 0;
  std::vector<int32_t> boosters;
};

using Items = std::vector<std::pair<std::string, std::string>>;

// Fixture for the store tests: a small catalogue with one pack per rule, the shared unlock system
// above it and FixtureStore in the place of the platform's services.
class StoreTest : public UnlockRaceRecords {
protected:
  // The values are rows of "store.list", so kGemAndStar is Pack_0 and kBooster is Pack_23. The
  // order must match the list of names in SetUp. kPacks is 24, the number of packs and also the
  // first row that does not exist.
  enum Pack : int32_t {
    kGemAndStar, kStarOnly, kTimed, kTimedNoDiscount, kDated, kTimedAndDated, kDealBundle, kDeal, kLic3, kLic6, kLic7,
    kTwoStars, kRequireAll, kEvery, kExtras, kEnergy, kOutfit, kMode, kLicence, kPromo, kNewOne, kIapA, kIapB, kBooster, kPacks
  };

  void SetUp() override {
    UnlockRaceRecords::SetUp();
    for (uint32_t& cap : players->tables().caps) cap = 1000000;
    named("store.__types", "Type", {"KartLivery", "DriverLivery", "Track", "RaceMode", "Driver", "PerkBooster", "License", "StarPack",
                                    "GemPack", "PlayAssist", "Feature"});
    // The tests name categories by row: 0 is Cars, 1 Bundles, 2 Outfits and 4 Deals. No pack is
    // placed in Outfits, which gives the empty list one of the tests asks for.
    named("store.__categories", "Category", {"Cars", "Bundles", "Outfits", "Coins", "Deals"});
    named("store.__stickers", "Sticker", {"Hot", "New"});
    // The eight licences run from row 0 to row 7, so L7 is the last one, which has a rule of its
    // own in the availability test.
    named("unlocks.experience.licenses", "License", {"L0", "L1", "L2", "L3", "L4", "L5", "L6", "L7"});
    named("store.stars", "StarPacks", {"S100", "S250"});
    value("store.stars.StarPacks_0.stars", "100");
    value("store.stars.StarPacks_1.stars", "250");
    value("store.stars.StarPacks_0.loctag", "lng_s100");
    value("store.stars.StarPacks_0.desctag", "lng_s100_desc");
    value("store.stars.StarPacks_0.icon", "stars_icon");
    named("store.gems", "GemPacks", {"G50"});
    value("store.gems.GemPacks_0.gems", "50");
    named("unlocks.playassists", "PlayAssist", {"Boost"});
    named("unlocks.perks.boosters", "PerkBooster", {"Basic"});
    // Rows are what the profile stores: kartA is livery 0 and kartB livery 1.
    named("kart_liveries", "KartLivery", {"kartA", "kartB"});
    named("driver_liveries", "DriverLivery", {"suitA"});
    // The position of a name here is its pack's row, so a new pack has to be added at the same
    // place in the Pack enum.
    named("store.list", "Pack", {"GemAndStar", "StarOnly", "Timed", "TimedNoDiscount", "Dated", "TimedAndDated", "DealBundle", "Deal",
                                 "Lic3", "Lic6", "Lic7", "TwoStars", "RequireAll", "Every", "Extras", "Energy", "Outfit", "Mode",
                                 "Licence", "Promo", "NewOne", "IapA", "IapB", "Booster"});
    pack(kGemAndStar, 30, 500, {{"KartLivery", "kartA"}});
    value(row(kGemAndStar) + ".category", "Cars");
    value(row(kGemAndStar) + ".visible", "true");
    // This is the same livery as in the first pack but priced in Stars, so a search for kartA has
    // a choice to make, and buying this pack makes the other one owned.
    pack(kStarOnly, 0, 200, {{"KartLivery", "kartA"}});
    // The original price of 250 stands above the current 200, which makes the pack count as
    // discounted without any offer.
    value(row(kStarOnly) + ".Price_0.original_star", "250");
    pack(kTimed, 80, 100, {{"PlayAssist", "Boost"}});
    timed(kTimed, true);
    pack(kTimedNoDiscount, 0, 100, {{"PlayAssist", "Boost"}});
    timed(kTimedNoDiscount, false);
    pack(kDated, 0, 100, {{"PlayAssist", "Boost"}});
    dated(kDated);
    // This pack carries both kinds of offer, to show which of them decides the price.
    pack(kTimedAndDated, 0, 100, {{"PlayAssist", "Boost"}});
    timed(kTimedAndDated, true);
    dated(kTimedAndDated);
    pack(kDealBundle, 0, 10, {{"KartLivery", "kartB"}});
    shown(kDealBundle, "Deals", "Bundles");
    // The sticker is spelled in lower case here and "New" in the list, so the lookup has to ignore
    // case.
    value(row(kDealBundle) + ".sticker", "new");
    pack(kDeal, 0, 10, {{"KartLivery", "kartB"}});
    shown(kDeal, "Deals", "");
    pack(kLic3, 0, 10, {{"License", "L3"}});
    pack(kLic6, 0, 10, {{"License", "L6"}});
    pack(kLic7, 0, 10, {{"License", "L7"}});
    // Two star packs and a gem pack in one show that amounts are summed per currency, and that an
    // item's own type can differ from the pack's.
    pack(kTwoStars, 0, 10, {{"StarPack", "S100"}, {"StarPack", "S250"}, {"GemPack", "G50"}});
    pack(kRequireAll, 0, 10, {{"KartLivery", "kartA"}, {"KartLivery", "kartB"}});
    value(row(kRequireAll) + ".requireall", "true");
    pack(kEvery, 0, 10, {{"KartLivery", "kartA"}, {"KartLivery", "kartB"}});
    pack(kExtras, 0, 10, {{"GemPack", "G50"}});
    // Both extras are set on one pack, though a purchase is expected to pay just one of them.
    value(row(kExtras) + ".extraGems", "5");
    value(row(kExtras) + ".extraCoins", "7");
    pack(kEnergy, 0, 10, {{"Feature", "InfiniteEnergy"}});
    pack(kOutfit, 0, 10, {{"DriverLivery", "suitA"}});
    pack(kMode, 0, 10, {{"RaceMode", "Refuel"}});
    pack(kLicence, 0, 10, {{"License", "L3"}});
    // Both prices are 0, so a grant of this pack counts as a gift and not as a purchase.
    pack(kPromo, 0, 0, {{"StarPack", "S100"}});
    pack(kNewOne, 0, 10, {{"KartLivery", "kartB"}});
    shown(kNewOne, "Cars", "");
    value(row(kNewOne) + ".newByDefault", "true");
    value(row(kNewOne) + ".hasFemaleVersion", "true");
    value(row(kNewOne) + ".loctag", "lng_new");
    value(row(kNewOne) + ".locTagFemale", "lng_new_f");
    value(row(kNewOne) + ".iconFemale", "new_icon_f");
    value("kart_liveries.KartLivery_0.LocalisationName", "lng_kart_a");
    value("unlocks.playassists.PlayAssist_0.icon", "boost_icon");
    value("unlocks.playassists.PlayAssist_0.nameloctag", "lng_boost");
    pack(kIapA, 0, 0, {{"StarPack", "S250"}});
    pack(kIapB, 0, 0, {{"StarPack", "S100"}});
    pack(kBooster, 0, 10, {{"PerkBooster", "Basic"}});
    // The offer rows are declared before ready(), and the loop after it fills in their texts.
    rows(row(kIapA), "TimedSpecialOffer", 1);
    rows(row(kIapB), "TimedSpecialOffer", 1);
    ready();
    // Each pack's offer names the other pack, so following offers from IapA leads to IapB and back
    // again. The pricing must notice that loop.
    for (const auto& [pack, product, offer] : {std::tuple{kIapA, "prodA", "IapB"}, std::tuple{kIapB, "prodB", "IapA"}}) {
      text(row(pack) + ".Price_0.iapReferenceName", product);
      text(row(pack) + ".TimedSpecialOffer_0.offerPackId", offer);
    }
    // The database is filled from the finished values, so it comes after the texts above and
    // before the unlock system starts.
    database = std::make_unique<Database>(&KtMemorySystem::getDefault());
    database->load(values.get());
    startUnlocks();
    StoreServices::install(&services);
  }
  // The services are uninstalled first, because the installed pointer leads to a member of this
  // fixture. The rest comes down in the reverse of the order in which it was set up.
  void TearDown() override {
    StoreServices::install(nullptr);
    database.reset();
    UnlockRaceRecords::TearDown();
  }

  static std::string row(int32_t pack) { return "store.list.Pack_" + std::to_string(pack); }
  // Writes one row per name and puts the name into the row's "_metadata_" field. For "store.gems"
  // with G50, GemPacks_0 gets the name G50; the position in the list becomes the row number.
  void named(const std::string& path, const std::string& type, const std::vector<std::string>& names) {
    rows(path, type, static_cast<uint32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) value(path + "." + type + "_" + std::to_string(i) + "._metadata_", names[i]);
  }
  // A text value whatever it looks like, over the main layer.
  void text(const std::string& name, const char* content) {
    // This writes into the value database directly, so it can be used only after ready().
    ASSERT_EQ(values->setValue(GameValueDatabase::hashName(name.c_str()), GameValueCode::kString, content, GameValueDatabase::kDynamic), 0);
  }
  // Both prices are written even when they are 0, and the items keep the order given, since an
  // item's index is used later to ask for its icon, tag or row.
  void pack(int32_t pack, int gems, int stars, const Items& items) {
    rows(row(pack), "Price", 1);
    value(row(pack) + ".Price_0.gem", std::to_string(gems));
    value(row(pack) + ".Price_0.star", std::to_string(stars));
    rows(row(pack), "Item", static_cast<uint32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
      value(row(pack) + ".Item_" + std::to_string(i) + ".type", items[i].first);
      value(row(pack) + ".Item_" + std::to_string(i) + ".name", items[i].second);
    }
  }
  void timed(int32_t pack, bool discount) {
    rows(row(pack), "TimedSpecialOffer", 1);
    value(row(pack) + ".TimedSpecialOffer_0.offerLengthInSeconds", "3600");
    // Without a discount the field is left out altogether, so the offer can run and still have no
    // price of its own.
    if (discount) value(row(pack) + ".TimedSpecialOffer_0.discountPrice", "60");
  }
  // A window from 1 January 2020 to 1 January 2030 at 70.
  void dated(int32_t pack) {
    rows(row(pack), "DateSpecialOffer", 1);
    const std::string offer = row(pack) + ".DateSpecialOffer_0.";
    for (const char* date : {"starting_date", "ending_date"}) {
      value(offer + date + ".day", "1");
      value(offer + date + ".month", "1");
      // The first letter tells the two dates apart: "starting_date" gets 2020 and "ending_date"
      // gets 2030.
      value(offer + date + ".year", date[0] == 's' ? "2020" : "2030");
    }
    value(offer + "discount_price", "70");
  }
  void shown(int32_t pack, const char* category, const char* second) {
    value(row(pack) + ".visible", "true");
    value(row(pack) + ".category", category);
    // An empty second category leaves the field out, so the pack is listed under one category
    // alone.
    if (second[0] != '\0') value(row(pack) + ".secondcategory", second);
  }
  StoreCatalogue& store() { return unlocks->store; }
  PlayerProfile& profile() { return *lead->profile; }

  FixtureStore services;
  std::unique_ptr<Database> database;
};

TEST_F(StoreTest, PricesFollowCurrencyAndOffers) {
  // A case sets the pack, whether its timed offer runs and whether a server time exists. For
  // kTimedAndDated the timed offer is not running, yet the price stays 100 and not 70: having a
  // timed offer is enough to rule out the dated one.
  struct Case {
    int32_t pack;
    bool offer, serverTime;
    int32_t currency;
    float price;
    const char* why;
  } const cases[] = {
      {kGemAndStar, false, false, StoreCatalogue::kGems, 30, "a gem price makes a gem pack"},
      {kStarOnly, false, false, StoreCatalogue::kStars, 200, "a gem price of 0 lets Stars count"},
      {kTimed, false, false, StoreCatalogue::kGems, 80, "an offer that does not run"},
      {kTimed, true, false, StoreCatalogue::kGems, 60, "a running timed offer"},
      {kTimedNoDiscount, true, false, StoreCatalogue::kStars, 100, "an offer without a discount keeps the price"},
      {kDated, false, false, StoreCatalogue::kStars, 100, "a dated offer without a server time"},
      {kDated, false, true, StoreCatalogue::kStars, 70, "a dated offer in its window"},
      {kTimedAndDated, false, true, StoreCatalogue::kStars, 100, "a timed offer shuts out the dated ones"},
      {kPacks, false, false, StoreCatalogue::kNoCurrency, 0, "no such pack"},
  };
  for (const Case& c : cases) {
    // Offers are cleared for each case, so an offer from an earlier row cannot change the price of
    // a later one.
    services.offers.clear();
    if (c.offer) services.offers.insert(c.pack);
    services.serverTime = c.serverTime;
    EXPECT_EQ(store().getCurrencyKind(c.pack), c.currency) << c.why;
    EXPECT_FLOAT_EQ(store().getPrice(c.pack), c.price) << c.why;
  }
  services.offers = {kTimed};
  // The pack costs 80 gems or 100 Stars outside the offer; the one discount price of 60 replaces
  // either.
  EXPECT_EQ(store().getStarPrice(kTimed), 60u) << "both prices take the discount";
  EXPECT_TRUE(store().isPackOnOffer(kTimed));
  EXPECT_TRUE(store().isDiscounted(kStarOnly)) << "200 below the original 250";
  EXPECT_FALSE(store().isDiscounted(kGemAndStar));
  // The clock moves in front of the window before the server time is switched on, and the answer
  // -1 stands for no dated price.
  services.now = 1500000000;  // 2017, before the window
  services.serverTime = true;
  EXPECT_EQ(store().getDateOfferPrice(kDated), -1);
}

TEST_F(StoreTest, RealMoneyOffersFollowTheirPackOnceRoundALoop) {
  // The first number of a product is its current price and the second its original one, so prodA
  // at 1.99 below 2.99 is discounted.
  services.products = {{"prodA", {1.99f, 2.99f}}, {"prodB", {0.99f, 2.99f}}};
  EXPECT_EQ(store().getCurrencyKind(kIapA), StoreCatalogue::kRealMoney);
  EXPECT_FLOAT_EQ(store().getPrice(kIapA), 1.99f);
  EXPECT_FLOAT_EQ(store().getOriginalPrice(kIapA), 2.99f);
  EXPECT_TRUE(store().isDiscounted(kIapA));
  services.offers = {kIapA};
  EXPECT_FLOAT_EQ(store().getRealMoneyPrice(kIapA), 0.99f) << "the offer's pack prices it";
  // Passing true asks for the pack's own price and ignores the offer that is running.
  EXPECT_FLOAT_EQ(store().getRealMoneyPrice(kIapA, true), 1.99f);
  EXPECT_EQ(store().getOfferPackRow(kIapA), kIapB);
  // With both offers running the path is IapA, IapB, IapA. The search stops on reaching its
  // starting pack and falls back to that pack's own 1.99.
  services.offers = {kIapA, kIapB};
  KtCaptureLog log;
  EXPECT_FLOAT_EQ(store().getRealMoneyPrice(kIapA), 1.99f) << "back at the first pack: followed no further";
  EXPECT_TRUE(log.contains("lead back to pack")) << log.text();
  EXPECT_EQ(store().purchasePack(lead, kIapA), 1) << "the platform store sells it";
  // The purchase answers 1, but the 250 Stars in the pack are not paid out by this call.
  EXPECT_EQ(profile().experience.getResource(kStars), 0u);
  // The in-game gem price of this pack is 0, so once its product is gone the pack falls back to
  // Stars.
  services.products.clear();
  EXPECT_EQ(store().getCurrencyKind(kIapA), StoreCatalogue::kStars) << "a product the platform does not sell is in-game";
}

TEST_F(StoreTest, CategoryListsLayoutsAndStickers) {
  // The last argument is the row where the search starts. Passing the found pack's row plus one,
  // as below, walks through the category until -1 marks its end.
  StoreItemInfo first = store().getNextCategoryPack(lead, 4, 0);
  EXPECT_EQ(first.pack, kDealBundle);
  EXPECT_EQ(first.layout, 7) << "also in category row 1";
  // The sticker number is the row plus one, so row 1 gives 2.
  EXPECT_EQ(first.sticker, 2) << "\"new\" names sticker row 1, ignoring case";
  StoreItemInfo second = store().getNextCategoryPack(lead, 4, first.pack + 1);
  EXPECT_EQ(second.pack, kDeal);
  EXPECT_EQ(second.layout, 8);
  EXPECT_EQ(store().getNextCategoryPack(lead, 4, second.pack + 1).pack, -1);
  EXPECT_EQ(store().getNextCategoryPack(lead, 1, 0).pack, kDealBundle) << "by its second category";
  const StoreItemInfo cars = store().getNextCategoryPack(lead, 0, 0);
  // Cars also holds the NewOne pack in row 20; the walk goes by row, so row 0 comes first.
  EXPECT_EQ(cars.pack, kGemAndStar);
  EXPECT_EQ(cars.layout, 1) << "a kart livery first";
  EXPECT_EQ(store().getNextCategoryPack(lead, 2, 0).currency, StoreCatalogue::kNoCurrency) << "an empty category's view";
}

TEST_F(StoreTest, APackForAnItemPrefersAStarsPackUnlessASingleIsAsked) {
  // Items are searched by the hash of their name, so the type asked for is what keeps a livery
  // from matching an outfit of the same name.
  const uint32_t kartA = KtHash::djb2("kartA");
  // Four packs contain kartA: rows 0, 1, 12 and 13. Row 0 costs gems, so the first pack sold for
  // Stars is row 1; with true as the third argument the answer is row 0.
  EXPECT_EQ(store().findPackForItem(lead, kartA, false, kStoreKartLivery).pack, kStarOnly);
  EXPECT_EQ(store().findPackForItem(lead, kartA, true, kStoreKartLivery).pack, kGemAndStar);
  EXPECT_EQ(store().findPackForItem(lead, kartA, false, kStoreAnyType).pack, kStarOnly);
  EXPECT_EQ(store().findPackForItem(lead, kartA, false, kStoreOutfit).pack, -1);
  // Index -1 asks about the pack as a whole, which here shows as its first item does; index 2 asks
  // about the gem pack inside it.
  EXPECT_EQ(store().getItemDisplayKind(kTwoStars, -1), StoreCatalogue::kShowStarPack);
  EXPECT_EQ(store().getItemDisplayKind(kTwoStars, 2), StoreCatalogue::kShowGemPack);
}

TEST_F(StoreTest, LicencePacksOfferTheNextLicenceAndTheLast) {
  struct Case {
    uint32_t licence;
    bool lic3, lic6, lic7;
  } const cases[] = {{2, true, false, true}, {5, false, true, false}, {6, false, false, true}, {7, false, false, true}};
  for (const Case& c : cases) {
    // The licence is set directly in the profile and takes effect at once, because availability is
    // worked out at each question.
    profile().experience.resources[kLicense] = c.licence;
    // With licence 2 the next one is 3, so Lic3 is offered and Lic6 is not; with 5 it is Lic6's
    // turn. Lic7 is offered at 2, 6 and 7 but not at 5.
    EXPECT_EQ(store().isPackAvailable(lead, kLic3), c.lic3) << c.licence;
    EXPECT_EQ(store().isPackAvailable(lead, kLic6), c.lic6) << c.licence;
    EXPECT_EQ(store().isPackAvailable(lead, kLic7), c.lic7) << c.licence;
  }
  EXPECT_TRUE(store().isPackAvailable(lead, kStarOnly)) << "no licence in it";
}

TEST_F(StoreTest, RequireAllOwnsThePackWithOneItemOthersWithEvery) {
  EXPECT_FALSE(store().isPackOwned(lead, kRequireAll));
  EXPECT_FALSE(store().isPackOwned(lead, kEvery));
  ASSERT_TRUE(profile().unlocks.unlockItem(kUnlockLiveries, 1));
  // Livery 1 is kartB, one of the two items. With "requireall" set, a single owned item already
  // makes the pack owned; without it, both are needed.
  EXPECT_TRUE(store().isPackOwned(lead, kRequireAll));
  EXPECT_FALSE(store().isPackOwned(lead, kEvery));
  ASSERT_TRUE(profile().unlocks.unlockItem(kUnlockLiveries, 0));
  EXPECT_TRUE(store().isPackOwned(lead, kEvery));
  // 100 + 250 = 350; the 50 gems in the same pack do not enter this sum.
  EXPECT_EQ(store().getPackStarAmount(kTwoStars), 350u) << "both star packs";
  EXPECT_EQ(store().getPackGemAmount(kTwoStars), 50u);
  EXPECT_EQ(unlocks->currencyPacks.getStarPackCount(), 2);
  EXPECT_EQ(unlocks->currencyPacks.getStars(1), 250u);
  EXPECT_EQ(unlocks->currencyPacks.getGems(0), 50u);
  // Rows 0 and 1 are the two star packs, and a row past them answers 0.
  EXPECT_EQ(unlocks->currencyPacks.getStars(2), 0u);
}

TEST_F(StoreTest, PurchaseGrantsSpendsWholeAndRefusesAnOwnedPack) {
  std::vector<std::pair<int32_t, int32_t>> bought;
  struct Heard {
    std::vector<std::pair<int32_t, int32_t>>* out;
    void on(MessageRecord* record) {
      // The message's own fields follow the record header and one pointer. The first two integers
      // are the unlock category and the item's row; if the message layout changes, this offset has
      // to change with it.
      const auto* fields = reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(record) + sizeof(MessageRecord) + sizeof(void*));
      out->push_back({fields[0], fields[1]});
    }
  } heard{&bought};
  // The delegate calls into the local object above, so it has to be unsubscribed before the
  // function returns.
  MessageDelegate delegate(MessageDelegate::Callback::fromMember(&heard, &Heard::on));
  ASSERT_EQ(bus->subscribe("ITEMBOUGHT", &delegate), 0);
  profile().experience.resources[kStars] = 150;
  EXPECT_EQ(store().purchasePack(lead, kStarOnly), 0) << "150 Stars do not pay 200";
  EXPECT_EQ(profile().experience.getResource(kStars), 150u);
  EXPECT_TRUE(bought.empty());
  profile().experience.resources[kStars] = 250;
  EXPECT_EQ(store().purchasePack(lead, kStarOnly), 1);
  // 250 - 200 = 50: the full price is taken once, whereas the refused attempt with 150 Stars took
  // nothing.
  EXPECT_EQ(profile().experience.getResource(kStars), 50u);
  EXPECT_TRUE(profile().unlocks.isItemUnlocked(kUnlockLiveries, 0));
  EXPECT_EQ(profile().experience.equipmentBought, 1u);
  EXPECT_EQ(bought, (std::vector<std::pair<int32_t, int32_t>>{{kUnlockLiveries, 0}}));
  EXPECT_EQ(lead->coinReasonCounters[11], -200) << "\"Purchase\"";
  EXPECT_EQ(services.cues, 1);
  // The balances are refilled so that 30 gems or 500 Stars could be paid; the refusal that follows
  // can then rest only on ownership.
  profile().experience.resources[kStars] = 500;
  profile().experience.resources[kGems] = 100;
  KtCaptureLog log;
  EXPECT_EQ(store().purchasePack(lead, kGemAndStar), 0) << "kartA is owned: the pack would grant nothing";
  EXPECT_EQ(profile().experience.getResource(kGems), 100u);
  EXPECT_TRUE(log.contains("GemAndStar is owned already")) << log.text();
  EXPECT_EQ(store().purchasePack(lead, kBooster), 1);
  // Buying the booster hands its row 0 to the store services to be opened, in addition to counting
  // it in the profile below.
  EXPECT_EQ(services.boosters, std::vector<int32_t>{0});
  EXPECT_EQ(profile().unlocks.getItemCount(kUnlockPerksPack, 0), 1u);
  EXPECT_EQ(profile().experience.perkPacksBought, 1u);
  bus->unsubscribe(delegate.hash, &delegate);
}

TEST_F(StoreTest, GrantsOfCurrencyPacksAndExtras) {
  // The third argument is the price paid. It decides the reason under which the Stars are booked:
  // 0 books them as a gift, 10 as a purchase.
  store().grantPack(lead, kPromo, 0, StoreCatalogue::kStars, false);
  EXPECT_EQ(profile().experience.getResource(kStars), 100u);
  EXPECT_EQ(lead->coinReasonCounters[3], 100) << "\"PromoGift\" at price 0";
  store().grantPack(lead, kTwoStars, 10, StoreCatalogue::kStars, false);
  // 100 + 350 = 450. The price of 10 is not taken, since granting a pack does not charge for it;
  // purchasePack does that.
  EXPECT_EQ(profile().experience.getResource(kStars), 450u);
  EXPECT_EQ(lead->coinReasonCounters[11], 350) << "\"Purchase\"";
  EXPECT_EQ(profile().experience.getResource(kGems), 50u);
  // Ten Stars are exactly the price, so an extra coin paid on top would show up as a balance other
  // than 0.
  profile().experience.resources[kStars] = 10;
  EXPECT_EQ(store().purchasePack(lead, kExtras), 1);
  // 50 gems from the grant before, 50 from this pack and 5 extra make 105.
  EXPECT_EQ(profile().experience.getResource(kGems), 105u) << "the pack's 50 and the extra 5";
  EXPECT_EQ(profile().experience.getResource(kStars), 0u) << "\"extraGems\" wins over \"extraCoins\"";
}

TEST_F(StoreTest, FeatureOutfitModeAndLicenceItemsAreGranted) {
  int posted = 0;
  struct Count {
    int* n;
    void on(MessageRecord*) { ++*n; }
  } count{&posted};
  MessageDelegate delegate(MessageDelegate::Callback::fromMember(&count, &Count::on));
  ASSERT_EQ(bus->subscribe("ITEMBOUGHT", &delegate), 0);
  store().grantPack(lead, kEnergy, 10, StoreCatalogue::kStars, false);
  EXPECT_EQ(profile().driver.infinite, 1);
  EXPECT_TRUE(store().isPackOwned(lead, kEnergy));
  store().grantPack(lead, kOutfit, 10, StoreCatalogue::kStars, false);
  EXPECT_TRUE(profile().unlocks.isItemUnlocked(kUnlockOutfits, 0));
  EXPECT_TRUE(store().isPackOwned(lead, kOutfit));
  store().grantPack(lead, kMode, 10, StoreCatalogue::kStars, false);
  EXPECT_TRUE(profile().unlocks.isItemUnlocked(kUnlockRaceModes, 3)) << "\"Refuel\" is race mode row 3";
  // Starting from licence 1 shows that a licence item sets the level to its own row, 3, and does
  // not merely add one.
  profile().experience.resources[kLicense] = 1;
  store().grantPack(lead, kLicence, 10, StoreCatalogue::kStars, false);
  EXPECT_EQ(profile().experience.getResource(kLicense), 3u);
  profile().experience.resources[kLicense] = 5;
  // With level 5 reached, the same L3 item must leave the level where it is.
  store().grantItem(lead, "License", "L3", 10, StoreCatalogue::kStars);
  EXPECT_EQ(profile().experience.getResource(kLicense), 5u) << "never lowered";
  // This check comes before the livery grant below, so it covers the feature, outfit, race mode
  // and licence items alone.
  EXPECT_EQ(posted, 0) << "none of these posts \"ITEMBOUGHT\"";
  KtCaptureLog log;
  store().grantItem(lead, "KartLivery", "kartZ", 10, StoreCatalogue::kStars);
  EXPECT_TRUE(log.contains("no KartLivery named \"kartZ\"")) << log.text();
  bus->unsubscribe(delegate.hash, &delegate);
}

TEST_F(StoreTest, NewPacksUntilSeen) {
  EXPECT_TRUE(store().isPackNew(lead, kNewOne));
  EXPECT_TRUE(store().hasNewPacks(lead, 0));
  EXPECT_TRUE(store().hasNewPacks(lead, StoreCatalogue::kAllCategories));
  EXPECT_FALSE(store().hasNewPacks(lead, 4));
  store().markCategorySeen(lead, 0);
  EXPECT_FALSE(store().isPackNew(lead, kNewOne));
  // A pack is new when it is missing from this list of packs already seen, so emptying the list
  // makes the pack new again.
  profile().unlocks.oldShopPacks.clear();
  EXPECT_TRUE(store().isPackNew(lead, kNewOne));
  store().markAllPacksSeen(profile().unlocks);
  for (int32_t pack = 0; pack < kPacks; ++pack) EXPECT_FALSE(store().isPackNew(lead, pack)) << pack;
  // Unlike clear(), a reset fills the list with the packs that exist today, so a fresh profile
  // does not start with every pack marked new.
  profile().unlocks.resetDefaults();
  EXPECT_FALSE(store().isPackNew(lead, kNewOne)) << "a profile reset knows today's packs";
}

TEST_F(StoreTest, TextsIconsAndRowsOfItems) {
  EXPECT_STREQ(store().getPackLocTag(kStarOnly, -1), "lng_kart_a") << "no tag of its own: its first item's";
  EXPECT_STREQ(store().getPackLocTag(kNewOne, -1), "lng_new");
  profile().driver.female = 1;
  EXPECT_STREQ(store().getPackLocTag(kNewOne, -1), "lng_new_f");
  EXPECT_STREQ(store().getPackLocTag(kStarOnly, -1), "lng_kart_a") << "no female version";
  // The texts start as "unset" so that an output left unwritten would not pass for a right answer.
  const char* silhouette = "unset";
  const char* folder = "unset";
  const char* icon = "unset";
  store().getPackIcon(kNewOne, -1, &silhouette, &folder, &icon);
  // The number in the folder is the image category handed to getImageFolder, which FixtureStore
  // turns into text; it shows which category the store asked for.
  EXPECT_STREQ(folder, "folder23");
  EXPECT_STREQ(icon, "new_icon_f");
  store().getPackIcon(kTwoStars, -1, &silhouette, &folder, &icon);
  EXPECT_STREQ(folder, "folder18") << "a star pack's image";
  // With index -1 the pack shows the icon of its first item, S100, for want of one of its own.
  EXPECT_STREQ(icon, "stars_icon");
  store().getItemIcon("PlayAssist", "Boost", &silhouette, &folder, &icon);
  EXPECT_STREQ(folder, "folder20");
  EXPECT_STREQ(icon, "boost_icon");
  // "s100" finds the row named S100, so names match without regard to case. An unknown type or
  // name gives empty texts and row -1. Refuel also gives -1 here, although granting it unlocks
  // race mode row 3.
  struct Case {
    const char* type;
    const char* name;
    const char* locTag;
    const char* descTag;
    int32_t row;
  } const cases[] = {
      {"StarPack", "s100", "lng_s100", "lng_s100_desc", 0}, {"PlayAssist", "Boost", "lng_boost", "", 0},
      {"Feature", "InfiniteEnergy", "undefined", "undefined", 0}, {"Feature", "FantasyUnlock", "undefined", "undefined", 1},
      {"KartLivery", "kartA", "lng_kart_a", "", 0}, {"RaceMode", "Refuel", "", "", -1}, {"Bananas", "kartA", "", "", -1},
      {"GemPack", "G999", "", "", -1}};
  for (const Case& c : cases) {
    EXPECT_STREQ(store().getItemLocTag(c.type, c.name), c.locTag) << c.type << " " << c.name;
    EXPECT_STREQ(store().getItemDescTag(c.type, c.name), c.descTag) << c.type << " " << c.name;
    EXPECT_EQ(store().getItemRowIndexByName(c.type, c.name), c.row) << c.type << " " << c.name;
  }
  EXPECT_STREQ(store().getSingleItemType(kStarOnly), "KartLivery");
  // The pack holds three items, so there is no single type to name.
  EXPECT_STREQ(store().getSingleItemType(kTwoStars), "");
  // Item 1 of this pack is kartB, which is livery row 1; index -1 names no item and gives -1.
  EXPECT_EQ(store().getItemRowIndex(kEvery, 1), 1);
  EXPECT_EQ(store().getItemRowIndex(kEvery, -1), -1);
}

} // namespace
