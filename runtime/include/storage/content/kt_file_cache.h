// The process-wide file cache; on this platform it keeps no copies and finds nothing.
#pragma once

#include "base/core/kt_string_ref.h"

#include <cstdint>

class KtFileCache {
public:
  static KtFileCache& instance();

  void reset() {}
  void setWrappedFileOpen(bool open) { (void)open; }
  void setChangeCallback(void (*callback)(void*), void* context) { (void)callback, (void)context; }
  void notify(int32_t kind, const char* path) { (void)kind, (void)path; }
  // 0: not cached.
  int lookup(const char* path, char* outPath, uint32_t capacity) {
    (void)path, (void)outPath, (void)capacity;
    return 0;
  }
  bool isEnabled() const { return m_enabled != 0; }
  int32_t getKind() const { return m_kind; }

private:
  KtFileCache() = default;
  uint32_t m_enabled = 0;
  uint32_t m_counters[2] = {0, 0};
  int32_t m_kind = 2;
  uint32_t m_flag = 1;
  KtFixedString<1024> m_path;
  uint32_t m_words[2] = {0, 0};
};
