// The host stand-ins' state files: arbitrary bytes as the cloud container's item flags (first
// byte even) or as the local-notification schedule (odd). Either is taken or refused with a
// code; what is taken stays within the stand-in's bounds.
#include "platform/host/kt_cloud_container.h"
#include "platform/host/kt_notification_scheduler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > KtNotificationScheduler::kMaxFileBytes) return 0;
  const char* text = reinterpret_cast<const char*>(data + 1);
  if ((data[0] & 1) == 0) {
    std::vector<KtCloudContainer::StateLine> lines;
    (void)KtCloudContainer::parseState(text, size - 1, lines);
    if (lines.size() > KtCloudContainer::kMaxStateLines) std::abort();
    for (const KtCloudContainer::StateLine& line : lines)
      if (line.path.empty() || line.path[0] == '/' || line.path.find("..") != std::string::npos) std::abort();
    return 0;
  }
  std::vector<KtLocalNotification> schedule;
  if (KtNotificationScheduler::parse(text, size - 1, schedule) != 0) {
    if (!schedule.empty()) std::abort();
    return 0;
  }
  if (schedule.size() > KtNotificationScheduler::kMaxScheduled) std::abort();
  // what was read writes back to the same schedule
  const std::string again = KtNotificationScheduler::format(schedule);
  std::vector<KtLocalNotification> reread;
  if (KtNotificationScheduler::parse(again.data(), again.size(), reread) != 0 || reread.size() != schedule.size()) std::abort();
  for (size_t i = 0; i < schedule.size(); ++i)
    if (reread[i].fireDate != schedule[i].fireDate || reread[i].alertBody != schedule[i].alertBody) std::abort();
  return 0;
}
