// Whole-file loads into pool memory.
#include "base/io/kt_memory_buffer_stream.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_file.h"

#include <cstring>

// tear-down: nobody is left to report to
KtMemoryBufferStream::~KtMemoryBufferStream() { (void)close(); }

KtErrorCode KtMemoryBufferStream::close() {
  if (m_pool && m_data) ktPoolFree(m_pool, m_data);
  return KtMemoryReadStream::close();
}

KtErrorCode KtMemoryBufferStream::loadFile(const char* path, uint32_t padBytes) {
  // Loading over a held buffer would lose it to the pool.
  if (m_data) return KtError::setLast(KtErr::kAlreadyExists);
  KtFile file;
  KtErrorCode code = file.open(path, 0);
  if (code != KtErr::kOk) return code;
  uint64_t size = file.getSize();
  if (size + padBytes > UINT32_MAX) {
    KtLog::outputArgs("ENGINE", "KtMemoryBufferStream: %s is too large to load\n", path);
    // the failure that brought us here is the one to report
    (void)file.close();
    return KtError::setLast(KtErr::kWouldGrow);
  }
  if (size == 0 && padBytes == 0) {
    // nothing was read, so nothing is lost if close fails
    (void)file.close();
    return KtErr::kOk;
  }
  uint32_t total = static_cast<uint32_t>(size) + padBytes;
  uint8_t* block = m_pool ? static_cast<uint8_t*>(m_pool->allocateAligned(total, 1)) : nullptr;
  if (!block) {
    // the failure that brought us here is the one to report
    (void)file.close();
    return KtError::setLast(KtErr::kNoMemory);
  }
  memset(block + size, 0, padBytes);
  code = file.readExact(block, static_cast<uint32_t>(size));
  // the data is read; a close failure loses nothing
  (void)file.close();
  if (code != KtErr::kOk) {
    ktPoolFree(m_pool, block);
    return code;
  }
  m_data = block;
  m_size = total;
  m_position = 0;
  return KtErr::kOk;
}
