// The file-load monitors, "FileMonitor" and "FileLoadMonitor": places for watching loads during
// development. The cache monitor keeps the last load it heard of; neither reports anything.
#pragma once

#include "base/module/kt_module.h"
#include "base/time/kt_timer.h"
#include "storage/asset/kt_asset_guid.h"

#include <cstdint>

class KtApplicationModule;

class KtFileCacheMonitorModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  KtFileCacheMonitorModule();
  // Listens to the program-wide file-load notifier.
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode updateStep(const KtFrameTime& time) override;
  // The notifier's listener: keeps the load and restarts the timer.
  void onFileLoaded(const char* path, const KtAssetGuid* guid, uint32_t value);

  float getSetting() const { return m_setting; }
  const KtTimer& getTimer() const { return m_timer; }
  const char* getLastPath() const { return m_lastPath; }
  KtAssetGuid getLastGuid() const { return m_lastGuid; }
  uint32_t getLastValue() const { return m_lastValue; }

private:
  float m_setting = 180.0f;
  KtTimer m_timer;
  KtAssetGuid m_lastGuid{};
  uint32_t m_lastValue = 0;
  char m_lastPath[1024] = {};
};

class KtFileLoadMonitorModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  KtFileLoadMonitorModule() = default;
  // 22 when "Application" is missing or of another class.
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  [[nodiscard]] KtErrorCode updateStep(const KtFrameTime& time) override;

  float getSetting() const { return m_setting; }

private:
  float m_setting = 180.0f;
  uint32_t m_word = 0;
  KtApplicationModule* m_application = nullptr;
};
