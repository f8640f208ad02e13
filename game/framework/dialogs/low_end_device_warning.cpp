// The low-end device warning over the device record and the platform's alert.
#include "low_end_device_warning.h"

#include "framework/user_preferences.h"

#include "base/core/kt_log.h"
#include "platform/host/kt_device.h"
#include "platform/host/kt_host_dialogs.h"
#include "platform/host/kt_main_queue.h"

#include <atomic>

namespace {
// Decides whether the device may go on: check() passes it, or raises one alert through the main
// queue and answers false. The flag stops later calls from raising the alert again, but they still
// answer false.
std::atomic<bool> g_lowSpecWarningShown{false};

// This platform's main bundle has no "LowSpecWarning" table: the defaults show.
constexpr const char* kWarningTitle = "Warning";
constexpr const char* kWarningMessage = "We\xE2\x80\x99re sorry. Vantor Kova currently requires at minimum an iPad 2, "
                                        "iPhone 4 or iPod touch (5th Generation).";

void showWarning() {
  KtLog::outputArgs("GAME", "LowSpecWarning: shown\n");
  if (KtHostDialogs* dialogs = KtHostDialogs::standard()) dialogs->showAlert(kWarningTitle, kWarningMessage, nullptr, 0);
}
} // namespace

bool LowSpecWarning::check() {
  const KtDevice* device = KtDevice::getInfo();
  if (!isLowSpec(device->id, device->tier)) return true;
  if (!UserPreferences::getBool(UserPreferences::kMinSpecWarning, true)) return true;
  // exchange sets the flag and returns its old value in one step, so of several callers at once a
  // single one raises the alert.
  if (!g_lowSpecWarningShown.exchange(true)) {
    if (KtMainQueue* queue = KtMainQueue::standard()) queue->async(&showWarning);
    else showWarning();
  }
  return false;
}

void LowSpecWarning::reset() { g_lowSpecWarningShown.store(false); }
