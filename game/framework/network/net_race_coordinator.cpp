// NetRaceCoordinator: the owner of the barrier and of the message category groups.
#include "framework/network/net_race_coordinator.h"

#include "framework/network/net_message_category_registry.h"
#include "framework/network/network_messaging.h"
#include "framework/network/race_start_barrier.h"
#include "base/core/kt_log.h"
#include "base/debug/kt_debug_console.h"

#include <cstdio>
#include <cstring>

KT_DEFINE_TYPE(NetRaceCoordinator, "NetRaceCoordinator", &GameSubsystem::s_typeInfo);

namespace {
NetRaceCoordinator* g_liveCoordinator = nullptr;
bool g_statsCommandRegistered = false;

// The console outlives the coordinators: its command reaches whichever is live.
struct MessageStatsConsoleCommand {
  int run(const KtConsoleArgs&, const char* text) {
    NetRaceCoordinator* coordinator = NetRaceCoordinator::get();
    if (coordinator == nullptr) return KtError::setLast(KtErr::kFailed);
    char word[64] = {};
    if (text != nullptr) (void)std::sscanf(text, "%63s", word);
    return coordinator->runStatsCommand(word);
  }
};
MessageStatsConsoleCommand g_statsCommand;

void registerStatsCommand() {
  KtDebugConsole& console = KtDebugConsole::instance();
  if (g_statsCommandRegistered || !console.isInitialised()) return;
  const KtErrorCode code = console.registerCommand(
      "net_per_message_stats", "Enable/disable rendering of per-message bandwith stats for the network system",
      "%s[total_sent|send_rate|send_num|off]",
      KtConsoleHandler::fromMember(&g_statsCommand, &MessageStatsConsoleCommand::run), KtConsoleCompletion{});
  if (code != 0) KtLog::outputArgs("GAME", "NetRaceCoordinator: no \"net_per_message_stats\" command (%s)\n", KtError::name(code));
  g_statsCommandRegistered = code == 0;
}
} // namespace

NetRaceCoordinator::NetRaceCoordinator() { registerStatsCommand(); }

NetRaceCoordinator::~NetRaceCoordinator() {
  delete m_barrier;
  delete m_categories;
  if (g_liveCoordinator == this) g_liveCoordinator = nullptr;
}

NetRaceCoordinator* NetRaceCoordinator::get() { return g_liveCoordinator; }

KtErrorCode NetRaceCoordinator::runStatsCommand(const char* word) {
  static const struct {
    const char* word;
    uint32_t mode;
    const char* said;
  } kModes[] = {
      {"total_sent", 1, "Debug rendering for total sent per-message bandwidth stats enabled"},
      {"send_rate", 2, "Debug rendering for send rate per-message bandwidth stats enabled"},
      {"send_num", 3, "Debug rendering for num messages sent per-frame stats enabled"},
      {"off", 0, "Debug rendering for per-message bandwidth stats disabled"},
  };
  for (const auto& m : kModes) {
    if (std::strcmp(word, m.word) != 0) continue;
    m_statsMode = m.mode;
    KtDebugConsole::instance().print("%s", m.said);
    return 0;
  }
  return KT_FAIL(KtErr::kFailed, "net_per_message_stats: \"%s\" is not total_sent, send_rate, send_num or off", word);
}

KtErrorCode NetRaceCoordinator::initialise() {
  if (m_categories == nullptr) m_categories = new NetMessageCategoryRegistry(NetworkMessaging::get());
  if (m_barrier == nullptr) m_barrier = new RaceStartBarrier(NetworkMessaging::get());
  registerStatsCommand();  // the console may have come up after construction
  g_liveCoordinator = this;
  enabled = 1;
  return 0;
}

KtErrorCode NetRaceCoordinator::update(float dt) {
  if (m_categories != nullptr) m_categories->update(dt);
  if (m_barrier != nullptr) m_barrier->checkTimeout();
  return 0;
}

KtErrorCode NetRaceCoordinator::shutdown() {
  delete m_barrier;
  m_barrier = nullptr;
  delete m_categories;
  m_categories = nullptr;
  return 0;
}
