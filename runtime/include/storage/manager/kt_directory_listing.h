// The result of a directory listing: file names and directory names, each list sorted by
// byte order and free of duplicates.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;

class KtDirectoryListing {
public:
  static constexpr uint32_t kNameCapacity = 1024;

  explicit KtDirectoryListing(KtIAllocPool* heap);
  ~KtDirectoryListing();
  KtDirectoryListing(const KtDirectoryListing&) = delete;
  KtDirectoryListing& operator=(const KtDirectoryListing&) = delete;

  // Nothing when an equal name is already there; 12 when the list cannot grow, 63 when the name
  // does not fit a 1024-character string.
  [[nodiscard]] KtErrorCode addFile(const char* name) { return m_files.add(m_heap, name); }
  [[nodiscard]] KtErrorCode addDirectory(const char* name) { return m_directories.add(m_heap, name); }
  void clear();

  uint32_t fileCount() const { return m_files.count; }
  uint32_t directoryCount() const { return m_directories.count; }
  const char* file(uint32_t index) const { return m_files.names[index].text; }
  const char* directory(uint32_t index) const { return m_directories.names[index].text; }
  bool isEmpty() const { return m_files.count == 0 && m_directories.count == 0; }

private:
  // Plain buffers, so a sorted insert can move them as bytes.
  struct Name {
    char text[kNameCapacity];
  };
  // Names kept sorted, so an add is one binary search and one move.
  struct List {
    Name* names = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    [[nodiscard]] KtErrorCode add(KtIAllocPool* heap, const char* name);
    void release(KtIAllocPool* heap);
  };

  KtIAllocPool* m_heap;
  List m_files;
  List m_directories;
};
