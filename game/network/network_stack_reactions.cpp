// The network system's reactions to the network events (lobby completion, the race set-up's
// outcome, lost peers), its console commands, debug page navigation, the developer quick-start
// and the network thread.
#include "network/network_stack_system.h"

#include "base/app/kt_application.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_clock.h"
#include "base/core/kt_log.h"
#include "base/debug/kt_console_signature.h"
#include "base/debug/kt_debug_console.h"
#include "framework/analytics/analytics_system.h"
#include "framework/database/database_rows.h"
#include "framework/database/event_database_entries.h"
#include "framework/database/race_mode_table.h"
#include "framework/entrants_system.h"
#include "framework/game_services.h"
#include "framework/network/network_messaging.h"
#include "framework/players_system.h"
#include "network/network_ios_gk_session.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_popup_requester.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace network {

namespace {
// The thread's entry function is static and gets no object, so startThread leaves the system here
// for threadEntry to pick up.
NetworkStackSystem* g_threadSystem = nullptr;
constexpr int32_t kTrackUnlockCategory = 3;

// The console's commands reach whichever network system is live: the console outlives them.
struct NetworkConsoleCommands {
  // Looks the system up at each call instead of keeping a pointer, so a command typed while no
  // system exists fails with kFailed. A missing argument text becomes an empty one.
  int run(const KtConsoleArgs&, const char* text, const char* name) {
    NetworkStackSystem* system = NetworkStackSystem::get();
    if (system == nullptr) return KtError::setLast(KtErr::kFailed);
    return system->runCommand(name, text != nullptr ? text : "");
  }
// A console handler is not told which command called it, so each command gets its own member that
// passes its fixed name on to run.
#define NETWORK_COMMAND(fn, name) \
  int fn(const KtConsoleArgs& args, const char* text) { return run(args, text, name); }
  NETWORK_COMMAND(sendRate, "net_trans_send_rate")
  NETWORK_COMMAND(transDebug, "net_trans_debug")
  NETWORK_COMMAND(disconnect, "net_disconnect")
  NETWORK_COMMAND(lobbyReady, "net_lobby_readyup")
  NETWORK_COMMAND(setupEnter, "net_racesetup_enter")
  NETWORK_COMMAND(setupReady, "net_racesetup_readyup")
  NETWORK_COMMAND(setupDriver, "net_racesetup_setdriver")
  NETWORK_COMMAND(setupDifficulty, "net_racesetup_setdifficulty")
  NETWORK_COMMAND(setupRegenerate, "net_racesetup_eventregenerate")
  NETWORK_COMMAND(setupDebug, "net_racesetup_debug")
  NETWORK_COMMAND(sessionLock, "net_session_lock")
  NETWORK_COMMAND(sessionUnlock, "net_session_unlock")
  NETWORK_COMMAND(sessionDebug, "net_session_debug")
  NETWORK_COMMAND(gkSessionDebug, "net_gksession_debug")
  NETWORK_COMMAND(messageDebug, "net_message_debug")
  NETWORK_COMMAND(matchmakeHost, "net_matchmake_host")
  NETWORK_COMMAND(matchmakeSearch, "net_matchmake_search")
  NETWORK_COMMAND(matchmakeDebug, "net_matchmake_debug")
  NETWORK_COMMAND(lobbyThrottle, "net_lobby_kartthrottle")
  NETWORK_COMMAND(lobbyDebug, "net_lobby_debug")
  NETWORK_COMMAND(clockDebug, "net_clock_debug")
  NETWORK_COMMAND(loadRace, "net_loadrace")
#undef NETWORK_COMMAND
};
// The registered handlers keep this object's address, so it has static lifetime.
NetworkConsoleCommands g_commands;
// Shared by all systems: a later one does not register the same names a second time, as the
// handlers already find the live system through get().
bool g_commandsRegistered = false;

// "enable"/"1" on, "disable"/"0" off; -1 for anything else.
int32_t switchWord(const char* word) {
  if (std::strcmp(word, "enable") == 0 || std::strcmp(word, "1") == 0) return 1;
  if (std::strcmp(word, "disable") == 0 || std::strcmp(word, "0") == 0) return 0;
  return -1;
}

// The argument text's words (at most four) in place.
uint32_t splitWords(char* text, char* words[4]) {
  // strtok writes terminators into the text, so it has to be a writable copy, and the words point
  // into it. Words after the fourth are dropped.
  uint32_t count = 0;
  for (char* p = std::strtok(text, " \t"); p != nullptr && count < 4; p = std::strtok(nullptr, " \t")) words[count++] = p;
  return count;
}
} // namespace

