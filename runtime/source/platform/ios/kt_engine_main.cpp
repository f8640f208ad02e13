// The engine's main: reads the command line, registers the platform's hooks with the engine,
// runs the shell's application loop over the application's entry points and reports the run.
#include "platform/ios/kt_engine_main.h"

#include "base/app/kt_application.h"
#include "base/app/kt_igfx_system.h"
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
#include "platform/host/kt_touch_replay.h"
#include "platform/ios/kt_input_device_touch_responder.h"
#include "platform/ios/vyr_app_delegate.h"
#include "platform/ios/vyr_application.h"
#include "platform/ios/vyr_view_controller.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<VyrApplication*> g_running{nullptr};
// The first SIGINT, SIGTERM or SIGHUP ends the run after the current frame; a second one ends the
// process at once, as the default action would, unless the shutdown has begun.
std::atomic<int> g_stopSignal{0};
std::atomic<bool> g_shuttingDown{false};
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
  // the thread is ending; nothing left to report to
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
  if (KtErrorCode rc = ktEnginePostEvent(line); rc != 0)
    KtDebugConsole::instance().print("event refused (code %d: %s)\n", rc, KtError::text(rc));
  return 0;
}

// Console lines read between frames without blocking the loop; the end of input ends a run
// that has no frame count.
struct ConsoleInput {
  VyrApplication* application = nullptr;
  KtConsoleLineReader* reader = nullptr;
  int fd = -1;
  bool stopAtEnd = false;
  // Drawn open unless a recorded player's touches run: an open console keeps the game's pages
  // from reading touches, as the phone's does while a developer types.
  bool shown = true;
  bool registered = false;

