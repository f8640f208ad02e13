// The save service: requests on the game thread, file work on the "save" worker set.
#include "save_system_implementation.h"

#include "framework/game_module.h"
#include "framework/message_system.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/profile/save_tree.h"
#include "cloud_save.h"
#include "save_game_file.h"
#include "save_tree_parser.h"

#include "base/app/kt_application.h"
#include "base/app/kt_application_module.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_string_ref.h"
#include "base/core/kt_log.h"
#include "base/core/kt_path.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/jobs/kt_worker_map.h"
#include "base/jobs/kt_worker_set.h"
#include "platform/host/kt_cloud_container.h"
#include "platform/host/kt_main_queue.h"
#include "platform/ios/kt_engine_main.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

// Loads and saves the game's persistent data without holding up the game thread for file work.
// Requests, section callbacks and reports run on the game thread, while one worker job reads,
// decodes, encodes and writes. The two sides meet in pending, done and failed flags under m_mutex:
// a request sets pending, the worker sets done, and the next update reports the result and clears
// them. They also share one text buffer, two work buffers and one parser, so load and save first
// wait until earlier work has been reported. A save is refused until a load has been reported.
KT_DEFINE_TYPE(SaveSystemImplementation, "SaveSystemImplementation", &GameSubsystem::s_typeInfo);

// Atomic because it is touched without m_mutex: the console and the cloud callback set it, the
// worker clears it when a load starts, and save reads it.
std::atomic<bool> SaveSystemImplementation::s_reloadPending{false};
// Lets the console commands ask the initialised service whether its load has been reported.
SaveSystemImplementation* SaveSystemImplementation::s_running = nullptr;

SaveSystemImplementation::SaveSystemImplementation() { runWhenPaused = 1; }

SaveSystemImplementation::~SaveSystemImplementation() { (void)shutdown(); }

// Finds the pool, worker set, folder and cloud settings in the application, then leaves the real
// set-up to initialiseWith. A missing pool or worker set returns before anything is made.
KtErrorCode SaveSystemImplementation::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  KtIAllocPool* pool = maps != nullptr ? maps->findPool("UPDATE", "SAVE") : nullptr;
  KT_FAIL_IF(pool == nullptr, KtErr::kFailed, "Save: no pool SAVE in memory map UPDATE");
  KtWorkerMap* workerMap = application->getWorkerMap();
  KtWorkerSet* workers = workerMap != nullptr ? workerMap->findWorkerSet("save") : nullptr;
  KT_FAIL_IF(workers == nullptr, KtErr::kFailed, "Save: no worker set \"save\"");
  char folder[1024];
  std::snprintf(folder, sizeof(folder), "%s/Library/Save", KtPath::getDocumentsFolder());
  KtConfigStore* config = application->getConfigStore();
  char cloudFolder[512] = {}, identity[128] = {};
  int32_t choice = KtCloudContainer::kChoiceNone;
  if (config != nullptr) {
    KtStringRef folderRef(cloudFolder, sizeof(cloudFolder)), identityRef(identity, sizeof(identity));
    (void)config->getString("Cloud.folder", folderRef, "");
    (void)config->getString("Cloud.identity", identityRef, "kova");
    (void)config->getInt("Cloud.conflictChoice", choice, KtCloudContainer::kChoiceNone);
  }
  // A container left from an earlier failed attempt is used again. An empty folder setting chooses
  // the "null" kind.
  if (m_ownCloudContainer == nullptr)
    m_ownCloudContainer = KtCloudContainer::create(cloudFolder[0] != '\0' ? "folder" : "null", cloudFolder, identity);
  if (m_ownCloudContainer != nullptr) m_ownCloudContainer->conflictChoice = choice;
  const KtErrorCode code = initialiseWith(pool, workers, folder, m_ownCloudContainer);
  // Registered only after success and only once; m_listening then tells shutdown whether there is
  // something to unregister.
  if (code == 0 && !m_listening && KtApplication::get() != nullptr)
    m_listening = KtApplication::registerLifecycleListener(
                      KtApplication::LifecycleListener::fromMember(this, &SaveSystemImplementation::onLifecycle)) == 0;
  return code;
}

