// The send-rate limiter's queues, grants and debug command, and the tickets' side of them.
#include "framework/network/net_rate_limit_manager.h"

#include "framework/game_module.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"

#include "base/app/kt_application_module.h"
#include "base/containers/kt_pooled_list.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/debug/kt_debug_console.h"

#include <cstdio>
#include <cstring>

// Paces state sends by moving tickets between two queues per kind. A ticket enters the waiting
// queue through add; tick moves it to the granted queue and sets maySend; the holder sends and
// calls markSent, which puts it at the back of the waiting queue. The queues hold plain pointers
// to tickets, so a ticket has to leave them before it dies, and freeQueues resets the tickets when
// the queues go first. tick has to run before flushIfRequested in a frame, because it raises the
// flag the latter consumes.
KT_DEFINE_TYPE(NetRateLimitManager, "NetRateLimitManager", &GameSubsystem::s_typeInfo);

// The position is the kind number held by tickets and used to index m_kinds and m_debug. tick
// treats 0 specially and activate treats 11 specially, so reordering the names would change
// behaviour. The names are also part of the settings' keys.
const char* const NetRateLimitManager::kKindNames[kKinds] = {
    "kart",   "tyre", "oil_splat",           "safety_car",                "trophy",                    "balloon",
    "bottle", "cork", "spectator_race_state", "kart_progress_kart_update", "kart_progress_race_update", "perk_read_values"};

namespace {
constexpr uint32_t kQueueCapacity = 64;
constexpr float kUnsetInterval = 0.01f;  // before the game values are looked up
// Both the lower limit of the link's rate and the rate used when there is no link. Dividing by
// 0.01 makes an interval a hundred times longer.
constexpr float kSlowestRate = 0.01f;
NetRateLimitManager* g_liveManager = nullptr;
NetRateLimitLink* g_rateLink = nullptr;
bool g_rateCommandRegistered = false;

// The console outlives the managers: its command reaches whichever is live.
struct RateLimitConsoleCommand {
  int run(const KtConsoleArgs&, const char* text) {
    NetRateLimitManager* manager = NetRateLimitManager::get();
    if (manager == nullptr) return KtError::setLast(KtErr::kFailed);
    char words[128];
    // strtok_r writes into its input, so it works on a copy, cut to 127 characters. "enable kart"
    // becomes "enable" and "kart".
    std::snprintf(words, sizeof(words), "%s", text != nullptr ? text : "");
    char* save = nullptr;
    const char* first = strtok_r(words, " \t", &save);
    const char* second = strtok_r(nullptr, " \t", &save);
    // A missing word is passed as an empty string, because runDebugCommand hands both words to
    // strcmp.
    return manager->runDebugCommand(first != nullptr ? first : "", second != nullptr ? second : "");
  }
};
RateLimitConsoleCommand g_rateCommand;

// Searches linearly and removes the first match; returns false for a null queue or an absent
// ticket.
bool dropFrom(KtPooledList<NetRateLimitTicket*>* queue, const NetRateLimitTicket* ticket) {
  if (queue == nullptr) return false;
  for (auto* node = queue->first(); node != nullptr; node = queue->nextOf(node))
    if (node->element() == ticket) {
      queue->remove(node);
      return true;
    }
  return false;
}
} // namespace

NetRateLimitManager::NetRateLimitManager() = default;

NetRateLimitManager::~NetRateLimitManager() {
  freeQueues();
  if (g_liveManager == this) g_liveManager = nullptr;
}

NetRateLimitManager* NetRateLimitManager::get() { return g_liveManager; }
void NetRateLimitManager::setLink(NetRateLimitLink* link) { g_rateLink = link; }
NetRateLimitLink* NetRateLimitManager::getLink() { return g_rateLink; }

