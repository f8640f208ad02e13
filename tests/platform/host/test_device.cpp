// The device table, the machine-name override and the platform queries.
#include "platform/host/kt_device.h"

#include "platform/host/kt_platform.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>

namespace {

// Ties the override to a scope, so it is cleared even if an assertion leaves the test early.
struct OverrideGuard {
  explicit OverrideGuard(const char* name) { KtDevice::setMachineNameOverride(name); }
  ~OverrideGuard() { KtDevice::setMachineNameOverride(nullptr); }
};

// Takes over a string from one of the copy functions and frees it. A null result becomes "(null)",
// so the tests can compare it like any other text; free accepts null.
std::string take(char* text) {
  std::string copy = text ? text : "(null)";
  free(text);
  return copy;
}

// The address is stored in network byte order, as inet_pton writes it, and an interface counts as
// up unless the caller says otherwise.
KtPlatform::InterfaceAddress v4(const char* name, const char* dotted, bool up = true, bool loopback = false) {
  KtPlatform::InterfaceAddress a;
  a.name = name;
  a.up = up;
  a.loopback = loopback;
  a.family = AF_INET;
  inet_pton(AF_INET, dotted, a.address);
  return a;
}

KtPlatform::InterfaceAddress v6(const char* name, const char* text) {
  KtPlatform::InterfaceAddress a;
  a.name = name;
  a.up = true;
  a.family = AF_INET6;
  inet_pton(AF_INET6, text, a.address);
  return a;
}

} // namespace

TEST(Device, TableAndPrefixesGiveIdAndTier) {
  struct Case {
    const char* machine;
    int32_t id;
    int32_t tier;
    const char* name;
  };
  // Models missing from the table fall back on their family's prefix: 22 for iPhone, 23 for iPod,
  // 24 for iPad, and 25 for anything else, the empty string included. These all get tier 3 and are
  // named by the machine string itself.
  const Case cases[] = {
      {"iPhone1,1", 0, 0, "iPhone 3"},    {"iPhone3,3", 3, 0, "iPhone 4"},  {"iPhone4,1", 4, 1, "iPhone 4S"},
      {"iPhone5,3", 6, 2, "iPhone 5C"},   {"iPhone6,2", 7, 3, "iPhone 5S"}, {"iPod5,1", 12, 1, "iPod 5"},
      {"iPad2,5", 15, 1, "iPad Mini"},    {"iPad3,4", 17, 2, "iPad 4"},     {"iPad4,6", 19, 3, "iPad Mini Retina"},
      {"i386", 20, 3, "i386"},            {"x86_64", 21, 3, "x86_64"},      {"iPhone9,1", 22, 3, "iPhone9,1"},
      {"iPhone5", 22, 3, "iPhone5"},      {"iPod9,1", 23, 3, "iPod9,1"},    {"iPad7,1", 24, 3, "iPad7,1"},
      {"aarch64", 25, 3, "aarch64"},      {"", 25, 3, ""},
  };
  for (const Case& c : cases) {
    // No row expects -2, so an output that classify left unset fails the comparison.
    int32_t id = -2, tier = -2;
    KtDevice::classify(c.machine, id, tier);
    EXPECT_EQ(id, c.id) << c.machine;
    EXPECT_EQ(tier, c.tier) << c.machine;
    EXPECT_STREQ(KtDevice::deviceName(id, c.machine), c.name);
  }
}

TEST(Device, OverrideChoosesTheTierAndTheRecordIsFilledOnce) {
  {
    OverrideGuard guard("iPhone3,1");
    const KtDevice* device = KtDevice::getInfo();
    EXPECT_EQ(device->id, 3);
    EXPECT_EQ(device->tier, 0);
    EXPECT_STREQ(device->machineName, "iPhone3,1");
    EXPECT_GT(device->physicalMemory, 0u);
    // The same pointer comes back, so callers share one record rather than getting a copy each.
    EXPECT_EQ(KtDevice::getInfo(), device);
    EXPECT_EQ(take(KtPlatform::copyMachineName()), "iPhone3,1");
  }
  // The guard is gone here, so the record has to be filled again from the real machine; one kept
  // from the block above would still say "iPhone3,1".
  const KtDevice* host = KtDevice::getInfo();
  EXPECT_NE(host->id, -1);
  EXPECT_STRNE(host->machineName, "iPhone3,1");
}

