// The process-wide registry of the platform's system-event objects: the system-events module
// starts it with its pool and shuts it down; whatever it owns goes with it. This platform
// raises no system events, so its configuration and update have nothing to do.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;
template <class T>
class KtVector;

class KtSystemEventRegistry {
public:
  // What the registry owns: made from its pool, destroyed and freed by its shutdown.
  class Object {
  public:
    virtual ~Object() = default;
  };

  static KtSystemEventRegistry& instance();
  KtSystemEventRegistry() = default;
  // Runs shutdown.
  ~KtSystemEventRegistry();
  KtSystemEventRegistry(const KtSystemEventRegistry&) = delete;
  KtSystemEventRegistry& operator=(const KtSystemEventRegistry&) = delete;

  // Once initialised, again answers 0 and keeps the first pool; 12 when the owned list cannot
  // be made (nothing kept).
  [[nodiscard]] KtErrorCode initialise(KtIAllocPool* pool);
  // Destroys and frees every owned object and the list; the registry may be initialised again.
  void shutdown();
  // Takes an object made from the registry's pool; 2 before initialise, 12 when the list cannot
  // grow (the caller keeps the object then).
  [[nodiscard]] KtErrorCode adopt(Object* object);

  bool isInitialised() const { return m_initialised; }
  KtIAllocPool* getAllocator() const { return m_pool; }
  // The step, in seconds, its events would be timed by.
  double getTimeStep() const { return m_timeStep; }
  uint32_t getOwnedCount() const;

private:
  bool m_initialised = false;
  KtIAllocPool* m_pool = nullptr;
  double m_timeStep = 0.001;
  KtVector<Object*>* m_owned = nullptr;
};