// Runs outside the game's update, so it only raises the flag. Until a load clears it, save writes
// nothing.
void SaveSystemImplementation::onCloudProcessed(int32_t code) {
  if (code == CloudSave::kMustReload) setReloadPending(true);
}

// The scan captures nothing and asks for the current CloudSave when it runs, because the service
// may have been shut down while it waited in the main queue.
void SaveSystemImplementation::startCloud() {
  auto scan = [] {
    if (CloudSave* cloud = CloudSave::current()) {
      cloud->setProcessingCallback(&SaveSystemImplementation::onCloudProcessed);
      cloud->startContainerURLScan();
    }
  };
  if (KtMainQueue* queue = KtMainQueue::standard()) queue->async(scan);
  else scan();
}

// Only notes the event; the next update acts on it in the service's own turn.
void SaveSystemImplementation::onLifecycle(int32_t code) {
  KtMutexLock lock(m_mutex);
  if (code == 0) m_becameActive = 1;
  if (code == 1) m_willResignActive = 1;
}

KtErrorCode SaveSystemImplementation::initialiseWith(KtIAllocPool* pool, KtWorkerSet* workers, const char* folder,
                                                     KtCloudContainer* cloud) {
  KT_FAIL_IF(pool == nullptr || workers == nullptr, KtErr::kFailed, "Save: no pool or no worker set");
  // A set m_pool is the mark of an initialised service, for this check and for shutdown.
  KT_FAIL_IF(m_pool != nullptr, KtErr::kAlreadyStarted, "Save: initialised twice");
  // Set before the objects are made, so that shutdown can hand back whichever of them exist when
  // one allocation fails.
  m_pool = pool;
  m_workers = workers;
  m_layers = ktPoolNew<SaveFileLayers>(pool, pool, kSaveCipherKey);
  m_file = ktPoolNew<SaveGameFile>(pool, folder, true);
  m_parser = ktPoolNew<SaveTreeParser>(pool, pool);
  if (m_layers == nullptr || m_file == nullptr || m_parser == nullptr) {
    (void)shutdown();
    return KT_FAIL(KtErr::kNoMemory, "Save: no room for the save service");
  }
  m_loadEnabled = m_saveEnabled = 1;
  m_loadReported = m_toldUnsaved = 0;
  s_running = this;
  // The cloud copy is optional: a failed allocation is not an error, and later uses test m_cloud
  // first.
  m_cloud = ktPoolNew<CloudSave>(pool, m_file->path(), cloud);
  // Drops a reload request left over from an earlier instance, as the flag belongs to the process.
  s_reloadPending = false;
  KtLog::outputArgs("GAME", "Save: the save file is \"%s\"\n", m_file->path());
  if (m_file->isInUse()) {
    // two runs saving one profile would each overwrite the other's progress: the first one saves
    m_saveOff = 1;
    std::fprintf(stderr, "kova: the save folder \"%s\" is in use by another run; this run will not save\n", folder);
    KtLog::warning("GAME", "Save: the folder \"%s\" is in use by another run; saving is off\n", folder);
  }
  if (m_cloud != nullptr) startCloud();
  enabled = 1;
  return 0;
}

