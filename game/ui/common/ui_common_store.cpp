// UiCommon's store helpers: the named offers, the timed-offer windows and their time left, the
// prices of single-item packs, and buying a pack with Stars or gems.
#include "ui/common/ui_common.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/text/kt_hash.h"
#include "framework/comb_sort.h"
#include "framework/database/database_rows.h"
#include "framework/database/driver_database_entries.h"
#include "framework/database/event_database_entries.h"
#include "framework/game_services.h"
#include "framework/player.h"
#include "framework/store_catalogue.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/controls/ui_button_default.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/framework/ui_service_bridges.h"
#include "ui/system/ui_tutorial_flags.h"

#include <algorithm>
#include <cmath>

namespace {
// Looks up packs in the store catalogue, works out whether a timed offer is open and for how long,
// and carries out purchases from the lead player's resources. The offer queries share readWindow,
// which brings the profile's offer times up to date before the caller reads them, and expire,
// which closes a welcome window for good. The price and row look-ups go through singleItemPack. A
// purchase runs from buyWithUpsell, which may divert it to a shop page, into buyPack, which pays,
// grants and saves or asks for the missing amount.
constexpr int32_t kPerkPacks = 5;
constexpr int32_t kLicenceCategory = 7;
constexpr int32_t kWelcomeTutorial = 19;
constexpr int32_t kWelcomeExTutorial = 20;

// Does nothing while no save system exists, so the change then stays in memory.
void save() {
  if (SaveSystem* saves = SaveSystem::get()) saves->save();
}

// The inputs of an offer's window, with the profile's offer times clamped to now.
struct OfferWindow {
  // 0 counts from the save's creation and 1 from the offer's own start. With another value, such
  // as this default, the offer is never open and has no time left.
  int32_t base = -1;
  int64_t length = 0, secondLength = 0;
  bool second = false;
  bool welcome = false;
  int64_t now = 0;
};

// Callers must take saveCreated and offerCreated from unlocks after this call, because
// clampOfferTimes may change them here.
OfferWindow readWindow(const UiCommon& common, ProfileUnlocks& unlocks, int32_t pack) {
  StoreCatalogue store;
  OfferWindow w;
  w.base = store.getOfferTimeBasis(pack);
  w.length = store.getOfferLength(pack);
  w.second = store.hasSecondOffer(pack);
  w.secondLength = store.getSecondOfferLength(pack);
  // The test for a non-negative pack keeps a negative id from counting as the welcome pack, even
  // if the name look-up gave the same number.
  w.welcome = pack >= 0 && pack == UiCommon::getWelcomePackOfferId();
  // Replaces the catalogue's length instead of adding to it, and only for the first window;
  // secondLength stays as read.
  if (w.welcome && unlocks.welcomeOfferExtendedVersion != 0) w.length = UiCommon::kExtendedWelcomeLength;
  const int32_t now = common.getCurrentTime();
  // Saved only when a time really changed, as the offer queries may run often.
  if (unlocks.clampOfferTimes(now)) save();
  w.now = now;
  return w;
}

// Sets an expiry flag once, saving the profile.
void expire(uint8_t& flag) {
  // A flag already set costs no further save, so the queries can call this each time they find the
  // window over.
  if (flag != 0) return;
  flag = 1;
  save();
}

// The pack's view for a single-item pack of the item.
StoreItemInfo singleItemPack(uint32_t itemHash, int32_t type) {
  return StoreCatalogue().findPackForItem(UiCommon::getLeadPlayer(), itemHash, true, type);
}

// A row without a track gives hash 0.
uint32_t trackHash(int32_t trackRow) {
  const TrackDatabaseEntry* track = databaseRow<TrackDatabaseEntry>(trackRow);
  return track != nullptr ? KtHash::djb2(track->getName()) : 0;
}
} // namespace

