// Race systems not built yet: each carries its name and type record and does nothing. The
// program installs the maker of the one GameModule lists; the ghost system has no instance.
#pragma once

#include "base/containers/kt_vector.h"
#include "framework/game_stand_in_systems.h"

class KtIAllocPool;

// The ghost kart's race system: a registered type of which no instance is made. Its two
// operations keep an owner's list of objects (the driver animation registers with its owner).
class RaceSystemGhost : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  RaceSystemGhost() { runWhenPaused = 0; }
  // Appends object; 12 when the list cannot grow; nothing for an owner without a list.
  template <class T>
  static KtErrorCode addObject(KtVector<T*>* list, T* object) {
    if (list == nullptr) return 0;
    return list->append(object) != 0 ? KtErr::kNoMemory : 0;
  }
  // Removes object, the others keeping their order; 2 when it is not listed.
  template <class T>
  static KtErrorCode removeObject(KtVector<T*>* list, T* object) {
    for (uint32_t i = 0; list != nullptr && i < list->count(); ++i)
      if ((*list)[i] == object) return list->remove(i), 0;
    return KtErr::kNotFound;
  }
};