TEST(Platform, IpAddressIsTheLastActiveInterfaceOrOffline) {
  char out[32];
  KtPlatform::pickIpAddress(nullptr, 0, out, sizeof(out));
  EXPECT_STREQ(out, "offline");
  const KtPlatform::InterfaceAddress onlyLoopback[] = {v4("lo", "127.0.0.1", true, true)};
  KtPlatform::pickIpAddress(onlyLoopback, 1, out, sizeof(out));
  EXPECT_STREQ(out, "offline");
  // The loopback entry, the IPv6 address and the interface that is down are passed over. Of the
  // two left, wwan0 comes after wlan0 and wins.
  const KtPlatform::InterfaceAddress both[] = {v4("lo", "127.0.0.1", true, true), v4("wlan0", "192.168.1.20"),
                                               v6("wlan0", "2001:db8::1"), v4("wwan0", "10.44.0.7"),
                                               v4("eth1", "172.16.0.9", false)};
  KtPlatform::pickIpAddress(both, 5, out, sizeof(out));
  EXPECT_STREQ(out, "10.44.0.7");
}

TEST(Platform, ReachabilityDecidesFromLocalInterfacesOnly) {
  struct Case {
    KtPlatform::InterfaceAddress address;
    int reachable;
  };
  const Case cases[] = {
      {v4("lo", "127.0.0.1", true, true), 0},
      {v4("eth0", "169.254.3.4"), 0},       // link-local: no route beyond the cable
      {v4("eth0", "192.168.1.2", false), 0},  // down
      {v4("eth0", "192.168.1.2"), 1},
      {v6("eth0", "fe80::1"), 0},
      {v6("eth0", "2001:db8::5"), 1},
  };
  // Each address is judged alone, so a reachable neighbour cannot hide a wrong answer.
  for (const Case& c : cases) EXPECT_EQ(KtPlatform::decideReachable(&c.address, 1), c.reachable);
  EXPECT_EQ(KtPlatform::decideReachable(nullptr, 0), 0);
  // The real result depends on the machine running the test, so only its range is checked.
  const int live = KtPlatform::isInternetReachable();
  EXPECT_TRUE(live == 0 || live == 1);
}

TEST(Platform, QueriesAnswerFromTheHost) {
  // The leading colon is allowed in TZ and must not appear in the name returned.
  setenv("TZ", ":Europe/Paris", 1);
  EXPECT_EQ(take(KtPlatform::copyTimeZoneName()), "Europe/Paris");
  unsetenv("TZ");
  EXPECT_NE(take(KtPlatform::copyTimeZoneName()), "(null)");

  const char* saved = getenv("LC_ALL");
  // A later setenv may invalidate the pointer from getenv, so the text is copied first. Afterwards
  // the pointer serves only to tell whether the variable was set at all.
  std::string keep = saved ? saved : "";
  setenv("LC_ALL", "fr_FR.UTF-8@euro", 1);
  // Both the encoding after the dot and the modifier after the at sign are cut off.
  EXPECT_EQ(take(KtPlatform::copyLocaleIdentifier()), "fr_FR");
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(take(KtPlatform::copyLocaleIdentifier()), "en_US_POSIX");
  if (saved) setenv("LC_ALL", keep.c_str(), 1); else unsetenv("LC_ALL");

  EXPECT_NE(take(KtPlatform::copySystemVersion()), "(null)");
  EXPECT_NE(take(KtPlatform::copyIpAddress()), "(null)");
  // The host has no audio route to name, and the query says so with null rather than an empty
  // string.
  EXPECT_EQ(take(KtPlatform::copyAudioRouteName()), "(null)");
  EXPECT_EQ(KtPlatform::isVolumeMuted(), 0);
  EXPECT_EQ(KtPlatform::isOtherAudioPlaying(), 0);
  EXPECT_GT(KtPlatform::getTotalDiskMegabytes(), 0u);
  EXPECT_LE(KtPlatform::getFreeDiskMegabytes(), KtPlatform::getTotalDiskMegabytes());
  EXPECT_GT(KtPlatform::getFreeMemoryKilobytes(), 0u);
  EXPECT_EQ(take(KtPlatform::copyBundleShortVersion()), "1.0");
}
