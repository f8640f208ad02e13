// The marketing content's wrapper, its command processor and the bridges game code calls.
#include "kova_promo.h"

#include "base/app/kt_application.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "framework/analytics_events.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/store_catalogue.h"
#include "framework/user_preferences.h"
#include "platform/host/kt_main_queue.h"
#include "platform/host/kt_service_bridge.h"

#include <cstdio>
#include <utility>

namespace {
// Set by the wrapper's constructor and cleared by its destructor. Blocks put on the main queue
// test it again when they run, because the wrapper can be gone by then.
KovaPromoContent* g_content = nullptr;
// Not owned: whoever sets the hooks must clear them before freeing them. While they are null, shop
// requests are dropped and showPlacement skips its display check.
KovaShopHooks* g_hooks = nullptr;

// Fixed identifiers of this build, 32 hexadecimal digits each.
constexpr const char* kAppToken = "6b6f76615f70726f6d6f5f746f6b656e";
constexpr const char* kAppSecret = "6bd07e6d44ce7fb8b539c1d747c0fe98";

// The position is the category number given to the openShop hook, so the order is fixed: "Coins"
// is 2, and "Licenses" must stay at 9 to match kLicensesCategory. Entry 0 also serves unknown
// names.
constexpr const char* kShopCategories[] = {"MainShop", "SpecialOffers", "Coins",         "Gems",         "EquipmentKart",
                                           "EquipmentOutfit", "ExtraTracks", "PerkPacks", "Drivers",      "Licenses",
                                           "DriversVantor", "DriversBasic", "DriversFantasy"};
constexpr int32_t kLicensesCategory = 9;

// The placements after which the shop's or a doubler's content is preloaded.
constexpr int32_t kChainedPlacements[] = {2, 3, 4, 0};

KtServiceBridge* services() { return KtServiceBridge::standard(); }

// The block may run after the caller has returned, so it must capture only what lives on; with no
// main queue it is dropped.
void onMainThread(KtMainQueue::Block block) {
  if (KtMainQueue* main = KtMainQueue::standard()) main->async(std::move(block));
}

int32_t shopCategoryOf(const char* name) {
  for (int32_t i = 0; i < static_cast<int32_t>(sizeof(kShopCategories) / sizeof(kShopCategories[0])); ++i)
    if (KtString::compareNoCase(name, kShopCategories[i]) == 0) return i;
  return -1;
}

const char* conversionCategory(const char* category) {
  if (KtString::compare(category, "EquipmentOutfit") == 0 || KtString::compare(category, "EquipmentKart") == 0)
    return "Equipment";
  return category;
}

// The pack's "category" text (a number names a store category).
const char* packCategoryText(int32_t row) { return AnalyticsEvents::storeItemCategory(row); }

// A whole number of gems above 0 and at most the pack's gem price: a discount never makes a pack
// free or dearer, and a text that is no whole number never reaches the store.
bool acceptDiscount(int32_t row, const char* price) {
  uint64_t value = 0;
  const char* c = price;
  // The limit is tested before each digit, so value cannot pass 10,000,000,009 and does not
  // overflow. For a pack at 50 gems, "30" and "50" pass, while "0", "51", "12a" and an empty text
  // are refused.
  for (; *c >= '0' && *c <= '9' && value <= 1000000000u; ++c) value = value * 10 + static_cast<uint64_t>(*c - '0');
  const StoreCatalogue catalogue;
  const bool whole = c != price && *c == 0 && value > 0 && value <= 1000000000u;
  if (!whole || catalogue.getCurrencyKind(row) != StoreCatalogue::kGems || static_cast<float>(value) > catalogue.getPrice(row)) {
    KtLog::warning("GAME", "KovaPromo: discount of pack %d to \"%s\" gems refused (catalogue price %.0f %s)\n", row, price,
                   static_cast<double>(catalogue.getPrice(row)),
                   catalogue.getCurrencyKind(row) == StoreCatalogue::kGems ? "gems" : "in another currency");
    return false;
  }
  return true;
}

void urlListener(const char* url) {
  if (g_content != nullptr) g_content->commands().process(url);
}

} // namespace

