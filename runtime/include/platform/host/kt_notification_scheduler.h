// The platform's local notifications: reminders scheduled for a date, cancelled all at once.
// "file" keeps the schedule in "local_notifications.json" of the documents folder, rewritten at
// every change and read back at start-up, as the phone keeps it across runs:
//   {"notifications":{"0":{"fireDate":1700000000,"timeZone":"default","repeats":0,
//    "alertBody":"...","alertAction":"...","payload":"to_main_menu","badge":1},"1":{...}}}
// "null" keeps it in memory only. Main thread only.
#pragma once

#include "base/core/kt_error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct KtLocalNotification {
  int64_t fireDate = 0;  // seconds since 1970 (UTC)
  std::string timeZone = "default";
  bool repeats = false;
  std::string alertBody;
  std::string alertAction;
  std::string payload;  // the user info's "payload"
  int32_t badge = 0;    // the application badge number it sets
};

class KtNotificationScheduler {
public:
  static constexpr const char* kFileName = "local_notifications.json";
  static constexpr size_t kMaxFileBytes = 64 * 1024;
  static constexpr uint32_t kMaxScheduled = 64;

  // "file" (in the documents folder) or "null"; null for an unknown name (the caller owns it).
  static KtNotificationScheduler* create(const char* name);
  // A store kept in the given file (empty: memory only).
  explicit KtNotificationScheduler(const char* path);
  // The process's scheduler, null when none is installed; the caller of setStandard owns it.
  static KtNotificationScheduler* standard();
  static void setStandard(KtNotificationScheduler* scheduler);
  ~KtNotificationScheduler();
  KtNotificationScheduler(const KtNotificationScheduler&) = delete;
  KtNotificationScheduler& operator=(const KtNotificationScheduler&) = delete;

  // Reads the file: a missing one is an empty schedule; a damaged one is logged and the
  // schedule starts empty (its code answered); the next change writes a sound file.
  [[nodiscard]] KtErrorCode load();
  // Adds one (12 when kMaxScheduled are waiting) and rewrites the file.
  [[nodiscard]] KtErrorCode schedule(const KtLocalNotification& notification);
  // Removes every pending one, also those not yet fired.
  void cancelAll();
  const std::vector<KtLocalNotification>& scheduled() const { return m_scheduled; }

  // The file's text of a schedule, and its reading: 86 for text that is not such a schedule
  // (bad JSON, an entry without a date or body, an index out of range), 34 too deep, 12 too
  // many entries; out is empty on failure.
  static std::string format(const std::vector<KtLocalNotification>& schedule);
  [[nodiscard]] static KtErrorCode parse(const char* text, size_t length, std::vector<KtLocalNotification>& out);

private:
  void save() const;
  std::string m_path;
  std::vector<KtLocalNotification> m_scheduled;
};
