// The engine's main: reads the command line, registers the platform's hooks with the engine,
// runs the shell's application loop over the application's entry points and reports the run.
#include "platform/ios/kt_engine_main.h"

#include "base/app/kt_application.h"
#include "base/app/kt_gfx_system.h"
#include "base/core/kt_clock.h"
#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "base/core/kt_path.h"
#include "base/core/kt_string.h"
#include "base/debug/kt_debug_console.h"
#include "base/thread/kt_thread.h"
#include "platform/host/kt_device.h"
#include "platform/host/kt_gl_context.h"
#include "platform/host/kt_host_event.h"
#include "platform/ios/kt_gfx_ios.h"
#include "platform/ios/vyr_app_delegate.h"
#include "platform/ios/vyr_application.h"
#include "platform/ios/vyr_view_controller.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

namespace {

const char kUsage[] =
    "usage: kova [--log] [--frames N] [--fps X] [--gl egl|null] [--gfx gles|null] [--machine NAME]\n"
    "            [--event LINE]... [--console] [--documents DIR] [--resources DIR]\n";

std::atomic<VyrApplication*> g_running{nullptr};
// The process's context, which the "Update Task" thread's own context shares objects with.
std::atomic<KtGlContext*> g_mainContext{nullptr};
thread_local KtGlContext* t_threadContext = nullptr;

void attachThreadContext() {
  KtGlContext* main = g_mainContext.load();
  if (main == nullptr) return;
  if (main->createShared(t_threadContext) != 0 || t_threadContext->makeCurrent() != 0) {
    // The thread goes on without GL; nothing it runs draws yet.
    KtLog::outputArgs("PLATFORM", "Update Task: no shared OpenGL ES context\n");
    delete t_threadContext;
    t_threadContext = nullptr;
    return;
  }
  KtLog::outputArgs("PLATFORM", "Update Task: shared OpenGL ES %d context\n", t_threadContext->apiVersion());
}

void detachThreadContext() {
  if (t_threadContext == nullptr) return;
  (void)t_threadContext->host().makeCurrent(nullptr);
  delete t_threadContext;
  t_threadContext = nullptr;
}

// The application's entry points in the shell's form.
KtApplicationEntries applicationEntries() {
  KtApplicationEntries e;
  e.initialise = [](void*) { return ktApplicationInitialise(); };
  e.tick = [](void*, int render) { (void)ktApplicationTick(render); };
  e.lifecycleEvent = [](void*, int code) { ktApplicationLifecycleEvent(code); };
  e.defaultsChanged = [](void*) { ktApplicationDefaultsChanged(); };
  e.openUrl = [](void*, const char* url) { ktApplicationOpenUrl(url); };
  e.screenChanged = [](void*, int flag) { ktApplicationScreenChanged(flag); };
  e.memoryWarning = [](void*) { ktApplicationMemoryWarning(); };
  e.setLaunchNotification = [](void*, const char* text) { ktApplicationSetLaunchNotification(text); };
  e.setRemoteNotification = [](void*, const char* text) { ktApplicationSetRemoteNotification(text); };
  return e;
}

int32_t deviceTier() { return KtDevice::getInfo()->tier; }

// "event LINE": a platform event from the console, as --event gives one on the command line.
int consoleEvent(const KtConsoleArgs&, const char* line) {
  if (KtErrorCode rc = ktEnginePostEvent(line); rc != 0) KtDebugConsole::instance().print("event refused (code %d)\n", rc);
  return 0;
}

// Console lines read between frames without blocking the loop; the end of input ends a run
// that has no frame count.
struct ConsoleInput {
  VyrApplication* application = nullptr;
  KtConsoleLineReader* reader = nullptr;
  int fd = -1;
  bool stopAtEnd = false;
  bool registered = false;

  static void poll(void* user) {
    auto* self = static_cast<ConsoleInput*>(user);
    KtDebugConsole& console = KtDebugConsole::instance();
    // The application sets the console up (and clears its commands) during the first frame.
    if (!console.isInitialised()) return;
    if (!self->registered) {
      self->registered = true;
      console.setOpen(true);
      if (console.registerFunctionCommand("event", "Deliver a platform event", "%s<event line>", &consoleEvent) != 0)
        KtLog::outputArgs("PLATFORM", "the console's \"event\" command is missing\n");
    }
    while (self->fd >= 0) {
      pollfd ready{self->fd, POLLIN, 0};
      if (::poll(&ready, 1, 0) <= 0) return;
      char buffer[512];
      const ssize_t n = read(self->fd, buffer, sizeof(buffer));
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        self->reader->feed(buffer, static_cast<size_t>(n));
        continue;
      }
      self->reader->finish();
      self->fd = -1;
      if (self->stopAtEnd) self->application->stop();
    }
  }
};

[[nodiscard]] KtErrorCode parseCount(const char* text, uint64_t& out) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (text[0] < '0' || text[0] > '9' || *end != 0 || errno != 0) return KtErr::kInvalid;
  out = value;
  return 0;
}

[[nodiscard]] KtErrorCode parseRate(const char* text, double& out) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != 0 || !std::isfinite(value) || value < 0.0 || value > 1000.0) return KtErr::kInvalid;
  out = value;
  return 0;
}

// One option of the command line; value is null for options without one.
struct Option {
  const char* name;
  bool takesValue;
  KtErrorCode (*apply)(KtEngineOptions& options, const char* value);
};

