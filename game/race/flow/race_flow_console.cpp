// The race flow's developer console commands: start, finish and restart a race from the console.
#include "race/flow/race_flow_system.h"

#include "base/core/kt_log.h"
#include "race/flow/race_manager.h"

namespace {
// The three refusal lines; 88.
int refuse(uint32_t state, const char* what, const char* mustBe) {
  KtDebugConsole& console = KtDebugConsole::instance();
  console.print("Error : Cant %s now.", what);
  console.print("\tCurrent state : %d", static_cast<int>(state));
  console.print("%s", mustBe);
  return KtErr::kFailed;
}
} // namespace

// Called from initialise, which can run more than once: the flag keeps the commands from being
// registered twice. While the console is not initialised the flag stays clear, so a later
// initialise tries again.
void RaceFlowSystem::registerConsoleCommands() {
  KtDebugConsole& console = KtDebugConsole::instance();
  if (m_commandsRegistered || !console.isInitialised()) return;
  struct Command {
    const char* name;
    const char* help;
    int (RaceFlowSystem::*handler)(const KtConsoleArgs&, const char*);
  };
  static const Command kCommands[] = {{"rfsstartrace", "Start a race.", &RaceFlowSystem::onStartRace},
                                      {"rfsfinishrace", "Finish a race.", &RaceFlowSystem::onFinishRace},
                                      {"rfsrestartrace", "Restart a race.", &RaceFlowSystem::onRestartRace}};
  // A command that cannot be registered is reported and the loop goes on, so one failure does not
  // cost the others; the flag is set afterwards either way.
  for (const Command& c : kCommands)
    if (KtErrorCode code = console.registerCommand(c.name, c.help, "", KtConsoleHandler::fromMember(this, c.handler), KtConsoleCompletion{}))
      (void)KT_FAIL(code, "RaceFlowSystem: cannot register %s", c.name);
  m_commandsRegistered = true;
}

int RaceFlowSystem::onStartRace(const KtConsoleArgs&, const char*) {
  // update() never leaves eRaceStarting by itself, so this request stands in for the normal start
  // signal.
  if (m_state != eRaceStarting)
    return refuse(m_state, "start race", "\tMust be in state 3(eRaceStarting) to start a race.");
  KtDebugConsole::instance().print("Success: Starting Race.");
  if (isAuthority()) requestState(eRaceRunning);
  return 0;
}

int RaceFlowSystem::onFinishRace(const KtConsoleArgs&, const char*) {
  if (m_state != eRaceRunning)
    return refuse(m_state, "force finish race", "\tMust be in state 4(eRaceRunning) to force finish a race.");
  KtDebugConsole::instance().print("Success: Force Finishing Race.");
  // every driver still racing gets an estimated result first
  if (auto* manager = dynamic_cast<RaceManager*>(raceManager); manager != nullptr && isAuthority()) manager->finaliseStandings();
  // Must follow finaliseStandings: the finished state posts RACE_FLOW_FINISHED on entry, and its
  // listeners should find the estimated results in place. requestFinish tests the authority
  // itself.
  requestFinish();
  return 0;
}

int RaceFlowSystem::onRestartRace(const KtConsoleArgs&, const char*) {
  if (m_state != eRaceStarting && m_state != eRaceRunning)
    return refuse(m_state, "force restart race",
                  "\tMust be in state 4(eRaceRunning) or 3(eRaceStarting) to force restart a race.");
  KtDebugConsole::instance().print("Success: Force Restarting Race.");
  // No authority test here: a peer's request travels to the host, which orders the restart for
  // all. Since the state left is not idle, enterRace runs as a restart and the movers start over.
  requestRestart();
  return 0;
}
