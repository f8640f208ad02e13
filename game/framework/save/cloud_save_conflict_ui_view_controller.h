// The screen on which the player picks, among the versions of a save that the cloud holds in
// conflict, the one to keep: one list row a version, then a confirmation alert.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One row: the version's file, and its save's device, gems and play time.
struct ConflictInfo {
  std::string m_fileVersion;
  std::string m_deviceName;
  int32_t m_numGems = 0;
  int32_t m_playTimeInSeconds = 0;
};

class CloudSaveConflictUIDelegate {
public:
  virtual ~CloudSaveConflictUIDelegate() = default;
  virtual void onConflictingSaveSelected(const char* fileVersion, const char* conflictingUrl) = 0;
};

class CloudSaveConflictUIViewController {
public:
  // The alert's buttons.
  static constexpr int32_t kCancelButton = 0;
  static constexpr int32_t kOkButton = 1;

  CloudSaveConflictUIViewController(CloudSaveConflictUIDelegate* delegate, const char* conflictingUrl);
  // Appends a row.
  void addConflictingSave(const char* fileVersion, const char* deviceName, int32_t numGems, int32_t playTimeInSeconds);
  // The title, and the warning with its bold part found and its tags removed.
  void viewDidLoad();
  uint32_t numberOfRows(uint32_t section) const { return section == 0 ? static_cast<uint32_t>(m_conflictingFiles.size()) : 0; }
  // The row's title (the device) and detail line; empty past the rows.
  std::string rowTitle(uint32_t row) const;
  std::string rowDetail(uint32_t row) const;
  // Remembers the row's version and raises the confirmation alert.
  void didSelectRow(uint32_t row);
  // OK hands the selected version to the delegate and closes the screen; cancel forgets it.
  void alertDismissed(int32_t buttonIndex);

  // The screen's text of key: the localisation table's, else the default of the key.
  static const char* text(const char* key);

  const std::string& title() const { return m_title; }
  const std::string& warningText() const { return m_warningText; }
  // Where the bold part of the warning starts and how long it is (bytes).
  size_t boldStart() const { return m_boldStart; }
  size_t boldLength() const { return m_boldLength; }
  const std::string& selectedFileVersion() const { return m_selectedFileVersion; }
  const std::string& alertMessage() const { return m_alertMessage; }
  bool isAlertShowing() const { return m_alertShowing; }
  bool isDismissed() const { return m_dismissed; }
  const std::string& conflictingUrl() const { return m_conflictingUrl; }

private:
  CloudSaveConflictUIDelegate* m_delegate;
  std::string m_conflictingUrl;
  std::string m_selectedFileVersion;
  std::vector<ConflictInfo> m_conflictingFiles;
  std::string m_title;
  std::string m_warningText;
  size_t m_boldStart = 0, m_boldLength = 0;
  std::string m_alertMessage;
  bool m_alertShowing = false;
  bool m_dismissed = false;
};
