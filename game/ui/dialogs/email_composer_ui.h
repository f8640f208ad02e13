// The problem-report mail: subject, body with the device and build, the maker's support address
// and the save file attached; without a mail account the mail application opens instead, with
// subject and body but no attachment.
#pragma once

#include <string>

class EmailComposerUI {
public:
  static constexpr const char* kSupportAddress = "support@vantor.example";
  static constexpr const char* kAttachmentName = "SaveGame.dat";
  static constexpr const char* kAttachmentType = "application/octet-stream";

  // Composes the report and shows it.
  static void reportProblem();
  // The held composer, null before the first.
  static EmailComposerUI* current();
  EmailComposerUI();
  // The composer when the device can send mail, else the mail application's link.
  void show(const char* recipient, const char* subject, const char* body, const char* attachmentPath);
  void displayComposerSheet(const char* recipient, const char* subject, const char* body, const char* attachmentPath);
  void launchMailAppOnDevice(const char* recipient, const char* subject, const char* body);
  // Whatever the result, the composer is dismissed and forgotten.
  void mailComposeControllerDidFinish(int32_t result);

  // "mailto:%s?subject=%s&body=%s", each part percent-escaped as UTF-8.
  static std::string mailLink(const char* recipient, const char* subject, const char* body);
  bool hasComposer() const { return m_mailComposeController; }

private:
  bool m_mailComposeController = false;
};
