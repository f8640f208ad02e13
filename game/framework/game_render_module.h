// The game's second engine module: a place for game code to run per-frame work on the thread
// of the module list it is placed in. Callbacks get the frame's game delta (0 while paused).
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "base/module/kt_module.h"
#include "base/sync/kt_mutex.h"

class KtApplicationModule;
class KtIAllocPool;
class KtCoreRendererModule;
class KtRendererModule;

class GameRenderModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  using FrameCallback = KtDelegate<void(float)>;

  // Becomes the process's game render module.
  GameRenderModule();
  ~GameRenderModule() override;
  static GameRenderModule* getInstance();

  // "Application", "CoreRenderer" and "RendererModule"; 22 at the first missing or mistyped.
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // Takes the heap ("UPDATE_TASK" of "UPDATE") and creates the empty callback list.
  [[nodiscard]] KtErrorCode initialise() override;
  // Calls every callback by position, reading the length again after each call, so a callback
  // that removes itself moves the later ones up while the pass goes on.
  [[nodiscard]] KtErrorCode updateStep(const KtFrameTime& time) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // Either thread may add or remove while the main thread calls the list.
  // 1 when appended; 0 before initialise or when the list cannot grow (12 reported).
  int32_t addFrameCallback(const FrameCallback& callback);
  // 1 when the first equal registration was removed; 0 with 2 reported when none is equal.
  int32_t removeFrameCallback(const FrameCallback& callback);
  uint32_t getFrameCallbackCount() const;

  KtApplicationModule* getApplicationModule() const { return m_application; }
  KtCoreRendererModule* getCoreRendererModule() const { return m_coreRenderer; }
  KtRendererModule* getRendererModule() const { return m_renderer; }

private:
  KtApplicationModule* m_application = nullptr;
  KtCoreRendererModule* m_coreRenderer = nullptr;
  KtRendererModule* m_renderer = nullptr;
  KtIAllocPool* m_heap = nullptr;
  KtVector<FrameCallback>* m_frameCallbacks = nullptr;
  mutable KtMutex m_callbacksMutex;
};
