// The analytics glue over the service bridge and the user defaults.
#include "platform/ios/analytics_interface.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "platform/host/kt_host_event.h"
#include "platform/host/kt_user_defaults.h"

#include <atomic>
#include <cctype>
#include <sys/random.h>
#include <unistd.h>

namespace {

// The studio's test devices, by the name their owner gave them.
constexpr const char* kDevicePrefixes[AnalyticsInterface::kDevicePrefixCount] = {
    "kova-dev", "kovadev", "kova-qa", "kovaqa", "kova-test", "kovatest", "vyr-dev", "vyrdev",
    "vyr-qa",   "vyrqa",   "vyr-test", "vyrtest", "devkit",  "qa-",      "build-",  "ci-"};

// One set of service credentials; init() picks between the two below by the kind of device.
struct Account {
  int64_t gameId;
  const char* apiKey;
};
constexpr Account kDeveloperAccount = {10001, "KovaDevKey0000001A"};   // 18 characters
constexpr Account kPlayerAccount = {10002, "KovaLiveKey0000001A"};     // 19 characters

// Owned here from ktAnalyticsCreate to ktAnalyticsDestroy. Outside that span the accessors below
// answer nullptr or false.
AnalyticsInterface* g_sharedAnalytics = nullptr;
std::atomic<bool> g_registrationRequested{false};

} // namespace

AnalyticsInterface::AnalyticsInterface(KtUserDefaults& defaults, KtServiceBridge& bridge, KtHostEventQueue& mainQueue)
    : m_defaults(defaults), m_bridge(bridge), m_mainQueue(mainQueue) {}

// Matches the start of the name without regard to case: "Kova-Dev-3" is a test device through
// "kova-dev", "my-kova-dev" is not. A null name counts as a player's device.
bool AnalyticsInterface::isDevDevice(const char* deviceName) {
  if (!deviceName) return false;
  char lower[256];
  KtString::copyBounded(lower, deviceName, sizeof(lower));
  KtString::toLower(lower);
  for (const char* prefix : kDevicePrefixes) {
    if (KtString::compareN(lower, prefix, KtString::length(prefix)) == 0) return true;
  }
  return false;
}

void AnalyticsInterface::setPlayerUUID(const char* id) { KtString::copyBounded(PlayerUUID, id ? id : "", sizeof(PlayerUUID)); }

// The vendor identifier: a random UUID made once and kept in the user defaults.
void AnalyticsInterface::loadPlayerId() {
  const char* kept = m_defaults.getString(kVendorIdKey);
  // 36 is the length of the text form, 32 hex digits and 4 dashes. A kept value of another length
  // is replaced by a new id; the characters themselves are not checked.
  if (kept && KtString::length(kept) == 36) {
    setPlayerUUID(kept);
    return;
  }
  uint8_t bytes[16] = {};
  if (getrandom(bytes, sizeof(bytes), 0) != static_cast<ssize_t>(sizeof(bytes))) {
    const uint64_t mix = reinterpret_cast<uintptr_t>(this) ^ static_cast<uint64_t>(getpid()) * 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(mix >> ((i % 8) * 8)) ^ static_cast<uint8_t>(i * 37);
  }
  // Only the high bits are overwritten and the rest stay random: 0xAB becomes 0x4B here, and 0xFF
  // becomes 0xBF in the next step.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 1
  KtString::format(PlayerUUID, sizeof(PlayerUUID),
                   "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0], bytes[1],
                   bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                   bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  // the id is made again on the next launch if it is not kept
  (void)m_defaults.setString(kVendorIdKey, PlayerUUID);
}

// The id and the device kind come first because the configuration below needs both. They are set
// even when analytics is off, so the accessors can still report them.
void AnalyticsInterface::init(const char* deviceName) {
  loadPlayerId();
  IsDevDevice = isDevDevice(deviceName);
  bool present = false;
  const bool consent = m_defaults.getBool(kPreferenceKey, present);
  // A player who has never stored a choice counts as enabled; only a stored false turns analytics
  // off, and then no client is made.
  Enabled = present ? consent : true;
  if (!Enabled) return;
  const Account& account = IsDevDevice ? kDeveloperAccount : kPlayerAccount;
  KtServiceHandle configuration = m_bridge.createConfiguration(account.gameId, account.apiKey, PlayerUUID);
  ABTesting = m_bridge.createClient(configuration);
  if (!ABTesting) {
    KtLog::outputArgs("PLATFORM", "Analytics client could not be started: analytics off\n");
    // Enabled therefore ends up true only if a client exists.
    Enabled = false;
    return;
  }
  ABTestingMessages = m_bridge.createMessageController(ABTesting, true);
  m_bridge.recordSessionStart(ABTesting);
}

void ktAnalyticsCreate(KtUserDefaults& defaults, KtServiceBridge& bridge, KtHostEventQueue& mainQueue,
                       const char* deviceName) {
  // A second call changes nothing, even with other arguments, until ktAnalyticsDestroy has run.
  if (g_sharedAnalytics) return;
  char host[256] = {};
  // The array is zeroed and its last byte held back, so a cut-off host name still ends in a
  // terminator. If the lookup fails the name stays null and the player account is used.
  if (!deviceName && gethostname(host, sizeof(host) - 1) == 0) deviceName = host;
  g_sharedAnalytics = new AnalyticsInterface(defaults, bridge, mainQueue);
  g_sharedAnalytics->init(deviceName);
}

void ktAnalyticsDestroy() {
  delete g_sharedAnalytics;
  g_sharedAnalytics = nullptr;
  // Lets the next instance ask for registration again.
  g_registrationRequested = false;
}

AnalyticsInterface* ktAnalyticsGetInstance() { return g_sharedAnalytics; }
KtServiceHandle ktAnalyticsGetClient() { return g_sharedAnalytics ? g_sharedAnalytics->ABTesting : nullptr; }
KtServiceHandle ktAnalyticsGetMessageController() { return g_sharedAnalytics ? g_sharedAnalytics->ABTestingMessages : nullptr; }
const char* ktAnalyticsGetPlayerId() { return g_sharedAnalytics ? g_sharedAnalytics->PlayerUUID : nullptr; }
bool ktAnalyticsIsEnabled() { return g_sharedAnalytics && g_sharedAnalytics->Enabled; }
bool ktAnalyticsIsDevDevice() { return g_sharedAnalytics && g_sharedAnalytics->IsDevDevice; }

void ktAnalyticsRegisterForRemoteNotifications() {
  // The instance is tested first, so a call made before creation does not use up the single
  // request. exchange() lets just one of several simultaneous callers through.
  if (!g_sharedAnalytics || g_registrationRequested.exchange(true)) return;
  KtHostEvent request;
  request.kind = KtHostEvent::kRegisterRemoteNotifications;
  // analytics is best-effort; a dropped request is not worth a failure
  (void)g_sharedAnalytics->mainQueue().push(request);
}