// Can be called again, as the destructor does: without a pool only the cloud container is left to
// delete. m_failed is not reset, so a newer file met once keeps this object from saving.
KtErrorCode SaveSystemImplementation::shutdown() {
  if (m_listening)
    (void)KtApplication::unregisterLifecycleListener(
        KtApplication::LifecycleListener::fromMember(this, &SaveSystemImplementation::onLifecycle));
  m_listening = false;
  if (m_pool == nullptr) {
    delete m_ownCloudContainer, m_ownCloudContainer = nullptr;  // made before a failed initialisation
    return 0;
  }
  // The worker uses the layers, file, parser, cloud copy and buffers, so nothing may be freed
  // before it is done. Waiting also reports the result, so the listed sections must still be
  // alive.
  waitForIdle();
  if (s_running == this) s_running = nullptr;
  m_loadEnabled = m_saveEnabled = 0;
  m_saveOff = m_latestGood = m_loadReported = 0;
  releaseBuffers();
  // The inline array is part of this object and must not go to the pool; only a grown list came
  // from there.
  if (m_sections != m_inlineSections) ktPoolFree(m_pool, m_sections);
  m_sections = m_inlineSections, m_sectionCount = 0, m_sectionCapacity = 8;
  ktPoolDelete(m_pool, m_layers), m_layers = nullptr;
  ktPoolDelete(m_pool, m_file), m_file = nullptr;
  ktPoolDelete(m_pool, m_parser), m_parser = nullptr;
  ktPoolDelete(m_pool, m_cloud), m_cloud = nullptr;
  m_pool = nullptr;
  enabled = 0;
  // the cloud copy is gone, so nothing queued for the main thread reaches the container
  delete m_ownCloudContainer, m_ownCloudContainer = nullptr;
  return 0;
}

// Turns false when the worker is done, which is before the sections have read their blocks.
// hasLoaded turns true only after that.
bool SaveSystemImplementation::isLoading() const {
  KtMutexLock lock(m_mutex);
  return m_loadPending != 0;
}

bool SaveSystemImplementation::isSaving() const {
  KtMutexLock lock(m_mutex);
  return m_savePending != 0;
}

bool SaveSystemImplementation::hasFailed() const {
  KtMutexLock lock(m_mutex);
  return m_failed != 0;
}

// True after the first reported load, even one that found no file or failed, and it stays true
// during later loads.
bool SaveSystemImplementation::hasLoaded() const {
  KtMutexLock lock(m_mutex);
  return m_loadReported != 0;
}

bool SaveSystemImplementation::hasParserStorage() const { return m_parser != nullptr && m_parser->hasStorage(); }

// Sections are not owned; a caller removes one before destroying it. They print and load in the
// order they were added.
KtErrorCode SaveSystemImplementation::addSection(SaveSection* section) {
  KT_FAIL_IF(section == nullptr, KtErr::kInvalid, "Save: no section to add");
  KtMutexLock lock(m_mutex);
  for (uint32_t i = 0; i < m_sectionCount; ++i)
    if (m_sections[i] == section) return 0;
  if (m_sectionCount == m_sectionCapacity) {
    // Grows by half, from 8 to 12 to 18. Without a pool the list cannot grow, so before
    // initialisation a section beyond the capacity is refused and the list stays as it was.
    const uint32_t capacity = m_sectionCapacity + m_sectionCapacity / 2;
    void* grown = m_pool != nullptr ? m_pool->allocateAligned(capacity * sizeof(SaveSection*), 16) : nullptr;
    KT_FAIL_IF(grown == nullptr, KtErr::kNoMemory, "Save: no room for another section");
    std::memcpy(grown, m_sections, m_sectionCount * sizeof(SaveSection*));
    if (m_sections != m_inlineSections) ktPoolFree(m_pool, m_sections);
    m_sections = static_cast<SaveSection**>(grown);
    m_sectionCapacity = capacity;
  }
  m_sections[m_sectionCount++] = section;
  return 0;
}

KtErrorCode SaveSystemImplementation::removeSection(SaveSection* section) {
  KtMutexLock lock(m_mutex);
  for (uint32_t i = 0; i < m_sectionCount; ++i) {
    if (m_sections[i] != section) continue;
    // Closes the gap and keeps the order: removing index 1 of 5 moves 3 pointers down. For the
    // last one, zero bytes are moved.
    std::memmove(m_sections + i, m_sections + i + 1, (m_sectionCount - i - 1) * sizeof(SaveSection*));
    --m_sectionCount;
    return 0;
  }
  return KtError::setLast(KtErr::kNotFound);
}

