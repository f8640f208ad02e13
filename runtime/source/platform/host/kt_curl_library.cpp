// Loading libcurl on first use.
#include "platform/host/kt_curl_library.h"

#include "base/core/kt_log.h"

#include <dlfcn.h>
#include <mutex>

namespace {
// Loads libcurl at run time and hands out a table of its calls, so the program can start without
// the library. The first ktCurlCalls does the work under call_once and later calls return the same
// static table, or null if loading failed.
template <typename F>
bool findCurlCall(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(library, name));
  return out != nullptr;
}
} // namespace

const KtCurlCalls* ktCurlCalls() {
  static KtCurlCalls calls;
  static bool loaded = false;
  static std::once_flag once;
  // Threads arriving together wait for the one load, and a failure is final: it isn't tried again.
  std::call_once(once, [] {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    // The chain stops at the first missing call, so a partly filled table is never returned.
    loaded = library != nullptr && findCurlCall(library, "curl_global_init", calls.globalInit) &&
             findCurlCall(library, "curl_easy_init", calls.easyInit) &&
             findCurlCall(library, "curl_easy_setopt", calls.easySetopt) &&
             findCurlCall(library, "curl_easy_perform", calls.easyPerform) &&
             findCurlCall(library, "curl_easy_getinfo", calls.easyGetinfo) &&
             findCurlCall(library, "curl_easy_cleanup", calls.easyCleanup) &&
             findCurlCall(library, "curl_easy_strerror", calls.easyStrerror) &&
             findCurlCall(library, "curl_slist_append", calls.slistAppend) &&
             findCurlCall(library, "curl_slist_free_all", calls.slistFreeAll);
    if (!loaded) {
      KtLog::outputArgs("PLATFORM", "libcurl cannot be loaded (%s); no URL requests\n",
                        library == nullptr ? dlerror() : "a call is missing");
      return;
    }
    (void)calls.globalInit(CURL_GLOBAL_DEFAULT);
  });
  return loaded ? &calls : nullptr;
}
