// stdio-backed files with 64-bit offsets (fseeko / ftello).
#include "base/io/kt_file.h"

#include "base/core/kt_log.h"
#include "base/core/kt_path.h"
#include "base/core/kt_string.h"

#include <sys/stat.h>

KtFile::~KtFile() {
  if (m_handle) {
    // A destructor has no caller to tell: a failure here was reported when it happened.
    (void)close();
  } else {
    KtError::setLast(KtErr::kIoError);
  }
}

// Tries one folder and returns the code without recording it as the last error, because a miss in
// the first folder is not yet a failure of open. After any error m_handle is null, ready for the
// next try.
KtErrorCode KtFile::tryOpen(const char* folder, const char* path, int32_t mode) {
  char full[KtPath::kMaxPath];
  // A cut path could name another file: refuse it rather than open the wrong one.
  if (KtString::format(full, sizeof(full), "%s/%s", folder ? folder : "", path) < 0) {
    KtLog::outputArgs("ENGINE", "KtFile: path too long: %s\n", path);
    return KtErr::kIoError;
  }
  for (char* c = full; *c; ++c) {
    if (*c == '\\') *c = '/';
  }
  // Write mode creates the file or empties an existing one; any other mode opens for reading and
  // needs the file to exist.
  m_handle = fopen(full, mode == kModeWrite ? "w+b" : "rb");
  if (!m_handle) return KtErr::kIoError;
  // stdio opens a folder for reading; its "size" would then be read as a file's.
  struct stat st;
  if (fstat(fileno(m_handle), &st) == 0 && S_ISDIR(st.st_mode)) {
    fclose(m_handle);
    m_handle = nullptr;
    return KtErr::kIsFolder;
  }
  return KtErr::kOk;
}

// Looks in the documents folder first and then in the bundle resources, so a document hides a
// resource of the same path. Leading separators are dropped because tryOpen adds its own. An
// object that is already open is refused and keeps its file.
KtErrorCode KtFile::open(const char* path, int32_t mode) {
  if (!path || !*path || m_handle) return KtError::setLast(KtErr::kIoError);
  while (*path == '/' || *path == '\\') ++path;
  const KtErrorCode documents = tryOpen(KtPath::getDocumentsFolder(), path, mode);
  if (documents != KtErr::kOk) {
    const KtErrorCode resources = tryOpen(KtPath::getBundleResourcesFolder(), path, mode);
    if (resources != KtErr::kOk) {
      // A folder in the file's place is worth telling apart from a missing file.
      const bool folder = documents == KtErr::kIsFolder || resources == KtErr::kIsFolder;
      return KtError::setLast(folder ? KtErr::kIsFolder : KtErr::kIoError);
    }
  }
  m_mode = mode;
  m_position = 0;
  m_cachedSize = 0;
  return KtErr::kOk;
}

// A short read still returns kOk, so callers compare count with length to notice the end of the
// file.
KtErrorCode KtFile::read(void* buffer, uint32_t length, uint32_t& count) {
  count = 0;
  if (!m_handle) return KtError::setLast(KtErr::kIoError);
  size_t n = fread(buffer, 1, length, m_handle);
  count = static_cast<uint32_t>(n);
  m_position += n;
  return KtErr::kOk;
}

KtErrorCode KtFile::write(const void* data, uint32_t length) {
  if (!m_handle) return KtError::setLast(KtErr::kIoError);
  // fwrite returns 0 for an item of size zero, which the test below would take for an error.
  if (length == 0) return KtErr::kOk;
  if (fwrite(data, length, 1, m_handle) != 1) return KtError::setLast(KtErr::kIoError);
  m_position += length;
  return KtErr::kOk;
}

// Copies through a small stack buffer: 2500 bytes go as 1024, 1024 and 452. If a later piece
// fails, the earlier ones stay written and are counted in m_position.
KtErrorCode KtFile::copyFrom(KtStream& source, uint32_t length) {
  if (!m_handle) return KtError::setLast(KtErr::kIoError);
  uint8_t chunk[1024];
  while (length > 0) {
    uint32_t n = length < sizeof(chunk) ? length : static_cast<uint32_t>(sizeof(chunk));
    KtErrorCode code = source.readExact(chunk, n);
    if (code != KtErr::kOk) return code;
    if (fwrite(chunk, n, 1, m_handle) != 1) return KtError::setLast(KtErr::kIoError);
    m_position += n;
    length -= n;
  }
  return KtErr::kOk;
}

KtErrorCode KtFile::skip(int64_t offset) {
  if (!m_handle || fseeko(m_handle, static_cast<off_t>(offset), SEEK_CUR) != 0)
    return KtError::setLast(KtErr::kIoError);
  // A negative offset becomes a huge unsigned number, and the wrapping sum then moves back
  // correctly: 100 with -30 gives 70.
  m_position += static_cast<uint64_t>(offset);
  return KtErr::kOk;
}

KtErrorCode KtFile::rewind() {
  if (!m_handle || fseeko(m_handle, 0, SEEK_SET) != 0) return KtError::setLast(KtErr::kIoError);
  m_position = 0;
  return KtErr::kOk;
}

KtErrorCode KtFile::flush() {
  if (!m_handle || fflush(m_handle) != 0) return KtError::setLast(KtErr::kIoError);
  return KtErr::kOk;
}

KtErrorCode KtFile::close() {
  if (!m_handle) return KtError::setLast(KtErr::kIoError);
  int failed = fclose(m_handle);
  // The handle is cleared before the result is looked at, since after fclose it may not be used
  // again even if the call failed.
  m_handle = nullptr;
  m_position = 0;
  m_cachedSize = 0;
  return failed ? KtError::setLast(KtErr::kIoError) : KtErr::kOk;
}

// Measures by seeking to the end and back, then caches the result. In write mode, or with no open
// file, it answers 0. An empty file is measured again on each call, because 0 also marks an
// unfilled cache.
uint64_t KtFile::getSize() {
  if (m_mode == kModeWrite || !m_handle) return 0;
  if (m_cachedSize != 0) return m_cachedSize;
  if (fseeko(m_handle, 0, SEEK_END) != 0) {
    KtError::setLast(KtErr::kIoError);
    return 0;
  }
  off_t end = ftello(m_handle);
  if (end < 0) {
    KtError::setLast(KtErr::kIoError);
    return 0;
  }
  m_cachedSize = static_cast<uint64_t>(end);
  if (fseeko(m_handle, static_cast<off_t>(m_position), SEEK_SET) != 0) {
    KtError::setLast(KtErr::kIoError);
    // The way back failed, so the position is set to the end, where the first seek left the
    // stream.
    m_position = m_cachedSize;
  }
  return m_cachedSize;
}

uint64_t KtFile::tell() {
  if (!m_handle) return static_cast<uint64_t>(KtError::setLast(KtErr::kIoError));
  // The answer comes from the tracked position, so any operation that moves the handle has to
  // update m_position as well.
  return m_position;
}

int KtFile::isOpen() { return m_handle ? 1 : 0; }
int KtFile::isSeekable() { return m_handle ? 1 : 0; }
int KtFile::isReadable() { return m_handle ? 1 : 0; }
int KtFile::isWritable() { return m_handle && m_mode == kModeWrite ? 1 : 0; }