KtErrorCode NetRateLimitManager::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  // A game without memory maps (fixtures, tools) queues on the process heap.
  m_allocator = maps != nullptr ? maps->findPool("APPLICATION", "VYR_NETWORK_GAME") : &KtMemorySystem::getDefault();
  KT_FAIL_IF(m_allocator == nullptr, KtErr::kMissingObject, "NetRateLimitManager: no pool VYR_NETWORK_GAME in APPLICATION");
  freeQueues();
  m_time = 0.0f;
  m_flushRequested = 0;
  for (Kind& kind : m_kinds) {
    kind.granted = ktPoolNew<Queue>(m_allocator, m_allocator);
    kind.waiting = ktPoolNew<Queue>(m_allocator, m_allocator);
    // Leaves before the manager is published. Queues made so far stay in m_kinds until freeQueues
    // runs, which accepts a kind with only one of its two queues.
    KT_FAIL_IF(kind.granted == nullptr || kind.waiting == nullptr, KtErr::kNoMemory, "NetRateLimitManager: no room for the queues");
    // a queue without its first block still grows on demand
    if (kind.granted->setCapacity(kQueueCapacity, Queue::kUnbounded) != 0 || kind.waiting->setCapacity(kQueueCapacity, Queue::kUnbounded) != 0)
      KtLog::warning("GAME", "NetRateLimitManager: no room for %u tickets of a kind up front\n", kQueueCapacity);
    // The settings are looked up again in activate; until then the kind runs on kUnsetInterval.
    kind.sendRate = nullptr;
    // A negative tick time means the kind has not ticked yet, which makes it due on the first
    // tick.
    kind.lastTick = -1.0f;
  }
  registerCommand();
  g_liveManager = this;
  enabled = 1;
  return 0;
}

void NetRateLimitManager::registerCommand() {
  KtDebugConsole& console = KtDebugConsole::instance();
  // The flag is shared by all managers, so the command is registered once. If the console is not
  // up yet, a later initialise tries again.
  if (g_rateCommandRegistered || !console.isInitialised()) return;
  const KtErrorCode code = console.registerCommand(
      "nrlsetdebugdender", "Enable/disable debug rendering for network send rate limiter",
      "%s[enable|disable|1|0] "
      "%s[kart|tyre|oil_splat|safety_car|trophy|balloon|bottle|cork|specator_race_state|perk_read_values|all]",
      KtConsoleHandler::fromMember(&g_rateCommand, &RateLimitConsoleCommand::run), KtConsoleCompletion{});
  if (code != 0) KtLog::outputArgs("GAME", "NetRateLimitManager: no \"nrlsetdebugdender\" command (%s)\n", KtError::name(code));
  g_rateCommandRegistered = code == 0;
}

void NetRateLimitManager::activate() {
  for (int32_t k = 0; k < kKinds; ++k) {
    char name[128];
    // the perks' kind is "perk_read_values" on the console but "perk_readable_values" in the settings
    std::snprintf(name, sizeof(name), "network.send_rate_limiting.%s.send_rate_0", k == 11 ? "perk_readable_values" : kKindNames[k]);
    // A value that is not found leaves a null pointer, and intervalOf then falls back to
    // kUnsetInterval.
    m_kinds[k].sendRate = GameValueDatabase::findValue(name);
  }
}

// From here on registerTicket returns 0, and registerPaced makes new tickets pace themselves.
KtErrorCode NetRateLimitManager::shutdown() {
  freeQueues();
  if (g_liveManager == this) g_liveManager = nullptr;
  return GameSubsystem::shutdown();
}

void NetRateLimitManager::freeQueues() {
  for (Kind& kind : m_kinds) {
    // the tickets outlive the queues: they must not reach for them again
    for (Queue* queue : {kind.granted, kind.waiting}) {
      if (queue == nullptr) continue;
      for (auto* node = queue->first(); node != nullptr; node = queue->nextOf(node)) {
        NetRateLimitTicket* ticket = node->element();
        // With registered cleared, a later unregister or markSent does not go to the manager. The
        // holder has to register again to be queued.
        ticket->registered = ticket->queued = ticket->maySend = 0;
      }
      ktPoolDelete(m_allocator, queue);
    }
    kind.granted = kind.waiting = nullptr;
  }
}

