// An asynchronous file of one content source, read through the content manager's handles with
// the stdio reader's retry protocol.
#pragma once

#include "storage/content/kt_content_device.h"
#include "storage/content/kt_content_id.h"
#include "storage/io/kt_retrying_async_file.h"

class KtContentManager;

class KtContentFile : public KtRetryingAsyncFile {
public:
  KtContentFile(KtContentManager* manager, const KtContentId& id, int32_t retryDelayMs);
  ~KtContentFile() override;

  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) override;
  // A content file has no wait handle of its own (kind none).
  void getWaitHandle(KtWaitHandle& out) const override { out = KtWaitHandle(); }
  bool isWaitHandle(const KtWaitHandle&) const override { return false; }
  using KtRetryingAsyncFile::open;
  // Takes the retry handler of the content source, then opens as every retrying file does.
  [[nodiscard]] KtErrorCode open(const char* path, uint32_t mode) override;
  [[nodiscard]] KtErrorCode readAsync(void* buffer, uint64_t offset, uint32_t length, uint32_t* bytesRead,
                                      KtWaitable* extraWaitable) override;
  [[nodiscard]] KtErrorCode close() override;
  // Sets the cancel signal, then answers the manager's cancel (78 with the content device).
  [[nodiscard]] KtErrorCode cancel() override;
  [[nodiscard]] KtErrorCode notifyFileCache(int32_t kind) override;

private:
  [[nodiscard]] KtErrorCode openOnce() override;
  void closeForReopen() override { (void)close(); }
  void waitReissuedRead() override { (void)waitTransfer(KtWaitable::kForever); }
  bool readPending() { return m_status == KtErr::kPending; }
  [[nodiscard]] KtErrorCode waitTransfer(uint32_t timeoutMs);

  KtContentManager* m_manager;
  KtContentId m_id;
  KtContentDeviceFileRef m_handle;
};
