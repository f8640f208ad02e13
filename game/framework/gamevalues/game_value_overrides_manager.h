// The overrides download: fetches this version's game-value overrides file over HTTPS (libcurl,
// peer and host verified against one anchor, a client identity presented), caches it in the
// documents folder, then has the database load the cached copy whatever the download gave.
#pragma once

#include "base/core/kt_error.h"
#include "base/sync/kt_signal.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class GameValueDatabase;

class GameValueOverridesManager {
public:
  // Download outcomes, reported as "DownloadStatus".
  enum Status : int32_t { kOk = 0, kFailed = 1, kFailedNoCache = 2, kCacheWriteFailed = 3 };
  static constexpr long kTimeoutMs = 4000;
  static constexpr const char* kUrlFormat = "https://%s/IOSKova/overrides%s.bin";
  static constexpr const char* kCacheFormat = "gvdb/overrides%s.bin";

  struct Settings {
    std::string host;      // "name[:port]"; empty: no download is tried (Failed)
    std::string version;   // the application's short version
    std::string documents; // the documents folder
    std::vector<uint8_t> anchorDer;    // the one certificate the server's chain must lead to
    std::vector<uint8_t> identityP12;  // the client identity
    std::string passphrase;            // of the identity
    long timeoutMs = kTimeoutMs;
  };

  // The text of a status ("OK", "Failed", "Failed - no cache", "Cache write failed").
  static const char* statusText(int32_t status);
  static std::string urlFor(const std::string& host, const std::string& version);
  static std::string cachePathFor(const std::string& documents, const std::string& version);

  GameValueOverridesManager(GameValueDatabase* database, Settings settings);
  // Waits for a running download to end (it is bounded by the time-out).
  ~GameValueOverridesManager();
  GameValueOverridesManager(const GameValueOverridesManager&) = delete;
  GameValueOverridesManager& operator=(const GameValueOverridesManager&) = delete;

  // Starts the download on its own thread, once; 37 when already started. The end loads the
  // cache into the database (GameValueDatabase::loadOverridesFile) on that thread. Without a
  // host or an anchor nothing can be fetched and the whole sequence runs here, at once.
  [[nodiscard]] KtErrorCode start();
  // Waits until the whole sequence, loading included, has ended; 60 on time-out.
  [[nodiscard]] KtErrorCode waitFinished(uint32_t timeoutMs) { return m_finished.wait(timeoutMs); }

  // The download and cache write alone, on the calling thread: the status it ends with.
  int32_t download();
  // Hands over to the loader: the cache path when a file is there, else none.
  void finish(int32_t status);
  int32_t getStatus() const { return m_status.load(); }
  const Settings& getSettings() const { return m_settings; }

private:
  // Writes the body through a temporary file renamed over the cache; false on any error.
  bool writeCache(const std::vector<uint8_t>& body) const;
  void run();

  GameValueDatabase* m_database;
  Settings m_settings;
  std::thread m_thread;
  std::atomic<int32_t> m_status{-1};
  KtSignal m_finished{false, false};
  bool m_started = false;
};
