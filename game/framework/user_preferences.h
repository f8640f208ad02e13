// The game's switches from the platform's user defaults (the store "user_defaults.txt" of the
// documents folder): absent keys give the caller's default.
#pragma once

class UserPreferences {
public:
  static constexpr const char* kDemoMode = "demo_mode_enabled";
  static constexpr const char* kUseICloud = "use_icloud_preference";
  static constexpr const char* kGameCenter = "game_center_preference";
  static constexpr const char* kSendAnalytics = "send_analytics_preference";
  static constexpr const char* kAppRaterEnabled = "app_rater_enabled";
  static constexpr const char* kMarketingContent = "marketing_content_enabled";
  static constexpr const char* kLanguage = "language_preference";
  static constexpr const char* kMinSpecWarning = "min_spec_warning_preference";

  // The stored reading of key when the defaults hold it (a value that is no boolean reads
  // false), else fallback; fallback too without a standard store.
  static bool getBool(const char* key, bool fallback);
  // Stores the boolean; the file store saves it with the change.
  static void setBool(const char* key, bool value);
  // The text under "language_preference", else fallback. Valid until that key changes.
  static const char* getLanguagePreference(const char* fallback);
};