// Does nothing while the console is not initialised and leaves the flag clear, so a later call can
// still register the commands.
void NetworkStackSystem::registerCommands() {
  KtDebugConsole& console = KtDebugConsole::instance();
  if (g_commandsRegistered || !console.isInitialised()) return;
  struct Row {
    const char* name;
    const char* help;
    const char* signature;
    int (NetworkConsoleCommands::*fn)(const KtConsoleArgs&, const char*);
  };
  static const Row kRows[] = {
      {"net_trans_send_rate", "Override the rate at which the game tries to send network messages", "%f", &NetworkConsoleCommands::sendRate},
      {"net_trans_debug", "Enable/disable rendering of transport debug info", "%s[enable|disable|1|0|main|flow-control]",
       &NetworkConsoleCommands::transDebug},
      {"net_disconnect", "Disconnect from all peers and reset the network session", "", &NetworkConsoleCommands::disconnect},
      {"net_lobby_readyup", "Set the ready-up flag for local players in the lobby", "", &NetworkConsoleCommands::lobbyReady},
      {"net_racesetup_enter", "Triggers the start of the race setup phase", "", &NetworkConsoleCommands::setupEnter},
      {"net_racesetup_readyup", "Set the ready-up flag for local drivers participating in the race setup phase", "",
       &NetworkConsoleCommands::setupReady},
      {"net_racesetup_setdriver", "Select a model for the local drivers", "%d %d %d", &NetworkConsoleCommands::setupDriver},
      {"net_racesetup_setdifficulty", "Vote on the difficulty for the race", "%s[easy|medium|hard]",
       &NetworkConsoleCommands::setupDifficulty},
      {"net_racesetup_eventregenerate", "Request that the currently select event is regenerated", "",
       &NetworkConsoleCommands::setupRegenerate},
      {"net_racesetup_debug", "Enable/disable rendering of race setup debug info", "%s[enable|disable|1|0]",
       &NetworkConsoleCommands::setupDebug},
      {"net_session_lock", "Lock the network session so no new players can enter", "", &NetworkConsoleCommands::sessionLock},
      {"net_session_unlock", "Unlock the network session so new players can enter again", "",
       &NetworkConsoleCommands::sessionUnlock},
      {"net_session_debug", "Enable/disable rendering of session debug info", "%s[enable|disable|1|0]",
       &NetworkConsoleCommands::sessionDebug},
      {"net_gksession_debug", "Enable/disable rendering of iOS GKSession API wrapper debug info", "%s[enable|disable|1|0]",
       &NetworkConsoleCommands::gkSessionDebug},
      {"net_message_debug", "Enable/disable rendering of message system debug info", "%s[count|data|off]",
       &NetworkConsoleCommands::messageDebug},
      {"net_matchmake_host", "Host an empty session", "", &NetworkConsoleCommands::matchmakeHost},
      {"net_matchmake_search", "Search for and join a session, or create a new one if none exists", "",
       &NetworkConsoleCommands::matchmakeSearch},
      {"net_matchmake_debug", "Enable/disable rendering of matchmaking debug info", "%s[enable|disable|1|0]",
       &NetworkConsoleCommands::matchmakeDebug},
      {"net_lobby_kartthrottle", "Change the throttle of the local players kart in the lobby", "%f",
       &NetworkConsoleCommands::lobbyThrottle},
      {"net_lobby_debug", "Enable/disable rendering of lobby debug info", "%s[enable|disable|1|0]",
       &NetworkConsoleCommands::lobbyDebug},
      {"net_clock_debug", "Enable/disable rendering of synchronized clock debug info", "%s[enable|disable|1|0]",
       &NetworkConsoleCommands::clockDebug},
      {"net_loadrace",
       "Fill in local Race Setup data with data from the game host and begin loading into a multi-player race", "",
       &NetworkConsoleCommands::loadRace},
  };
  for (const Row& row : kRows) {
    // A command the console refuses is logged and the remaining rows are still tried.
    const KtErrorCode code = console.registerCommand(row.name, row.help, row.signature,
                                                     KtConsoleHandler::fromMember(&g_commands, row.fn), KtConsoleCompletion{});
    if (code != 0) KtLog::outputArgs("NETWORK", "NetworkSystem: no \"%s\" command (%s)\n", row.name, KtError::name(code));
  }
  g_commandsRegistered = true;
}

