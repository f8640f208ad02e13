// The transport's two debug pages: per-peer round trips, rates and queues; flow control.
#include "network/network_transport.h"

#include "base/core/kt_string.h"
#include "network/network_device.h"
#include "network/network_transport_peer.h"

#include <algorithm>
#include <string>

namespace {
// Turns the counters of the peers in m_active into text and hands each finished piece to
// m_debugPrinter. Both pages call the printer without a null check, so one must be set before they
// run. Neither page locks m_mutex itself, so m_active must stay unchanged while they walk it.
// Percentages are multiplied in 64 bits, so large rates don't overflow, and a whole of 0 gives 0.
uint32_t transportDebugPercent(uint32_t part, uint32_t whole) {
  return whole != 0 ? static_cast<uint32_t>(uint64_t{part} * 100 / whole) : 0;
}

// Appends one formatted cell to a row.
template <class... Args>
void transportDebugCell(std::string& row, const char* format, Args... args) {
  char cell[64];
  (void)KtString::format(cell, sizeof(cell), format, args...);
  // The 64 bytes bound one cell, not the row, which grows with the number of peers.
  row += cell;
}
} // namespace

void NetworkTransport::printMainPage() {
  m_debugPrinter(m_debugContext, "Network Transport");
  // One buffer serves every line of the page, so a printer that keeps the text must copy it before
  // returning.
  char line[640];
  for (const auto* peer : m_active) {
    char address[64];
    NetworkPeerAddress::toText(peer->address, address, sizeof(address));
    // The header share is what remains of bytesRate after payloadRate: 1000 and 900 give 10%. The
    // min keeps the unsigned subtraction from wrapping when payloadRate is the larger, which shows
    // 0%. Casts and divisions cut off fractions, so a loss of 0.058 prints as 5% and 1000 queued
    // bytes as 0 kb.
    const NetworkTransportPeerStats& s = peer->stats;
    (void)KtString::format(
        line, sizeof(line),
        "Peer %32s:     RTT: %4dms +/-%4d   Pkt loss: %3d%%\n"
        "                            Send rate: %4d b/s    Transport data: %3d%%       Header size: %3d%%\n"
        "                            Send buffer: %3d kb (%5d messages)     In flight: %3d kb (%5d packets)\n"
        "                            Send: %d    Recv %d    FC %3d   SF  %3d",
        address, static_cast<int>(s.srtt), static_cast<int>(s.rttvar), static_cast<int>(s.loss * 100.0),
        static_cast<int>(s.bytesRate), static_cast<int>(transportDebugPercent(s.dataRate, s.bytesRate)),
        static_cast<int>(transportDebugPercent(s.bytesRate - std::min(s.bytesRate, s.payloadRate), s.bytesRate)),
        static_cast<int>(peer->queuedBytes / 1024), static_cast<int>(peer->sendQueue.size()),
        static_cast<int>(peer->bytesInFlight / 1024), static_cast<int>(peer->inFlight.size()),
        static_cast<int>(s.packetsSent), static_cast<int>(s.packetsReceived), static_cast<int>(s.congestionSkips),
        static_cast<int>(s.sendFailureSkips));
    m_debugPrinter(m_debugContext, line);
  }
  NetworkPeerAddress local;
  // Cleared first because the current mode may have no device, and toText reads the address either
  // way.
  NetworkPeerAddress::clear(local);
  if (device() != nullptr) device()->getLocalAddress(local);
  char address[64];
  NetworkPeerAddress::toText(local, address, sizeof(address));
  (void)KtString::format(line, sizeof(line), "Local address:\n      %32s", address);
  m_debugPrinter(m_debugContext, line);
  (void)KtString::format(line, sizeof(line), "Main Update: %4d microsec/update", static_cast<int>(m_averageUpdateMicros));
  m_debugPrinter(m_debugContext, line);
  (void)KtString::format(line, sizeof(line), "Add/Remove : %4d microsec/frame (@30Hz)", static_cast<int>(m_averageQueueMicros));
  m_debugPrinter(m_debugContext, line);
}

void NetworkTransport::printFlowControlPage() {
  m_debugPrinter(m_debugContext, "Network Transport - Flow Control");
  // Both rows are filled in one pass over the peers, so the nth cell of each belongs to the same
  // peer.
  std::string rates = "Send Rate: ", backlogs = "Backlog: ";
  for (const auto* peer : m_active) {
    transportDebugCell(rates, "    %4f    ", static_cast<double>(NetworkTransportSendRate::inEffect(peer->flowControl)));
    transportDebugCell(backlogs, "   %6d   ", static_cast<int>(peer->flowControl.smoothedBacklog));
  }
  m_debugPrinter(m_debugContext, rates.c_str());
  m_debugPrinter(m_debugContext, backlogs.c_str());
  m_debugPrinter(m_debugContext, "Congestion Events:");
  // One row per level, led by its threshold. Peers are walked in the same order as above, and with
  // no peers a row holds the threshold alone.
  for (uint32_t level = 0; level < NetworkTransportFlowControl::kLevels; ++level) {
    std::string row;
    transportDebugCell(row, "  %3f    ", static_cast<double>(NetworkTransportFlowControl::threshold(level)));
    for (const auto* peer : m_active) {
      transportDebugCell(row, "    %3d    ", static_cast<int>(peer->flowControl.congestion[level]));
    }
    m_debugPrinter(m_debugContext, row.c_str());
  }
}
