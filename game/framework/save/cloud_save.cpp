// The save's cloud copy over the platform's cloud container; all copies go through the save
// file's replacing write, so a failed copy never loses the file it was to replace.
#include "cloud_save.h"

#include "framework/user_preferences.h"
#include "save_game_file.h"

#include "base/core/kt_log.h"
#include "base/core/kt_path.h"
#include "platform/host/kt_cloud_container.h"
#include "platform/host/kt_host_file.h"
#include "platform/host/kt_main_queue.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// Keeps a local save file and its cloud copy in step by comparing the save counts in their
// headers. A scan settles the account and folder, lists conflicts and reports a code to the
// callback; the copies wait until that report is done. Conflicts go one at a time from the list to
// a screen, whose answer returns through onConflictingSaveSelected, which settles the versions and
// then copies down. m_lock guards the account fields and the conflict list and is released before
// the callback runs. This global lets queued work find the live instance, if there is one.
std::atomic<CloudSave*> g_currentCloudSave{nullptr};

// On the main thread's queue when the platform runs one, else at once (tests, tools).
void runOnMainQueue(KtMainQueue::Block block) {
  if (KtMainQueue* queue = KtMainQueue::standard()) queue->async(std::move(block));
  else block();
}

// Only a regular file counts: a directory at the path, a failed stat or an empty path reads as
// missing.
bool fileExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
} // namespace

CloudSave::CloudSave(const char* saveFileUrl, KtCloudContainer* container)
    : m_saveGameFileURL(saveFileUrl != nullptr ? saveFileUrl : ""), m_container(container) {
  // "/a/b/SaveGame.dat" splits into the folder "/a/b" and the name "SaveGame.dat"; a bare name
  // gets the folder ".". The name is also what the container is queried for.
  const size_t slash = m_saveGameFileURL.rfind('/');
  m_saveGameFileName = slash != std::string::npos ? m_saveGameFileURL.substr(slash + 1) : m_saveGameFileURL;
  m_saveFolder = slash != std::string::npos ? m_saveGameFileURL.substr(0, slash) : ".";
  m_isEnabled = UserPreferences::getBool(UserPreferences::kUseICloud, true);
  g_currentCloudSave.store(this);
}

CloudSave::~CloudSave() {
  // The global is cleared only if it still points here, so destroying an older instance leaves a
  // newer one registered.
  CloudSave* self = this;
  g_currentCloudSave.compare_exchange_strong(self, nullptr);
}

CloudSave* CloudSave::current() { return g_currentCloudSave.load(); }

std::string CloudSave::cloudFileUrl() const {
  const std::string folder = containerFolder();
  return folder.empty() ? std::string() : folder + "/" + m_saveGameFileName;
}

std::string CloudSave::containerFolder() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_containerURL;
}

size_t CloudSave::conflictCount() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_conflictingFiles.size();
}

// Account and folder change together under the lock, so a copy on the worker never sees the token
// of one account with the folder of another. With the switch off, the old token and folder stay
// and m_isEnabled alone bars the copies.
void CloudSave::startContainerURLScan() {
  const bool enabled = UserPreferences::getBool(UserPreferences::kUseICloud, true);
  const std::string token = m_container != nullptr ? m_container->identityToken() : std::string();
  bool sameAccount = true;
  std::string folder;
  {
    // the worker's copies read these
    std::lock_guard<std::mutex> lock(m_lock);
    m_isEnabled = enabled;
    if (enabled) {
      m_currentToken = token;
      // The first token seen while enabled stays the reference for this instance's life, even an
      // empty one: signing in after a scan without an account counts as another account.
      if (!m_hasOriginalToken) m_originalToken = token, m_hasOriginalToken = true;
      sameAccount = m_currentToken == m_originalToken;
      m_containerURL = m_container != nullptr && !token.empty() ? m_container->containerPath() : std::string();
      folder = m_containerURL;
    }
  }
  // Reported after the lock is released, because the callback may ask for isCloudAvailable or
  // conflictCount, which take the same non-recursive mutex.
  if (!enabled) return onFinishedProcessing(kNoScan);
  if (!sameAccount) {
    KtLog::outputArgs("GAME", "Cloud: another cloud account signed in; no cloud copy this run\n");
    return onFinishedProcessing(kNoScan);
  }
  if (folder.empty()) return onFinishedProcessing(kNoScan);
  scanCloudFiles();
}

void CloudSave::scanCloudFiles() {
  KtLog::outputArgs("GAME", "Cloud: scanning \"%s\" for %s\n", containerFolder().c_str(), m_saveGameFileName.c_str());
  processFiles();
}

