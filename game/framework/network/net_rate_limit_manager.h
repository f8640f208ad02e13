// The send-rate limiter: objects that stream their state hold a ticket of their kind, and the
// manager grants each kind a send window at its tuned interval, stretched when the link is slow.
#pragma once

#include "framework/game_subsystem.h"

#include <cstdint>

class KtIAllocPool;
template <class T>
class KtPooledList;
struct GameValueEntry;

// An object's permission to send its state; embedded in its holder, which must not move while
// the ticket is registered.
struct NetRateLimitTicket {
  explicit NetRateLimitTicket(int32_t ticketKind = 0) : kind(ticketKind) {}
  ~NetRateLimitTicket() { unregister(); }
  NetRateLimitTicket(const NetRateLimitTicket&) = delete;
  NetRateLimitTicket& operator=(const NetRateLimitTicket&) = delete;

  // Queues the ticket with the live manager (front of its kind's waiting queue); once is enough,
  // again does nothing. 1; 0 when there is no manager.
  int32_t registerTicket();
  // Leaves both queues; 0.
  int32_t unregister();
  // Asks to be granted on the next frame rather than at the kind's next tick.
  void requestSend();
  // The holder sent: back of the waiting queue, no grant until the next one.
  void markSent();

  // With the live limiter, queued as registerTicket does; without one, self-paced (registerKind).
  // Once is enough. Both pace calls and registered pacing answer through maySend.
  void registerPaced(int32_t ticketKind) {
    if (registered != 0) return;
    kind = ticketKind;
    if (registerTicket() == 0) registerKind(ticketKind);
  }
  // Holders that pace themselves (no manager queue): a requested send is granted once interval
  // seconds have passed since the last grant, the first at once. A queued ticket ignores pace.
  void registerKind(int32_t ticketKind) {
    if (registered != 0 && queued != 0) return;
    kind = ticketKind;
    registered = 1;
  }
  void pace(float dt, float interval) {
    if (queued != 0) return;  // the limiter grants it
    wait -= dt;
    if (wait <= 0.0f && sendWanted != 0) maySend = 1, wait = interval;
  }

  uint8_t registered = 0;
  int32_t kind = 0;  // 0-11
  uint8_t sendWanted = 0;
  float lastSent = -1.0f;  // manager time of the last reported send
  uint8_t maySend = 0;
  uint8_t queued = 0;  // registered with the manager (not self-paced)
  float wait = 0.0f;   // self-paced: seconds until the next grant may come
};

// What the limiter needs of the transport; the network system installs it while it lives.
class NetRateLimitLink {
public:
  virtual ~NetRateLimitLink() = default;
  // The smallest send rate over the connected peers, in [0.01, 1].
  virtual float getSendRate() = 0;
  virtual void requestFlush() = 0;
};

class NetRateLimitManager : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr int32_t kKinds = 12;
  static const char* const kKindNames[kKinds];

  NetRateLimitManager();
  ~NetRateLimitManager() override;

  // 14 without the pool "VYR_NETWORK_GAME" of "APPLICATION" (where there are memory maps).
  [[nodiscard]] KtErrorCode initialise() override;
  // The send_rate_0 game value of every kind.
  void activate() override;
  [[nodiscard]] KtErrorCode shutdown() override;
  // Every frame before the systems: the kinds that are due grant every waiting ticket, the
  // others only those that asked.
  void tick(float dt);
  // After the systems: the transport is asked to send at once when kind 0 ticked this frame.
  void flushIfRequested();
  bool isFlushRequested() const { return m_flushRequested != 0; }

  // "nrlsetdebugdender": "enable"/"1" or "disable"/"0", then a kind's name or "all"; 88 for
  // another switch word, an unknown kind changes nothing.
  [[nodiscard]] KtErrorCode runDebugCommand(const char* switchWord, const char* kindName);
  bool getDebugFlag(int32_t kind) const { return kind >= 0 && kind < kKinds && m_debug[kind] != 0; }

  // The live manager (initialised, not yet shut down); null when none.
  static NetRateLimitManager* get();
  // The transport's side; null: no link, every kind runs at the slowest rate.
  static void setLink(NetRateLimitLink* link);
  static NetRateLimitLink* getLink();

  float getTime() const { return m_time; }
  float getLastTick(int32_t kind) const { return m_kinds[kind].lastTick; }
  // The pools a test can check: tickets waiting and granted of a kind.
  uint32_t waitingCount(int32_t kind) const;
  uint32_t grantedCount(int32_t kind) const;

  // The ticket's side of the queues.
  int32_t add(NetRateLimitTicket& ticket);
  void remove(NetRateLimitTicket& ticket);
  void sent(NetRateLimitTicket& ticket);

private:
  using Queue = KtPooledList<NetRateLimitTicket*>;
  struct Kind {
    Queue* granted = nullptr;
    Queue* waiting = nullptr;
    const GameValueEntry* sendRate = nullptr;
    float lastTick = -1.0f;
  };
  float intervalOf(const Kind& kind) const;
  void freeQueues();
  void registerCommand();

  KtIAllocPool* m_allocator = nullptr;
  Kind m_kinds[kKinds];
  float m_time = 0.0f;
  uint8_t m_debug[kKinds] = {};
  uint8_t m_flushRequested = 0;
};
