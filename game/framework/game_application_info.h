// The game's answers to the engine's questions about the application: above all the language,
// from the player's preference or else the system's first localisation.
#pragma once

#include "base/app/kt_application_info.h"

#include <cstdint>

class GameApplicationInfo : public KtApplicationInfo {
public:
  int32_t getFirstValue() override { return 0; }
  int32_t getSecondValue() override { return 0; }
  // 0 to 12 (see chooseLanguage) from the current preference, localisation and locale.
  int32_t getLanguageIndex() override;
  int32_t getThirdValue() override { return 0; }
  void notify() override {}

  // preference: the player's language code or "default"; then the first preferred localisation
  // decides, "pt" (any case) becoming "pt-br" on a "BR" locale and "en" elsewhere. The code is
  // matched by case-sensitive prefixes: fr 2, it 3, de 4, es 5, pt-br 9, ja 6, ru 7, po/pl 8,
  // zh-Hans 10, zh-Hant 11, ko 12; anything else 0.
  static int32_t chooseLanguage(const char* preference, const char* localisation, const char* countryCode);

  // The player's language preference (the user default "language_preference"); until the
  // game's user preferences land, whatever the program's start installs, else "default".
  using PreferenceReader = const char* (*)();
  static void setPreferenceReader(PreferenceReader reader);
};
