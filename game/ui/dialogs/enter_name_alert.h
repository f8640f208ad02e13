// The player-name entry: a platform alert with a text field holding the lead player's name; OK
// stores what was typed (at most 16 characters), cancel keeps the old name.
#pragma once

#include <cstdint>
#include <string>

class EnterNameAlert {
public:
  static constexpr uint32_t kMaxNameLength = 16;  // bytes of the profile's name
  static constexpr int32_t kCancelButton = 0;
  static constexpr int32_t kOkButton = 1;

  // Creates an alert, holds it until it is dismissed and shows it.
  static void showNew();
  // True while an alert is held.
  static bool isShowing();
  // The held alert, null when none.
  static EnterNameAlert* current();

  EnterNameAlert();
  // Texts, then (on the main queue) the field with the current name, then the platform's alert.
  void show();
  // The platform asks before each edit of the field: replace length bytes at location by
  // replacement. Accepted only when the result stays within 16.
  bool textFieldShouldChangeCharactersInRange(uint32_t location, uint32_t length, const char* replacement);
  // The return key: dismissed as with OK.
  bool textFieldShouldReturn();
  // OK stores the field's text as the lead player's name; either way the alert is released.
  void alertViewDidDismissWithButtonIndex(int32_t buttonIndex);

  const std::string& title() const { return m_title; }
  const std::string& message() const { return m_message; }
  const std::string& fieldText() const { return m_fieldText; }

private:
  // The platform's part: the alert is shown and, on this platform, answered as scripted.
  void present();
  std::string m_title;
  std::string m_message;
  std::string m_fieldText;
};