// Runs one console command by name and returns 0 or an error code. The commands with arguments and
// the debug switches come first, the plain ones after them, and a name that matches nothing ends
// in kNotFound.
KtErrorCode NetworkStackSystem::runCommand(const char* name, const char* arguments) {
  char text[128];
  // The copy gives splitWords a text it may change; arguments beyond 127 characters are cut.
  std::snprintf(text, sizeof(text), "%s", arguments != nullptr ? arguments : "");
  char* words[4] = {};
  const uint32_t count = splitWords(text, words);
  KtDebugConsole& console = KtDebugConsole::instance();
  if (std::strcmp(name, "net_trans_send_rate") == 0) {
    // A wrong number of words yields -1, which the range test below refuses along with text that
    // is not a number, since strtof turns that into 0.
    const float rate = count == 1 ? std::strtof(words[0], nullptr) : -1.0f;
    if (rate < 0.0001f || rate > 1.0f) {
      console.print("Send rate should be in the range 0 -> 1");
      return KtError::setLast(KtErr::kInvalid);
    }
    m_fixedSendRate = rate;
    m_transport.setFixedSendRate(rate);
    console.print("Network transport sending data at fixed rate: %f", static_cast<double>(rate));
    return 0;
  }
  if (std::strcmp(name, "net_lobby_kartthrottle") == 0) {
    if (count != 1) return KtError::setLast(KtErr::kInvalid);
    return m_lobby.setLocalReadiness(std::strtof(words[0], nullptr)), 0;
  }
  // All debug commands share the "_debug" part of their names. Checking for exactly one word here
  // is what lets the branches below read words[0] without a null test.
  const bool isSwitch = std::strstr(name, "_debug") != nullptr;
  if (isSwitch && count != 1) return KtError::setLast(KtErr::kInvalid);
  // This command and net_trans_debug take words that switchWord does not know, so they have to be
  // handled before the general switch.
  if (std::strcmp(name, "net_message_debug") == 0) {
    const bool counts = std::strcmp(words[0], "count") == 0, data = std::strcmp(words[0], "data") == 0;
    if (!counts && !data && std::strcmp(words[0], "off") != 0) return console.print("Invalid argument"), KtError::setLast(KtErr::kInvalid);
    // The two pages exclude each other: "count" shows the first and hides the second, "data" does
    // the reverse, and "off" leaves both false.
    m_wire.setCountPageVisible(counts);
    m_wire.setDataPageVisible(data);
    return 0;
  }
  if (std::strcmp(name, "net_trans_debug") == 0) {
    const bool flow = std::strcmp(words[0], "flow-control") == 0;
    // "main" counts as switching on. "flow-control" gives -1 here, which the test below lets
    // through because flow is set.
    const int32_t on = std::strcmp(words[0], "main") == 0 ? 1 : switchWord(words[0]);
    if (!flow && on < 0) return console.print("Invalid argument"), KtError::setLast(KtErr::kInvalid);
    // Both pages are set every time: "1" or "main" shows the main page alone, "flow-control" the
    // other alone, and "0" hides both.
    m_transport.setDebugMainPage(!flow && on == 1);
    m_transport.setDebugFlowControlPage(flow);
    return 0;
  }
  if (isSwitch) {
    // What remains are plain on/off switches. The last branch serves the GKSession page and does
    // nothing, still returning 0, when no such implementation exists.
    const int32_t on = switchWord(words[0]);
    if (on < 0) return console.print("Invalid argument"), KtError::setLast(KtErr::kInvalid);
    if (std::strcmp(name, "net_racesetup_debug") == 0) m_raceSetup.setDebugPageVisible(on == 1);
    else if (std::strcmp(name, "net_session_debug") == 0) m_session.setDebugPageVisible(on == 1);
    else if (std::strcmp(name, "net_matchmake_debug") == 0) m_matchmaking.setDebugPageVisible(on == 1);
    else if (std::strcmp(name, "net_lobby_debug") == 0) m_lobby.setDebugPageVisible(on == 1);
    else if (std::strcmp(name, "net_clock_debug") == 0) m_clock.setDebugPageVisible(on == 1);
    else if (NetworkIOSGKSessionImplementation* device = NetworkIOSGKSessionImplementation::get())
      device->setDebugPageVisible(on == 1);
    return 0;
  }
  if (std::strcmp(name, "net_matchmake_host") == 0 || std::strcmp(name, "net_matchmake_search") == 0) {
    // without networking there is no session to host or join
    if (!m_networking) return KT_FAIL(KtErr::kFailed, "NetworkSystem: %s needs networking started", name);
    // Matchmaking is started for both commands; hosting then opens a session directly, while
    // searching leaves the choice to matchmaking.
    m_matchmaking.start();
    if (std::strcmp(name, "net_matchmake_host") == 0) m_session.open(nullptr, 0);
    else m_matchmaking.startSearching();
    return 0;
  }
  if (std::strcmp(name, "net_loadrace") == 0) {
    UiFlow::instance().launchEvent();
    pushFrontEndPage(kLoadingPage);
    (void)UiEvents::send("BootComplete");
    return 0;
  }
  // The commands from here on call functions whose results are not reported, so the comma
  // expression returns 0 to the console.
  if (std::strcmp(name, "net_disconnect") == 0) return stopNetworking(true), 0;
  if (std::strcmp(name, "net_lobby_readyup") == 0) return m_lobby.setLocalReadiness(1.0f), 0;
  if (std::strcmp(name, "net_racesetup_enter") == 0) return m_raceSetup.enter(), 0;
  if (std::strcmp(name, "net_racesetup_eventregenerate") == 0) return m_raceSetup.regenerateEvent(), 0;
  if (std::strcmp(name, "net_racesetup_readyup") == 0) {
    // Readiness belongs to a stage, so outside the race set-up the command is accepted but has no
    // effect.
    if (m_raceSetup.getStage() != kNetworkRaceSetupNone) m_raceSetup.setReady(m_raceSetup.getStage());
    return 0;
  }
  if (std::strcmp(name, "net_racesetup_setdriver") == 0) {
    if (count != 1) return KtError::setLast(KtErr::kInvalid);
    m_raceSetup.selectDriver(static_cast<uint32_t>(std::strtoul(words[0], nullptr, 10)));
    return 0;
  }
  if (std::strcmp(name, "net_racesetup_setdifficulty") == 0) {
    static const char* const kLevels[] = {"easy", "medium", "hard"};
    // The count test sits in the loop condition, so words[0] is not read when no word was given.
    // The vote is the word's position: "easy" is 0, "medium" 1 and "hard" 2.
    for (uint32_t level = 0; level < 3 && count == 1; ++level)
      if (std::strcmp(words[0], kLevels[level]) == 0) return m_raceSetup.voteDifficulty(level), 0;
    return KtError::setLast(KtErr::kInvalid);
  }
  if (std::strcmp(name, "net_session_lock") == 0) return m_session.lock(), 0;
  if (std::strcmp(name, "net_session_unlock") == 0) return m_session.unlock(), 0;
  return KtError::setLast(KtErr::kNotFound);
}

