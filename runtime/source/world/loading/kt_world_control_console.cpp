// World control's console commands: bundles, asset groups and the world's start, stop, save
// and load, each a thin call of the module or its lifetime with a printed outcome.
#include "world/loading/kt_world_control_module.h"

#include "base/core/kt_log.h"
#include "base/debug/kt_debug_console.h"
#include "base/value/kt_value.h"
#include "storage/bundle/kt_dst_bundle_loader.h"
#include "world/loading/kt_asset_group_directory.h"
#include "world/loading/kt_bundle_set.h"

namespace {
// The first argument as text, cut to capacity; empty without one.
void firstArgument(const KtConsoleArgs& args, char* out, uint32_t capacity) {
  // Cleared up front and again when the conversion fails, which may have written part of the text.
  // The caller therefore gets a terminated string whether the argument is missing, null or not
  // convertible.
  out[0] = 0;
  if (args.count() == 0 || args[0] == nullptr || args[0]->toText(out, capacity) != 0) out[0] = 0;
}

// line is used as the format for each bundle and must hold one %s for the name; none is plain
// text, printed when the list is empty.
void printSet(KtDebugConsole& console, KtBundleSet* set, const char* line, const char* none) {
  // With no set the list gets no pool and stays empty, so a missing set prints the same line as an
  // empty one.
  KtVector<KtBundleSetName> names(set != nullptr ? set->getPool() : nullptr);
  (void)names.setCapacity(0, KtVector<KtBundleSetName>::kUnbounded);  // takes no memory
  // a list cut short by a refused allocation prints what it holds
  if (set != nullptr) (void)set->listNames(names);
  if (names.isEmpty()) console.print("%s\n", none);
  for (const KtBundleSetName& name : names) console.print(line, name.text);
}

void printGroups(KtDebugConsole& console, const KtVector<const char*>& groups, const char* line, const char* none) {
  if (groups.isEmpty()) console.print("%s\n", none);
  for (const char* group : groups) console.print(line, group);
}
} // namespace

// Returns 0 without registering when the console is not initialised. The flag stays false in that
// case, so a later call can still do the work; once it is true, further calls change nothing.
KtErrorCode KtWorldControlModule::registerConsoleCommands() {
  KtDebugConsole& console = KtDebugConsole::instance();
  if (!console.isInitialised() || m_consoleRegistered) return 0;
  using Self = KtWorldControlModule;
  // Commands whose handler does its work before it returns, so the handler's result is the
  // command's result. Long and short names such as "loadbundle" and "bl" share one handler.
  struct Plain {
    const char* name;
    const char* help;
    const char* signature;
    int (Self::*handler)(const KtConsoleArgs&, const char*);
  } const plain[] = {
      {"bl", "Load a bundle", "%s<bundle name>", &Self::commandLoadBundle},
      {"loadbundle", "Load a bundle", "%s<bundle name>", &Self::commandLoadBundle},
      {"bu", "Unload a bundle", "%s<bundle name>", &Self::commandUnloadBundle},
      {"unloadbundle", "Unload a bundle", "%s<bundle name>", &Self::commandUnloadBundle},
      {"bc", "Check if a bundle is loaded", "%s<bundle name>", &Self::commandIsBundleLoaded},
      {"isbundleloaded", "Check if a bundle is loaded", "%s<bundle name>", &Self::commandIsBundleLoaded},
      {"lb", "List loaded bundles", "", &Self::commandListBundles},
      {"save", "Save game to file", "%/s<filename>", &Self::commandSave},
  };
  for (const Plain& command : plain) {
    if (KtErrorCode code = console.registerCommand(command.name, command.help, command.signature,
                                                   KtConsoleHandler::fromMember(this, command.handler), {}))
      return KT_FAIL(code, "WorldControl: console command %s not registered", command.name);
  }
  // Commands that end after their handler has returned. The handler is therefore also given a
  // token and the console, which it keeps in m_consoleToken until a delegate reports the outcome
  // and finishConsoleCommand completes the command.
  struct Deferred {
    const char* name;
    const char* help;
    const char* signature;
    int (Self::*handler)(const KtConsoleArgs&, const char*, int32_t, KtDebugConsole*);
  } const deferred[] = {
      {"load", "Load game from file", "%/s<filename>", &Self::commandLoad},
      {"start", "Start game", "%s<filename>", &Self::commandStart},
      {"stop", "Stop game", "", &Self::commandStop},
  };
  for (const Deferred& command : deferred) {
    if (KtErrorCode code = console.registerDeferredCommand(command.name, command.help, command.signature,
                                                           KtConsoleDeferredHandler::fromMember(this, command.handler), {}))
      return KT_FAIL(code, "WorldControl: console command %s not registered", command.name);
  }
  const Plain groups[] = {
      {"loadassetgroup", "Load an asset group", "%s<asset group name>", &Self::commandLoadAssetGroup},
      {"unloadassetgroup", "Unload an asset group", "%s<asset group name>", &Self::commandUnloadAssetGroup},
      {"listassetgroups", "List all available asset groups.", "", &Self::commandListAssetGroups},
  };
  for (const Plain& command : groups) {
    if (KtErrorCode code = console.registerCommand(command.name, command.help, command.signature,
                                                   KtConsoleHandler::fromMember(this, command.handler), {}))
      return KT_FAIL(code, "WorldControl: console command %s not registered", command.name);
  }
  // Reached only when every command of the three tables was accepted.
  m_consoleRegistered = true;
  return 0;
}

