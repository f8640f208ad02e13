// An asynchronous file over the parts of a volume, one content file per part: a name ending in
// "<part>.<block>" (the last seven characters, e.g. "002.010") selects where reads start.
#pragma once

#include "storage/content/kt_content_id.h"
#include "storage/io/kt_i_async_file.h"

#include <cstdint>

class KtContentFile;
class KtContentManager;
class KtIAllocPool;
class KtVolumeToc;

class KtMultiPartFile : public KtIAsyncFile {
public:
  // Covers parts firstPart to min(part count, endPart) - 1 and opens each at basePath + its
  // name; read isValid() for whether every one opened.
  KtMultiPartFile(KtIAllocPool* allocator, const KtVolumeToc* toc, const char* basePath, KtContentManager* manager,
                  const KtContentId& id, uint32_t mode, uint32_t defaultBlockSize, uint32_t firstPart, uint32_t endPart,
                  int32_t retryDelayMs);
  ~KtMultiPartFile() override;

  KtErrorCode getOpenResult() const { return m_openResult; }
  uint32_t getCoveredParts() const { return m_count; }
  int32_t getCurrentPart() const { return m_current; }
  uint64_t getBaseOffset() const { return m_baseOffset; }

  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) override;
  void getWaitHandle(KtWaitHandle& out) const override;
  bool isWaitHandle(const KtWaitHandle& other) const override;
  using KtIAsyncFile::open;
  // 2 for a name shorter than seven characters, without "<part>.<block>" at its end, or with a
  // part the file does not cover.
  [[nodiscard]] KtErrorCode open(const char* name, uint32_t mode) override;
  // The block size.
  [[nodiscard]] KtErrorCode getSize(uint64_t* outSize) override;
  [[nodiscard]] KtErrorCode readAsync(void* buffer, uint64_t offset, uint32_t length, uint32_t* bytesRead,
                                      KtWaitable* extraWaitable) override;
  [[nodiscard]] KtErrorCode close() override;
  [[nodiscard]] KtErrorCode cancel() override;
  [[nodiscard]] KtErrorCode getStatus() override;
  void setLinkedWaitable(KtWaitable* waitable) override;
  KtWaitable* getLinkedWaitable() override { return m_linked; }
  // 88: a multi-part file keeps no cache notices.
  [[nodiscard]] KtErrorCode notifyFileCache(int32_t kind) override;

private:
  KtContentFile* current() const;

  KtIAllocPool* m_allocator;
  KtContentFile* m_files = nullptr;
  const KtVolumeToc* m_toc;
  uint32_t m_blockSize;
  uint32_t m_first;
  uint32_t m_count = 0;
  int32_t m_current = -1;
  uint64_t m_baseOffset = 0;
  KtWaitable* m_linked = nullptr;
  KtErrorCode m_openResult = 0;
};
