// The problem report over the platform's mail composer; an unreadable save is attached empty.
#include "email_composer_ui.h"

#include "framework/save/cloud_save.h"
#include "ui/common/ui_common.h"

#include "base/core/kt_log.h"
#include "platform/host/kt_device.h"
#include "platform/host/kt_host_dialogs.h"
#include "platform/host/kt_host_file.h"
#include "platform/host/kt_platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
// Each report replaces the composer held here. It is not released when the mail finishes, so a
// caller can still ask it for its state until the next report.
std::unique_ptr<EmailComposerUI> g_heldComposer;

// A platform text, or fallback when the platform has none.
std::string platformText(char* copy, const char* fallback) {
  // The text is copied before the platform's buffer is freed, so the result never points into
  // released memory; free accepts the null case.
  std::string text = copy != nullptr ? copy : fallback;
  std::free(copy);
  return text;
}

// Percent-escapes everything but the unreserved characters.
void appendEscaped(std::string& out, const char* text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char* at = text != nullptr ? text : ""; *at != '\0'; ++at) {
    // Unsigned, so that a UTF-8 byte above 0x7F shifts to an index from 0 to 15 instead of a
    // negative one: the bytes C3 A9 become "%C3%A9".
    const unsigned char c = static_cast<unsigned char>(*at);
    // '@' passes as well, which keeps the address readable; '&' becomes %26 and a line break %0A,
    // so a text cannot end its own field of the link.
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~' || c == '@';
    if (plain) out += static_cast<char>(c);
    else out += '%', out += kHex[c >> 4], out += kHex[c & 15];
  }
}
} // namespace

void EmailComposerUI::reportProblem() {
  const std::string subject = UiCommon::localised("lng_report_problem_title");
  const KtDevice* device = KtDevice::getInfo();
  const std::string machine = device->machineName[0] != '\0' ? device->machineName : "Unknown";
  const std::string shortVersion = platformText(KtPlatform::copyBundleShortVersion(), "");
  const std::string version = platformText(KtPlatform::copyBundleVersion(), "");
  const std::string system = platformText(KtPlatform::copySystemVersion(), "");
  char body[1024];
  // snprintf cuts a longer text at 1023 bytes and still ends it with a null.
  std::snprintf(body, sizeof(body), "%s\nDevice: %s\nVantor Kova Build: %s (%s) on iOS %s\n",
                UiCommon::localised("lng_report_problem_body"), machine.c_str(), shortVersion.c_str(), version.c_str(),
                system.c_str());
  const std::string save = CloudSave::getKovaSaveGameFilename();
  // Held before it is shown, so current() already answers with this composer while show runs.
  g_heldComposer = std::make_unique<EmailComposerUI>();
  g_heldComposer->show(kSupportAddress, subject.c_str(), body, save.c_str());
}

EmailComposerUI* EmailComposerUI::current() { return g_heldComposer.get(); }

EmailComposerUI::EmailComposerUI() = default;

void EmailComposerUI::show(const char* recipient, const char* subject, const char* body, const char* attachmentPath) {
  KtHostDialogs* dialogs = KtHostDialogs::standard();
  // The attachment path goes no further on the second branch, as the link carries only text.
  if (dialogs != nullptr && dialogs->canSendMail()) displayComposerSheet(recipient, subject, body, attachmentPath);
  else launchMailAppOnDevice(recipient, subject, body);
}

void EmailComposerUI::displayComposerSheet(const char* recipient, const char* subject, const char* body,
                                           const char* attachmentPath) {
  KtHostDialogs* dialogs = KtHostDialogs::standard();
  if (dialogs == nullptr) return;
  // True only around the sendMail call: the finish handler below is called directly with its
  // result and clears the flag.
  m_mailComposeController = true;
  std::string bytes;
  // A failed read must not leave part of a save in bytes; a null path skips the read and sends no
  // attachment name.
  if (attachmentPath != nullptr && KtHostFile::read(attachmentPath, CloudSave::kMaxFileSize, bytes) != 0) bytes.clear();
  const KtErrorCode code =
      dialogs->sendMail(recipient, subject, body, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                        attachmentPath != nullptr ? kAttachmentName : nullptr, kAttachmentType);
  // the composer's answer: sent, or failed (a code of its own)
  mailComposeControllerDidFinish(code == 0 ? 2 : 3);
}

std::string EmailComposerUI::mailLink(const char* recipient, const char* subject, const char* body) {
  std::string link = "mailto:";
  appendEscaped(link, recipient);
  link += "?subject=";
  appendEscaped(link, subject);
  link += "&body=";
  appendEscaped(link, body);
  return link;
}

void EmailComposerUI::launchMailAppOnDevice(const char* recipient, const char* subject, const char* body) {
  // The temporary link lives until openUrl returns, so its pointer holds for the whole call.
  if (KtHostDialogs* dialogs = KtHostDialogs::standard()) dialogs->openUrl(mailLink(recipient, subject, body).c_str());
}

void EmailComposerUI::mailComposeControllerDidFinish(int32_t result) {
  KtLog::outputArgs("GAME", "EmailComposerUI: the composer finished (result %d)\n", result);
  m_mailComposeController = false;
}
