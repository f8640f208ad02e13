// The network-time sources: the time server, the device clock, a test time, or none.
#include "platform/host/kt_network_time_source.h"

#include "base/time/kt_time.h"

#include <atomic>
#include <cstring>

namespace {
enum Source : int32_t { kServer, kDevice, kTest, kNull, kSourceCount };
const char* const kSourceNames[] = {"server", "device", "test", "null"};
std::atomic<int32_t> g_source{kServer};
std::atomic<int32_t> g_testTime{0};
} // namespace

bool KtNetworkTimeSource::select(const char* name) {
  for (int32_t i = 0; name != nullptr && i < kSourceCount; ++i)
    if (std::strcmp(name, kSourceNames[i]) == 0) {
      g_source.store(i, std::memory_order_relaxed);
      return true;
    }
  return false;
}

const char* KtNetworkTimeSource::selected() { return kSourceNames[g_source.load(std::memory_order_relaxed)]; }

void KtNetworkTimeSource::setTestTime(int32_t seconds) { g_testTime.store(seconds, std::memory_order_relaxed); }

bool KtNetworkTimeSource::isServer() { return g_source.load(std::memory_order_relaxed) == kServer; }

bool KtNetworkTimeSource::query(int32_t& seconds) {
  switch (g_source.load(std::memory_order_relaxed)) {
  case kDevice: seconds = KtTime::getSeconds(); return true;
  case kTest: seconds = g_testTime.load(std::memory_order_relaxed); return true;
  default: return false;
  }
}
