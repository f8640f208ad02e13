// A wrapper that asks the file cache for a cached copy before opening the file it wraps.
#pragma once

#include "storage/io/kt_async_file_reader.h"

class KtCachedAsyncFile : public KtIAsyncFile {
public:
  // The wrapped file is not owned: its creator destroys it.
  KtCachedAsyncFile(KtIAsyncFile* wrapped, KtIFileRetryHandler* retryHandler, int32_t retryDelayMs);
  ~KtCachedAsyncFile() override;

  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) override { return m_active ? m_active->wait(timeoutMs) : KtError::setLast(KtErr::kNotAllowed); }
  void getWaitHandle(KtWaitHandle& out) const override;
  bool isWaitHandle(const KtWaitHandle& other) const override { return m_active && m_active->isWaitHandle(other); }
  using KtIAsyncFile::open;
  // Bit 1 set: the wrapped file as asked; else a cached copy when the cache has one, else the
  // wrapped file with bit 1 added.
  [[nodiscard]] KtErrorCode open(const char* path, uint32_t mode) override;
  [[nodiscard]] KtErrorCode getSize(uint64_t* outSize) override;
  [[nodiscard]] KtErrorCode readAsync(void* buffer, uint64_t offset, uint32_t length, uint32_t* bytesRead,
                                      KtWaitable* extraWaitable) override;
  [[nodiscard]] KtErrorCode close() override;
  [[nodiscard]] KtErrorCode cancel() override { return m_active ? m_active->cancel() : KtError::setLast(KtErr::kNotAllowed); }
  [[nodiscard]] KtErrorCode getStatus() override { return m_active ? m_active->getStatus() : 0; }
  // Passed to the embedded reader only.
  void setLinkedWaitable(KtWaitable* waitable) override;
  KtWaitable* getLinkedWaitable() override { return m_linked; }
  // 88 (reported).
  [[nodiscard]] KtErrorCode notifyFileCache(int32_t kind) override;

  KtIAsyncFile* getActive() const { return m_active; }

private:
  KtAsyncFileReader m_reader;
  KtIAsyncFile* m_wrapped;
  KtIAsyncFile* m_active = nullptr;
  KtWaitable* m_linked = nullptr;
};
