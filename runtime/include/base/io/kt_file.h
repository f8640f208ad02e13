// A stdio file looked up in the documents folder first, then in the resources folder.
#pragma once

#include "base/io/kt_stream.h"

#include <cstdio>

class KtFile : public KtStream {
public:
  static constexpr int32_t kModeWrite = 1;

  KtFile() = default;
  // Closes an open file; reports 5 when none is open.
  ~KtFile() override;

  // Mode 1 creates or truncates for writing ("w+b"), any other mode reads ("rb").
  // 5 for an empty path, an open stream, a path too long or a file in neither folder; 21
  // when a folder stands where the file is looked for (and no file is found).
  [[nodiscard]] virtual KtErrorCode open(const char* path, int32_t mode);

  [[nodiscard]] KtErrorCode read(void* buffer, uint32_t length, uint32_t& count) override;
  [[nodiscard]] KtErrorCode write(const void* data, uint32_t length) override;
  [[nodiscard]] KtErrorCode copyFrom(KtStream& source, uint32_t length) override;
  [[nodiscard]] KtErrorCode skip(int64_t offset) override;
  [[nodiscard]] KtErrorCode rewind() override;
  [[nodiscard]] KtErrorCode flush() override;
  [[nodiscard]] KtErrorCode close() override;

  // 0 in write mode or when closed; cached after the first call.
  uint64_t getSize() override;
  // Bytes since the open or the last rewind; 5 (reported) when closed.
  uint64_t tell() override;
  int isOpen() override;
  int isSeekable() override;
  int isReadable() override;
  int isWritable() override;

private:
  [[nodiscard]] KtErrorCode tryOpen(const char* folder, const char* path, int32_t mode);

  FILE* m_handle = nullptr;
  int32_t m_mode = 2;
  uint64_t m_position = 0;
  uint64_t m_cachedSize = 0;
};
