// The overrides download over libcurl, the atomic cache write and the hand-over to the loader.
#include "framework/gamevalues/game_value_overrides_manager.h"

#include "base/core/kt_log.h"
#include "framework/gamevalues/game_value_database.h"

#include "platform/host/kt_curl_library.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>

namespace {
// Runs one sequence: start launches run on a thread, run hands the status from download to finish,
// and finish gives the database the path of the cache file if one is there. A failed download
// leaves an earlier cache file alone, so an older copy can still be loaded. Other threads learn
// the outcome through m_status and m_finished. The database has to outlive the thread, which the
// destructor joins.
size_t appendBody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::vector<uint8_t>*>(user);
  body->insert(body->end(), data, data + size * count);
  // libcurl takes any count other than the one it passed in as a write error and ends the
  // transfer.
  return size * count;
}

// The anchor as PEM, the form libcurl's in-memory trust store takes.
std::string derToPem(const std::vector<uint8_t>& der) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  // Three bytes become four 6-bit indexes, with "=" standing in for absent bytes. The single byte
  // 0x4D gives the chunk 0x4D0000, indexes 19 and 16, and so "TQ==".
  for (size_t i = 0; i < der.size(); i += 3) {
    uint32_t chunk = static_cast<uint32_t>(der[i]) << 16;
    if (i + 1 < der.size()) chunk |= static_cast<uint32_t>(der[i + 1]) << 8;
    if (i + 2 < der.size()) chunk |= der[i + 2];
    encoded += kAlphabet[(chunk >> 18) & 63];
    encoded += kAlphabet[(chunk >> 12) & 63];
    encoded += i + 1 < der.size() ? kAlphabet[(chunk >> 6) & 63] : '=';
    encoded += i + 2 < der.size() ? kAlphabet[chunk & 63] : '=';
  }
  std::string pem = "-----BEGIN CERTIFICATE-----\n";
  // Breaks the text into lines of 64 characters; 100 characters give one line of 64 and one of 36.
  for (size_t i = 0; i < encoded.size(); i += 64) pem += encoded.substr(i, 64) + "\n";
  return pem + "-----END CERTIFICATE-----\n";
}
} // namespace

const char* GameValueOverridesManager::statusText(int32_t status) {
  switch (status) {
    // Numbers outside the enum, such as the -1 that m_status holds before finish, read as
    // "Failed".
    case kOk: return "OK";
    case kFailed: return "Failed";
    case kFailedNoCache: return "Failed - no cache";
    case kCacheWriteFailed: return "Cache write failed";
    default: return "Failed";
  }
}

std::string GameValueOverridesManager::urlFor(const std::string& host, const std::string& version) {
  char url[1024];
  std::snprintf(url, sizeof(url), kUrlFormat, host.c_str(), version.c_str());
  return url;
}

std::string GameValueOverridesManager::cachePathFor(const std::string& documents, const std::string& version) {
  char name[256];
  // The version is part of the name: "1.2" gives gvdb/overrides1.2.bin, so one version does not
  // load the file cached by another.
  std::snprintf(name, sizeof(name), kCacheFormat, version.c_str());
  return documents + "/" + name;
}

GameValueOverridesManager::GameValueOverridesManager(GameValueDatabase* database, Settings settings)
    : m_database(database), m_settings(std::move(settings)) {}

GameValueOverridesManager::~GameValueOverridesManager() {
  // Not joinable when start was never called or ran the sequence inline. Otherwise the join is
  // required: the thread uses this object, and destroying a joinable std::thread terminates the
  // process.
  if (m_thread.joinable()) m_thread.join();
}

KtErrorCode GameValueOverridesManager::start() {
  // m_started is a plain bool, so two threads must not call start at the same time.
  KT_FAIL_IF(m_started, KtErr::kAlreadyStarted, "GameValueOverrides: the download was started already");
  m_started = true;
  if (m_settings.host.empty() || m_settings.anchorDer.empty()) {
    // Nothing can be fetched: the sequence ends at once, on this thread.
    run();
    return 0;
  }
  m_thread = std::thread([this] { run(); });
  return 0;
}

void GameValueOverridesManager::run() {
  finish(download());
  // Set last, so a waiter that wakes finds the status stored and the load finished.
  m_finished.set();
}

