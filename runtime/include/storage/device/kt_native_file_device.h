// The block device over the operating system's files below a root folder (the application's
// resources folder): handles, sharing rules, directory creation for writes.
#pragma once

#include "base/core/kt_string_ref.h"
#include "base/sync/kt_mutex.h"
#include "storage/device/kt_file_stream_device.h"

#include <cstdint>

class KtAsyncFileReader;
class KtAsyncFileWriter;
class KtIAllocPool;
class KtIFileRetryHandler;

class KtNativeFileDevice : public KtFileStreamDevice {
public:
  static constexpr uint32_t kDefaultBlockSize = 0x20000;
  static constexpr uint32_t kDefaultHandleCount = 512;

  // root without a trailing "/"; every block comes from heap.
  KtNativeFileDevice(const char* root, uint32_t blockSize, uint32_t handleCount, KtIAllocPool* heap,
                     KtIFileRetryHandler* retryHandler);
  ~KtNativeFileDevice() override;

  uint32_t getBlockSize() override { return m_blockSize; }
  [[nodiscard]] KtErrorCode exists(const char* path) override;
  [[nodiscard]] KtErrorCode getAttributes(const char* path, uint32_t* outFlags) override;
  [[nodiscard]] KtErrorCode getFileInfo(const char* path, uint64_t* outSize, uint64_t* outStoredSize, uint32_t* outWord,
                          bool* outFlag) override;
  [[nodiscard]] KtErrorCode listDirectory(const char* pathOrPattern, KtDirectoryListing& listing) override;
  uint32_t getAlignment() override { return 4; }
  uint32_t getTransferUnit() override { return kUnitBytes; }
  uint32_t getUnitsPerBlock() override { return m_blockSize / kUnitBytes; }
  [[nodiscard]] KtErrorCode estimateSeek(const char* path, uint32_t firstBlock, uint32_t blockCount, int32_t cacheKey,
                           int32_t* outKind, uint64_t* outDistance, bool* outForward, bool* outAligned) override;
  // 21 directory, 13 sharing conflict, 24 no handle, 5 directory creation failed, 2 missing.
  [[nodiscard]] KtErrorCode open(const char* path, int32_t mode, int32_t* outHandle) override;
  // The buffer must hold the transfer rounded up to 32768 bytes.
  [[nodiscard]] KtErrorCode read(int32_t handle, void* buffer, uint32_t capacity, int32_t cacheSlot, uint32_t firstBlock,
                   uint32_t blockCount, int32_t* cacheKey, uint32_t* outDataOffset, uint32_t* outDataBytes,
                   KtWaitable* waitable) override;
  // Appends at the end of the file; only the last write may leave a partial unit.
  [[nodiscard]] KtErrorCode write(int32_t handle, const void* buffer, uint32_t size) override;
  [[nodiscard]] KtErrorCode close(int32_t handle) override;
  [[nodiscard]] KtErrorCode pathCommand(const char* path, uint32_t word) override;
  [[nodiscard]] KtErrorCode getBlockInfo(int32_t handle, uint32_t block, uint32_t* outStoredSize, int32_t* outDecodeKind) override;
  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) override;
  // Plain files are stored as is: 78.
  [[nodiscard]] KtErrorCode startDecode(int32_t handle, void* destination, uint32_t room, const void* source, uint32_t firstBlock,
                          uint32_t count) override;
  [[nodiscard]] KtErrorCode finishDecode(int32_t handle, uint32_t* outBytes) override;
  void notifyChange(int32_t kind, const char* path, uint32_t word) override;

  uint32_t getFreeHandleCount() const { return m_freeCount; }

private:
  struct Entry {
    KtAsyncFileReader* reader = nullptr;
    KtAsyncFileWriter* writer = nullptr;
    int32_t mode = 0;
    uint64_t size = 0;
    KtFixedString<1024> path;
  };

  // false (63 reported) when root + path does not fit.
  bool fullPath(const char* path, KtFixedString<1024>& out);
  Entry* findEntry(int32_t handle);
  [[nodiscard]] KtErrorCode createDirectories(const char* path);
  void destroyEntry(Entry* entry);

  KtFixedString<1024> m_root;
  uint32_t m_blockSize;
  uint32_t m_handleCount;
  KtIFileRetryHandler* m_retryHandler;
  KtIAllocPool* m_heap;
  // Free handles as a stack (the back is given out first); open entries indexed by handle.
  int32_t* m_freeHandles = nullptr;
  uint32_t m_freeCount = 0;
  Entry** m_entries = nullptr;
  KtMutex m_mutex;
  KtErrorCode m_transferStatus = 0;
  Entry* m_current = nullptr;
};
