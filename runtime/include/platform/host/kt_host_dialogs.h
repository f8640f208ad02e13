// The platform's own dialogs as the game's dialogs use them: alerts, the text-entry alert, the
// player services' view, opened links and the mail composer. "host" writes each as a log line;
// the text alert answers as the configuration scripts it ("Dialogs.nameText", the text typed,
// and "Dialogs.nameButton", 1 OK or 0 cancel; without a text the alert stays up); mail goes to
// the folder of "Dialogs.mailFolder" as a report file with its attachment beside it (without a
// folder the device has no mail account). "null" only records, never answers the text alert and
// has no mail account. Main thread only.
#pragma once

#include "base/core/kt_error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class KtHostDialogs {
public:
  struct TextAnswer {
    bool answers = false;  // false: the alert stays up
    std::string text;      // typed one character after the other into the emptied field
    int32_t button = 1;    // 1 OK, 0 cancel
  };

  // "host" or "null"; null for an unknown name (the caller owns the result).
  static KtHostDialogs* create(const char* name);
  // The process's dialogs, null when none is installed; the caller of setStandard owns them.
  static KtHostDialogs* standard();
  static void setStandard(KtHostDialogs* dialogs);
  ~KtHostDialogs();
  KtHostDialogs(const KtHostDialogs&) = delete;
  KtHostDialogs& operator=(const KtHostDialogs&) = delete;

  // The text alert's scripted answer: the one set, else (host) the configuration's.
  TextAnswer textAlertAnswer() const;
  void setTextAlertAnswer(const TextAnswer& answer) { m_answer = answer, m_answerSet = true; }
  // An alert with its buttons (none: it cannot be dismissed).
  void showAlert(const char* title, const char* message, const char* const* buttons, uint32_t buttonCount);
  // The player services' view on a page (1 achievements).
  void showPlayerServicesView(int32_t viewState);
  void openUrl(const char* url);
  // The mail folder: the one set, else (host) the configuration's; empty: no mail account.
  std::string mailFolder() const;
  void setMailFolder(const char* folder) { m_mailFolder = folder != nullptr ? folder : "", m_mailFolderSet = true; }
  bool canSendMail() const { return !mailFolder().empty(); }
  // Writes "report_N.txt" (recipient, subject, attachment name and type, then the body) and,
  // with an attachment, "report_N_<name>" beside it. 6 without a mail account, 5 when a file
  // cannot be written.
  [[nodiscard]] KtErrorCode sendMail(const char* recipient, const char* subject, const char* body,
                                     const uint8_t* attachment, size_t attachmentLength, const char* attachmentName,
                                     const char* mimeType);

  std::vector<std::string> shown;  // every dialog's line, in order

private:
  explicit KtHostDialogs(bool null) : m_null(null) {}
  void record(const std::string& line);
  bool m_null;
  TextAnswer m_answer;
  bool m_answerSet = false;
  std::string m_mailFolder;
  bool m_mailFolderSet = false;
  uint32_t m_mailsSent = 0;
};
