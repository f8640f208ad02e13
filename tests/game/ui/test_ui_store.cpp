// The UI's store helpers: timed-offer windows on a clock that stands still, the time-left text,
// buying with too few gems, the perks of a purchase, the upsell and the cheapest licence.
#include "ui_store_world.h"

#include "base/text/kt_hash.h"
#include "framework/store_catalogue.h"
#include "support/kt_capture_log.h"

#include <string>
#include <vector>

namespace {

TEST_F(UiStore, ExtendedWelcomeOfferLastsThreeDays) {
  const int32_t welcome = UiCommon::getWelcomePackOfferId();
  // The tests below pass a plain 0 for the welcome offer, which is right only while this holds.
  ASSERT_EQ(welcome, 0);
  // An age of 4000 s lies between the normal length of 3600 s and the extended 3 x 86400 = 259200
  // s, so the extension flag alone decides whether the offer is active.
  profile.unlocks.offerCreated = kNow - 4000;
  EXPECT_FALSE(common.isOfferActive(welcome)) << "its own length is an hour";
  profile.unlocks.welcomeOfferExtendedVersion = 1;
  EXPECT_TRUE(common.isOfferActive(welcome));
  EXPECT_FLOAT_EQ(common.getOfferTimeLeft(welcome), 259200.0f - 4000.0f);
  // The end is inclusive: at an age of exactly 259200 s the offer is still active, one second
  // later it is not.
  profile.unlocks.offerCreated = kNow - 259200;
  EXPECT_TRUE(common.isOfferActive(welcome)) << "the last second";
  profile.unlocks.offerCreated = kNow - 259201;
  EXPECT_FALSE(common.isOfferActive(welcome));
  EXPECT_FLOAT_EQ(common.getOfferTimeLeft(welcome), 0.0f) << "never negative";
}

// Asking for the time left also writes to the profile: a creation time in the future is pulled
// back to now, for the offer and for the save alike. The offer then has its full 3600 s, so at
// 3599 s it is still active.
TEST_F(UiStore, AClockSetBackRestartsTheWindow) {
  profile.unlocks.offerCreated = kNow + 5000;
  profile.unlocks.saveCreated = kNow + 10;
  EXPECT_FLOAT_EQ(common.getOfferTimeLeft(0), 3600.0f);
  EXPECT_EQ(profile.unlocks.offerCreated, kNow) << "clamped to now";
  EXPECT_EQ(profile.unlocks.saveCreated, kNow);
  s_now = kNow + 3599;
  EXPECT_TRUE(common.isOfferActive(0));
}

TEST_F(UiStore, AnExpiredWelcomeOfferStaysExpired) {
  tutorials.markDone(19);
  // One second past the hour. The query that follows stores the expiry in the profile, so it has
  // to run before the creation time is changed.
  profile.unlocks.offerCreated = kNow - 3601;
  EXPECT_FALSE(common.isOfferActive(0));
  EXPECT_EQ(profile.unlocks.hasExpiredWelcomeOffer, 1);
  profile.unlocks.offerCreated = kNow;  // a window that would be open again
  // The stored flag outranks the clock: by time alone a full hour would be left.
  EXPECT_FALSE(common.isOfferActive(0));
  EXPECT_FLOAT_EQ(common.getOfferTimeLeft(0), 0.0f);
}

TEST_F(UiStore, OfferTimeBasesByName) {
  EXPECT_EQ(UiCommon::getOfferTimeBase(kSinceSave), 0);
  EXPECT_EQ(UiCommon::getOfferTimeBase(kSinceOffer), 1);
  // A name that is not recognised gives -1, which stays distinct from the valid base 0.
  EXPECT_EQ(UiCommon::getOfferTimeBase("sinceOffer"), -1);
  EXPECT_FALSE(common.isOfferActive(1)) << "no offer data";
  EXPECT_FLOAT_EQ(common.getOfferTimeLeft(1), 0.0f);
}

TEST_F(UiStore, TimeLeftTextCountsHoursPastADay) {
  texts.texts = {{"lng_time_separator_hourtosec", "h"}, {"lng_time_separator_mintosec", "m"}};
  char out[64];
  // 90061.5 s is 25 x 3600 + 1 x 60 + 1.5. The hours run on past 24, the fraction is dropped, and
  // minutes and seconds are padded to two digits.
  common.formatHoursMinutesSeconds(90061.5f, out, sizeof(out));
  EXPECT_STREQ(out, "25h01m01");
  // One second into the hour leaves 3599 s, 59 minutes and 59 seconds, with the hours padded to
  // 00.
  profile.unlocks.offerCreated = kNow - 1;
  common.formatOfferTimeLeft(0, out, sizeof(out));
  EXPECT_STREQ(out, "00h59m59");
}

TEST_F(UiStore, TooFewGemsChangeNothing) {
  // The pack costs 500 gems, so 300 leaves a shortfall of 200, the number the notice carries.
  profile.experience.resources[kGems] = 300;
  EXPECT_FALSE(common.buyPack(2, 1));
  EXPECT_EQ(profile.experience.getResource(kGems), 300u);
  EXPECT_FALSE(profile.unlocks.isItemUnlocked(kUnlockLiveries, 1));
  ASSERT_EQ(popups.received.size(), 1u);
  const UiPopupRequest& notice = *popups.received[0];
  EXPECT_STREQ(notice.textKey, "lng_currency_not_enough_gems");
  EXPECT_EQ(notice.contentKind, 3);
  EXPECT_EQ(notice.payload[0], 200) << "the shortfall";
  // Collection ended with the failure: a race's perk reaches the profile.
  struct {
    MessageRecord header;
    Player* player;
    int32_t perk;
  } perk{{}, &lead, 42};
  // The header is the first member, so its address is that of the whole record, and the size takes
  // in the player and the perk behind it. Had collecting still been on, the perk would not have
  // been queued and the slot below would read 0.
  bus.post(&perk.header, "PERKACQUIRED", sizeof(perk));
  EXPECT_EQ(profile.unlocks.perkSlotId, 1u);
  EXPECT_EQ(profile.unlocks.perkUnlocks[0], 42u);
}

TEST_F(UiStore, AGrantedPackChangesTheProfileOnce) {
  // 600 gems less the price of 500 leaves 100; a second charge would not fit.
  profile.experience.resources[kGems] = 600;
  EXPECT_TRUE(common.buyPack(2, 1));
  EXPECT_EQ(profile.experience.getResource(kGems), 100u);
  EXPECT_TRUE(profile.unlocks.isItemUnlocked(kUnlockLiveries, 1));
  EXPECT_TRUE(StoreCatalogue().isPackOwned(&lead, 1));
  EXPECT_TRUE(popups.received.empty()) << "no perks, no summary";
}

// The confirmation is reported as the purchase is paid, the pack once it is delivered; a purchase
// the player cannot pay reports neither.
TEST_F(UiStore, APurchaseReportsItsConfirmationThenItsDelivery) {
  // The capture has to exist before the first purchase, since the reports are read back from the
  // log.
  KtCaptureLog log;
  // Returns the names reported since the last call, then clears the log so that each purchase is
  // judged alone. "Analytics: " is 11 characters long, so a name starts at 11 and runs to the next
  // space, or to the end of the line if there is none.
  auto reports = [&log] {
    std::vector<std::string> names;
    for (const KtLogLine& line : log.lines())
      if (line.text.rfind("Analytics: MONE_", 0) == 0) names.push_back(line.text.substr(11, line.text.find(' ', 11) - 11));
    log.clear();
    return names;
  };
  profile.experience.resources[kGems] = 300;
  EXPECT_FALSE(common.buyPack(2, 1));
  EXPECT_EQ(reports(), std::vector<std::string>{});
  profile.experience.resources[kGems] = 600;
  EXPECT_TRUE(common.buyPack(2, 1));
  const std::vector<std::string> sent = reports();
  ASSERT_GE(sent.size(), 3u);
  // The first two reports and the last are fixed; others may come between them.
  EXPECT_EQ(sent[0], "MONE_ConfirmPurchase1");
  EXPECT_EQ(sent[1], "MONE_ConfirmPurchase2");
  EXPECT_EQ(sent.back(), "MONE_PackPurchase");
}

TEST_F(UiStore, ASummaryKeepsTheFirstSixPerks) {
  profile.experience.resources[kGems] = 10;
  EXPECT_TRUE(common.buyPack(5, 2));
  // All seven perks are unlocked although the summary has room for six: the seventh is missing
  // from the pop-up, not from the profile.
  EXPECT_EQ(profile.unlocks.getTotalCount(kUnlockPerks), 7u);
  ASSERT_EQ(popups.received.size(), 1u);
  const UiPopupRequest& summary = *popups.received[0];
  EXPECT_STREQ(summary.textKey, "lng_shop_post_transaction");
  EXPECT_EQ(std::vector<int32_t>(summary.perkIds, summary.perkIds + 6), (std::vector<int32_t>{11, 12, 13, 14, 15, 16}));
  EXPECT_FALSE(common.collectingPerks);
  EXPECT_EQ(profile.unlocks.perkSlotId, 0u) << "collected perks are not queued for a reveal";
}

TEST_F(UiStore, AnUnownedUpsellOpensTheShop) {
  struct ShopSeen {
    int calls = 0;
    int32_t category = -1, item = -1;
    // The cast holds because this handler is subscribed to the shop request message alone.
    void on(MessageRecord* record) {
      const auto* request = static_cast<const UiShopRequest*>(record);
      ++calls, category = request->category, item = request->item;
    }
  } shop;
  MessageDelegate delegate(MessageDelegate::Callback::fromMember(&shop, &ShopSeen::on));
  ASSERT_EQ(bus.subscribe(UiShopRequest::kMessage, &delegate), 0);
  profile.experience.resources[kStars] = 100;
  // Pack 3 is the upsell and not owned yet, so the shop is asked to open at category 9 on item 4,
  // and the answer is false with no stars spent.
  EXPECT_FALSE(common.buyWithUpsell(4, 3, 9));
  EXPECT_EQ(shop.calls, 1);
  EXPECT_EQ(shop.category, 9);
  EXPECT_EQ(shop.item, 4);
  EXPECT_EQ(profile.experience.getResource(kStars), 100u) << "nothing bought";
  profile.unlocks.unlockItem(kUnlockLiveries, 1);  // the upsell's item is owned: buy as asked
  // With the upsell owned, pack 4 itself is bought: 100 - 20 = 80 stars.
  EXPECT_TRUE(common.buyWithUpsell(4, 3, 9));
  EXPECT_EQ(profile.experience.getResource(kStars), 80u);
  // Pack 2 grants the livery unlocked above, so it counts as owned. It is refused without a charge
  // and without a second shop request.
  EXPECT_FALSE(common.buyWithUpsell(2, 3, 9)) << "an owned pack is not sold twice";
  EXPECT_EQ(profile.experience.getResource(kStars), 80u);
  EXPECT_EQ(shop.calls, 1);
  // The bus must let go of the delegate before it and the listener go out of scope.
  bus.unsubscribe(delegate.hash, &delegate);
}

TEST_F(UiStore, CheapestLicenceIgnoresHiddenPacks) {
  EXPECT_FLOAT_EQ(UiCommon::getCheapestCategoryPrice(), 15.0f);
  EXPECT_EQ(UiCommon::getKartPackRow(KtHash::djb2("kartA")), 3);
  EXPECT_FLOAT_EQ(UiCommon::getKartPackPrice(KtHash::djb2("kartA")), 20.0f);
  // The lookup goes by kind as well as by name hash: the hash that finds row 3 among karts finds
  // nothing among outfits.
  EXPECT_EQ(UiCommon::getOutfitPackRow(KtHash::djb2("kartA")), -1) << "another kind";
}

// A child of a pop-up shop card: what it shows.
class UiStoreEmpty : public UiTestWorld {
protected:
  // Builds the world without adding any packs of its own, so the price search has nothing to
  // choose from and must answer 0.
  void SetUp() override {
    UiTestWorld::SetUp();
    build();
  }
};

TEST_F(UiStoreEmpty, NoLicencePackPricesZero) { EXPECT_FLOAT_EQ(UiCommon::getCheapestCategoryPrice(), 0.0f); }

} // namespace
