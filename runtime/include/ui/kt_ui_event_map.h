// The UI's named events ("RaceFinished", "BootComplete" ...) and the callbacks listening to each,
// kept in the order they were added. Used on the UI module's thread only.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <cstdint>

class KtIUIServices;

class KtUIEventMap {
public:
  // Called with the event's one argument.
  using Handler = KtDelegate<void(void*)>;
  using Handlers = KtVector<Handler>;
  // Names are cut to this many characters: names that agree that far are one event.
  static constexpr uint32_t kMaxName = 31;

  explicit KtUIEventMap(KtIUIServices* provider);
  ~KtUIEventMap() { clear(); }
  KtUIEventMap(const KtUIEventMap&) = delete;
  KtUIEventMap& operator=(const KtUIEventMap&) = delete;

  // Appends a copy (the same handler added twice is called twice). 12 when the event's entry
  // cannot be made; a full list that cannot grow records 12, stores nothing and answers 0.
  [[nodiscard]] KtErrorCode add(const char* name, const Handler& handler);
  // Removes the first equal handler. 88 for an event never added to; 0 with 2 recorded when the
  // handler is not there. An event's entry stays, even when empty.
  [[nodiscard]] KtErrorCode remove(const char* name, const Handler& handler);
  // The event's handlers, or null when the name was never added to.
  Handlers* findHandlers(const char* name);
  // Calls each handler of the event in order with argument; the number called.
  uint32_t fire(const char* name, void* argument);
  // Frees every entry and empties the map.
  void clear();
  uint32_t count() const { return m_map.count(); }

private:
  struct Entry;
  Entry* findEntry(const char* name);

  KtIUIServices* m_provider;
  KtHashMap<const char*, Entry*> m_map;
};
