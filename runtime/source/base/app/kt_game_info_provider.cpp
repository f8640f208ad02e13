// The process-wide game information provider.
#include "base/app/kt_game_info_provider.h"

#include <atomic>

namespace {
// Keeps one process-wide provider pointer, which each newly constructed object overwrites, and
// turns a language index into a three-letter code.
std::atomic<KtGameInfoProvider*> g_provider{nullptr};
const char* const kLanguages[] = {"eng", "eng", "fre", "ita", "ger", "spa", "jap",
                                  "rus", "pol", "bra", "chs", "cht", "kor"};
} // namespace

KtGameInfoProvider::KtGameInfoProvider() { g_provider = this; }

KtGameInfoProvider* KtGameInfoProvider::get() { return g_provider; }

const char* KtGameInfoProvider::languageCode(int32_t index) {
  constexpr int32_t count = sizeof(kLanguages) / sizeof(kLanguages[0]);
  // Index 2 gives "fre"; -1 and 13 fall outside the 13 entries and give "eng".
  return index >= 0 && index < count ? kLanguages[index] : "eng";
}
