// Whole-file reads and replacing writes through POSIX calls (the write needs fsync and rename).
#include "platform/host/kt_host_file.h"

#include "base/core/kt_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Reads a regular file whole, up to a byte limit, or replaces one through a temporary neighbour.
// The limit is tested on the reported size and again for each chunk, since the file may grow
// meanwhile; on failure the output is left empty.
KtErrorCode KtHostFile::read(const char* path, size_t maxBytes, std::string& out) {
  out.clear();
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return KtError::setLast(errno == ENOENT ? KtErr::kNotFound : KtErr::kIoError);
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return KtError::setLast(KtErr::kIoError);
  }
  if (static_cast<uint64_t>(info.st_size) > maxBytes) {
    close(fd);
    return KtError::setLast(KtErr::kOverflow);
  }
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof(chunk));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || out.size() + static_cast<size_t>(got) > maxBytes) {
      close(fd);
      out.clear();
      return KtError::setLast(got < 0 ? KtErr::kIoError : KtErr::kOverflow);
    }
    if (got == 0) break;
    out.append(chunk, static_cast<size_t>(got));
  }
  close(fd);
  return 0;
}

// Writes everything to path + ".new" and renames it over the target only at the end, so readers
// see either the old content or the new, never half of it.
KtErrorCode KtHostFile::replace(const char* path, const char* data, size_t length) {
  char temporary[1100];
  if (std::snprintf(temporary, sizeof(temporary), "%s.new", path) >= static_cast<int>(sizeof(temporary)))
    return KT_FAIL(KtErr::kInvalid, "Host file: the name \"%s\" is too long", path);
  const int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  KT_FAIL_IF(fd < 0, KtErr::kIoError, "Host file: cannot create \"%s\": %s", temporary, std::strerror(errno));
  size_t written = 0;
  while (written < length) {
    const ssize_t put = ::write(fd, data + written, length - written);
    if (put < 0 && errno == EINTR) continue;
    // write() may take fewer bytes than asked, so the loop carries on from written; an error ends
    // it and leaves written short.
    if (put <= 0) break;
    written += static_cast<size_t>(put);
  }
  const bool synced = written == length && fsync(fd) == 0;
  // close() stands first so that the descriptor is released even when the write failed. rename()
  // runs only if everything before it succeeded.
  if (close(fd) != 0 || !synced || rename(temporary, path) != 0) {
    unlink(temporary);
    return KT_FAIL(KtErr::kIoError, "Host file: cannot replace \"%s\"", path);
  }
  return 0;
}
