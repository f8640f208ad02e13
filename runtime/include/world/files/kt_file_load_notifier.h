// The program-wide notifier of file loads, made on first use: the place where a file cache or
// a load monitor would hear of loads. Nothing here reports loads, so it keeps no listeners.
#pragma once

#include "base/containers/kt_delegate.h"
#include "storage/asset/kt_asset_guid.h"

#include <cstdint>

class KtFileLoadNotifier {
public:
  // (path, the asset's GUID or null, a value the loader passes along)
  using Listener = KtDelegate<void(const char*, const KtAssetGuid*, uint32_t)>;

  static KtFileLoadNotifier& get();
  // Nothing here reports loads: a listener would never be called, so none is kept.
  void addListener(const Listener& listener) { (void)listener; }
  void clearListeners() {}
};
