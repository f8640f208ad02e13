// The names of the debug-draw groups the developer switched off from the console ("ddenable"),
// which the graphics area forwards here.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/core/kt_string_ref.h"
#include "base/sync/kt_mutex.h"

class KtDebugDrawGroups {
public:
  static constexpr uint32_t kMaxGroups = 1024;
  using Name = KtFixedString<32>;

  // The process-wide registry, made on first use and destroyed at exit.
  static KtDebugDrawGroups& instance();

  explicit KtDebugDrawGroups(KtIAllocPool* pool);
  KtDebugDrawGroups(const KtDebugDrawGroups&) = delete;
  KtDebugDrawGroups& operator=(const KtDebugDrawGroups&) = delete;

  // Removes every entry equal to name; always answers (and records) 2, the end of its scan.
  [[nodiscard]] KtErrorCode enableGroup(const char* name);
  // Removes every entry equal to name, then appends it once; 12 when the list cannot grow.
  [[nodiscard]] KtErrorCode disableGroup(const char* name);
  bool isDisabled(const char* name);
  uint32_t disabledCount();

private:
  bool removeAll(const char* name);

  KtMutex m_mutex;
  KtVector<Name> m_disabled;
};
