// The graphics system as start-up sees it, for engine-core tests that run without the graphics
// area: made in the pool start-up chooses, initialised, destroyed. Installed for its lifetime.
#pragma once

#include "base/app/kt_application.h"
#include "base/app/kt_igfx_system.h"
#include "base/core/memory/kt_pool_new.h"

class KtStubGfxSystem final : public KtIGfxSystem {
public:
  explicit KtStubGfxSystem(KtIAllocPool* pool) : pool(pool) {}
  [[nodiscard]] KtErrorCode initialise(const KtGfxSettings&) override { return 0; }
  [[nodiscard]] KtErrorCode shutdown() override { return 0; }
  [[nodiscard]] KtErrorCode update() override { return 0; }
  [[nodiscard]] KtErrorCode present() override { return 0; }
  void destroy() override { ktPoolDelete(pool, this); }

  KtIAllocPool* pool;
};

// A graphics system that only answers its display 0's size (width x height, which the UI's
// canvas and touch mapping read); owned by the test, nothing to destroy.
class KtSizedDisplayGfxSystem final : public KtIGfxSystem {
public:
  [[nodiscard]] KtErrorCode initialise(const KtGfxSettings&) override { return 0; }
  [[nodiscard]] KtErrorCode shutdown() override { return 0; }
  [[nodiscard]] KtErrorCode update() override { return 0; }
  [[nodiscard]] KtErrorCode present() override { return 0; }
  void destroy() override {}
  bool getDisplaySize(uint32_t display, int32_t& w, int32_t& h) override {
    w = width, h = height;
    return display == 0;
  }
  int32_t width = 1280, height = 720;
};

// Installs the stub as the graphics area beside the areas already installed; restores them after.
struct KtStubGfxInstall final : KtIGfxArea {
  KtStubGfxInstall() : previous(KtApplication::areas()) {
    KtEngineAreas areas = previous;
    areas.gfx = this;
    KtApplication::installAreas(areas);
  }
  ~KtStubGfxInstall() { KtApplication::installAreas(previous); }
  KtIGfxSystem* createSystem(KtIAllocPool& pool) override { return ktPoolNew<KtStubGfxSystem>(&pool, &pool); }
  KtErrorCode switchDebugDrawGroup(const char*, bool) override { return 0; }

  KtEngineAreas previous;
};