  static void poll(void* user) {
    auto* self = static_cast<ConsoleInput*>(user);
    KtDebugConsole& console = KtDebugConsole::instance();
    // The application sets the console up (and clears its commands) during the first frame.
    if (!console.isInitialised()) return;
    if (!self->registered) {
      self->registered = true;
      console.setOpen(self->shown);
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

// Between frames: console lines, then the end of the run once the world has been told "exitNow"
// (the console's "exit"), as a stop signal ends it.
struct FramePass {
  VyrApplication* application = nullptr;
  ConsoleInput* console = nullptr;
  KtTouchReplay* replay = nullptr;

  static void run(void* user) {
    auto* self = static_cast<FramePass*>(user);
    if (self->console != nullptr) ConsoleInput::poll(self->console);
    // The recorded touches of the frame about to run, through the touch view as the platform's.
    KtInputDeviceTouchResponder* responder = KtInputDeviceTouchResponder::current();
    if (self->replay != nullptr && responder != nullptr) (void)self->replay->feed(self->application->frames(), *responder);
    // The signal is checked here too: one that came before the loop began is not lost.
    if (ktEngineApplication().exitRequested() || g_stopSignal.load() != 0) self->application->stop();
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
  // Below one frame a second a frame count would take days: a slip of the finger, not a rate.
  if (value != 0.0 && value < 1.0) return KtErr::kInvalid;
  out = value;
  return 0;
}

// "WxH", each side 64 to 4096 points: smaller leaves nothing of the UI legible, larger outgrows
// the software rasteriser's buffers.
[[nodiscard]] KtErrorCode parseScreen(const char* text, int32_t& width, int32_t& height) {
  char* end = nullptr;
  errno = 0;
  const long w = std::strtol(text, &end, 10);
  if (text[0] < '0' || text[0] > '9' || *end != 'x' || errno != 0) return KtErr::kInvalid;
  const char* second = end + 1;
  const long h = std::strtol(second, &end, 10);
  if (second[0] < '0' || second[0] > '9' || *end != 0 || errno != 0) return KtErr::kInvalid;
  if (w < 64 || w > 4096 || h < 64 || h > 4096) return KtErr::kInvalid;
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
  return 0;
}

[[nodiscard]] KtErrorCode oneOf(const char* text, const char* a, const char* b, const char*& out) {
  if (KtString::compare(text, a) != 0 && KtString::compare(text, b) != 0) return KtErr::kInvalid;
  out = text;
  return 0;
}

[[nodiscard]] KtErrorCode folder(const char* text, KtErrorCode (*set)(const char*)) {
  // An empty name would put the files at the filesystem's root.
  if (text[0] == 0) return KtErr::kInvalid;
  return set(text);
}

bool makeFolders(const char* path);

// The documents folder is made as soon as it is named, so the outputs named after it may lie
// inside it; one that cannot be made is reported once the run starts.
KtErrorCode takeDocuments(const char* text) {
  if (KtErrorCode code = folder(text, &KtPath::setDocumentsFolder)) return code;
  (void)makeFolders(KtPath::getDocumentsFolder());
  return 0;
}

// One option of the command line: its name, the name of its value (null: takes none), one
// line of help, the reason given when the value is refused, and what it sets.
struct Option {
  const char* name;
  const char* value;
  const char* help;
  const char* refusal;
  KtErrorCode (*apply)(KtEngineOptions& options, const char* value);
};

const Option kOptions[] = {
    {"--help", nullptr, "print this help and exit", "",
     [](KtEngineOptions& o, const char*) { return o.help = true, 0; }},
    {"-h", nullptr, "the same as --help", "", [](KtEngineOptions& o, const char*) { return o.help = true, 0; }},
    {"--log", nullptr, "write the engine's log to standard error", "",
     [](KtEngineOptions& o, const char*) { return o.log = true, 0; }},
    {"--log-frames", nullptr, "the log with its per-frame traces (sound kit, visibility, particles, input, dashboard)", "",
     [](KtEngineOptions& o, const char*) { return o.log = o.frameTraces = true, 0; }},
    {"--frames", "N", "stop after N frames and exit 0 (0: run until stopped)", "not a whole number of frames",
     [](KtEngineOptions& o, const char* v) { return parseCount(v, o.frames); }},
    {"--fps", "X", "frames a second, 30 by default (0: run free)", "not 0 or a rate from 1 to 1000",
     [](KtEngineOptions& o, const char* v) { return parseRate(v, o.fps); }},
    {"--fixed-step", nullptr, "every frame 1/60 s of game time, however long it takes (runs repeat)", "",
     [](KtEngineOptions& o, const char*) { return o.fixedStep = true, 0; }},
    {"--gl", "egl|null", "the GL host (null draws nothing)", "not egl or null",
     [](KtEngineOptions& o, const char* v) { return oneOf(v, "egl", "null", o.gl); }},
    {"--sound", "host|null", "the sound kit (null refuses to start: the engine goes on without sound)",
     "not host or null", [](KtEngineOptions& o, const char* v) { return oneOf(v, "host", "null", o.sound); }},
    {"--gfx", "gles|null", "the graphics device (null renders nothing)", "not gles or null",
     [](KtEngineOptions& o, const char* v) { return oneOf(v, "gles", "null", o.gfx); }},
    {"--screen", "WxH", "the device screen's size in points, 1024x768 by default (frames: times the content scale)",
     "not WxH with sides from 64 to 4096",
     [](KtEngineOptions& o, const char* v) { return parseScreen(v, o.screenWidth, o.screenHeight); }},
    {"--machine", "NAME", "the device table's machine name, which sets the performance tier", "",
     [](KtEngineOptions& o, const char* v) { return o.machine = v, 0; }},
    {"--event", "[N:]LINE",
     "a platform event (resign, active, memorywarning, url TEXT...) at frame N",
     "not an event line",
     [](KtEngineOptions& o, const char* v) {
       // A bad line is refused here, before anything starts (the parser logs why).
       KtHostEvent event;
       if (KtErrorCode rc = KtHostEvent::parse(v, KtString::length(v), event); rc != 0) return rc;
       if (o.eventCount >= KtEngineOptions::kMaxEvents) {
         // The reason shown in the refusal: the limit, not the line's form.
         KtLog::outputArgs("PLATFORM", "at most %d --event options\n", KtEngineOptions::kMaxEvents);
         return KtErr::kNoRoom;
       }
       o.events[o.eventCount++] = v;
       return KtErrorCode(0);
     }},
    {"--touch-replay", "FILE",
     "feed recorded touches (lines \"FRAME X Y PHASE IDENTITY TAPS\"); with --log-frames the input states per frame",
     "not a file name", [](KtEngineOptions& o, const char* v) { return v[0] == 0 ? KtErr::kInvalid : (o.touchReplay = v, 0); }},
    {"--console", nullptr, "console lines from standard input between frames (end of input ends the run)", "",
     [](KtEngineOptions& o, const char*) { return o.consoleFd = STDIN_FILENO, 0; }},
    {"--documents", "DIR", "the documents folder, made if missing (or $KOVA_DOCUMENTS, else $HOME/Documents)",
     "not a folder name",
     [](KtEngineOptions&, const char* v) { return takeDocuments(v); }},
    {"--resources", "DIR", "the folder holding data/ (or $KOVA_RESOURCES, else found near the program)",
     "not a folder name",
     [](KtEngineOptions&, const char* v) { return folder(v, &KtPath::setBundleResourcesFolder); }},
    {"--dump-frames", "DIR", "write presented frames to DIR as PNG files (frame_000000.png...)", "not a folder name",
     [](KtEngineOptions& o, const char* v) { return v[0] == 0 ? KtErr::kInvalid : (o.dumpFramesDir = v, 0); }},
    {"--dump-every", "N", "with --dump-frames: only every Nth frame (1 by default)", "not a whole number above 0",
     [](KtEngineOptions& o, const char* v) {
       uint64_t every = 0;
       if (parseCount(v, every) != 0 || every == 0 || every > 0xFFFFFFFFu) return KtErr::kInvalid;
       return o.dumpFramesEvery = static_cast<uint32_t>(every), KtErrorCode(0);
     }},
    {"--draw-dumped-only", nullptr,
     "with --dump-frames: rasterise only the frames written and the two before each (the others run without drawing)",
     "", [](KtEngineOptions& o, const char*) { return o.drawDumpedOnly = true, 0; }},
};

// Lines logged while the options are read: the parsers' own reasons, shown in a refusal
// because the log is not set up yet.
char g_parseReason[KtLog::kMaxMessage];

void captureReason(void*, const char*, const char* text) {
  KtString::copyBounded(g_parseReason, text, sizeof(g_parseReason));
  for (size_t n = KtString::length(g_parseReason); n > 0 && g_parseReason[n - 1] == '\n';) g_parseReason[--n] = 0;
}

} // namespace

namespace {
const KtProgramOption* g_programOptions = nullptr;
uint32_t g_programOptionCount = 0;

void printOption(FILE* out, const char* name, const char* value, const char* help) {
  char left[32];
  (void)KtString::format(left, sizeof(left), "%s%s%s", name, value ? " " : "", value ? value : "");
  fprintf(out, "  %-22s %s\n", left, help);
}
} // namespace

void ktEngineSetProgramOptions(const KtProgramOption* options, uint32_t count) {
  g_programOptions = options;
  g_programOptionCount = options != nullptr ? count : 0;
}

void ktEnginePrintUsage(FILE* out) {
  fprintf(out, "usage: kova [OPTION]...\n"
               "Runs the engine's frame loop on the data package (data/ under the resources folder).\n\n");
  for (const Option& option : kOptions) printOption(out, option.name, option.value, option.help);
  for (uint32_t i = 0; i < g_programOptionCount; ++i)
    printOption(out, g_programOptions[i].name, g_programOptions[i].value, g_programOptions[i].help);
  fprintf(out, "\nExit status: 0 after a run that ended normally; a failed start-up or a refused option\n"
               "ends with the engine's code (1 where there is none) and one line on standard error;\n"
               "a run whose progress could not be saved ends with the save's code after its line;\n"
               "128 + N after signal N (SIGHUP, SIGINT, SIGTERM) stopped the run.\n");
}

[[nodiscard]] KtErrorCode ktEngineParseOptions(int argc, const char* const* argv, KtEngineOptions& out) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const Option* option = nullptr;
    const KtProgramOption* own = nullptr;
    for (const Option& candidate : kOptions) {
      if (KtString::compare(arg, candidate.name) == 0) option = &candidate;
    }
    for (uint32_t n = 0; option == nullptr && n < g_programOptionCount; ++n) {
      if (KtString::compare(arg, g_programOptions[n].name) == 0) own = &g_programOptions[n];
    }
    if (option == nullptr && own == nullptr) {
      fprintf(stderr, "kova: unknown option '%s' (code %d: %s); kova --help lists the options\n", arg,
              KtErr::kInvalid, KtError::text(KtErr::kInvalid));
      return KtErr::kInvalid;
    }
    const char* valueName = option != nullptr ? option->value : own->value;
    if (valueName != nullptr && i + 1 >= argc) {
      fprintf(stderr, "kova: option '%s' needs a value %s (code %d: %s)\n", arg, valueName, KtErr::kInvalid,
              KtError::text(KtErr::kInvalid));
      return KtErr::kInvalid;
    }
    const char* value = valueName != nullptr ? argv[++i] : nullptr;
    g_parseReason[0] = 0;
    void* previousUser = nullptr;
    const KtLogSink previous = KtLog::setSink(&captureReason, nullptr, &previousUser);
    const KtErrorCode rc = option != nullptr ? option->apply(out, value) : own->apply(value);
    (void)KtLog::setSink(previous, previousUser);
    if (rc != 0) {
      const char* refusal = option != nullptr ? option->refusal : own->refusal;
      const char* reason = g_parseReason[0] != 0 ? g_parseReason : refusal != nullptr ? refusal : "";
      fprintf(stderr, "kova: option '%s \"%s\"' refused: %s (code %d: %s)\n", arg, value != nullptr ? value : "",
              reason[0] != 0 ? reason : "not accepted", rc, KtError::text(rc));
      return rc;
    }
  }
  return 0;
}

namespace {
std::atomic<KtErrorCode> g_unkeptProgress{0};
} // namespace

void ktEngineSetUnkeptProgress(KtErrorCode code) {
  KtErrorCode none = 0;
  (void)g_unkeptProgress.compare_exchange_strong(none, code > 0 && code < 128 ? code : 1);
}

KtErrorCode ktEngineUnkeptProgress() { return g_unkeptProgress.load(); }

[[nodiscard]] KtErrorCode ktEnginePostEvent(const char* line) {
  VyrApplication* application = g_running.load();
  if (application == nullptr) return KtError::setLast(KtErr::kNotSetUp);
  return application->postEvent(line);
}

namespace {


void onStopSignal(int number) {
  int first = 0;
  if (!g_stopSignal.compare_exchange_strong(first, number)) {
    // Once the shutdown has begun it is what the first signal asked for: a second one waits for
    // it, so the logs end with whole lines. Before it, a second signal ends the process at once.
    if (g_shuttingDown.load()) return;
    signal(number, SIG_DFL);
    raise(number);
    return;
  }
  if (VyrApplication* application = g_running.load()) application->stop();
}

void installStopSignals() {
  g_stopSignal = 0;
  g_shuttingDown = false;
  struct sigaction action = {};
  action.sa_handler = &onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  (void)sigaction(SIGINT, &action, nullptr);
  (void)sigaction(SIGTERM, &action, nullptr);
  // A closed terminal ends the run as a stop does, through the normal shutdown.
  (void)sigaction(SIGHUP, &action, nullptr);
}

// mkdir -p: the documents folder of a fresh machine does not exist yet.
bool makeFolders(const char* path) {
  char partial[KtPath::kMaxPath];
  if (KtString::copyBounded(partial, path, sizeof(partial)) != 1 || partial[0] == 0) return false;
  for (char* c = partial + 1;; ++c) {
    const bool last = *c == 0;
    if (*c == '/' || last) {
      *c = 0;
      struct stat st;
      if (stat(partial, &st) != 0 && mkdir(partial, 0755) != 0 && errno != EEXIST) return false;
      if (last) break;
      *c = '/';
    }
  }
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The code of an errno, as the engine names the failure.
KtErrorCode codeOfErrno(int number) {
  switch (number) {
  case EISDIR: return KtErr::kIsFolder;
  case ENOENT: case ENOTDIR: return KtErr::kNotFound;
  case ENOSPC: case EDQUOT: return KtErr::kNoRoom;
  case EACCES: case EPERM: return KtErr::kAccessDenied;
  case EROFS: return KtErr::kReadOnly;
  default: return KtErr::kIoError;
  }
}

// An errno's text, never "Success": a failure without one says the write did not complete.
KtErrorCode refuseOutput(int number, const char* fallback, char* reason, size_t capacity) {
  (void)KtString::format(reason, capacity, "cannot write it: %s", number != 0 ? strerror(number) : fallback);
  return codeOfErrno(number);
}

void reportDevice(const char* machine) {
  const KtDevice* device = KtDevice::getInfo();
  KtLog::outputArgs("PLATFORM", "Device: machine \"%s\", performance tier %d\n", device->machineName, device->tier);
  // Names outside the table are placed by their prefix (ids from 22): say so, the tier is a guess.
  if (machine != nullptr && device->id >= 22) {
    fprintf(stderr, "kova: machine \"%s\" is not in the device table: running as tier %d\n", machine, device->tier);
    KtLog::warning("PLATFORM", "machine \"%s\" is not in the device table: tier %d\n", machine, device->tier);
  }
}

// Whether the file exists under either folder, as data_ios/ or data/ (a missing file is the
// usual reason a system file does not load, and worth saying in those words).
bool systemFileExists(const char* file) {
  for (const char* folder : {KtPath::getDocumentsFolder(), KtPath::getBundleResourcesFolder()}) {
    for (const char* package : {"data_ios", "data"}) {
      char path[KtPath::kMaxPath * 2];
      struct stat st;
      if (KtString::format(path, sizeof(path), "%s/%s/%s", folder, package, file) > 0 && stat(path, &st) == 0) return true;
    }
  }
  return false;
}

void describeStartupFailure(KtErrorCode code, char* out, size_t capacity) {
  const KtApplication::StartupFailure& failure = ktEngineApplication().startupFailure();
  if (failure.step == 0) {
    (void)KtString::format(out, capacity, "start-up failed (code %d: %s)", code, KtError::text(code));
    return;
  }
  char where[KtPath::kMaxPath * 3] = "";
  if (failure.file.isEmpty()) {
    where[0] = 0;
  } else if (failure.step == 5) {
    const bool missing = failure.code == KtErr::kIoError && !systemFileExists(failure.file.c_str());
    (void)KtString::format(where, sizeof(where), " on %s%s (looked in data_ios/ and data/ of %s and %s)",
                           failure.file.c_str(), missing ? ": not found" : "", KtPath::getDocumentsFolder(),
                           KtPath::getBundleResourcesFolder());
  } else {
    (void)KtString::format(where, sizeof(where), " on %s (data package in %s)", failure.file.c_str(),
                           KtPath::getBundleResourcesFolder());
  }
  (void)KtString::format(out, capacity, "start-up step %d (%s) failed%s (code %d: %s)", failure.step,
                         failure.stepName, where, failure.code, KtError::text(failure.code));
}

} // namespace

[[nodiscard]] KtErrorCode ktEngineRun(const KtEngineOptions& options, KtEngineRunResult* result) {
  KtEngineRunResult local;
  KtEngineRunResult& out = result != nullptr ? *result : local;
  out = KtEngineRunResult{};
  if (options.machine != nullptr) KtDevice::setMachineNameOverride(options.machine);
  reportDevice(options.machine);
  // The graphics area makes the device at start-up; a name it cannot make is refused here.
  if (KtString::compare(options.gfx, "gles") != 0 && KtString::compare(options.gfx, "null") != 0) {
    (void)KtString::format(out.failure, sizeof(out.failure), "no graphics device \"%s\" (code %d: %s)", options.gfx,
                           KtErr::kInvalid, KtError::text(KtErr::kInvalid));
    return KtError::setLast(KtErr::kInvalid);
  }
  KtApplication::setTierQuery(&deviceTier);
  KtApplication::setFixedStep(options.fixedStep);
  KtGfxLaunchOptions gfx;
  gfx.device = options.gfx;
  gfx.dumpFramesDir = options.dumpFramesDir;
  gfx.dumpFramesEvery = options.dumpFramesEvery;
  gfx.drawDumpedOnly = options.drawDumpedOnly;
  // The sample data's logo, drawn over every frame until a renderer draws the game.
  gfx.splashTexture = "data/textures/kova_logo.jvyr";
  KtApplication::setGfxLaunchOptions(gfx);
  // Each run starts a fresh engine on its first frame.
  VyrViewController::resetEngineInitialised();

  KtHostConfig config;
  config.gl = options.gl;
  config.sound = options.sound;
  config.screenWidth = options.screenWidth;
  config.screenHeight = options.screenHeight;
  // The view ticks every second display refresh: X frames a second need a 2X Hz display.
  if (options.fps > 0.0) config.displayPeriodNs = static_cast<uint64_t>(1e9 / (options.fps * 2.0));
  VyrApplication application;
  if (KtErrorCode rc = application.start(config, applicationEntries(), options.fps == 0.0); rc != 0) {
    KtLog::outputArgs("ENGINE", "The shell did not start (code %d: %s)\n", rc, KtError::text(rc));
    (void)KtString::format(out.failure, sizeof(out.failure),
                           "the platform shell did not start: no GL host \"%s\" or no context from it (code %d: %s)",
                           options.gl, rc, KtError::text(rc));
    return rc;
  }
  for (int i = 0; i < options.eventCount; ++i) {
    if (KtErrorCode rc = application.postEvent(options.events[i]); rc != 0) {
      application.terminate();
      ktApplicationShutdown();
      (void)KtString::format(out.failure, sizeof(out.failure), "event \"%s\" not queued (code %d: %s)",
                             options.events[i], rc, KtError::text(rc));
      return rc;
    }
  }
  KtTouchReplay replay;
  if (options.touchReplay != nullptr) {
    if (KtErrorCode rc = replay.open(options.touchReplay); rc != 0) {
      application.terminate();
      ktApplicationShutdown();
      (void)KtString::format(out.failure, sizeof(out.failure), "touch replay \"%s\" not read (code %d: %s)",
                             options.touchReplay, rc, KtError::text(rc));
      return rc;
    }
    KtTouchReplay::setActive(&replay);
  }
  KtConsoleLineReader reader(KtDebugConsole::instance());
  ConsoleInput console{&application, &reader, options.consoleFd, options.frames == 0, options.touchReplay == nullptr};
  FramePass pass{&application, options.consoleFd >= 0 ? &console : nullptr, options.touchReplay != nullptr ? &replay : nullptr};
  application.setFrameHook(&FramePass::run, &pass);
  g_running = &application;
  g_mainContext = application.delegate()->context();
  KtThread::setContextHooks(&attachThreadContext, &detachThreadContext);
  const uint64_t begin = KtClock::ticks();
  const uint64_t frames = application.run(options.frames);
  g_shuttingDown = true;
  application.setFrameHook(nullptr, nullptr);
  KtTouchReplay::setActive(nullptr);
  const uint64_t elapsed = KtClock::ticks() - begin;
  g_running = nullptr;
  const KtErrorCode startup = VyrViewController::initialiseResult();
  if (startup != 0) describeStartupFailure(startup, out.failure, sizeof(out.failure));
  // The engine goes while the GL context it shares is still there.
  application.notifyTermination();
  ktApplicationShutdown();
  KtThread::setContextHooks(nullptr, nullptr);
  g_mainContext = nullptr;
  application.terminate();
  out.frames = frames;
  out.elapsedNs = elapsed;
  if (startup != 0) return startup;
  const double meanMs = frames != 0 ? static_cast<double>(elapsed) / static_cast<double>(frames) / 1e6 : 0.0;
  const uint32_t warnings = KtLog::warningCount();
  KtLog::outputArgs("ENGINE", "Ran %" PRIu64 " frames, mean frame time %.3f ms, %u warning%s\n", frames, meanMs,
                    warnings, warnings == 1 ? "" : "s");
  const char* failed = "";
  if (const KtErrorCode code = KtApplication::runFailure(&failed); code != 0) {
    (void)KtString::format(out.failure, sizeof(out.failure), "%s (code %d: %s)", failed, code, KtError::text(code));
    return KtError::setLast(code);
  }
  return 0;
}

KtErrorCode ktEngineProbeOutputFile(const char* path, char* reason, size_t capacity) {
  struct stat st;
  if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return refuseOutput(EISDIR, "", reason, capacity);
  errno = 0;
  FILE* file = std::fopen(path, "w");
  if (file == nullptr) return refuseOutput(errno, "not opened", reason, capacity);
  errno = 0;
  bool written = std::fputc('\n', file) != EOF && std::fflush(file) == 0;
  const int number = errno;
  // Emptied again: a run that ends before it writes leaves no stray line.
  struct stat now;
  if (written && fstat(fileno(file), &now) == 0 && S_ISREG(now.st_mode)) written = ftruncate(fileno(file), 0) == 0;
  const int closed = std::fclose(file);
  if (!written || closed != 0) return refuseOutput(number != 0 ? number : errno, "the write did not complete", reason, capacity);
  return 0;
}

KtErrorCode ktEngineProbeOutputFolder(const char* path, char* reason, size_t capacity) {
  struct stat st;
  if (stat(path, &st) == 0 && !S_ISDIR(st.st_mode)) {
    (void)KtString::format(reason, capacity, "not a folder");
    return KtErr::kAlreadyExists;
  }
  errno = 0;
  if (!makeFolders(path)) return refuseOutput(errno, "the folder was not made", reason, capacity);
  char probe[KtPath::kMaxPath + 32];
  if (KtString::format(probe, sizeof(probe), "%s/.kova_probe", path) <= 0) return refuseOutput(ENAMETOOLONG, "", reason, capacity);
  if (KtErrorCode code = ktEngineProbeOutputFile(probe, reason, capacity)) return code;
  (void)unlink(probe);  // the probe goes; the folder stays for the frames
  return 0;
}

int ktEngineMain(int argc, char** argv) {
  KtEngineOptions options;
  if (KtErrorCode rc = ktEngineParseOptions(argc, argv, options); rc != 0) return rc;
  if (options.help) {
    ktEnginePrintUsage(stdout);
    return 0;
  }
  // Console replies go through the log: without a sink they would go nowhere.
  if (options.log || (options.consoleFd >= 0 && !KtLog::hasSink())) KtLog::setSink(KtLog::stderrSink);
  KtLog::setFrameTraces(options.frameTraces);
  KtLog::resetWarningCount();
  char reason[256];
  if (ktEngineProbeOutputFolder(KtPath::getDocumentsFolder(), reason, sizeof(reason)) != 0) {
    // The run goes on; only what it would keep (user defaults) is lost.
    fprintf(stderr, "kova: cannot use the documents folder \"%s\": %s; user defaults will not be kept\n",
            KtPath::getDocumentsFolder(), reason);
    KtLog::warning("PLATFORM", "no documents folder \"%s\"\n", KtPath::getDocumentsFolder());
  }
  if (options.dumpFramesDir != nullptr) {
    if (KtErrorCode rc = ktEngineProbeOutputFolder(options.dumpFramesDir, reason, sizeof(reason)); rc != 0) {
      fprintf(stderr, "kova: option '--dump-frames \"%s\"' refused: %s (code %d: %s)\n", options.dumpFramesDir, reason, rc,
              KtError::text(rc));
      return rc;
    }
  }
  installStopSignals();
  ktApplicationSetArguments(argc, argv);
  KtEngineRunResult result;
  const KtErrorCode rc = ktEngineRun(options, &result);
  if (rc != 0) {
    fprintf(stderr, "kova: %s\n", result.failure[0] != 0 ? result.failure : "the run failed");
    // Exit codes are one byte: a code that would read as success or as a signal becomes 1.
    return rc > 0 && rc < 128 ? rc : 1;
  }
  if (const int number = g_stopSignal.load(); number != 0) return 128 + number;
  // the line saying why was written when it happened
  return ktEngineUnkeptProgress();
}
