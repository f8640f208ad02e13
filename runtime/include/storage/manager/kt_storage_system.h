// The storage system the "Application" module runs: for now the storage manager alone, built
// in the "VYR_STORAGE" pool of the "APPLICATION" map, without mounts.
#pragma once

#include "base/app/kt_application_module.h"

#include <cstdint>

class KtStorageManager;

class KtStorageSystem : public KtIStorageSystem {
public:
  KtStorageSystem() = default;
  ~KtStorageSystem() override;
  KtStorageSystem(const KtStorageSystem&) = delete;
  KtStorageSystem& operator=(const KtStorageSystem&) = delete;

  // 14 without the module's memory maps or the "VYR_STORAGE" pool, 12 when the manager
  // cannot be made; 37 when already initialised.
  [[nodiscard]] KtErrorCode initialise(KtApplicationModule& module) override;
  // One frame; counts the frames.
  [[nodiscard]] KtErrorCode update() override;
  // Destroys the manager; 14 when there is none.
  [[nodiscard]] KtErrorCode shutdown() override;

  KtStorageManager* getStorageManager() const { return m_manager; }
  uint64_t getFrameCount() const { return m_frames; }

  // The storage area that the program's start installs: it makes one of these per module.
  static KtIStorageArea& area();

private:
  KtIAllocPool* m_pool = nullptr;
  KtStorageManager* m_manager = nullptr;
  uint64_t m_frames = 0;
};