// Names come from a table built on the first call and kept for the whole process, so callers can
// hold the pointer, pass it to queued blocks and compare it by address. An index out of range
// gives null.
const char* KovaPromoContent::placementName(int32_t index) {
  struct Table {
    char names[kPlacements][48];
    Table() {
      const char* fixed[] = {"talk_1_1_0_entermainmenu", "talk_1_1_0_entershop", "talk_1_1_0_repeatedlose1",
                             "talk_1_1_0_repeatedlose2", "talk_nonlikeduserwins", "talk_lockedgoals", "talk_updatedapp",
                             "talk_1_1_0_prompttobuycoindoubler", "talk_1_1_0_prompttobuyxpdoubler",
                             "talk_1_1_2_prompttobuyunlimitedenergy", "talk_1_1_2_entereventselectafterrace"};
      for (int32_t i = 0; i < 11; ++i) KtString::copyBounded(names[i], fixed[i], sizeof(names[i]));
      // Cups 1 to 22 fill entries 11 to 32 and the fantasy cups 33 to 54, right after the fixed
      // names 0 to 10; kPlacements must therefore be at least 55.
      for (int32_t cup = 1; cup <= 22; ++cup) {
        std::snprintf(names[10 + cup], sizeof(names[0]), "talk_1_1_3_completedcup_%d", cup);
        std::snprintf(names[32 + cup], sizeof(names[0]), "talk_1_1_3_completedfantasycup_%d", cup);
      }
    }
  };
  static const Table table;
  return index >= 0 && index < kPlacements ? table.names[index] : nullptr;
}

KovaPromoContent* KovaPromoContent::get() { return g_content; }

KovaPromoContent::KovaPromoContent() {
  // the application keeps its listeners for good: one trampoline reaches whichever wrapper exists
  static bool listening = false;
  if (!listening && KtApplication::get() != nullptr)
    listening = KtApplication::get()->addOpenUrlListener(KtApplication::UrlListener::fromFunction(&urlListener)) == 0;
  g_content = this;
  preloadContent(placementName(0));
}

KovaPromoContent::~KovaPromoContent() {
  if (g_content == this) g_content = nullptr;
}

void KovaPromoContent::onAppResume() {
  if (KtServiceBridge* bridge = services()) bridge->contentOpen(kAppToken, kAppSecret);
}

// One request is held at a time: while m_active is set, a further preload is ignored until the
// content is dismissed, fails or is cancelled.
void KovaPromoContent::preloadContent(const char* placement) {
  KtServiceBridge* bridge = services();
  if (m_active != nullptr || bridge == nullptr || placement == nullptr) return;
  m_active = bridge->contentRequest(placement);
  m_activePlacement = placement;
  bridge->contentPreload(m_active);
}

// Reuses the preloaded request when it is for this placement, otherwise asks for a new one.
// Comparing addresses works for names from placementName's table, where each name has one fixed
// address.
void KovaPromoContent::showContent(const char* placement) {
  m_commands.commandsEnabled = true;
  KtServiceBridge* bridge = services();
  if (bridge == nullptr || placement == nullptr) return;
  if (m_active == nullptr || m_activePlacement != placement) {
    m_active = bridge->contentRequest(placement);
    m_activePlacement = placement;
  }
  KtLog::outputArgs("GAME", "KovaPromo: showing %s\n", placement);
  bridge->contentSend(m_active);
  m_lastShown = placement;
  answerByScript(m_active);
}

