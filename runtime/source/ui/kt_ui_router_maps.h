// The router's maps of links and element sets: a record made for a key and listed, or none.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/core/kt_error.h"
#include "base/core/memory/kt_pool_new.h"

#include <cstdint>

namespace ktui {
// A new T(args) listed under key; null (reported) when there is no memory or the map refuses,
// since a record outside the map could never be found or freed.
template <class T, class... Args>
T* makeListed(KtHashMap<uint32_t, T*>& map, KtIAllocPool* allocator, uint32_t key, const char* what, Args... args) {
  T* made = ktPoolNew<T>(allocator, args...);
  if (made == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "UI signals: no %s for %u", what, key);
    return nullptr;
  }
  if (KtErrorCode code = map.insert(key, made)) {
    ktPoolDelete(allocator, made);
    (void)KT_FAIL(code, "UI signals: %s of %u not registered", what, key);
    return nullptr;
  }
  return made;
}
} // namespace ktui
