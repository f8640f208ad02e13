// The cloud container over a folder: items found by listing, their flags in a small state file.
#include "platform/host/kt_cloud_container.h"

#include "platform/host/kt_host_file.h"

#include "base/core/kt_log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Presents a local folder as a cloud container. query finds an item by name at the container's
// root and one folder down, and joins what is on disk with the flags in the state file, which
// loadState and saveState read and write whole. Conflicting copies of an item sit in a folder
// beside it named after the item plus ".versions"; the calls that take an item path first use
// relativePath to refuse items outside the container. To settle a conflict, replaceWithVersion has
// to come before removeOtherVersions, which deletes the copies it finds.
bool isFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Entry names of a folder of the kind asked for (files or folders), sorted; "." and ".." left out.
std::vector<std::string> listFolder(const std::string& folder, bool folders) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  // A folder that can't be opened gives the same empty list as an empty one, so callers need no
  // check for a missing folder.
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat info {};
    const std::string path = folder + "/" + entry->d_name;
    // stat follows symbolic links, so a link counts as what it points to; a dangling link or an
    // entry that has just vanished is skipped.
    if (stat(path.c_str(), &info) != 0) continue;
    if (folders ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)) names.emplace_back(entry->d_name);
  }
  closedir(dir);
  // readdir promises no order, so sorting keeps results the same from call to call.
  std::sort(names.begin(), names.end());
  return names;
}

bool endsWith(const std::string& text, const char* tail) {
  const size_t n = std::strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// "key=0" or "key=1" into flag; false for anything else.
bool readFlag(const char* word, size_t length, const char* key, bool& flag, bool& matched) {
  // A word with some other key returns true and leaves matched alone, so the caller can try the
  // next key. False means the key fits but its value isn't a single 0 or 1. For "downloaded=1" the
  // key is 10 long and the word 12; "downloaded=10" fails on length.
  const size_t keyLength = std::strlen(key);
  if (length < keyLength + 1 || std::strncmp(word, key, keyLength) != 0 || word[keyLength] != '=') return true;
  matched = true;
  if (length != keyLength + 2 || (word[keyLength + 1] != '0' && word[keyLength + 1] != '1')) return false;
  flag = word[keyLength + 1] == '1';
  return true;
}
} // namespace

// The name "null" gives a container with no folder, for which query finds nothing and every path
// lies outside. An unknown name returns null.
KtCloudContainer* KtCloudContainer::create(const char* name, const char* folder, const char* identity) {
  if (name != nullptr && std::strcmp(name, "null") == 0) return new KtCloudContainer("", "");
  if (name == nullptr || std::strcmp(name, "folder") != 0) return nullptr;
  return new KtCloudContainer(folder != nullptr ? folder : "", identity != nullptr ? identity : "");
}

// Trailing slashes are cut because paths are built as folder + "/" + item and relativePath expects
// exactly one slash there: "/data/cloud//" becomes "/data/cloud".
KtCloudContainer::KtCloudContainer(const char* folder, const char* identity) : m_folder(folder), m_identity(identity) {
  while (m_folder.size() > 1 && m_folder.back() == '/') m_folder.pop_back();
}

KtErrorCode KtCloudContainer::parseState(const char* text, size_t length, std::vector<StateLine>& out) {
  out.clear();
  KtErrorCode code = 0;
  size_t at = 0;
  uint32_t number = 0;
  while (at < length) {
    size_t end = at;
    while (end < length && text[end] != '\n') ++end;
    const std::string line(text + at, end - at);
    // Counted before the line is judged, so blank and comment lines count too and the logged
    // number matches a text editor's.
    at = end + 1, ++number;
    // Treating the carriage return as blank lets files with Windows line ends parse.
    size_t word = line.find_first_not_of(" \t\r");
    if (word == std::string::npos || line[word] == '#') continue;
    StateLine entry;
    bool good = true;
    for (bool first = true; word != std::string::npos && good; first = false) {
      size_t wordEnd = line.find_first_of(" \t\r", word);
      if (wordEnd == std::string::npos) wordEnd = line.size();
      const char* w = line.c_str() + word;
      const size_t n = wordEnd - word;
      if (first) {
        entry.path.assign(w, n);
        // Refusing "=" catches a line that starts with a flag because its path is missing;
        // refusing ".." keeps entries from climbing out of the container.
        good = entry.path.find('=') == std::string::npos && entry.path.find("..") == std::string::npos;
      } else {
        bool matched = false;
        // Each call passes over keys that aren't its own, and the final test on matched rejects a
        // word none of the three knew. A flag that isn't mentioned keeps its default, and a
        // repeated one takes the last value.
        good = readFlag(w, n, "downloaded", entry.downloaded, matched) && readFlag(w, n, "uploaded", entry.uploaded, matched) &&
               readFlag(w, n, "conflicts", entry.conflicts, matched) && matched;
      }
      word = line.find_first_not_of(" \t\r", wordEnd);
    }
    if (!good || entry.path.empty() || entry.path[0] == '/') {
      KtLog::outputArgs("PLATFORM", "Cloud: state line %u is not an item's flags; skipped\n", number);
      // The error is remembered while parsing goes on, so the caller gets both the code and the
      // good lines.
      code = KtErr::kInvalid;
      continue;
    }
    // Tested only when another good line arrives, so exactly kMaxStateLines entries are fine and
    // those already read stay in out.
    if (out.size() == kMaxStateLines) {
      KtLog::outputArgs("PLATFORM", "Cloud: more than %u state lines; the rest are dropped\n", kMaxStateLines);
      return KtErr::kNoMemory;
    }
    out.push_back(std::move(entry));
  }
  return code;
}