void KovaPromoContent::answerByScript(KtServiceHandle request) {
  const KtServiceBridge* bridge = services();
  if (bridge == nullptr || bridge->contentAnswer.empty()) return;
  // The answer is copied into the block and the wrapper looked up again when it runs, since either
  // may have changed meanwhile. "reward X" and "purchase X" hand on just X, found 7 and 9
  // characters in.
  onMainThread([request, answer = bridge->contentAnswer] {
    KovaPromoContent* content = KovaPromoContent::get();
    if (content == nullptr) return;
    if (answer == "dismissed") content->onContentDismissed(request);
    else if (answer == "failure") content->onContentFailed(request);
    else if (answer.rfind("reward ", 0) == 0) content->onUnlockedReward(request, answer.c_str() + 7);
    else if (answer.rfind("purchase ", 0) == 0) content->onMakePurchase(request, answer.c_str() + 9);
    else KtLog::warning("GAME", "KovaPromo: unknown scripted answer \"%s\"\n", answer.c_str());
  });
}

void KovaPromoContent::cancelAll() {
  if (m_active != nullptr)
    if (KtServiceBridge* bridge = services()) bridge->contentCancel(m_active);
  m_active = nullptr;
  m_activePlacement = nullptr;
}

void KovaPromoContent::onContentDismissed(KtServiceHandle) {
  // The held request is cleared first because preloadContent refuses while one is set; the last
  // shown name is kept aside to choose what to preload next.
  m_active = nullptr;
  m_activePlacement = nullptr;
  const char* last = m_lastShown;
  m_lastShown = nullptr;
  processNextPreload(last);
}

void KovaPromoContent::onContentFailed(KtServiceHandle) {
  m_active = nullptr;
  m_activePlacement = nullptr;
}

// Turns the reward into a Purchase command, so it passes the same checks as an opened URL,
// including commandsEnabled. A null or empty reward leaves the item part empty, and process() then
// starts no purchase.
void KovaPromoContent::onUnlockedReward(KtServiceHandle, const char* reward) {
  char url[KovaCommandProcessor::kMaxUrl];
  std::snprintf(url, sizeof(url), "kova://Purchase/%s", reward != nullptr ? reward : "");
  m_commands.process(url);
}

void KovaPromoContent::onMakePurchase(KtServiceHandle request, const char* product) { onUnlockedReward(request, product); }

// After a chained placement, picks one follow-up: placement 8 from 750 stars up, 7 at 749 or
// fewer, and only if the profile allows prompts and that doubler is not owned. A player with 800
// stars who owns the XP doubler gets no preload, not the coin one. Without a profile it is
// placement 1.
void KovaPromoContent::processNextPreload(const char* placement) {
  bool chained = false;
  for (int32_t index : kChainedPlacements) chained = chained || KtString::compare(placement, placementName(index)) == 0;
  if (!chained) return;
  const Player* player = PlayersSystem::findLocalPlayer(0);
  if (player == nullptr || player->profile == nullptr) {
    KovaPromoBridge::preloadPlacement(1);
    return;
  }
  const bool prompts = player->profile->analytics.doublerPrompt != 0;
  if (player->profile->experience.getResource(kStars) > 749) {
    if (prompts && !AnalyticsEvents::isXpMultiplierOwned()) KovaPromoBridge::preloadPlacement(8);
  } else if (prompts && !AnalyticsEvents::isCoinMultiplierOwned()) {
    KovaPromoBridge::preloadPlacement(7);
  }
}

void KovaPromoContent::startProcessingConversion(const char* command, const char* category, const char* item) {
  if (command != nullptr) m_command = command;
  if (category != nullptr) m_category = conversionCategory(category);
  if (item != nullptr) m_item = item;
  m_hasCommand = true;
}

// Reports the pending command once. No item gives "NOSALE"; an unknown pack or one from another
// category gives "UNKNOWN". Within the category it is "Y" when the advert named no item or this
// very one, else "N".
void KovaPromoContent::finishProcessingConversion(const char* item) {
  if (!m_hasCommand) return;
  const char* bought = "NOSALE";
  if (item != nullptr) {
    bought = "UNKNOWN";
    const int32_t row = StoreCatalogue().findPack(item);
    if (row >= 0 && KtString::compareNoCase(conversionCategory(packCategoryText(row)), m_category.c_str()) == 0)
      bought = m_item.empty() || KtString::compareNoCase(item, m_item.c_str()) == 0 ? "Y" : "N";
  }
  const AnalyticsParameter parameters[] = {
      {"AdURL", m_command.c_str()}, {"ItemPurchased", item != nullptr ? item : "None"}, {"DidBuyAdvertisedItem", bought}};
  // The parameters point into m_command, so the event must go out before the strings are cleared.
  AnalyticsEvents::send("MONE_AdConversion", parameters, 3);
  m_hasCommand = false;
  m_command.clear();
  m_category.clear();
  m_item.clear();
}

