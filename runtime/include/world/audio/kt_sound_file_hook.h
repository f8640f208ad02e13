// Where the sound kit's banks and media live: one object that is both the kit's file-location
// resolver and its blocking I/O device. Files are found under one base path, optionally in a
// folder named after the kit's language; files asked for by id are "%u.bnk" or "%u.wem".
#pragma once

#include "platform/host/kt_sound_kit.h"

#include <cstdint>

class KtSoundFileHook : public KtSoundKitFileResolver, public KtSoundKitDeviceHook {
public:
  static constexpr uint32_t kMaxPath = 260;  // 259 characters and the terminator

  explicit KtSoundFileHook(KtSoundKit* kit) : m_kit(kit) {}
  ~KtSoundFileHook() override = default;

  // 2 unless the settings ask for the blocking scheduler or when the kit refuses the device, else 1.
  int32_t init(const KtSoundDeviceSettings& settings, bool deferredOpen);
  // Removes the hook as the resolver when it is the installed one, and destroys the device.
  void term();
  // 31 when the path with the longest folder and the language would not fit, else 1.
  int32_t setBasePath(const char* path);
  const char* getBasePath() const { return m_basePath; }
  int32_t getDeviceId() const { return m_deviceId; }

  int32_t openByName(const char* name, uint32_t openMode, const KtSoundFileFlags* flags, bool& syncOpen,
                     KtSoundFileDesc& out) override;
  int32_t openById(uint32_t fileId, uint32_t openMode, const KtSoundFileFlags* flags, bool& syncOpen,
                   KtSoundFileDesc& out) override;
  int32_t read(KtSoundFileDesc& desc, const KtSoundIoHeuristics& heuristics, void* buffer,
               KtSoundTransfer& transfer) override;
  int32_t write(KtSoundFileDesc& desc, const KtSoundIoHeuristics& heuristics, const void* data,
                KtSoundTransfer& transfer) override;
  int32_t close(KtSoundFileDesc& desc) override;
  uint32_t getBlockSize(KtSoundFileDesc&) override { return 1; }
  void getDeviceDescription() override {}
  uint32_t getDeviceData() override { return m_deferredOpen; }
  // No file package is ever loaded here.
  int32_t loadFilePackage(const char*, uint32_t&) override { return KtSoundKitResult::kFail; }
  int32_t unloadFilePackage(uint32_t) override { return KtSoundKitResult::kFail; }
  int32_t unloadAllFilePackages() override { return KtSoundKitResult::kSuccess; }

  int32_t deviceClose(KtSoundFileDesc& desc) override { return close(desc); }
  uint32_t deviceBlockSize(KtSoundFileDesc&) override { return 1; }
  void deviceDescription() override {}
  uint32_t deviceData() override { return static_cast<uint32_t>(m_deviceId); }
  int32_t deviceRead(KtSoundFileDesc& desc, const KtSoundIoHeuristics& heuristics, void* buffer,
                     KtSoundTransfer& transfer) override {
    return read(desc, heuristics, buffer, transfer);
  }
  int32_t deviceWrite(KtSoundFileDesc& desc, const KtSoundIoHeuristics& heuristics, const void* data,
                      KtSoundTransfer& transfer) override {
    return write(desc, heuristics, data, transfer);
  }

private:
  int32_t pathByName(const char* name, uint32_t openMode, const KtSoundFileFlags* flags, char* out);
  int32_t pathById(uint32_t fileId, const KtSoundFileFlags* flags, char* out);
  int32_t openPath(const char* path, uint32_t openMode, KtSoundFileDesc& out);
  const char* language() const;

  KtSoundKit* m_kit;
  char m_basePath[kMaxPath] = {};
  char m_bankPath[kMaxPath] = {};
  char m_audioSourcePath[kMaxPath] = {};
  int32_t m_deviceId = -1;
  uint32_t m_deferredOpen = 0;
};