// The flag bytes follow the message header in one record, and size says how much of it counts: the
// bare header for a start event, 4 bytes more for a result. Without a message system the event is
// dropped.
void SaveSystemImplementation::post(const char* event, uint8_t first, uint8_t second, uint32_t size, uint8_t third) {
  struct {
    MessageRecord header;
    uint8_t bytes[4];
  } record{{}, {first, second, third, 0}};
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&record.header, event, size);
}

// Must be called on the game thread and without m_mutex, which the worker needs to publish its
// result. The done flags are part of the test, so a finished result is also reported, through
// update, before this returns.
void SaveSystemImplementation::waitForIdle() {
  for (;;) {
    {
      KtMutexLock lock(m_mutex);
      if (m_loadPending == 0 && m_loadDone == 0 && m_savePending == 0 && m_saveDone == 0) return;
    }
    awaitIdle();
    (void)update(0.0f);
  }
}

// m_text stands for all three buffers, since they are taken and released together. They stay
// allocated between calls until a memory warning or shutdown.
KtErrorCode SaveSystemImplementation::takeBuffers() {
  if (m_text != nullptr) return 0;
  m_text = static_cast<uint8_t*>(m_pool->allocateAligned(kMaxTextSize, 16));
  m_work[0] = static_cast<uint8_t*>(m_pool->allocateAligned(kWorkBufferSize, 16));
  m_work[1] = static_cast<uint8_t*>(m_pool->allocateAligned(kWorkBufferSize, 16));
  if (m_text != nullptr && m_work[0] != nullptr && m_work[1] != nullptr) return 0;
  releaseBuffers();
  return KT_FAIL(KtErr::kNoMemory, "Save: no room for the work buffers");
}

void SaveSystemImplementation::releaseBuffers() {
  for (uint8_t** buffer : {&m_text, &m_work[0], &m_work[1]}) {
    if (*buffer != nullptr) ktPoolFree(m_pool, *buffer);
    *buffer = nullptr;
  }
}

// Waits first, because the buffers and parser may still serve earlier work. The result arrives
// later through update, with the SaveLoadingFinished event.
void SaveSystemImplementation::load() {
  if (m_loadEnabled == 0) return;
  waitForIdle();
  KtMutexLock lock(m_mutex);
  KtLog::outputArgs("GAME", "Save: loading started\n");
  post("SaveLoadingStarted", 0, 0, sizeof(MessageRecord));
  // Set before the job is submitted, as execute finds its work by this flag.
  m_loadPending = 1;
  if (takeBuffers() != 0 || m_parser->reserveStorage() != 0) {
    // No job runs in this case. Marking the load done and failed lets the next update report it
    // the same way as a failure on the worker.
    m_loadDone = 1, m_loadFailed = 1;
    return;
  }
  if (m_workers->submitJob(this) != 0) m_loadDone = 1, m_loadFailed = 1;
}

// Sections are printed here on the game thread, so the text is one consistent state; only encoding
// and writing go to the worker. A load still running is finished and reported by the wait, before
// m_loadReported is tested.
void SaveSystemImplementation::save() {
  if (m_saveEnabled == 0 || hasFailed()) return;
  {
    KtMutexLock lock(m_mutex);
    if (m_saveOff != 0) {
      KtLog::outputArgs("GAME", "Save: saving is off for this run; nothing written\n");
      return;
    }
  }
  waitForIdle();
  KtMutexLock lock(m_mutex);
  if (m_loadReported == 0) {
    KtLog::outputArgs("GAME", "Save: the save has not finished loading; nothing written\n");
    return;
  }
  // The state in memory is about to be replaced by a reload, so it is not written over the save.
  if (s_reloadPending) return;
  KtLog::outputArgs("GAME", "Save: saving started\n");
  post("SaveSavingStarted", 0, 0, sizeof(MessageRecord));
  // Counted before printing, so that the text and the header filled after it can hold the new
  // number.
  for (uint32_t i = 0; i < m_sectionCount; ++i) m_sections[i]->countSave();
  KtErrorCode code = takeBuffers();
  if (code == 0) code = printSections();
  // Nothing has reached the worker and m_savePending is not set, so update would not report this.
  // The failure is told here with the same closing event that reportSave posts,
  // "SaveSaveingStarted" with success 0.
  if (code != 0) {
    KtLog::outputArgs("GAME", "Save: saving finished (success 0, nothing written)\n");
    m_saveCode = code;
    tellSaveFailed();
    post("SaveSaveingStarted", 0, 0, sizeof(MessageRecord) + 4);
    return;
  }
  fillHeader();
  m_savePending = 1;
  if (m_workers->submitJob(this) != 0) m_saveDone = 1, m_saveFailed = 1, m_saveCode = KtErr::kFailed;
}