int32_t UiCommon::getInfiniteEnergyOfferId() { return StoreCatalogue().findPack("InfiniteEnergy"); }
int32_t UiCommon::getFantasyUnlockOfferId() { return StoreCatalogue().findPack("FantasyUnlock"); }
int32_t UiCommon::getWelcomePackOfferPackId() { return StoreCatalogue().findPack("WelcomePackOffer"); }
int32_t UiCommon::getWelcomePackOfferId() { return StoreCatalogue().findPack("WelcomePack"); }

// Needs both conditions: the lead player does not own the pack yet, and the catalogue has it on
// offer.
bool UiCommon::isWelcomePackAvailable() {
  StoreCatalogue store;
  const int32_t pack = getWelcomePackOfferId();
  return !store.isPackOwned(getLeadPlayer(), pack) && store.isPackOnOffer(pack);
}

int32_t UiCommon::getOfferTimeBase(const char* text) { return StoreCatalogue::timeBaseOf(text); }

// Although const, this can write to the profile: it may clamp the offer times, set an expiry flag
// and save. Without a lead player or profile no offer is active.
bool UiCommon::isOfferActive(int32_t pack) const {
  Player* lead = getLeadPlayer();
  if (lead == nullptr || lead->profile == nullptr) return false;
  ProfileUnlocks& unlocks = lead->profile->unlocks;
  const OfferWindow w = readWindow(*this, unlocks, pack);
  // The last second counts as open: with saveCreated 1000 and a length of 3600, the offer is
  // active up to and including 4600.
  if (w.base == 0) return w.now <= unlocks.saveCreated + w.length;
  if (w.base != 1) return false;
  bool open = w.now <= unlocks.offerCreated + w.length;
  // The flag is read and set only once the tutorial is done. Until then a window that has run out
  // just reads as closed. Once the flag is set, the first window stays closed even if a later call
  // sees an earlier time.
  if (w.welcome && UiTutorials::isDone(kWelcomeTutorial)) {
    if (unlocks.hasExpiredWelcomeOffer != 0) open = false;
    else if (!open) expire(unlocks.hasExpiredWelcomeOffer);
  }
  if (open) return true;
  // Reached only with the first window closed; a pack without a second offer ends here.
  if (!w.second) return false;
  const bool started = unlocks.hasStartedWelcomeOfferEx != 0;
  // offerExCreated means something only once the start flag is set, so a second window that has
  // not started is neither open nor marked as expired.
  bool open2 = started && w.now <= unlocks.offerExCreated + w.secondLength;
  if (UiTutorials::isDone(kWelcomeExTutorial)) {
    if (unlocks.hasExpiredWelcomeOfferEx != 0) open2 = false;
    else if (started && !open2) expire(unlocks.hasExpiredWelcomeOfferEx);
  }
  return open2;
}

// Seconds left, never negative. Like isOfferActive it may set expiry flags and save the profile.
float UiCommon::getOfferTimeLeft(int32_t pack) const {
  Player* lead = getLeadPlayer();
  if (lead == nullptr || lead->profile == nullptr) return 0.0f;
  ProfileUnlocks& unlocks = lead->profile->unlocks;
  const OfferWindow w = readWindow(*this, unlocks, pack);
  int64_t left = 0;
  if (w.base == 0) left = unlocks.saveCreated + w.length - w.now;
  if (w.base == 1) {
    left = unlocks.offerCreated + w.length - w.now;
    if (w.welcome && UiTutorials::isDone(kWelcomeTutorial)) {
      if (unlocks.hasExpiredWelcomeOffer != 0) left = 0;
      else if (left <= 0) expire(unlocks.hasExpiredWelcomeOffer);
    }
    // Once the second window has started, its remaining time replaces that of the first.
    if (w.second && unlocks.hasStartedWelcomeOfferEx != 0) {
      left = unlocks.offerExCreated + w.secondLength - w.now;
      if (w.welcome && UiTutorials::isDone(kWelcomeExTutorial)) {
        if (unlocks.hasExpiredWelcomeOfferEx != 0) left = 0;
        else if (left <= 0) expire(unlocks.hasExpiredWelcomeOfferEx);
      }
    }
  }
  // A window that ended 20 seconds ago gives -20 here, which is returned as 0.
  return static_cast<float>(std::max<int64_t>(left, 0));
}

