// The name entry over the platform's dialogs: a scripted answer is typed character by
// character through the same edit check a player's typing meets.
#include "enter_name_alert.h"

#include "framework/player.h"
#include "ui/common/ui_common.h"
#include "ui/system/ui_system.h"

#include "base/core/kt_log.h"
#include "platform/host/kt_host_dialogs.h"
#include "platform/host/kt_main_queue.h"
#include "platform/host/kt_platform.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
std::unique_ptr<EnterNameAlert> g_heldNameAlert;

// The numeric major version of the platform's system, 0 when unknown.
int32_t systemMajorVersion() {
  char* text = KtPlatform::copySystemVersion();
  const int32_t major = text != nullptr ? static_cast<int32_t>(std::strtol(text, nullptr, 10)) : 0;
  std::free(text);
  return major;
}

// The length of text cut to at most limit bytes without splitting a character.
size_t cutLength(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text.size();
  size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}
} // namespace

void EnterNameAlert::showNew() {
  g_heldNameAlert = std::make_unique<EnterNameAlert>();
  g_heldNameAlert->show();
}

bool EnterNameAlert::isShowing() { return g_heldNameAlert != nullptr; }

EnterNameAlert* EnterNameAlert::current() { return g_heldNameAlert.get(); }

EnterNameAlert::EnterNameAlert() = default;

void EnterNameAlert::show() {
  const UiSystem* ui = UiSystem::instance();
  const bool racing = ui != nullptr && ui->getUiPhase() == UiSystem::kRace;
  const std::string title = UiCommon::localised(racing ? "lng_enter_name_title" : "lng_enter_name_title_general");
  const std::string body = UiCommon::localised("lng_enter_name_body");
  // from version 7 the body is the title and there is no message
  if (systemMajorVersion() < 7) m_title = title, m_message = body;
  else m_title = body, m_message.clear();
  auto showField = [] {
    EnterNameAlert* alert = current();
    if (alert == nullptr) return;
    char name[EnterNameAlert::kMaxNameLength + 1] = {};
    if (Player* lead = UiCommon::getLeadPlayer()) lead->getName(name, sizeof(name), false);
    alert->m_fieldText = name;
    alert->present();
  };
  if (KtMainQueue* queue = KtMainQueue::standard()) queue->async(showField);
  else showField();
}

void EnterNameAlert::present() {
  KtHostDialogs* dialogs = KtHostDialogs::standard();
  if (dialogs == nullptr) return;
  const char* buttons[] = {UiCommon::localised("lng_cancel"), UiCommon::localised("lng_ok")};
  dialogs->showAlert(m_title.c_str(), (m_message + " [" + m_fieldText + "]").c_str(), buttons, 2);
  const KtHostDialogs::TextAnswer answer = dialogs->textAlertAnswer();
  if (!answer.answers) return;
  // the player empties the field, then types the answer one character at a time
  (void)textFieldShouldChangeCharactersInRange(0, static_cast<uint32_t>(m_fieldText.size()), "");
  for (size_t at = 0; at < answer.text.size();) {
    size_t next = at + 1;
    while (next < answer.text.size() && (static_cast<unsigned char>(answer.text[next]) & 0xC0) == 0x80) ++next;
    const std::string character = answer.text.substr(at, next - at);
    (void)textFieldShouldChangeCharactersInRange(static_cast<uint32_t>(m_fieldText.size()), 0, character.c_str());
    at = next;
  }
  alertViewDidDismissWithButtonIndex(answer.button);  // may release this alert
}

bool EnterNameAlert::textFieldShouldChangeCharactersInRange(uint32_t location, uint32_t length, const char* replacement) {
  const size_t added = replacement != nullptr ? std::strlen(replacement) : 0;
  if (location > m_fieldText.size() || length > m_fieldText.size() - location) return false;
  // a paste that would pass the limit is refused whole
  if (m_fieldText.size() + added - length > kMaxNameLength) return false;
  m_fieldText.replace(location, length, replacement != nullptr ? replacement : "");
  return true;
}

bool EnterNameAlert::textFieldShouldReturn() {
  alertViewDidDismissWithButtonIndex(kOkButton);
  return true;
}

void EnterNameAlert::alertViewDidDismissWithButtonIndex(int32_t buttonIndex) {
  if (buttonIndex == kOkButton) {
    Player* lead = UiCommon::getLeadPlayer();
    if (lead != nullptr && lead->profile != nullptr) {
      char* name = lead->profile->driver.playerName;
      const size_t n = cutLength(m_fieldText, kMaxNameLength);
      std::memcpy(name, m_fieldText.data(), n);
      name[n] = '\0';
      KtLog::outputArgs("GAME", "EnterNameAlert: the player is now \"%s\"\n", name);
    }
  }
  if (g_heldNameAlert.get() == this) g_heldNameAlert.reset();  // the last use of this object
}