// Prints the sections into m_text, then checks the text in steps: it fitted, its blocks are
// closed, and the parser accepts it. Any failure leaves the file on disk untouched.
KtErrorCode SaveSystemImplementation::printSections() {
  SaveTreeWriter writer(reinterpret_cast<char*>(m_text), kMaxTextSize);
  for (uint32_t i = 0; i < m_sectionCount; ++i) m_sections[i]->save(writer);
  KT_FAIL_IF(writer.hasOverflowed(), KtErr::kOverflow, "Save: the save text passes %u bytes; nothing saved", kMaxTextSize);
  KT_FAIL_IF(!writer.isBalanced(), KtErr::kMalformed, "Save: the save text leaves a block open; nothing saved");
  // a text no load could read is never written
  if (KtErrorCode code = m_parser->parse(reinterpret_cast<const char*>(m_text), writer.length()))
    return KT_FAIL(code, "Save: the save text breaks a limit of the reader; nothing saved");
  m_textLength = writer.length();
  // the top-level blocks in the order printed (the tree lists the last first)
  const char* names[64];
  uint32_t count = 0;
  // Collects at most 64 names for the log. With more blocks the earliest printed ones go unlisted,
  // which does not affect the save.
  for (int32_t at = m_parser->firstOf(0); at >= 0 && count < 64; at = m_parser->entry(at).next) names[count++] = m_parser->entry(at).name;
  while (count != 0) KtLog::outputArgs("GAME", "Save: block %s\n", names[--count]);
  return 0;
}

// Runs on the game thread because it reads the player; the worker later uses only this copy.
// Without a lead player the counters stay 0 and the save goes on.
void SaveSystemImplementation::fillHeader() {
  std::memset(&m_header, 0, sizeof(m_header));
  m_header.version = SaveHeaderLayer::kVersion;
  // gethostname need not terminate a name it had to cut, so one byte is held back and the end is
  // set by hand.
  if (gethostname(m_header.deviceName, sizeof(m_header.deviceName) - 1) != 0) m_header.deviceName[0] = '\0';
  m_header.deviceName[63] = '\0';
  PlayersSystem* players = PlayersSystem::get();
  const Player* lead = players != nullptr ? players->getLeadPlayer() : nullptr;
  if (lead == nullptr || lead->profile == nullptr) return;
  m_header.saveCount = lead->profile->stats.saves;
  m_header.playTimeSeconds = lead->profile->stats.playTime;
  m_header.eventCount = lead->profile->stats.totalEvents;
  m_header.gemCount = lead->profile->experience.getResource(4);
}

// Takes its orders under the lock but works without it, so update and the state queries are not
// blocked during file work.
void SaveSystemImplementation::execute(KtWorkerThreadTask*) {
  bool loading = false, saving = false;
  {
    KtMutexLock lock(m_mutex);
    loading = m_loadPending != 0 && m_loadDone == 0;
    saving = m_savePending != 0 && m_saveDone == 0;
  }
  if (loading) workLoad();
  if (saving) workSave();
}