// Moves through the debug pages in a ring that includes one position with none of them shown. Only
// the sign of direction counts, not its size.
void NetworkStackSystem::stepDebugPage(int32_t direction) {
  if (direction == 0) return;
  // Adding kNoDebugPage modulo kNoDebugPage + 1 is the same as stepping back by one without going
  // below zero. From page 0 a step back gives kNoDebugPage, and a step forward from there gives 0
  // again.
  m_debugPage = (m_debugPage + (direction < 0 ? kNoDebugPage : 1)) % (kNoDebugPage + 1);
  // Every page is set on each step, so the one left behind is hidden, as are pages that a console
  // command had switched on. The GKSession page is not in the ring and keeps its state.
  m_transport.setDebugMainPage(m_debugPage == 0);
  m_transport.setDebugFlowControlPage(m_debugPage == 1);
  m_wire.setCountPageVisible(m_debugPage == 2);
  m_wire.setDataPageVisible(m_debugPage == 3);
  m_matchmaking.setDebugPageVisible(m_debugPage == 4);
  m_session.setDebugPageVisible(m_debugPage == 5);
  m_lobby.setDebugPageVisible(m_debugPage == 6);
  m_clock.setDebugPageVisible(m_debugPage == 7);
  m_raceSetup.setDebugPageVisible(m_debugPage == 8);
}

// Ties the delegates to this object's handlers. Without a message system nothing is subscribed,
// and none of the reactions below is triggered by an event.
void NetworkStackSystem::subscribeEvents() {
  MessageSystem* bus = MessageSystem::get();
  if (bus == nullptr) return;
  using Callback = MessageDelegate::Callback;
  m_lobbyProgressed.callback = Callback::fromMember(this, &NetworkStackSystem::onLobbyProgressed);
  m_raceSetupProgressed.callback = Callback::fromMember(this, &NetworkStackSystem::onRaceSetupProgressed);
  m_sessionChanged.callback = Callback::fromMember(this, &NetworkStackSystem::onSessionChangedEvent);
  m_peerDisconnect.callback = Callback::fromMember(this, &NetworkStackSystem::onPeerDisconnect);
  m_entrantsChanged.callback = Callback::fromMember(this, &NetworkStackSystem::onEntrantsChanged);
  m_localInfoChanged.callback = Callback::fromMember(this, &NetworkStackSystem::onLocalInfoChanged);
  m_sessionDevicePeerLost.callback = Callback::fromMember(this, &NetworkStackSystem::onSessionDevicePeerLost);
  // The callbacks are filled in before this point, so a delegate is complete once the bus knows
  // it. The chain stops at the first failure; subscriptions after it are not attempted and one
  // warning stands for them all.
  if (bus->subscribe("NetworkLocalProvidedInfoChanged", &m_localInfoChanged) != 0 ||
      bus->subscribe(NetworkIOSGKSessionImplementation::kPeerDisconnectEvent, &m_sessionDevicePeerLost) != 0 ||
      bus->subscribe(NetworkLobby::kProgressedEvent, &m_lobbyProgressed) != 0 ||
      bus->subscribe(NetworkRaceSetup::kProgressedEvent, &m_raceSetupProgressed) != 0 ||
      bus->subscribe(NetworkSession::kSessionChangedEvent, &m_sessionChanged) != 0 ||
      bus->subscribe(NetworkTransport::kPeerDisconnectEvent, &m_peerDisconnect) != 0 ||
      bus->subscribe(NetworkRaceSetup::kEntrantsChangedEvent, &m_entrantsChanged) != 0)
    KtLog::warning("Network", "the network system does not hear of every network event");
}