// Hours are not wrapped into days: 3725 seconds gives 01, 02 and 05, and 90000 gives 25, 00 and
// 00. The separators are localised texts. Negative input and NaN count as 0.
void UiCommon::formatHoursMinutesSeconds(float seconds, char* out, int32_t capacity) const {
  const int64_t whole = seconds > 0.0f ? static_cast<int64_t>(seconds) : 0;
  (void)KtString::format(out, static_cast<size_t>(capacity), "%02d%s%02d%s%02d", static_cast<int32_t>(whole / 3600),
                         localise("lng_time_separator_hourtosec"), static_cast<int32_t>(whole / 60 % 60),
                         localise("lng_time_separator_mintosec"), static_cast<int32_t>(whole % 60));
}

void UiCommon::formatOfferTimeLeft(int32_t pack, char* out, int32_t capacity) const {
  formatHoursMinutesSeconds(getOfferTimeLeft(pack), out, capacity);
}

// Both outputs are written in either case; an unknown driver gets price 0 and kNoPackCurrency, so
// callers can test the currency.
void UiCommon::getDriverShopPrice(uint32_t driverRow, float& price, int32_t& currency) {
  const DriverInfoDatabaseEntry* driver = databaseRow<DriverInfoDatabaseEntry>(static_cast<int32_t>(driverRow));
  price = driver != nullptr ? driver->getShopPackPrice() : 0.0f;
  currency = driver != nullptr ? driver->getShopPackCurrencyKind() : DriverInfoDatabaseEntry::kNoPackCurrency;
}

float UiCommon::getKartPackPrice(uint32_t itemHash) { return singleItemPack(itemHash, kStoreKartLivery).price; }
float UiCommon::getOutfitPackPrice(uint32_t itemHash) { return singleItemPack(itemHash, kStoreOutfit).price; }
float UiCommon::getTrackPackPrice(int32_t trackRow) { return singleItemPack(trackHash(trackRow), kStoreTrack).price; }
int32_t UiCommon::getKartPackRow(uint32_t itemHash) { return singleItemPack(itemHash, kStoreKartLivery).pack; }
int32_t UiCommon::getOutfitPackRow(uint32_t itemHash) { return singleItemPack(itemHash, kStoreOutfit).pack; }
int32_t UiCommon::getTrackPackRow(int32_t trackRow) { return singleItemPack(trackHash(trackRow), kStoreTrack).pack; }

// Looks at no more than 64 packs, the size of the local array.
float UiCommon::getCheapestCategoryPrice() {
  constexpr int32_t kMaxPacks = 64;
  StoreItemInfo packs[kMaxPacks];
  const int32_t count = StoreCatalogue().collectCategoryPacks(getLeadPlayer(), kLicenceCategory, packs, kMaxPacks);
  // no licence pack has no price to show
  if (count == 0) return 0.0f;
  // The return below relies on the cheapest pack standing at index 0 after this sort.
  combSort(packs, static_cast<uint32_t>(count), [](const StoreItemInfo& a, const StoreItemInfo& b) { return a.price > b.price; });
  return packs[0].price;
}

void UiCommon::setBuyButton(UiButtonDefault& button, const char* textKey, float price, int32_t currency, int32_t packRow) {
  (void)packRow;
  constexpr int32_t kCoinPriceStyle = 2, kGemPriceStyle = 4;
  // Only currencies 0 and 1 have a price to show. For others just the text changes, and the button
  // keeps its style, enabled state and price.
  if (currency != 0 && currency != 1) {
    button.setText(textKey, true);
    return;
  }
  button.setStyle(currency == 0 ? kCoinPriceStyle : kGemPriceStyle);
  button.setEnabled(true);
  button.setText(textKey, true);
  button.setPrice(price, currency);
}