// Splits the text behind the scheme at each slash, up to 8 parts, and runs the first as the
// command; unknown commands and ones with too few parts are only logged. "Discount/Coins/P/30"
// gives four parts: command, category, pack and price.
void KovaCommandProcessor::process(const char* url) {
  if (!commandsEnabled || KovaPromoContent::get() == nullptr || url == nullptr) return;
  const size_t scheme = KtString::length(kScheme);
  if (KtString::compareN(url, kScheme, scheme) != 0) return;
  // The split works on a copy, because it writes zeros into the text, while url is still needed
  // whole for the log and the conversion report.
  char text[kMaxUrl];
  KtString::copyBounded(text, url + scheme, sizeof(text));
  constexpr int kMaxParts = 8;
  const char* parts[kMaxParts] = {};
  int count = 0;
  for (char* c = text; count < kMaxParts;) {
    parts[count++] = c;
    while (*c != 0 && *c != '/') ++c;
    if (*c == 0) break;
    *c++ = 0;
  }
  KtLog::outputArgs("GAME", "KovaPromo: command %s\n", url);
  auto blanks = [](char* part) {
    for (char* c = part; *c != 0; ++c)
      if (*c == '_') *c = ' ';
    return part;
  };
  const char* command = parts[0];
  if (KtString::compare(command, "Purchase") == 0 && count >= 2 && parts[1][0] != 0) {
    KovaPromoBridge::openPurchase(url, parts[1]);
  } else if (KtString::compare(command, "Discount") == 0 && count >= 4) {
    const char* category = blanks(const_cast<char*>(parts[1]));
    const int32_t row = StoreCatalogue().findPack(parts[2]);
    GameValueDatabase* values = GameValueDatabase::instance();
    // Everything is checked before the price is written, and the shop opens only once the value
    // was set, so a refused discount changes no price.
    if (row < 0 || values == nullptr || !acceptDiscount(row, parts[3])) return;
    char name[128];
    std::snprintf(name, sizeof(name), "store.list.Pack_%d.Price_0.gem", row);
    if (values->setValueFromString(name, parts[3], GameValueDatabase::kDynamic) != 0) return;
    KovaPromoBridge::openShop(url, category, parts[2]);
  } else if (KtString::compare(command, "GoToShop") == 0 && count >= 2 && parts[1][0] != 0) {
    KovaPromoBridge::openShop(url, blanks(const_cast<char*>(parts[1])), count >= 3 && parts[2][0] != 0 ? parts[2] : nullptr);
  } else if (KtString::compare(command, "FacebookLike") == 0) {
    if (g_hooks != nullptr) g_hooks->facebookLike();
  }
}

void KovaPromoBridge::create() {
  if (!isSwitchOn() || g_content != nullptr) return;
  onMainThread([] {
    // Tested again here, since two calls to create() can both queue a block before the first one
    // runs. The constructor stores itself in g_content, so the result of new is not kept.
    if (g_content == nullptr) new KovaPromoContent();
  });
}

void KovaPromoBridge::destroy() { delete g_content; }

bool KovaPromoBridge::isSwitchOn() { return UserPreferences::getBool(UserPreferences::kMarketingContent, true); }

void KovaPromoBridge::onAppResume() {
  onMainThread([] {
    if (g_content != nullptr) g_content->onAppResume();
  });
}

void KovaPromoBridge::disableCommands() {
  if (g_content != nullptr) g_content->disableCommandProcessing();
}

void KovaPromoBridge::preloadPlacement(int32_t index) {
  const char* name = KovaPromoContent::placementName(index);
  if (name == nullptr) return;
  onMainThread([name] {
    if (g_content != nullptr && isSwitchOn()) g_content->preloadContent(name);
  });
}

