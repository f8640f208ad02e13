// Platform folders on Linux: environment or command line first, then conventional places.
#include "base/core/kt_path.h"

#include "base/core/kt_string.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Finds the documents and resources folders and caches each in a static buffer. A getter searches
// until it first succeeds, then returns the cached path; a setter fills the same cache and so
// overrides the search. Returned pointers refer to these buffers, so a later set changes the text
// behind them.
char g_documents[KtPath::kMaxPath];
char g_resources[KtPath::kMaxPath];
bool g_haveDocuments = false;
bool g_haveResources = false;

bool isFolder(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool findResources(char* out) {
  const char* env = getenv("KOVA_RESOURCES");
  // The variable is taken without checking the folder. If it is too long the search fails here
  // instead of trying the other places.
  if (env && *env) return KtString::copyBounded(out, env, KtPath::kMaxPath) == 1;
  char exe[KtPath::kMaxPath];
  // readlink writes no terminator, so one byte is kept back for it.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n > 0) {
    exe[n] = 0;
    // Walk up from the executable's folder: build/<config>/kova sits two levels below the package.
    for (int level = 0; level < 4; ++level) {
      char* slash = KtString::findChar(exe, '/');
      char* last = nullptr;
      for (char* s = slash; s; s = KtString::findChar(s + 1, '/')) last = s;
      if (!last) break;
      *last = 0;
      char probe[KtPath::kMaxPath];
      if (KtString::format(probe, sizeof(probe), "%s/data", exe) > 0 && isFolder(probe))
        return KtString::copyBounded(out, exe, KtPath::kMaxPath) == 1;
    }
  }
  char cwd[KtPath::kMaxPath];
  if (getcwd(cwd, sizeof(cwd))) return KtString::copyBounded(out, cwd, KtPath::kMaxPath) == 1;
  return false;
}

} // namespace

namespace KtPath {

const char* getDocumentsFolder() {
  if (g_haveDocuments) return g_documents;
  const char* env = getenv("KOVA_DOCUMENTS");
  if (env && *env) {
    g_haveDocuments = KtString::copyBounded(g_documents, env, sizeof(g_documents)) == 1;
  } else if (const char* home = getenv("HOME"); home && *home) {
    g_haveDocuments = KtString::format(g_documents, sizeof(g_documents), "%s/Documents", home) > 0;
  }
  // Failure gives an empty string, never null, and is not cached, so the next call searches again.
  if (!g_haveDocuments) {
    g_documents[0] = 0;
    KtError::setLast(KtErr::kNotAllowed);
  }
  return g_documents;
}

const char* getBundleResourcesFolder() {
  if (g_haveResources) return g_resources;
  g_haveResources = findResources(g_resources);
  if (!g_haveResources) {
    g_resources[0] = 0;
    KtError::setLast(KtErr::kNotAllowed);
  }
  return g_resources;
}

[[nodiscard]] KtErrorCode setDocumentsFolder(const char* path) {
  // An overlong path is refused before anything is written, so the folder set earlier stays in
  // force.
  if (!path || KtString::length(path) >= sizeof(g_documents)) return KtError::setLast(KtErr::kNameTooLong);
  KtString::copyBounded(g_documents, path, sizeof(g_documents));
  g_haveDocuments = true;
  return 0;
}

[[nodiscard]] KtErrorCode setBundleResourcesFolder(const char* path) {
  if (!path || KtString::length(path) >= sizeof(g_resources)) return KtError::setLast(KtErr::kNameTooLong);
  KtString::copyBounded(g_resources, path, sizeof(g_resources));
  g_haveResources = true;
  return 0;
}

} // namespace KtPath
