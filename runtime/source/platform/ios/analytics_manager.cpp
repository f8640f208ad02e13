// The analytics manager: every call to an outside client goes through the service bridge, which
// writes it as one line (client, call, name, parameters).
#include "platform/ios/analytics_manager.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/text/kt_md5.h"
#include "base/time/kt_time.h"
#include "platform/host/kt_main_queue.h"
#include "platform/host/kt_platform.h"
#include "platform/host/kt_service_bridge.h"
#include "platform/host/kt_user_defaults.h"
#include "platform/ios/analytics_interface.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {
// The service identifiers of this build.
constexpr const char* kAnalyticsApiKey = "KV8A8V4L2J8B2U8H1D5Q";
constexpr const char* kAdAppId = "5f1c2e8a9b3d4f6a7c8e0b12";
constexpr const char* kAdAppSignature = "3c9a1f7e5b2d8c4a6e0f9b1d3a5c7e9f2b4d6a8c";
constexpr const char* kOfferWallAppId = "8d3f2a1c-6b4e-4f9a-8c7d-2e1b0a9f8c7d";
constexpr const char* kOfferWallSecret = "Qm3Kk5Nk3Lv8Iq4Oi5Gf";
constexpr const char* kAttributionDevKey = "Hx7Kq2Lm9Np4Rt6Vw8Yz3B";
constexpr const char* kStoreIdentifier = "584318290";
// Room for 32 name and value pairs.
constexpr int kMaxPieces = 64;

// Any value other than 1 is reported as GEMS.
const char* currencyWord(int currency) { return currency == 1 ? "COINS" : "GEMS"; }
} // namespace

std::atomic<AnalyticsManager*> AnalyticsManager::s_instance{nullptr};
// Replaces the clock for time stamps while it is set; null means the real time.
int32_t (*AnalyticsManager::s_now)() = nullptr;

void AnalyticsManager::create(KtUserDefaults* defaults, KtServiceBridge* bridge, const char* shortVersion) {
  if (s_instance.load() != nullptr) return;
  s_instance = new AnalyticsManager(defaults != nullptr ? defaults : KtUserDefaults::standard(),
                                    bridge != nullptr ? bridge : KtServiceBridge::standard(), shortVersion);
}

// The pointer is swapped out before the delete, so s_instance is already null while the destructor
// runs. A repeated call deletes null, which does nothing.
void AnalyticsManager::destroy() { delete s_instance.exchange(nullptr); }