// Announces the bundle first and then returns the code of the request. Without an argument the
// name is empty and is passed on like that, so it is up to loadGlobalBundle to refuse it.
int KtWorldControlModule::commandLoadBundle(const KtConsoleArgs& args, const char*) {
  char name[KtBundleSetName::kCapacity];
  firstArgument(args, name, sizeof(name));
  KtDebugConsole::instance().print("Loading bundle '%s' ...\n", name);
  return loadGlobalBundle(name);
}

int KtWorldControlModule::commandUnloadBundle(const KtConsoleArgs& args, const char*) {
  char name[KtBundleSetName::kCapacity];
  firstArgument(args, name, sizeof(name));
  KtDebugConsole::instance().print("Unloading bundle '%s' ...\n", name);
  return unloadGlobalBundle(name);
}

int KtWorldControlModule::commandIsBundleLoaded(const KtConsoleArgs& args, const char*) {
  char name[KtBundleSetName::kCapacity];
  firstArgument(args, name, sizeof(name));
  // The loader knows every bundle, also those another set or module loaded.
  KtDSTBundleLoader* loader = m_loaderPort.getLoader();
  // Without a loader the answer is "NOT loaded" rather than an error. The command returns 0 either
  // way, because the answer is the printed line and not the code.
  const bool loaded = loader != nullptr && loader->isBundleLoaded(name) != 0;
  KtDebugConsole::instance().print("Bundle '%s' is%s loaded\n", name, loaded ? "" : " NOT");
  return 0;
}

int KtWorldControlModule::commandListBundles(const KtConsoleArgs&, const char*) {
  KtDebugConsole& console = KtDebugConsole::instance();
  console.print("Loaded bundles:\n");
  printSet(console, m_globalBundles, "global bundle    '%s'\n", "0 global bundles");
  printSet(console, m_manualBundles, "manual bundle    '%s'\n", "0 manual bundles");
  // The streaming set is left out altogether when there is none, while a missing global or manual
  // set is listed as "0 ... bundles".
  if (m_streamingBundles != nullptr)
    printSet(console, m_streamingBundles, "streaming bundle '%s'\n", "0 streaming bundles");
  return 0;
}

int KtWorldControlModule::commandSave(const KtConsoleArgs& args, const char*) {
  char name[128];
  firstArgument(args, name, sizeof(name));
  // A missing lifetime counts as a failed save, so it prints "Save failed" and returns
  // kMissingObject.
  const KtErrorCode code = m_lifetime != nullptr ? m_lifetime->saveToFile(name) : KtErr::kMissingObject;
  KtDebugConsole::instance().print(code != 0 ? "Save failed\n" : "Save successful\n");
  return code;
}

// Leaves the command open on purpose: load and start report twice, and the streaming outcome,
// which completes the command, is still to come.
void KtWorldControlModule::onConsoleManualDone(KtErrorCode code) {
  KtDebugConsole::instance().print(code != 0 ? "Manual loading failed.\n" : "Manual loading successful.\n");
}

// The second of the two reports of load and start. It completes the command on failure too;
// otherwise the console would go on waiting for it.
void KtWorldControlModule::onConsoleStreamingDone(KtErrorCode code) {
  KtDebugConsole::instance().print(code != 0 ? "Streaming loading failed.\n" : "Streaming loading successful.\n");
  finishConsoleCommand();
}

// Stop has this one report, so it completes the command itself.
void KtWorldControlModule::onConsoleStopped(KtErrorCode code) {
  KtDebugConsole::instance().print(code != 0 ? "Unloading failed.\n" : "Unloading successful.\n");
  finishConsoleCommand();
}

// Does nothing when no token is held. Resetting the token after use keeps a later report from
// finishing the same command twice.
void KtWorldControlModule::finishConsoleCommand() {
  if (m_consoleToken.console == nullptr) return;
  // a stale token only means the console moved on
  (void)m_consoleToken.finish();
  m_consoleToken = KtConsoleCommandToken{};
}

