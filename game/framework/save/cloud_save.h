// The save's cloud copy: scans the cloud container for the save file, judges whether the cloud
// copy is newer or in conflict, copies the file down before a load and up after a save, and
// raises the conflict screen when the cloud holds versions in conflict. Works only while
// "use_icloud_preference" is true (absent: true).
#pragma once

#include "cloud_save_conflict_ui_view_controller.h"
#include "save_file_layers.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class KtCloudContainer;

class CloudSave : public CloudSaveConflictUIDelegate {
public:
  // Scan results handed to the processing callback.
  enum Result : int32_t {
    kNoScan = 0,       // switched off, another cloud account, or no container
    kNoSaveFile = 1,   // the container holds no save file
    kMustReload = 2,   // a newer save or versions in conflict: the game reloads, saving is blocked
    kNothingToDo = 3,  // not newer, or still transferring
  };
  // The step now running (getDebugValue).
  enum Step : int32_t {
    kIdle = 0, kReplacingVersion = 2, kRemovingVersions = 3, kWaitingToCopyDown = 4, kReadingCloudFile = 5,
    kReplacingLocalFile = 6, kWaitingToCopyUp = 7, kWritingCloudFile = 8, kReadingHeader = 9
  };
  using ProcessingCallback = void (*)(int32_t code);
  // The largest save file copied (the save service's file buffer).
  static constexpr uint32_t kMaxFileSize = 122880;

  // saveFileUrl: the local save file ("<folder>/SaveGame.dat"); container: the platform's
  // (not owned; null: none). Becomes the current instance.
  CloudSave(const char* saveFileUrl, KtCloudContainer* container);
  ~CloudSave() override;
  CloudSave(const CloudSave&) = delete;
  CloudSave& operator=(const CloudSave&) = delete;
  // The live instance, null when none.
  static CloudSave* current();

  void setProcessingCallback(ProcessingCallback callback) { m_processingFinishedCallback = callback; }
  // Main thread: checks the switch and the account, then scans.
  void startContainerURLScan();
  void scanCloudFiles();
  // Judges the scan's items and reports a code.
  void processFiles();
  // Worker: raises the conflict screen when conflicts are listed, else copies down.
  void updateSandboxFileAndResolveConflicts();
  void resolveConflictsWithUI();
  void onConflictingSaveSelected(const char* fileVersion, const char* conflictingUrl) override;
  // True on success or when nothing had to be copied.
  bool copyFileFromCloud();
  bool copyFileToCloud();
  void onFinishedProcessing(int32_t code);
  bool isCloudAvailable() const;
  // Stops the scan (nothing is watched on this platform: only the state is dropped).
  void onEnterBackground();
  // The header of the file at path; false when it does not exist or its header does not read.
  bool getHeaderInfoFromFile(const char* path, SaveHeaderInfo& headerInfo, const char* description);
  int32_t getDebugValue() const { return m_debugValue.load(); }
  void setDebugValue(int32_t value) { m_debugValue.store(value); }
  // "<home>/Library/Save/SaveGame.dat".
  static std::string getKovaSaveGameFilename();
  // "Device:%s Saves:%d Playtime:%d Races:%d Gems:%d" of the local file, or "No Valid Save File".
  std::string getLocalSaveDescription();
  void deleteSandboxFiles();
  void deleteCloudFiles();
  // Debug: a made-up save (its header tag, the device, the date, 256 fixed bytes) over the local
  // one, copied up.
  void uploadDummyFile();
  // Debug: the conflict screen with two made-up rows (no version behind them).
  void debugConflictUI();

  // The cloud copy's path ("<container>/SaveGame.dat"); empty without a container.
  std::string cloudFileUrl() const;
  std::string containerFolder() const;
  // The conflict screen on show, null when none.
  CloudSaveConflictUIViewController* conflictScreen() { return m_conflictScreen.get(); }
  size_t conflictCount() const;
  bool isProcessingFiles() const { return m_isProcessingFiles.load(); }
  // The header of a file's bytes (the header layer alone, no payload); false when the tag or
  // any field is missing.
  static bool readHeader(const std::string& bytes, SaveHeaderInfo& header);

private:
  // Waits while a scan result is processed (step shows the wait).
  void waitForProcessing(int32_t step);
  // Hands the screen to the main thread, which shows it.
  void showConflictScreen(std::unique_ptr<CloudSaveConflictUIViewController> screen);
  // Logs the screen and runs the platform's scripted choice.
  void presentConflictScreen();

  std::atomic<int32_t> m_debugValue{0};
  std::string m_saveGameFileURL;
  std::string m_saveGameFileName;
  std::string m_saveFolder;
  mutable std::mutex m_lock;  // the conflict list and the account, shared by the main thread and the worker
  std::vector<std::string> m_conflictingFiles;
  std::atomic<bool> m_isProcessingFiles{false};
  bool m_isEnabled = true;
  ProcessingCallback m_processingFinishedCallback = nullptr;
  std::string m_currentToken;
  std::string m_originalToken;
  bool m_hasOriginalToken = false;
  std::string m_containerURL;
  KtCloudContainer* m_container;
  std::unique_ptr<CloudSaveConflictUIViewController> m_conflictScreen;
};
