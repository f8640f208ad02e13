// Small platform queries answered from Linux facilities. Every copy result is a malloc'd
// string the caller frees, or null when the host has no such value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace KtPlatform {
// One address of one interface, as getifaddrs lists them.
struct InterfaceAddress {
  const char* name = nullptr;
  bool up = false;        // IFF_UP and IFF_RUNNING
  bool loopback = false;
  int family = 0;         // AF_INET or AF_INET6
  uint8_t address[16] = {};  // network order; the first 4 bytes for IPv4
};

int isVolumeMuted();
int isOtherAudioPlaying();
char* copyAudioRouteName();
char* copyLocaleIdentifier();
char* copyTimeZoneName();
char* copySystemVersion();
// "Unknown" when uname fails.
char* copyMachineName();
// Dotted IPv4 address of the last active non-loopback interface; "offline" without one.
char* copyIpAddress();
// 1 when an active non-loopback interface holds a routable address; never sends anything.
int isInternetReachable();
uint32_t getFreeDiskMegabytes();
uint32_t getTotalDiskMegabytes();
uint32_t getFreeMemoryKilobytes();
char* copyBundleVersion();
char* copyBundleShortVersion();

// Copies up to capacity of the host's interface addresses (IPv4 and IPv6, loopback included) into
// out, their names left null (the list they point into is freed); how many were copied, 0 when the
// list cannot be read. total, when given, counts every address the host has, also those cut off.
size_t listInterfaceAddresses(InterfaceAddress* out, size_t capacity, size_t* total = nullptr);

// The decisions above over an explicit address list.
void pickIpAddress(const InterfaceAddress* list, size_t count, char* out, size_t capacity);
int decideReachable(const InterfaceAddress* list, size_t count);
} // namespace KtPlatform
