// Platform queries over uname, getifaddrs, statvfs, sysinfo, the locale and the time zone.
#include "platform/host/kt_platform.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "platform/host/kt_device.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// The copy comes from strdup, so whoever receives a string from the copy functions below must
// release it with free. A null text stays null.
char* duplicate(const char* text) { return text ? strdup(text) : nullptr; }

// getifaddrs may list an interface with no address at all, so the pointer is tested before the
// family is read. The filter also matters to copyAddress, which takes everything that is not IPv4
// for IPv6.
bool isInternetAddress(const ifaddrs* a) {
  return a->ifa_addr != nullptr && (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6);
}

// The state, family and address bytes of one IPv4 or IPv6 entry.
void copyAddress(KtPlatform::InterfaceAddress& entry, const ifaddrs* a) {
  entry.up = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
  entry.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
  entry.family = a->ifa_addr->sa_family;
  if (entry.family == AF_INET)
    memcpy(entry.address, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, 4);
  else
    memcpy(entry.address, &reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr, 16);
}

// Collects up to kMax addresses; false when the list cannot be read.
constexpr size_t kMaxAddresses = 64;
// The list is handed back through the reference, and after a success the caller must pass it to
// freeifaddrs. The out array needs room for kMaxAddresses entries, and addresses past that number
// are left out.
bool listAddresses(KtPlatform::InterfaceAddress* out, size_t& count, ifaddrs*& list) {
  count = 0;
  if (getifaddrs(&list) != 0) return false;
  for (ifaddrs* a = list; a && count < kMaxAddresses; a = a->ifa_next) {
    if (!isInternetAddress(a)) continue;
    KtPlatform::InterfaceAddress& entry = out[count++];
    entry.name = a->ifa_name;
    copyAddress(entry, a);
  }
  return true;
}

bool routable(const KtPlatform::InterfaceAddress& a) {
  if (!a.up || a.loopback) return false;
  if (a.family == AF_INET) return !(a.address[0] == 169 && a.address[1] == 254) && a.address[0] != 127 && a.address[0] != 0;
  // The mask keeps the top three bits: 0x20 to 0x3F pass, while fe80:: gives 0xFE & 0xE0 = 0xE0
  // and is refused.
  if (a.family == AF_INET6) return (a.address[0] & 0xE0) == 0x20;  // global unicast 2000::/3
  return false;
}

// f_bavail is what an unprivileged process may still use, and f_frsize is the unit of both counts.
// The 64-bit block count keeps the product from being cut at 4 GiB. Without HOME, or when statvfs
// fails, the result is 0.
uint64_t homeFileSystem(bool freeSpace) {
  const char* home = getenv("HOME");
  struct statvfs st;
  if (!home || statvfs(home, &st) != 0) return 0;
  const uint64_t blocks = freeSpace ? st.f_bavail : st.f_blocks;
  return blocks * st.f_frsize;
}

} // namespace

