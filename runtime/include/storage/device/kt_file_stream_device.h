// The block-device interface under a file stream: whole-block transfers, one at a time, plus
// sizes, attributes and listings. Paths are relative to the device's root.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtDirectoryListing;
class KtWaitable;

class KtFileStreamDevice {
public:
  static constexpr uint32_t kUnitBytes = 32768;

  virtual uint32_t getBlockSize() = 0;
  virtual ~KtFileStreamDevice() = default;
  // 0, or 2 when absent.
  [[nodiscard]] virtual KtErrorCode exists(const char* path) = 0;
  // Bit 0 of flags: read-only.
  [[nodiscard]] virtual KtErrorCode getAttributes(const char* path, uint32_t* outFlags) = 0;
  [[nodiscard]] virtual KtErrorCode getFileInfo(const char* path, uint64_t* outSize, uint64_t* outStoredSize, uint32_t* outWord,
                                  bool* outFlag) = 0;
  // 0, or 2 when nothing was added.
  [[nodiscard]] virtual KtErrorCode listDirectory(const char* pathOrPattern, KtDirectoryListing& listing) = 0;
  virtual uint32_t getAlignment() = 0;
  virtual uint32_t getTransferUnit() = 0;
  virtual uint32_t getUnitsPerBlock() = 0;
  [[nodiscard]] virtual KtErrorCode estimateSeek(const char* path, uint32_t firstBlock, uint32_t blockCount, int32_t cacheKey,
                                   int32_t* outKind, uint64_t* outDistance, bool* outForward, bool* outAligned) = 0;
  // mode 1 writes, anything else reads.
  [[nodiscard]] virtual KtErrorCode open(const char* path, int32_t mode, int32_t* outHandle) = 0;
  // 36 when the transfer started.
  [[nodiscard]] virtual KtErrorCode read(int32_t handle, void* buffer, uint32_t capacity, int32_t cacheSlot, uint32_t firstBlock,
                           uint32_t blockCount, int32_t* cacheKey, uint32_t* outDataOffset, uint32_t* outDataBytes,
                           KtWaitable* waitable) = 0;
  [[nodiscard]] virtual KtErrorCode write(int32_t handle, const void* buffer, uint32_t size) = 0;
  [[nodiscard]] virtual KtErrorCode close(int32_t handle) = 0;
  [[nodiscard]] virtual KtErrorCode pathCommand(const char* path, uint32_t word) = 0;
  [[nodiscard]] virtual KtErrorCode getBlockInfo(int32_t handle, uint32_t block, uint32_t* outStoredSize, int32_t* outDecodeKind) = 0;
  [[nodiscard]] virtual KtErrorCode poll() { return wait(0); }
  // 36 while the current transfer runs, else its result.
  [[nodiscard]] virtual KtErrorCode wait(uint32_t timeoutMs) = 0;
  // Decodes count stored blocks from firstBlock on, found at source, into destination (room
  // bytes); the device may finish the work in finishDecode.
  [[nodiscard]] virtual KtErrorCode startDecode(int32_t handle, void* destination, uint32_t room, const void* source,
                                  uint32_t firstBlock, uint32_t count) = 0;
  // outBytes: the decoded bytes the last startDecode produced.
  [[nodiscard]] virtual KtErrorCode finishDecode(int32_t handle, uint32_t* outBytes) = 0;
  virtual void notifyChange(int32_t kind, const char* path, uint32_t word) = 0;
  virtual void notifyChanges(int32_t kind, const char* const* paths, uint32_t count, uint32_t word) {
    for (uint32_t i = 0; i < count; ++i) notifyChange(kind, paths[i], word);
  }
  virtual void wake() {}
};
