// The save file "SaveGame.dat" in its folder, read whole and replaced only by a complete write.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class SaveGameFile {
public:
  // Makes the folder with its parents when missing; a folder that cannot be had leaves the
  // path empty, and every file operation then fails.
  explicit SaveGameFile(const char* folder);
  const char* path() const { return m_path; }
  // The file's size rounded up to 4096, 0 when it cannot be opened.
  uint32_t size() const;
  // Up to inOutLength bytes from the start; the count read out. 2 when there is no file.
  [[nodiscard]] KtErrorCode read(uint8_t* buffer, uint32_t& inOutLength) const;
  // Writes a temporary file beside the save, syncs it, renames it over the save and syncs the
  // folder: a crash at any moment leaves the old save or the new one, never a torn one.
  [[nodiscard]] KtErrorCode write(const uint8_t* data, uint32_t length) const;

private:
  char m_path[1024] = {};
  char m_folder[1024] = {};
};