void SaveSystemImplementation::workLoad() {
  // a newer cloud save comes down first (or the player picks among versions in conflict)
  if (m_cloud != nullptr) m_cloud->updateSandboxFileAndResolveConflicts();
  // Cleared after the cloud step and before the file is read: this load answers the reload
  // requests made up to here.
  s_reloadPending = false;
  m_loadedBackup = m_loadDamaged = 0;
  m_aside[0][0] = m_aside[1][0] = '\0';
  KtErrorCode code = readCopy(SaveGameFile::kLatest);
  if (code == KtErr::kNotFound) KtLog::outputArgs("GAME", "Save: no save file yet\n");
  // a file from a newer build is kept as it is and stops saving (below); any other failure falls
  // back to the previous good save
  const bool latestDamaged = code != 0 && code != KtErr::kNotFound && code != KtErr::kUnsupportedVersion;
  if (latestDamaged) keepDamaged(SaveGameFile::kLatest, code);
  // A missing latest save also tries the backup. A newer version does not, as loading an older
  // save would hide it.
  if (code != 0 && code != KtErr::kUnsupportedVersion) {
    const KtErrorCode backup = readCopy(SaveGameFile::kBackup);
    if (backup != 0 && backup != KtErr::kNotFound && backup != KtErr::kUnsupportedVersion) keepDamaged(SaveGameFile::kBackup, backup);
    if (backup == 0) KtLog::outputArgs("GAME", "Save: loaded the previous save \"%s\"\n", m_file->backupPath());
    m_loadedBackup = backup == 0;
    // A missing backup keeps the first result: damaged stays damaged and no file stays no file.
    // Otherwise the backup decides, so a good one gives 0 and one from a newer build stops saving.
    if (backup != KtErr::kNotFound) code = backup;
  }
  KtMutexLock lock(m_mutex);
  // False after loading the backup, so the next save does not replace that good backup with
  // whatever is in the latest place.
  m_latestGood = code == 0 && m_loadedBackup == 0;
  // All results are published under one lock, so update cannot see a load as done before its
  // outcome is set.
  m_loadPending = 0;
  m_loadDone = 1;
  m_loadFailed = code != 0;
  m_loadNewerVersion = code == KtErr::kUnsupportedVersion;
}

// The file goes to m_work[0], the deciphered record to m_work[1], the text to m_text and the tree
// into m_parser, where reportLoad finds it. A second call overwrites all four.
KtErrorCode SaveSystemImplementation::readCopy(uint8_t copy) {
  uint32_t fileLength = kWorkBufferSize;
  KtErrorCode code = m_file->read(m_work[0], fileLength, static_cast<SaveGameFile::Copy>(copy));
  SaveHeaderInfo header{};
  uint32_t textLength = kMaxTextSize;
  if (code == 0) code = m_layers->decodeFile(m_work[0], fileLength, header, m_work[1], kWorkBufferSize, m_text, textLength);
  if (code == KtErr::kUnsupportedVersion) {
    KtMutexLock lock(m_mutex);
    m_newerVersion = header.version;
  }
  // a file that decodes but does not parse is as damaged as one that does not decode
  if (code == 0 && m_parser->parse(reinterpret_cast<const char*>(m_text), textLength) != 0) code = KtErr::kMalformed;
  // Other codes, such as a differing digest or a missing tag, become kMalformed. The three kept
  // ones each lead to a different action in workLoad or keepDamaged.
  if (code != 0 && code != KtErr::kNotFound && code != KtErr::kUnsupportedVersion && code != KtErr::kIoError) code = KtErr::kMalformed;
  return code;
}

// Gets a damaged copy out of the way so that later saves cannot replace it. If that is not
// possible, saving is turned off instead.
void SaveSystemImplementation::keepDamaged(uint8_t copy, KtErrorCode why) {
  const char* path = copy == SaveGameFile::kBackup ? m_file->backupPath() : m_file->path();
  m_loadDamaged = 1;
  // another run owns the folder: its save is left to it
  if (m_file->isInUse()) return;
  // After a read error the content may be intact, so the file is not renamed.
  if (why == KtErr::kIoError || m_file->moveAside(static_cast<SaveGameFile::Copy>(copy), m_aside[copy], sizeof(m_aside[copy])) != 0) {
    KtMutexLock lock(m_mutex);
    m_aside[copy][0] = '\0';
    m_saveOff = 1;
    return;
  }
  KtLog::outputArgs("GAME", "Save: \"%s\" cannot be read; kept as \"%s\"\n", path, m_aside[copy]);
}