// Without a pop-up requester the request is only logged.
void NetworkStackSystem::showConnectionIssues() {
  if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestNetworkIssues();
  else KtLog::outputArgs("NETWORK", "NetworkSystem: pop-up lng_network_connection_issues2\n");
}

void NetworkStackSystem::pushFrontEndPage(int32_t page) { MenuPageHistory::instance().pushPage(page); }

// Turns a completed lobby into a multiplayer game: locks the session, enters the race set-up and
// records who takes part. The loss handlers compare against that record later, and they ignore
// events until m_inMultiplayerGame is set here.
void NetworkStackSystem::onLobbyProgressed(MessageRecord* record) {
  (void)record;
  if (!m_networking) return;
  resetStartBarrier();
  m_session.lock();
  m_raceSetup.enter();
  m_inMultiplayerGame = true;
  m_connectionLostPending = false;
  // Starting from zero drops the peers of an earlier game, whose absence would otherwise count as
  // a loss.
  m_recordedPeerCount = 0;
  for (uint32_t i = 0; i < m_session.getPeerCount() && m_recordedPeerCount < kMaxRecordedPeers; ++i) {
    // Ids and addresses are both kept because the two loss events need different keys:
    // onSessionChangedEvent looks peers up by id, onPeerDisconnect by address.
    m_recordedPeerIds[m_recordedPeerCount] = m_session.getPeer(i).networkId;
    m_recordedPeerAddresses[m_recordedPeerCount++] = m_session.getPeer(i).address;
  }
  KtLog::outputArgs("NETWORK", "NetworkSystem: lobby complete with %u peers, this device %s\n", m_recordedPeerCount,
                    m_session.isLocalPeerGameHost() ? "hosts" : "joined");
  // A quick start has no pages to show; quickStartStep carries the set-up forward instead.
  if (m_skipFrontEnd) return;
  pushFrontEndPage(kEventSelectPage);
  AnalyticsSystem::postTrigger(43);
}

// Writes the agreed race on one line, so the logs of several devices can be compared. Each entrant
// reads slot:driver@grid slot with "ai" after an AI's driver, as in "0:5@2 1:7ai@0".
void NetworkStackSystem::logLaunch() const {
  const NetworkRaceSetupEvent& event = m_raceSetup.getEvent();
  char grid[256] = {};
  size_t used = 0;
  // A new entry is begun only while at least 25 bytes are left. snprintf returns the full length
  // even when it cuts the text, so this test also ends the loop after a cut entry.
  for (uint32_t i = 0; i < m_raceSetup.getEntrantCount() && used < sizeof(grid) - 24; ++i) {
    const NetworkRaceSetupEntrant& e = m_raceSetup.getEntrant(i);
    used += static_cast<size_t>(std::snprintf(grid + used, sizeof(grid) - used, "%s%u:%u%s@%u", i == 0 ? "" : " ", e.getSlot(),
                                              e.getDriver(), e.isAI() ? "ai" : "", e.getGridSlot()));
  }
  KtLog::outputArgs("NETWORK", "NetworkSystem: launch track %d, race mode %d, difficulty %d, value %llu, grid %s\n",
                    event.getTrack(), event.getRaceMode(), event.getDifficulty(),
                    static_cast<unsigned long long>(event.getValue()), grid);
}

void NetworkStackSystem::onRaceSetupProgressed(MessageRecord* record) {
  // The record is read as the larger type below, so one that is too short is ignored first.
  if (record == nullptr || record->size < sizeof(NetworkRaceSetup::ProgressedRecord)) return;
  const int32_t outcome = reinterpret_cast<const NetworkRaceSetup::ProgressedRecord*>(record)->stage;
  // Outcome 0 leads on to the modifiers page and outcome 1 launches the race; other values are
  // ignored.
  if (outcome == 0) {
    UiCommon::closeNetworkOverlays();
    if (!m_skipFrontEnd) pushFrontEndPage(kBuyModifiersPage);
    AnalyticsSystem::postTrigger(44);
    return;
  }
  if (outcome != 1) return;
  logLaunch();
  // The flag is cleared for the launch, but the exit test further down still has to know that this
  // was a quick start.
  const bool quickStart = m_skipFrontEnd;
  m_skipFrontEnd = false;
  UiCommon::beginNetworkRace();
  AnalyticsSystem::postTrigger(45);
  // Having raced over the network, the players may be offered every race mode from now on.
  if (PlayersSystem* players = PlayersSystem::get()) {
    for (uint32_t i = 0; i < players->getLocalPlayerCount(); ++i)
      if (Player* player = players->getLocalPlayer(i); player != nullptr && player->profile != nullptr)
        player->profile->unlocks.setNetworkRaceFlag();
  }
  // A developer run that only checks the agreement ends here.
  uint32_t exitAfterLaunch = 0;
  // getUnsigned returns 0 on success, so the run ends early only when the setting was read and is
  // not zero. Otherwise the race loads as usual.
  if (quickStart && m_config != nullptr && m_config->getUnsigned("Network.ExitAfterLaunch", exitAfterLaunch, 0) == 0 &&
      exitAfterLaunch != 0) {
    // The host's last messages still have to reach the others: end a little later, and leave
    // the peers that end first alone.
    m_inMultiplayerGame = false;
    // Nothing waits here: quickStartStep compares the clock with this time and requests the exit.
    // With m_inMultiplayerGame cleared, peers leaving in the meantime raise no connection-lost
    // pop-up.
    m_exitAt = KtClock::milliseconds() + kExitAfterLaunchMs;
    return;
  }
  UiFlow::instance().launchEvent();
  pushFrontEndPage(kLoadingPage);
}

