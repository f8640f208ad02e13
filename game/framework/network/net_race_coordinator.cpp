// NetRaceCoordinator: the owner of the barrier and of the message category groups.
#include "framework/network/net_race_coordinator.h"

#include "framework/game_module.h"
#include "framework/network/net_message_category_registry.h"
#include "framework/network/network_messaging.h"
#include "framework/network/race_start_barrier.h"
#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/debug/kt_debug_console.h"

#include <cstdio>
#include <cstring>

// Builds the barrier and the category registry on one memory pool, both over
// NetworkMessaging::get(), and drives them from update. initialise has to run first: it picks the
// pool, makes what is still missing and publishes the object in g_liveCoordinator. The console
// command goes through that pointer to runStatsCommand, which only records a mode. shutdown frees
// the two members, while the pointer is cleared by the destructor alone.
KT_DEFINE_TYPE(NetRaceCoordinator, "NetRaceCoordinator", &GameSubsystem::s_typeInfo);

namespace {
NetRaceCoordinator* g_liveCoordinator = nullptr;
// Shared by all coordinators, so a second one does not register the command again.
bool g_statsCommandRegistered = false;

// The console outlives the coordinators: its command reaches whichever is live.
struct MessageStatsConsoleCommand {
  int run(const KtConsoleArgs&, const char* text) {
    NetRaceCoordinator* coordinator = NetRaceCoordinator::get();
    if (coordinator == nullptr) return KtError::setLast(KtErr::kFailed);
    char word[64] = {};
    // The width of 63 leaves room for the terminator in word. Null or blank text leaves an empty
    // word, which runStatsCommand refuses.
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
  // A refused registration leaves the flag false, so the next constructor or initialise tries
  // again.
  g_statsCommandRegistered = code == 0;
}
} // namespace

NetRaceCoordinator::NetRaceCoordinator() { registerStatsCommand(); }

NetRaceCoordinator::~NetRaceCoordinator() {
  // Covers a coordinator destroyed without shutdown; after one, both pointers are null and this
  // does nothing.
  freeMembers();
  if (g_liveCoordinator == this) g_liveCoordinator = nullptr;
}

NetRaceCoordinator* NetRaceCoordinator::get() { return g_liveCoordinator; }

// Compares the whole word, case included, and must not be given null. "send_rate" sets the mode to
// 2 and prints its line; "send" matches nothing and ends in the error below.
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

// Frees in the reverse of the order of creation. Clearing the pointers makes a second call
// harmless and lets initialise build the members again.
void NetRaceCoordinator::freeMembers() {
  if (m_allocator == nullptr) return;
  if (m_barrier != nullptr) ktPoolDelete(m_allocator, m_barrier);
  if (m_categories != nullptr) ktPoolDelete(m_allocator, m_categories);
  m_barrier = nullptr;
  m_categories = nullptr;
}

KtErrorCode NetRaceCoordinator::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  // A game without memory maps (fixtures, tools) keeps its members on the process heap.
  KtIAllocPool* pool = maps != nullptr ? maps->findPool("APPLICATION", "VYR_NETWORK_GAME") : &KtMemorySystem::getDefault();
  // Returns before anything is changed, so members from an earlier initialise stay as they were.
  KT_FAIL_IF(pool == nullptr, KtErr::kMissingObject, "NetRaceCoordinator: no pool VYR_NETWORK_GAME in APPLICATION");
  // Members must go back to the pool they came from, so they are freed before m_allocator changes.
  // With the same pool they are kept, and initialise can be repeated.
  if (m_allocator != pool) freeMembers();
  m_allocator = pool;
  // a member that cannot be allocated stays empty: updates and shutdown skip it
  if (m_categories == nullptr) m_categories = ktPoolNew<NetMessageCategoryRegistry>(m_allocator, NetworkMessaging::get());
  if (m_barrier == nullptr) m_barrier = ktPoolNew<RaceStartBarrier>(m_allocator, NetworkMessaging::get());
  registerStatsCommand();  // the console may have come up after construction
  // The coordinator initialised last is the one the console reaches.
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
  freeMembers();
  return 0;
}
