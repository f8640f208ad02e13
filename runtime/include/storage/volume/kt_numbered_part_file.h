// One part of a storage volume kept as a row of numbered part files of one size (data.000,
// data.001... for a part data.pak): a read at a volume offset becomes reads of at most two of
// them, through two source files the owner supplies.
#pragma once

#include "base/core/kt_string_ref.h"
#include "storage/io/kt_i_async_file.h"

#include <cstdint>

class KtVolumeToc;

class KtNumberedPartFile : public KtIAsyncFile {
public:
  // The sources are not owned; every part file of a volume shares the same two.
  KtNumberedPartFile(const KtVolumeToc* toc, KtIAsyncFile* source0, KtIAsyncFile* source1, uint32_t defaultPartFileSize);
  ~KtNumberedPartFile() override = default;

  // 0 when collected, 60 when the budget ran out (the read stays in progress), else the
  // failure that ended the read.
  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) override;
  void getWaitHandle(KtWaitHandle& out) const override { out = KtWaitHandle(); }
  bool isWaitHandle(const KtWaitHandle&) const override { return false; }
  using KtIAsyncFile::open;
  // 1 when open, 2 when the name is no part of the volume. Opens no part file yet.
  [[nodiscard]] KtErrorCode open(const char* path, uint32_t mode) override;
  [[nodiscard]] KtErrorCode getSize(uint64_t* outSize) override;
  // 1 not open, 16 while a read is in progress; a read spans at most two part files.
  [[nodiscard]] KtErrorCode readAsync(void* buffer, uint64_t offset, uint32_t length, uint32_t* bytesRead,
                                      KtWaitable* extraWaitable) override;
  [[nodiscard]] KtErrorCode close() override;
  [[nodiscard]] KtErrorCode cancel() override;
  [[nodiscard]] KtErrorCode getStatus() override { return m_status; }
  void setLinkedWaitable(KtWaitable* waitable) override;
  KtWaitable* getLinkedWaitable() override;
  [[nodiscard]] KtErrorCode notifyFileCache(int32_t kind) override;
  // Tells the file cache about every part file [offset, offset + length) touches; 0 also when closed.
  [[nodiscard]] KtErrorCode notifyFileCache(int32_t kind, uint64_t offset, uint64_t length);

  void getSources(KtIAsyncFile* out[2]) const;
  // The first and last part file of a range of the opened part; false when not open or empty.
  bool locate(uint64_t offset, uint64_t length, uint64_t& first, uint64_t& last, uint64_t& offsetInFirst) const;
  // Folder + template formatted with k; false when it does not fit.
  bool partFilePath(uint64_t k, KtFixedString<1024>& out) const;
  uint32_t getSourcesInUse() const { return m_inUse; }

private:
  uint64_t partFileSize() const;

  const KtVolumeToc* m_toc;
  KtIAsyncFile* m_sources[2];
  KtFixedString<1024> m_template;
  KtFixedString<1024> m_folder;
  uint32_t m_part = 0;
  // Taken when opened: the part's base offset and end stay right when its layer is attached later.
  uint64_t m_base = 0;
  uint64_t m_end = 0;
  uint64_t m_partFileSize = 0;
  uint32_t m_mode = 0;
  bool m_open = false;
  uint32_t m_inUse = 0;
  uint32_t m_counts[2] = {0, 0};
  uint32_t* m_countOut = nullptr;
  KtErrorCode m_status = 0;
  uint32_t m_defaultSize;
};
