// The conflict screen's rows, texts and confirmation; the platform shows it as log lines.
#include "cloud_save_conflict_ui_view_controller.h"

#include "base/core/kt_log.h"

#include <cstdio>
#include <cstring>

namespace {
// Holds the conflict screen's state and turns its rows into text, with placeholders filled from a
// fixed table of defaults. Rows are added first, then viewDidLoad prepares the title and warning.
// didSelectRow raises an alert and alertDismissed ends it, passing the chosen version to the
// delegate on OK.
struct ScreenText {
  const char* key;
  const char* fallback;
};

// This platform's main bundle carries no "CloudConflictUILocalizable" table: the defaults show.
constexpr ScreenText kScreenTexts[] = {
    {"lng_icloud_save_conflict_header", "iCloud Save Conflict"},
    {"lng_icloud_save_list_header", "iCloud Saves"},
    {"lng_icloud_save_description", "[GEMS] gems - [HOURS]h[MINUTES]m playtime"},
    {"lng_icloud_confirm_selection", "Confirm"},
    {"lng_icloud_confirm_ok", "OK"},
    {"lng_icloud_confirm_cancel", "Cancel"},
    {"lng_icloud_confirm_body", "Use save from '[DEVICENAME]'?"},
    {"lng_icloud_save_warning",
     "Sorry, there has been a conflict retrieving your progress from iCloud. Please don\xE2\x80\x99t play the game on "
     "multiple devices <b>simultaneously</b>. You will need to select from one of the following save games to "
     "continue, and the other save will be deleted."},
};

// The search resumes behind the inserted value, so a device name that itself contains the token
// cannot cause an endless loop. The token must not be empty.
void replaceAll(std::string& text, const char* token, const std::string& value) {
  const size_t length = std::strlen(token);
  for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
    text.replace(at, length, value);
}

// 16 bytes hold the longest value, "-2147483648", with its terminator.
std::string decimal(int32_t value) {
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%d", value);
  return digits;
}
} // namespace

const char* CloudSaveConflictUIViewController::text(const char* key) {
  for (const ScreenText& entry : kScreenTexts)
    if (std::strcmp(entry.key, key) == 0) return entry.fallback;
  // An unknown key comes back as the caller's own pointer, valid only as long as the caller's
  // string.
  return key;
}

CloudSaveConflictUIViewController::CloudSaveConflictUIViewController(CloudSaveConflictUIDelegate* delegate,
                                                                     const char* conflictingUrl)
    : m_delegate(delegate), m_conflictingUrl(conflictingUrl != nullptr ? conflictingUrl : "") {}

void CloudSaveConflictUIViewController::addConflictingSave(const char* fileVersion, const char* deviceName,
                                                           int32_t numGems, int32_t playTimeInSeconds) {
  // Null strings become empty ones; an empty version marks a row with no file behind it.
  m_conflictingFiles.push_back({fileVersion != nullptr ? fileVersion : "", deviceName != nullptr ? deviceName : "",
                                numGems, playTimeInSeconds});
}

void CloudSaveConflictUIViewController::viewDidLoad() {
  m_title = text("lng_icloud_save_conflict_header");
  std::string warning = text("lng_icloud_save_warning");
  // Measured before the tags go. Removing "<b>" moves the bold text back to where the tag began,
  // so "a <b>bc</b> d" gives start 2 and length 7 - 2 - 3 = 2 in "a bc d". Without a closing tag
  // both stay 0.
  const size_t open = warning.find("<b>");
  const size_t close = open != std::string::npos ? warning.find("</b>", open) : std::string::npos;
  m_boldStart = m_boldLength = 0;
  if (close != std::string::npos) {
    m_boldStart = open;
    m_boldLength = close - open - 3;
  }
  replaceAll(warning, "<b>", "");
  replaceAll(warning, "</b>", "");
  m_warningText = warning;
}

std::string CloudSaveConflictUIViewController::rowTitle(uint32_t row) const {
  return row < m_conflictingFiles.size() ? m_conflictingFiles[row].m_deviceName : std::string();
}

std::string CloudSaveConflictUIViewController::rowDetail(uint32_t row) const {
  if (row >= m_conflictingFiles.size()) return {};
  const ConflictInfo& info = m_conflictingFiles[row];
  std::string detail = text("lng_icloud_save_description");
  replaceAll(detail, "[GEMS]", decimal(info.m_numGems));
  replaceAll(detail, "[HOURS]", decimal(info.m_playTimeInSeconds / 3600));
  // 10000 seconds show as 2h46m: 10000 / 3600 is 2, and the remaining 2800 seconds hold 46 full
  // minutes.
  replaceAll(detail, "[MINUTES]", decimal(info.m_playTimeInSeconds % 3600 / 60));
  return detail;
}

void CloudSaveConflictUIViewController::didSelectRow(uint32_t row) {
  // A row past the end leaves an earlier selection and its alert as they were.
  if (row >= m_conflictingFiles.size()) return;
  m_selectedFileVersion = m_conflictingFiles[row].m_fileVersion;
  m_alertMessage = text("lng_icloud_confirm_body");
  replaceAll(m_alertMessage, "[DEVICENAME]", m_conflictingFiles[row].m_deviceName);
  m_alertShowing = true;
  KtLog::outputArgs("GAME", "Cloud: %s: %s [%s] [%s]\n", text("lng_icloud_confirm_selection"), m_alertMessage.c_str(),
                    text("lng_icloud_confirm_cancel"), text("lng_icloud_confirm_ok"));
}

void CloudSaveConflictUIViewController::alertDismissed(int32_t buttonIndex) {
  // Without an open alert nothing happens, so one selection reaches the delegate at most once.
  if (!m_alertShowing) return;
  m_alertShowing = false;
  // Any button but OK cancels; the screen stays open for another choice.
  if (buttonIndex != kOkButton) {
    m_selectedFileVersion.clear();
    return;
  }
  m_dismissed = true;
  const std::string chosen = m_selectedFileVersion;
  // Must stay the last step: the delegate may raise the next conflict's screen at once, which
  // destroys this object.
  if (m_delegate != nullptr) m_delegate->onConflictingSaveSelected(chosen.c_str(), m_conflictingUrl.c_str());
}