void CloudSave::processFiles() {
  // Raised before the list is cleared, so that copies started on another thread hold back until
  // the new result is out.
  m_isProcessingFiles.store(true);
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_conflictingFiles.clear();
  }
  const std::vector<KtCloudItem> items =
      m_container != nullptr ? m_container->query(m_saveGameFileName.c_str()) : std::vector<KtCloudItem>();
  bool reload = false;
  for (const KtCloudItem& item : items) {
    // Asked for on each item reached, whatever its state; the flags tested below come from the
    // query made before this request.
    m_container->startDownloading(item.path.c_str());
    // still transferring: nothing to do until the next scan, whatever the other items are
    if (!item.uploaded || !item.downloaded) {
      reload = false;
      break;
    }
    if (item.hasConflicts) {
      std::lock_guard<std::mutex> lock(m_lock);
      // A conflict asks for a reload without comparing headers, since the player has to choose.
      // The path stays listed even if a later item, still transferring, turns the result into
      // kNothingToDo.
      m_conflictingFiles.push_back(item.path);
      reload = true;
      continue;
    }
    SaveHeaderInfo local{}, cloud{};
    const bool localRead = getHeaderInfoFromFile(m_saveGameFileURL.c_str(), local, "local");
    const bool cloudRead = getHeaderInfoFromFile(item.path.c_str(), cloud, "cloud");
    // Local 11 against cloud 12 gives a reload, 12 against 12 does not. A readable cloud save also
    // wins when the local one is missing or unreadable; an unreadable cloud file never asks for a
    // reload.
    if (cloudRead && (!localRead || local.saveCount < cloud.saveCount)) reload = true;
  }
  const int32_t code = items.empty() ? kNoSaveFile : reload ? kMustReload : kNothingToDo;
  onFinishedProcessing(code);
  // Lowered only after the callback has returned, so a waiting copy starts once the result has
  // been handed over. The callback must therefore not wait for a copy itself.
  m_isProcessingFiles.store(false);
}

void CloudSave::onFinishedProcessing(int32_t code) {
  KtLog::outputArgs("GAME", "Cloud: scan result %d\n", code);
  if (m_processingFinishedCallback != nullptr) m_processingFinishedCallback(code);
}

bool CloudSave::isCloudAvailable() const {
  std::lock_guard<std::mutex> lock(m_lock);
  // Reads m_containerURL directly: containerFolder() would lock m_lock a second time on this
  // thread. The token test keeps copies out of another account's folder, which the scan stores
  // even when the account differs.
  return m_isEnabled && m_container != nullptr && !m_currentToken.empty() && m_hasOriginalToken &&
         m_currentToken == m_originalToken && !m_containerURL.empty();
}

// Lowering the flag also releases a copy held in waitForProcessing.
void CloudSave::onEnterBackground() { m_isProcessingFiles.store(false); }

bool CloudSave::readHeader(const std::string& bytes, SaveHeaderInfo& header) {
  const SaveHeaderLayer layer;
  uint32_t payload = 0;
  return layer.decode(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()), nullptr,
                      payload, header);
}

bool CloudSave::getHeaderInfoFromFile(const char* path, SaveHeaderInfo& headerInfo, const char* description) {
  // Cleared first, so a failed existence check leaves default values and not those of an earlier
  // file.
  headerInfo = SaveHeaderInfo{};
  if (path == nullptr || !fileExists(path)) return false;
  setDebugValue(kReadingHeader);
  std::string bytes;
  const bool read = KtHostFile::read(path, kMaxFileSize, bytes) == 0 && readHeader(bytes, headerInfo);
  setDebugValue(kIdle);
  if (!read) KtLog::outputArgs("GAME", "Cloud: the %s file \"%s\" has no readable header\n", description, path);
  return read;
}

// Polls once a second, so a copy may start up to about a second after the scan ends. It blocks its
// thread, which must not be the one running the scan.
void CloudSave::waitForProcessing(int32_t step) {
  setDebugValue(step);
  while (m_isProcessingFiles.load()) std::this_thread::sleep_for(std::chrono::seconds(1));
  setDebugValue(kIdle);
}

