// A counting factory for tests: makes data-buffer assets from a pool, can refuse, can leave
// its assets pending, and records the order of every call.
#pragma once

#include "base/core/memory/kt_pool_new.h"
#include "storage/asset/kt_dst_asset_factory.h"

#include <mutex>
#include <string>
#include <vector>

// Hands out KtDSTDataBufferAsset objects built from the pool given at construction and logs guids
// in the order the calls come. createAsset adds the new object to live, destroyAsset takes it out
// and frees it, and unplugAsset only logs. One mutex covers the three overrides, so their logs
// stay in step.
class KtTestAssetFactory : public KtDSTAssetFactory {
public:
  explicit KtTestAssetFactory(KtIAllocPool* pool) : KtDSTAssetFactory(pool, pool) {}

  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* sectionSlot) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    (void)sectionSlot;
    if (refuse) return nullptr;
    auto* asset = ktPoolNew<KtDSTDataBufferAsset>(getObjectAllocator(), *data);
    if (asset == nullptr) return nullptr;
    if (makePending) (void)asset->setPending(1);
    // Logged only once the asset exists, so created, infoSizes and infos share one index and a
    // refused call leaves no entry.
    created.push_back(guid->toU64());
    infoSizes.push_back(info != nullptr ? info->size : 0);
    // A block with a size but null data logs its size and an empty string: {nullptr, 4} gives 4
    // and "".
    infos.emplace_back(info != nullptr && info->data != nullptr ? static_cast<const char*>(info->data) : "",
                       info != nullptr && info->data != nullptr ? info->size : 0);
    live.push_back(asset);
    return asset;
  }
  void unplugAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    (void)asset;
    unplugged.push_back(guid->toU64());
  }
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    destroyed.push_back(guid->toU64());
    for (size_t i = 0; i < live.size(); ++i)
      if (live[i] == asset) live.erase(live.begin() + static_cast<long>(i));
    ktPoolDelete(getObjectAllocator(), static_cast<KtDSTDataBufferAsset*>(asset));
  }

  bool refuse = false;
  bool makePending = false;
  std::vector<uint64_t> created, unplugged, destroyed;
  std::vector<uint32_t> infoSizes;
  std::vector<std::string> infos;  // the info blocks' bytes
  std::vector<KtDSTAsset*> live;

private:
  std::mutex m_mutex;
};