KtErrorCode KtCloudContainer::loadState(std::vector<StateLine>& out) const {
  out.clear();
  std::string text;
  const std::string path = m_folder + "/" + kStateFileName;
  const KtErrorCode code = KtHostFile::read(path.c_str(), kMaxStateBytes, text);
  // A container without a state file is normal and simply has no flags.
  if (code == KtErr::kNotFound) return 0;
  KT_FAIL_IF(code != 0, code, "Cloud: cannot read the state file \"%s\"", path.c_str());
  return parseState(text.data(), text.size(), out);
}

KtErrorCode KtCloudContainer::saveState(const std::vector<StateLine>& lines) const {
  std::string text;
  for (const StateLine& line : lines)
    text += line.path + " downloaded=" + (line.downloaded ? "1" : "0") + " uploaded=" + (line.uploaded ? "1" : "0") +
            " conflicts=" + (line.conflicts ? "1" : "0") + "\n";
  const std::string path = m_folder + "/" + kStateFileName;
  return KtHostFile::replace(path.c_str(), text.data(), text.size());
}

// Returns the part behind the folder, or an empty string for a path outside it. The test for a
// slash right after the folder keeps "/data/cloud2/x" from passing as an item of "/data/cloud".
std::string KtCloudContainer::relativePath(const char* itemPath) const {
  const std::string path = itemPath != nullptr ? itemPath : "";
  if (m_folder.empty() || path.size() <= m_folder.size() + 1 || path.compare(0, m_folder.size(), m_folder) != 0 ||
      path[m_folder.size()] != '/')
    return {};
  return path.substr(m_folder.size() + 1);
}

std::vector<KtCloudItem> KtCloudContainer::query(const char* name) {
  std::vector<KtCloudItem> items;
  if (m_folder.empty() || name == nullptr || name[0] == '\0') return items;
  std::vector<StateLine> state;
  (void)loadState(state);  // a bad line is logged; the good ones count
  std::vector<std::string> relative;
  for (const std::string& folder : listFolder(m_folder, true))
    if (!endsWith(folder, ".versions")) relative.push_back(folder + "/" + name);
  // items the platform knows of (one folder down) before their file is here
  const std::string tail = std::string("/") + name;
  // The first slash must be where the tail begins, which means exactly one folder down: in
  // "docs/save.dat" the slash is at 4, and 13 - 9 = 4. For a bare "save.dat" the subtraction 8 - 9
  // wraps to npos and equals the failed find, so it is endsWith that turns it away.
  for (const StateLine& line : state)
    if (line.path.find('/') == line.path.size() - tail.size() && endsWith(line.path, tail.c_str()) &&
        std::find(relative.begin(), relative.end(), line.path) == relative.end())
      relative.push_back(line.path);
  std::sort(relative.begin(), relative.end());
  // Inserted after the sort so that the item at the container's root stays first.
  relative.insert(relative.begin(), name);
  for (const std::string& rel : relative) {
    if (items.size() == kMaxItems) break;
    KtCloudItem item;
    item.path = m_folder + "/" + rel;
    bool listed = false;
    for (const StateLine& line : state)
      if (line.path == rel) listed = true, item.downloaded = line.downloaded, item.uploaded = line.uploaded, item.hasConflicts = line.conflicts;
    // a listed item not yet downloaded has no file here
    if (isFile(item.path) || (listed && !item.downloaded)) items.push_back(std::move(item));
  }
  return items;
}

std::vector<std::string> KtCloudContainer::conflictVersions(const char* itemPath) const {
  std::vector<std::string> versions;
  if (relativePath(itemPath).empty()) return versions;
  const std::string folder = std::string(itemPath) + ".versions";
  for (const std::string& file : listFolder(folder, false)) {
    // The names are sorted, so the limit keeps the first kMaxVersions of them.
    if (versions.size() == kMaxVersions) break;
    versions.push_back(folder + "/" + file);
  }
  return versions;
}

KtErrorCode KtCloudContainer::replaceWithVersion(const char* itemPath, const char* versionPath) {
  KT_FAIL_IF(relativePath(itemPath).empty(), KtErr::kInvalid, "Cloud: \"%s\" is not in the container", itemPath);
  // The rename moves the version over the item in one step, so it also leaves the versions folder
  // and conflictVersions no longer lists it.
  KT_FAIL_IF(rename(versionPath, itemPath) != 0, KtErr::kIoError, "Cloud: cannot put \"%s\" in place", versionPath);
  return 0;
}

KtErrorCode KtCloudContainer::removeOtherVersions(const char* itemPath) {
  KT_FAIL_IF(relativePath(itemPath).empty(), KtErr::kInvalid, "Cloud: \"%s\" is not in the container", itemPath);
  KtErrorCode code = 0;
  // One failed removal doesn't stop the others; the code returned is that of the last failure.
  for (const std::string& version : conflictVersions(itemPath))
    if (unlink(version.c_str()) != 0) code = KT_FAIL(KtErr::kIoError, "Cloud: cannot remove \"%s\"", version.c_str());
  (void)rmdir((std::string(itemPath) + ".versions").c_str());
  return code;
}

KtErrorCode KtCloudContainer::markConflictsResolved(const char* itemPath) {
  const std::string rel = relativePath(itemPath);
  KT_FAIL_IF(rel.empty(), KtErr::kInvalid, "Cloud: \"%s\" is not in the container", itemPath);
  std::vector<StateLine> state;
  (void)loadState(state);
  // The state file is rewritten only if a flag really changed; the version files aren't touched
  // here.
  bool changed = false;
  for (StateLine& line : state)
    if (line.path == rel && line.conflicts) line.conflicts = false, changed = true;
  return changed ? saveState(state) : 0;
}
