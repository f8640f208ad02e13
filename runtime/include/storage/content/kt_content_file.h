// An asynchronous file of one content source, read through the content manager's handles with
// the stdio reader's retry protocol.
#pragma once

#include "base/core/kt_string_ref.h"
#include "base/sync/kt_signal.h"
#include "storage/content/kt_content_device.h"
#include "storage/content/kt_content_id.h"
#include "storage/io/kt_i_async_file.h"

class KtContentManager;

class KtContentFile : public KtIAsyncFile {
public:
  KtContentFile(KtContentManager* manager, const KtContentId& id, int32_t retryDelayMs);
  ~KtContentFile() override;

  KtErrorCode wait(uint32_t timeoutMs) override;
  // A content file has no wait handle of its own (kind none).
  void getWaitHandle(KtWaitHandle& out) const override { out = KtWaitHandle(); }
  bool isWaitHandle(const KtWaitHandle&) const override { return false; }
  using KtIAsyncFile::open;
  [[nodiscard]] KtErrorCode open(const char* path, uint32_t mode) override;
  [[nodiscard]] KtErrorCode getSize(uint64_t* outSize) override;
  [[nodiscard]] KtErrorCode readAsync(void* buffer, uint64_t offset, uint32_t length, uint32_t* bytesRead,
                                      KtWaitable* extraWaitable) override;
  KtErrorCode close() override;
  // Sets the cancel signal, then answers the manager's cancel (78 with the content device).
  KtErrorCode cancel() override;
  KtErrorCode getStatus() override { return m_status; }
  void setLinkedWaitable(KtWaitable* waitable) override { m_linked = waitable; }
  KtWaitable* getLinkedWaitable() override { return m_linked; }
  KtErrorCode notifyFileCache(int32_t kind) override;

  bool isOpen() const { return (m_flags & kOpen) != 0; }

private:
  static constexpr uint8_t kOpen = 1, kInRetry = 2, kReopenPending = 4;

  int gatherWaitables(KtWaitable** out);
  int askHandler(KtErrorCode error, KtFileOperation operation);
  bool readPending() { return m_status == KtErr::kEINPROGRESS; }
  KtErrorCode waitTransfer(uint32_t timeoutMs);

  KtContentManager* m_manager;
  KtContentId m_id;
  int32_t m_retryDelayMs;
  KtWaitable* m_linked = nullptr;
  KtWaitable* m_extra = nullptr;
  KtSignal m_cancel{false, false};
  KtFixedString<1024> m_path;
  uint32_t m_mode = KtFileOpenMode::kDefault;
  KtErrorCode m_status = 0;
  void* m_buffer = nullptr;
  uint64_t m_offset = 0;
  uint32_t m_length = 0;
  uint32_t* m_bytesRead = nullptr;
  uint32_t m_operationCount = 0;
  uint64_t m_size = 0;
  KtContentDeviceFileRef m_handle;
  KtIFileRetryHandler* m_retryHandler = nullptr;
  uint8_t m_flags = 0;
};
