// The time service a network-time request asks: "server" (the default) the configured network
// time server through NetworkTimeIOS, "device" the device's calendar clock, "test" a time that
// tests set, "null" never answers (as when the device is offline).
#pragma once

#include <cstdint>

class KtNetworkTimeSource {
public:
  // By name; an unknown name keeps the current source and answers false.
  static bool select(const char* name);
  static const char* selected();
  // The time the "test" source answers.
  static void setTestTime(int32_t seconds);
  static bool isServer();
  // True with seconds set when the source answers; the server answers through its delegate.
  static bool query(int32_t& seconds);
};