// Asks for the content only with no second display connected and a profile whose currentState is 4
// or more. Both are checked at the call, the switch and the wrapper later, in the block.
void KovaPromoBridge::showPlacement(int32_t index) {
  const char* name = KovaPromoContent::placementName(index);
  if (name == nullptr || (g_hooks != nullptr && g_hooks->isSecondDisplayConnected())) return;
  const Player* player = PlayersSystem::findLocalPlayer(0);
  // the progress phase: the profile's funnel step, past the first sessions' steps
  if (player == nullptr || player->profile == nullptr || player->profile->analytics.currentState <= 3) return;
  KtLog::outputArgs("GAME", "KovaPromo: placement %d \"%s\" asked for\n", index, name);
  onMainThread([name] {
    if (g_content != nullptr && isSwitchOn()) g_content->showContent(name);
  });
}

// Leaves out the display and progress checks of showPlacement; the switch still counts.
void KovaPromoBridge::showPlacementNow(int32_t index) {
  const char* name = KovaPromoContent::placementName(index);
  if (name == nullptr) return;
  onMainThread([name] {
    if (g_content != nullptr && isSwitchOn()) g_content->showContent(name);
  });
}

void KovaPromoBridge::cancelAll() {
  onMainThread([] {
    if (g_content != nullptr) g_content->cancelAll();
  });
}

void KovaPromoBridge::finishConversion(const char* item) {
  if (g_content != nullptr) g_content->finishProcessingConversion(item);
}

const char* KovaPromoBridge::appToken() { return kAppToken; }
const char* KovaPromoBridge::appSecret() { return kAppSecret; }

void KovaPromoBridge::setShopHooks(KovaShopHooks* hooks) { g_hooks = hooks; }
KovaShopHooks* KovaPromoBridge::shopHooks() { return g_hooks; }

void KovaPromoBridge::openPurchase(const char* url, const char* item) {
  const int32_t row = StoreCatalogue().findPack(item);
  GameValueDatabase* values = GameValueDatabase::instance();
  if (row < 0 || values == nullptr) return;
  const char* category = packCategoryText(row);
  const int32_t categoryIndex = GameValueCollection(values, "store.__categories", "Category").indexOfInstance(category);
  if (categoryIndex < 0) return;
  // Recorded before the purchase is requested, so finishConversion finds the command even if the
  // hooks answer at once. Failed lookups return earlier and leave a pending conversion alone.
  if (g_content != nullptr) g_content->startProcessingConversion(url, category, item);
  KtLog::outputArgs("GAME", "KovaPromo: purchase of pack %d in category %d\n", row, categoryIndex);
  if (g_hooks != nullptr) g_hooks->requestPackPurchase(categoryIndex, row);
}

// An unknown category opens category 0 and starts no conversion. Licenses opens with item 0 for
// "Next" and 1 for anything else, null included. For other categories a named pack must exist or
// nothing opens; with no name the conversion starts without an item, which lets a purchase of
// another pack in that category count as "Y".
void KovaPromoBridge::openShop(const char* url, const char* category, const char* item) {
  int32_t shop = shopCategoryOf(category);
  int32_t shopItem = 0;
  bool showItem = false;
  if (shop < 0) {
    shop = 0;
  } else if (shop == kLicensesCategory) {
    shopItem = item != nullptr && KtString::compareNoCase(item, "Next") == 0 ? 0 : 1;
  } else if (item != nullptr) {
    shopItem = StoreCatalogue().findPack(item);
    if (shopItem < 0) return;
    if (g_content != nullptr) g_content->startProcessingConversion(url, category, item);
    showItem = true;
  } else if (g_content != nullptr) {
    g_content->startProcessingConversion(url, category, nullptr);
  }
  KtLog::outputArgs("GAME", "KovaPromo: opening the shop on category %d, item %d\n", shop, shopItem);
  if (g_hooks != nullptr) g_hooks->openShop(shop, shopItem, showItem);
}
