// The application's console commands: pause, exit, assert, warn, testerror and ddenable.
#include "base/app/kt_application.h"

#include "base/app/kt_engine_areas.h"
#include "base/core/kt_string_ref.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/debug/kt_console_signature.h"
#include "base/debug/kt_debug_alert.h"
#include "base/debug/kt_debug_console.h"
#include "base/module/kt_module_system.h"

namespace {

int consolePause(const KtConsoleArgs& args, const char*) {
  KtApplication::commandPause(args.count() > 0 ? KtConsoleSignature::intArg(args[0]) : 0);
  return 0;
}

int consoleExit(const KtConsoleArgs&, const char*) {
  KtApplication::commandExit();
  return 0;
}

int consoleNothing(const KtConsoleArgs&, const char*) { return 0; }

int consoleTestError(const KtConsoleArgs& args, const char*) {
  KtDebugConsole& console = KtDebugConsole::instance();
  char description[256];
  (void)KtString::copyBounded(description, args.count() > 0 ? KtConsoleSignature::stringArg(args[0]) : "", sizeof(description));
  const int32_t buttons = args.count() > 1 ? KtConsoleSignature::intArg(args[1]) : 0;
  uint32_t flags = 0;
  switch (buttons) {
    case 0:
    case 1: flags = 1; break;
    case 2: flags = 3; break;
    case 3: flags = 7; break;
    default: console.print("You want how many buttons?\n"); return 0;
  }
  static const char* const kPressed[] = {"You pressed OK", "You pressed Retry", "You pressed Cancel"};
  const int32_t answer = KtDebugAlert::instance().showButtons("Vosk runtime error", description, flags);
  if (answer >= 0 && answer <= 2) console.print("%s\n", kPressed[answer]);
  return 0;
}

int consoleDebugDrawEnable(const KtConsoleArgs& args, const char*) {
  KtDebugConsole& console = KtDebugConsole::instance();
  KtFixedString<32> name(args.count() > 0 ? KtConsoleSignature::stringArg(args[0]) : "");
  const bool on = (args.count() > 1 ? KtConsoleSignature::intArg(args[1]) : 0) == 1;
  // The registry lives with the graphics area; without one the command is only acknowledged.
  KtIGfxArea* gfx = KtApplication::areas().gfx;
  // an unknown group is only a typo at the console; setLast has the code
  if (gfx != nullptr) (void)gfx->switchDebugDrawGroup(name.c_str(), on);
  console.print("[KtDebugDraw] %s group %s\n", on ? "Enable" : "Disable", name.c_str());
  return 0;
}

struct Command {
  const char* name;
  const char* help;
  const char* signature;
  KtConsoleFunction function;
};

const Command kCommands[] = {
    {"pause", "Pause the application", "%d[1|0]<Pause on or off 1/0>", &consolePause},
    {"exit", "Exit the application", "", &consoleExit},
    {"assert", "Throw an assertion", "%s<Assertion description>", &consoleNothing},
    {"warn", "Throw a warning", "%s<Warning description>", &consoleNothing},
    {"testerror", "Throw an error", "%s<Error description> %d[0:3]<Number of buttons>=0", &consoleTestError},
    {"ddenable", "Enable rendering of a debug draw group", "%s<group name> %d[1|0]<on or off 1/0>",
     &consoleDebugDrawEnable},
};

} // namespace

KtErrorCode KtApplication::setUpConsole() {
  KtDebugConsole& console = KtDebugConsole::instance();
  // A map with the console's own module ("DebugConsole", initialised ahead of the modules that
  // register commands) leaves the set-up to it; otherwise the application does it, over the
  // console's pool of the application map (or the default pool when the map has none).
  if (m_moduleSystem != nullptr && m_moduleSystem->findModule("DebugConsole") != nullptr) return 0;
  if (!console.isInitialised()) {
    KtIAllocPool* pool = m_memoryMapManager != nullptr ? m_memoryMapManager->findPool("APPLICATION", "VYR_DEBUG_CONSOLE")
                                                       : nullptr;
    if (pool == nullptr) pool = &KtMemorySystem::getDefault();
    if (KtErrorCode code = console.initialise(pool, nullptr, KtConsoleSettings(), m_configStore, nullptr))
      return KT_FAIL(code, "the debug console could not start");
    m_ownsConsole = true;
  }
  // clearing a started console cannot fail
  (void)console.clearCommands();
  return 0;
}

// The modules have registered theirs by now; these join them.
KtErrorCode KtApplication::registerConsoleCommands() {
  KtDebugConsole& console = KtDebugConsole::instance();
  KtErrorScope scope;
  for (const Command& command : kCommands)
    // the scope below gathers the first failure
    (void)console.registerFunctionCommand(command.name, command.help, command.signature, command.function);
  // "playvideo" and "stopvideo" come with the video module, which registers them itself.
  return scope.code;
}

void KtApplication::shutdownConsole() {
  if (!m_ownsConsole) return;
  m_ownsConsole = false;
  // tear-down: nobody is left to report to
  (void)KtDebugConsole::instance().shutdown();
}