namespace KtPlatform {

// No music player or audio session on this host: never muted, no other audio, no route.
int isVolumeMuted() { return 0; }
int isOtherAudioPlaying() { return 0; }
char* copyAudioRouteName() { return nullptr; }

// Takes the first variable that is set and not empty, in the order LC_ALL, LC_MESSAGES, LANG.
char* copyLocaleIdentifier() {
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  const char* value = nullptr;
  for (const char* name : names) {
    value = getenv(name);
    if (value && *value) break;
  }
  // The POSIX locale is what the phone calls "en_US_POSIX".
  if (!value || !*value || strcmp(value, "C") == 0 || strcmp(value, "POSIX") == 0 || strncmp(value, "C.", 2) == 0)
    return duplicate("en_US_POSIX");
  // The value is cut in a local copy because the string from getenv belongs to the environment.
  char identifier[64];
  KtString::copyBounded(identifier, value, sizeof(identifier));
  // With "de_DE.UTF-8" strcspn gives 5, leaving "de_DE". With neither mark present it gives the
  // length, and the zero lands on the terminator.
  identifier[strcspn(identifier, ".@")] = 0;  // drop ".UTF-8" and "@euro"
  return duplicate(identifier);
}

// Tries TZ, then the target of the /etc/localtime link, then /etc/timezone, and takes the first
// that yields a name.
char* copyTimeZoneName() {
  const char* tz = getenv("TZ");
  if (tz && *tz) return duplicate(tz[0] == ':' ? tz + 1 : tz);
  char target[512];
  // readlink adds no terminator, so one byte is held back for it. It returns -1 when the path is
  // not a link, and the search moves on to the text file.
  const ssize_t n = readlink("/etc/localtime", target, sizeof(target) - 1);
  if (n > 0) {
    target[n] = 0;
    // The 9 is the length of "zoneinfo/": "/usr/share/zoneinfo/Europe/Paris" gives "Europe/Paris".
    if (const char* zone = strstr(target, "zoneinfo/")) return duplicate(zone + 9);
  }
  if (FILE* file = fopen("/etc/timezone", "r")) {
    // Zeroed so that the strcspn below has a terminated string even when fgets reads nothing.
    char line[128] = {};
    const bool got = fgets(line, sizeof(line), file) != nullptr;
    fclose(file);
    line[strcspn(line, "\r\n")] = 0;
    if (got && line[0]) return duplicate(line);
  }
  return duplicate("UTC");  // glibc's zone when nothing is configured
}

char* copySystemVersion() {
  utsname info;
  return uname(&info) == 0 ? duplicate(info.release) : nullptr;
}

char* copyMachineName() {
  const KtDevice* device = KtDevice::getInfo();
  return duplicate(device->id != -1 ? device->machineName : "Unknown");
}

void pickIpAddress(const InterfaceAddress* list, size_t count, char* out, size_t capacity) {
  KtString::copyBounded(out, "offline", capacity);
  for (size_t i = 0; i < count; ++i) {
    const InterfaceAddress& a = list[i];
    if (a.family != AF_INET || !a.up || a.loopback) continue;
    char dotted[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, a.address, dotted, sizeof(dotted))) KtString::copyBounded(out, dotted, capacity);
  }
}

char* copyIpAddress() {
  InterfaceAddress addresses[kMaxAddresses];
  size_t count = 0;
  ifaddrs* list = nullptr;
  char dotted[INET_ADDRSTRLEN + 8];
  // A list that cannot be read is treated as an empty one, so the caller gets "offline" rather
  // than null.
  if (!listAddresses(addresses, count, list)) count = 0;
  pickIpAddress(addresses, count, dotted, sizeof(dotted));
  if (list) freeifaddrs(list);
  return duplicate(dotted);
}

// Writes at most capacity entries but goes on counting in total: five addresses and a capacity of
// 2 return 2 with a total of 5. A null total is allowed.
size_t listInterfaceAddresses(InterfaceAddress* out, size_t capacity, size_t* total) {
  ifaddrs* list = nullptr;
  if (total != nullptr) *total = 0;
  if (getifaddrs(&list) != 0) return 0;
  size_t count = 0;
  for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    if (!isInternetAddress(a)) continue;
    if (total != nullptr) ++*total;
    if (count == capacity) continue;
    InterfaceAddress& entry = out[count++];
    // Clears what the caller's entry held before, since an IPv4 address overwrites just 4 of the
    // address bytes.
    entry = InterfaceAddress{};
    copyAddress(entry, a);
  }
  freeifaddrs(list);
  return count;
}

int decideReachable(const InterfaceAddress* list, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (routable(list[i])) return 1;
  }
  return 0;
}

// Judges by the configured addresses alone and sends nothing, so 1 means a routable address
// exists, not that a remote host answered.
int isInternetReachable() {
  InterfaceAddress addresses[kMaxAddresses];
  size_t count = 0;
  ifaddrs* list = nullptr;
  if (!listAddresses(addresses, count, list)) return 0;
  const int reachable = decideReachable(addresses, count);
  freeifaddrs(list);
  return reachable;
}

uint32_t getFreeDiskMegabytes() { return static_cast<uint32_t>(homeFileSystem(true) >> 20); }
uint32_t getTotalDiskMegabytes() { return static_cast<uint32_t>(homeFileSystem(false) >> 20); }

// freeram is counted in units of mem_unit bytes. The product is formed in 64 bits before the shift
// to kilobytes, so it is not cut where the fields are 32 bits wide.
uint32_t getFreeMemoryKilobytes() {
  struct sysinfo info;
  if (sysinfo(&info) != 0) {
    KtLog::outputArgs("PLATFORM", "Failed to fetch vm statistics: %s\n", strerror(errno));
    return 0;
  }
  return static_cast<uint32_t>((static_cast<uint64_t>(info.freeram) * info.mem_unit) >> 10);
}

// The build's versions stand in for the phone's bundle information dictionary.
char* copyBundleVersion() { return duplicate("1.0.0"); }
char* copyBundleShortVersion() { return duplicate("1.0"); }

} // namespace KtPlatform