bool CloudSave::copyFileFromCloud() {
  if (!isCloudAvailable()) return false;
  waitForProcessing(kWaitingToCopyDown);
  const std::string cloudPath = cloudFileUrl();
  if (!fileExists(cloudPath)) return false;
  setDebugValue(kReadingCloudFile);
  // The file is read once, and the header judged below comes from the same bytes that are written,
  // so a cloud file changing meanwhile cannot slip in between check and copy.
  std::string bytes;
  const KtErrorCode readCode = KtHostFile::read(cloudPath.c_str(), kMaxFileSize, bytes);
  setDebugValue(kIdle);
  if (readCode != 0) {
    KtLog::outputArgs("GAME", "Cloud: cannot read \"%s\" (code %d); the local save stays\n", cloudPath.c_str(), readCode);
    return false;
  }
  SaveHeaderInfo local{}, cloud{};
  const bool cloudRead = readHeader(bytes, cloud);
  // Equal counts keep the local save: local 12 and cloud 12 return true with nothing written,
  // local 11 and cloud 12 go on to the write. A readable local save is also kept when the cloud
  // header does not read.
  if (getHeaderInfoFromFile(m_saveGameFileURL.c_str(), local, "local") && (!cloudRead || local.saveCount >= cloud.saveCount))
    return true;
  // Set after the header check, because getHeaderInfoFromFile leaves the step at kIdle.
  setDebugValue(kReplacingLocalFile);
  // the local save is replaced only by a complete copy (the save file's own write)
  const SaveGameFile target(m_saveFolder.c_str());
  const KtErrorCode code = target.write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  setDebugValue(kIdle);
  if (code == 0) KtLog::outputArgs("GAME", "Cloud: copied the cloud save down (Saves %u)\n", cloud.saveCount);
  return code == 0;
}

// Compares no save counts: the local file replaces the cloud copy whichever is newer. A failed
// read skips the write, and its code is the one logged.
bool CloudSave::copyFileToCloud() {
  if (!isCloudAvailable()) return false;
  waitForProcessing(kWaitingToCopyUp);
  setDebugValue(kWritingCloudFile);
  std::string bytes;
  KtErrorCode code = KtHostFile::read(m_saveGameFileURL.c_str(), kMaxFileSize, bytes);
  if (code == 0) {
    // the cloud save is replaced only by a complete copy
    const SaveGameFile target(containerFolder().c_str());
    code = target.write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  }
  setDebugValue(kIdle);
  if (code == 0) KtLog::outputArgs("GAME", "Cloud: copied the save up to \"%s\"\n", cloudFileUrl().c_str());
  else KtLog::outputArgs("GAME", "Cloud: the save was not copied up (code %d); the cloud copy stays\n", code);
  return code == 0;
}

void CloudSave::updateSandboxFileAndResolveConflicts() {
  if (conflictCount() != 0) return resolveConflictsWithUI();
  (void)copyFileFromCloud();
}

void CloudSave::resolveConflictsWithUI() {
  std::string url;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_conflictingFiles.empty()) return;
    // Taken off the list before the screen is built, so the next call moves on to another
    // conflict. The last one listed comes first.
    url = m_conflictingFiles.back();
    m_conflictingFiles.pop_back();
  }
  auto screen = std::make_unique<CloudSaveConflictUIViewController>(this, url.c_str());
  // The conflicting file itself leads the list, so it can be kept as well as its other versions.
  std::vector<std::string> versions{url};
  if (m_container != nullptr)
    for (const std::string& version : m_container->conflictVersions(url.c_str())) versions.push_back(version);
  uint32_t rows = 0;
  for (const std::string& version : versions) {
    SaveHeaderInfo header{};
    // Unreadable versions get no row, so a row number need not match an index in versions; the row
    // carries its own path.
    if (!getHeaderInfoFromFile(version.c_str(), header, "conflicting")) continue;
    screen->addConflictingSave(version.c_str(), header.deviceName, static_cast<int32_t>(header.gemCount),
                               static_cast<int32_t>(header.playTimeSeconds));
    ++rows;
  }
  // no readable version: the conflict waits for the next scan
  if (rows == 0) return;
  showConflictScreen(std::move(screen));
}

void CloudSave::showConflictScreen(std::unique_ptr<CloudSaveConflictUIViewController> screen) {
  // Between release and reset nothing owns the screen, so the block must either store it or delete
  // it. It looks up current() when it runs, as the instance may be gone by then.
  CloudSaveConflictUIViewController* raw = screen.release();
  runOnMainQueue([raw] {
    CloudSave* cloud = current();
    if (cloud == nullptr) return delete raw;
    cloud->m_conflictScreen.reset(raw);
    cloud->presentConflictScreen();
  });
}

