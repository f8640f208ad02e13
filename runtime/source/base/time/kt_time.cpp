// Calendar time over the C library.
#include "base/time/kt_time.h"

#include "base/core/kt_error.h"

#include <cstring>

int32_t KtTime::getSeconds() { return static_cast<int32_t>(time(nullptr)); }

int KtTime::fromLocalTime(const tm& local, int32_t& outSeconds) {
  tm copy = local;
  // -1 is also a valid time (1969-12-31 23:59:59 UTC): mktime fills tm_wday only on
  // success, so a weekday still out of range afterwards is its failure.
  copy.tm_wday = -1;
  const time_t t = mktime(&copy);
  if (t == static_cast<time_t>(-1) && copy.tm_wday == -1) return 0;
  if (t < INT32_MIN || t > INT32_MAX) {
    KtError::setLast(KtErr::kOutOfRange);
    return 0;
  }
  outSeconds = static_cast<int32_t>(t);
  return 1;
}

int KtTime::toLocalTime(int32_t seconds, tm& out) {
  time_t t = seconds;
  tm result;
  // The re-entrant form: two threads converting at once do not share one record.
  if (localtime_r(&t, &result) == nullptr) return 0;
  out = result;
  return 1;
}

void KtTime::formatAsc(const tm& time, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return;
  char text[64];
  // Years the C library cannot print leave an empty text rather than nothing at all.
  if (asctime_r(&time, text) == nullptr) text[0] = 0;
  size_t length = strlen(text);
  size_t written = length < size ? length : size;
  if (written == 0) {
    buffer[0] = 0;
    return;
  }
  memcpy(buffer, text, written);
  buffer[written - 1] = 0;
}