// Ends the multiplayer game after a loss. Clearing m_inMultiplayerGame first matters because one
// lost peer can show up both as a session change and as a disconnect, and both handlers test that
// flag, so the loss is reported once.
void NetworkStackSystem::connectionLost() {
  m_inMultiplayerGame = false;
  if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestConnectionLost();
  MenuPageHistory& pages = MenuPageHistory::instance();
  pages.suppressNextPageReport();
  KtLog::outputArgs("NETWORK", "NetworkSystem: the connection to a peer is lost\n");
  if (UiFlow::instance().phase == UiFlow::kFrontEnd) {
    // Goes back only when the main menu lies in the history and is not already the current page.
    if (pages.getCurrentPageIndex() != kMainMenuPage && pages.isInHistory(kMainMenuPage)) (void)pages.popPage(kMainMenuPage);
    stopNetworking(true);
    return;
  }
  // Outside the front end networking is not stopped here; the loss is only marked as pending, and
  // the next completed lobby clears the mark.
  m_connectionLostPending = true;
}

// Reports a loss without looking at the phase: it shows the pop-up and marks the loss as pending,
// but neither changes the page nor stops networking. A second call does nothing, since the first
// clears m_inMultiplayerGame.
void NetworkStackSystem::reportConnectionLost() {
  if (!m_inMultiplayerGame) return;
  m_inMultiplayerGame = false;
  if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestConnectionLost();
  MenuPageHistory::instance().suppressNextPageReport();
  m_connectionLostPending = true;
}

void NetworkStackSystem::onSessionChangedEvent(MessageRecord*) {
  if (!m_networking || !m_inMultiplayerGame) return;
  // The game counts as lost when the session has no host peer or when any recorded id is gone.
  // Peers that were not recorded at lobby completion play no part.
  bool lost = m_session.findSessionHostPeer() == nullptr;
  for (uint32_t i = 0; i < m_recordedPeerCount && !lost; ++i) lost = m_session.findPeerById(m_recordedPeerIds[i]) == nullptr;
  if (lost) connectionLost();
}

void NetworkStackSystem::onPeerDisconnect(MessageRecord* record) {
  // Describes the event's layout, the common header followed by the address, so the size test
  // below covers the address too.
  struct Payload {
    MessageRecord header;
    NetworkPeerAddress address;
  };
  if (!m_inMultiplayerGame || record == nullptr || record->size < sizeof(Payload)) return;
  const NetworkPeerAddress& address = reinterpret_cast<const Payload*>(record)->address;
  // A peer that was not in the game when the lobby completed is ignored. Returning at the first
  // match keeps connectionLost to one call.
  for (uint32_t i = 0; i < m_recordedPeerCount; ++i)
    if (NetworkPeerAddress::equals(address, m_recordedPeerAddresses[i])) return connectionLost();
}

// The event's record is not read; the whole info is gathered afresh.
void NetworkStackSystem::onLocalInfoChanged(MessageRecord*) { publishLocalInfo(); }

void NetworkStackSystem::onSessionDevicePeerLost(MessageRecord* record) {
  struct Payload {
    MessageRecord header;
    uint8_t expected;
  };
  // With the transport closed there is no connection left to give up, so the event is dropped.
  if (record == nullptr || record->size < sizeof(Payload) || !m_transport.isOpen()) return;
  MenuPageHistory& pages = MenuPageHistory::instance();
  // only the lobby gives up on a peer-session peer; a race hears of it through the session
  if (UiFlow::instance().phase != UiFlow::kFrontEnd || pages.getCurrentPageIndex() != kLobbyPage) return;
  // The page is left before networking stops, and the pop-up is requested last. A departure marked
  // as expected takes the same way back but shows no pop-up.
  if (pages.isInHistory(kMainMenuPage)) (void)pages.popPage(kMainMenuPage);
  stopNetworking(false);
  if (reinterpret_cast<const Payload*>(record)->expected == 0)
    if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestConnectionLost();
}