// The buffers swap roles compared with loading: m_work[1] holds the compression record and
// m_work[0] the finished file.
void SaveSystemImplementation::workSave() {
  uint32_t fileLength = kWorkBufferSize;
  KtErrorCode code = m_layers->encodeFile(m_text, m_textLength, m_header, m_work[1], kWorkBufferSize, m_work[0], fileLength);
  // The save being replaced becomes the backup only if it was loaded or written successfully.
  // After damage, the first save leaves the backup alone and the second one renews it.
  if (code == 0) code = m_file->write(m_work[0], fileLength, m_latestGood != 0);
  // The cloud gets a copy only of a completed local save, and its failure does not make the save
  // fail.
  if (code == 0 && m_cloud != nullptr) (void)m_cloud->copyFileToCloud();
  KtMutexLock lock(m_mutex);
  if (code == 0) m_latestGood = 1;
  m_savePending = 0;
  m_saveDone = 1;
  m_saveFailed = code != 0;
  m_saveCode = code;
}

// Called by update with m_mutex held, once the worker has left the parsed tree ready.
void SaveSystemImplementation::reportLoad() {
  bool good = m_loadFailed == 0;
  if (good) {
    SaveTreeReader reader(m_parser);
    for (uint32_t i = 0; i < m_sectionCount; ++i) m_sections[i]->load(reader);
    // Missing or bad values make the load count as unsuccessful but do not set m_failed, so the
    // game may save again.
    good = reader.isBalanced() && !reader.hasError();
    if (!good) KtLog::outputArgs("GAME", "Save: some values were missing or bad and keep their defaults\n");
  }
  if (!good && m_loadNewerVersion != 0) m_failed = 1;
  const uint8_t newer = good ? 0 : m_loadNewerVersion;
  if (m_loadDamaged != 0) tellLoad();
  if (newer != 0) tellNewerVersion();
  // Set after the sections have read their blocks, and for failed loads too; from here on save
  // accepts requests.
  m_loadReported = 1;
  KtLog::outputArgs("GAME", "Save: loading finished (success %u, newer version %u)\n", good ? 1u : 0u, newer);
  m_loadPending = m_loadDone = m_loadFailed = m_loadNewerVersion = 0;
  // The damage flag travels as the third byte, so it is cleared only after the post.
  post("SaveLoadingFinished", good ? 1 : 0, newer, sizeof(MessageRecord) + 4, m_loadDamaged);
  m_loadDamaged = m_loadedBackup = 0;
}

void SaveSystemImplementation::tellLoad() {
  // the player learns of it even without a log: their progress is at stake
  const char* then = m_loadedBackup != 0 ? "the previous save was loaded instead" : "the game starts from a new profile";
  for (uint8_t copy = 0; copy < 2; ++copy) {
    const char* path = copy == SaveGameFile::kBackup ? m_file->backupPath() : m_file->path();
    // A backup is mentioned only when it was moved aside.
    if (copy == SaveGameFile::kBackup && m_aside[1][0] == '\0') continue;
    if (m_aside[copy][0] != '\0') {
      std::fprintf(stderr, "kova: the save \"%s\" cannot be read; it is kept as \"%s\" and %s\n", path, m_aside[copy],
                   copy == SaveGameFile::kLatest ? then : "left alone");
      KtLog::warning("GAME", "Save: the save \"%s\" cannot be read; kept as \"%s\"\n", path, m_aside[copy]);
    } else if (m_file->isInUse()) {
      std::fprintf(stderr, "kova: the save \"%s\" cannot be read; another run uses its folder, so it is left as it is\n", path);
      KtLog::warning("GAME", "Save: the save \"%s\" cannot be read; left to the run that holds the folder\n", path);
    } else if (copy == SaveGameFile::kLatest) {
      std::fprintf(stderr, "kova: the save \"%s\" cannot be read nor moved aside; this run will not save, so it stays as it is\n", path);
      KtLog::warning("GAME", "Save: the save \"%s\" cannot be read nor moved aside; saving is off\n", path);
    }
  }
}

