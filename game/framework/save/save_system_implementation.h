// The save service: sections print the save text on the game thread; a job on the worker set
// "save" runs the file layers and the file reads and writes; the next update hands a loaded
// tree to the sections and posts the events. One request is in flight at a time.
#pragma once

#include "framework/game_subsystem.h"
#include "save_file_layers.h"
#include "save_system.h"

#include "base/jobs/kt_worker_job.h"
#include "base/sync/kt_mutex.h"

#include <atomic>
#include <cstdint>

class CloudSave;
class KtCloudContainer;
class KtIAllocPool;
class KtWorkerSet;
class SaveGameFile;
class SaveTreeParser;

// GameSubsystem comes first: GameModule frees its systems through that pointer.
class SaveSystemImplementation : public GameSubsystem, public SaveSystem, public KtWorkerJob {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kMaxTextSize = 102400;
  static constexpr uint32_t kWorkBufferSize = 122880;

  SaveSystemImplementation();
  ~SaveSystemImplementation() override;

  // Finds the pool "SAVE" of the memory map "UPDATE" and the worker set "save" (88 when either
  // is missing); the file lives in "Library/Save" under the documents folder. The cloud copy
  // uses the folder of "Cloud.folder" with the account "Cloud.identity" (none: no cloud), and
  // the conflict screen answers "Cloud.conflictChoice" (a row, or -1 to cancel).
  [[nodiscard]] KtErrorCode initialise() override;
  // What initialise finds, given directly (tests, tools); cloud: the cloud container (not
  // owned; null: none).
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* pool, KtWorkerSet* workers, const char* folder,
                                           KtCloudContainer* cloud = nullptr);
  // Reports finished requests: the sections read a loaded tree, and the events are posted.
  [[nodiscard]] KtErrorCode update(float dt) override;
  // Waits for the request in flight, reports it, then lets everything go.
  [[nodiscard]] KtErrorCode shutdown() override;
  // Frees the parser's tables unless a load is in flight, and the work buffers when idle.
  void onMemoryWarning() override;

  void load() override;
  // Refused with a log line until a load has been reported: the sections hold only their
  // defaults before that, and writing them would replace the player's save.
  void save() override;
  // Whether a load has been reported since initialisation, so a save writes what was loaded.
  bool hasLoaded() const;
  // The service initialised last and not shut down yet (the console's commands act on it).
  static SaveSystemImplementation* running() { return s_running; }
  bool isBlocked() const override { return s_reloadPending; }
  bool isLoading() const override;
  bool isSaving() const override;
  bool hasFailed() const override;
  [[nodiscard]] KtErrorCode addSection(SaveSection* section) override;
  [[nodiscard]] KtErrorCode removeSection(SaveSection* section) override;

  // The worker step.
  void execute(KtWorkerThreadTask* worker) override;

  const SaveGameFile* getFile() const { return m_file; }
  CloudSave* getCloudSave() const { return m_cloud; }
  // The lifecycle listener (main thread): the next update starts a cloud scan (0, became
  // active) or stops it (1, will resign active).
  void onLifecycle(int32_t code);
  bool hasParserStorage() const;
  bool hasWorkBuffers() const { return m_work[0] != nullptr; }
  // Set by the console's reload and the cloud copy; cleared when a load reaches the worker.
  static void setReloadPending(bool pending) { s_reloadPending = pending; }
  // "save_system_save" and "save_system_reload", once the console exists (called by update).
  static void registerConsoleCommands();

private:
  // Finishes the request in flight (its report included) before another starts.
  void waitForIdle();
  [[nodiscard]] KtErrorCode takeBuffers();
  void releaseBuffers();
  void post(const char* event, uint8_t first, uint8_t second, uint32_t size, uint8_t third = 0);
  // Prints every section; 0 with the text in m_text, else the save is dropped.
  [[nodiscard]] KtErrorCode printSections();
  void fillHeader();
  void workLoad();
  // Reads, decodes and parses one copy of the save into the parser's tree.
  [[nodiscard]] KtErrorCode readCopy(uint8_t copy);
  // A copy that cannot be read is renamed aside so nothing writes over it; when it cannot
  // be, this run saves nothing.
  void keepDamaged(uint8_t copy, KtErrorCode why);
  void tellLoad();
  void workSave();
  void reportLoad();
  void reportSave();

  // What the player is told when progress of this run is not kept, and the run's exit code.
  void tellSaveFailed();
  void tellNewerVersion();

  static std::atomic<bool> s_reloadPending;  // also set by the cloud copy on the main thread
  static SaveSystemImplementation* s_running;
  // The cloud copy's scan result: 2 blocks saving until the next load.
  static void onCloudProcessed(int32_t code);
  void startCloud();

  mutable KtMutex m_mutex;
  KtIAllocPool* m_pool = nullptr;
  KtWorkerSet* m_workers = nullptr;
  // the first sections sit inline, so they register even before the pool is known
  SaveSection* m_inlineSections[8] = {};
  SaveSection** m_sections = m_inlineSections;
  uint32_t m_sectionCount = 0;
  uint32_t m_sectionCapacity = 8;
  uint8_t m_loadPending = 0, m_loadDone = 0, m_loadFailed = 0, m_loadNewerVersion = 0;
  uint8_t m_savePending = 0, m_saveDone = 0, m_saveFailed = 0, m_failed = 0;
  uint8_t m_loadEnabled = 0, m_saveEnabled = 0;
  uint8_t m_loadReported = 0;  // a load has been reported: saves may write
  uint8_t m_toldUnsaved = 0;   // the player was told this run's progress is not kept
  uint32_t m_newerVersion = 0;  // the version of a save from a newer build, as the load met it
  KtErrorCode m_saveCode = 0;  // why the last save failed on the worker
  // Saving is off for this run (another run holds the folder, or a damaged save stayed in
  // place); unlike m_failed the game goes on as for any failed load.
  uint8_t m_saveOff = 0;
  // The save on disk was loaded or written by this run, so it may become the backup.
  uint8_t m_latestGood = 0;
  // What the last load met, told on the game thread: the damaged copies' new names, whether
  // the backup was loaded.
  uint8_t m_loadedBackup = 0, m_loadDamaged = 0;
  char m_aside[2][1100] = {};
  uint8_t* m_text = nullptr;  // the save text (kMaxTextSize)
  uint32_t m_textLength = 0;
  uint8_t* m_work[2] = {};    // kWorkBufferSize each: the file and the layer between
  SaveHeaderInfo m_header{};
  SaveFileLayers* m_layers = nullptr;
  SaveGameFile* m_file = nullptr;
  SaveTreeParser* m_parser = nullptr;
  CloudSave* m_cloud = nullptr;
  KtCloudContainer* m_ownCloudContainer = nullptr;  // made from the configuration
  uint8_t m_becameActive = 0, m_willResignActive = 0;  // under m_mutex
  bool m_listening = false;
};