void CloudSave::presentConflictScreen() {
  CloudSaveConflictUIViewController* screen = m_conflictScreen.get();
  screen->viewDidLoad();
  const uint32_t rows = screen->numberOfRows(0);
  KtLog::outputArgs("GAME", "Cloud: %s (%s, %u rows)\n", screen->title().c_str(),
                    CloudSaveConflictUIViewController::text("lng_icloud_save_list_header"), rows);
  for (uint32_t row = 0; row < rows; ++row)
    KtLog::outputArgs("GAME", "Cloud: row %u: %s, %s\n", row, screen->rowTitle(row).c_str(), screen->rowDetail(row).c_str());
  // the player's answer, as the platform scripts it
  const int32_t choice = m_container != nullptr ? m_container->conflictChoice : KtCloudContainer::kChoiceNone;
  // The sign is tested before the cast, since a negative choice would turn into a huge row number.
  if (choice >= 0 && static_cast<uint32_t>(choice) < rows) {
    screen->didSelectRow(static_cast<uint32_t>(choice));
    screen->alertDismissed(CloudSaveConflictUIViewController::kOkButton);
  } else if (choice == KtCloudContainer::kChoiceCancel) {
    // Cancelling needs an open alert, so a row is selected first only to raise one.
    screen->didSelectRow(0);
    screen->alertDismissed(CloudSaveConflictUIViewController::kCancelButton);
  }
}

void CloudSave::onConflictingSaveSelected(const char* fileVersion, const char* conflictingUrl) {
  // the debug screen's rows have no version behind them
  if (fileVersion == nullptr || fileVersion[0] == '\0' || conflictingUrl == nullptr || m_container == nullptr) return;
  // Copied because the arguments may point into the screen, which the next conflict's screen can
  // replace before this call returns.
  const std::string version = fileVersion, url = conflictingUrl;
  KtLog::outputArgs("GAME", "Cloud: keeping \"%s\"\n", version.c_str());
  // Choosing the conflicting file itself needs no replacement. Otherwise the chosen version must
  // be put in place before the others are removed, or it would be lost with them.
  if (version != url) {
    setDebugValue(kReplacingVersion);
    (void)m_container->replaceWithVersion(url.c_str(), version.c_str());
    setDebugValue(kIdle);
  }
  setDebugValue(kRemovingVersions);
  (void)m_container->removeOtherVersions(url.c_str());
  setDebugValue(kIdle);
  (void)m_container->markConflictsResolved(url.c_str());
  (void)copyFileFromCloud();
  // The reload is reported only when the last listed conflict has been answered; until then the
  // next screen is raised.
  if (conflictCount() != 0) return resolveConflictsWithUI();
  onFinishedProcessing(kMustReload);
}

std::string CloudSave::getKovaSaveGameFilename() {
  char path[1024];
  std::snprintf(path, sizeof(path), "%s/Library/Save/SaveGame.dat", KtPath::getDocumentsFolder());
  return path;
}

std::string CloudSave::getLocalSaveDescription() {
  SaveHeaderInfo header{};
  if (!getHeaderInfoFromFile(m_saveGameFileURL.c_str(), header, "local")) return "No Valid Save File";
  char text[256];
  std::snprintf(text, sizeof(text), "Device:%s Saves:%d Playtime:%d Races:%d Gems:%d", header.deviceName,
                static_cast<int>(header.saveCount), static_cast<int>(header.playTimeSeconds),
                static_cast<int>(header.eventCount), static_cast<int>(header.gemCount));
  return text;
}

void CloudSave::deleteSandboxFiles() { (void)unlink(m_saveGameFileURL.c_str()); }

void CloudSave::deleteCloudFiles() {
  if (m_container == nullptr) return;
  for (const KtCloudItem& item : m_container->query(m_saveGameFileName.c_str())) (void)unlink(item.path.c_str());
}

void CloudSave::uploadDummyFile() {
  char device[64] = {};
  // One byte less than the buffer is offered, so the last zero stays and a cut-off name is still
  // terminated.
  if (gethostname(device, sizeof(device) - 1) != 0) device[0] = '\0';
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char date[64] = {};
  if (localtime_r(&now, &local) != nullptr) std::strftime(date, sizeof(date), "%x %X %Z", &local);
  // The length 7 takes in the literal's terminating zero, as the + 1 below does for the device
  // name; the date is added without one.
  std::string bytes("VKRQZH", 7);
  bytes.append(device, std::strlen(device) + 1);
  bytes += date;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  const SaveGameFile target(m_saveFolder.c_str());
  if (target.write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())) == 0)
    (void)copyFileToCloud();
}

void CloudSave::debugConflictUI() {
  auto screen = std::make_unique<CloudSaveConflictUIViewController>(this, cloudFileUrl().c_str());
  screen->addConflictingSave("", "Debug Device 1", 1000, 10000);
  screen->addConflictingSave("", "Debug Device 2", 2000, 20000);
  showConflictScreen(std::move(screen));
}
