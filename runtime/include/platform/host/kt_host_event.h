// Platform events injected from the command line or console lines ("resign", "url kova://x",
// "screen 1920x1080,1280x720"...), queued for the main thread's run loop.
#pragma once

#include "base/core/kt_error.h"
#include "base/sync/kt_mutex.h"
#include "platform/host/kt_host_screen.h"

#include <cstddef>
#include <cstdint>

struct KtHostEvent {
  enum Kind : int32_t {
    kNone,
    kWillResignActive,      // "resign"
    kDidBecomeActive,       // "active"
    kDidEnterBackground,    // "background"
    kWillEnterForeground,   // "foreground"
    kWillTerminate,         // "terminate"
    kMemoryWarning,         // "memorywarning"
    kOpenUrl,               // "url TEXT"
    kLocalNotification,     // "localnotification [PAYLOAD]"
    kRemoteNotification,    // "remotenotification [PAYLOAD]"
    kPushToken,             // "pushtoken TEXT"
    kPushFailed,            // "pushfail TEXT"
    kScreenChange,          // "screen WxH[,WxH...]" connects an external screen, "screen none" removes it
    kDefaultsChanged,       // "defaults"
    kRegisterRemoteNotifications,  // posted by the analytics glue, not parsed
  };
  static constexpr int kMaxText = 256;

  Kind kind = kNone;
  int32_t frame = -1;     // "N:event" delivers at frame N; -1 at the next chance
  bool hasText = false;   // false: no payload (a null text for the entry points)
  char text[kMaxText] = {};
  int32_t modeCount = 0;  // external screen modes; 0 with kScreenChange: disconnected
  KtScreenMode modes[KtHostScreen::kMaxModes];

  // 22 with a log line for unknown words, bad numbers, missing or overlong arguments.
  [[nodiscard]] static KtErrorCode parse(const char* line, size_t length, KtHostEvent& out);
};

// Thread-safe: console lines may arrive on any thread; the run loop drains on the main thread.
class KtHostEventQueue {
public:
  static constexpr int kCapacity = 32;
  // Parses and queues; 22 for a bad line, 12 when full.
  [[nodiscard]] KtErrorCode post(const char* line);
  [[nodiscard]] KtErrorCode push(const KtHostEvent& event);
  // The oldest event due at the frame; false when none is.
  bool pop(int64_t frame, KtHostEvent& out);
  int size();

private:
  KtMutex m_lock;
  KtHostEvent m_events[kCapacity];
  int m_count = 0;
};