int KtWorldControlModule::commandLoad(const KtConsoleArgs& args, const char*, int32_t token, KtDebugConsole* console) {
  char name[128];
  firstArgument(args, name, sizeof(name));
  KtDebugConsole::instance().print("Starting load \"%s\" ...\n", name);
  (void)disallowExit();  // a lost request is reported where it failed; the load goes on
  // Kept before loadFromFile is called, because a refusal may run the delegates inside that call.
  // With the token stored later, finishConsoleCommand would find no console and the command would
  // stay open.
  m_consoleToken = KtConsoleCommandToken{token, console};
  if (m_lifetime == nullptr) return KtErr::kMissingObject;
  // refusals reach the delegates, which print them and complete the command
  (void)m_lifetime->loadFromFile(name, KtWorldLoadedCallback::fromMember(this, &KtWorldControlModule::onConsoleManualDone),
                                 KtWorldLoadedCallback::fromMember(this, &KtWorldControlModule::onConsoleStreamingDone));
  // 0 tells the console that the load was handed over, not that it succeeded; the result is
  // printed by the delegates.
  return 0;
}

// Follows the same course as commandLoad, with the token stored ahead of the call and the same two
// delegates, but asks the lifetime to start a world instead of loading a saved game.
int KtWorldControlModule::commandStart(const KtConsoleArgs& args, const char*, int32_t token, KtDebugConsole* console) {
  m_consoleToken = KtConsoleCommandToken{token, console};
  char name[128];
  firstArgument(args, name, sizeof(name));
  (void)disallowExit();  // as above
  KtDebugConsole::instance().print("Starting world \"%s\" ...\n", name);
  if (m_lifetime == nullptr) return KtErr::kMissingObject;
  // refusals reach the delegates, which print them and complete the command
  (void)m_lifetime->start(name, KtWorldLoadedCallback::fromMember(this, &KtWorldControlModule::onConsoleManualDone),
                          KtWorldLoadedCallback::fromMember(this, &KtWorldControlModule::onConsoleStreamingDone));
  return 0;
}

// Takes no argument and, unlike load and start, does not call disallowExit. One delegate both
// prints the result and completes the command.
int KtWorldControlModule::commandStop(const KtConsoleArgs&, const char*, int32_t token, KtDebugConsole* console) {
  m_consoleToken = KtConsoleCommandToken{token, console};
  KtDebugConsole::instance().print("Unloading world ...\n");
  if (m_lifetime == nullptr) return KtErr::kMissingObject;
  // refusals reach the delegate, which prints them and completes the command
  (void)m_lifetime->stop(KtWorldLoadedCallback::fromMember(this, &KtWorldControlModule::onConsoleStopped));
  return 0;
}

// The name is cut to the length of a bundle name. The code of the call is returned as it is, and
// no line about the outcome is printed here.
int KtWorldControlModule::commandLoadAssetGroup(const KtConsoleArgs& args, const char*) {
  char name[KtBundleSetName::kCapacity];
  firstArgument(args, name, sizeof(name));
  KtDebugConsole::instance().print("Loading asset group \"%s\" ...\n", name);
  return loadAssetGroup(name, nullptr);
}

int KtWorldControlModule::commandUnloadAssetGroup(const KtConsoleArgs& args, const char*) {
  char name[KtBundleSetName::kCapacity];
  firstArgument(args, name, sizeof(name));
  KtDebugConsole::instance().print("Unloading asset group \"%s\" ...\n", name);
  return unloadAssetGroup(name, nullptr);
}

int KtWorldControlModule::commandListAssetGroups(const KtConsoleArgs&, const char*) {
  KtDebugConsole& console = KtDebugConsole::instance();
  console.print("Available asset groups:\n");
  // Serves both listings in turn. Without a group directory it stays empty, and both "0 ..." lines
  // are printed.
  KtVector<const char*> groups(m_pools.assetGroupDir);
  (void)groups.setCapacity(0, KtVector<const char*>::kUnbounded);  // takes no memory
  // a list cut short by a refused allocation prints what it holds
  if (m_assetGroups != nullptr) (void)m_assetGroups->listGlobalGroups(groups);
  printGroups(console, groups, "global asset group '%s'\n", "0 global asset groups");
  // Needed between the two listings: names left over from the first would be printed again as
  // scene groups if the second call adds to the list or is not made.
  groups.clear();
  if (m_assetGroups != nullptr) (void)m_assetGroups->listSceneGroups(groups);
  printGroups(console, groups, "scene asset group  '%s'\n", "0 scene asset groups");
  return 0;
}
