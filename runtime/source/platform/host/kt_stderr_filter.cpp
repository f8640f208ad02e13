// glibc cannot swap the write function of an open stream, so install() puts a cookie stream
// carrying the filter in stderr's place and keeps the original for uninstall().
#include "platform/host/kt_stderr_filter.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

ssize_t writeDescriptor2(void*, const char* buffer, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(2, buffer + done, length - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done ? static_cast<ssize_t>(done) : -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

std::atomic<KtStderrFilter::WriteFunction> g_saved{writeDescriptor2};
FILE* g_original = nullptr;

constexpr char kDropped[] = "AssertMacros:";

bool isDropped(const char* buffer, size_t length) {
  const size_t prefix = sizeof(kDropped) - 1;
  return length >= prefix && memcmp(buffer, kDropped, prefix) == 0;
}

// A cookie stream takes 0 as a failure and would mark stderr in error; a deliberate drop
// is reported to the stream as consumed.
ssize_t cookieWrite(void* cookie, const char* buffer, size_t length) {
  if (isDropped(buffer, length)) return static_cast<ssize_t>(length);
  return KtStderrFilter::write(cookie, buffer, length);
}

} // namespace

namespace KtStderrFilter {

ssize_t write(void* cookie, const char* buffer, size_t length) {
  if (isDropped(buffer, length)) return 0;
  return g_saved.load()(cookie, buffer, length);
}

WriteFunction setSavedWrite(WriteFunction function) { return g_saved.exchange(function ? function : writeDescriptor2); }

bool install() {
  if (g_original) return true;
  cookie_io_functions_t functions{};
  functions.write = &cookieWrite;
  FILE* filtered = fopencookie(nullptr, "w", functions);
  if (!filtered) return false;
  setvbuf(filtered, nullptr, _IONBF, 0);
  fflush(stderr);
  g_original = stderr;
  stderr = filtered;
  return true;
}

void uninstall() {
  if (!g_original) return;
  FILE* filtered = stderr;
  stderr = g_original;
  g_original = nullptr;
  fclose(filtered);
}

} // namespace KtStderrFilter
