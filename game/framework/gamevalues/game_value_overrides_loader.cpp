// GameValueDatabase::loadOverridesFile: the cached overrides file through the data-file factory.
#include "framework/analytics_events.h"
#include "framework/gamevalues/game_value_data_asset.h"
#include "framework/gamevalues/game_value_data_asset_factory.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/gamevalues/game_value_overrides_manager.h"

#include "base/core/kt_log.h"
#include "storage/asset/kt_asset_guid.h"

#include <cstdio>
#include <vector>

namespace {
// The job runs on "generic_workers"; it is bounded by the file's size, so this only guards
// against a stopped worker set.
constexpr uint32_t kProcessTimeoutMs = 60000;

// The whole file, or false when it cannot be opened or read or is larger than allowed.
bool readWhole(const char* path, std::vector<uint8_t>& bytes, bool& opened) {
  opened = false;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  opened = true;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(file) : -1;
  ok = ok && size >= 0 && static_cast<uint64_t>(size) <= GameValueDatabase::kMaxOverridesFileSize &&
       std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    bytes.resize(static_cast<size_t>(size));
    ok = size == 0 || std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  }
  std::fclose(file);
  return ok;
}
} // namespace

const char* GameValueDatabase::loadOverridesFile(const char* path, int32_t downloadStatus) {
  const char* cacheStatus = kCacheNotFound;
  std::vector<uint8_t> bytes;
  bool opened = false;
  if (path != nullptr && readWhole(path, bytes, opened)) {
    KtDSTDataBuffer data{bytes.data(), static_cast<uint32_t>(bytes.size())};
    const uint8_t zeroInfo[8] = {};
    KtDSTDataBuffer info{const_cast<uint8_t*>(zeroInfo), sizeof(zeroInfo)};
    KtAssetGuid guid;
    auto* asset = m_factory != nullptr
                      ? static_cast<GameValueDataAsset*>(m_factory->createAsset(&data, &info, &guid, nullptr))
                      : nullptr;
    if (asset == nullptr) {
      // Never poll or destroy what the factory did not make.
      KtLog::outputArgs("GAME", "GameValueOverrides: no asset for %s, cache not loaded\n", path);
      cacheStatus = kCacheRejected;
    } else {
      if (asset->waitProcessed(kProcessTimeoutMs) != 0)
        KtLog::outputArgs("GAME", "GameValueOverrides: %s still processing after %u ms\n", path, kProcessTimeoutMs);
      if (asset->isAccepted()) {
        cacheStatus = kCacheOk;
      } else {
        KtLog::outputArgs("GAME", "GameValueOverrides: cached %s rejected (%s)\n", path,
                          asset->getAcceptResult() != 0 ? KtError::name(asset->getAcceptResult()) : "too short");
        cacheStatus = kCacheRejected;
      }
      // The destructor waits for a job still running; the values do not refer to the bytes.
      m_factory->destroyAsset(asset, &guid);
    }
  } else if (opened) {
    KtLog::outputArgs("GAME", "GameValueOverrides: cannot read %s (or larger than %llu bytes)\n", path,
                      static_cast<unsigned long long>(kMaxOverridesFileSize));
    cacheStatus = kCacheRejected;
  }
  const AnalyticsParameter parameters[] = {{"DownloadStatus", GameValueOverridesManager::statusText(downloadStatus)},
                                           {"CacheStatus", cacheStatus}};
  AnalyticsEvents::send("APP_GameValueDatabaseDownload", parameters, 2);
  onOverridesFinished();
  return cacheStatus;
}
