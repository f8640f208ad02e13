// The local-notification schedule over a JSON file, read through the bounded flat reader.
#include "platform/host/kt_notification_scheduler.h"

#include "platform/host/kt_host_file.h"
#include "base/text/kt_json_reader.h"
#include "platform/host/kt_service_bridge.h"

#include "base/core/kt_log.h"
#include "base/core/kt_path.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<KtNotificationScheduler*> g_standardScheduler{nullptr};

// Collects "notifications.N.field" values; anything else, or a bad value, spoils the text.
class ScheduleSink final : public KtJsonFlatSink {
public:
  struct Entry {
    KtLocalNotification notification;
    bool hasDate = false, hasBody = false;
  };
  std::vector<Entry> entries;
  KtErrorCode code = 0;

  void onString(const char* path, const char* value) override {
    Entry* entry = entryOf(path);
    if (entry == nullptr) return;
    const char* field = fieldOf(path);
    if (std::strcmp(field, "alertBody") == 0) entry->notification.alertBody = value, entry->hasBody = true;
    else if (std::strcmp(field, "alertAction") == 0) entry->notification.alertAction = value;
    else if (std::strcmp(field, "payload") == 0) entry->notification.payload = value;
    else if (std::strcmp(field, "timeZone") == 0) entry->notification.timeZone = value;
    else spoil();
  }
  void onNumber(const char* path, double value) override {
    Entry* entry = entryOf(path);
    if (entry == nullptr) return;
    const char* field = fieldOf(path);
    // whole numbers only, within what a date or a badge can be
    if (value != std::floor(value) || std::fabs(value) > 9.0e15) return spoil();
    if (std::strcmp(field, "fireDate") == 0) entry->notification.fireDate = static_cast<int64_t>(value), entry->hasDate = true;
    else if (std::strcmp(field, "badge") == 0 && std::fabs(value) < 1.0e9) entry->notification.badge = static_cast<int32_t>(value);
    else if (std::strcmp(field, "repeats") == 0) entry->notification.repeats = value != 0.0;
    else spoil();
  }

private:
  void spoil() {
    if (code == 0) code = KtErr::kMalformed;
  }
  static const char* fieldOf(const char* path) {
    const char* dot = std::strrchr(path, '.');
    return dot != nullptr ? dot + 1 : path;
  }
  // The entry of "notifications.N.field", made when first met; null (and spoilt) otherwise.
  Entry* entryOf(const char* path) {
    static constexpr char kPrefix[] = "notifications.";
    if (std::strncmp(path, kPrefix, sizeof(kPrefix) - 1) != 0) return spoil(), nullptr;
    const char* index = path + sizeof(kPrefix) - 1;
    char* end = nullptr;
    const unsigned long n = std::strtoul(index, &end, 10);
    if (end == index || *end != '.' || std::strchr(end + 1, '.') != nullptr || index[0] == '-' || index[0] == '+')
      return spoil(), nullptr;
    if (n >= KtNotificationScheduler::kMaxScheduled) {
      if (code == 0) code = KtErr::kNoMemory;
      return nullptr;
    }
    if (n >= entries.size()) entries.resize(n + 1);
    return &entries[n];
  }
};
} // namespace

KtNotificationScheduler* KtNotificationScheduler::create(const char* name) {
  if (name == nullptr) return nullptr;
  if (std::strcmp(name, "null") == 0) return new KtNotificationScheduler("");
  if (std::strcmp(name, "file") != 0) return nullptr;
  return new KtNotificationScheduler((std::string(KtPath::getDocumentsFolder()) + "/" + kFileName).c_str());
}

KtNotificationScheduler::KtNotificationScheduler(const char* path) : m_path(path != nullptr ? path : "") {}

KtNotificationScheduler* KtNotificationScheduler::standard() { return g_standardScheduler.load(); }

void KtNotificationScheduler::setStandard(KtNotificationScheduler* scheduler) { g_standardScheduler.store(scheduler); }

KtNotificationScheduler::~KtNotificationScheduler() {
  KtNotificationScheduler* self = this;
  g_standardScheduler.compare_exchange_strong(self, nullptr);
}

std::string KtNotificationScheduler::format(const std::vector<KtLocalNotification>& schedule) {
  std::string text = "{\"notifications\":{";
  for (size_t i = 0; i < schedule.size(); ++i) {
    const KtLocalNotification& n = schedule[i];
    text += (i != 0 ? ",\n\"" : "\n\"") + std::to_string(i) + "\":{\"fireDate\":" + std::to_string(n.fireDate) +
            ",\"timeZone\":";
    KtServiceBridge::appendJson(text, n.timeZone.c_str());
    text += ",\"repeats\":" + std::string(n.repeats ? "1" : "0") + ",\"alertBody\":";
    KtServiceBridge::appendJson(text, n.alertBody.c_str());
    text += ",\"alertAction\":";
    KtServiceBridge::appendJson(text, n.alertAction.c_str());
    text += ",\"payload\":";
    KtServiceBridge::appendJson(text, n.payload.c_str());
    text += ",\"badge\":" + std::to_string(n.badge) + "}";
  }
  return text + "}}\n";
}

KtErrorCode KtNotificationScheduler::parse(const char* text, size_t length, std::vector<KtLocalNotification>& out) {
  out.clear();
  ScheduleSink sink;
  KtErrorCode code = KtJsonReader::readFlat(text, length, sink);
  if (code == 0) code = sink.code;
  for (const ScheduleSink::Entry& entry : sink.entries)
    if (code == 0 && (!entry.hasDate || !entry.hasBody)) code = KtErr::kMalformed;  // a gap or a half entry
  if (code != 0) return KT_FAIL(code, "Notifications: the schedule is not readable (code %d)", code);
  for (ScheduleSink::Entry& entry : sink.entries) out.push_back(std::move(entry.notification));
  return 0;
}

KtErrorCode KtNotificationScheduler::load() {
  m_scheduled.clear();
  if (m_path.empty()) return 0;
  std::string text;
  const KtErrorCode code = KtHostFile::read(m_path.c_str(), kMaxFileBytes, text);
  if (code == KtErr::kNotFound) return 0;
  KT_FAIL_IF(code != 0, code, "Notifications: cannot read \"%s\"; starting with none", m_path.c_str());
  return parse(text.data(), text.size(), m_scheduled);
}

void KtNotificationScheduler::save() const {
  if (m_path.empty()) return;
  const std::string text = format(m_scheduled);
  (void)KtHostFile::replace(m_path.c_str(), text.data(), text.size());  // logged by replace
}

KtErrorCode KtNotificationScheduler::schedule(const KtLocalNotification& notification) {
  KT_FAIL_IF(m_scheduled.size() >= kMaxScheduled, KtErr::kNoMemory, "Notifications: %u already scheduled", kMaxScheduled);
  m_scheduled.push_back(notification);
  KtLog::outputArgs("PLATFORM", "Notifications: \"%s\" at %lld (payload %s)\n", notification.alertBody.c_str(),
                    static_cast<long long>(notification.fireDate), notification.payload.c_str());
  save();
  return 0;
}

void KtNotificationScheduler::cancelAll() {
  if (!m_scheduled.empty()) KtLog::outputArgs("PLATFORM", "Notifications: %zu cancelled\n", m_scheduled.size());
  m_scheduled.clear();
  save();
}
