// The application's entry points for the platform shell, over the engine's own application
// object and its two task objects.
#include "base/app/kt_app_tasks.h"
#include "base/app/kt_application.h"

namespace {
int g_argc = 0;
const char* const* g_argv = nullptr;

// The tasks are made before the application and so outlive it, as start-up expects.
struct EngineObjects {
  KtUpdateTask updateTask;
  KtRenderTask renderTask;
  KtApplication application;
};

EngineObjects* g_engine = nullptr;

EngineObjects& engine() {
  if (g_engine == nullptr) g_engine = new EngineObjects;
  return *g_engine;
}
} // namespace

KtApplication& ktEngineApplication() { return engine().application; }

void ktApplicationShutdown() {
  delete g_engine;
  g_engine = nullptr;
}

void ktApplicationSetArguments(int argc, const char* const* argv) {
  g_argc = argc;
  g_argv = argv;
}

[[nodiscard]] KtErrorCode ktApplicationInitialise() {
  EngineObjects& objects = engine();
  return objects.application.initialise(&objects.updateTask, &objects.renderTask, g_argc, g_argv);
}

int32_t ktApplicationTick(int32_t render) { return engine().application.tick(render); }
void ktApplicationLifecycleEvent(int32_t code) { engine().application.lifecycleEvent(code); }
void ktApplicationDefaultsChanged() { engine().application.defaultsChanged(); }
void ktApplicationOpenUrl(const char* url) { engine().application.openUrl(url); }
void ktApplicationScreenChanged(int32_t externalDisplay) { engine().application.screenChanged(externalDisplay); }
void ktApplicationMemoryWarning() { engine().application.memoryWarning(); }
void ktApplicationSetLaunchNotification(const char* text) { KtApplication::setLaunchNotification(text); }
void ktApplicationSetRemoteNotification(const char* text) { KtApplication::setRemoteNotification(text); }