void SaveSystemImplementation::tellNewerVersion() {
  // the file stays as it is for the build that wrote it; what this run does is not kept
  std::fprintf(stderr,
               "kova: the save \"%s\" was written by a newer version of the game (save version %u, this one reads %u); "
               "it is kept as it is, and this run will not save\n",
               m_file->path(), m_newerVersion, SaveHeaderLayer::kVersion);
  KtLog::warning("GAME", "Save: \"%s\" is from a newer version (%u); kept, and saving is off\n", m_file->path(), m_newerVersion);
  ktEngineSetUnkeptProgress(KtErr::kUnsupportedVersion);
}

void SaveSystemImplementation::tellSaveFailed() {
  KtLog::warning("GAME", "Save: \"%s\" not written (code %d: %s)\n", m_file->path(), m_saveCode, KtError::text(m_saveCode));
  // The engine is never handed 0 here; a failure without a code counts as an I/O error.
  ktEngineSetUnkeptProgress(m_saveCode != 0 ? m_saveCode : KtErr::kIoError);
  // once is enough for the player; every failure is in the log
  if (m_toldUnsaved != 0) return;
  // Reset only by a new initialisation, so the message appears at most once for each.
  m_toldUnsaved = 1;
  std::fprintf(stderr, "kova: the game could not be saved to \"%s\" (code %d: %s); progress made in this run is not kept\n",
               m_file->path(), m_saveCode, KtError::text(m_saveCode));
}

// The outcome is copied to success before the flags are cleared, since clearing wipes
// m_saveFailed.
void SaveSystemImplementation::reportSave() {
  KtLog::outputArgs("GAME", "Save: saving finished (success %u, Saves %u)\n", m_saveFailed == 0 ? 1u : 0u, m_header.saveCount);
  if (m_saveFailed != 0) tellSaveFailed();
  const uint8_t success = m_saveFailed == 0 ? 1 : 0;
  m_savePending = m_saveDone = m_saveFailed = 0;
  post("SaveSaveingStarted", success, 0, sizeof(MessageRecord) + 4);
}

// Runs each frame and also from waitForIdle, so a waiting load or save gets its reports here too.
// The lock is held while sections load and events are posted.
KtErrorCode SaveSystemImplementation::update(float) {
  registerConsoleCommands();
  KtMutexLock lock(m_mutex);
  if (m_becameActive != 0) startCloud();
  else if (m_willResignActive != 0 && m_cloud != nullptr) {
    auto stop = [] {
      if (CloudSave* cloud = CloudSave::current()) cloud->onEnterBackground();
    };
    if (KtMainQueue* queue = KtMainQueue::standard()) queue->async(stop);
    else stop();
  }
  m_becameActive = m_willResignActive = 0;
  if (m_loadDone != 0) reportLoad();
  if (m_saveDone != 0) reportSave();
  return 0;
}

void SaveSystemImplementation::onMemoryWarning() {
  KtMutexLock lock(m_mutex);
  // The tree is needed until the sections have read it, so a finished but unreported load also
  // keeps it. A save on the worker does not use the parser.
  if (m_loadPending == 0 && m_loadDone == 0 && m_parser != nullptr) m_parser->releaseStorage();
  // The buffers must also outlast a save. takeBuffers allocates them again for the next request.
  if (m_loadPending == 0 && m_loadDone == 0 && m_savePending == 0 && m_saveDone == 0) releaseBuffers();
}