const Option kOptions[] = {
    {"--log", false, [](KtEngineOptions& o, const char*) { return o.log = true, 0; }},
    {"--frames", true, [](KtEngineOptions& o, const char* v) { return parseCount(v, o.frames); }},
    {"--fps", true, [](KtEngineOptions& o, const char* v) { return parseRate(v, o.fps); }},
    {"--gl", true, [](KtEngineOptions& o, const char* v) { return o.gl = v, 0; }},
    {"--gfx", true, [](KtEngineOptions& o, const char* v) { return o.gfx = v, 0; }},
    {"--machine", true, [](KtEngineOptions& o, const char* v) { return o.machine = v, 0; }},
    {"--event", true,
     [](KtEngineOptions& o, const char* v) {
       // A bad line is refused here, before anything starts (the parser logs why).
       KtHostEvent event;
       if (KtErrorCode rc = KtHostEvent::parse(v, KtString::length(v), event); rc != 0) return rc;
       if (o.eventCount >= KtEngineOptions::kMaxEvents) return KtErr::kNoRoom;
       o.events[o.eventCount++] = v;
       return KtErrorCode(0);
     }},
    {"--console", false, [](KtEngineOptions& o, const char*) { return o.consoleFd = STDIN_FILENO, 0; }},
    {"--documents", true, [](KtEngineOptions&, const char* v) { return KtPath::setDocumentsFolder(v); }},
    {"--resources", true, [](KtEngineOptions&, const char* v) { return KtPath::setBundleResourcesFolder(v); }},
};

} // namespace

[[nodiscard]] KtErrorCode ktEngineParseOptions(int argc, const char* const* argv, KtEngineOptions& out) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const Option* option = nullptr;
    for (const Option& candidate : kOptions) {
      if (KtString::compare(arg, candidate.name) == 0) option = &candidate;
    }
    if (option == nullptr || (option->takesValue && i + 1 >= argc)) {
      fprintf(stderr, "kova: unknown or incomplete option '%s' (code %d)\n%s", arg, KtErr::kInvalid, kUsage);
      return KtErr::kInvalid;
    }
    const char* value = option->takesValue ? argv[++i] : nullptr;
    if (KtErrorCode rc = option->apply(out, value); rc != 0) {
      fprintf(stderr, "kova: option '%s %s' refused (code %d)\n", arg, value != nullptr ? value : "", rc);
      return rc;
    }
  }
  return 0;
}

[[nodiscard]] KtErrorCode ktEnginePostEvent(const char* line) {
  VyrApplication* application = g_running.load();
  if (application == nullptr) return KtError::setLast(KtErr::kNotSetUp);
  return application->postEvent(line);
}

[[nodiscard]] KtErrorCode ktEngineRun(const KtEngineOptions& options, KtEngineRunResult* result) {
  if (options.machine != nullptr) KtDevice::setMachineNameOverride(options.machine);
  if (KtErrorCode rc = KtGfxIOS::selectDevice(options.gfx); rc != 0) return rc;
  KtApplication::setTierQuery(&deviceTier);
  KtGfxIOS::install();
  // Each run starts a fresh engine on its first frame.
  VyrViewController::resetEngineInitialised();

  KtHostConfig config;
  config.gl = options.gl;
  // The view ticks every second display refresh: X frames a second need a 2X Hz display.
  if (options.fps > 0.0) config.displayPeriodNs = static_cast<uint64_t>(1e9 / (options.fps * 2.0));
  VyrApplication application;
  if (KtErrorCode rc = application.start(config, applicationEntries(), options.fps == 0.0); rc != 0) {
    KtLog::outputArgs("ENGINE", "The shell did not start (code %d)\n", rc);
    return rc;
  }
  for (int i = 0; i < options.eventCount; ++i) {
    if (KtErrorCode rc = application.postEvent(options.events[i]); rc != 0) {
      application.terminate();
      ktApplicationShutdown();
      return rc;
    }
  }
  KtConsoleLineReader reader(KtDebugConsole::instance());
  ConsoleInput console{&application, &reader, options.consoleFd, options.frames == 0};
  if (options.consoleFd >= 0) application.setFrameHook(&ConsoleInput::poll, &console);
  g_running = &application;
  g_mainContext = application.delegate()->context();
  KtThread::setContextHooks(&attachThreadContext, &detachThreadContext);
  const uint64_t begin = KtClock::ticks();
  const uint64_t frames = application.run(options.frames);
  application.setFrameHook(nullptr, nullptr);
  const uint64_t elapsed = KtClock::ticks() - begin;
  g_running = nullptr;
  // The engine goes while the GL context it shares is still there.
  application.notifyTermination();
  ktApplicationShutdown();
  KtThread::setContextHooks(nullptr, nullptr);
  g_mainContext = nullptr;
  application.terminate();
  const double meanMs = frames != 0 ? static_cast<double>(elapsed) / static_cast<double>(frames) / 1e6 : 0.0;
  KtLog::outputArgs("ENGINE", "Ran %" PRIu64 " frames, mean frame time %.3f ms\n", frames, meanMs);
  if (result != nullptr) {
    result->frames = frames;
    result->elapsedNs = elapsed;
  }
  return 0;
}

int ktEngineMain(int argc, char** argv) {
  KtEngineOptions options;
  if (KtErrorCode rc = ktEngineParseOptions(argc, argv, options); rc != 0) return rc;
  // Console replies go through the log: without a sink they would go nowhere.
  if (options.log || (options.consoleFd >= 0 && !KtLog::hasSink())) KtLog::setSink(KtLog::stderrSink);
  ktApplicationSetArguments(argc, argv);
  return ktEngineRun(options, nullptr);
}