void NetworkStackSystem::onEntrantsChanged(MessageRecord*) {
  // The local player's choices go to the host (each request only when it changes something):
  // driver, equipped perks, unlocked tracks, and the race modes it may play.
  PlayersSystem* players = PlayersSystem::get();
  Player* lead = players != nullptr ? players->getLeadPlayer() : nullptr;
  // Every choice sent below comes from the lead player's profile, so without one nothing is sent.
  if (lead == nullptr || lead->profile == nullptr) return;
  const PlayerProfile& profile = *lead->profile;
  const int32_t driver = profile.driver.resolveDriver(-1);
  // An unresolved driver ends the whole update: perks, track flags and race modes are not sent
  // either.
  if (driver < 0) return;
  m_raceSetup.selectDriver(static_cast<uint32_t>(driver));
  const uint32_t perks[3] = {profile.driver.getEquippedPerk(driver, 0), profile.driver.getEquippedPerk(driver, 1),
                             profile.driver.getEquippedPerk(driver, 2)};
  m_raceSetup.selectPerks(perks);
  uint8_t tracks[NetworkRaceSetupEntrant::kMaxTrackFlags] = {};
  // Limits the count to the flag array, so database rows beyond its size are left out; with fewer
  // rows the rest of the array stays 0.
  const uint32_t trackCount = std::min<uint32_t>(databaseRowCount<TrackDatabaseEntry>(), NetworkRaceSetupEntrant::kMaxTrackFlags);
  for (uint32_t i = 0; i < trackCount; ++i) tracks[i] = profile.unlocks.isItemUnlocked(kTrackUnlockCategory, static_cast<int32_t>(i)) ? 1 : 0;
  m_raceSetup.setTrackFlags(tracks, trackCount);
  uint8_t modes[NetworkRaceSetupEntrant::kMaxRaceModeFlags] = {};
  // The profile's flag, set by onRaceSetupProgressed at a launch, opens all modes or none.
  // Elimination is opened separately below, so a player who has not yet raced over the network
  // still offers that one when the table has it.
  std::fill(std::begin(modes), std::end(modes), profile.unlocks.getNetworkRaceFlag() ? 1 : 0);
  const int32_t elimination = RaceModeTable::findIndex("Elimination");
  if (elimination >= 0 && elimination < static_cast<int32_t>(NetworkRaceSetupEntrant::kMaxRaceModeFlags)) modes[elimination] = 1;
  m_raceSetup.setRaceModeFlags(modes, static_cast<uint32_t>(RaceModeTable::kMaxModes));
}

// Builds the info from scratch and hands it to the session. Whatever cannot be found keeps its
// default of 0, except the name, which falls back to "Player".
void NetworkStackSystem::publishLocalInfo() {
  NetworkSessionPeerInfo info;
  PlayersSystem* players = PlayersSystem::get();
  Player* lead = players != nullptr ? players->getLeadPlayer() : nullptr;
  if (lead != nullptr) {
    lead->getName(info.name, sizeof(info.name), false);
    if (lead->profile != nullptr) {
      // How far the player has come decides which events the host may draw.
      const ProfileUnlocks& unlocks = lead->profile->unlocks;
      const int32_t cup = unlocks.getCurrentCup();
      // The next event is looked up only for a valid cup. Negative results are published as 0
      // because the fields are unsigned: cup 2 with event -1 goes out as cup 2, event 0.
      const int32_t event = cup >= 0 ? unlocks.getNextEventInCup(cup) : 0;
      info.cup = cup > 0 ? static_cast<uint32_t>(cup) : 0;
      info.event = event > 0 ? static_cast<uint32_t>(event) : 0;
      info.fantasyUnlocked = UiCommon::isFantasyLevelPending() ? 0 : 1;
      info.female = lead->profile->driver.female;
      const int32_t driver = lead->profile->driver.resolveDriver(-1);
      info.driver = driver >= 0 ? static_cast<uint32_t>(driver) : 0;
    }
  } else {
    // Several devices may send this same name; the peer table's assignDisplayNames tells equal
    // names apart by number.
    std::snprintf(info.name, sizeof(info.name), "Player");
  }
  info.gatesActive = 1;
  // Stays 0 when there is no entrants system.
  if (EntrantsSystem* entrants = EntrantsSystem::get()) info.entrantCount = static_cast<uint32_t>(entrants->getEntrantCountSetting());
  m_session.setLocalInfo(info);
}

void NetworkStackSystem::beginSkipFrontEnd() {
  // A second call while the quick start is active must not restart networking or reset the step
  // timer.
  if (m_skipFrontEnd) return;
  m_skipFrontEnd = true;
  // This value means that no step has been made yet, so the first one does not wait for
  // kAutoStepMs.
  m_lastAutoStep = 0xffffffffu;
  uint32_t players = 2;
  // Without a configuration, or when reading the key fails, two players are assumed.
  if (m_config == nullptr || m_config->getUnsigned(kSkipFrontEndPlayersKey, players, 2) != 0) players = 2;
  m_skipFrontEndPlayers = players;
  KtLog::outputArgs("NETWORK", "NetworkSystem: quick start for %u networked players\n", players);
  (void)startNetworking(kModeLan);
}