// Read through the entry on every call instead of being stored. The value is divided by 1000, so a
// setting of 50 gives 0.05 on the clock that tick advances.
float NetRateLimitManager::intervalOf(const Kind& kind) const {
  if (kind.sendRate == nullptr) return kUnsetInterval;
  return GameValueFloat::readNumber(kind.sendRate->value) / 1000.0f;
}

void NetRateLimitManager::tick(float dt) {
  m_time += dt;
  float scale = g_rateLink != nullptr ? g_rateLink->getSendRate() : kSlowestRate;
  // Written as a negated test so that a NaN also falls back to the slowest rate, along with values
  // outside the limits.
  if (!(scale >= kSlowestRate && scale <= 1.0f)) scale = kSlowestRate;
  for (int32_t k = 0; k < kKinds; ++k) {
    Kind& kind = m_kinds[k];
    if (kind.waiting == nullptr) continue;
    // The interval is stretched by dividing by the rate: 0.05 at a rate of 0.5 makes the kind due
    // every 0.1. The decision is taken once per kind, so all its waiting tickets get the same
    // answer.
    const bool due = kind.lastTick < 0.0f || m_time - kind.lastTick >= intervalOf(kind) / scale;
    if (due) {
      kind.lastTick = m_time;
      // Raised whenever kind 0 is due, even if none of its tickets is waiting.
      if (k == 0) m_flushRequested = 1;
    }
    for (auto* node = kind.waiting->first(); node != nullptr;) {
      // Fetched first, because the current node may be removed below.
      auto* next = kind.waiting->nextOf(node);
      NetRateLimitTicket* ticket = node->element();
      if (due || ticket->sendWanted != 0) {
        // a full granted queue keeps the ticket waiting for the next frame
        if (kind.granted->append(ticket) == 0) {
          // Removed only after the append succeeded, so the ticket is never without a queue.
          // sendWanted stays set until the send is reported.
          kind.waiting->remove(node);
          ticket->maySend = 1;
        } else {
          KtLog::warning("GAME", "NetRateLimitManager: no room to grant a %s ticket\n", kKindNames[k]);
        }
      }
      node = next;
    }
  }
}

void NetRateLimitManager::flushIfRequested() {
  if (m_flushRequested == 0) return;
  // Cleared before the link is checked: with no link the request is dropped, not kept for a later
  // frame.
  m_flushRequested = 0;
  if (g_rateLink != nullptr) g_rateLink->requestFlush();
}

KtErrorCode NetRateLimitManager::runDebugCommand(const char* switchWord, const char* kindName) {
  KtDebugConsole& console = KtDebugConsole::instance();
  uint8_t on = 0;
  if (std::strcmp(switchWord, "enable") == 0 || std::strcmp(switchWord, "1") == 0) on = 1;
  else if (std::strcmp(switchWord, "disable") != 0 && std::strcmp(switchWord, "0") != 0)
    return KT_FAIL(KtErr::kFailed, "nrlsetdebugdender: \"%s\" is neither enable nor disable", switchWord);
  console.print(on != 0 ? "Debug rendering for Network Send Rate Limiter enabled"
                        : "Debug rendering for Network Send Rate Limiter disabled");
  // Both comparisons are exact, and "all" matches every kind. An unknown name matches none, and
  // the call still returns 0.
  for (int32_t k = 0; k < kKinds; ++k)
    if (std::strcmp(kindName, "all") == 0 || std::strcmp(kindName, kKindNames[k]) == 0) m_debug[k] = on;
  return 0;
}

// A kind out of range, or one without queues, counts as empty.
uint32_t NetRateLimitManager::waitingCount(int32_t kind) const {
  return kind >= 0 && kind < kKinds && m_kinds[kind].waiting != nullptr ? m_kinds[kind].waiting->count() : 0;
}