// True only when the pack was granted. False covers a missing profile, too many perks, too little
// of the currency and a purchase the store refused.
bool UiCommon::buyPack(int32_t category, int32_t row) {
  Player* lead = getLeadPlayer();
  if (lead == nullptr || lead->profile == nullptr) return false;
  PlayerProfile& profile = *lead->profile;
  // Checked before collection starts, so this early return has nothing to finish.
  if (category == kPerkPacks && profile.unlocks.getTotalCount(kUnlockPerks) >= static_cast<uint32_t>(kTooManyPerks)) {
    warnTooManyPerks(nullptr);
    return false;
  }
  StoreCatalogue store;
  const int32_t currency = store.getCurrencyKind(row);
  const uint32_t resource = currency == StoreCatalogue::kGems ? kGems : kStars;
  // Must come before purchasePack, and each path below must reach finishPerkCollection.
  startPerkCollection();
  // Read before the purchase, because the welcome offer report further down needs the balance from
  // before paying.
  const uint32_t have = profile.experience.getResource(resource);
  const float price = store.getPrice(row);
  // Having exactly the price is enough.
  if (price <= static_cast<float>(have)) {
    UiAnalytics::reportPurchase(lead, category, row, currency, price);
    const bool granted = store.purchasePack(lead, row) != 0;
    if (granted) UiAnalytics::reportPackDelivered(lead, row);
    if (granted && row == getWelcomePackOfferId()) UiAnalytics::reportWelcomeOfferPurchase(lead, have);
    // Only a granted pack changes what must be kept, so a refused one causes no save.
    if (granted) save();
    finishPerkCollection();
    return granted;
  }
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playConfirm();
  // The amount still missing: a price of 500 with 320 in hand asks for 180.
  const int32_t shortfall = static_cast<int32_t>(std::floor(price - static_cast<float>(have)));
  // collection ends here too: left on, the perks of a later race would never reach the profile
  finishPerkCollection();
  UiPopupRequester* popups = UiPopupRequester::instance();
  if (currency == StoreCatalogue::kGems) {
    // Noted for gems only, and even when there is no popup requester.
    profile.analytics.lastShortfallKind = 2;
    (void)KtString::format(profile.analytics.lastShortfallItem, sizeof(profile.analytics.lastShortfallItem), "Pack %d", row);
    if (popups != nullptr) popups->requestNotEnoughGems(shortfall, 0);
  } else if (popups != nullptr) {
    popups->requestNotEnoughCoins(shortfall, 0);
  }
  return false;
}

// False does not always mean a failed purchase: it is also the answer when the player is sent to
// the upsell pack instead and nothing has been bought.
bool UiCommon::buyWithUpsell(int32_t category, int32_t row, int32_t upsellCategory) {
  // Only these three categories can lead to an upsell; the rest are bought directly.
  if (category != 0 && category != 4 && category != 6) return buyPack(category, row);
  StoreCatalogue store;
  const StoreItemInfo upsell = store.getUpsellPack(getLeadPlayer(), row);
  if (upsell.pack == StoreCatalogue::kNoPack) return buyPack(category, row);
  const Player* lead = getLeadPlayer();
  // Owning a single item of the upsell pack is enough to drop the upsell and buy the pack first
  // asked for.
  for (int32_t i = 0; i < store.getPackItemCount(upsell.pack); ++i)
    if (store.isPackItemOwned(lead, upsell.pack, i)) return buyPack(category, row);
  UiShopRequest request(upsellCategory, upsell.pack, 0, 1, 1);
  if (MessageSystem* bus = MessageSystem::get()) uiPostRequest(*bus, request);
  return false;
}