// out must hold kDateLength + 1 characters. If the local time cannot be worked out, the zeroed
// fields print as "1900/01/00 00:00:00".
void AnalyticsManager::formatNow(char* out) {
  const int32_t now = s_now != nullptr ? s_now() : KtTime::getSeconds();
  tm local{};
  if (KtTime::toLocalTime(now, local) == 0) local = tm{};
  char text[64];
  std::snprintf(text, sizeof(text), "%04d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  KtString::copyBounded(out, text, kDateLength + 1);
}

// Takes the player id and device kind from the shared analytics interface, so ktAnalyticsCreate
// has to run first; otherwise the id is empty and the device counts as a player's.
AnalyticsManager::AnalyticsManager(KtUserDefaults* defaults, KtServiceBridge* bridge, const char* shortVersion)
    : m_defaults(defaults), m_bridge(bridge) {
  AnalyticsInterface* shared = ktAnalyticsGetInstance();
  m_uuid = shared != nullptr ? shared->PlayerUUID : "";
  bool present = false;
  const bool stored = defaults != nullptr && defaults->getBool(AnalyticsInterface::kPreferenceKey, present);
  m_enabled = present ? stored : true;
  const bool devDevice = shared != nullptr && shared->IsDevDevice;
  UseProductionServer = !devDevice;
  char* bundleVersion = shortVersion == nullptr ? KtPlatform::copyBundleShortVersion() : nullptr;
  const char* version = shortVersion != nullptr ? shortVersion : (bundleVersion != nullptr ? bundleVersion : "");
  if (defaults != nullptr) {
    const char* last = defaults->getString(kLastVersionKey);
    // Compared before the new version is stored below, which would otherwise hide the change.
    // Stored "1.2" against "1.3" counts as an update; a first launch has nothing stored and does
    // not.
    m_updated = last != nullptr && strcasecmp(last, version) != 0;
    if (defaults->setString(kLastVersionKey, version) != 0)
      KtLog::warning("PLATFORM", "Analytics: cannot keep the version played\n");
  }
  // version may point into this buffer, so it is freed only after the last use.
  std::free(bundleVersion);
  if (m_enabled && m_bridge != nullptr) {
    const KtServicePair start[] = {{"apiKey", kAnalyticsApiKey}};
    m_bridge->clientCall("analytics", "startSession", nullptr, start, 1);
    const KtServicePair user[] = {{"userId", m_uuid.c_str()}};
    m_bridge->clientCall("analytics", "setUserId", nullptr, user, 1);
    if (devDevice) {
      if (KtMainQueue* queue = KtMainQueue::standard())
        queue->async([] {
          if (AnalyticsManager* manager = get()) manager->logEvent("APP_DevDevice");
        });
    }
  }
  // Marketing has its own switch, so these services are configured whatever m_enabled says.
  if (marketingOn() && m_bridge != nullptr) {
    const KtServicePair ad[] = {{"appId", kAdAppId}, {"appSignature", kAdAppSignature}};
    m_bridge->clientCall("ad", "configure", nullptr, ad, 2);
    const KtServicePair attribution[] = {{"devKey", kAttributionDevKey}, {"appleAppId", kStoreIdentifier}};
    m_bridge->clientCall("attribution", "configure", nullptr, attribution, 2);
    const KtServicePair offers[] = {
        {"appId", kOfferWallAppId}, {"secretKey", kOfferWallSecret}, {"logging", "off"}, {"userId", m_uuid.c_str()}};
    m_bridge->clientCall("offerwall", "connect", nullptr, offers, 4);
  }
}

// On unless a stored value says otherwise; without user defaults it is on as well.
bool AnalyticsManager::marketingOn() const {
  bool present = false;
  const bool value = m_defaults != nullptr && m_defaults->getBool(kMarketingSwitchKey, present);
  return present ? value : true;
}

// True also implies a bridge, which is why callers that have tested this use m_bridge without a
// null check.
bool AnalyticsManager::hasABTesting() const { return m_bridge != nullptr && ktAnalyticsGetClient() != nullptr; }

// Sending only ever goes from on to off while the process runs.
void AnalyticsManager::setEnabled(bool enabled) {
  if (!enabled) m_enabled = false;
}

void AnalyticsManager::onAppResume() {
  if (hasABTesting()) m_bridge->clientCall("abtesting", "recordEvent", "gameStarted", nullptr, 0);
  if (marketingOn() && m_bridge != nullptr) {
    m_bridge->clientCall("attribution", "trackAppLaunch", nullptr, nullptr, 0);
    m_bridge->clientCall("ad", "startSession", nullptr, nullptr, 0);
  }
}

void AnalyticsManager::onAppPause() {
  if (!hasABTesting()) return;
  // Recorded before the upload is requested, so the closing event can go out with it.
  m_bridge->clientCall("abtesting", "recordEvent", "gameEnded", nullptr, 0);
  m_bridge->clientCall("abtesting", "upload", nullptr, nullptr, 0);
}

// The id is the MD5 of player id, current second and name, so the same name logged twice within
// one second gets the same id. A null name adds nothing to the hash.
void AnalyticsManager::generateUniqueSubEventID(const char* name, char out[33]) const {
  char date[kDateLength + 1];
  formatNow(date);
  KtMd5 md5;
  KtMd5::update(md5, m_uuid.data(), m_uuid.size());
  KtMd5::update(md5, date, kDateLength);
  if (name != nullptr) KtMd5::update(md5, name, KtString::length(name));
  KtMd5::finish(md5);
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    // High half first: the byte 0xA7 becomes "a7".
    out[i * 2] = kHex[md5.digest[i] >> 4];
    out[i * 2 + 1] = kHex[md5.digest[i] & 15];
  }
  out[32] = 0;
}

void AnalyticsManager::logEvent(const char* name) {
  if (!m_enabled || m_bridge == nullptr) return;
  char date[kDateLength + 1];
  formatNow(date);
  const KtServicePair stamp[] = {{"TimeStamp", date}};
  m_bridge->clientCall("analytics", "logEvent", name, stamp, 1);
  if (hasABTesting()) m_bridge->clientCall("abtesting", "recordEvent", name, nullptr, 0);
}

