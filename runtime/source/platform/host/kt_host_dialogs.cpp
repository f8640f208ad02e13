// The host's dialogs: log lines, a scripted text answer and mail written to a folder.
#include "platform/host/kt_host_dialogs.h"

#include "platform/host/kt_host_file.h"

#include "base/app/kt_application.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string_ref.h"

#include <atomic>
#include <cstring>

namespace {
// Stands in for the system's dialogs without showing anything. Each request becomes a text line in
// shown, which the host variant also logs and the null variant keeps silent. Text answers and the
// mail folder come from values set on the object or, in the host variant, from the config store.
// One instance can be published process-wide through setStandard().
std::atomic<KtHostDialogs*> g_standardDialogs{nullptr};

// Looked up on each use, since there may be no application yet; callers must handle null.
KtConfigStore* configStore() {
  KtApplication* application = KtApplication::get();
  return application != nullptr ? application->moduleConfigStore() : nullptr;
}
} // namespace

KtHostDialogs* KtHostDialogs::create(const char* name) {
  if (name == nullptr) return nullptr;
  if (std::strcmp(name, "host") == 0) return new KtHostDialogs(false);
  if (std::strcmp(name, "null") == 0) return new KtHostDialogs(true);
  return nullptr;
}

KtHostDialogs* KtHostDialogs::standard() { return g_standardDialogs.load(); }

void KtHostDialogs::setStandard(KtHostDialogs* dialogs) { g_standardDialogs.store(dialogs); }

KtHostDialogs::~KtHostDialogs() {
  KtHostDialogs* self = this;
  // Clears the global pointer only if it still names this object, so destroying an old instance
  // leaves a newer one in place.
  g_standardDialogs.compare_exchange_strong(self, nullptr);
}

void KtHostDialogs::record(const std::string& line) {
  shown.push_back(line);
  if (!m_null) KtLog::outputArgs("PLATFORM", "Dialog: %s\n", line.c_str());
}

// An answer set on the object wins, and the null variant never looks at the config.
KtHostDialogs::TextAnswer KtHostDialogs::textAlertAnswer() const {
  if (m_answerSet || m_null) return m_answer;
  TextAnswer answer;
  KtConfigStore* config = configStore();
  char text[256] = {};
  KtStringRef textRef(text, sizeof(text));
  // No store, a failed read or an empty text all return the default answer, with nothing filled in
  // from the config.
  if (config == nullptr || config->getString("Dialogs.nameText", textRef, "") != 0 || text[0] == '\0') return answer;
  answer.answers = true;
  answer.text = text;
  (void)config->getInt("Dialogs.nameButton", answer.button, 1);
  return answer;
}

void KtHostDialogs::showAlert(const char* title, const char* message, const char* const* buttons, uint32_t buttonCount) {
  // Null strings are replaced by empty ones throughout, because building a std::string from null
  // is undefined.
  std::string line = std::string("alert \"") + (title != nullptr ? title : "") + "\": " + (message != nullptr ? message : "");
  for (uint32_t i = 0; i < buttonCount; ++i) line += std::string(" [") + (buttons[i] != nullptr ? buttons[i] : "") + "]";
  record(line);
}

void KtHostDialogs::showPlayerServicesView(int32_t viewState) {
  record("player services view " + std::to_string(viewState) + (viewState == 1 ? " (achievements)" : ""));
}

void KtHostDialogs::openUrl(const char* url) { record(std::string("open ") + (url != nullptr ? url : "")); }

// An empty result means no mail can be sent, which sendMail() reports as kNotSetUp.
std::string KtHostDialogs::mailFolder() const {
  if (m_mailFolderSet || m_null) return m_mailFolder;
  KtConfigStore* config = configStore();
  char folder[512] = {};
  KtStringRef folderRef(folder, sizeof(folder));
  if (config == nullptr || config->getString("Dialogs.mailFolder", folderRef, "") != 0) return {};
  return folder;
}

// Writes the mail as report_N.txt and the attachment beside it: the first mail with log.txt gives
// report_1.txt and report_1_log.txt. A null attachmentName means no attachment, whatever the other
// arguments hold.
KtErrorCode KtHostDialogs::sendMail(const char* recipient, const char* subject, const char* body,
                                    const uint8_t* attachment, size_t attachmentLength, const char* attachmentName,
                                    const char* mimeType) {
  const std::string folder = mailFolder();
  KT_FAIL_IF(folder.empty(), KtErr::kNotSetUp, "Dialog: no mail account");
  // The number goes up before writing, so a failed mail uses up its number and the next one gets a
  // fresh name.
  const std::string base = folder + "/report_" + std::to_string(++m_mailsSent);
  const bool attached = attachmentName != nullptr;
  std::string text = std::string("To: ") + (recipient != nullptr ? recipient : "") + "\nSubject: " +
                     (subject != nullptr ? subject : "") + "\n";
  if (attached) text += std::string("Attachment: ") + attachmentName + " (" + (mimeType != nullptr ? mimeType : "") + ")\n";
  text += std::string("\n") + (body != nullptr ? body : "");
  if (KtErrorCode code = KtHostFile::replace((base + ".txt").c_str(), text.data(), text.size())) return code;
  if (attached) {
    const std::string path = base + "_" + attachmentName;
    if (KtErrorCode code = KtHostFile::replace(path.c_str(), reinterpret_cast<const char*>(attachment), attachmentLength))
      return code;
  }
  // Reached only once all files are written, so a recorded mail line means the mail is complete on
  // the host.
  record("mail \"" + std::string(subject != nullptr ? subject : "") + "\" written to " + base + ".txt" +
         (attached ? " with " + std::string(attachmentName) : std::string()));
  return 0;
}
