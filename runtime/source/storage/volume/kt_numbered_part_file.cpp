// Numbered part files: the part-file arithmetic, and reads split over two sources.
#include "storage/volume/kt_numbered_part_file.h"

#include "base/core/kt_clock.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "storage/content/kt_file_cache.h"
#include "storage/volume/kt_volume_toc.h"

#include <cstring>

KtNumberedPartFile::KtNumberedPartFile(const KtVolumeToc* toc, KtIAsyncFile* source0, KtIAsyncFile* source1,
                                       uint32_t defaultPartFileSize)
    : m_toc(toc), m_sources{source0, source1}, m_defaultSize(defaultPartFileSize) {}

uint64_t KtNumberedPartFile::partFileSize() const { return m_partFileSize; }

KtErrorCode KtNumberedPartFile::open(const char* path, uint32_t mode) {
  if (m_open) return KtError::setLast(KtErr::kNotAllowed);
  KT_FAIL_IF(path == nullptr, KtErr::kInvalid, "part file: no path");
  m_mode = mode;
  const char* slash = strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  m_folder.assign(path);
  m_folder.data()[name - path] = 0;
  uint32_t part = 0;
  const uint32_t count = m_toc->getPartCount();
  while (part < count && KtString::compare(m_toc->getPartName(part), name) != 0) ++part;
  if (part == count) return KtError::setLast(KtErr::kNotFound);
  m_part = part;
  m_base = m_toc->getPartBase(part);
  m_end = m_toc->getPartEnd(part);
  m_partFileSize = m_toc->getPartBlockSize() != 0 ? m_toc->getPartBlockSize() : m_defaultSize;
  m_template.assign(name);
  if (char* dot = strrchr(m_template.data(), '.')) *dot = 0;
  if (!m_template.append(".%03u")) return KtError::setLast(KtErr::kNameTooLong);
  m_open = true;
  m_status = KtErr::kPending;
  return 0;
}

bool KtNumberedPartFile::partFilePath(uint64_t k, KtFixedString<1024>& out) const {
  KtFixedString<1024> name;
  // The template is a name from the volume followed by ".%03u"; it is never used as a format itself.
  const char* stem = m_template.c_str();
  const size_t stemLength = KtString::length(stem) - 5;
  if (name.format("%.*s.%03llu", int(stemLength), stem, static_cast<unsigned long long>(k)) < 0) return false;
  out.assign(m_folder.c_str());
  return out.append(name.c_str());
}

bool KtNumberedPartFile::locate(uint64_t offset, uint64_t length, uint64_t& first, uint64_t& last,
                                uint64_t& offsetInFirst) const {
  const uint64_t size = partFileSize();
  const uint64_t base = m_base;
  if (!m_open || length == 0 || size == 0 || offset < base) return false;
  const uint64_t rel = offset - base;
  first = rel / size;
  last = (rel + length - 1) / size;
  offsetInFirst = rel % size;
  return true;
}

KtErrorCode KtNumberedPartFile::getSize(uint64_t* outSize) {
  if (!m_open) return KtError::setLast(KtErr::kNotAllowed);
  if (outSize) *outSize = m_end;
  return 0;
}

KtErrorCode KtNumberedPartFile::readAsync(void* buffer, uint64_t offset, uint32_t length, uint32_t* bytesRead,
                                          KtWaitable* extraWaitable) {
  if (!m_open) return KtError::setLast(KtErr::kNotAllowed);
  if (m_inUse != 0) return KtError::setLast(KtErr::kBusy);
  uint64_t first = 0, last = 0, inFirst = 0;
  KT_FAIL_IF(!locate(offset, length, first, last, inFirst) || last > first + 1, KtErr::kInvalid,
             "part file: read of %u bytes at %llu spans more than two part files", length,
             static_cast<unsigned long long>(offset));
  m_countOut = bytesRead;
  m_counts[0] = m_counts[1] = 0;
  const uint64_t size = partFileSize();
  const uint32_t firstLength = first == last ? length : uint32_t(size - inFirst);
  struct Piece {
    uint64_t file, at;
    uint32_t length;
    uint8_t* to;
  } pieces[2] = {{first, inFirst, firstLength, static_cast<uint8_t*>(buffer)},
                 {last, 0, length - firstLength, static_cast<uint8_t*>(buffer) + firstLength}};
  const uint32_t used = first == last ? 1 : 2;
  for (uint32_t i = 0; i < used; ++i) {
    KtFixedString<1024> path;
    if (!partFilePath(pieces[i].file, path)) return KtError::setLast(KtErr::kNameTooLong);
    KtErrorCode code = m_sources[i]->open(path.c_str(), m_mode);
    if (code == 0) code = m_sources[i]->readAsync(pieces[i].to, pieces[i].at, pieces[i].length, &m_counts[i], extraWaitable);
    if (code != 0) {
      // The first piece may be in flight: it is collected before the failure is answered.
      for (uint32_t j = 0; j <= i; ++j) {
        if (j < i) (void)m_sources[j]->wait(KtWaitable::kForever);  // collected only to be dropped
        (void)m_sources[j]->close();  // a source that did not open has nothing to close
      }
      return code;
    }
  }
  m_inUse = used;
  m_status = KtErr::kPending;
  return 0;
}

