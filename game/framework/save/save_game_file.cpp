// The save file on disk, through POSIX calls: the replacing write needs fsync and rename.
#include "save_game_file.h"

#include "base/core/kt_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// mkdir -p; false when a part exists but is not a folder, or cannot be made.
bool makeFolders(const char* folder) {
  char path[1024];
  if (std::snprintf(path, sizeof(path), "%s", folder) >= static_cast<int>(sizeof(path))) return false;
  for (char* at = path + 1; *at != '\0'; ++at) {
    if (*at != '/') continue;
    *at = '\0';
    if (mkdir(path, 0755) != 0 && errno != EEXIST) return false;
    *at = '/';
  }
  if (mkdir(path, 0755) != 0 && errno != EEXIST) return false;
  struct stat info {};
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace

SaveGameFile::SaveGameFile(const char* folder, bool lock) {
  if (folder == nullptr || folder[0] == '\0' || !makeFolders(folder)) {
    KtLog::outputArgs("GAME", "Save: no save folder \"%s\"; nothing will be loaded or saved\n", folder != nullptr ? folder : "");
    return;
  }
  std::snprintf(m_folder, sizeof(m_folder), "%s", folder);
  if (std::snprintf(m_path, sizeof(m_path), "%s/SaveGame.dat", folder) >= static_cast<int>(sizeof(m_path)) ||
      std::snprintf(m_backup, sizeof(m_backup), "%s.backup", m_path) >= static_cast<int>(sizeof(m_backup))) {
    m_path[0] = m_backup[0] = '\0';
    return;
  }
  if (!lock) return;
  // The lock lives as long as this object; the kernel lets it go when the run ends however it ends.
  char lockPath[1100];
  std::snprintf(lockPath, sizeof(lockPath), "%s/SaveGame.lock", folder);
  m_lock = open(lockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (m_lock >= 0 && flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
    m_inUse = errno == EWOULDBLOCK;
    close(m_lock), m_lock = -1;
  }
  // a folder where no lock can be made is used as before: nothing says another run is there
  if (m_lock < 0 && !m_inUse) KtLog::outputArgs("GAME", "Save: no lock file \"%s\"\n", lockPath);
}

SaveGameFile::~SaveGameFile() {
  if (m_lock >= 0) close(m_lock);
}

uint32_t SaveGameFile::size() const {
  struct stat info {};
  if (m_path[0] == '\0' || stat(m_path, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  const uint64_t rounded = (static_cast<uint64_t>(info.st_size) + 4095) / 4096 * 4096;
  return rounded > UINT32_MAX ? UINT32_MAX / 4096 * 4096 : static_cast<uint32_t>(rounded);
}

KtErrorCode SaveGameFile::read(uint8_t* buffer, uint32_t& inOutLength, Copy copy) const {
  const char* path = pathOf(copy);
  const int fd = path[0] != '\0' ? open(path, O_RDONLY | O_CLOEXEC) : -1;
  if (fd < 0) return KtError::setLast(KtErr::kNotFound);
  uint32_t total = 0;
  while (total < inOutLength) {
    const ssize_t got = ::read(fd, buffer + total, inOutLength - total);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) total = UINT32_MAX;
      break;
    }
    total += static_cast<uint32_t>(got);
  }
  close(fd);
  KT_FAIL_IF(total == UINT32_MAX, KtErr::kIoError, "Save: cannot read \"%s\"", path);
  inOutLength = total;
  return 0;
}

KtErrorCode SaveGameFile::write(const uint8_t* data, uint32_t length, bool keepBackup) const {
  KT_FAIL_IF(m_path[0] == '\0', KtErr::kNotFound, "Save: no save file to write");
  char temporary[1100];
  std::snprintf(temporary, sizeof(temporary), "%s.new", m_path);
  const int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  KT_FAIL_IF(fd < 0, KtErr::kIoError, "Save: cannot create \"%s\": %s", temporary, std::strerror(errno));
  uint32_t written = 0;
  while (written < length) {
    const ssize_t put = ::write(fd, data + written, length - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    written += static_cast<uint32_t>(put);
  }
  const bool synced = written == length && fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  if (!synced || !closed) {
    unlink(temporary);
    return KT_FAIL(KtErr::kIoError, "Save: cannot write \"%s\" (%u of %u bytes)", temporary, written, length);
  }
  if (keepBackup && access(m_path, F_OK) == 0) {
    // a second name for the old save, swapped in whole: the save and its backup each exist throughout
    char backup[1100];
    std::snprintf(backup, sizeof(backup), "%s.new", m_backup);
    (void)unlink(backup);
    if (link(m_path, backup) != 0 || rename(backup, m_backup) != 0) {
      KtLog::warning("GAME", "Save: cannot keep the previous save as \"%s\": %s\n", m_backup, std::strerror(errno));
      (void)unlink(backup);
    }
  }
  if (rename(temporary, m_path) != 0) {
    unlink(temporary);
    return KT_FAIL(KtErr::kIoError, "Save: cannot replace \"%s\": %s", m_path, std::strerror(errno));
  }
  // the rename itself lasts only once the folder is synced
  const int folder = open(m_folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) (void)fsync(folder), close(folder);
  return 0;
}

KtErrorCode SaveGameFile::moveAside(Copy copy, char* aside, uint32_t asideSize) const {
  const char* path = pathOf(copy);
  KT_FAIL_IF(path[0] == '\0' || asideSize == 0, KtErr::kNotFound, "Save: no save file to move aside");
  // an earlier damaged copy is never replaced by a later one
  errno = 0;
  for (uint32_t n = 1; n < 100; ++n) {
    const int length = n == 1 ? std::snprintf(aside, asideSize, "%s.bad", path) : std::snprintf(aside, asideSize, "%s.bad%u", path, n);
    if (length <= 0 || static_cast<uint32_t>(length) >= asideSize) break;
    if (access(aside, F_OK) == 0) continue;
    if (rename(path, aside) != 0) break;
    const int folder = open(m_folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) (void)fsync(folder), close(folder);
    return 0;
  }
  const int number = errno;
  aside[0] = '\0';
  return KT_FAIL(KtErr::kIoError, "Save: cannot move \"%s\" aside: %s", path, number != 0 ? std::strerror(number) : "no free name");
}
