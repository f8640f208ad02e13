// The host's device orientation: one process-wide code.
#include "platform/host/kt_device_orientation.h"

#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"

#include <atomic>

namespace {
// read by the game thread, set by start-up or a test
std::atomic<int32_t> g_orientation{KtDeviceOrientation::kLandscapeLeft};
} // namespace

int32_t KtDeviceOrientation::current() { return g_orientation.load(std::memory_order_relaxed); }

KtErrorCode KtDeviceOrientation::set(int32_t code) {
  if (code < kUnknown || code > kFaceDown) {
    KtLog::outputArgs("PLATFORM", "KtDeviceOrientation: %d is no orientation (0-6); %d kept\n", code, current());
    return KtError::setLast(KtErr::kInvalid);
  }
  g_orientation.store(code, std::memory_order_relaxed);
  return 0;
}

KtErrorCode KtDeviceOrientation::configure(KtConfigStore* config) {
  if (config == nullptr) return 0;
  int32_t code = current();
  const KtErrorCode read = config->getInt(kConfigKey, code, code);
  if (read == KtErr::kNotFound) return 0;  // nothing configured: the default holds
  if (read != 0) return read;
  return set(code);
}

void KtDeviceOrientation::reset() { g_orientation.store(kLandscapeLeft, std::memory_order_relaxed); }