KtErrorCode KtNumberedPartFile::wait(uint32_t timeoutMs) {
  if (m_inUse == 0) return 0;
  uint32_t budget = timeoutMs;
  for (uint32_t i = 0; i < m_inUse; ++i) {
    const uint64_t start = KtClock::ticks();
    KtErrorCode code = m_sources[i]->wait(budget);
    if (code == KtErr::kTimedOut) return KtErr::kTimedOut;
    // A collected transfer that failed ends the read as well: its bytes are not there.
    if (code == 0) code = m_sources[i]->getStatus();
    if (code != 0) {
      for (uint32_t j = 0; j < m_inUse; ++j) {
        if (j > i) (void)m_sources[j]->wait(KtWaitable::kForever);  // collected only to be dropped
        (void)m_sources[j]->close();  // the read ended; a failed close changes nothing here
      }
      m_inUse = 0;
      m_status = code;
      return code;
    }
    if (budget != KtWaitable::kForever && budget != 0) {
      const uint64_t tookMs = (KtClock::ticks() - start) * 1000 / KtClock::kTicksPerSecond;
      budget = tookMs >= budget ? 0 : uint32_t(budget - tookMs);
    }
  }
  if (m_countOut != nullptr) *m_countOut = m_counts[0] + (m_inUse > 1 ? m_counts[1] : 0);
  for (uint32_t i = 0; i < m_inUse; ++i) (void)m_sources[i]->close();  // the bytes are in; a close failure loses nothing
  m_inUse = 0;
  m_status = 0;
  return 0;
}

KtErrorCode KtNumberedPartFile::close() {
  if (!m_open) return KtError::setLast(KtErr::kNotAllowed);
  (void)cancel();  // open, so the cancel cannot fail
  m_open = false;
  return 0;
}

KtErrorCode KtNumberedPartFile::cancel() {
  if (!m_open) return KtError::setLast(KtErr::kNotAllowed);
  for (uint32_t i = 0; i < m_inUse; ++i) {
    (void)m_sources[i]->cancel();  // a source that finished already has nothing to cancel
    (void)m_sources[i]->wait(KtWaitable::kForever);  // collected so that the source is free again
    (void)m_sources[i]->close();  // dropped either way
  }
  m_inUse = 0;
  return 0;
}

void KtNumberedPartFile::setLinkedWaitable(KtWaitable* waitable) {
  for (KtIAsyncFile* source : m_sources)
    if (source) source->setLinkedWaitable(waitable);
}

KtWaitable* KtNumberedPartFile::getLinkedWaitable() { return m_sources[0] ? m_sources[0]->getLinkedWaitable() : nullptr; }

KtErrorCode KtNumberedPartFile::notifyFileCache(int32_t kind) {
  return notifyFileCache(kind, m_base, m_end > m_base ? m_end - m_base : 0);
}

KtErrorCode KtNumberedPartFile::notifyFileCache(int32_t kind, uint64_t offset, uint64_t length) {
  uint64_t first = 0, last = 0, inFirst = 0;
  // The whole 64-bit offset: part files beyond 4 GB are the ones that hold it.
  if (!locate(offset, length, first, last, inFirst)) return 0;
  for (uint64_t k = first; k <= last; ++k) {
    KtFixedString<1024> path;
    if (partFilePath(k, path)) KtFileCache::instance().notify(kind, path.c_str());
  }
  return 0;
}

void KtNumberedPartFile::getSources(KtIAsyncFile* out[2]) const {
  out[0] = m_sources[0];
  out[1] = m_sources[1];
}
