// The save file "SaveGame.dat" in its folder, read whole and replaced only by a complete write;
// beside it the previous good save, damaged saves kept aside, and the lock of the run that saves.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class SaveGameFile {
public:
  enum Copy : uint8_t { kLatest = 0, kBackup = 1 };

  // Makes the folder with its parents when missing; a folder that cannot be had leaves the
  // path empty, and every file operation then fails. With lock it takes the folder's lock when it
  // can (the save service's file; copies made to read or write once do not).
  explicit SaveGameFile(const char* folder, bool lock = false);
  ~SaveGameFile();
  SaveGameFile(const SaveGameFile&) = delete;
  SaveGameFile& operator=(const SaveGameFile&) = delete;

  const char* path() const { return m_path; }
  const char* backupPath() const { return m_backup; }
  // True when another run holds the folder's lock: that run saves, this one must not.
  bool isInUse() const { return m_inUse; }
  // The file's size rounded up to 4096, 0 when it cannot be opened.
  uint32_t size() const;
  // Up to inOutLength bytes from the start of the copy; the count read out. 2 when there is none.
  [[nodiscard]] KtErrorCode read(uint8_t* buffer, uint32_t& inOutLength, Copy copy = kLatest) const;
  // Writes a temporary file beside the save, syncs it, renames it over the save and syncs the
  // folder: a crash at any moment leaves the old save or the new one, never a torn one. With
  // keepBackup the save being replaced (known good) first becomes the backup.
  [[nodiscard]] KtErrorCode write(const uint8_t* data, uint32_t length, bool keepBackup = false) const;
  // Renames a copy that cannot be read to "<name>.bad" (".bad2", ... when taken), so no later
  // write replaces it; the new name in aside. An error when the copy stays where it was.
  [[nodiscard]] KtErrorCode moveAside(Copy copy, char* aside, uint32_t asideSize) const;

private:
  const char* pathOf(Copy copy) const { return copy == kBackup ? m_backup : m_path; }

  char m_path[1024] = {};
  char m_backup[1024] = {};
  char m_folder[1024] = {};
  int m_lock = -1;
  bool m_inUse = false;
};