// Splits at "^", with a backslash making the next character literal: "a^b\^c^" gives "a" and
// "b^c". Empty pieces between separators count, so "a^^b" gives three, but a final "^" opens no
// further piece. The return value counts every piece, even those beyond capacity that were not
// stored.
int AnalyticsManager::splitParams(const char* args, std::string* pieces, int capacity) {
  int count = 0;
  std::string piece;
  bool open = false;  // a piece has begun that no "^" has closed yet
  for (const char* c = args != nullptr ? args : ""; *c != 0; ++c) {
    if (*c == '^') {
      if (count < capacity) pieces[count] = piece;
      ++count;
      piece.clear();
      open = false;
      continue;
    }
    open = true;
    // A backslash that ends the text has nothing to escape and is kept as it is.
    if (*c == '\\' && c[1] != 0) ++c;
    piece += *c;
  }
  if (open) {
    if (count < capacity) pieces[count] = piece;
    ++count;
  }
  return count;
}

// pieces must hold at least pairs * 2 strings, names at even and values at odd positions. With no
// pairs the result is an empty object.
std::string AnalyticsManager::buildJson(const std::string* pieces, int pairs) {
  std::string json = "{ ";
  for (int i = 0; i < pairs; ++i) {
    KtServiceBridge::appendJson(json, pieces[i * 2].c_str());
    json += " :";
    KtServiceBridge::appendJson(json, pieces[i * 2 + 1].c_str());
    if (i + 1 < pairs) json += ',';
  }
  json += " }";
  return json;
}

// An ordinary event goes to both clients, a user property only to the A/B testing one. Each client
// has its own limit on pairs, and an event over it is not sent there at all rather than cut short.
void AnalyticsManager::logEvent(const char* name, const char* args, bool isUserProperty) {
  if (!m_enabled || m_bridge == nullptr) return;
  std::string pieces[kMaxPieces];
  const int count = splitParams(args, pieces, kMaxPieces);
  // A name without a value at the end is dropped: five pieces make two pairs. Since count can
  // exceed what was stored, both pair limits must stay within kMaxPieces / 2 for the indexing
  // below.
  const int pairs = count / 2;
  if (!isUserProperty && pairs <= kMaxAnalyticsPairs) {
    char date[kDateLength + 1];
    formatNow(date);
    // The extra entry is for the time stamp, which moves pair i to position i + 1. The entries
    // point into date and pieces, so both must live until the call returns.
    KtServicePair dictionary[kMaxAnalyticsPairs + 1] = {{"TimeStamp", date}};
    for (int i = 0; i < pairs; ++i) dictionary[i + 1] = {pieces[i * 2].c_str(), pieces[i * 2 + 1].c_str()};
    m_bridge->clientCall("analytics", "logEvent", name, dictionary, pairs + 1);
  }
  if (!hasABTesting() || pairs > kMaxABTestingPairs) return;
  const std::string json = buildJson(pieces, pairs);
  const KtServicePair payload[] = {{"payload", json.c_str()}};
  m_bridge->clientCall("abtesting", isUserProperty ? "updateUserAttributes" : "recordEvent", name, payload, 1);
}

void AnalyticsManager::logPurchaseWithVirtualCurrency(const char* item, int quantity, int cost, int currency) {
  if (!m_enabled || !hasABTesting()) return;
  // The longest int, "-2147483648", takes 12 bytes with its terminator.
  char costText[16], quantityText[16];
  std::snprintf(costText, sizeof(costText), "%d", cost);
  std::snprintf(quantityText, sizeof(quantityText), "%d", quantity);
  const KtServicePair purchase[] = {
      {"currency", currencyWord(currency)}, {"cost", costText}, {"quantity", quantityText}};
  m_bridge->clientCall("abtesting", "recordPurchase", item, purchase, 3);
}

void AnalyticsManager::logGiftedVirtualCurrency(int currency, int amount) {
  if (!m_enabled || !hasABTesting()) return;
  char amountText[32];
  // Written as a decimal fraction: 250 becomes "250.000000". The longest result has 18 characters
  // and fits.
  std::snprintf(amountText, sizeof(amountText), "%f", static_cast<double>(amount));
  const KtServicePair grant[] = {{"currency", currencyWord(currency)}, {"amount", amountText}};
  m_bridge->clientCall("abtesting", "recordCurrencyGiven", nullptr, grant, 2);
}

void AnalyticsManager::setGameStateDescription(const char* text) {
  KtMutexLock lock(m_descriptionLock);
  m_description = text != nullptr ? text : "";
}

// Returns a copy made under the lock, since a reference could be read while another thread
// replaces the text.
std::string AnalyticsManager::gameStateDescription() {
  KtMutexLock lock(m_descriptionLock);
  return m_description;
}
