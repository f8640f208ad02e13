// The platform's cloud document container as the save's cloud copy uses it. "folder" keeps the
// container in a folder named by the configuration: its items are the files of a name at the
// root and one folder down, an item's unresolved conflict versions are the files of the folder
// "<item>.versions", and the items' transfer flags (downloaded, uploaded, in conflict) live in
// the state file "cloud_state.txt" of the container, one line an item:
//   SaveGame.dat downloaded=1 uploaded=0 conflicts=1
// An item without a line is settled (downloaded, uploaded, no conflict); a line may name an item
// whose file is not there yet (not downloaded). "null" has no container and no account.
#pragma once

#include "base/core/kt_error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct KtCloudItem {
  std::string path;  // the item's file
  bool downloaded = true;
  bool uploaded = true;
  bool hasConflicts = false;
};

class KtCloudContainer {
public:
  static constexpr const char* kStateFileName = "cloud_state.txt";
  static constexpr size_t kMaxStateBytes = 16 * 1024;
  static constexpr uint32_t kMaxStateLines = 32;
  static constexpr uint32_t kMaxItems = 16;
  static constexpr uint32_t kMaxVersions = 16;
  // The conflict screen's scripted answers: a row from 0, or these.
  static constexpr int32_t kChoiceCancel = -1;
  static constexpr int32_t kChoiceNone = -2;  // the screen waits for the player

  // "folder" (with the container's folder and the account's identity token) or "null"; null
  // for an unknown name. The caller owns the result.
  static KtCloudContainer* create(const char* name, const char* folder, const char* identity);
  ~KtCloudContainer() = default;
  KtCloudContainer(const KtCloudContainer&) = delete;
  KtCloudContainer& operator=(const KtCloudContainer&) = delete;

  // The signed-in account's token; empty when nobody is signed in to the cloud.
  const std::string& identityToken() const { return m_identity; }
  // Another account signed in (the console's and tests' stand-in for the player).
  void setIdentityToken(const char* token) { m_identity = token != nullptr ? token : ""; }
  // The container's folder, empty when there is none.
  const std::string& containerPath() const { return m_folder; }

  // The items of the file name, root first, then the folders in name order, at most kMaxItems.
  // A bad state file is logged and counts as empty.
  std::vector<KtCloudItem> query(const char* name);
  // The platform starts bringing the item down; the stand-in only counts.
  void startDownloading(const char* path) { (void)path, ++downloadRequests; }
  // The files of "<item>.versions", in name order, at most kMaxVersions.
  std::vector<std::string> conflictVersions(const char* itemPath) const;
  // The version becomes the item (renamed over it, so the item is never missing).
  [[nodiscard]] KtErrorCode replaceWithVersion(const char* itemPath, const char* versionPath);
  // Removes every version of the item but the item itself.
  [[nodiscard]] KtErrorCode removeOtherVersions(const char* itemPath);
  // The item's conflict flag cleared in the state file.
  [[nodiscard]] KtErrorCode markConflictsResolved(const char* itemPath);

  // Parses state text into the flags of relative paths. Lines: a path, then "downloaded=",
  // "uploaded=" and "conflicts=" with 0 or 1, in any order; '#' starts a comment line. A bad
  // line is logged and skipped (22); lines past kMaxStateLines are dropped (12).
  struct StateLine {
    std::string path;
    bool downloaded = true, uploaded = true, conflicts = false;
  };
  [[nodiscard]] static KtErrorCode parseState(const char* text, size_t length, std::vector<StateLine>& out);

  // The conflict screen's answer: a row, kChoiceCancel, or kChoiceNone (the default).
  int32_t conflictChoice = kChoiceNone;
  uint32_t downloadRequests = 0;

private:
  KtCloudContainer(const char* folder, const char* identity);
  [[nodiscard]] KtErrorCode loadState(std::vector<StateLine>& out) const;
  [[nodiscard]] KtErrorCode saveState(const std::vector<StateLine>& lines) const;
  // The item's path relative to the container; empty when it lies outside.
  std::string relativePath(const char* itemPath) const;

  std::string m_folder;
  std::string m_identity;
};