// Has to be called repeatedly, as each call does at most one thing towards readiness: first in the
// lobby, then in each stage of the race set-up.
void NetworkStackSystem::quickStartStep() {
  // This comes before the m_skipFrontEnd test because the launch that sets m_exitAt has already
  // cleared that flag. The signed difference survives the clock's wrap: with the exit at 0x10 and
  // the clock at 0xfffffff0 it is -32, so the wait goes on.
  if (m_exitAt != 0 && static_cast<int32_t>(KtClock::milliseconds() - m_exitAt) >= 0) {
    m_exitAt = 0;
    if (KtApplication* application = KtApplication::get()) application->requestExit();
  }
  // Until enough peers are in the session this device does not ready up, so it does not help a
  // smaller group to start.
  if (!m_skipFrontEnd || m_session.getPeerCount() < m_skipFrontEndPlayers) return;
  const uint32_t now = KtClock::milliseconds();
  // The unsigned difference stays right when the millisecond clock wraps.
  if (m_lastAutoStep != 0xffffffffu && now - m_lastAutoStep < kAutoStepMs) return;
  m_lastAutoStep = now;
  // onLobbyProgressed sets this flag, so while it is clear the lobby still waits for readiness.
  if (!m_inMultiplayerGame) {
    for (uint32_t i = 0; i < m_lobby.getEntryCount(); ++i) {
      const NetworkLobbyEntry& entry = m_lobby.getEntry(i);
      if (!entry.peer.isLocal || entry.readiness == 1.0f) continue;
      // The call names no entry, so one call is enough for the step even if several entries are
      // local.
      m_lobby.setLocalReadiness(1.0f);
      break;
    }
    return;
  }
  const int32_t stage = m_raceSetup.getStage();
  if (stage == kNetworkRaceSetupNone) return;
  for (uint32_t i = 0; i < m_raceSetup.getEntrantCount(); ++i) {
    const NetworkRaceSetupEntrant& e = m_raceSetup.getEntrant(i);
    // Like the lobby call, setReady takes no entrant, so the first local one that is not an AI and
    // not ready triggers it and ends the step.
    if (e.peer.isLocal && !e.isAI() && !e.isReady(static_cast<uint32_t>(stage))) return m_raceSetup.setReady(stage);
  }
}

KtErrorCode NetworkStackSystem::startThread() {
  if (m_threadRunning) return 0;
  // Clears the request left by an earlier stopThread; otherwise the new loop would end at its
  // first test.
  m_stopThread.store(false);
  // Must be set before the thread starts, as threadEntry may read it at once and returns without
  // looping when it is null.
  g_threadSystem = this;
  (void)m_thread.setPriority(6);
  // On failure m_threadRunning stays false, so a later call can try again.
  KT_FAIL_IF(m_thread.start(&NetworkStackSystem::threadEntry, 0) != 0, KtErr::kFailed, "NetworkSystem: the network thread does not start");
  m_threadRunning = true;
  return 0;
}

KtErrorCode NetworkStackSystem::stopThread(uint32_t timeoutMs) {
  if (!m_threadRunning) return 0;
  // Both are needed: the loop tests this flag between cycles, and the stop signal below wakes it
  // from its wait.
  m_stopThread.store(true);
  (void)m_thread.requestStop();
  const KtErrorCode code = m_thread.wait(timeoutMs);
  // If the thread has not ended in time, m_threadRunning and g_threadSystem keep their values. The
  // thread may still be using this object, and stopThread can be called again to go on waiting.
  if (code != 0) return KtError::setLast(code);
  m_threadRunning = false;
  if (g_threadSystem == this) g_threadSystem = nullptr;
  return 0;
}

int32_t NetworkStackSystem::threadEntry(KtSignal* stop, int32_t) {
  if (g_threadSystem != nullptr) g_threadSystem->threadLoop(stop);
  return 0;
}

void NetworkStackSystem::threadLoop(KtSignal* stop) {
  // Setting the start one cycle back lets the first cycle run without a wait.
  uint32_t cycleStart = KtClock::milliseconds() - kThreadCycleMs;
  while (!m_stopThread.load()) {
    // At most one cycle every 16 ms; the stop signal cuts the wait short.
    const uint32_t elapsed = KtClock::milliseconds() - cycleStart;
    if (elapsed < kThreadCycleMs) {
      // A result of 0 means the stop signal came; on a timeout the loop measures the elapsed time
      // again.
      if (stop != nullptr && stop->wait(kThreadCycleMs - elapsed) == 0) break;
      continue;
    }
    // Taken before the update, so the period runs from start to start: an update of 5 ms leaves a
    // wait of 11 ms. After one of 20 ms the next cycle follows at once, and missed cycles are not
    // made up.
    cycleStart = KtClock::milliseconds();
    if (m_networking) m_transport.update();
    // The count and the signal advance even when networking is off, so they show that the thread
    // is running, not that data was sent.
    m_threadCycles.fetch_add(1);
    (void)m_cycleSignal.set();
  }
}

} // namespace network