int32_t GameValueOverridesManager::download() {
  // Tested here as well as in start, because download is public and can be called directly.
  if (m_settings.host.empty() || m_settings.anchorDer.empty()) {
    KtLog::outputArgs("GAME", "GameValueOverrides: no content host or anchor configured, no download\n");
    return kFailed;
  }
  const KtCurlCalls* api = ktCurlCalls();
  CURL* curl = api != nullptr ? api->easyInit() : nullptr;
  if (curl == nullptr) return kFailed;
  const std::string url = urlFor(m_settings.host, m_settings.version);
  std::string anchor = derToPem(m_settings.anchorDer);
  // CURL_BLOB_COPY makes libcurl keep its own copy of the bytes.
  curl_blob anchorBlob{anchor.data(), anchor.size(), CURL_BLOB_COPY};
  curl_blob identityBlob{m_settings.identityP12.data(), m_settings.identityP12.size(), CURL_BLOB_COPY};
  std::vector<uint8_t> body;
  (void)api->easySetopt(curl, CURLOPT_URL, url.c_str());
  (void)api->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  (void)api->easySetopt(curl, CURLOPT_FRESH_CONNECT, 1L);
  (void)api->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
  (void)api->easySetopt(curl, CURLOPT_TIMEOUT_MS, m_settings.timeoutMs);
  // Trust exactly the one anchor: the peer and its host name are both verified against it, and
  // no system store is consulted.
  (void)api->easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  (void)api->easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  (void)api->easySetopt(curl, CURLOPT_CAPATH, nullptr);
  (void)api->easySetopt(curl, CURLOPT_CAINFO, nullptr);
  (void)api->easySetopt(curl, CURLOPT_CAINFO_BLOB, &anchorBlob);
  // Without an identity the request goes out with no client certificate.
  if (!m_settings.identityP12.empty()) {
    (void)api->easySetopt(curl, CURLOPT_SSLCERTTYPE, "P12");
    (void)api->easySetopt(curl, CURLOPT_SSLCERT_BLOB, &identityBlob);
    (void)api->easySetopt(curl, CURLOPT_KEYPASSWD, m_settings.passphrase.c_str());
  }
  (void)api->easySetopt(curl, CURLOPT_WRITEFUNCTION, &appendBody);
  (void)api->easySetopt(curl, CURLOPT_WRITEDATA, &body);
  KtLog::outputArgs("GAME", "GameValueOverrides: downloading %s\n", url.c_str());
  // Blocks until the transfer ends or times out; appendBody fills body meanwhile on this same
  // thread.
  const CURLcode result = api->easyPerform(curl);
  long httpStatus = 0;
  (void)api->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &httpStatus);
  // Comes after the status is read, which needs the handle, and before the returns below, so each
  // of them leaves the handle freed.
  api->easyCleanup(curl);
  // Covers transport errors only: a 404 still gives CURLE_OK here and is caught by the status test
  // below. A partly received body is dropped.
  if (result != CURLE_OK) {
    KtLog::outputArgs("GAME", "GameValueOverrides: %s failed: %s\n", url.c_str(), api->easyStrerror(result));
    return kFailed;
  }
  // Only a 200 with a body replaces the cache; anything else keeps the copy from before.
  if (httpStatus != 200 || body.empty()) {
    // Redirects are not followed, so a 302 ends here too.
    KtLog::outputArgs("GAME", "GameValueOverrides: %s answered %ld with %zu bytes\n", url.c_str(), httpStatus,
                      body.size());
    return kFailed;
  }
  return writeCache(body) ? kOk : kCacheWriteFailed;
}

bool GameValueOverridesManager::writeCache(const std::vector<uint8_t>& body) const {
  const std::filesystem::path path = cachePathFor(m_settings.documents, m_settings.version);
  std::error_code error;
  // The error_code overloads report failures without throwing; an exception leaving the download
  // thread would end the process. A folder that already exists is no error.
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) {
    KtLog::outputArgs("GAME", "GameValueOverrides: cannot make %s: %s\n", path.parent_path().c_str(),
                      error.message().c_str());
    return false;
  }
  // A reader never sees half a file: the new copy is renamed over the old one.
  const std::filesystem::path temporary = path.string() + ".part";
  {
    // The inner scope closes the file before the rename, and trunc discards what an interrupted
    // run left in it.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
    // Pushes buffered bytes out so that a late write error shows in the test below, which also
    // catches a failed open.
    out.flush();
    if (!out) {
      KtLog::outputArgs("GAME", "GameValueOverrides: cannot write %s\n", temporary.c_str());
      std::filesystem::remove(temporary, error);
      return false;
    }
  }
  std::filesystem::rename(temporary, path, error);
  if (error) {
    KtLog::outputArgs("GAME", "GameValueOverrides: cannot replace %s: %s\n", path.c_str(), error.message().c_str());
    // Reuses error, so the message has to be logged first.
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

void GameValueOverridesManager::finish(int32_t status) {
  m_status = status;
  const std::string path = cachePathFor(m_settings.documents, m_settings.version);
  std::error_code error;
  // A missing file or a failed query both give false.
  const bool cached = std::filesystem::is_regular_file(path, error);
  // Called even without a file: the null path still completes the overrides, which the readiness
  // may be waiting for.
  if (m_database != nullptr) m_database->loadOverridesFile(cached ? path.c_str() : nullptr, status);
}
