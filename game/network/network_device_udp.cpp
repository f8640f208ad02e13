// The LAN device over the host's UDP socket.
#include "network/network_device_udp.h"

#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/kt_string_ref.h"

namespace {
// Opens a UDP socket on the first free port of a configured range and publishes the chosen
// interface's IPv4 address with that port as the local address. Sending and receiving translate
// between peer addresses and the socket's address and port pair. A broken pipe during a send
// closes and reopens the socket, so the local port can change while the device is in use.
constexpr int kSendBufferBytes = 2048;
constexpr int kReceiveBufferBytes = 4096;
constexpr int kSendLowWater = 1;
} // namespace

NetworkDeviceUDP::Settings NetworkDeviceUDP::settingsFrom(KtConfigStore* config) {
  Settings settings = defaultSettings();
  if (config == nullptr) return settings;
  // The name is read into its own buffer because the fallback points into settings.interfaceName,
  // which the copy overwrites.
  char text[sizeof(settings.interfaceName)];
  KtStringRef name(text, sizeof(text));
  const char* fallback = settings.interfaceName;
  if (config->getString("Network.Interface", name, fallback) == 0) {
    (void)KtString::copyBounded(settings.interfaceName, name.c_str(), sizeof(settings.interfaceName));
  }
  uint32_t first = settings.firstPort, count = settings.portCount;
  (void)config->getUnsigned("Network.FirstPort", first, settings.firstPort);
  (void)config->getUnsigned("Network.PortCount", count, settings.portCount);
  // The range test is a subtraction so that it cannot overflow: from port 5000 there are 0x10000 -
  // 5000 = 60536 ports left. One bad number refuses the pair, and both defaults stay.
  if (first == 0 || first > 0xFFFF || count == 0 || count > 0x10000 - first) {
    KtLog::outputArgs("NETWORK", "UDP device: port range %u+%u refused, keeping %u+%u\n", first, count,
                      settings.firstPort, settings.portCount);
    return settings;
  }
  settings.firstPort = static_cast<uint16_t>(first);
  settings.portCount = count;
  return settings;
}

bool NetworkDeviceUDP::open() {
  // A second open fails and leaves the running socket alone.
  if (m_socket.isOpen()) return false;
  if (!m_socket.open(kSendBufferBytes, kReceiveBufferBytes, kSendLowWater) ||
      !m_socket.bindFirstFree(m_settings.firstPort, m_settings.portCount)) {
    return false;
  }
  // Without the reports a peer that is gone is only noticed once it has been silent long enough.
  (void)m_socket.reportUnreachable();
  uint32_t ipv4 = 0;
  if (!KtUdpSocket::interfaceAddress(m_settings.interfaceName, ipv4)) {
    KtLog::outputArgs("NETWORK", "UDP device: no IPv4 address on \"%s\"\n", m_settings.interfaceName);
    // The socket is already bound here; left open, it would make the next open fail at the isOpen
    // test.
    m_socket.close();
    return false;
  }
  NetworkPeerAddress::clear(m_localAddress);
  m_localAddress.ipv4 = ipv4;
  m_localAddress.port = m_socket.port();
  return true;
}

void NetworkDeviceUDP::close() {
  m_socket.close();
  NetworkPeerAddress::clear(m_localAddress);
}

bool NetworkDeviceUDP::send(const NetworkPeerAddress& address, const void* data, uint32_t length) {
  const KtUdpSocket::SendResult result = m_socket.sendTo(address.ipv4, address.port, data, length);
  if (result == KtUdpSocket::kBrokenPipe) {
    // The socket is gone (the phone suspended it): a new one, perhaps on another port.
    m_socket.close();
    if (!open()) KtLog::outputArgs("NETWORK", "UDP device: reopening after a broken pipe failed\n");
  }
  // The result is that of the first try: a datagram that met the broken pipe is not sent again,
  // even when the reopening worked.
  return result == KtUdpSocket::kSent;
}

bool NetworkDeviceUDP::receive(NetworkPeerAddress& address, void* buffer, uint32_t& size) {
  uint32_t ipv4 = 0;
  uint16_t port = 0;
  const size_t got = m_socket.receiveFrom(buffer, size, ipv4, port);
  if (got == 0) return false;
  address.kind = kNetworkPeerIpv4;
  address.ipv4 = ipv4;
  address.port = port;
  size = static_cast<uint32_t>(got);
  return true;
}

bool NetworkDeviceUDP::takeUnreachable(NetworkPeerAddress& address) {
  uint32_t ipv4 = 0;
  uint16_t port = 0;
  if (!m_socket.takeUnreachable(ipv4, port)) return false;
  NetworkPeerAddress::clear(address);
  address.kind = kNetworkPeerIpv4;
  address.ipv4 = ipv4;
  address.port = port;
  return true;
}
