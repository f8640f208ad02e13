// Loading libcurl on first use.
#include "platform/host/kt_curl_library.h"

#include "base/core/kt_log.h"

#include <dlfcn.h>
#include <mutex>

namespace {
template <typename F>
bool find(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(library, name));
  return out != nullptr;
}
} // namespace

const KtCurlCalls* ktCurlCalls() {
  static KtCurlCalls calls;
  static bool loaded = false;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    loaded = library != nullptr && find(library, "curl_global_init", calls.globalInit) &&
             find(library, "curl_easy_init", calls.easyInit) && find(library, "curl_easy_setopt", calls.easySetopt) &&
             find(library, "curl_easy_perform", calls.easyPerform) &&
             find(library, "curl_easy_getinfo", calls.easyGetinfo) &&
             find(library, "curl_easy_cleanup", calls.easyCleanup) &&
             find(library, "curl_easy_strerror", calls.easyStrerror) &&
             find(library, "curl_slist_append", calls.slistAppend) &&
             find(library, "curl_slist_free_all", calls.slistFreeAll);
    if (!loaded) {
      KtLog::outputArgs("PLATFORM", "libcurl cannot be loaded (%s); no URL requests\n",
                        library == nullptr ? dlerror() : "a call is missing");
      return;
    }
    (void)calls.globalInit(CURL_GLOBAL_DEFAULT);
  });
  return loaded ? &calls : nullptr;
}
