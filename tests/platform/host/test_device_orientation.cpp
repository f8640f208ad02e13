// The host's device orientation: its default, the codes it takes and refuses, and configuration.
#include "platform/host/kt_device_orientation.h"

#include "base/config/kt_config_store.h"
#include "base/core/memory/kt_memory_system.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

namespace {
// The orientation is static state shared by the whole process, so each test holds a guard whose
// destructor calls reset() and hands the next test the default. Codes go in directly through set()
// or as text through a config store and configure(). Either way current() is then read to see
// which code stuck.
struct OrientationReset {
  ~OrientationReset() { KtDeviceOrientation::reset(); }
};
} // namespace

TEST(KtDeviceOrientation, StartsInLandscapeLeftAndTakesEveryPhoneCode) {
  OrientationReset guard;
  EXPECT_EQ(KtDeviceOrientation::current(), KtDeviceOrientation::kLandscapeLeft);
  for (int32_t code = 0; code <= 6; ++code) {
    EXPECT_EQ(KtDeviceOrientation::set(code), 0) << code;
    EXPECT_EQ(KtDeviceOrientation::current(), code);
  }
}

TEST(KtDeviceOrientation, RefusesCodesOutsideThePhonesAndKeepsTheCurrentOne) {
  OrientationReset guard;
  KtCaptureLog log;
  // Starting from a code other than the default tells a refusal that keeps the current code from
  // one that falls back to landscape left.
  ASSERT_EQ(KtDeviceOrientation::set(KtDeviceOrientation::kLandscapeRight), 0);
  for (int32_t code : {-1, 7, 1000}) {
    EXPECT_EQ(KtDeviceOrientation::set(code), KtErr::kInvalid) << code;
    EXPECT_EQ(KtDeviceOrientation::current(), KtDeviceOrientation::kLandscapeRight);
  }
  EXPECT_TRUE(log.contains("is no orientation"));
}

TEST(KtDeviceOrientation, ConfigurationSetsItAndAMissingKeyKeepsIt) {
  struct Case {
    const char* value;  // null: the key is absent
    KtErrorCode code;
    int32_t orientation;
  };
  const Case cases[] = {{nullptr, 0, KtDeviceOrientation::kLandscapeLeft},
                        {"4", 0, KtDeviceOrientation::kLandscapeRight},
                        {"1", 0, KtDeviceOrientation::kPortrait},
                        {"9", KtErr::kInvalid, KtDeviceOrientation::kLandscapeLeft}};
  for (const Case& c : cases) {
    // The guard sits inside the loop so that each row starts from landscape left. Without it the
    // "9" row would still find the portrait left by the "1" row, and its check would fail.
    OrientationReset guard;
    KtCaptureLog log;
    KtConfigStore config;
    ASSERT_EQ(config.create(&KtMemorySystem::getDefault()), 0);
    if (c.value != nullptr) {
      ASSERT_EQ(config.setValue(KtDeviceOrientation::kConfigKey, c.value), 0);
    }
    EXPECT_EQ(KtDeviceOrientation::configure(&config), c.code) << (c.value ? c.value : "absent");
    EXPECT_EQ(KtDeviceOrientation::current(), c.orientation);
  }
  // A null store is accepted like a missing key and returns 0.
  EXPECT_EQ(KtDeviceOrientation::configure(nullptr), 0);
}
