// Path rules of the storage manager: forbidden characters, absolute form, folding of "." and "..".
#include "storage/manager/kt_storage_manager.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"

#include <cstring>

namespace {

constexpr const char* kForbidden = "(<>\\|:?*)!";
constexpr const char* kForbiddenWithWildcards = "(<>|:)";
constexpr const char* kWildcards = "?*!\\";

KtErrorCode refuse(const char* path, const char* why, KtErrorCode code) {
  KtLog::outputArgs("storage", "path refused (%s): %.64s", why, path);
  return KtError::setLast(code);
}

// Drops the last component of a folded path ("/a/b" -> "/a"); false when there is none.
bool popComponent(char* out, size_t& length) {
  if (length == 0) return false;
  while (length > 0 && out[length - 1] != '/') --length;
  if (length > 0) --length;  // the separator before it
  out[length] = 0;
  return true;
}

} // namespace

KtErrorCode KtStorageManager::normalisePath(const char* path, KtStoragePath& out, bool allowWildcards) {
  out.assign("");
  if (!path || !path[0]) return refuse("", "empty", KtErr::kInvalid);
  const size_t length = strlen(path);
  const char* forbidden = allowWildcards ? kForbiddenWithWildcards : kForbidden;
  if (strpbrk(path, forbidden)) return refuse(path, "forbidden character", KtErr::kInvalid);
  if (allowWildcards) {
    const char* wildcard = strpbrk(path, kWildcards);
    if (wildcard && strchr(wildcard, '/')) return refuse(path, "wildcard before the last component", KtErr::kInvalid);
  }
  // A cut path could name another file: refuse what does not fit instead.
  const bool absolute = path[0] == '/';
  if (length + (absolute ? 0 : 1) >= out.getCapacity()) return refuse(path, "too long", KtErr::kNameTooLong);

  if (!strchr(path, '.')) {
    if (!absolute) out.assign("/");
    out.append(path);
    return 0;
  }
  // Fold component by component straight into the output: no component table needed.
  char* dst = out.data();
  size_t used = 0;
  const char* p = path;
  while (*p) {
    while (*p == '/') ++p;
    const char* end = p;
    while (*end && *end != '/') ++end;
    const size_t n = static_cast<size_t>(end - p);
    if (n == 0) break;
    if (n == 1 && p[0] == '.') {
      // removed
    } else if (n == 2 && p[0] == '.' && p[1] == '.') {
      if (!popComponent(dst, used)) return refuse(path, "climbs above the root", KtErr::kInvalid);
    } else {
      dst[used++] = '/';
      memcpy(dst + used, p, n);
      used += n;
      dst[used] = 0;
    }
    p = end;
  }
  dst[used] = 0;
  return 0;
}

KtMountPoint* KtStorageManager::resolve(KtMountPoint* after, const char* path, KtStoragePath& out,
                                        bool allowWildcards, KtErrorCode& code) {
  KtStoragePath normalised;
  code = normalisePath(path, normalised, allowWildcards);
  out.assign("");
  if (code != 0) return nullptr;
  for (KtMountPoint* m = after ? after->next : m_head; m; m = m->next) {
    const size_t n = m->mountPoint.length();
    if (KtString::compareN(m->mountPoint.c_str(), normalised.c_str(), n) == 0) {
      out.assign(normalised.c_str() + n);
      return m;
    }
  }
  code = KtError::setLast(KtErr::kNotFound);
  return nullptr;
}

KtMountPoint* KtStorageManager::resolvePath(KtMountPoint* after, const char* path, KtStoragePath& out,
                                            bool allowWildcards) {
  KtMutexLock lock(m_mutex);
  KtErrorCode code = 0;
  return resolve(after, path, out, allowWildcards, code);
}
