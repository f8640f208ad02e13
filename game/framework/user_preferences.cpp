// UserPreferences over the standard KtUserDefaults.
#include "user_preferences.h"

#include "base/core/kt_log.h"
#include "platform/host/kt_user_defaults.h"

// Boolean switches and the language text go straight through to the standard KtUserDefaults,
// looked up on every call, so nothing is cached here. getBool probes with getString first: an
// absent key must give the caller's fallback, whereas a stored value is read as it stands and the
// fallback no longer counts.
bool UserPreferences::getBool(const char* key, bool fallback) {
  KtUserDefaults* defaults = KtUserDefaults::standard();
  if (defaults == nullptr || key == nullptr || defaults->getString(key) == nullptr) return fallback;
  bool present = false;
  return defaults->getBool(key, present);
}

void UserPreferences::setBool(const char* key, bool value) {
  KtUserDefaults* defaults = KtUserDefaults::standard();
  if (defaults == nullptr) return;
  if (KtErrorCode code = defaults->setBool(key, value))
    KtLog::outputArgs("GAME", "UserPreferences: cannot store %s (%s)\n", key ? key : "(null)", KtError::name(code));
}

// Both a missing store and an absent key end as a null text, so one test covers the two.
const char* UserPreferences::getLanguagePreference(const char* fallback) {
  KtUserDefaults* defaults = KtUserDefaults::standard();
  const char* text = defaults != nullptr ? defaults->getString(kLanguage) : nullptr;
  return text != nullptr ? text : fallback;
}
