// The save service's console commands: write the save now, or ask the game to reset and load it
// again. They act on the process's save service.
#include "save_system_implementation.h"

#include "base/core/kt_error.h"
#include "base/debug/kt_debug_console.h"

#include <cstring>

namespace {
// Neither takes an argument: the typed text past the name must be empty.
bool hasArguments(const KtConsoleArgs& args, const char* text) {
  return args.count() != 0 || (text != nullptr && text[0] != 0);
}

int saveCommand(const KtConsoleArgs& args, const char* text) {
  if (hasArguments(args, text)) return KtErr::kInvalid;
  SaveSystem* saves = SaveSystem::get();
  // before the load the sections hold defaults: saving them would replace the player's save
  const SaveSystemImplementation* own = SaveSystemImplementation::running();
  if (saves != nullptr && own != nullptr && saves == own && !own->hasLoaded()) {
    KtDebugConsole::instance().print("Not saved: the save has not finished loading\n");
    return KtErr::kNotAllowed;
  }
  KtDebugConsole::instance().print("Saving ...\n");
  if (saves != nullptr) saves->save();
  return 0;
}

int reloadCommand(const KtConsoleArgs& args, const char* text) {
  if (hasArguments(args, text)) return KtErr::kInvalid;
  KtDebugConsole::instance().print("Reset game and reload save ...\n");
  SaveSystemImplementation::setReloadPending(true);
  return 0;
}
// The console's table was searched at this version: the commands are process-wide, as it is.
uint8_t s_consoleLooked = 0;
uint32_t s_consoleVersion = 0;
} // namespace

void SaveSystemImplementation::registerConsoleCommands() {
  // The console is set up after the game systems: the commands join it on the first update that
  // finds it without them (again after a console was made anew).
  KtDebugConsole& console = KtDebugConsole::instance();
  if (!console.isInitialised()) return;
  // The table is searched by name only when it has changed since the last look.
  if (s_consoleLooked != 0 && console.getCommandsVersion() == s_consoleVersion) return;
  bool present = false;
  for (const KtConsoleCommand* command : console.getCommands())
    if (std::strcmp(command->name, "save_system_save") == 0) present = true;
  if (!present) {
    present = console.registerFunctionCommand("save_system_save", "Causes the save system to update the save game", "",
                                              &saveCommand) == 0;
    (void)console.registerFunctionCommand("save_system_reload", "Causes the save system to reload the save game", "",
                                          &reloadCommand);
  }
  // A registration that failed is tried again next frame, as before.
  s_consoleLooked = present ? 1 : 0;
  s_consoleVersion = console.getCommandsVersion();
}
