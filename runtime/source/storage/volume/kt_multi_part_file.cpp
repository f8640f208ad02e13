// The multi-part file: one content file per covered part, reads through the selected one.
#include "storage/volume/kt_multi_part_file.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "storage/content/kt_content_file.h"
#include "storage/volume/kt_volume_toc.h"

#include <cstdio>
#include <new>

KtMultiPartFile::KtMultiPartFile(KtIAllocPool* allocator, const KtVolumeToc* toc, const char* basePath,
                                 KtContentManager* manager, const KtContentId& id, uint32_t mode,
                                 uint32_t defaultBlockSize, uint32_t firstPart, uint32_t endPart, int32_t retryDelayMs)
    : m_allocator(allocator), m_toc(toc), m_first(firstPart) {
  m_blockSize = toc->getPartBlockSize() != 0 ? toc->getPartBlockSize() : defaultBlockSize;
  const uint32_t parts = toc->getPartCount() < endPart ? toc->getPartCount() : endPart;
  const uint32_t count = parts > firstPart ? parts - firstPart : 0;
  if (count == 0) return;
  m_files = static_cast<KtContentFile*>(allocator->allocateAligned(count * sizeof(KtContentFile), alignof(KtContentFile)));
  if (m_files == nullptr) {
    m_openResult = KT_FAIL(KtErr::kNoMemory, "multi-part file: no room for %u parts", count);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) new (&m_files[i]) KtContentFile(manager, id, retryDelayMs);
  m_count = count;
  for (uint32_t i = 0; i < count && m_openResult == 0; ++i) {
    KtFixedString<1024> path(basePath);
    if (!path.append(toc->getPartName(firstPart + i))) m_openResult = KtError::setLast(KtErr::kNameTooLong);
    else m_openResult = m_files[i].open(path.c_str(), mode);
  }
}

KtMultiPartFile::~KtMultiPartFile() {
  for (uint32_t i = 0; i < m_count; ++i) m_files[i].~KtContentFile();
  if (m_files != nullptr) ktPoolFree(m_allocator, m_files);
}

KtContentFile* KtMultiPartFile::current() const {
  return m_current >= 0 && uint32_t(m_current) < m_count ? &m_files[m_current] : nullptr;
}

KtErrorCode KtMultiPartFile::open(const char* name, uint32_t) {
  const size_t length = name ? KtString::length(name) : 0;
  // Both numbers must be there, whole and not negative, and name a part this file covers.
  int part = -1, block = -1, used = 0;
  const bool parsed = length >= 7 && sscanf(name + length - 7, "%d.%d%n", &part, &block, &used) == 2 &&
                      used == 7 && part >= 0 && block >= 0 && uint32_t(part) < m_count;
  if (!parsed) return KT_FAIL(KtErr::kNotFound, "multi-part file: no covered part and block in \"%s\"", name ? name : "");
  m_current = part;
  m_baseOffset = uint64_t(block) * m_blockSize + m_toc->getPartBase(m_first + uint32_t(part));
  return 0;
}

KtErrorCode KtMultiPartFile::close() {
  m_current = -1;
  m_baseOffset = 0;
  return 0;
}

KtErrorCode KtMultiPartFile::getSize(uint64_t* outSize) {
  if (outSize) *outSize = m_blockSize;
  return 0;
}

KtErrorCode KtMultiPartFile::readAsync(void* buffer, uint64_t offset, uint32_t length, uint32_t* bytesRead,
                                       KtWaitable* extraWaitable) {
  KtContentFile* file = current();
  if (file == nullptr) return KtError::setLast(KtErr::kNotAllowed);
  return file->readAsync(buffer, offset + m_baseOffset, length, bytesRead, extraWaitable);
}

KtErrorCode KtMultiPartFile::wait(uint32_t timeoutMs) {
  KtContentFile* file = current();
  return file ? file->wait(timeoutMs) : 0;
}

KtErrorCode KtMultiPartFile::cancel() {
  KtContentFile* file = current();
  return file ? file->cancel() : KtError::setLast(KtErr::kNotAllowed);
}

KtErrorCode KtMultiPartFile::getStatus() {
  KtContentFile* file = current();
  return file ? file->getStatus() : 0;
}

void KtMultiPartFile::getWaitHandle(KtWaitHandle& out) const {
  if (KtContentFile* file = current()) file->getWaitHandle(out);
  else out = KtWaitHandle();
}

bool KtMultiPartFile::isWaitHandle(const KtWaitHandle& other) const {
  KtContentFile* file = current();
  return file != nullptr && file->isWaitHandle(other);
}

void KtMultiPartFile::setLinkedWaitable(KtWaitable* waitable) {
  m_linked = waitable;
  for (uint32_t i = 0; i < m_count; ++i) m_files[i].setLinkedWaitable(waitable);
}

KtErrorCode KtMultiPartFile::notifyFileCache(int32_t) {
  return KT_FAIL(KtErr::kFailed, "multi-part file: no cache notices");
}
