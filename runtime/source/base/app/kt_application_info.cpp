// The process-wide game information provider.
#include "base/app/kt_application_info.h"

#include <atomic>

namespace {
// Null until the constructor below first runs; a later construction replaces the pointer.
std::atomic<KtApplicationInfo*> g_provider{nullptr};
// Position is the language index, so new codes go at the end.
const char* const kLanguages[] = {"eng", "eng", "fre", "ita", "ger", "spa", "jap",
                                  "rus", "pol", "bra", "chs", "cht", "kor"};
} // namespace

KtApplicationInfo::KtApplicationInfo() { g_provider = this; }

KtApplicationInfo* KtApplicationInfo::get() { return g_provider; }

const char* KtApplicationInfo::languageCode(int32_t index) {
  constexpr int32_t count = sizeof(kLanguages) / sizeof(kLanguages[0]);
  // Index 2 gives "fre"; -1 or 13, outside the table, gives "eng".
  return index >= 0 && index < count ? kLanguages[index] : "eng";
}
