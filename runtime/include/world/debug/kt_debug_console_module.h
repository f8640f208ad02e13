// The module "DebugConsole": sets up the process-wide debug console over its own pool before
// the other modules register their commands, adds "memsnap", and shuts the console down.
// The module "DebugDraw" only takes its pool.
#pragma once

#include "base/module/kt_module.h"

class KtApplicationModule;
class KtCoreRendererModule;
class KtIAllocPool;
class KtMemoryMapManager;

class KtDebugConsoleModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  KtDebugConsoleModule() = default;
  ~KtDebugConsoleModule() override;
  // "Application" and "CoreRenderer" required: 22 otherwise.
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // "VYR_DEBUG_CONSOLE" of "APPLICATION" (14 without it), then the console with its settings
  // (its failure returned; a console already running is taken as it is, its commands cleared).
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode shutdown() override;
  // Draws the console while it is open (through the developer text's target).
  [[nodiscard]] KtErrorCode updateStep(const KtFrameTime& time) override;

  // The marker "snap:" + name (at most 127 characters) for the allocation tracker.
  static void formatSnapMarker(const char* name, char* out, uint32_t capacity);

private:
  KtIAllocPool* m_pool = nullptr;
  KtApplicationModule* m_application = nullptr;
  KtCoreRendererModule* m_coreRenderer = nullptr;
  KtMemoryMapManager* m_memoryMaps = nullptr;
  bool m_ownsConsole = false;
};

class KtDebugDrawModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // "VYR_APPLICATION" of "APPLICATION"; 14 without it.
  [[nodiscard]] KtErrorCode initialise() override;

private:
  KtIAllocPool* m_pool = nullptr;
  KtApplicationModule* m_application = nullptr;
  KtCoreRendererModule* m_coreRenderer = nullptr;
};

// "Application" and "CoreRenderer" of their classes for the debug modules; 22 otherwise.
[[nodiscard]] KtErrorCode ktResolveDebugModule(KtModuleSystem* system, const char* who, KtApplicationModule*& application,
                                               KtCoreRendererModule*& coreRenderer);
// A pool of the "APPLICATION" map, or null.
KtIAllocPool* ktFindApplicationPool(KtApplicationModule* application, const char* name);