uint32_t NetRateLimitManager::grantedCount(int32_t kind) const {
  return kind >= 0 && kind < kKinds && m_kinds[kind].granted != nullptr ? m_kinds[kind].granted->count() : 0;
}

// Indexes m_kinds without a check; registerTicket has already checked the kind. The kind must then
// stay the same while the ticket is queued, since remove and sent find the queues by it.
int32_t NetRateLimitManager::add(NetRateLimitTicket& ticket) {
  Kind& kind = m_kinds[ticket.kind];
  ticket.sendWanted = ticket.maySend = 0;
  ticket.lastSent = -1.0f;
  ticket.registered = ticket.queued = 1;
  // registered all the same: the next reported send puts it in the waiting queue
  if (kind.waiting == nullptr || kind.waiting->insert(kind.waiting->sentinel()->next, &ticket) != 0)
    (void)KT_FAIL(KtErr::kNoMemory, "NetRateLimitManager: no room to queue a %s ticket", kKindNames[ticket.kind]);
  return 1;
}

void NetRateLimitManager::remove(NetRateLimitTicket& ticket) {
  Kind& kind = m_kinds[ticket.kind];
  const bool held = dropFrom(kind.waiting, &ticket);
  // The granted queue is searched first in this condition so that it is searched even when the
  // waiting queue held the ticket. Testing held first would skip it.
  if (!dropFrom(kind.granted, &ticket) && !held) (void)KtError::setLast(KtErr::kNotFound);
}

void NetRateLimitManager::sent(NetRateLimitTicket& ticket) {
  Kind& kind = m_kinds[ticket.kind];
  ticket.lastSent = m_time;
  ticket.maySend = 0;
  // Looks in the waiting queue only if the ticket was not granted, which covers a holder that sent
  // without a grant. If neither queue has it, the error is recorded and the ticket is still queued
  // below.
  if (!dropFrom(kind.granted, &ticket) && !dropFrom(kind.waiting, &ticket)) (void)KtError::setLast(KtErr::kNotFound);
  if (kind.waiting == nullptr || kind.waiting->append(&ticket) != 0)
    (void)KT_FAIL(KtErr::kNoMemory, "NetRateLimitManager: no room to queue a %s ticket", kKindNames[ticket.kind]);
  // Cleared last; the send just reported answers the request, so the next tick does not grant the
  // ticket early.
  ticket.sendWanted = 0;
}

int32_t NetRateLimitTicket::registerTicket() {
  // Also true for a self-paced ticket, so such a ticket does not move to the queues when a manager
  // appears later; it has to unregister first.
  if (registered != 0) return 1;
  NetRateLimitManager* manager = NetRateLimitManager::get();
  if (manager == nullptr || kind < 0 || kind >= NetRateLimitManager::kKinds) return 0;
  return manager->add(*this);
}

int32_t NetRateLimitTicket::unregister() {
  // A self-paced ticket is in no queue, so the manager is not asked. The flags are cleared either
  // way, which makes repeated calls, including the destructor's, harmless.
  if (registered != 0 && queued != 0)
    if (NetRateLimitManager* manager = NetRateLimitManager::get()) manager->remove(*this);
  registered = queued = sendWanted = maySend = 0;
  wait = 0.0f;
  return 0;
}

void NetRateLimitTicket::requestSend() {
  // Ignored for an unregistered ticket. The wish is read by tick for a queued ticket and by pace
  // for a self-paced one.
  if (registered != 0) sendWanted = 1;
}

void NetRateLimitTicket::markSent() {
  if (registered == 0) return;
  if (queued == 0) {  // self-paced
    // wait is left alone, because pace restarted it when it gave the grant; the interval therefore
    // runs from the grant, not from the send.
    sendWanted = maySend = 0;
    return;
  }
  if (NetRateLimitManager* manager = NetRateLimitManager::get()) manager->sent(*this);
}
