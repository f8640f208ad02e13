// The areas above the core that the application drives through small typed interfaces. The
// program's start installs the areas it links (KtApplication::installAreas); an area left out
// stays null and its part of start-up and of the tick is skipped.
#pragma once

#include "base/core/kt_error.h"

class KtApplicationModule;
class KtConfigStore;
class KtDnetConnection;
class KtIAllocPool;
class KtIGfxSystem;
class KtMemoryTracker;

// The storage system as the "Application" module drives it, one per module.
class KtIStorageSystem {
public:
  virtual ~KtIStorageSystem() = default;
  [[nodiscard]] virtual KtErrorCode initialise(KtApplicationModule& module) = 0;
  [[nodiscard]] virtual KtErrorCode update() = 0;
  [[nodiscard]] virtual KtErrorCode shutdown() = 0;
};

// The storage area: makes the storage system of each "Application" module.
class KtIStorageArea {
public:
  // A storage system constructed in pool; null when the pool refuses.
  virtual KtIStorageSystem* createSystem(KtIAllocPool& pool) = 0;

protected:
  ~KtIStorageArea() = default;
};

// The developer tools' part of start-up (allocation tracker, trace output) and of the tick.
class KtIDevtoolsArea {
public:
  // The allocation tracker in pool with the configuration's settings; null when pool refuses.
  virtual KtMemoryTracker* createTracker(KtIAllocPool& pool, KtConfigStore* config,
                                         KtDnetConnection* connection) = 0;
  virtual void destroyTracker(KtMemoryTracker* tracker, KtIAllocPool& pool) = 0;
  // The trace output's set-up, and its per-frame look at the host link's state.
  [[nodiscard]] virtual KtErrorCode initialiseTrace(KtIAllocPool& pool, KtDnetConnection* connection,
                                                    KtConfigStore* config) = 0;
  virtual void pollTrace() = 0;

protected:
  ~KtIDevtoolsArea() = default;
};

// The graphics area: makes the application's graphics system (KtIGfxSystem) at start-up.
class KtIGfxArea {
public:
  // The system in pool, which it gives its memory back to on destroy; null when pool refuses.
  virtual KtIGfxSystem* createSystem(KtIAllocPool& pool) = 0;
  // The "ddenable" console command: switches a debug-draw group on or off; switching one on
  // always answers 2.
  [[nodiscard]] virtual KtErrorCode switchDebugDrawGroup(const char* name, bool on) = 0;

protected:
  ~KtIGfxArea() = default;
};

// One typed pointer per installable area; a new area joins here the same way: an interface in
// base/app, its implementation in the area, installed by the program's start.
struct KtEngineAreas {
  KtIStorageArea* storage = nullptr;
  KtIDevtoolsArea* devtools = nullptr;
  KtIGfxArea* gfx = nullptr;
};
