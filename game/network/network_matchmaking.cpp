// The matchmaking interface's shared parts and the peer-session variant.
#include "network/network_matchmaking.h"

#include "base/core/kt_clock.h"
#include "network/network_ios_gk_session.h"

#include <cstdio>

namespace {
// Indexed by mode, LAN at 0 and the peer session at 1. The slots borrow their objects and stay
// null until install runs, so get can return null.
NetworkMatchmaking* g_variants[2] = {};
uint8_t g_mode = NetworkMatchmaking::kModeLan;
} // namespace

bool NetworkMatchList::add(const NetworkPeerAddress& address) {
  if (count >= kMaxEntries) return false;
  entries[count++] = address;
  return true;
}

// Empties each slot that still names this object, so get gives null once the variant is gone
// instead of a dangling pointer.
NetworkMatchmaking::~NetworkMatchmaking() {
  for (NetworkMatchmaking*& variant : g_variants)
    if (variant == this) variant = nullptr;
}

NetworkMatchmaking* NetworkMatchmaking::get() { return g_variants[g_mode]; }

void NetworkMatchmaking::install(NetworkMatchmaking* lan, NetworkMatchmaking* gameKit) {
  g_variants[kModeLan] = lan;
  g_variants[kModeGameKit] = gameKit;
}

// Folds every unknown value to LAN, so 7 becomes 0 and g_mode stays a valid index into the two
// slots.
void NetworkMatchmaking::setMode(uint8_t mode) { g_mode = mode == kModeGameKit ? kModeGameKit : kModeLan; }

uint32_t NetworkMatchmaking::now() const {
  if (m_clock != nullptr) return m_clock(m_clockContext);
  return KtClock::milliseconds();
}

// The match is counted and remembered before the bus is asked for, so lastMatch is up to date when
// a listener runs, and a process without a bus still records it.
void NetworkMatchmaking::postMatchFound(const NetworkMatchList& list) {
  ++m_matchesFound;
  m_lastMatch.foundAt = now();
  m_lastMatch.list = list;
  if (MessageSystem* bus = MessageSystem::get()) {
    NetworkMatchEvent event;
    event.list = list;
    event.origin = this;
    bus->post(&event.header, kMatchFoundEvent, sizeof(event));
  }
}

void NetworkMatchmaking::printDebugPage() const {
  if (m_printer == nullptr) return;
  char line[128], address[64];
  std::snprintf(line, sizeof(line), "Searching: %s", isSearching() ? "Active" : "Inactive");
  m_printer(m_printerContext, line);
  std::snprintf(line, sizeof(line), "Advertising: %s", isAdvertising() ? "Active" : "Inactive");
  m_printer(m_printerContext, line);
  if (m_lastMatch.foundAt == NetworkMatchmakingLastMatch::kUnset) return;
  m_printer(m_printerContext, "Found peers:");
  for (uint32_t i = 0; i < m_lastMatch.list.count; ++i) {
    NetworkPeerAddress::toText(m_lastMatch.list.entries[i], address, sizeof(address));
    std::snprintf(line, sizeof(line), "%d: %36s", static_cast<int>(i), address);
    m_printer(m_printerContext, line);
  }
  // Unsigned subtraction keeps the age right when the millisecond counter wraps, and the division
  // drops the fraction: found at 10000 and shown at 12500 reads 2 sec.
  std::snprintf(line, sizeof(line), "Time Found: %d sec", static_cast<int>((now() - m_lastMatch.foundAt) / 1000));
  m_printer(m_printerContext, line);
}

void NetworkMatchmakingGameKit::startAdvertising() {
  if (m_device != nullptr) m_device->acceptConnections();
}

void NetworkMatchmakingGameKit::stopAdvertising() {
  if (m_device != nullptr && m_device->isStarted()) m_device->refuseConnections();
}

bool NetworkMatchmakingGameKit::isAdvertising() const {
  return m_device != nullptr && !m_device->isRefusingConnections();
}

void NetworkMatchmakingGameKit::update() {
  const uint32_t connected = m_device != nullptr ? m_device->getConnectedPeerCount() : 0;
  if (m_searching && connected > 0) {
    NetworkMatchList list;
    char id[NetworkPeerAddress::kPeerIdBytes];
    // The bound is on entries kept, not on peers looked at: a peer with an empty id takes no
    // place, so of 13 peers with one empty id the other 12 all fit.
    for (uint32_t i = 0; i < connected && list.count < NetworkMatchList::kMaxEntries; ++i) {
      m_device->getConnectedPeerId(i, id);
      if (id[0] != 0) (void)list.add(NetworkPeerAddress::fromPeerId(id));
    }
    postMatchFound(list);
  }
  if (m_lastMatch.debugPage) printDebugPage();
}
