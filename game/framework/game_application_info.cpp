// The game's application information: the language choice, installed before main.
#include "game_application_info.h"

#include "base/core/kt_string.h"
#include "platform/host/kt_platform.h"
#include "user_preferences.h"

#include <atomic>
#include <cstdlib>

namespace {
GameApplicationInfo g_applicationInfo;
// Null means no reader is installed, and getLanguageIndex then asks UserPreferences instead. The
// pointer is atomic, so one thread may set it while another reads it.
std::atomic<GameApplicationInfo::PreferenceReader> g_preferenceReader{nullptr};

struct Prefix {
  const char* code;
  int32_t index;
};
// Order matters: the first match decides.
const Prefix kPrefixes[] = {{"fr", 2}, {"it", 3},  {"de", 4},      {"es", 5},       {"pt-br", 9}, {"ja", 6},
                            {"ru", 7}, {"po", 8},  {"pl", 8},      {"zh-Hans", 10}, {"zh-Hant", 11},
                            {"ko", 12}};
} // namespace

void GameApplicationInfo::setPreferenceReader(PreferenceReader reader) { g_preferenceReader = reader; }

// The country matters only when the preference is null or "default" and the localisation is bare
// "pt". So "pt" with "BR" becomes "pt-br" and gives 9, while "pt" with "PT" becomes "en" and gives
// 0.
int32_t GameApplicationInfo::chooseLanguage(const char* preference, const char* localisation, const char* countryCode) {
  const char* code = preference != nullptr ? preference : "default";
  if (KtString::compare(code, "default") == 0) {
    code = localisation != nullptr ? localisation : "en";
    if (KtString::compareNoCase(code, "pt") == 0)
      code = countryCode != nullptr && KtString::compare(countryCode, "BR") == 0 ? "pt-br" : "en";
  }
  // Only the prefix's own length is compared, so a region suffix does no harm: "fr-CA" matches
  // "fr" and gives 2.
  for (const Prefix& prefix : kPrefixes)
    if (KtString::compareN(code, prefix.code, KtString::length(prefix.code)) == 0) return prefix.index;
  return 0;
}

int32_t GameApplicationInfo::getLanguageIndex() {
  PreferenceReader reader = g_preferenceReader;
  const char* preference = reader != nullptr ? reader() : UserPreferences::getLanguagePreference("default");
  // The host's locale ("pt_BR") stands for the first localisation and the locale's country.
  char* locale = KtPlatform::copyLocaleIdentifier();
  char language[32] = "en";
  const char* country = "";
  if (locale != nullptr) {
    (void)KtString::copyBounded(language, locale, sizeof(language));
    if (char* underscore = KtString::findChar(language, '_')) {
      *underscore = 0;
      // The copy starts at the same character as locale, so the underscore's offset fits both:
      // "pt_BR" gives language "pt" and country "BR". country points into locale, which must
      // therefore outlive the chooseLanguage call.
      country = locale + (underscore - language) + 1;
    }
  }
  const int32_t index = chooseLanguage(preference, language, country);
  std::free(locale);
  return index;
}
